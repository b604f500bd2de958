// The module base, the envelopes, the LFOs, the drift and the effect LFOs, tick by tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CDriftGenerator.h"
#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "dsp/oscillators/eBasicOscWaveTypes.h"
#include "dsp/voice/CMIDISynth.h"
#include "engine/CADSREnvelopeGenerator.h"
#include "engine/CAREnvelopeGenerator.h"
#include "engine/CBaseLFO.h"
#include "engine/CChorusLFO.h"
#include "engine/CComplexMidiSynth.h"
#include "engine/CEngineInterface.h"
#include "engine/CLFO.h"
#include "engine/CPhaserLFO.h"
#include "engine/CSynthVoice.h"
#include "engine/CTremoloLFO.h"
#include "foundation/CModulateableParameter.h"
#include "tests/engine/VoiceTestFixture.h"
#include "tests/engine/WaveChoiceSupport.h"

namespace {

using voicetest::VoiceTest;

constexpr int kTick = 32;

class ModuleTest : public VoiceTest {
protected:
    // An envelope over envelope record 1 of the layer; its value lands in m_fOut.
    std::unique_ptr<CADSREnvelopeGenerator> Envelope() {
        auto e =
            std::make_unique<CADSREnvelopeGenerator>(44100, &Engine(), MidiChannel(), &Layer(), nullptr, &m_fOut, 14);
        e->AttachVoiceContext(Layer().GetModuleContext());
        e->SetSynthParameters(&LayerChunk().m_Envelopes[0].m_Header);
        return e;
    }
    SADSREnvelopeGeneratorChunk& EnvelopeChunk() { return LayerChunk().m_Envelopes[0]; }
    void Stage(int s, int level, int time, int slope) {
        EnvelopeChunk().m_Stages[s].m_Level.m_nValue = level;
        EnvelopeChunk().m_Stages[s].m_Time.m_nValue = time;
        EnvelopeChunk().m_Stages[s].m_Slope.m_nValue = slope;
    }
    // A module without a graph reads the layer's record of the channel's modules, which the
    // channel fills anew before it sends them a note event.
    void On(CMIDISynth& m, int note = 60, int time = 0) {
        Layer().RefreshModuleContext();
        SMidiMessage msg = Note(true, note, 100, 0, time);
        m.ProcessMidiMessage(msg);
        m.UpdateFunctionPointers();
    }
    void Off(CMIDISynth& m, int note = 60) {
        Layer().RefreshModuleContext();
        SMidiMessage msg = Note(false, note, 0);
        m.ProcessMidiMessage(msg);
    }
    float m_fOut = -1.0f;
};

// ---- Module base ----

TEST_F(ModuleTest, BaseConnectionsStatesAndNoteOffsFollowTheirRules) {
    CMIDISynth a(44100, &Engine(), MidiChannel(), &Layer(), nullptr, 0);
    CMIDISynth b(44100, &Engine(), MidiChannel(), &Layer(), nullptr, 0);
    // Modules without a graph read the layer's record of the channel's modules.
    Layer().RefreshModuleContext();
    a.AttachVoiceContext(Layer().GetModuleContext());
    b.AttachVoiceContext(Layer().GetModuleContext());
    float buffer[2 * kTick] = {};
    b.SetOutputBuffer(buffer, false);
    EXPECT_FALSE(a.ConnectInput(&b, 8));
    EXPECT_FALSE(a.GetInput(7).m_bConnected);
    EXPECT_TRUE(a.ConnectInput(&b, 1));
    EXPECT_EQ(a.GetInput(1).m_pBuffer, buffer);
    EXPECT_TRUE(a.ConnectInput(&a, 2));
    EXPECT_EQ(a.GetInput(2).m_pBuffer, CMIDISynth::SelfBuffer());
    EXPECT_TRUE(a.DisconnectInput(1));
    EXPECT_FALSE(a.DisconnectInput(1));

    On(a, 60);
    EXPECT_EQ(a.GetCurrentState(), eMidiNotePlaying);
    SMidiMessage other = Note(false, 61, 0);
    EXPECT_EQ(a.ProcessMidiMessage(other), 3);
    EXPECT_EQ(a.GetCurrentState(), eMidiNotePlaying);
    // SetState(3) releases a playing module first (its note-off sets the release value 0).
    a.SetState(eMidiNoteHandedOver);
    EXPECT_EQ(a.GetCurrentState(), eMidiNoteHandedOver);
    EXPECT_FLOAT_EQ(a.GetReleaseValue(), 0.0f);
    SMidiMessage cc{};
    cc.status = 0xB0;
    EXPECT_EQ(a.ProcessMidiMessage(cc), 1);

    // Ended: two floats per tick frame are cleared; the noise renderer fills them again.
    b.Reset(true);
    for (float& f : buffer) f = 7.0f;
    EXPECT_TRUE(b.NoteHasEnded(false));
    for (float f : buffer) EXPECT_EQ(f, 0.0f);
    b.ReSampleSynth();
    for (int i = 0; i < kTick; ++i) {
        EXPECT_GT(buffer[2 * i], 0.0f);
        EXPECT_EQ(buffer[2 * i], buffer[2 * i + 1]);
        EXPECT_LT(buffer[2 * i], 1e-19f);
    }
}

TEST_F(ModuleTest, TriggerModesDecideRestartAndReset) {
    const struct {
        int trigger;
        bool playingBefore;
        bool restart;
        bool reset;
    } cases[] = {{0, false, true, true}, {0, true, true, true},  {1, false, true, true},
                 {1, true, true, false}, {2, false, true, true}, {2, true, false, false}};
    for (const auto& c : cases) {
        Record().m_nParameter6 = c.trigger * 128;
        Layer().UpdateDiscreteParameters();
        CMIDISynth m(44100, &Engine(), MidiChannel(), &Layer(), nullptr, 0);
        m.AttachVoiceContext(Layer().GetModuleContext());
        if (c.playingBefore) On(m, 50);
        On(m, 60);
        EXPECT_EQ(m.GetRestartFlag(), c.restart) << c.trigger << c.playingBefore;
        EXPECT_EQ(m.GetResetFlag(), c.reset) << c.trigger << c.playingBefore;
    }
}

// ---- Envelopes ----

TEST_F(ModuleTest, DigitalEnvelopeRunsItsStagesInTicks) {
    // Tempo sync: time step n lasts (n + 1)/16 beat; at 120 BPM and 44100 Hz a beat is 22050
    // samples, 689.06 ticks of 32.
    EnvelopeChunk().m_nTempoSync = 1;
    EnvelopeChunk().m_Amount.m_nValue = 16256;
    const struct {
        int attackStep, decayStep;
        int attackTicks, decayTicks;
    } cases[] = {{0, 0, 43, 43}, {15, 1, 689, 86}, {3, 7, 172, 344}};
    for (const auto& c : cases) {
        Stage(0, 16256, c.attackStep * 128, 0);
        Stage(1, 8128, c.decayStep * 128, 0);
        Stage(2, 0, 0, 0);
        auto e = Envelope();
        On(*e);
        EXPECT_EQ(e->GetDuration(EnvelopeChunk().m_Stages[0], 1.0f / kTick), c.attackTicks);
        float previous = -1.0f;
        for (int t = 0; t < c.attackTicks; ++t) {
            e->ReSampleSynth();
            ASSERT_EQ(e->GetSection(), t + 1 < c.attackTicks ? 0 : 1) << t;
            EXPECT_GE(e->GetCurrentValue(), previous);
            previous = e->GetCurrentValue();
        }
        EXPECT_FLOAT_EQ(m_fOut, e->GetCurrentValue());
        for (int t = 0; t < c.decayTicks; ++t) e->ReSampleSynth();
        // Sustain: held at the start of section 2 at the decay level.
        EXPECT_EQ(e->GetSection(), 2);
        EXPECT_TRUE(e->IsHolding());
        e->ReSampleSynth();
        EXPECT_NEAR(e->GetCurrentValue(), 8128.0f / 16256.0f, 1e-6f);
        Off(*e);
        EXPECT_EQ(e->GetCurrentState(), eMidiNoteReleased);
        EXPECT_NEAR(e->GetLevelAtNoteOff(), 0.5f, 1e-6f);
        EXPECT_FALSE(e->HasCompletedProcessing());
        for (int t = 0; t < 2000 && !e->HasCompletedProcessing(); ++t) e->ReSampleSynth();
        EXPECT_TRUE(e->HasCompletedProcessing());
        EXPECT_EQ(e->GetCurrentValue(), 0.0f);
    }
}

TEST_F(ModuleTest, AHeldSustainFollowsEveryValueThatMovesWhileItHolds) {
    // The held stage reads the same curve position tick after tick; an edit of its start level,
    // target level or slope must reach the very next tick.
    EnvelopeChunk().m_Amount.m_nValue = 16256;
    Stage(0, 16256, 0, 8192);
    Stage(1, 8128, 0, 8192);
    Stage(2, 0, 0, 8192);
    auto e = Envelope();
    On(*e);
    for (int t = 0; t < 8 && !e->IsHolding(); ++t) e->ReSampleSynth();
    ASSERT_TRUE(e->IsHolding());
    ASSERT_EQ(e->GetSection(), 2);
    const struct {
        int stage;
        int level, slope;
    } edits[] = {{1, 8128, 8192},   {1, 4064, 8192},   {2, 12000, 8192}, {2, 12000, 300},
                 {1, 16256, 16000}, {1, 16256, 16000}, {2, 0, 16000}};
    for (const auto& edit : edits) {
        EnvelopeChunk().m_Stages[edit.stage].m_Level.m_nValue = edit.level;
        EnvelopeChunk().m_Stages[edit.stage].m_Slope.m_nValue = edit.slope;
        e->ReSampleSynth();
        const SEnvelopeStageModulateable& stage = EnvelopeChunk().m_Stages[2];
        const float expected =
            CADSREnvelopeGenerator::LookUpCurve(EnvelopeChunk().m_Stages[1].m_Level.GetValueClipped(nullptr),
                                                stage.m_Level.GetValueClipped(nullptr), 0, 1, stage.m_Slope.m_nValue);
        EXPECT_EQ(e->GetCurrentValue(), expected) << edit.stage << " " << edit.level << " " << edit.slope;
        EXPECT_EQ(m_fOut, e->GetCurrentValue());
        EXPECT_TRUE(e->IsHolding());
    }
}

TEST_F(ModuleTest, AMovingStageReadsItsCurveAndPositionAtOneFractionAndFollowsEditsAtTheNextTick) {
    // A moving stage reads its curve afresh every tick, at the fraction counter / duration that
    // is also its position; an edit of its levels, slope or time reaches the very next tick,
    // and the held sustain after it reads its own curve, not the moving one's.
    EnvelopeChunk().m_Amount.m_nValue = 16256;
    Stage(0, 16256, 0, 8192);
    Stage(1, 6000, 40 * 128, 5000);
    Stage(2, 0, 0, 8192);
    auto e = Envelope();
    On(*e);
    for (int t = 0; t < 8 && e->GetSection() == 0; ++t) e->ReSampleSynth();
    ASSERT_EQ(e->GetSection(), 1);
    const struct {
        int tick;  // the decay tick before which the edit lands
        int stage, level, time, slope;
    } edits[] = {{3, 1, 2000, 40 * 128, 5000},
                 {5, 1, 2000, 40 * 128, 12000},
                 {8, 0, 12000, 0, 8192},
                 {11, 1, 2000, 30 * 128, 12000},
                 {14, 1, 2000, 30 * 128, 16256}};
    int ticks = 0;
    size_t next = 0;
    while (e->GetSection() == 1 && ticks < 10000) {
        if (next < std::size(edits) && edits[next].tick == ticks) {
            Stage(edits[next].stage, edits[next].level, edits[next].time, edits[next].slope);
            ++next;
        }
        const int counter = e->GetCounter();
        const SEnvelopeStageModulateable& decay = EnvelopeChunk().m_Stages[1];
        const int duration = e->GetDuration(decay, 1.0f / kTick);
        e->ReSampleSynth();
        ++ticks;
        if (counter >= duration) break;  // the stage ended before this tick
        const float fraction = static_cast<float>(counter) / static_cast<float>(duration);
        const float expected = CADSREnvelopeGenerator::LookUpCurve(
            EnvelopeChunk().m_Stages[0].m_Level.GetValueClipped(nullptr), decay.m_Level.GetValueClipped(nullptr),
            counter, duration, decay.m_Slope.m_nValue);
        ASSERT_EQ(e->GetCurrentValue(), expected) << ticks;
        ASSERT_EQ(m_fOut, expected) << ticks;
        ASSERT_EQ(e->m_fPosition, fraction + 1.0f) << ticks;
    }
    EXPECT_EQ(next, std::size(edits));
    for (int t = 0; t < 4 && !e->IsHolding(); ++t) e->ReSampleSynth();
    ASSERT_TRUE(e->IsHolding());
    e->ReSampleSynth();
    const SEnvelopeStageModulateable& release = EnvelopeChunk().m_Stages[2];
    EXPECT_EQ(e->GetCurrentValue(), CADSREnvelopeGenerator::LookUpCurve(
                                        EnvelopeChunk().m_Stages[1].m_Level.GetValueClipped(nullptr),
                                        release.m_Level.GetValueClipped(nullptr), 0, 1, release.m_Slope.m_nValue));
    EXPECT_EQ(e->m_fPosition, 2.0f);
}

TEST_F(ModuleTest, EnvelopeStageCases) {
    EnvelopeChunk().m_Amount.m_nValue = 16256;
    // A time whose duration is below 2 ticks takes exactly 1 tick.
    Stage(0, 16256, 0, 0);
    auto e = Envelope();
    On(*e);
    EXPECT_EQ(e->GetDuration(EnvelopeChunk().m_Stages[0], 1.0f / 100.0f), 1);  // 128 samples: 1.28
    EXPECT_EQ(e->GetDuration(EnvelopeChunk().m_Stages[0], 1.0f / kTick), 4);

    // A note-off before the attack rendered two ticks ends the envelope; the end section then
    // shows the release level.
    Stage(0, 16256, 60 * 128, 0);
    Stage(2, 4064, 10 * 128, 0);
    On(*e);
    e->ReSampleSynth();
    Off(*e);
    EXPECT_TRUE(e->HasCompletedProcessing());
    EXPECT_EQ(e->GetCurrentValue(), 0.0f);
    e->ReSampleSynth();
    EXPECT_NEAR(m_fOut, 0.25f, 1e-6f);

    // A non-zero release level keeps the envelope in its end section.
    auto held = Envelope();
    Stage(0, 16256, 0, 0);
    Stage(1, 16256, 0, 0);
    On(*held);
    for (int t = 0; t < 4; ++t) held->ReSampleSynth();
    Off(*held);
    for (int t = 0; t < 3000; ++t) held->ReSampleSynth();
    EXPECT_EQ(held->GetSection(), 3);
    EXPECT_NEAR(held->GetCurrentValue(), 0.25f, 1e-6f);
    EXPECT_NE(held->GetCurrentState(), eMidiNoteEnded);

    // One-shot ignores the note-off and runs straight through its release.
    EnvelopeChunk().m_nOneShot = 1;
    Stage(2, 0, 0, 0);
    auto shot = Envelope();
    On(*shot);
    shot->ReSampleSynth();
    Off(*shot);
    EXPECT_FALSE(shot->HasCompletedProcessing());
    int ticks = 0;
    while (!shot->HasCompletedProcessing() && ticks < 100) {
        shot->ReSampleSynth();
        ++ticks;
    }
    EXPECT_TRUE(shot->HasCompletedProcessing());
    // Attack, decay and release of 4 ticks each, the first attack tick before the note-off.
    EXPECT_LE(ticks, 12);
    EXPECT_GE(ticks, 10);
}

TEST_F(ModuleTest, MonoLegatoContinuesOrRestartsByTriggerMode) {
    LayerChunk().m_nParameter12 = 128;  // mono
    EnvelopeChunk().m_Amount.m_nValue = 16256;
    EnvelopeChunk().m_InitialLevel.m_nValue = 0;
    Stage(0, 16256, 80 * 128, 0);
    Stage(1, 16256, 0, 0);
    for (int trigger = 0; trigger < 3; ++trigger) {
        Record().m_nParameter6 = trigger * 128;
        Layer().UpdateDiscreteParameters();
        CComplexMidiSynth graph(44100, &Engine(), MidiChannel(), &Layer(), -1, 0);
        graph.SetLayer(&Layer());
        CADSREnvelopeGenerator* e = graph.GetEnvelope(0);
        On(graph, 60, 0);
        for (int t = 0; t < 10; ++t) e->ReSampleSynth();
        const int section = e->GetSection();
        const int counter = e->GetCounter();
        const float level = e->GetCurrentValue();
        ASSERT_GT(level, 0.0f);
        // The note-off and the next note-on share a positive time stamp.
        SMidiMessage off = Note(false, 60, 0, 0, 5);
        graph.ProcessMidiMessage(off);
        On(graph, 62, 5);
        e->ReSampleSynth();
        if (trigger == 2) {
            EXPECT_EQ(e->GetSection(), section);
            EXPECT_EQ(e->GetCounter(), counter + 1);
        } else {
            EXPECT_EQ(e->GetSection(), 0) << trigger;
            EXPECT_EQ(e->GetCounter(), 1) << trigger;
            // Mode 1 starts from the level reached, mode 0 from the initial level (0).
            if (trigger == 1) {
                EXPECT_NEAR(e->GetCurrentValue(), level, 0.05f);
            } else {
                EXPECT_LT(e->GetCurrentValue(), level);
            }
        }
    }
}

TEST_F(ModuleTest, AnalogEnvelopeNeverOvershootsAndReachesItsLevels) {
    ASSERT_EQ(Interface()->GetNumberOfAnalogEnvelopeModels(), 3);
    EnvelopeChunk().m_Amount.m_nValue = 16256;
    for (int model = 1; model <= 3; ++model) {
        EnvelopeChunk().m_nModel = model * 128;
        Stage(0, 16256, 4000, 8000);
        Stage(1, 8128, 4000, 8000);
        Stage(2, 0, 3000, 8000);
        auto e = Envelope();
        On(*e);
        ASSERT_TRUE(e->IsAnalog());
        float previous = 0.0f;
        int t = 0;
        for (; t < 20000 && e->GetSection() == 0; ++t) {
            e->ReSampleSynth();
            ASSERT_LE(e->GetCurrentValue(), 1.0f);
            ASSERT_GE(e->GetCurrentValue(), previous - 1e-6f);
            previous = e->GetCurrentValue();
        }
        ASSERT_EQ(e->GetSection(), 1) << model;
        EXPECT_GE(e->GetCurrentValue(), 1.0f - 0.0005f);
        for (int k = 0; k < 20000; ++k) {
            e->ReSampleSynth();
            ASSERT_GE(e->GetCurrentValue(), 0.0f);
        }
        Off(*e);
        for (int k = 0; k < 40000 && !e->HasCompletedProcessing(); ++k) e->ReSampleSynth();
        EXPECT_TRUE(e->HasCompletedProcessing()) << model;
    }
}

TEST_F(ModuleTest, ACorruptModelSelectorFallsBackToTheDigitalEngine) {
    const int selectors[] = {0, 127, 4 * 128, 127 * 128, -128, 0x7FFFFFFF};
    for (int selector : selectors) {
        EnvelopeChunk().m_nModel = selector;
        auto e = Envelope();
        On(*e);
        EXPECT_FALSE(e->IsAnalog()) << selector;
        EXPECT_EQ(e->GetAnalogModel(), nullptr);
        e->ReSampleSynth();
    }
    EnvelopeChunk().m_nModel = 3 * 128;
    auto e = Envelope();
    On(*e);
    EXPECT_EQ(e->GetAnalogModel(), Interface()->GetAnalogEnvelopeModel(2));
}

TEST_F(ModuleTest, CorruptStageValuesStayInsideTheTables) {
    EnvelopeChunk().m_nTempoSync = 0;
    for (int v : {-5000000, 16257, 1 << 30}) {
        Stage(0, v, v, v);
        Stage(1, v, v, v);
        auto e = Envelope();
        On(*e);
        for (int t = 0; t < 3; ++t) e->ReSampleSynth();
        EXPECT_TRUE(std::isfinite(e->GetCurrentValue()));
    }
}

TEST_F(ModuleTest, AttackReleaseEnvelopeSkipsShortSectionsAndFades) {
    SAREnvelopeGeneratorChunk& c = LayerChunk().m_LFOs[0].m_Envelope;
    CAREnvelopeGenerator ar(44100, &Engine(), MidiChannel(), &Layer(), nullptr);
    ar.AttachVoiceContext(Layer().GetModuleContext());
    ar.SetSynthParameters(&c.m_Header);
    c.m_Stages[0].m_Time.m_nValue = 1;         // no delay: skipped without rendering
    c.m_Stages[1].m_Time.m_nValue = 20 * 128;  // fade-in
    c.m_Stages[2].m_Level.m_nValue = 0;
    c.m_Stages[2].m_Time.m_nValue = 20 * 128;
    On(ar);
    EXPECT_EQ(c.m_Stages[1].m_Level.m_nValue, 16252);
    EXPECT_EQ(c.m_Stages[3].m_Time.m_nValue, 8192);
    ar.ReSampleSynth();
    EXPECT_EQ(ar.GetSection(), 1);
    EXPECT_EQ(ar.GetCounter(), 1);
    int t = 0;
    while (!ar.IsHolding() && t < 10000) {
        ar.ReSampleSynth();
        ++t;
    }
    EXPECT_EQ(ar.GetSection(), 2);
    EXPECT_NEAR(ar.GetValue(), 16252.0f / 16256.0f, 0.01f);
    Off(ar);
    for (t = 0; t < 10000 && !ar.IsCompleted(); ++t) ar.ReSampleSynth();
    EXPECT_TRUE(ar.IsCompleted());
    EXPECT_EQ(ar.GetValue(), 0.0f);
}

TEST_F(ModuleTest, AHeldAttackReleaseStageFollowsItsLevelsAndSlopeAtTheNextTick) {
    // The LFO's envelope holds at the start of its release section, reading the same curve
    // position tick after tick; an edit of the fade-in level, the release level or the slope
    // must reach the very next tick of the LFO that ticks it.
    SLFO2Chunk& lfo = LayerChunk().m_LFOs[0];
    lfo.m_Amount.m_nValue = 16256;
    lfo.m_nTriggerType = 2 * 128;
    SAREnvelopeGeneratorChunk& c = lfo.m_Envelope;
    c.m_Stages[0].m_Time.m_nValue = 0;
    c.m_Stages[1].m_Time.m_nValue = 0;
    c.m_Stages[2].m_Level.m_nValue = 16256;
    c.m_Stages[2].m_Slope.m_nValue = 8192;
    float out = -1.0f;
    CLFO l(0, 44100, &Engine(), MidiChannel(), &Layer(), nullptr, &out, 12);
    l.AttachVoiceContext(Layer().GetModuleContext());
    l.SetSynthParameters(&lfo.m_Header);
    On(l);
    CAREnvelopeGenerator& ar = *l.GetEnvelope();
    for (int t = 0; t < 8 && !ar.IsHolding(); ++t) l.ReSampleSynth();
    ASSERT_TRUE(ar.IsHolding());
    ASSERT_EQ(ar.GetSection(), 2);
    const struct {
        int stage, level, slope;
    } edits[] = {{2, 16256, 8192}, {2, 8000, 8192}, {2, 8000, 3000},   {1, 12000, 3000},
                 {1, 12000, 3000}, {2, 0, 16256},   {1, 16256, 16256}, {2, 16256, 0}};
    for (const auto& edit : edits) {
        c.m_Stages[edit.stage].m_Level.m_nValue = edit.level;
        c.m_Stages[2].m_Slope.m_nValue = edit.slope;
        l.ReSampleSynth();
        const float expected = CADSREnvelopeGenerator::LookUpCurve(c.m_Stages[1].m_Level.GetValueClipped(nullptr),
                                                                   c.m_Stages[2].m_Level.GetValueClipped(nullptr), 0, 1,
                                                                   c.m_Stages[2].m_Slope.m_nValue);
        EXPECT_EQ(ar.GetValue(), expected) << edit.stage << " " << edit.level << " " << edit.slope;
        EXPECT_EQ(out, expected * l.GetHeldValue());
        EXPECT_TRUE(ar.IsHolding());
    }
}

TEST_F(ModuleTest, TheLfoEnvelopesFadeInLastsItsTimeAtTheTickOfEachNote) {
    // The LFO ticks its envelope itself; the fade-in's length in ticks follows the tick the
    // voice has at each note (which restarts it), so a changed tick must reach the envelope's
    // durations.
    SLFO2Chunk& lfo = LayerChunk().m_LFOs[0];
    lfo.m_Amount.m_nValue = 16256;
    lfo.m_nTriggerType = 2 * 128;
    SAREnvelopeGeneratorChunk& c = lfo.m_Envelope;
    c.m_Stages[0].m_Time.m_nValue = 0;         // no delay
    c.m_Stages[1].m_Time.m_nValue = 30 * 128;  // fade-in
    c.m_Stages[2].m_Level.m_nValue = 16256;
    float out = -1.0f;
    CLFO l(0, 44100, &Engine(), MidiChannel(), &Layer(), nullptr, &out, 12);
    l.AttachVoiceContext(Layer().GetModuleContext());
    l.SetSynthParameters(&lfo.m_Header);
    const short block = static_cast<short>(Channel().GetBlockSize());
    const short first = static_cast<short>(Channel().GetRenderContext()->GetSubBlockSize());
    const short subBlocks[] = {first, static_cast<short>(first / 2), first, static_cast<short>(first / 4)};
    for (const short subBlock : subBlocks) {
        ASSERT_TRUE(Channel().SetEngineBufferSize(block, subBlock));
        On(l);
        const int tick = Channel().GetRenderContext()->GetBufferSize();
        const int expected = static_cast<int>(CADSREnvelopeGenerator::TableDuration(
                                 c.m_Stages[1].m_Time.m_nValue, Channel().GetRenderContext()->GetOverSampleFactor(),
                                 1.0f / static_cast<float>(tick))) +
                             1;
        int ticks = 0;
        while (!l.GetEnvelope()->IsHolding() && ticks < 100000) {
            l.ReSampleSynth();
            ++ticks;
        }
        EXPECT_EQ(ticks, expected) << subBlock;
    }
}

// ---- LFOs ----

class LfoTest : public ModuleTest {
protected:
    SLFO2Chunk& Chunk(int n = 0) { return LayerChunk().m_LFOs[n]; }
    std::unique_ptr<CLFO> Lfo(CComplexMidiSynth* owner = nullptr, int n = 0) {
        auto l = std::make_unique<CLFO>(n, 44100, &Engine(), MidiChannel(), &Layer(), owner, &m_fOut, 12 + n);
        l->AttachVoiceContext(Layer().GetModuleContext());
        l->SetSynthParameters(&Chunk(n).m_Header);
        return l;
    }
    void Open(int n = 0) {
        // Amount full, no delay, an instant fade-in and full release level.
        Chunk(n).m_Amount.m_nValue = 16256;
        Chunk(n).m_Envelope.m_Stages[0].m_Time.m_nValue = 0;
        Chunk(n).m_Envelope.m_Stages[1].m_Time.m_nValue = 0;
        Chunk(n).m_Envelope.m_Stages[2].m_Level.m_nValue = 16256;
        Chunk(n).m_nTriggerType = 2 * 128;
    }
};

TEST_F(LfoTest, TopTempoStepMakesOneCyclePerBeat) {
    Open();
    Chunk().m_nTempoSync = 1;
    Chunk().m_Rate.m_nValue = 16256;
    Chunk().m_nBeatMultiplier = 4 * 128;  // 2^0
    Chunk().m_nTriplet = 0;
    auto l = Lfo();
    On(*l);
    // 22050 samples per beat are 689.0625 ticks: the phase wraps once in 690 ticks.
    int wraps = 0;
    int32_t previous = l->GetPhase();
    for (int t = 0; t < 690; ++t) {
        l->ReSampleSynth();
        if (l->GetPhase() < previous) ++wraps;
        previous = l->GetPhase();
    }
    EXPECT_EQ(wraps, 1);
    EXPECT_NEAR(static_cast<double>(l->GetPhase()) / (1 << 27), 690.0 / 689.0625 - 1.0, 0.002);
}

TEST_F(LfoTest, AFreeRateThatMovesMovesThePhaseStepAtTheNextTick) {
    // A free-running LFO keeps its step while its rate stays; every change of the rate, the tick
    // or the sample rate must reach the next tick's step.
    Open();
    Chunk().m_nTempoSync = 0;
    auto l = Lfo();
    On(*l);
    const short block = static_cast<short>(Channel().GetBlockSize());
    const short first = static_cast<short>(Channel().GetRenderContext()->GetSubBlockSize());
    const short other = static_cast<short>(first / 2);
    const struct {
        int rate;
        short subBlock;
        int sampleRate;
    } cases[] = {{8000, first, 44100},  {8000, first, 44100},  {8001, first, 44100}, {16256, first, 44100},
                 {16256, other, 44100}, {16256, other, 48000}, {0, other, 48000},    {8000, first, 44100}};
    for (const auto& c : cases) {
        Chunk().m_Rate.m_nValue = c.rate;
        ASSERT_TRUE(Channel().SetEngineBufferSize(block, c.subBlock));
        l->SetSamplingRate(c.sampleRate);
        const int32_t before = l->GetPhase();
        l->ReSampleSynth();
        const int samplesPerTick = Channel().GetRenderContext()->GetBufferSize();
        const int32_t step = static_cast<int32_t>(CLFO::FreeFrequency(c.rate, 1.0f / static_cast<float>(c.sampleRate)) *
                                                  134217728.0f * static_cast<float>(samplesPerTick));
        EXPECT_EQ(l->GetPhase(), (before + step) & CLFO::kPhaseMask)
            << c.rate << " " << c.subBlock << " " << c.sampleRate;
    }
}

TEST_F(LfoTest, StepsRenewTheHeldValueAtTheirRate) {
    Open();
    Chunk().m_nTempoSync = 1;
    Chunk().m_Rate.m_nValue = 16256;
    Chunk().m_nBeatMultiplier = 4 * 128;
    Chunk().m_Amount.m_nValue = 0;
    Chunk().m_RandomAmount.m_nValue = 16256;  // a new random value every tick
    const struct {
        int steps;
        int renewals;  // over one cycle (689 ticks)
    } cases[] = {{0, 689}, {127 * 128, 2}, {63 * 128, 4}};
    for (const auto& c : cases) {
        Chunk().m_Steps.m_nValue = c.steps;
        auto l = Lfo();
        On(*l);
        int changes = 0;
        float previous = -2.0f;
        for (int t = 0; t < 689; ++t) {
            l->ReSampleSynth();
            if (l->GetHeldValue() != previous) ++changes;
            previous = l->GetHeldValue();
        }
        EXPECT_NEAR(changes, c.renewals, 1) << c.steps;
    }
}

TEST_F(LfoTest, FollowsTheWaveformAndCorruptIndexesStayInTheirTables) {
    Open();
    Chunk().m_nBipolar = 1;
    Chunk().m_Rate.m_nValue = 8000;
    Chunk().m_nWaveform = 0;  // the built-in sine
    auto l = Lfo();
    On(*l);
    float low = 1.0f, high = -1.0f;
    for (int t = 0; t < 4000; ++t) {
        l->ReSampleSynth();
        low = std::min(low, m_fOut);
        high = std::max(high, m_fOut);
    }
    // A full swing of the shape, symmetric around 0.
    EXPECT_GT(high, 0.5f);
    EXPECT_NEAR(low, -high, 0.02f);
    // Indexes from a corrupt preset: multiplier, triplet and waveform outside their tables.
    Chunk().m_nTempoSync = 1;
    Chunk().m_nBeatMultiplier = 1000 * 128;
    Chunk().m_nTriplet = -7 * 128;
    Chunk().m_nWaveform = 1 << 20;
    Chunk().m_nTriggerType = 99 * 128;
    for (int t = 0; t < 8; ++t) l->ReSampleSynth();
    EXPECT_TRUE(std::isfinite(m_fOut));
    EXPECT_LE(std::fabs(m_fOut), 1.0f);
}

// A table chosen outside a preset load (a controller's choice): while nothing has loaded it
// the LFO reads 0 and asks the engine's worker for it once; once it is there the LFO follows
// it and holds a reference on it between ticks, which goes when another table is chosen;
// after the worker has freed it, choosing it again asks again.
TEST_F(LfoTest, ATableChosenOutsideAPresetLoadIsAskedForHeldAndLetGo) {
    const int square = wavechoice::AddSquareTable(*m_pManager, m_resources + "/Square.wav");
    ASSERT_GE(square, 5);
    CPeriodicWaveTable* table = m_pManager->GetWavetable(square);
    ASSERT_FALSE(table->IsLoaded());

    CMessageQueue worker;
    Channel().SetWorkerQueue(&worker);
    auto requests = [&] { return wavechoice::ReadLoadRequests(worker); };
    const std::vector<std::pair<int, int>> asked = {{eBasicOscWaveWaveform, square}};
    Open();
    Chunk().m_nBipolar = 1;
    Chunk().m_Rate.m_nValue = 8000;
    Chunk().m_nWaveform = square;
    auto l = Lfo();
    On(*l);
    auto swing = [&](int ticks) {
        float most = 0.0f;
        for (int t = 0; t < ticks; ++t) {
            l->ReSampleSynth();
            most = std::max(most, std::fabs(m_fOut));
        }
        return most;
    };
    EXPECT_EQ(swing(4), 0.0f);
    EXPECT_EQ(requests(), asked) << "asked once";

    m_pManager->LoadChosenResource(eBasicOscWaveWaveform, square);  // what the worker does
    EXPECT_GT(swing(400), 0.5f);
    EXPECT_EQ(table->GetReferenceCount(), 1) << "held between ticks, once";
    // The ticks read it under that one reference: the unload pass must leave it.
    m_pManager->UnloadReleasedWavetables();
    ASSERT_TRUE(table->IsLoaded());
    EXPECT_GT(swing(400), 0.5f);
    EXPECT_EQ(table->GetReferenceCount(), 1);

    Chunk().m_nWaveform = 0;
    swing(1);
    EXPECT_EQ(table->GetReferenceCount(), 0);
    m_pManager->UnloadReleasedWavetables();
    ASSERT_FALSE(table->IsLoaded());
    Chunk().m_nWaveform = square;
    swing(1);
    EXPECT_EQ(requests(), asked) << "asked again";
    l.reset();
    EXPECT_EQ(table->GetReferenceCount(), 0);
    Channel().SetWorkerQueue(nullptr);
}

TEST_F(LfoTest, TypeThreeStartPhasesDifferAndVoiceCopiesOfTypeZeroFollowTheChannel) {
    Open();
    Chunk().m_nTriggerType = 3 * 128;
    auto a = Lfo();
    auto b = Lfo();
    On(*a);
    On(*b);
    EXPECT_NE(a->GetPhase(), b->GetPhase());

    Chunk().m_nTriggerType = 0;
    float channelOut = 0.0f;
    CLFO channelLfo(0, 44100, &Engine(), MidiChannel(), &Layer(), nullptr, &channelOut, 12);
    channelLfo.AttachVoiceContext(Layer().GetModuleContext());
    channelLfo.SetSynthParameters(&Chunk().m_Header);
    Layer().SetChannelLfo(0, &channelLfo);
    On(channelLfo);
    CComplexMidiSynth* graph = Layer().GetVoice(0)->GetCurrentGraph();
    CLFO* voiceLfo = graph->GetLFO(0);
    for (int t = 0; t < 50; ++t) {
        channelLfo.ReSampleSynth();
        voiceLfo->ReSampleSynth();
        ASSERT_EQ(graph->GetModulatorValue(12), channelOut);
    }
    Layer().SetChannelLfo(0, nullptr);
}

TEST_F(LfoTest, DriftStaysInRangeAndEqualPeriodsRepeat) {
    CDriftGenerator drift;
    drift.SetRandomSeed(99u);
    drift.Initialize(100, 100);
    drift.Reset(0.0f);
    EXPECT_EQ(drift.GetPeriod(), 100);
    for (int i = 0; i < 5000; ++i) {
        const float v = drift.NextValue(0.5f);
        ASSERT_GE(v, -0.5f);
        ASSERT_LE(v, 0.5f);
        ASSERT_EQ(drift.GetPeriod(), 100);
    }
    CDriftGenerator wide;
    wide.SetRandomSeed(7u);
    wide.Initialize(5000, 10000);
    wide.Reset(0.5f);
    EXPECT_GE(wide.GetPeriod(), 5000);
    EXPECT_LT(wide.GetPeriod(), 10000);
    EXPECT_EQ(wide.GetCounter(), wide.GetPeriod() / 2);
}

// The generator as a plain division per value would compute it: the shape's position is
// counter * full scale / period, taken afresh at every step.
class CDividingDrift {
public:
    explicit CDividingDrift(uint32_t seed) : m_nState(static_cast<int32_t>(seed)) {}
    void Reset(float fraction, int minimum, int maximum) {
        m_nMinimum = minimum;
        m_nMaximum = maximum;
        m_nPeriod = NewPeriod();
        m_nCounter = std::min(static_cast<int>(static_cast<float>(m_nPeriod) * fraction), m_nPeriod - 1);
        m_fSign = -0.5f;
        m_fStart = 0.0f;
        m_fEnd = 0.5f * (0.75f + static_cast<float>(Draw()) / 131072.0f);
        m_fDelta = m_fEnd;
    }
    float Next(int minimum, int maximum, float x) {
        int position =
            static_cast<int>(static_cast<int64_t>(m_nCounter) * CModulateableParameter::kFullScale / m_nPeriod);
        position = std::clamp(position, 0, static_cast<int>(CModulateableParameter::kFullScale));
        const float* table = CSynthTables::RaisedCosineTable.Get();
        const float shape =
            table != nullptr ? table[position >> 7] + static_cast<float>(position & 127) * table[128 + (position >> 7)]
                             : static_cast<float>(position) / CModulateableParameter::kFullScale;
        const float result = m_fStart + m_fDelta * shape;
        const int before = m_nCounter++;
        if (m_nCounter >= m_nPeriod || before >= maximum) {
            m_nMinimum = std::max(minimum, 1);
            m_nMaximum = std::max(maximum, m_nMinimum);
            m_nPeriod = NewPeriod();
            m_nCounter = 0;
            m_fStart = m_fEnd;
            m_fEnd = m_fSign * (1.0f - x + x * static_cast<float>(Draw()) / 32768.0f);
            m_fSign = -m_fSign;
            m_fDelta = m_fEnd - m_fStart;
        }
        return result;
    }

private:
    int Draw() {
        m_nState = static_cast<int32_t>(static_cast<uint32_t>(m_nState) * 196314165u + 907633515u);
        return m_nState & 32767;
    }
    int NewPeriod() {
        const int period =
            m_nMinimum + static_cast<int>((static_cast<int64_t>(m_nMaximum) - m_nMinimum) * Draw() / 32768);
        return period < 1 ? 1 : period;
    }
    int32_t m_nState;
    int m_nMinimum = 1, m_nMaximum = 1, m_nPeriod = 1, m_nCounter = 0;
    float m_fSign = -0.5f, m_fStart = 0.0f, m_fEnd = 0.0f, m_fDelta = 0.0f;
};

// Every value equals the dividing generator's, over periods from 1 frame (where the position
// jumps by the whole scale) to thousands, starting part-way through, with ranges that change.
TEST_F(LfoTest, DriftValuesMatchAFreshDivisionAtEveryStep) {
    const struct {
        int minimum, maximum;
        float fraction;
    } cases[] = {{1, 1, 0.0f},     {1, 7, 0.3f},        {3, 97, 0.99f},
                 {100, 100, 0.5f}, {5000, 10000, 0.7f}, {16255, 16258, 0.2f}};
    for (const auto& c : cases) {
        CDriftGenerator drift;
        drift.SetRandomSeed(4242u);
        drift.Initialize(c.minimum, c.maximum);
        drift.Reset(c.fraction);
        CDividingDrift reference(4242u);
        reference.Reset(c.fraction, c.minimum, c.maximum);
        for (int i = 0; i < 40000; ++i) {
            // The range widens now and then, as a changed modulation rate widens it.
            const int widen = (i / 9000) % 2 == 1 ? 2 : 1;
            ASSERT_EQ(drift.NextValue(c.minimum, c.maximum * widen, 0.2f),
                      reference.Next(c.minimum, c.maximum * widen, 0.2f))
                << c.minimum << ".." << c.maximum << " step " << i;
        }
    }
}

// Skipping steps leaves the generator where stepping through them would: the next values agree,
// whether the skip ends inside a segment, on its last step or many segments on.
TEST_F(LfoTest, SkippedDriftStepsLeaveTheGeneratorWhereSteppingWould) {
    const struct {
        int steps, minimum, maximum;
    } cases[] = {{0, 3, 9}, {1, 3, 9}, {2, 1, 1}, {5, 4, 4}, {37, 3, 9}, {1000, 5, 50}, {99999, 20, 40}};
    for (const auto& c : cases) {
        for (const float start : {0.0f, 0.6f}) {
            CDriftGenerator skipped, stepped;
            for (CDriftGenerator* d : {&skipped, &stepped}) {
                d->SetRandomSeed(77u);
                d->Initialize(1000, 2000);  // the segment running when the skip starts is longer
                d->Reset(start);
            }
            skipped.Skip(c.steps, c.minimum, c.maximum, 0.1f);
            for (int i = 0; i < c.steps; ++i) stepped.NextValue(c.minimum, c.maximum, 0.1f);
            ASSERT_EQ(skipped.GetCounter(), stepped.GetCounter()) << c.steps;
            ASSERT_EQ(skipped.GetPeriod(), stepped.GetPeriod()) << c.steps;
            for (int i = 0; i < 500; ++i)
                ASSERT_EQ(skipped.NextValue(c.minimum, c.maximum, 0.1f), stepped.NextValue(c.minimum, c.maximum, 0.1f))
                    << c.steps << " from " << start << ", value " << i;
        }
    }
}

// ---- Effect LFOs ----

TEST_F(LfoTest, EffectLfosSwingByVariantAndFullDepthIsFull) {
    SLFOChunk& c = LayerChunk().m_Tremolo;
    c.m_Rate.m_nValue = 8000;
    c.m_nWaveform = 0;
    CTremoloLFO tremolo(44100, &Engine(), MidiChannel());
    tremolo.SetChunk(&c);
    EXPECT_EQ(c.m_Depth.m_nValue, 16384);
    tremolo.SetPlaybackBufferSize(64);
    float out[2];
    float low = 2.0f, high = 0.0f;
    for (int t = 0; t < 3000; ++t) {
        tremolo.ReSampleStereo(out);
        low = std::min(low, out[0]);
        high = std::max(high, out[0]);
    }
    // Full depth: 1 +- 0.5.
    EXPECT_NEAR(low, 0.5f, 0.02f);
    EXPECT_NEAR(high, 1.5f, 0.02f);

    c.m_nOff = 1;
    tremolo.ReSampleStereo(out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 1.0f);
    SChorusChunk& chorusChunk = LayerChunk().m_Chorus;
    CChorusLFO chorus(44100, &Engine(), MidiChannel());
    chorus.SetChunk(&chorusChunk.m_LFO);
    chorusChunk.m_LFO.m_nOff = 1;
    chorus.SetPlaybackBufferSize(64);
    chorus.ReSampleStereo(out);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
}

TEST_F(LfoTest, StereoOffsetDetuneAndCorruptIndexes) {
    SLFOChunk& c = LayerChunk().m_Phaser.m_LFO;
    CPhaserLFO phaser(44100, &Engine(), MidiChannel());
    phaser.SetChunk(&c);
    phaser.SetPlaybackBufferSize(64);
    c.m_nWaveform = 1 * 128;  // triangle
    c.m_Rate.m_nValue = 6000;
    c.m_StereoPhase.m_nValue = 8192;  // half a cycle ahead
    // A detune cell whose table value is 1.0 keeps both phases together.
    int unity = -1;
    for (int v = 0; v <= 16256 && unity < 0; v += 128)
        if (CSynthTables::LFODetuneTable[v >> 7] == 1.0f) unity = v;
    ASSERT_GE(unity, 0);
    c.m_Detune.m_nValue = unity;
    float out[2];
    for (int t = 0; t < 500; ++t) {
        phaser.ReSampleStereo(out);
        ASSERT_EQ(phaser.GetLeftPhase(), phaser.GetRightPhase());
        // Triangle half a cycle apart: the two values mirror around 0.5.
        ASSERT_NEAR(out[0] + out[1], 1.0f, 1e-3f);
    }
    c.m_nWaveform = 1 << 22;
    c.m_nTempoSync = 1;
    c.m_nBeatMultiplier = 4000 * 128;
    c.m_nTriplet = 1 << 20;
    phaser.ReSampleStereo(out);
    EXPECT_TRUE(std::isfinite(out[0]) && std::isfinite(out[1]));
    phaser.ReSampleStereo();
}

// The effect LFO stores 16384 as its full depth; the table read must land on the table's last
// value, not on its first slope.
TEST(ModulateableTableLookUp, StoredValuesBeyondFullScaleReadTheLastEntry) {
    CSynthTables::InitializeStaticTables();
    CModulateableParameter p;
    p.m_nValue = 16384;
    float* none[1] = {nullptr};
    EXPECT_EQ(p.GetValue(none, CSynthTables::VolumeTableLinear), CSynthTables::VolumeTableLinear[127]);
    EXPECT_FLOAT_EQ(p.GetValue(none, CSynthTables::VolumeTableLinear), 1.0f);
    p.m_nValue = -40;
    EXPECT_EQ(p.GetValue(none, CSynthTables::VolumeTableLinear), CSynthTables::VolumeTableLinear[0]);
    p.m_nValue = 1 << 30;
    EXPECT_EQ(p.GetIntValueClipped(none), 16256);
}

}  // namespace
