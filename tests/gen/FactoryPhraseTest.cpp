// The factory sounds in the phrases that meet their voices' edges: detached notes that start while the last one still releases start without a click, and a glissando over the keyboard and a cluster at full velocity keep under full scale at every rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gen/FactoryRender.h"
#include "support/SpectrumMeasure.h"
#include "support/TestSupport.h"
#include "tools/render/CWaveFileInput.h"

namespace factoryphrase {

using factoryrender::SFactorySound;
using factoryrender::SNote;

// Each shard plays a few sounds, so that every one stays short.
constexpr int kShards = 32;
constexpr int kPhraseRate = 44100;

// Eighths at velocity 100, each held 0.25 s, the next one gap seconds after the last note-off.
std::vector<SNote> DetachedPhrase(double gap) {
    std::vector<SNote> notes;
    double at = 0.0;
    for (int key : {60, 62, 64, 67, 69, 67, 64, 62}) {
        notes.push_back({key, 100, at, 0.25});
        at += 0.25 + gap;
    }
    return notes;
}

// The 99.9th percentile of the steps from one frame to the next while the note is held: its own
// sound's steps.
double OwnStep(const std::vector<float>& x, const SNote& note, double rate, size_t& on) {
    // The note-on at its MIDI tick, as the file holds it.
    const double start = std::round(note.start * 960.0) / 960.0;
    on = static_cast<size_t>(start * rate);
    const size_t off = std::min(static_cast<size_t>((start + note.length) * rate), x.size());
    std::vector<double> steps;
    for (size_t n = std::max<size_t>(on, 1); n < off; ++n)
        steps.push_back(std::fabs(static_cast<double>(x[n]) - x[n - 1]));
    if (steps.empty()) return 0.0;
    const size_t k = static_cast<size_t>(0.999 * static_cast<double>(steps.size() - 1));
    std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(k), steps.end());
    return steps[k];
}

// The largest step from one frame to the next from 2 ms before each note-on, where the last note
// still sounds, to 4 ms after it, where the note has started (its tick begins up to a tick late)
// but a filter's or an envelope's attack has not yet made its own edges, against the note's own steps, or with overlapping, against
// those of the note and the one before it added (a note that starts while the last one releases
// adds its steps to that one's). The highest over the notes and both sides, in dB.
double WorstOnsetStep(const CWaveFileInput& wave, const std::vector<SNote>& notes, bool overlapping) {
    const double rate = wave.GetSampleRate();
    double worst = -200.0;
    for (const std::vector<float>* side : {&wave.GetLeft(), &wave.GetRight()}) {
        const std::vector<float>& x = *side;
        double previous = 0.0;
        for (const SNote& note : notes) {
            size_t on = 0;
            const double own = OwnStep(x, note, rate, on);
            const double reference = own + (overlapping ? previous : 0.0);
            previous = own;
            const size_t from = on - static_cast<size_t>(0.002 * rate), to = on + static_cast<size_t>(0.004 * rate);
            if (from < 1 || to > x.size()) continue;
            double step = 0.0;
            for (size_t n = from; n < to; ++n) step = std::max(step, std::fabs(static_cast<double>(x[n]) - x[n - 1]));
            if (reference > 0.0 && step > 0.0) worst = std::max(worst, 20.0 * std::log10(step / reference));
        }
    }
    return worst;
}

class FactoryPhraseTest : public factoryrender::LibraryShardTest {
protected:
    void SetUp() override {
        LibraryShardTest::SetUp();
        midi = folder.File("in.mid");
    }
    bool Play(const SFactorySound& sound, const std::vector<SNote>& notes, double tail, int rate, int bits = 32) {
        wave = CWaveFileInput();
        return factoryrender::WriteNotes(midi, notes) &&
               factoryrender::Render(sound.name, midi, tail, rate, folder, wave, 1, bits);
    }
    testsupport::TempFolder folder;
    std::string midi;
    CWaveFileInput wave;
};

// Detached playing, the next note 20 ms after the last note-off while its release still sounds:
// no note-on steps 6 dB above the steps of the notes that sound where the same notes 300 ms
// apart, each starting on a voice at rest, do not; the sounds whose one voice restarts in its
// release (a mono voice that restarts or plays legato) stay within 3 dB of the note's own.
TEST_P(FactoryPhraseTest, DetachedNotesStartWithoutAClick) {
    static const char* kRestarting[] = {"FM Growl",  "Soft Sine Lead",  "Concert Flute",
                                        "Acid Line", "Comb Sweep Lead", "Breathy Flute"};
    const std::vector<SNote> close = DetachedPhrase(0.02), apart = DetachedPhrase(0.3);
    for (size_t i = static_cast<size_t>(GetParam()); i < sounds.size(); i += kShards) {
        const SFactorySound& sound = sounds[i];
        ASSERT_TRUE(Play(sound, close, 0.5, kPhraseRate)) << sound.name;
        const double detached = WorstOnsetStep(wave, close, true), alone = WorstOnsetStep(wave, close, false);
        ASSERT_TRUE(Play(sound, apart, 0.5, kPhraseRate)) << sound.name;
        const double rested = WorstOnsetStep(wave, apart, true);
        if (rested <= 6.0) {
            EXPECT_LE(detached, 6.0) << sound.name << ": a note-on 20 ms after the last note-off clicks";
        }
        if (std::find(std::begin(kRestarting), std::end(kRestarting), sound.name) != std::end(kRestarting)) {
            EXPECT_LE(alone, 3.0) << sound.name;
        }
        std::printf(
            "%-22s onset step, 20 ms apart: %+6.1f dB against the notes', %+6.1f dB against the note's own; "
            "300 ms apart: %+6.1f dB against the notes'\n",
            sound.name.c_str(), detached, alone, rested);
    }
}

// The number of samples of a 24-bit render at full scale (either end of its range).
int FullScaleSamples(const CWaveFileInput& wave) {
    int count = 0;
    for (const std::vector<float>* side : {&wave.GetLeft(), &wave.GetRight()})
        for (float v : *side) count += std::fabs(v) >= 8388607.0f / 8388608.0f ? 1 : 0;
    return count;
}

// A glissando at velocity 127 over a piano's keyboard (keys 21 to 108, 25 ms apart, each held
// 0.3 s) stays under 0 dBFS true peak at 44.1, 48 and 96 kHz, and so does a six-note cluster at C6
// held for a second at 48 kHz; rendered to 24 bits, neither has a sample at full scale.
TEST_P(FactoryPhraseTest, AGlissandoAndAClusterAtFullVelocityStayUnderFullScale) {
    std::vector<SNote> glissando, cluster;
    for (int key = 21; key <= 108; ++key) glissando.push_back({key, 127, 0.025 * (key - 21), 0.3});
    for (int key = 84; key < 90; ++key) cluster.push_back({key, 127, 0.0, 1.0});
    for (size_t i = static_cast<size_t>(GetParam()); i < sounds.size(); i += kShards) {
        const SFactorySound& sound = sounds[i];
        for (const int rate : {44100, 48000, 96000}) {
            ASSERT_TRUE(Play(sound, glissando, 1.0, rate, 24)) << sound.name;
            const double swept = testsupport::TruePeakDecibels(wave.GetLeft(), wave.GetRight());
            EXPECT_LT(swept, 0.0) << sound.name << ", glissando at " << rate << " Hz";
            EXPECT_EQ(FullScaleSamples(wave), 0) << sound.name << ", glissando at " << rate << " Hz";
            std::printf("%-22s %5d Hz: glissando %+6.2f dBFS true peak\n", sound.name.c_str(), rate, swept);
        }
        ASSERT_TRUE(Play(sound, cluster, 0.5, 48000, 24)) << sound.name;
        const double struck = testsupport::TruePeakDecibels(wave.GetLeft(), wave.GetRight());
        EXPECT_LT(struck, 0.0) << sound.name << ", cluster";
        EXPECT_EQ(FullScaleSamples(wave), 0) << sound.name << ", cluster";
        std::printf("%-22s 48000 Hz: cluster at C6 %+6.2f dBFS true peak\n", sound.name.c_str(), struck);
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, FactoryPhraseTest, ::testing::Range(0, kShards));

}  // namespace factoryphrase
