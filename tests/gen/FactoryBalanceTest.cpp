// The shipped factory sounds measured as a player hears them: each plays in the tuning its source writes, the library's loudness sits around one target, a four-note chord at full velocity keeps its headroom, and the sounds a player plays with dynamics follow the velocity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "bench/LibraryChord.h"
#include "engine/CChannelInterface.h"
#include "engine/MidiPacket.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CParameterValueList.h"
#include "gen/FactoryRender.h"
#include "support/SpectrumMeasure.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"
#include "tools/gen/presetgen/CFactoryPresetGenerator.h"

namespace {

using factoryrender::SFactorySound;
using factoryrender::SNote;

const std::string kSources = testpaths::TestsSourceDir() + "/../tools/gen/presets";
constexpr int kRate = 48000;

// ---- What the sources say ----

struct SSoundSource {
    std::string name, categories;
    std::map<std::string, std::string> values;  // tag -> value text, the last one written

    std::string Value(const std::string& tag, const std::string& otherwise) const {
        const auto found = values.find(tag);
        return found != values.end() ? found->second : otherwise;
    }
    bool Arpeggiated() const { return Value("arbp", "Off") == "On"; }
    std::string Top() const { return categories.substr(0, categories.find_first_of("\\%")); }
};

// The sounds of the sources with the settings each ends with, its bases' first.
std::vector<SSoundSource> ReadSources(MirovelAUv3AudioUnit& unit) {
    std::string error;
    std::vector<SSoundSource> sounds;
    CFactoryPresetGenerator generator(*unit.getSynth()->GetPreset());
    EXPECT_TRUE(generator.ReadSources(kSources, error)) << error;
    for (const SFactoryPresetSource& p : generator.GetPresets()) {
        if (p.isTemplate) continue;
        SSoundSource s;
        s.name = p.name;
        s.categories = p.categories;
        for (const SFactoryPresetSource::SLine& line : p.settings) {
            if (line.text.rfind("mod ", 0) == 0) continue;
            const size_t equals = line.text.find('=');
            auto trim = [](std::string t) {
                t.erase(0, t.find_first_not_of(" \t"));
                t.erase(t.find_last_not_of(" \t") + 1);
                return t;
            };
            s.values[trim(line.text.substr(0, equals))] = trim(line.text.substr(equals + 1));
        }
        sounds.push_back(s);
    }
    return sounds;
}

// A number as the sources write it ("-12 semitone", "8.0 cent", "1 oct 2 semi" in semitones).
double Number(const std::string& text) {
    double value = 0.0;
    return CFactoryPresetGenerator::ShownNumber(text, value) ? value : 0.0;
}

// ---- Measures ----

// Integrated loudness (LUFS) of a stereo signal at 48 kHz: K-weighted, 400 ms blocks every
// 100 ms, gated at -70 LUFS and 10 LU under the ungated mean.
double IntegratedLoudness(const std::vector<float>& left, const std::vector<float>& right) {
    const double shelfB[3] = {1.53512485958697, -2.69169618940638, 1.19839281085285};
    const double shelfA[3] = {1.0, -1.69065929318241, 0.73248077421585};
    const double highB[3] = {1.0, -2.0, 1.0};
    const double highA[3] = {1.0, -1.99004745483398, 0.99007225036621};
    const size_t frames = std::min(left.size(), right.size());
    std::vector<double> squares(frames, 0.0);
    for (const std::vector<float>* side : {&left, &right}) {
        double s1[2] = {0, 0}, s2[2] = {0, 0};
        for (size_t n = 0; n < frames; ++n) {
            const double x = (*side)[n];
            const double y1 = shelfB[0] * x + s1[0];
            s1[0] = shelfB[1] * x - shelfA[1] * y1 + s1[1];
            s1[1] = shelfB[2] * x - shelfA[2] * y1;
            const double y2 = highB[0] * y1 + s2[0];
            s2[0] = highB[1] * y1 - highA[1] * y2 + s2[1];
            s2[1] = highB[2] * y1 - highA[2] * y2;
            squares[n] += y2 * y2;
        }
    }
    const size_t block = kRate * 4 / 10, step = kRate / 10;
    std::vector<double> powers;
    for (size_t at = 0; at + block <= frames; at += step) {
        double sum = 0.0;
        for (size_t n = at; n < at + block; ++n) sum += squares[n];
        powers.push_back(sum / static_cast<double>(block));
    }
    auto lufs = [](double power) { return power > 0.0 ? -0.691 + 10.0 * std::log10(power) : -200.0; };
    auto gatedMean = [&](double gate) {
        double sum = 0.0;
        int count = 0;
        for (double p : powers)
            if (lufs(p) > gate) sum += p, ++count;
        return count > 0 ? sum / count : 0.0;
    };
    const double relative = lufs(gatedMean(-70.0)) - 10.0;
    return lufs(gatedMean(std::max(-70.0, relative)));
}

double PeakDecibels(const CWaveFileInput& wave) {
    double peak = 0.0;
    for (const std::vector<float>* side : {&wave.GetLeft(), &wave.GetRight()})
        for (float v : *side) peak = std::max(peak, static_cast<double>(std::fabs(v)));
    return peak > 0.0 ? 20.0 * std::log10(peak) : -200.0;
}

void Transform(std::vector<std::complex<double>>& x) {
    const size_t n = x.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        const std::complex<double> turn = std::polar(1.0, -2.0 * M_PI / static_cast<double>(length));
        for (size_t i = 0; i < n; i += length) {
            std::complex<double> w = 1.0;
            for (size_t k = 0; k < length / 2; ++k, w *= turn) {
                const std::complex<double> a = x[i + k], b = x[i + k + length / 2] * w;
                x[i + k] = a + b;
                x[i + k + length / 2] = a - b;
            }
        }
    }
}

// The frequency of the strongest spectral line of both sides between the two times (Hann
// window, zero-padded, the peak placed by a parabola through its log magnitudes), between lo and
// hi Hz.
double StrongestLine(const std::vector<float>& left, const std::vector<float>& right, double from, double to,
                     double lo = 25.0, double hi = 10000.0) {
    const size_t first = static_cast<size_t>(from * kRate), count = static_cast<size_t>((to - from) * kRate);
    constexpr size_t kSize = 1u << 17;
    std::vector<std::complex<double>> x(kSize, 0.0);
    for (size_t n = 0; n < count && first + n < left.size(); ++n) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(n) / static_cast<double>(count));
        x[n] = w * (left[first + n] + right[first + n]);
    }
    Transform(x);
    const double bin = static_cast<double>(kRate) / kSize;
    size_t best = 0;
    for (size_t k = static_cast<size_t>(lo / bin); k < static_cast<size_t>(hi / bin); ++k)
        if (best == 0 || std::abs(x[k]) > std::abs(x[best])) best = k;
    if (best == 0) return 0.0;
    const double a = std::log(std::abs(x[best - 1]) + 1e-30), b = std::log(std::abs(x[best]) + 1e-30),
                 c = std::log(std::abs(x[best + 1]) + 1e-30);
    const double coarse = (static_cast<double>(best) + (a - c) / (2.0 * (a - 2.0 * b + c))) * bin;
    // The phase the line gains over 10 ms sets its frequency, which a decay or a filter's slope
    // across the line (which tilt the magnitudes) leaves alone.
    const size_t hop = kRate / 100, length = count - hop;
    auto phasor = [&](size_t start) {
        std::complex<double> sum = 0.0;
        const double step = -2.0 * M_PI * coarse / kRate;
        for (size_t n = 0; n < length && first + start + n < left.size(); ++n) {
            const size_t at = first + start + n;
            const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(n) / static_cast<double>(length));
            sum += w * (left[at] + right[at]) * std::polar(1.0, step * static_cast<double>(at));
        }
        return sum;
    };
    const double turn = std::arg(phasor(hop) / phasor(0));
    return coarse + turn * kRate / (2.0 * M_PI * static_cast<double>(hop));
}

// The meters on signals of known loudness and pitch: a 997 Hz sine of amplitude 0.1 on both
// sides reads -20 LUFS, and the gate leaves a silence after it out; a line reads within 0.05
// cent, steady or decaying through a low-pass.
TEST(FactoryMeasures, TheMetersReadKnownSignals) {
    auto sine = [](double hz, double seconds, double decay) {
        std::vector<float> x(static_cast<size_t>(seconds * kRate));
        for (size_t n = 0; n < x.size(); ++n) {
            const double t = static_cast<double>(n) / kRate;
            x[n] = static_cast<float>(0.1 * std::exp(-decay * t) * std::sin(2.0 * M_PI * hz * t));
        }
        return x;
    };
    std::vector<float> tone = sine(997.0, 3.0, 0.0);
    EXPECT_NEAR(IntegratedLoudness(tone, tone), -20.0, 0.05);
    // Three blocks reach past the tone's end by a quarter, a half and three quarters.
    tone.resize(tone.size() * 2, 0.0f);
    EXPECT_NEAR(IntegratedLoudness(tone, tone), -20.0 + 10.0 * std::log10(28.5 / 30.0), 0.01);
    const std::vector<float> steady = sine(440.5, 1.0, 0.0);
    EXPECT_NEAR(1200.0 * std::log2(StrongestLine(steady, steady, 0.1, 0.9) / 440.5), 0.0, 0.05);
    std::vector<float> plucked = sine(1831.0, 1.0, 12.0);
    float state = 0.0f;
    for (float& v : plucked) v = state += 0.05f * (v - state);  // a one-pole low-pass at about 390 Hz
    EXPECT_NEAR(1200.0 * std::log2(StrongestLine(plucked, plucked, 0.05, 0.3) / 1831.0), 0.0, 0.05);
}

// ---- Tuning ----

double Frequency(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// The lines an oscillator of the source sounds at a key: its pitch (coarse and fine tune with
// the master tune) and its harmonics; a sub-oscillator that modulates the voices
// adds the sums and differences of the two pitches, a mixed one its own harmonics. Noise states
// no line: an oscillator whose noise sounds alone or over its voices gives none.
std::vector<double> StatedLines(const SSoundSource& s, const std::string& o, int key) {
    const double master = Number(s.Value("mtun", "0")) + Number(s.Value("mfin", "0")) / 100.0;
    std::vector<double> lines;
    const double note = key + master + Number(s.Value(o + "ct", "0")) + Number(s.Value(o + "ft", "0")) / 100.0;
    const double carrier = Frequency(note), sub = Frequency(note + Number(s.Value(o + "sp", "0")));
    const bool voices = s.Value(o + "vl", "0 dB") != "-inf dB";
    const bool mixed = s.Value(o + "sm", "Mix") == "Mix";
    const bool subOn = s.Value(o + "sv", "-inf dB") != "-inf dB";
    const bool noise = subOn && s.Value(o + "st", "Sine") == "Noise";
    // Noise that modulates the voices, or is mixed above them, leaves no line to measure.
    if (noise && (!mixed || Number(s.Value(o + "sv", "0")) >= Number(s.Value(o + "vl", "0")))) return {};
    const bool subPlays = subOn && !noise;
    if (voices && subPlays && !mixed) {
        for (int a = 1; a <= 4; ++a)
            for (int b = -3; b <= 3; ++b) lines.push_back(std::fabs(a * carrier + b * sub));
    } else if (voices) {
        for (int a = 1; a <= 16; ++a) lines.push_back(a * carrier);
    }
    if (subPlays && mixed)
        for (int a = 1; a <= 16; ++a) lines.push_back(a * sub);
    return lines;
}

// Cents from the measured line to the nearest stated one.
double CentsFromStated(double line, const std::vector<double>& stated) {
    double best = 1e9;
    for (double f : stated) {
        const double cents = 1200.0 * std::log2(line / f);
        if (std::fabs(cents) < std::fabs(best)) best = cents;
    }
    return best;
}

// The span of the note worth measuring: from 50 ms after it first comes within 20 dB of its
// loudest 10 ms to where it last is within 30 dB, at most 0.8 s.
void SteadySpan(const CWaveFileInput& wave, double& from, double& to) {
    const size_t frame = kRate / 100, frames = wave.GetFrames() / frame;
    std::vector<double> level(frames, 0.0);
    for (size_t f = 0; f < frames; ++f)
        for (size_t n = f * frame; n < (f + 1) * frame; ++n)
            level[f] += std::pow(wave.GetLeft()[n] + wave.GetRight()[n], 2.0);
    const double loudest = frames > 0 ? *std::max_element(level.begin(), level.end()) : 0.0;
    size_t first = 0, last = 0;
    for (size_t f = 0; f < frames; ++f) {
        if (level[f] > loudest * 1e-2 && first == 0) first = f + 1;
        if (level[f] > loudest * 1e-3) last = f + 1;
    }
    from = first * 0.01 + 0.04;
    to = std::min(std::max(last * 0.01, from + 0.1), from + 0.8);
}

// A copy of the sound in which one oscillator plays one pitch: the other oscillator, unison,
// drift, pitch modulation, the LFOs and modulation envelopes, the effects, the arpeggiator and a
// scale set aside, so that its strongest line shows the tuning the oscillator's values store.
// With open, the filters are set aside too, for an oscillator that its filter closes on once the
// envelopes no longer open it.
bool WriteSteadyCopy(MirovelAUv3AudioUnit& unit, const SFactorySound& sound, const std::string& alone,
                     const std::string& path, bool open) {
    CComplexMidiSynthPreset& p = *factoryrender::LoadSound(unit, sound);
    auto choose = [&](const char* tag, const char* text) {
        const int index = p.GetParameterIndex(tag);
        const CParameterValueList* list = p.GetParameterValueList(index);
        const int count = list != nullptr ? list->GetNumberOfElements() : 0;
        for (int i = 0; i < count; ++i) {
            char shown[128];
            p.GetParameterText(static_cast<int16_t>(i << 7), index, shown, static_cast<int>(sizeof shown), true);
            if (std::string(shown) == text) p.SetParameterNormalizedFloatValue(index, float(i) / (count - 1), false);
        }
    };
    for (const char* o : {"o1", "o2"}) {
        const std::string t = o;
        if (t != alone) choose((t + "bp").c_str(), "Bypassed");
        choose((t + "nv").c_str(), "1");
        p.SetParameterNormalizedFloatValue(p.GetParameterIndex((t + "dr").c_str()), 0.0f, false);
        for (const char* pitch : {"ct", "ft", "sp"})
            p.ClearModulations(static_cast<int16_t>(p.GetParameterIndex((t + pitch).c_str())));
    }
    // A swept filter bends the phase, and so the frequency, of the lines near its cutoff.
    for (const char* source : {"v1vl", "v2vl", "v3vl", "e3ea", "e4ea"})
        p.SetParameterNormalizedFloatValue(p.GetParameterIndex(source), 0.0f, false);
    if (open) {
        choose("f1bp", "Bypassed");
        choose("f2bp", "Bypassed");
    }
    choose("fxbp", "On");
    choose("arbp", "Off");
    p.SetPresetScale(0);
    return p.SavePresetToFile(path.c_str(), true) == 0;
}

constexpr int kTuningShards = 16;

class FactoryTuningTest : public ::testing::TestWithParam<int> {};

// Each oscillator of each sound at C4 and A4 (without the filters where its filter closes on it
// alone): its strongest line within 3 cents of a line its source states, at one key at least.
TEST_P(FactoryTuningTest, EverySoundPlaysTheTranspositionItsSourceStates) {
    auto unit = factoryrender::MakeUnit();
    ASSERT_NE(unit, nullptr);
    std::map<std::string, SSoundSource> sources;
    for (const SSoundSource& s : ReadSources(*unit)) sources[s.name] = s;
    const std::vector<SFactorySound> sounds = factoryrender::FactorySounds();
    ASSERT_EQ(sounds.size(), sources.size());
    testsupport::TempFolder folder;
    const std::string preset = folder.File("steady.tvpr"), midi = folder.File("note.mid");
    for (size_t i = static_cast<size_t>(GetParam()); i < sounds.size(); i += kTuningShards) {
        const SSoundSource& source = sources[sounds[i].name];
        for (const std::string o : {"o1", "o2"}) {
            if (source.Value(o + "bp", o == "o1" ? "Active" : "Bypassed") != "Active") continue;
            int measured = 0;
            if (StatedLines(source, o, 60).empty()) {
                std::printf("%-22s %s unpitched: noise alone\n", source.name.c_str(), o.c_str());
                continue;
            }
            for (int key : {60, 69}) {
                CWaveFileInput wave;
                ASSERT_TRUE(factoryrender::WriteNotes(midi, {{key, 100, 0.0, 1.0}}));
                bool open = false;
                ASSERT_TRUE(WriteSteadyCopy(*unit, sounds[i], o, preset, open)) << source.name;
                ASSERT_TRUE(factoryrender::Render(preset, midi, 0.0, kRate, folder, wave)) << source.name;
                if (PeakDecibels(wave) < -40.0) {
                    // Alone, its filter closes on this oscillator: measured without the filters.
                    open = true;
                    ASSERT_TRUE(WriteSteadyCopy(*unit, sounds[i], o, preset, open)) << source.name;
                    ASSERT_TRUE(factoryrender::Render(preset, midi, 0.0, kRate, folder, wave)) << source.name;
                }
                if (PeakDecibels(wave) < -40.0) {
                    // Some settings sound only as their modulation moves them (a hard sync below
                    // the master's pitch); the other key or oscillator carries the sound.
                    std::printf("%-22s %s key %d  inaudible alone\n", source.name.c_str(), o.c_str(), key);
                    continue;
                }
                ++measured;
                double from = 0.0, to = 0.0;
                SteadySpan(wave, from, to);
                const double line = StrongestLine(wave.GetLeft(), wave.GetRight(), from, to);
                const double cents = CentsFromStated(line, StatedLines(source, o, key));
                EXPECT_LE(std::fabs(cents), 3.0)
                    << source.name << " " << o << " at key " << key << ": " << line << " Hz";
                std::printf("%-22s %s key %d  line %8.2f Hz  %+6.2f cent  peak %6.1f dBFS%s\n", source.name.c_str(),
                            o.c_str(), key, line, cents, PeakDecibels(wave), open ? "  (no filter)" : "");
            }
            EXPECT_GT(measured, 0) << source.name << " " << o << " sounds at neither key alone";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, FactoryTuningTest, ::testing::Range(0, kTuningShards));

// Where a sound's oscillators are tuned apart, the whole sound still plays its key: its line at
// the key's pitch (the strongest within a semitone of it) within 2 cents, at C4 and A4.
TEST(FactoryTuningTest, ASoundOfDetunedOscillatorsPlaysItsKey) {
    testsupport::TempFolder folder;
    const std::string midi = folder.File("note.mid");
    for (const char* name : {"Sitar Drone String"}) {
        for (int key : {60, 69}) {
            CWaveFileInput wave;
            ASSERT_TRUE(factoryrender::WriteNotes(midi, {{key, 100, 0.0, 1.0}}));
            ASSERT_TRUE(factoryrender::Render(name, midi, 0.0, kRate, folder, wave)) << name;
            double from = 0.0, to = 0.0;
            SteadySpan(wave, from, to);
            const double pitch = Frequency(key);
            const double line = StrongestLine(wave.GetLeft(), wave.GetRight(), from, to,
                                              pitch * std::pow(2.0, -1.0 / 12), pitch * std::pow(2.0, 1.0 / 12));
            const double cents = 1200.0 * std::log2(line / pitch);
            EXPECT_NEAR(cents, 0.0, 2.0) << name << " at key " << key << ": " << line << " Hz";
            std::printf("%-22s key %d  line %8.2f Hz  %+6.2f cent\n", name, key, line, cents);
        }
    }
}

// ---- Loudness, headroom and velocity ----

// Low, middle and high notes at two velocities, a four-note chord and a held note.
std::vector<SNote> Phrase(int velocity, int second) {
    return {{48, velocity, 0.0, 0.4}, {60, velocity, 0.5, 0.4}, {72, velocity, 1.0, 0.4}, {48, second, 1.5, 0.4},
            {60, second, 2.0, 0.4},   {72, second, 2.5, 0.4},   {60, velocity, 3.0, 1.0}, {64, velocity, 3.0, 1.0},
            {67, velocity, 3.0, 1.0}, {71, velocity, 3.0, 1.0}, {62, velocity, 4.2, 1.5}};
}

// Three notes and a chord, all at one velocity.
std::vector<SNote> Touch(int velocity) {
    return {{48, velocity, 0.0, 0.4}, {60, velocity, 0.5, 0.4}, {72, velocity, 1.0, 0.4}, {60, velocity, 1.5, 1.0},
            {64, velocity, 1.5, 1.0}, {67, velocity, 1.5, 1.0}, {71, velocity, 1.5, 1.0}};
}

constexpr double kTarget = -21.0;  // LUFS of the phrase
constexpr uint32_t kChordSeeds = 4;
constexpr int kBalanceShards = 16;

// Drums, effects and sequences may stray further from the target; the sounds a player plays
// with dynamics must follow the velocity.
bool Wide(const SSoundSource& s) {
    const std::string top = s.Top();
    return s.Arpeggiated() || top == "Drums" || top == "Percussion" || top == "Sound Effects" || top == "Soundscapes";
}

bool Dynamic(const SSoundSource& s) {
    // Organs, pads, choirs, effects, soundscapes and sequences (whose steps set their own
    // velocities) stay level by design.
    static const std::set<std::string> kDynamic = {
        "Bass",  "Synth Lead",         "Piano/Keys", "Plucked Strings", "Guitar",
        "Drums", "Mallet Instruments", "Percussion", "Bowed Strings",   "Brass",
        "Flute", "Reed Instruments"};
    return !s.Arpeggiated() && kDynamic.count(s.Top()) != 0;
}

class FactoryBalanceTest : public ::testing::TestWithParam<int> {};

// The phrase's integrated loudness within 3 LU of the target (5 for drums, effects and
// sequences), a four-note chord at velocity 127 under -1 dBFS, at least 6 dB less at velocity
// 40 than at 100 for the dynamic sounds, and no more than 3 dB more for any sound.
TEST_P(FactoryBalanceTest, TheLibraryIsBalancedAndFollowsTheVelocity) {
    auto unit = factoryrender::MakeUnit();
    ASSERT_NE(unit, nullptr);
    const std::vector<SSoundSource> sounds = ReadSources(*unit);
    ASSERT_GE(sounds.size(), 96u);
    testsupport::TempFolder folder;
    const std::string midi = folder.File("in.mid");
    CWaveFileInput wave;
    auto play = [&](const SSoundSource& s, const std::vector<SNote>& notes, double tail, uint32_t seed = 1) {
        wave = CWaveFileInput();
        return factoryrender::WriteNotes(midi, notes) &&
               factoryrender::Render(s.name, midi, tail, kRate, folder, wave, seed);
    };
    for (size_t i = static_cast<size_t>(GetParam()); i < sounds.size(); i += kBalanceShards) {
        const SSoundSource& s = sounds[i];
        ASSERT_TRUE(play(s, Phrase(100, 70), 1.0)) << s.name;
        const double loudness = IntegratedLoudness(wave.GetLeft(), wave.GetRight());
        // The peak of noise and of drifting voices depends on where they start: the chord's
        // highest over a few seeds.
        double peak = -200.0;
        for (uint32_t seed = 1; seed <= kChordSeeds; ++seed) {
            ASSERT_TRUE(play(s, {{48, 127, 0.0, 1.0}, {55, 127, 0.0, 1.0}, {60, 127, 0.0, 1.0}, {64, 127, 0.0, 1.0}},
                             0.3, seed))
                << s.name;
            peak = std::max(peak, PeakDecibels(wave));
        }
        ASSERT_TRUE(play(s, Touch(100), 0.5)) << s.name;
        const double loud = IntegratedLoudness(wave.GetLeft(), wave.GetRight());
        ASSERT_TRUE(play(s, Touch(40), 0.5)) << s.name;
        const double response = loud - IntegratedLoudness(wave.GetLeft(), wave.GetRight());
        EXPECT_NEAR(loudness, kTarget, Wide(s) ? 5.0 : 3.0) << s.name;
        EXPECT_LT(peak, -1.0) << s.name;
        if (Dynamic(s)) {
            EXPECT_GE(response, 6.0) << s.name;
        }
        // No sound plays much louder for a softer touch (as a high-pass that velocity opens would).
        EXPECT_GE(response, -3.0) << s.name;
        std::printf("%-22s %-18s %6.1f LUFS  chord at 127 %6.1f dBFS  velocity 100 to 40 %5.1f dB%s\n", s.name.c_str(),
                    s.Top().c_str(), loudness, peak, -response,
                    Dynamic(s) ? "" : (response < 6.0 ? "  (flat by design)" : ""));
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, FactoryBalanceTest, ::testing::Range(0, kBalanceShards));

// ---- Every register, live and offline ----

// The sound on one path in a unit of its own, seeded, playing the keys at the velocity from its
// first block for held seconds and then released for another rest; both sides of the render.
bool PlayInProcess(const SFactorySound& sound, bool offline, uint32_t seed, const std::vector<int>& keys, int velocity,
                   double held, double rest, std::vector<float>& left, std::vector<float>& right, int rate = kRate) {
    librarychord::CChordPlayer player;
    std::string error;
    EXPECT_TRUE(player.Prepare({sound.name, sound.path, sound.bankFile}, offline, seed, error, rate)) << error;
    if (!error.empty()) return false;
    const int block = player.GetBlock();
    const int heldBlocks = static_cast<int>(held * rate) / block;
    const int blocks = heldBlocks + static_cast<int>(rest * rate) / block;
    left.clear();
    right.clear();
    for (int b = 0; b < blocks; ++b) {
        std::vector<MidiPacket> events;
        if (b == 0 || b == heldBlocks)
            for (int key : keys) {
                MidiPacket p{};
                p.status = b == 0 ? 0x90 : 0x80;
                p.data1 = static_cast<uint8_t>(key);
                p.data2 = b == 0 ? static_cast<uint8_t>(velocity) : 0;
                events.push_back(p);
            }
        player.Play(events.data(), static_cast<int>(events.size()));
        left.insert(left.end(), player.Left(), player.Left() + block);
        right.insert(right.end(), player.Right(), player.Right() + block);
    }
    return true;
}

constexpr int kRegisterShards = 16;

class FactoryRegisterTest : public factoryrender::LibraryShardTest {
protected:
    std::vector<float> left, right;
};

// The four-note chord of the balance test (root, fifth, octave and tenth) at velocity 127 with
// its root on every C from C1 to C7, on one path at one rate: its true peak under -1 dBFS. Each
// octave plays with a seed of its own, so that noise and drift start apart.
void ExpectEveryOctavesChordUnderItsHeadroom(const SFactorySound& sound, bool offline, int rate,
                                             std::vector<float>& left, std::vector<float>& right) {
    double worst = -200.0;
    int worstRoot = 0;
    for (int root = 24; root <= 96; root += 12) {
        ASSERT_TRUE(PlayInProcess(sound, offline, static_cast<uint32_t>(root / 12),
                                  {root, root + 7, root + 12, root + 16}, 127, 0.8, 0.2, left, right, rate));
        const double peak = testsupport::TruePeakDecibels(left, right);
        EXPECT_LT(peak, -1.0) << sound.name << (offline ? " offline" : " live") << " at " << rate << " Hz, chord on C"
                              << root / 12 - 1;
        if (peak > worst) worst = peak, worstRoot = root;
    }
    std::printf("%-22s %-7s %5d Hz chord at 127: highest true peak %6.1f dBFS (on C%d)\n", sound.name.c_str(),
                offline ? "offline" : "live", rate, worst, worstRoot / 12 - 1);
}

// The chords on the live and the offline path at 48 kHz.
TEST_P(FactoryRegisterTest, EveryOctavesChordAtFullVelocityKeepsItsHeadroomOnBothPaths) {
    for (size_t i = static_cast<size_t>(GetParam()); i < sounds.size(); i += kRegisterShards)
        for (const bool offline : {false, true})
            ExpectEveryOctavesChordUnderItsHeadroom(sounds[i], offline, kRate, left, right);
}

// The chords on the live path at 44.1 and 96 kHz.
TEST_P(FactoryRegisterTest, EveryOctavesChordAtFullVelocityKeepsItsHeadroomAtTheOtherRates) {
    for (size_t i = static_cast<size_t>(GetParam()); i < sounds.size(); i += kRegisterShards)
        for (const int rate : {44100, 96000})
            ExpectEveryOctavesChordUnderItsHeadroom(sounds[i], false, rate, left, right);
}

// The last key a sound's description says it sounds at: the key its "Above NOTE it fades into
// silence" names (C4 is key 60), or 127 where it names none.
int LastSoundingKey(const std::string& description) {
    static const std::regex above(R"(Above ([A-G])(#?)(-?[0-9]) it fades into silence)");
    std::smatch m;
    if (!std::regex_search(description, m, above)) return 127;
    static const int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A to G above C
    return 12 * (std::stoi(m[3].str()) + 1) + kSemitones[m[1].str()[0] - 'A'] + (m[2].length() > 0 ? 1 : 0);
}

// Every sound sounds at every key the keyboard reaches, or its description says where it fades
// into silence, and that lies at C8 (the top of a piano's keyboard) or above: a note held for
// 0.3 s on the live path above -90 dBFS, at keys in steps through the keyboard and closer together
// in the top octaves, where the level the oscillator reads, a shaping or a fixed filter runs out of
// what it can play.
TEST_P(FactoryRegisterTest, EverySoundSoundsAtEveryKeyOrItsDescriptionSaysWhereItFades) {
    CChannelInterface& channel = *unit->getSynth();
    for (size_t i = static_cast<size_t>(GetParam()); i < sounds.size(); i += kRegisterShards) {
        const SFactorySound& sound = sounds[i];
        ASSERT_EQ(sound.bankFile.empty() ? channel.LoadPreset(sound.path.c_str(), -1)
                                         : channel.LoadPreset(sound.name.c_str(), sound.bankFile.c_str(), -1),
                  0)
            << sound.name;
        const int last = LastSoundingKey(channel.GetPreset()->GetPresetDescription());
        EXPECT_GE(last, 108) << sound.name << " says it fades below C8";
        std::string quiet;
        for (int key : {0, 24, 48, 72, 84, 90, 96, 100, 104, 108, 110, 112, 114, 116, 118, 120, 122, 124, 126, 127}) {
            if (key > last) break;
            ASSERT_TRUE(PlayInProcess(sound, false, 1, {key}, 100, 0.3, 0.0, left, right));
            double sum = 0.0;
            for (size_t n = 0; n < left.size(); ++n) sum += left[n] * left[n] + right[n] * right[n];
            const double level = 10.0 * std::log10(sum / (2.0 * static_cast<double>(left.size())) + 1e-30);
            EXPECT_GT(level, -90.0) << sound.name << " is silent at key " << key;
            if (level < -60.0)
                quiet += " " + std::to_string(key) + " (" + std::to_string(static_cast<int>(level)) + " dBFS)";
        }
        std::printf("%-22s sounds up to key %d%s%s\n", sound.name.c_str(), last, quiet.empty() ? "" : ", quiet at",
                    quiet.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, FactoryRegisterTest, ::testing::Range(0, kRegisterShards));

}  // namespace
