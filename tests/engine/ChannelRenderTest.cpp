// A note played into a channel with the installed init patch sounds through oscillator, filter, envelope, effect chain and channel output.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dsp/filters_effects/CSweepingFilter2.h"
#include "engine/CADSREnvelopeGenerator.h"
#include "engine/CComplexMidiSynth.h"
#include "engine/CEngineInterface.h"
#include "engine/CEnginePresetServices.h"
#include "engine/CLFO.h"
#include "engine/CLayerEffectChain.h"
#include "engine/CMIDILayer.h"
#include "engine/CMidiChannel.h"
#include "engine/CScalaTuneDefinition.h"
#include "engine/CSynthVoice.h"
#include "engine/MidiPacket.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CModulateableParameter.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/generated/ParameterNames.h"
#include "support/SpectrumMeasure.h"
#include "tests/engine/MidiPacketFixture.h"
#include "tests/engine/VoiceTestFixture.h"
#include "tests/support/SpectrumMeasure.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 512;

class ChannelRenderTest : public voicetest::InstalledDefinitionsTest {
protected:
    // The channel's own class: these tests read its side chain, LFOs and quiet-tick stepping.
    CMidiChannel& Channel() { return *MidiChannel(); }

    void SetUp() override {
        InstalledDefinitionsTest::SetUp();
        if (HasFatalFailure()) return;
        Start(12345u);
    }

    // A fresh channel with the init patch, seeded and started for blocks of kBlock frames; made
    // at rate and then, when given, moved to another.
    void Start(uint32_t seed, int rate = kRate, int movedTo = 0) {
        m_pChannel.reset();
        m_pChannel = std::make_unique<CMidiChannel>(&Engine(), rate, ePluginFormatAudioUnit);
        if (movedTo > 0) m_pChannel->SetPlaybackRate(movedTo, -1);
        Channel().SetRandomSeed(seed);
        int block = 0, sub = 0;
        m_pChannel->CalculateBufferSize(kBlock, &block, &sub);
        ASSERT_TRUE(m_pChannel->SetEngineBufferSize(static_cast<short>(block), static_cast<short>(sub)));
        m_pChannel->StartPlayback(true, true, true);
    }

    static MidiPacket Packet(uint8_t status, uint8_t note, uint8_t velocity, uint32_t offset = 0) {
        return testpackets::Packet(status, note, velocity, offset);
    }

    // Renders blocks, appending the left channel to out (and the right one to rightOut when
    // given); the packets go with the first block.
    void Render(int blocks, std::vector<float>& out, std::vector<MidiPacket> packets = {},
                std::vector<float>* rightOut = nullptr) {
        std::vector<float> left(kBlock), right(kBlock);
        for (int b = 0; b < blocks; ++b) {
            MidiPacket* list = b == 0 && !packets.empty() ? packets.data() : nullptr;
            const int count = b == 0 ? static_cast<int>(packets.size()) : 0;
            ASSERT_TRUE(m_pChannel->ProcessMidiMessagesAndRenderAudio(list, count, nullptr, nullptr, left.data(),
                                                                      right.data(), kBlock));
            for (int i = 0; i < kBlock; ++i) {
                ASSERT_TRUE(std::isfinite(left[static_cast<size_t>(i)]) && std::isfinite(right[static_cast<size_t>(i)]))
                    << "block " << b << " frame " << i;
            }
            out.insert(out.end(), left.begin(), left.end());
            if (rightOut != nullptr) rightOut->insert(rightOut->end(), right.begin(), right.end());
        }
    }

    static float Peak(const std::vector<float>& x) {
        float peak = 0.0f;
        for (const float v : x) peak = std::max(peak, std::fabs(v));
        return peak;
    }

    static double Dbfs(double level) { return 20.0 * std::log10(level); }

    static double Rms(const std::vector<float>& x, size_t from, size_t to) {
        double sum = 0.0;
        for (size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
        return std::sqrt(sum / static_cast<double>(to - from));
    }

    // The magnitude of one frequency over a stretch (a single DFT bin, Hann windowed).
    static double Magnitude(const std::vector<float>& x, size_t from, size_t n, double hz) {
        return testsupport::HannBinMagnitude(x.data() + from, n, hz, kRate);
    }

    // The strongest frequency between lo and hi Hz, in 1 Hz steps.
    static double PeakFrequency(const std::vector<float>& x, size_t from, size_t n, double lo, double hi,
                                double* magnitude = nullptr) {
        double best = 0.0, bestHz = 0.0;
        for (double hz = lo; hz <= hi; hz += 1.0) {
            const double m = Magnitude(x, from, n, hz);
            if (m > best) {
                best = m;
                bestHz = hz;
            }
        }
        if (magnitude != nullptr) *magnitude = best;
        return bestHz;
    }

    // The fundamental's frequency to a small fraction of a cent: the strongest 1 Hz step near
    // guess, then the magnitude's peak narrowed by golden sections.
    static double PreciseFrequency(const std::vector<float>& x, size_t from, size_t n, double guess) {
        double lo = PeakFrequency(x, from, n, guess * 0.9, guess * 1.1) - 1.0, hi = lo + 2.0;
        const double g = 0.5 * (std::sqrt(5.0) - 1.0);
        for (int i = 0; i < 40; ++i) {
            const double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
            if (Magnitude(x, from, n, a) > Magnitude(x, from, n, b))
                hi = b;
            else
                lo = a;
        }
        return 0.5 * (lo + hi);
    }

    static double Cents(double hz, double reference) { return 1200.0 * std::log2(hz / reference); }

    // Sets a channel-level word (transpose, fine tune) as a preset change would.
    void SetChannelWord(int32_t SComplexMidiSynthChunk::*word, int32_t value) {
        m_pChannel->GetChunk()->*word = value;
        Channel().UpdateDiscreteChannelParameters();
    }

    // A key held for held blocks, then released for released blocks.
    std::vector<float> PlayKey(uint8_t key, int held, int released) {
        std::vector<float> out;
        Render(held, out, {Packet(0x90, key, 100)});
        Render(released, out, {Packet(0x80, key, 0)});
        return out;
    }
    std::vector<float> PlayA4(int held, int released) { return PlayKey(69, held, released); }

    // Installs a chromatic scale and these files in the scales folder, selects the global scale
    // by name (directly mapped, root 60) and starts a fresh channel.
    void InstallScales(const std::vector<std::pair<std::string, std::string>>& files, const char* global) {
        testsupport::WriteTextFile(m_resources + "/Scales/Chromatic.scl",
                                   "Chromatic\n12\n100.0\n200.0\n300.0\n400.0\n500.0\n600.0\n700.0\n"
                                   "800.0\n900.0\n1000.0\n1100.0\n1200.0\n");
        for (const auto& [name, contents] : files)
            testsupport::WriteTextFile(m_resources + "/Scales/" + name, contents);
        m_pChannel.reset();
        RebuildEngine();
        Interface()->SetWaveTables(m_pManager.get());
        LoadWith(std::string("Global Scale Definition=") + global +
                 "\r\nGlobal Scale Keyboard Mapping=0\r\nGlobal Scale Root Note=60\r\n");
        Interface()->LoadScalaTuneDefinitions();
        // Applying a preset loads its scale; the chromatic one stands for it here.
        CScalaTuneDefinition* chromatic = Interface()->GetScale(Interface()->GetScaleIndex("Chromatic"));
        ASSERT_NE(chromatic, nullptr);
        ASSERT_STREQ(chromatic->GetName(), "Chromatic");
        chromatic->LoadScale();
        Start(12345u);
    }

    // Installs a scale of twelve whole tones to the period beside the chromatic one, selects the
    // global scale and plays note 69: the layer's table gives key 69 the pitch key69 (1/128
    // semitone) and the note sounds at hz.
    void PlayWithScale(const char* global, int key69, double hz) {
        InstallScales({{"Tones.scl",
                        "Tones\n12\n200.0\n400.0\n600.0\n800.0\n1000.0\n1200.0\n1400.0\n"
                        "1600.0\n1800.0\n2000.0\n2200.0\n2400.0\n"}},
                      global);
        const std::vector<float> out = PlayA4(40, 0);
        const int32_t* table = Layer().GetTuneTable();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table[69], key69);
        const size_t end = out.size();
        EXPECT_NEAR(PeakFrequency(out, end - 8192, 8192, 100.0, 1500.0), hz, 5.0);
    }
};

TEST_F(ChannelRenderTest, TheInitPatchWiresTheRealModules) {
    std::vector<float> out;
    Render(1, out, {Packet(0x90, 69, 100)});
    CMidiLayer& layer = Layer();
    ASSERT_EQ(layer.GetNumberOfVoices(), 1);
    ASSERT_NE(layer.GetEffectChain(), nullptr);
    const CComplexMidiSynth* graph = layer.GetVoice(0)->GetCurrentGraph();
    EXPECT_EQ(graph->GetRoutingMode(), ERoutingMode::kSerial);
    // Oscillator 1 into filter 1, which writes the voice's output.
    ASSERT_GE(graph->GetRenderListCount(), 2);
    EXPECT_EQ(graph->GetOutputModule(), graph->GetFilter(0));
    EXPECT_EQ(graph->GetFilter(0)->GetInput(1).m_pSource, graph->GetOscillator(0));
}

TEST_F(ChannelRenderTest, TheLastVoicePublishesItsSourceOutputsForTheEditor) {
    CEnginePresetServices services;
    float outputs[CSynthVoice::kNumberOfModulators + 2];
    EXPECT_FALSE(services.GetLastVoiceModulators(&Channel(), outputs, CSynthVoice::kNumberOfModulators));
    std::vector<float> out;
    Render(4, out, {Packet(0x90, 69, 100)});
    CSynthVoice* voice = Channel().GetLastVoice();
    ASSERT_NE(voice, nullptr);
    // With a chord the voices' filters run side by side; each voice still publishes.
    Render(4, out, {Packet(0x90, 60, 90), Packet(0x90, 64, 90), Packet(0x90, 67, 90)});
    voice = Channel().GetLastVoice();
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->GetCurrentNote(), 67);
    // What the block left in the live cells, copied for the editor; more asked for reads as 0.
    outputs[CSynthVoice::kNumberOfModulators] = outputs[CSynthVoice::kNumberOfModulators + 1] = 7.0f;
    ASSERT_TRUE(services.GetLastVoiceModulators(&Channel(), outputs, CSynthVoice::kNumberOfModulators + 2));
    float* const* live = voice->GetModulators();
    for (int i = 0; i < CSynthVoice::kNumberOfModulators; ++i) EXPECT_EQ(outputs[i], *live[i]) << "source " << i;
    EXPECT_EQ(outputs[CSynthVoice::kNumberOfModulators], 0.0f);
    EXPECT_EQ(outputs[CSynthVoice::kNumberOfModulators + 1], 0.0f);
    EXPECT_GT(outputs[10], 0.0f);  // the velocity
    float minimum = 0.0f, maximum = 0.0f;
    ASSERT_TRUE(services.GetLastVoiceSourceRange(&Channel(), 0, &minimum, &maximum));
    EXPECT_LE(minimum, maximum);
    EXPECT_FALSE(services.GetLastVoiceSourceRange(&Channel(), CSynthVoice::kNumberOfModulators, &minimum, &maximum));
    // The envelopes' positions (section plus fraction) as the block left them; only envelope
    // sources have one.
    CComplexMidiSynth* graph = voice->GetCurrentGraph();
    for (int e = 0; e < CSynthVoice::kNumberOfEnvelopes; ++e) {
        float position = -1.0f;
        ASSERT_TRUE(
            services.GetLastVoiceSourcePosition(&Channel(), CComplexMidiSynth::kSourceEnvelope1 + e, &position));
        EXPECT_EQ(position, graph->GetEnvelope(e)->m_fPosition) << "envelope " << e;
        EXPECT_GE(position, 0.0f);
        EXPECT_LE(position, 3.0f);
    }
    float position = 0.0f;
    EXPECT_FALSE(services.GetLastVoiceSourcePosition(&Channel(), CComplexMidiSynth::kSourceLFO1, &position));
    EXPECT_FALSE(services.GetLastVoiceSourcePosition(&Channel(), CComplexMidiSynth::kSourceEnvelope1 + 4, &position));
}

TEST_F(ChannelRenderTest, ANoteSoundsAtItsPitchAndDecaysAfterRelease) {
    const int held = 40;  // about 0.46 s
    const int released = 200;
    const std::vector<float> out = PlayA4(held, released);
    const size_t heldEnd = static_cast<size_t>(held) * kBlock;

    // Silence before the note is only the anti-denormal noise; the held note is loud.
    const double sustain = Rms(out, heldEnd - 8192, heldEnd);
    EXPECT_GT(sustain, 0.01);

    // The fundamental: the strongest frequency between 100 Hz and 1.5 kHz lies at 440 Hz.
    const size_t n = 8192;
    const size_t from = heldEnd - n;
    double best = 0.0;
    EXPECT_NEAR(PeakFrequency(out, from, n, 100.0, 1500.0, &best), 440.0, 4.0);
    EXPECT_EQ(Layer().GetTuneTable(), nullptr) << "no scale loaded: equal temperament";
    // A sawtooth: the octave below carries next to nothing, the second harmonic a clear share.
    EXPECT_LT(Magnitude(out, from, n, 220.0), 0.05 * best);
    EXPECT_GT(Magnitude(out, from, n, 880.0), 0.05 * best);

    // Zero crossings agree: one rising crossing per period.
    int rising = 0;
    for (size_t i = from + 1; i < heldEnd; ++i)
        if (out[i - 1] < 0.0f && out[i] >= 0.0f) ++rising;
    const double seconds = static_cast<double>(n) / kRate;
    EXPECT_NEAR(rising / seconds, 440.0, 20.0);

    // After the note-off the level falls away, and the voice is given up.
    const size_t end = out.size();
    const double tail = Rms(out, end - 4096, end);
    EXPECT_LT(tail, 0.01 * sustain);
    double previous = sustain;
    for (size_t start = heldEnd + 4096; start + 4096 <= end; start += 16384) {
        const double level = Rms(out, start, start + 4096);
        EXPECT_LE(level, previous * 1.05) << "rises again at frame " << start;
        previous = level;
    }
    EXPECT_EQ(Layer().GetNumberOfVoices(), 0);
}

// The engine reads its settings once, so each scale choice gets its own test (and engine).
TEST_F(ChannelRenderTest, TheGlobalScaleRetunesTheOscillators) {
    // Key 69, nine steps above the root 60, sounds 1800 cents up, at note 78's pitch (740 Hz).
    PlayWithScale("Tones", 78 * 128, 739.99);
}

TEST_F(ChannelRenderTest, WithoutAGlobalScaleTheChannelsTableIsPlayed) {
    // The chromatic scale stands in for the channel's own table.
    PlayWithScale("Preset", 69 * 128, 440.0);
}

// Scala keyboard mappings as musicians write them: a 19-tone scale with the linear mapping
// plays nineteen steps to the octave; a just major whose mapping puts A at 440 Hz plays A there
// and C at 264 Hz, and its keys marked "x" play nothing.
TEST_F(ChannelRenderTest, ScalaKeyboardMappingsPlayAsTheirFilesSay) {
    std::string nineteen = "19-tone equal temperament\n19\n";
    for (int k = 1; k <= 19; ++k) nineteen += std::to_string(1200.0 * k / 19.0) + "\n";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"Nineteen.scl", nineteen},
        {"Nineteen.kbm", "! linear mapping\n0\n0\n127\n60\n69\n440.0\n19\n"},
        {"Just Major.scl", "! just.scl\nJust major\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n"},
        {"Just Major.kbm",
         "! A = 440 Hz on key 69; the black keys are unmapped\n12\n0\n127\n60\n69\n440.000\n7\n"
         "0\nx\n1\nx\n2\n3\nx\n4\nx\n5\nx\n6\n"},
    };
    const struct {
        const char* scale;
        uint8_t key;
        double hz;  // 0: silent
    } cases[] = {
        {"Nineteen", 69, 440.0},
        {"Nineteen", 70, 440.0 * std::pow(2.0, 1.0 / 19.0)},   // 456.35 Hz; twelve-tone would be 466.16
        {"Nineteen", 79, 440.0 * std::pow(2.0, 10.0 / 19.0)},  // 633.2 Hz
        {"Nineteen", 88, 880.0},
        {"Just Major", 69, 440.0},
        {"Just Major", 60, 264.0},
        {"Just Major", 64, 330.0},
        {"Just Major", 61, 0.0},
        {"Just Major", 70, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << ", key " << static_cast<int>(c.key));
        InstallScales(files, c.scale);
        ASSERT_STREQ(Interface()->GetGlobalScale()->GetName(), c.scale);
        const std::vector<float> out = PlayKey(c.key, 40, 0);
        const size_t end = out.size();
        if (c.hz == 0.0) {
            EXPECT_EQ(Layer().GetNumberOfVoices(), 0);
            EXPECT_LT(Peak(out), 1e-6f);
        } else {
            EXPECT_NEAR(Cents(PreciseFrequency(out, end - 16384, 16384, c.hz), c.hz), 0.0, 1.0);
        }
    }
}

// The transpose moves the pitch by the whole semitones its text shows (value ÷ 128 − 64, so
// −5 octaves −4 semitones to +5 octaves +3), the master fine tune and the oscillator's fine tune
// by their cents ((value − 8192) ÷ 128).
TEST_F(ChannelRenderTest, TransposeAndFineTuneMoveThePitchByWhatTheyShow) {
    constexpr int kOscillatorFine = ParameterIndex::kOscillator1First + 16;
    const struct {
        const char* name;
        int32_t transpose, fineTune;  // preset words
        uint8_t note;
        double cents;  // expected offset from the note's equal-tempered pitch
        int32_t oscillatorFine = 8192;
    } cases[] = {
        {"centred", 64 * 128, 64 * 128, 69, 0.0},
        {"one octave up", 76 * 128, 64 * 128, 69, 1200.0},
        {"one octave down", 52 * 128, 64 * 128, 69, -1200.0},
        {"−5 octaves −4 semitones", 0, 64 * 128, 100, -6400.0},
        {"+5 octaves +3 semitones", 127 * 128, 64 * 128, 36, 6300.0},
        {"fine tune +63 cents", 64 * 128, 127 * 128, 69, 63.0},
        {"fine tune −32.5 cents", 64 * 128, 64 * 128 - 32 * 128 - 64, 69, -32.5},
        {"both", 63 * 128, 96 * 128, 69, -100.0 + 32.0},
        {"oscillator fine tune +18 cents", 64 * 128, 64 * 128, 69, 18.0, 8192 + 18 * 128},
        {"oscillator fine tune −30 cents", 64 * 128, 64 * 128, 60, -30.0, 8192 - 30 * 128},
        {"oscillator fine tune +63 cents", 64 * 128, 64 * 128, 69, 63.0, 16256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(12345u);
        SetChannelWord(&SComplexMidiSynthChunk::m_nParameter2, c.transpose);
        SetChannelWord(&SComplexMidiSynthChunk::m_nParameter9, c.fineTune);
        LivePresetInterface(m_pChannel->GetPreset())
            ->SetParameterFloatValue(kOscillatorFine,
                                     static_cast<float>(c.oscillatorFine) / CModulateableParameter::kFullScale, false);
        std::vector<float> out;
        Render(130, out, {Packet(0x90, c.note, 100)});
        const double expected = 440.0 * std::pow(2.0, (c.note - 69 + c.cents / 100.0) / 12.0);
        const size_t n = 32768;
        const double hz = PreciseFrequency(out, out.size() - n, n, expected);
        EXPECT_NEAR(Cents(hz, expected), 0.0, 1.0) << hz << " Hz, expected " << expected;
    }
}

// The default sound leaves headroom: one note at velocity 100 sits between −24 and −12 dBFS
// RMS, and a 16-note chord at velocity 127 (all sixteen voices sounding) peaks, as a converter
// plays it (its true peak), at −0.75 dBFS or below: the layer's saturation holds what it shapes
// at twice the rate at full scale, the down-sampler's band limit lets a clipped wave's peaks rise
// at most 9 % (0.75 dB) above that, and the master volume sits 1.4 dB below full scale; a
// self-oscillating filter at full resonance stays below it as well.
TEST_F(ChannelRenderTest, TheDefaultSoundLeavesHeadroom) {
    std::vector<float> left, right;
    Render(80, left, {Packet(0x90, 60, 100)}, &right);
    const size_t end = left.size();
    const double rms = std::sqrt(0.5 * (Rms(left, end - 16384, end) * Rms(left, end - 16384, end) +
                                        Rms(right, end - 16384, end) * Rms(right, end - 16384, end)));
    EXPECT_GT(Dbfs(rms), -24.0);
    EXPECT_LT(Dbfs(rms), -12.0);

    const struct {
        const char* name;
        float resonance;  // filter 1's resonance, normalised
    } cases[] = {{"default filter", -1.0f}, {"full resonance", 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(12345u);
        SetChannelWord(&SComplexMidiSynthChunk::m_nNumberOfVoices, 3 * 128);  // sixteen voices
        if (c.resonance >= 0.0f) {
            LivePresetInterface(m_pChannel->GetPreset())
                ->SetParameterNormalizedFloatValue(ParameterIndex::kFilter1First + 1, c.resonance, false);
        }
        std::vector<MidiPacket> chord;
        for (uint8_t k = 0; k < 16; ++k) chord.push_back(Packet(0x90, static_cast<uint8_t>(36 + 3 * k), 127));
        left.clear();
        right.clear();
        Render(160, left, chord, &right);
        EXPECT_EQ(Layer().GetNumberOfVoices(), 16);
        EXPECT_LE(testsupport::TruePeakDecibels(left, right), -0.75);
    }
}

// A voice struck again while its other graph still releases takes that graph back: the
// release fades out over a few milliseconds instead of stopping in one step. Measured on a sine
// with a long release by what a steady tone of that pitch does not predict (x[n] − 2 cos w
// x[n−1] + x[n−2]): a cut release leaves about twenty times what the ordinary hand-over of the
// second strike leaves (its fade-in's corners), the fade at most twice that.
TEST_F(ChannelRenderTest, ARestolenVoiceFadesTheReleaseItTakesBack) {
    CLivePresetInterface* preset = LivePresetInterface(m_pChannel->GetPreset());
    preset->SetParameterNormalizedFloatValue(ParameterIndex::kOscillator1First + 7, 0.0f, false);  // sine
    preset->SetParameterNormalizedFloatValue(ParameterIndex::kEnvelope1First + 7, 1.0f, false);    // long release
    m_pChannel->GetChunk()->m_Layer.m_nParameter12 = 128;  // mono: every strike lands on one voice
    Channel().UpdateDiscreteChannelParameters();
    std::vector<float> out;
    Render(20, out, {Packet(0x90, 69, 100)});
    Render(20, out, {Packet(0x90, 69, 100)});  // the first strike releases in the other graph
    ASSERT_EQ(Layer().GetVoice(0)->GetMode(), CSynthVoice::kModeBoth);
    Render(20, out, {Packet(0x90, 69, 100)});  // and is still sounding when the third comes
    EXPECT_EQ(Layer().GetNumberOfVoices(), 1);

    const double c = 2.0 * std::cos(2.0 * M_PI * 440.0 / kRate);
    auto unpredicted = [&](size_t from, size_t to) {
        double worst = 0.0;
        for (size_t i = from; i < to; ++i) worst = std::max(worst, std::fabs(out[i] - c * out[i - 1] + out[i - 2]));
        return worst;
    };
    // The second strike, where the other graph was silent, is the reference.
    const double reference = unpredicted(20 * kBlock - kBlock, 20 * kBlock + 4 * kBlock);
    const double restolen = unpredicted(40 * kBlock - kBlock, 40 * kBlock + 4 * kBlock);
    EXPECT_GT(reference, 0.0);
    EXPECT_LE(restolen, 2.0 * reference);
    // Once the fade is over the voice plays the new note.
    const CSynthVoice* voice = Layer().GetVoice(0);
    EXPECT_FALSE(voice->HasPendingNoteOn());
    EXPECT_EQ(voice->GetCurrentGraph()->GetState(), eMidiNotePlaying);

    // A key let go while its note still waits for the fade is not lost: the note plays and is
    // released at once.
    Render(1, out, {Packet(0x80, 69, 0), Packet(0x80, 69, 0), Packet(0x80, 69, 0)});  // each strike held a key
    Render(1, out, {Packet(0x90, 72, 100), Packet(0x80, 72, 0)});
    EXPECT_FALSE(voice->HasPendingNoteOn());
    EXPECT_EQ(voice->GetCurrentNote(), 72);
    EXPECT_EQ(voice->GetCurrentGraph()->GetState(), eMidiNoteReleased);
}

TEST_F(ChannelRenderTest, RendersWithTheSameSeedAreBitIdentical) {
    const std::vector<float> first = PlayA4(20, 20);
    Start(12345u);
    const std::vector<float> second = PlayA4(20, 20);
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << "frame " << i;
    EXPECT_GT(Rms(first, 0, first.size()), 0.001);
}

// A channel at a rate sounds the same whether it was made at that rate or made at another and
// moved to it (an instance made while the engine runs at another rate): the reverb's drifts
// would show a restart drawn anew for the move.
TEST_F(ChannelRenderTest, AChannelMadeAtARateSoundsAsOneMovedToIt) {
    auto play = [this](int rate, int movedTo) {
        Start(12345u, rate, movedTo);
        SComplexMidiSynthLayerChunk& layer = LayerChunk();
        layer.m_nEffectSlots[0] = CLayerEffectChain::eReverb * 128;
        layer.m_Reverb.m_Mix.m_nValue = 12000;
        layer.m_Reverb.m_Balance.m_nValue = 12000;
        layer.m_Reverb.m_nModulationDepth = 16000;  // the drift moves the comb lines' delays
        layer.m_Reverb.m_nModulationRate = 100 * 128;
        // As a preset load does: the chosen effects get their memory.
        Layer().GetEffectChain()->PrepareEffects();
        Channel().SetEffectOrderingChanged();
        return PlayA4(60, 10);
    };
    const std::vector<float> made = play(48000, 0);
    const std::vector<float> moved = play(44100, 48000);
    ASSERT_EQ(made.size(), moved.size());
    for (size_t i = 0; i < made.size(); ++i) ASSERT_EQ(made[i], moved[i]) << "frame " << i;
    EXPECT_GT(Rms(made, 0, made.size()), 0.001);
}

// The render call flushes numbers below the normal range while it runs and hands the host its
// own floating-point mode back, with or without flushing set: the same bits either way.
TEST_F(ChannelRenderTest, TheRenderCallLeavesTheHostsFloatingPointModeAsItWas) {
    const unsigned int original = _mm_getcsr();
    const unsigned int flushing = 0x8040u;
    std::vector<float> plain, flushed;
    for (const bool hostFlushes : {false, true}) {
        const unsigned int mode = hostFlushes ? (original | flushing) : (original & ~flushing);
        Start(12345u);
        _mm_setcsr(mode);
        std::vector<float>& out = hostFlushes ? flushed : plain;
        Render(4, out, {Packet(0x90, 69, 100)});
        EXPECT_EQ(_mm_getcsr(), mode);
        _mm_setcsr(original);
    }
    ASSERT_EQ(plain.size(), flushed.size());
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(plain[i]), std::bit_cast<uint32_t>(flushed[i])) << "frame " << i;
    EXPECT_GT(Peak(plain), 1e-3f);
}

// The first LFO, of the trigger type given, on filter 1's cutoff, quickly.
void RouteLfoToCutoff(CMidiChannel& channel, int trigger) {
    constexpr int16_t kLfo1 = 12 * 128, kAdd = 128, kNoVia = 0, kLinear = 8192;
    SLFO2Chunk& lfo = channel.GetChunk()->m_Layer.m_LFOs[0];
    lfo.m_nTriggerType = trigger * 128;
    lfo.m_Rate.m_nValue = 12000;
    EXPECT_GE(LivePresetInterface(channel.GetPreset())
                  ->AddModulation(ParameterIndex::kFilter1First, kLfo1, kAdd, 8192 + 6000, kNoVia, kLinear),
              0);
}

// Once a played note and its tails have died, the first voice's envelopes and LFOs are left
// unrendered until a note comes, which starts them anew: the notes after the silence come out bit
// for bit as from a channel that renders them on (stepping off), live and offline, in every
// trigger mode, with an LFO of each trigger type routed to the filter's cutoff. Where their
// ticks would leave a trace (an envelope's drift, an analog envelope, which draws the channel's
// noise, or one of the channel's LFOs running on) they render on.
TEST_F(ChannelRenderTest, AfterTheTailsDiedTheFirstVoiceIdlesUnrenderedAndTheNextNotesComeOutTheSame) {
    const struct {
        const char* name;
        std::function<void(CMidiChannel&)> edit;
        bool leftOut;  // whether idle ticks are left out
    } cases[] = {
        {"the init patch", [](CMidiChannel&) {}, true},
        {"legato",
         [](CMidiChannel& c) {
             LivePresetInterface(c.GetPreset())
                 ->SetParameterNormalizedFloatValue(ParameterIndex::kVoiceTriggerMode, 1.0f, false);
         },
         true},
        // The channel's keyed LFO runs on through its release.
        {"an LFO on the cutoff, keyed to the channel's keys", [](CMidiChannel& c) { RouteLfoToCutoff(c, 1); }, false},
        {"an LFO on the cutoff, restarting", [](CMidiChannel& c) { RouteLfoToCutoff(c, 2); }, true},
        {"an LFO on the cutoff, random phase", [](CMidiChannel& c) { RouteLfoToCutoff(c, 3); }, true},
        {"an LFO on the cutoff, free", [](CMidiChannel& c) { RouteLfoToCutoff(c, 0); }, false},
        {"a drifting envelope",
         [](CMidiChannel& c) { c.GetChunk()->m_Layer.m_Envelopes[0].m_DriftAmount.m_nValue = 9000; }, false},
        {"an analog envelope", [](CMidiChannel& c) { c.GetChunk()->m_Layer.m_Envelopes[0].m_nModel = 2 * 128; }, false},
    };
    for (const bool offline : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (offline ? ", offline" : ", live"));
            std::vector<float> renders[2];
            uint64_t leftOut[2] = {};
            for (const bool stepping : {false, true}) {
                Start(99u);
                m_pChannel->SetRenderingOffline(offline);
                Channel().SetQuietTickStepping(stepping);
                c.edit(Channel());
                Channel().UpdateLayerVoices(true);
                std::vector<float>& out = renders[stepping ? 1 : 0];
                Render(40, out, {Packet(0x90, 60, 100), Packet(0x90, 67, 90, 17)});
                Render(250, out, {Packet(0x80, 60, 0), Packet(0x80, 67, 0, 3)});
                Render(60, out, {Packet(0x90, 62, 110, 100)});
                Render(20, out, {Packet(0x90, 69, 70, 5)});
                Render(40, out, {Packet(0x80, 62, 0), Packet(0x80, 69, 0)});
                leftOut[stepping ? 1 : 0] = Layer().GetNumberOfIdleTicksLeftOut();
            }
            EXPECT_EQ(leftOut[0], 0u);
            if (c.leftOut)
                EXPECT_GT(leftOut[1], 500u);
            else
                EXPECT_EQ(leftOut[1], 0u);
            EXPECT_GT(Peak(renders[0]), 1e-3f);
            ASSERT_EQ(renders[0].size(), renders[1].size());
            for (size_t i = 0; i < renders[0].size(); ++i)
                ASSERT_EQ(std::bit_cast<uint32_t>(renders[0][i]), std::bit_cast<uint32_t>(renders[1][i]))
                    << "frame " << i;
        }
    }
}

// Offline, with the echo and the reverb selected, quiet sub-blocks are stepped over a host block
// at a time. Rendered one by one instead, every frame, meter and later note comes out the same:
// a long silence (the reverb's drift counted past its flushes), a controller ramp, blocks where a
// note starts late or ends, the notes' tails, and silence again, at engine blocks of 512 and 128
// frames and a block of another length; with a free-running LFO nothing is stepped over.
TEST_F(ChannelRenderTest, QuietSubBlocksSteppedOverGiveTheBitsOfSubBlocksRendered) {
    Interface()->SetOfflineEngineQuality(1);
    auto render = [this](int frames, bool freeLfo, bool stepping, uint64_t* stepped) {
        m_pChannel = std::make_unique<CMidiChannel>(&Engine(), 48000, ePluginFormatAudioUnit);
        Channel().SetRandomSeed(7u);
        m_pChannel->SetRenderingOffline(true);
        Channel().SetQuietTickStepping(stepping);
        int block = 0, sub = 0;
        m_pChannel->CalculateBufferSize(frames, &block, &sub);
        EXPECT_TRUE(m_pChannel->SetEngineBufferSize(static_cast<short>(block), static_cast<short>(sub)));
        SComplexMidiSynthLayerChunk& layer = m_pChannel->GetChunk()->m_Layer;
        layer.m_nEffectSlots[0] = CLayerEffectChain::eEcho * 128;
        layer.m_nEffectSlots[2] = CLayerEffectChain::eReverb * 128;
        // A free-running LFO moves on in every sub-block, so none is stepped over.
        if (freeLfo) layer.m_LFOs[1].m_nTriggerType = 0;
        m_pChannel->SetEffectOrderingChanged();
        m_pChannel->StartPlayback(true, true, true);
        std::vector<float> out, left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
        // (block, packets) in order; a block of another length is rendered as zeros.
        const std::vector<std::pair<int, std::vector<MidiPacket>>> script = {
            {3, {Packet(0xB0, 1, 90, 5)}},
            {40, {Packet(0xB0, 1, 0, 0)}},
            {200, {Packet(0x90, 60, 100, 200)}},
            {206, {Packet(0x90, 64, 90, 3)}},
            {230, {Packet(0x80, 60, 0, 40), Packet(0x80, 64, 0, 41)}},
        };
        size_t next = 0;
        const int blocks = 300 * 512 / block;
        for (int b = 0; b < blocks; ++b) {
            std::vector<MidiPacket> packets;
            if (next < script.size() && script[next].first * 512 / block == b) packets = script[next++].second;
            const int length = b == 11 ? block - 1 : block;
            m_pChannel->ProcessMidiMessagesAndRenderAudio(packets.data(), static_cast<int>(packets.size()), nullptr,
                                                          nullptr, left.data(), right.data(), length);
            out.insert(out.end(), left.begin(), left.begin() + length);
            out.insert(out.end(), right.begin(), right.begin() + length);
            if (b % 7 == 0) {
                float meters[7];
                m_pChannel->GetLastPeakValues(meters[0], meters[1]);
                m_pChannel->GetLastRMSValues(meters[2], meters[3]);
                for (int n = 0; n < 3; ++n) meters[4 + n] = Channel().GetLfo(n)->GetOutputValue();
                out.insert(out.end(), meters, meters + 7);
            }
        }
        EXPECT_EQ(Channel().GetOverSampleFactor(), 2);
        *stepped = m_pChannel->GetNumberOfSteppedQuietTicks();
        return out;
    };
    for (const int frames : {512, 128}) {
        for (const bool freeLfo : {false, true}) {
            SCOPED_TRACE(testing::Message() << "blocks of " << frames << (freeLfo ? ", a free LFO" : ""));
            uint64_t stepped = 0, none = 0;
            const std::vector<float> one = render(frames, freeLfo, false, &none);
            const std::vector<float> many = render(frames, freeLfo, true, &stepped);
            EXPECT_EQ(none, 0u);
            if (freeLfo) {
                EXPECT_EQ(stepped, 0u);
            } else {
                EXPECT_GT(stepped, 100u);
            }
            EXPECT_GT(Peak(one), 1e-3f);
            ASSERT_EQ(one.size(), many.size());
            for (size_t i = 0; i < one.size(); ++i) {
                ASSERT_EQ(std::bit_cast<uint32_t>(one[i]), std::bit_cast<uint32_t>(many[i])) << "value " << i;
            }
        }
    }
}

// The layer renders voices in groups whose filters run side by side. Every filter type, both
// modellings and all three routings (with both oscillators and filters on, so that one graph
// queues two filters that depend on each other) give the bits they give with every voice rendered
// in one go: loud chords drive the shaping stages into their clamps, one key struck again puts a
// voice into its two-graph hand-over (which renders in place), and releases end voices mid-group.
TEST_F(ChannelRenderTest, VoicesRenderedInGroupsGiveTheBitsOfVoicesRenderedAlone) {
    auto render = [this](int type, int modelling, int routing, bool driven, bool batched) {
        Start(777u);
        SetChannelWord(&SComplexMidiSynthChunk::m_nNumberOfVoices, 3 * 128);  // sixteen voices
        CLivePresetInterface* preset = LivePresetInterface(m_pChannel->GetPreset());
        preset->SetParameterFloatValue(ParameterIndex::kFilterRouting, static_cast<float>(routing), false);
        preset->SetParameterFloatValue(ParameterIndex::kFilterNonlinearities, static_cast<float>(modelling), false);
        preset->SetParameterFloatValue(ParameterIndex::kOscillator2First, 0.0f, false);  // on
        preset->SetParameterFloatValue(ParameterIndex::kFilter2First, 0.0f, false);      // on
        preset->SetParameterFloatValue(ParameterIndex::kFilter1First + 3, static_cast<float>(type), false);
        preset->SetParameterFloatValue(ParameterIndex::kFilter2First + 3, static_cast<float>((type + 5) % 13), false);
        if (driven) {
            for (int first : {ParameterIndex::kFilter1First, ParameterIndex::kFilter2First}) {
                preset->SetParameterNormalizedFloatValue(first + 1, 0.95f, false);  // resonance
                preset->SetParameterNormalizedFloatValue(first + 6, 0.8f, false);   // saturation
                preset->SetParameterNormalizedFloatValue(first + 7, 0.9f, false);   // pre gain
            }
        }
        Layer().SetVoiceBatching(batched);
        std::vector<MidiPacket> chord;
        for (uint8_t k = 0; k < 11; ++k) {
            chord.push_back(Packet(0x90, static_cast<uint8_t>(33 + 5 * k), static_cast<uint8_t>(60 + 6 * k),
                                   static_cast<uint32_t>(37 * k)));
        }
        std::vector<float> left, right;
        Render(12, left, chord, &right);
        Render(6, left, {Packet(0x90, 33, 127, 100), Packet(0x80, 38, 0, 200), Packet(0x80, 43, 0, 300)}, &right);
        std::vector<MidiPacket> off;
        for (uint8_t k = 0; k < 11; ++k) off.push_back(Packet(0x80, static_cast<uint8_t>(33 + 5 * k), 0, 20u * k));
        Render(14, left, off, &right);
        left.insert(left.end(), right.begin(), right.end());
        return left;
    };
    int compared = 0;
    for (int type = 0; type < 13; ++type) {
        for (int modelling = 0; modelling < 2; ++modelling) {
            for (int routing = 0; routing < 3; ++routing) {
                const bool driven = (type + routing) % 2 == 0;
                SCOPED_TRACE(testing::Message() << "type " << type << " modelling " << modelling << " routing "
                                                << routing << (driven ? " driven" : ""));
                const std::vector<float> alone = render(type, modelling, routing, driven, false);
                ASSERT_EQ(Layer().GetVoice(0)->GetCurrentGraph()->GetFilterModule(0)->GetTypeNumber(), type);
                const std::vector<float> grouped = render(type, modelling, routing, driven, true);
                ASSERT_EQ(alone.size(), grouped.size());
                EXPECT_GT(Peak(alone), 1e-3f);
                for (size_t i = 0; i < alone.size(); ++i) {
                    ASSERT_EQ(std::bit_cast<uint32_t>(alone[i]), std::bit_cast<uint32_t>(grouped[i])) << "sample " << i;
                }
                ++compared;
            }
        }
    }
    EXPECT_EQ(compared, 78);
}

}  // namespace

// Effects and the layer's output level read their parameters through the channel's sources:
// the constant source at full amount on the lo-fi effect's mix plays what a full mix plays, and
// on the output level (the ceiling of its saturation) it lifts a hot chord's loudness.
TEST_F(ChannelRenderTest, TheEffectsAndTheOutputLevelFollowTheirModulations) {
    constexpr int16_t kConstant = 10 * 128, kAdd = 128, kNoVia = 0, kLinear = 8192;
    constexpr int kMix = ParameterIndex::kLoFiFirst + 1;
    auto lofi = [&](int mixUnits, int16_t amount) {
        Start(12345u);
        m_pChannel->GetChunk()->m_Layer.m_nEffectSlots[0] = CLayerEffectChain::eLoFi * 128;
        LivePresetInterface(m_pChannel->GetPreset())
            ->SetParameterFloatValue(kMix, static_cast<float>(mixUnits) / 16256.0f, false);
        if (amount != 0) {
            EXPECT_GE(LivePresetInterface(m_pChannel->GetPreset())
                          ->AddModulation(kMix, kConstant, kAdd, amount, kNoVia, kLinear),
                      0);
        }
        m_pChannel->SetEffectOrderingChanged();
        std::vector<float> left;
        Render(20, left, {Packet(0x90, 60, 100)});
        return left;
    };
    const std::vector<float> modulated = lofi(0, 8192 + 8192), full = lofi(16256, 0), dry = lofi(0, 0);
    EXPECT_EQ(modulated, full);
    double difference = 0.0;
    for (size_t i = 0; i < dry.size(); ++i) difference = std::max(difference, std::fabs(double(dry[i]) - modulated[i]));
    EXPECT_GT(difference, 0.01);

    auto chord = [&](int16_t amount) {
        Start(12345u);
        SetChannelWord(&SComplexMidiSynthChunk::m_nNumberOfVoices, 3 * 128);  // sixteen voices
        // 12 dB down, so that the channel's ceiling does not take back what the level gives.
        m_pChannel->GetChunk()->m_MasterVolume.m_nValue = CModulateableParameter::kFullScale / 4;
        if (amount != 0) {
            EXPECT_GE(LivePresetInterface(m_pChannel->GetPreset())
                          ->AddModulation(ParameterIndex::kHeadroom, kConstant, kAdd, amount, kNoVia, kLinear),
                      0);
        }
        std::vector<MidiPacket> notes;
        for (uint8_t k = 0; k < 16; ++k) notes.push_back(Packet(0x90, static_cast<uint8_t>(36 + 3 * k), 127));
        std::vector<float> left;
        Render(60, left, notes);
        return Dbfs(Rms(left, left.size() - 16384, left.size()));
    };
    EXPECT_GT(chord(8192 + 4096) - chord(0), 0.3);
}

// The vocoder after a reverb, its modulator each of its four sources: its own input (the
// reverb's output), the host's side chain (silent where none is connected), the voices' mix and
// the layer's output, which while the chain runs is that mix too, never the buffer the vocoder
// is writing (which would modulate it by its own output and silence it). Between ticks the
// layer's output is the chain's last pair.
TEST_F(ChannelRenderTest, TheVocodersFourSourcesAreItsInputTheSideChainTheVoicesAndTheLayersOutput) {
    auto play = [this](int source, bool sideChain) {
        Start(12345u);
        SComplexMidiSynthLayerChunk& layer = m_pChannel->GetChunk()->m_Layer;
        layer.m_nEffectSlots[0] = CLayerEffectChain::eReverb * 128;
        layer.m_nEffectSlots[1] = CLayerEffectChain::eVocoder * 128;
        layer.m_Vocoder.m_nModulatorSource = source * 128;
        EXPECT_EQ(layer.m_Vocoder.m_Amount.m_nValue, CModulateableParameter::kFullScale) << "a mix of 1";
        m_pChannel->SetEffectOrderingChanged();
        Layer().GetEffectChain()->PrepareEffects();
        std::vector<MidiPacket> chord = {Packet(0x90, 48, 100), Packet(0x90, 60, 100), Packet(0x90, 64, 100)};
        std::vector<float> out, left(kBlock), right(kBlock), side(kBlock);
        for (int b = 0; b < 60; ++b) {
            for (int i = 0; i < kBlock; ++i)
                side[static_cast<size_t>(i)] = 0.5f * std::sin(0.05f * static_cast<float>(b * kBlock + i));
            float* host = sideChain ? side.data() : nullptr;
            EXPECT_TRUE(m_pChannel->ProcessMidiMessagesAndRenderAudio(b == 0 ? chord.data() : nullptr,
                                                                      b == 0 ? static_cast<int>(chord.size()) : 0, host,
                                                                      host, left.data(), right.data(), kBlock));
            out.insert(out.end(), left.begin(), left.end());
        }
        float* lefts[4] = {};
        float* rights[4] = {};
        Channel().GetSideChainInputs(lefts, rights);
        EXPECT_EQ(lefts[3], Layer().GetEffectChain()->GetOutputLeft()) << source;
        EXPECT_EQ(rights[3], Layer().GetEffectChain()->GetOutputRight()) << source;
        return out;
    };
    const size_t from = 20 * kBlock;
    auto level = [&](const std::vector<float>& x) { return Dbfs(Rms(x, from, x.size())); };
    const std::vector<float> input = play(0, false), none = play(1, false), host = play(1, true),
                             voices = play(2, false), output = play(3, false);
    EXPECT_GT(level(input), -40.0);
    EXPECT_LT(level(none), -120.0) << "no host, no side chain";
    EXPECT_GT(level(host), -40.0);
    EXPECT_GT(level(voices), -40.0);
    EXPECT_EQ(output, voices) << "while the chain runs, the layer's output is the voices' mix";
    EXPECT_NEAR(level(output), level(input), 6.0);
    EXPECT_NE(voices, input);
}
