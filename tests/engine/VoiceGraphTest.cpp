// The voice graph's wiring and end-of-note rule, the voice's second graph, and the layer's allocation, stealing, mono and MPE play.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dsp/common/SimdForms.h"
#include "engine/CADSREnvelopeGenerator.h"
#include "engine/CComplexMidiSynth.h"
#include "engine/CEngineInterface.h"
#include "engine/CSynthVoice.h"
#include "engine/GraphMixFrames.h"
#include "engine/MidiPacket.h"
#include "tests/engine/VoiceTestFixture.h"

namespace {

using voicetest::VoiceTest;

// Builds one graph that belongs to the fixture, not to a voice of the layer, yet reads the layer's
// chunk and renders into the layer's buffers. A test sets the chunk first, then calls MakeGraph,
// then Play, and only then looks at the wiring.
class GraphTest : public VoiceTest {
protected:
    // Writes the 32-bit word that directly follows the chunk's header, so one helper serves
    // oscillators and filters alike. This holds only while the bypass word stays the first field
    // after the header in both chunk types. On is stored as 128, since a whole step of a parameter
    // counts 128.
    void Bypass(SSynthChunkHeader* header, bool on) {
        *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(header) + sizeof(SSynthChunkHeader)) = on ? 128 : 0;
    }
    // The arguments say which modules play, while the chunk stores which are bypassed, hence the
    // negations. Modules(true, false, false, false) leaves oscillator 1 alone in play.
    void Modules(bool o1, bool o2, bool f1, bool f2) {
        Bypass(&LayerChunk().m_Oscillators[0].m_Header, !o1);
        Bypass(&LayerChunk().m_Oscillators[1].m_Header, !o2);
        Bypass(&LayerChunk().m_Filters[0].m_Header, !f1);
        Bypass(&LayerChunk().m_Filters[1].m_Header, !f2);
    }
    CComplexMidiSynth& Graph() { return *m_pGraph; }
    // Replaces the graph of an earlier case, so a reference or module pointer taken from Graph()
    // before this call is dead after it. The rate is 44100 whatever the channel runs at; a test at
    // another rate sets it again afterwards.
    void MakeGraph() {
        m_pGraph = std::make_unique<CComplexMidiSynth>(44100, &Engine(), MidiChannel(), &Layer(), -1, 0);
        m_pGraph->SetLayer(&Layer());
        m_pGraph->SetPlaybackRate(44100);
    }
    void Play(CMIDISynth& m, bool on, int note = 60) {
        SMidiMessage msg = Note(on, note, 100);
        m.ProcessMidiMessage(msg);
    }
    // The render list's audio modules by name.
    std::vector<std::string> Chain() {
        // Entries that are none of the four audio modules are left out, so the result shows only
        // the order in which oscillators and filters render.
        std::vector<std::string> names;
        for (int i = 0; i < Graph().GetRenderListCount(); ++i) {
            const CMIDISynth* m = Graph().GetRenderListEntry(i);
            if (m == Graph().GetOscillator(0)) names.push_back("O1");
            if (m == Graph().GetOscillator(1)) names.push_back("O2");
            if (m == Graph().GetFilter(0)) names.push_back("F1");
            if (m == Graph().GetFilter(1)) names.push_back("F2");
        }
        return names;
    }
    // A missing module reads "-" and one outside the four reads "?", so a wrong connection shows
    // up as a readable mismatch instead of two addresses.
    std::string Name(const CMIDISynth* m) {
        if (m == nullptr) return "-";
        if (m == Graph().GetOscillator(0)) return "O1";
        if (m == Graph().GetOscillator(1)) return "O2";
        if (m == Graph().GetFilter(0)) return "F1";
        if (m == Graph().GetFilter(1)) return "F2";
        return "?";
    }
    std::unique_ptr<CComplexMidiSynth> m_pGraph;
};

// Runs each vector form beside the scalar mix on the same input and compares bits, not rounded
// values: a form may not reorder or fuse operations in a way that changes even the last bit.
TEST(GraphMix, TheVectorFormsGiveTheFrameByFrameBitsAndStayInsideTheTick) {
    using Mix = float (*)(const float*, float*, float*, int, float, float, bool, bool);
    // The captureless lambda turns the template into a plain function pointer of the same
    // signature as the wide form. A form the processor can't run is skipped, because calling it
    // would stop the test with an illegal instruction.
    const struct {
        const char* name;
        Mix mix;
        bool runs;
    } forms[] = {
        {"four lanes",
         [](const float* out, float* l, float* r, int tick, float start, float step, bool add, bool measure) {
             return MixFrames<F4>(out, l, r, tick, start, step, add, measure);
         },
         true},
        {"avx2", CComplexMidiSynth::MixOutputWide, simdforms::MachineRuns(eSimdForm::kAvx2)},
    };
    // One frame more than the eight floats of an AVX2 register, so even a whole vector written
    // past the tick lands inside the guard and is seen.
    constexpr int kGuard = 9;
    uint32_t seed = 12345u;
    auto next = [&seed] {
        // A linear congruential step with a fixed seed: every run sees the same numbers. The top
        // 24 bits less 2^23 span -8388608 to 8388607, which a float holds exactly; divided by
        // 3000000 they give about -2.8 to 2.8.
        seed = seed * 196314165u + 907633515u;
        return static_cast<float>(static_cast<int32_t>(seed >> 8) - (1 << 23)) / 3000000.0f;
    };
    // The gains are a steady 1, a slow fall, a rise from 0 that gains 1 over 64 frames, and a fall
    // of 1 over 131 frames, which is the longest tick tested.
    const struct {
        float start, step;
    } ramps[] = {{1.0f, 0.0f}, {0.73f, -0.0021f}, {0.0f, 1.0f / 64.0f}, {0.999f, -1.0f / 131.0f}};
    for (const auto& form : forms) {
        if (!form.runs) continue;
        // Lengths below, at and just above multiples of 4 and 8, so that whole vectors and
        // leftover frames both occur. 131 leaves 3 frames over in either width, and 7 leaves 3
        // over in four lanes but never fills eight.
        for (const int tick : {1, 3, 4, 5, 7, 8, 9, 16, 31, 64, 128, 131}) {
            // Bit 0 of the mode selects adding and bit 1 measuring, so 0 to 3 cover the four
            // combinations.
            for (const int mode : {0, 1, 2, 3}) {
                const bool add = (mode & 1) != 0;
                const bool measure = (mode & 2) != 0;
                for (const auto& ramp : ramps) {
                    std::vector<float> out(2 * tick);
                    for (float& x : out) x = next();
                    // The mix buffers start out filled with noise: when adding, the old content
                    // has to enter the result, and when replacing, any frame left unwritten would
                    // differ from the scalar form.
                    std::vector<float> left(tick + kGuard), right(tick + kGuard);
                    for (float& x : left) x = next();
                    for (float& x : right) x = next();
                    std::vector<float> baseLeft = left, baseRight = right;
                    const float baseSum = CComplexMidiSynth::MixOutput(out.data(), baseLeft.data(), baseRight.data(), 0,
                                                                       tick, ramp.start, ramp.step, add, measure, 0.0f);
                    std::vector<float> wideLeft = left, wideRight = right;
                    const float wideSum = form.mix(out.data(), wideLeft.data(), wideRight.data(), tick, ramp.start,
                                                   ramp.step, add, measure);
                    const size_t bytes = sizeof(float) * left.size();
                    // memcmp also tells -0 from 0, which a float comparison would take as equal.
                    // The length includes the guard frames.
                    EXPECT_EQ(std::memcmp(baseLeft.data(), wideLeft.data(), bytes), 0)
                        << form.name << " " << tick << " " << mode;
                    EXPECT_EQ(std::memcmp(baseRight.data(), wideRight.data(), bytes), 0)
                        << form.name << " " << tick << " " << mode;
                    EXPECT_EQ(std::memcmp(&baseSum, &wideSum, sizeof(float)), 0)
                        << form.name << " " << tick << " " << mode;
                    EXPECT_TRUE(measure || wideSum == 0.0f) << "an unmeasured mix leaves the sum at 0";
                    // Past the tick both leave the mix as it was.
                    EXPECT_EQ(std::memcmp(wideLeft.data() + tick, left.data() + tick, sizeof(float) * kGuard), 0);
                    EXPECT_EQ(std::memcmp(wideRight.data() + tick, right.data() + tick, sizeof(float) * kGuard), 0);
                }
            }
        }
    }
}

// Each row sets a routing and the modules in play, sounds a note, and checks the render order, the
// output module, what feeds each filter and which modules add into a buffer that already holds
// sound.
TEST_F(GraphTest, RoutingModesWireTheirChains) {
    // The expected names are those Chain and Name give. With both filters bypassed F1 still stands
    // in the chain, and with everything bypassed O1 and F1 remain, so a valid routing always has
    // an output module in these rows.
    const struct {
        int routing;
        bool o1, o2, f1, f2;
        std::vector<std::string> chain;
        std::string output;
        std::string f1Input, f2Input;
        bool f1GainOff, o2Adds, f2Adds;
    } cases[] = {
        // Serial: O1 + O2 -> F1 (its gain stage off) -> F2.
        {2, true, true, true, true, {"O1", "O2", "F1", "F2"}, "F2", "O1", "F1", true, true, false},
        {2, true, true, true, false, {"O1", "O2", "F1"}, "F1", "O1", "-", false, true, false},
        // Parallel: both filters fed by the oscillators, F2 added into F1.
        {1, true, true, true, true, {"O1", "O2", "F1", "F2"}, "F1", "O1", "O1", false, true, true},
        {1, false, true, true, false, {"O2", "F1"}, "F1", "O2", "-", false, false, false},
        {1, true, false, false, true, {"O1", "F2"}, "F2", "-", "O1", false, false, false},
        {1, true, true, false, false, {"O1", "O2", "F1"}, "F1", "O1", "-", false, true, false},
        // Split: O1 -> F1 and O2 -> F2 added into F1.
        {0, true, true, true, true, {"O1", "F1", "O2", "F2"}, "F1", "O1", "O2", false, false, true},
        {0, false, true, false, true, {"O2", "F2"}, "F2", "-", "O2", false, false, false},
        {0, true, false, true, false, {"O1", "F1"}, "F1", "O1", "-", false, false, false},
        {0, false, false, false, false, {"O1", "F1"}, "F1", "O1", "-", false, false, false},
        // Any other routing value connects nothing.
        {3, true, true, true, true, {}, "-", "-", "-", false, false, false},
        {127, true, true, true, true, {}, "-", "-", "-", false, false, false},
    };
    for (const auto& c : cases) {
        LayerChunk().m_nParameter13 = c.routing * 128;
        Modules(c.o1, c.o2, c.f1, c.f2);
        MakeGraph();
        Play(Graph(), true);
        const std::string label = "routing " + std::to_string(c.routing) + " " + std::to_string(c.o1) +
                                  std::to_string(c.o2) + std::to_string(c.f1) + std::to_string(c.f2);
        // The routing value is kept as it was stored, even one that matches no mode: 127 reads
        // back as 127 and is not pulled to a valid one.
        EXPECT_EQ(static_cast<int>(Graph().GetRoutingMode()), c.routing) << label;
        EXPECT_EQ(Chain(), c.chain) << label;
        EXPECT_EQ(Name(Graph().GetOutputModule()), c.output) << label;
        EXPECT_EQ(Name(Graph().GetFilter(0)->GetInput(1).m_pSource), c.f1Input) << label;
        EXPECT_EQ(Name(Graph().GetFilter(1)->GetInput(1).m_pSource), c.f2Input) << label;
        EXPECT_EQ(Graph().IsFilterGainBypassed(0), c.f1GainOff) << label;
        EXPECT_EQ(Graph().GetOscillator(1)->GetAddFlag(), c.o2Adds) << label;
        EXPECT_EQ(Graph().GetFilter(1)->GetAddFlag(), c.f2Adds) << label;
        // The adding modules must write to fixed buffers of the layer, oscillator 2 to the first
        // voice buffer and filter 2 to the second. With any other target the sum would lose one of
        // its parts.
        if (c.o2Adds) {
            EXPECT_EQ(Graph().GetOscillator(1)->GetOutputBuffer(false), Layer().GetVoiceBuffer(0));
        }
        if (c.f2Adds) {
            EXPECT_EQ(Graph().GetFilter(1)->GetOutputBuffer(false), Layer().GetVoiceBuffer(1));
        }

        // One render: a fresh note fades in from 0; an unwired graph writes silence, a wired one
        // writes the whole tick (the empty record's modules may well be silent).
        float* left = Layer().GetVoiceMixLeft();
        // 5 marks a frame as unwritten. The wired case demands less than 5, so a frame the render
        // skipped fails there, and the unwired case demands exactly 0, so skipping the render
        // altogether fails too.
        for (int i = 0; i < 32; ++i) left[i] = 5.0f;
        Graph().RenderAudio(false);
        EXPECT_EQ(left[0], 0.0f) << label;
        for (int i = 0; i < 32; ++i) {
            if (c.chain.empty()) {
                ASSERT_EQ(left[i], 0.0f) << label;
            } else {
                ASSERT_TRUE(std::isfinite(left[i]) && std::fabs(left[i]) < 5.0f) << label << " " << i;
            }
        }
    }
}

TEST_F(GraphTest, NoteOnFillsThePerNoteSources) {
    Modules(true, false, false, false);
    MakeGraph();
    SMidiMessage on = Note(true, 96, 127, 3);
    Graph().ProcessMidiMessage(on);
    // Key 96 gives 96/127, about 0.756, and the bipolar source stretches that about the middle:
    // (0.756 - 0.5) * 2 is about 0.512. Channel 3 gives 3/16, or 0.1875.
    EXPECT_FLOAT_EQ(Graph().GetModulatorValue(CComplexMidiSynth::kSourceKey), 96.0f / 127.0f);
    EXPECT_FLOAT_EQ(Graph().GetModulatorValue(CComplexMidiSynth::kSourceKeyBipolar), (96.0f / 127.0f - 0.5f) * 2);
    EXPECT_FLOAT_EQ(Graph().GetModulatorValue(CComplexMidiSynth::kSourceMidiChannel), 3.0f / 16.0f);
    const float r19 = Graph().GetModulatorValue(CComplexMidiSynth::kSourceRandomBipolar);
    const float r20 = Graph().GetModulatorValue(CComplexMidiSynth::kSourceRandom);
    EXPECT_GE(r19, -1.0f);
    EXPECT_LT(r19, 1.0f);
    EXPECT_GE(r20, 0.0f);
    EXPECT_LT(r20, 1.0f);
    EXPECT_EQ(Graph().GetModulatorValue(CComplexMidiSynth::kSourceConstant), 1.0f);
    Layer().SetMidiModulationSource(1, 3, 0.75f);    // modulation wheel of channel 3
    Layer().SetMidiModulationSource(128, 3, -0.5f);  // pitch bend
    // The controllers are set on the layer after the note began, and the graph's sources are read
    // only after this render. Controller 1 is then found in source 2, so a source's index is not
    // its controller number.
    Graph().RenderAudio(false);
    EXPECT_FLOAT_EQ(Graph().GetModulatorValue(2), 0.75f);
    EXPECT_FLOAT_EQ(Graph().GetModulatorValue(CComplexMidiSynth::kSourcePitchBend), -0.5f);
    EXPECT_FLOAT_EQ(Graph().GetModulatorValue(CComplexMidiSynth::kSourceVolume), 1.0f);
    EXPECT_EQ(Graph().GetPanOffset(), 0.5f);
    EXPECT_EQ(Graph().GetModulationSources()[CComplexMidiSynth::kSourceAlternating].m_fRangeMinimum, -1.0f);
    EXPECT_EQ(Graph().GetModulationSources()[CComplexMidiSynth::kSourceRandomBipolar].m_fRangeMaximum, 0.5f);
}

TEST_F(GraphTest, ACorruptNoiseTypeStaysInsideTheHissModels) {
    // Without the recordings the models play generated noise; the list is complete either way.
    Interface()->LoadNoiseModels();
    const int models = Interface()->GetNumberOfHissNoiseModels();
    ASSERT_GT(models, 0);
    // Divided by 128 these are -1, the first index past the list, 131072, and 3, which lies inside
    // the list only when it has more than three models.
    for (int value : {-128, models * 128, 1 << 24, 3 * 128}) {
        LayerChunk().m_nParameter15 = value;
        MakeGraph();
        Play(Graph(), true);
        EXPECT_GE(Graph().GetNoiseType(), 0);
        EXPECT_LT(Graph().GetNoiseType(), models);
        EXPECT_NE(Interface()->GetHissNoiseModel(Graph().GetNoiseType()), nullptr);
    }
}

// The end-of-note window: 2048 samples up to 48 kHz, 4096 above; a released note ends at the
// first window end after its release when it is quiet and no deciding envelope still runs.
TEST_F(GraphTest, ReleasedNotesEndAtWindowBoundaries) {
    const struct {
        int rate;
        int window;
    } cases[] = {{44100, 2048}, {48000, 2048}, {96000, 4096}};
    // MakeChannel comes first in each round because the chunk settings that follow belong to the
    // new channel's layer.
    for (const auto& c : cases) {
        MakeChannel(c.rate);
        LayerChunk().m_nParameter13 = 128;
        Modules(true, false, false, false);  // no filter: no deciding envelope
        MakeGraph();
        Graph().SetPlaybackRate(c.rate);
        EXPECT_EQ(Graph().GetWindowLength(), c.window);
        const int tick = Channel().GetRenderContext()->GetBufferSize();
        const int ticksPerWindow = c.window / tick;
        Play(Graph(), true);
        for (int t = 0; t < 10; ++t) Graph().RenderAudio(false);
        Play(Graph(), false);
        EXPECT_EQ(Graph().GetState(), eMidiNoteReleased);
        // Counting starts at 10 for the renders before the release. The window runs from the
        // note's start and the release does not restart it: at 2048 samples and 32 frames a tick
        // the note is off after 65 renders in all, not 75. The bound of ten windows keeps a note
        // that never ends from hanging the test.
        int t = 10;
        while (!Graph().VoiceIsTurnedOff() && t < 10 * ticksPerWindow) {
            Graph().RenderAudio(false);
            ++t;
        }
        // The window closes at render 64 (of 32 frames); the finished flag is served next.
        EXPECT_EQ(t, ticksPerWindow + 1) << c.rate;
    }
    // Which envelopes decide: filter 1's and filter 2's in parallel, the last filter's in serial.
    const struct {
        int routing;
        bool f1, f2;
        bool e1, e2;
    } deciding[] = {{1, true, true, true, true},  {1, false, true, false, true}, {0, true, false, true, false},
                    {2, true, true, false, true}, {2, true, false, true, false}, {1, false, false, false, false}};
    // In serial with filter 2 bypassed, filter 1 is the last filter, so its envelope decides. With
    // no filter in play neither envelope holds the note.
    for (const auto& d : deciding) {
        LayerChunk().m_nParameter13 = d.routing * 128;
        Modules(true, false, d.f1, d.f2);
        MakeGraph();
        Play(Graph(), true);
        EXPECT_EQ(Graph().EnvelopeDecidesEnd(0), d.e1) << d.routing << d.f1 << d.f2;
        EXPECT_EQ(Graph().EnvelopeDecidesEnd(1), d.e2) << d.routing << d.f1 << d.f2;
    }
}

// ---- The voice ----

TEST_F(GraphTest, TriggerModeZeroMovesARepeatedNoteToTheOtherGraph) {
    // The record's value only takes effect once the layer has read it again, so each change of
    // trigger mode is followed by UpdateDiscreteParameters.
    Record().m_nParameter6 = 0;
    Layer().UpdateDiscreteParameters();
    Modules(true, false, false, false);
    CSynthVoice& voice = *Layer().GetVoice(5);
    Play(*voice.GetCurrentGraph(), false);  // nothing playing: ignored
    SMidiMessage on = Note(true, 60, 100);
    voice.ProcessMidiMessage(on);
    EXPECT_EQ(voice.GetMode(), CSynthVoice::kModeSingle);
    CComplexMidiSynth* first = voice.GetCurrentGraph();
    voice.RenderAudio(false);
    // The same note arrives again without a note-off. The first graph is handed over to fade out
    // while the second starts the note, so for a while both sound.
    voice.ProcessMidiMessage(on);
    EXPECT_EQ(voice.GetMode(), CSynthVoice::kModeBoth);
    EXPECT_NE(voice.GetCurrentGraph(), first);
    EXPECT_EQ(first->GetState(), eMidiNoteHandedOver);
    EXPECT_EQ(voice.GetCurrentGraph()->GetState(), eMidiNotePlaying);
    // The handed-over graph finishes at its window end and the voice goes back to one graph.
    for (int t = 0; t < 200 && voice.GetMode() == CSynthVoice::kModeBoth; ++t) voice.RenderAudio(false);
    EXPECT_EQ(voice.GetMode(), CSynthVoice::kModeSingle);
    EXPECT_TRUE(first->VoiceIsTurnedOff());
    EXPECT_FALSE(voice.VoiceIsTurnedOff());

    // Trigger mode 1: the same graph continues and the legato note does not fade in again.
    Record().m_nParameter6 = 128;
    Layer().UpdateDiscreteParameters();
    // Taken before the repeated note, so that the next check can tell a continued graph from a
    // swapped one. A gain ramp that starts at 1 means the sound goes on at full level; a fresh
    // note's starts at 0.
    CComplexMidiSynth* current = voice.GetCurrentGraph();
    voice.ProcessMidiMessage(on);
    EXPECT_EQ(voice.GetCurrentGraph(), current);
    EXPECT_EQ(current->GetGainRampStart(), 1.0f);
}

// ---- The layer ----

class LayerTest : public GraphTest {
protected:
    // Four voices are few enough that a fifth note has to steal one.
    void SetUp() override {
        GraphTest::SetUp();
        Modules(true, false, false, false);
        Layer().AllocateVoices(0, 4, false, 0);
    }
    void Send(bool on, int note, int velocity = 100, int channel = 0) {
        SMidiMessage m = Note(on, note, velocity, channel);
        if (on) {
            Layer().ProcessNoteOnMessage(m);
        } else {
            Layer().ProcessNoteOffMessage(m);
        }
    }
    // Stores the settings, lets the layer read them, then allocates the voices again. Mono goes
    // both into the chunk and into the allocation, and the two have to agree. Stealing and trigger
    // are given as plain mode numbers.
    void Settings(int stealing, int trigger, bool mono) {
        Record().m_nParameter5 = stealing * 128;
        Record().m_nParameter6 = trigger * 128;
        LayerChunk().m_nParameter12 = mono ? 128 : 0;
        Layer().UpdateDiscreteParameters();
        Layer().AllocateVoices(0, 4, mono, 0);
    }
    // Searches only the voices in use, which stand at the front of the layer's list, so a freed
    // voice is not found by the note it last played. Null when no voice in use plays the note.
    CSynthVoice* VoiceOf(int note) {
        for (int i = 0; i < Layer().GetNumberOfVoices(); ++i)
            if (Layer().GetVoice(i)->GetCurrentNote() == note) return Layer().GetVoice(i);
        return nullptr;
    }
};

// Notes 60, 62, 64 and 65 fill the four voices in that order, so 60 is both the oldest and the
// lowest, and 65 both the newest and the highest. Mode 4 takes a released voice before a held one:
// with 64 let go it steals 64, otherwise 60. Mode 9, outside the list, acts as mode 0.
TEST_F(LayerTest, StealingTakesTheVoiceOfItsMode) {
    const struct {
        int mode;
        int stolenNote;
        bool releaseFirst;
    } cases[] = {{0, 60, false}, {1, 65, false}, {2, 65, false}, {3, 60, false},
                 {4, 60, false}, {4, 64, true},  {9, 60, false}};
    for (const auto& c : cases) {
        Settings(c.mode, 1, false);
        for (int note : {60, 62, 64, 65}) Send(true, note);
        if (c.releaseFirst) Send(false, 64);
        // Looked up before the fifth note, because the stolen voice reports 67 from then on. It
        // also moves to the end of the list, index 3, behind the voices that kept their notes.
        CSynthVoice* expected = VoiceOf(c.stolenNote);
        ASSERT_NE(expected, nullptr);
        Send(true, 67);
        EXPECT_EQ(Layer().GetNumberOfVoices(), 4);
        EXPECT_EQ(expected->GetCurrentNote(), 67) << "mode " << c.mode;
        EXPECT_EQ(Layer().GetVoice(3), expected) << "mode " << c.mode;
        EXPECT_EQ(Layer().GetVoiceNode(3)->m_nNote, 67);
        EXPECT_EQ(Layer().GetNumberOfActiveNotes(), 4);
    }
}

TEST_F(LayerTest, FreedVoicesReturnAfterTheVoicesInUse) {
    Settings(0, 1, false);
    Send(true, 60);
    Send(true, 62);
    EXPECT_EQ(Layer().GetNumberOfVoices(), 2);
    CSynthVoice* v60 = VoiceOf(60);
    Send(false, 60);
    // A window of 2048 samples is 64 renders of 32 frames and one more serves the finished flag,
    // so 70 renders are enough for the released voice to come free.
    for (int t = 0; t < 70 && Layer().GetNumberOfVoices() == 2; ++t) Layer().RenderVoices();
    EXPECT_EQ(Layer().GetNumberOfVoices(), 1);
    EXPECT_EQ(Layer().GetNumberOfActiveNotes(), 1);
    // Index 1 is the first place behind the one voice still in use. The next note takes its voice
    // from there, which is why 64 gets the voice that played 60.
    EXPECT_EQ(Layer().GetVoice(1), v60);
    EXPECT_EQ(Layer().GetHead()->m_nNote, 62);
    Send(true, 64);
    EXPECT_EQ(VoiceOf(64), v60);
    // The ring hands nodes out in order.
    EXPECT_EQ(Layer().GetTail()->m_nIndex, 2);
}

TEST_F(LayerTest, MonoRestartsTheLowestHeldNoteAndIgnoresReleasedOthers) {
    Settings(0, 1, true);
    Send(true, 60, 90);
    Send(true, 64, 100);
    CSynthVoice* voice = Layer().GetVoice(0);
    EXPECT_EQ(Layer().GetNumberOfVoices(), 1);
    EXPECT_EQ(voice->GetCurrentNote(), 64);
    // Letting the sounding note go returns the voice to 60, which is still held, with the velocity
    // 60 was struck with: 90, not the 100 of note 64. Only when no held note is left does the
    // voice go into its release.
    Send(false, 64);
    EXPECT_EQ(voice->GetCurrentNote(), 60);
    EXPECT_EQ(voice->GetCurrentGraph()->GetNewVolume(), 90);
    EXPECT_EQ(voice->GetState(), eMidiNotePlaying);
    EXPECT_EQ(Layer().GetNumberOfActiveNotes(), 1);

    Send(true, 64, 100);
    // 60 is held but not sounding, so its note-off only removes it from the held notes, and 64
    // plays on undisturbed.
    Send(false, 60);
    EXPECT_EQ(voice->GetCurrentNote(), 64);
    EXPECT_EQ(voice->GetState(), eMidiNotePlaying);
    Send(false, 64);
    EXPECT_EQ(voice->GetState(), eMidiNoteReleased);
}

TEST_F(LayerTest, MonoGlidesTiedNotes) {
    Settings(0, 2, true);
    LayerChunk().m_Parameter18.m_nValue = 40 * 128;
    Send(true, 60);
    Layer().RenderVoices();
    // Built by hand because Send has no way to set the slide flag that marks a note as tied to the
    // one before.
    SMidiMessage tied = Note(true, 72, 100);
    tied.slide = true;
    Layer().ProcessNoteOnMessage(tied);
    CComplexMidiSynth* graph = Layer().GetVoice(0)->GetCurrentGraph();
    const int steps = graph->GetGlideSteps();
    // With a single step the first render would already reach 72, and there would be no pitch
    // between the two notes to check.
    ASSERT_GT(steps, 1);
    Layer().RenderVoices();
    EXPECT_GT(graph->GetCurrentNoteFloat(), 60.0f);
    EXPECT_LT(graph->GetCurrentNoteFloat(), 72.0f);
    // Starts at 1 because one render of the glide is already done; after as many renders as steps
    // the pitch stands on 72, but for the rounding of the summed steps.
    for (int t = 1; t < steps; ++t) Layer().RenderVoices();
    EXPECT_NEAR(graph->GetCurrentNoteFloat(), 72.0f, 1e-3f);
}

TEST_F(LayerTest, MpeMonoGivesEachChannelItsVoice) {
    Layer().SetMidiMode(17);
    Settings(0, 1, true);
    Layer().SetMidiMode(17);
    Send(true, 60, 100, 2);
    Send(true, 62, 100, 3);
    EXPECT_EQ(Layer().GetNumberOfVoices(), 2);
    CSynthVoice* channel2 = VoiceOf(60);
    ASSERT_NE(channel2, nullptr);
    EXPECT_NE(channel2, VoiceOf(62));
    // Channel 2 already has a voice, so its next note takes that voice over instead of a third
    // one, while channel 3 keeps its own.
    Send(true, 65, 100, 2);
    EXPECT_EQ(Layer().GetNumberOfVoices(), 2);
    EXPECT_EQ(channel2->GetCurrentNote(), 65);
    EXPECT_EQ(channel2->GetChannel(), 2);
    // A member channel adds the master channel's controllers, at most 1.
    Layer().SetMidiModulationSource(1, 0, 0.5f);
    Layer().SetMidiModulationSource(1, 2, 0.75f);
    // 0.5 of the master channel and 0.75 of channel 2 make 1.25, held at 1. The master channel's
    // own value stays 0.5, as nothing is added to it.
    EXPECT_FLOAT_EQ(Layer().GetMidiModulationSource(1, 2), 1.0f);
    EXPECT_FLOAT_EQ(Layer().GetMidiModulationSource(1, 0), 0.5f);
}

TEST_F(LayerTest, APendingTurnOffIsOneAllNotesOffBeforeTheBlocksOwnAndTheRingSurvivesManyNotes) {
    Settings(0, 1, false);
    Send(true, 60);
    Send(true, 62);
    Channel().TurnOffVoices(true);
    MidiPacket packet{};
    packet.status = 0x90;
    packet.data1 = 70;
    packet.data2 = 100;
    packet.sampleOffset = 8;
    Channel().ProcessMidiMessages(&packet, 1);
    // A fatal check, since the lines below index both messages. Status 0xB0 with controller 123 is
    // MIDI's All Notes Off; at time 0 it comes before the packet at offset 8, so the new note is
    // not cut off by it.
    ASSERT_EQ(Layer().GetNumberOfMessages(), 2);
    EXPECT_EQ(Layer().GetMessages()[0].status, 0xB0);
    EXPECT_EQ(Layer().GetMessages()[0].data.data.data1, 123);
    EXPECT_EQ(static_cast<int64_t>(Layer().GetMessages()[0].timeStamp), 0);
    EXPECT_EQ(Layer().GetMessages()[1].data.voice.NoteNumber, 70);
    // Served once.
    Channel().ProcessMidiMessages(nullptr, 0);
    EXPECT_EQ(Layer().GetNumberOfMessages(), 0);

    // More held notes than nodes: the oldest note gives its node up, nothing is overwritten.
    Settings(0, 1, false);
    // 300 note-ons without a note-off run twice through the 128 keys and 44 further, so keys that
    // were struck before come again as well.
    for (int i = 0; i < 300; ++i) Send(true, i % 128);
    EXPECT_EQ(Layer().GetNumberOfActiveNotes(), 4);
    int count = 0;
    // The nodes form a ring, so the walk must stop at the tail: following m_pNext from there would
    // not end the list. A count equal to the active notes shows that no link was lost or doubled.
    for (SChannelVoiceListNode* n = Layer().GetHead(); n != nullptr; n = n == Layer().GetTail() ? nullptr : n->m_pNext)
        ++count;
    EXPECT_EQ(count, Layer().GetNumberOfActiveNotes());
}

TEST_F(LayerTest, TheChannelRendersTheLayersVoices) {
    Settings(0, 1, false);
    ASSERT_TRUE(Channel().SetEngineBufferSize(64, 32));
    Channel().StartPlayback(true, true, true);
    MidiPacket packets[2] = {};
    packets[0].status = 0x90;
    packets[0].data1 = 60;
    packets[0].data2 = 100;
    packets[1] = packets[0];
    packets[1].data1 = 64;
    // With blocks of 64 frames in ticks of 32, offset 40 falls 8 frames into the second tick, so
    // the second note starts in a later tick than the first.
    packets[1].sampleOffset = 40;
    std::vector<float> left(64), right(64);
    ASSERT_TRUE(
        Channel().ProcessMidiMessagesAndRenderAudio(packets, 2, nullptr, nullptr, left.data(), right.data(), 64));
    EXPECT_EQ(Channel().GetNumberOfVoices(), 2);
    EXPECT_EQ(Layer().GetFirstOnVoice(), Layer().GetVoice(0));
    // The channel's modulators follow the first voice that is on. Keys 60 and 64 give different
    // key values, so equality here shows which voice they came from.
    EXPECT_EQ(Layer().GetChannelModulators()[CComplexMidiSynth::kSourceKey],
              Layer().GetVoice(0)->GetModulators()[CComplexMidiSynth::kSourceKey]);
}

}  // namespace
