// The voice filter module on a real channel: routine choice, cutoff mapping, ramps, portamento, gains, the bypass hiss and note handling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FilterTestSupport.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CSweepingFilter2.h"
#include "dsp/filters_effects/CZeroDelayFilterModels.h"
#include "dsp/filters_effects/SNoiseModel.h"
#include "engine/CEngineInterface.h"
#include "engine/CMIDILayer.h"
#include "engine/CMidiChannel.h"
#include "foundation/EngineStructures.h"
#include "foundation/SMidiMessage.h"
#include "tests/engine/EngineTestFixture.h"

namespace {

using Entry = CMIDISynth::RenderEntry;

template <typename F>
Entry E(F f) {
    return static_cast<Entry>(f);
}

std::string NoiseModelsPath() {
    const char* root = std::getenv("MIROVEL_RESOURCE_ROOT");
    return std::string(root != nullptr ? root : "resources") + "/OtherResources/NoiseModels.dat";
}

// Value cells are 14-bit: 16256 is 1.
int32_t Cell(double v) { return static_cast<int32_t>(std::lround(v * 16256.0)); }

// A filter on a channel with the engine's hiss models, fed from a source module whose output
// buffer the test writes.
class SweepingFilter : public enginetest::EngineTest {
protected:
    static void SetUpTestSuite() {
        CSynthTables::InitializeStaticTables();
        CSynthTables::CalculateEnvelopeDurations(44100, 1.0f, 11000.0f);
        CSynthTables::CalculateFilterTables(44100, 20000.0f, 0.5f, 200.0f, 32);
    }

    void SetUp() override {
        EngineTest::SetUp();
        Interface()->LoadNoiseModels(NoiseModelsPath().c_str());
        MakeChannel(44100, 1);
    }

    void TearDown() override {
        m_pFilter.reset();
        m_pSource.reset();
        m_pChannel.reset();
        EngineTest::TearDown();
    }

    void MakeChannel(int rate, int factor) {
        m_pFilter.reset();
        m_pSource.reset();
        m_pChannel.reset();
        m_pChannel = std::make_unique<CMidiChannel>(&Engine(), rate, ePluginFormatAudioUnit);
        m_pChannel->SetRandomSeed(777u);
        m_pChannel->SetPlaybackRate(rate, factor);
        m_pChannel->StartPlayback(true, true, true);
        m_Chunk.m_nType = 1 * 128;
        m_Chunk.m_Cutoff.m_nValue = Cell(0.5);
        m_Chunk.m_Gain.m_nValue = Cell(0.5);
        m_Chunk.m_KeyTracking.m_nValue = 0;
        m_pFilter = MakeFilter(m_Chunk);
        m_pSource = std::make_unique<CMIDISynth>(rate, &Engine(), m_pChannel.get(), m_pChannel->GetLayer(), nullptr, 0);
        m_pSource->AttachVoiceContext(m_pChannel->GetLayer()->GetModuleContext());
        m_In.assign(2048, 0.0f);
        m_Out.assign(2048, 0.0f);
        m_pSource->SetOutputBuffer(m_In.data(), false);
        ASSERT_TRUE(m_pFilter->ConnectInput(m_pSource.get(), 1));
        m_pFilter->SetOutputBuffer(m_Out.data(), false);
    }

    std::unique_ptr<CSweepingFilter2> MakeFilter(SSweepingFilterChunk& chunk) {
        auto f =
            std::make_unique<CSweepingFilter2>(44100, &Engine(), m_pChannel.get(), m_pChannel->GetLayer(), nullptr);
        // Without a graph the filter reads the layer's record of the channel's modules, and takes
        // its first hiss model once it reaches the channel.
        m_pChannel->GetLayer()->RefreshModuleContext();
        f->AttachVoiceContext(m_pChannel->GetLayer()->GetModuleContext());
        f->SetNoiseType(0);
        f->SetSynthParameters(&chunk.m_Header);
        return f;
    }

    void NoteOn(CMIDISynth& module, int note) {
        SMidiMessage m{};
        m.status = 0x90;
        m.data.voice.NoteNumber = static_cast<uint8_t>(note);
        m.data.voice.NoteVelocity = 100;
        m.arpeggiatorStep = -1;
        m_pChannel->GetLayer()->RefreshModuleContext();
        module.ProcessMidiMessage(m);
    }
    void NoteOff(CMIDISynth& module, int note) {
        SMidiMessage m{};
        m.status = 0x80;
        m.data.voice.NoteNumber = static_cast<uint8_t>(note);
        m.arpeggiatorStep = -1;
        module.ProcessMidiMessage(m);
    }

    // Discrete parameters in, then the routine of the current configuration.
    void Configure(eAnalogModelingQualities quality) {
        m_pFilter->SetFilterModeling(quality);
        m_pFilter->UpdateDiscreteParameters();
        m_pFilter->UpdateFunctionPointers();
    }

    int Tick() const { return m_pChannel->GetBufferSize(); }

    std::unique_ptr<CMidiChannel> m_pChannel;
    SSweepingFilterChunk m_Chunk;
    std::unique_ptr<CSweepingFilter2> m_pFilter;
    std::unique_ptr<CMIDISynth> m_pSource;
    std::vector<float> m_In, m_Out;
};

// Type word, quality and bypass choose the write and add routines; unknown types keep the
// model, an unknown quality keeps the routines, the diode ladder has one variant.
TEST_F(SweepingFilter, RoutineByTypeAndQuality) {
    using F = CSweepingFilter2;
    const struct {
        int32_t word;
        int quality;
        bool bypass;
        Entry write, add;
        int model, subMode, poles;
    } cases[] = {
        {0 * 128, 0, false, E(&F::ReSampleLadderBasic), E(&F::ReSampleAddOutputLadderBasic), 2, 0, 1},
        {1 * 128, 1, false, E(&F::ReSampleLadderNormal), E(&F::ReSampleAddOutputLadderNormal), 2, 0, 3},
        {2 * 128, 2, false, E(&F::ReSampleLadderNormal), E(&F::ReSampleAddOutputLadderNormal), 2, 1, 1},
        {3 * 128, 0, false, E(&F::ReSampleLadderBasic), E(&F::ReSampleAddOutputLadderBasic), 2, 1, 3},
        {4 * 128, 0, false, E(&F::ReSampleLadderBasic), E(&F::ReSampleAddOutputLadderBasic), 2, 2, 3},
        {5 * 128, 1, false, E(&F::ReSampleLadderNormal), E(&F::ReSampleAddOutputLadderNormal), 2, 3, 3},
        {6 * 128, 0, false, E(&F::ReSampleDiodeLadderBasic), E(&F::ReSampleAddOutputDiodeLadderBasic), 3, 0, 3},
        {6 * 128, 1, false, E(&F::ReSampleDiodeLadderBasic), E(&F::ReSampleAddOutputDiodeLadderBasic), 3, 0, 3},
        {6 * 128, 2, false, E(&F::ReSampleDiodeLadderBasic), E(&F::ReSampleAddOutputDiodeLadderBasic), 3, 0, 3},
        {7 * 128, 0, false, E(&F::ReSampleStateVariableBasic), E(&F::ReSampleAddOutputStateVariableBasic), 4, 0, 3},
        {8 * 128 + 5, 1, false, E(&F::ReSampleStateVariableNormal), E(&F::ReSampleAddOutputStateVariableNormal), 4, 1,
         3},
        {9 * 128, 2, false, E(&F::ReSampleStateVariableNormal), E(&F::ReSampleAddOutputStateVariableNormal), 4, 2, 3},
        {10 * 128, 0, false, E(&F::ReSampleStateVariableBasic), E(&F::ReSampleAddOutputStateVariableBasic), 4, 3, 3},
        {1408, 0, false, E(&F::ReSampleMS20LPBasic), E(&F::ReSampleAddOutputMS20LPBasic), 5, 0, 3},
        {1408, 1, false, E(&F::ReSampleMS20LPNormal), E(&F::ReSampleAddOutputMS20LPNormal), 5, 0, 3},
        {12 * 128, 0, false, E(&F::ReSampleMS20HPBasic), E(&F::ReSampleAddOutputMS20HPBasic), 5, 1, 3},
        {12 * 128, 2, false, E(&F::ReSampleMS20HPNormal), E(&F::ReSampleAddOutputMS20HPNormal), 5, 1, 3},
        {3 * 128, 1, true, E(&F::ReSampleBypassed), E(&F::ReSampleAddOutputBypassed), 2, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "word " << c.word << " quality " << c.quality);
        m_Chunk.m_nType = c.word;
        m_Chunk.m_nBypass = c.bypass ? 128 : 0;
        Configure(static_cast<eAnalogModelingQualities>(c.quality));
        EXPECT_EQ(c.word >> 7, m_pFilter->GetTypeNumber());
        EXPECT_TRUE(c.write == m_pFilter->GetRenderEntry());
        EXPECT_TRUE(c.add == m_pFilter->GetRenderEntryAdd());
        EXPECT_EQ(c.model, m_pFilter->GetModel());
        EXPECT_EQ(c.subMode, m_pFilter->GetSubMode());
        EXPECT_EQ(c.poles, m_pFilter->GetPoles());
    }

    // Type words of 13 and more, or below 0, keep model, sub-mode and routine.
    m_Chunk.m_nBypass = 0;
    m_Chunk.m_nType = 9 * 128;
    Configure(eAnalogModelingBasic);
    for (const int32_t word : {1664, 40000, -128, -1}) {
        m_Chunk.m_nType = word;
        Configure(eAnalogModelingBasic);
        EXPECT_EQ(word >> 7, m_pFilter->GetTypeNumber()) << word;
        EXPECT_EQ(4, m_pFilter->GetModel()) << word;
        EXPECT_EQ(2, m_pFilter->GetSubMode()) << word;
        EXPECT_TRUE(E(&F::ReSampleStateVariableBasic) == m_pFilter->GetRenderEntry()) << word;
    }

    // Quality 3 leaves the previous routines in place.
    m_Chunk.m_nType = 11 * 128;
    m_pFilter->SetFilterModeling(static_cast<eAnalogModelingQualities>(3));
    m_pFilter->UpdateDiscreteParameters();
    EXPECT_EQ(5, m_pFilter->GetModel());
    EXPECT_TRUE(E(&F::ReSampleStateVariableBasic) == m_pFilter->GetRenderEntry());
}

// The cutoff index: cutoff alone, the note through key tracking with the bend offset, and the
// clamps at both ends; the same at every oversampling factor.
TEST_F(SweepingFilter, CutoffIndexAtEndsMiddleAndEveryFactor) {
    const int32_t* pitches = CSynthTables::NoteFilterTableIndex.Get();
    for (const int factor : {1, 2, 3, 4}) {
        MakeChannel(44100, factor);
        ASSERT_EQ(factor, m_pChannel->GetOverSampleFactor());
        struct {
            double cutoff, keyTracking;
            int note;
            int32_t expected;
        } cases[] = {
            {0.5, 0.0, 20, 4095 * 512},
            {0.5, 0.0, 110, 4095 * 512},
            {0.0, 0.0, 60, 0},
            {1.0, 0.0, 60, 8190 * 512},
            {0.0, 1.0, 69, (pitches[69] - 64) * 512},
            {0.25, 1.0, 40, static_cast<int32_t>((pitches[40] - 64 + 0.25 * 8190.0) * 512.0)},
            {1.0, 1.0, 127, 8190 * 512},  // clamped at the top
            {0.0, 1.0, 8, 0},             // note 8 sits below the bend offset: clamped at 0
        };
        for (const auto& c : cases) {
            m_Chunk.m_Cutoff.m_nValue = Cell(c.cutoff);
            m_Chunk.m_KeyTracking.m_nValue = Cell(c.keyTracking);
            NoteOn(*m_pFilter, c.note);
            const double relative = 1.0;  // truncation of the float index
            EXPECT_NEAR(c.expected, m_pFilter->GetCutoff(), relative)
                << "factor " << factor << " note " << c.note << " cutoff " << c.cutoff;
            NoteOff(*m_pFilter, c.note);
        }
    }
}

// One tick of the module equals the model routine run with the shared steps: the first tick
// after a note-on on a finished filter starts both ramps at their targets, the next ramps from
// there to the new targets in integer cutoff steps and linear gain steps.
TEST_F(SweepingFilter, TickRampsCutoffAndGainFromThePreviousTick) {
    m_Chunk.m_nType = 7 * 128;
    m_Chunk.m_Resonance.m_nValue = Cell(0.3);
    Configure(eAnalogModelingBasic);
    NoteOn(*m_pFilter, 60);
    EXPECT_EQ(-1, m_pFilter->GetLastCutoffIndex());
    EXPECT_EQ(-1.0f, m_pFilter->GetLastGain());
    const int n = Tick();
    for (int j = 0; j < 2 * n; ++j) {
        m_In[j] = std::sin(0.1f * static_cast<float>(j));
    }

    // A reference model with its own states.
    float left[4] = {}, right[4] = {};
    std::vector<float> ref(2 * n);
    auto reference = [&](int32_t start, int32_t target, float gainFrom, float gainTo) {
        SZeroDelayFilterBlock b;
        b.m_pInput = m_In.data();
        b.m_pOutput = ref.data();
        // Other noise values than the module read, but far below the tolerance.
        b.m_pDenormalNoise = m_pChannel->GetDenormalRandomBuffer();
        b.m_nFrames = n;
        b.m_nCutoffStart = start;
        b.m_nCutoffStep = (target - start) / n;
        b.m_fGainStart = gainFrom;
        b.m_fGainStep = (gainTo - gainFrom) / n;
        b.m_fResonance = m_Chunk.m_Resonance.GetValueClipped(m_pChannel->GetLayer()->GetChannelModulators());
        b.m_pTangent = m_pChannel->GetZdfTangentTable();
        b.m_pTangent2 = m_pChannel->GetZdfTangentTable2();
        b.m_pResonanceScaling = m_pChannel->GetZdfResonanceScalingTable();
        b.m_pResonanceTable = CSynthTables::ResonanceScalingTableOne.Get();
        b.m_pTanH = CSynthTables::TanHTable;
        b.m_pTanHAsym = CSynthTables::TanHTableAsym;
        b.m_pStateLeft = left;
        b.m_pStateRight = right;
        CZeroDelayFilterModels::StateVariableBasic(b, false);
    };

    m_pFilter->ReSampleSynth();
    const int32_t first = 4095 * 512;
    EXPECT_EQ(first, m_pFilter->GetLastCutoffIndex());
    EXPECT_FLOAT_EQ(1.0f, m_pFilter->GetLastGain());
    reference(first, first, 1.0f, 1.0f);
    for (int j = 0; j < 2 * n; ++j) {
        ASSERT_NEAR(ref[j], m_Out[j], 1e-6f) << j;
    }

    m_Chunk.m_Cutoff.m_nValue = Cell(0.8);
    m_Chunk.m_Gain.m_nValue = Cell(0.25);
    m_pFilter->ReSampleSynth();
    const int32_t second = m_pFilter->GetCutoff();
    EXPECT_EQ(second, m_pFilter->GetLastCutoffIndex());
    EXPECT_FLOAT_EQ(0.5f, m_pFilter->GetLastGain());
    reference(first, second, 1.0f, 0.5f);
    for (int j = 0; j < 2 * n; ++j) {
        ASSERT_NEAR(ref[j], m_Out[j], 1e-6f) << j;
    }
}

// With portamento on (a mono layer), a legato note glides the note pitch over the layer's
// glide length in ticks; a note after the voice finished jumps and clears the filter.
TEST_F(SweepingFilter, PortamentoGlidesTheNotePitch) {
    SComplexMidiSynthLayerChunk& layer = m_pChannel->GetChunk()->m_Layer;
    layer.m_nParameter12 = 128;  // mono
    layer.m_Parameter18.m_nValue = 50 * 128;
    m_pChannel->GetLayer()->UpdateDiscreteParameters();
    const int glide = m_pChannel->GetLayer()->GetPortamentoLength();
    ASSERT_GT(glide, 2);
    Configure(eAnalogModelingBasic);
    const int32_t* pitches = CSynthTables::NoteFilterTableIndex.Get();

    NoteOn(*m_pFilter, 48);
    EXPECT_FLOAT_EQ(static_cast<float>(pitches[48]), m_pFilter->GetNotePitch());
    EXPECT_EQ(0, m_pFilter->GetPortamentoBlocks());
    m_pFilter->ReSampleSynth();

    NoteOn(*m_pFilter, 60);  // legato: still playing
    EXPECT_EQ(glide, m_pFilter->GetPortamentoBlocks());
    EXPECT_FLOAT_EQ(static_cast<float>(pitches[48]), m_pFilter->GetNotePitch());
    m_pFilter->ReSampleSynth();
    const float step = static_cast<float>(pitches[60] - pitches[48]) / static_cast<float>(glide);
    EXPECT_NEAR(pitches[48] + step, m_pFilter->GetNotePitch(), 1e-2);
    for (int t = 1; t < glide + 3; ++t) {
        m_pFilter->ReSampleSynth();
    }
    EXPECT_NEAR(static_cast<float>(pitches[60]), m_pFilter->GetNotePitch(), 0.05f);
    EXPECT_EQ(0, m_pFilter->GetPortamentoBlocks());

    // The voice finished: the next note jumps and starts from cleared state.
    m_pFilter->Reset(true);
    NoteOn(*m_pFilter, 72);
    EXPECT_EQ(0, m_pFilter->GetPortamentoBlocks());
    EXPECT_FLOAT_EQ(static_cast<float>(pitches[72]), m_pFilter->GetNotePitch());
    EXPECT_EQ(-1, m_pFilter->GetLastCutoffIndex());
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(0.0f, m_pFilter->GetLeftState()[s]);
    }
}

// The module divides the ladders' gain by (5 r + 1) (the diode ladder's by (18 r + 1) without
// compensation): DC passes at the gain with compensation and falls by that factor without.
TEST_F(SweepingFilter, LadderGainCompensation) {
    const struct {
        int type;
        double resonance;
        double perResonance;
    } cases[] = {{1, 0.4, 5.0}, {0, 0.2, 5.0}, {6, 0.2, 18.0}};
    for (const auto& c : cases) {
        for (const bool compensation : {false, true}) {
            MakeChannel(44100, 1);
            m_Chunk.m_nType = c.type * 128;
            m_Chunk.m_nCompensation = compensation ? 128 : 0;
            m_Chunk.m_Resonance.m_nValue = Cell(c.resonance);
            m_Chunk.m_Cutoff.m_nValue = Cell(0.45);
            Configure(eAnalogModelingBasic);
            NoteOn(*m_pFilter, 60);
            const int n = Tick();
            for (int j = 0; j < 2 * n; ++j) {
                m_In[j] = 0.01f;
            }
            for (int t = 0; t < 2000; ++t) {
                m_pFilter->ReSampleSynth();
            }
            const double r = m_Chunk.m_Resonance.m_nValue / 16256.0;
            const double expected = compensation ? 1.0 : 1.0 / (c.perResonance * r + 1.0);
            EXPECT_NEAR(expected, m_Out[2 * n - 2] / 0.01, 0.01 * expected)
                << "type " << c.type << " compensation " << compensation;
        }
    }
}

// Drive is the input gain read through the engine's drive table (1 to 100): a small DC signal
// through the state-variable low-pass comes out multiplied by it; the gain parameter scales the
// output by twice its value.
TEST_F(SweepingFilter, DriveAndGainScaleTheSmallSignal) {
    const struct {
        double drive, gain, expected;
    } cases[] = {{0.0, 0.5, 1.0}, {1.0, 0.5, 100.0}, {0.0, 1.0, 2.0}, {0.0, 0.125, 0.25}};
    for (const auto& c : cases) {
        MakeChannel(44100, 1);
        m_Chunk.m_nType = 7 * 128;
        m_Chunk.m_Drive.m_nValue = Cell(c.drive);
        m_Chunk.m_Gain.m_nValue = Cell(c.gain);
        Configure(eAnalogModelingBasic);
        NoteOn(*m_pFilter, 60);
        for (int j = 0; j < 2 * Tick(); ++j) m_In[j] = 1e-4f;
        for (int t = 0; t < 500; ++t) m_pFilter->ReSampleSynth();
        EXPECT_NEAR(c.expected, m_Out[0] / 1e-4, 0.01 * c.expected) << c.drive << " " << c.gain;
    }
}

// Serial routing: a gain-bypassed filter takes its gain without the modulation.
TEST_F(SweepingFilter, GainBypassIgnoresModulation) {
    // Source 9 is the channel's constant 1: an additive routing moves the gain.
    ASSERT_EQ(1, m_Chunk.m_Gain.InsertModulation(0, 4096, 10 * 128, 0, 8 << 10, 128));
    m_Chunk.m_Gain.m_nValue = Cell(0.75);
    const float modulated = m_pFilter->GetGain();
    EXPECT_GT(std::fabs(modulated - 1.5f), 0.05f);
    m_pFilter->SetGainBypassed(true);
    EXPECT_TRUE(m_pFilter->IsGainBypassed());
    EXPECT_NEAR(1.5f, m_pFilter->GetGain(), 1e-4f);
    m_pFilter->SetGainBypassed(false);
    EXPECT_FLOAT_EQ(modulated, m_pFilter->GetGain());
}

// Bypassed with gain 0.5, silence in gives the hiss model's recording times its level; the
// levels of the six models, and the same hiss again from the same channel seed.
TEST_F(SweepingFilter, BypassAddsTheSelectedHiss) {
    ASSERT_EQ(6, Interface()->GetNumberOfHissNoiseModels());
    m_Chunk.m_nBypass = 128;
    const int n = Tick();
    std::printf("hiss model                    level    RMS out (dBFS)\n");
    for (int type = 0; type < 6; ++type) {
        m_pFilter->SetNoiseType(type);
        Configure(eAnalogModelingNormal);
        SNoiseModel* model = Interface()->GetHissNoiseModel(type);
        ASSERT_EQ(model, m_pFilter->GetNoiseStream().GetModel());

        // The reference stream picks from the same cursor, the channel's of the model, with the
        // seed the note-on draws; the model's start crossing stays.
        const int32_t& channelCursor = m_pChannel->GetVoiceServices()->NoiseCursor(*model);
        int32_t cursor = channelCursor;
        const int32_t start = model->m_nStartCrossing;
        const uint32_t seed = m_pChannel->GetRandomSeed() * 196314165u + 907633515u;
        NoteOn(*m_pFilter, 60);
        CHissNoiseStream expected;
        expected.SetModel(model, &cursor);
        expected.SetSeed(seed);
        expected.PickSegment();
        EXPECT_EQ(channelCursor, cursor);
        EXPECT_NE(channelCursor, -1);
        EXPECT_EQ(model->m_nStartCrossing, start);

        double sum = 0.0;
        const int ticks = 200;
        for (int t = 0; t < ticks; ++t) {
            for (int j = 0; j < 2 * n; ++j) m_In[j] = 0.0f;
            m_pFilter->ReSampleSynth();
            for (int j = 0; j < n; ++j) {
                const float v = expected.CalculateNextValue() * model->m_fGain;
                ASSERT_FLOAT_EQ(v, m_Out[2 * j]) << type << " " << t << " " << j;
                ASSERT_FLOAT_EQ(v, m_Out[2 * j + 1]);
                sum += static_cast<double>(v) * v;
            }
        }
        std::printf("%d %-26s %6.3f %8.1f\n", type, model->m_szName, model->m_fGain,
                    10.0 * std::log10(sum / (ticks * n) + 1e-30));
        NoteOff(*m_pFilter, 60);
    }

    // The input passes at the gain, with the hiss on top.
    m_pFilter->SetNoiseType(0);
    m_Chunk.m_Gain.m_nValue = Cell(0.25);
    NoteOn(*m_pFilter, 60);
    for (int j = 0; j < 2 * n; ++j) m_In[j] = 0.5f;
    m_pFilter->ReSampleSynth();
    m_pFilter->ReSampleSynth();
    for (int j = 0; j < 2 * n; ++j) EXPECT_NEAR(0.25f, m_Out[j], 1e-6f);
}

TEST_F(SweepingFilter, HissRepeatsFromTheSameSeed) {
    m_Chunk.m_nBypass = 128;
    auto render = [&](uint32_t seed) {
        MakeChannel(44100, 1);
        m_Chunk.m_nBypass = 128;
        m_pChannel->SetRandomSeed(seed);
        m_pFilter->SetNoiseType(4);
        Interface()->GetHissNoiseModel(4)->m_nStartCrossing = 17;
        Configure(eAnalogModelingBasic);
        NoteOn(*m_pFilter, 50);
        std::vector<float> all;
        for (int t = 0; t < 20; ++t) {
            m_pFilter->ReSampleSynth();
            all.insert(all.end(), m_Out.begin(), m_Out.begin() + 2 * Tick());
        }
        return all;
    };
    EXPECT_EQ(render(5), render(5));
    EXPECT_NE(render(5), render(6));
}

// A noise type outside the six hiss models (a damaged preset) is clamped, never fatal.
TEST_F(SweepingFilter, NoiseTypeOutsideTheModelsIsClamped) {
    const struct { int type, expected; } cases[] = {{0, 0}, {3, 3}, {5, 5}, {6, 5}, {1000, 5}, {-1, 0}, {-40000, 0}};
    for (const auto& c : cases) {
        m_pFilter->SetNoiseType(c.type);
        EXPECT_EQ(c.expected, m_pFilter->GetNoiseType()) << c.type;
        EXPECT_EQ(Interface()->GetHissNoiseModel(c.expected), m_pFilter->GetNoiseStream().GetModel()) << c.type;
    }
}

// Note states: released after note-off, finished after Reset; a finished filter clears its
// output block in the write variant and leaves it alone in the add variant.
TEST_F(SweepingFilter, NoteStatesAndTheEndedTick) {
    Configure(eAnalogModelingBasic);
    EXPECT_TRUE(m_pFilter->IsInputPinLowRes(1));
    EXPECT_FALSE(m_pFilter->IsInputPinLowRes(2));
    EXPECT_EQ(CMIDISynth::kKindFilter, m_pFilter->GetKind());
    NoteOn(*m_pFilter, 60);
    EXPECT_EQ(eMidiNotePlaying, m_pFilter->GetCurrentState());
    NoteOff(*m_pFilter, 60);
    EXPECT_EQ(eMidiNoteReleased, m_pFilter->GetCurrentState());
    EXPECT_EQ(eMidiNoteReleased, m_pFilter->GetPreviousState());
    m_pFilter->Reset(false);
    EXPECT_EQ(eMidiNoteEnded, m_pFilter->GetCurrentState());
    EXPECT_EQ(eMidiNoteReleased, m_pFilter->GetPreviousState());
    m_pFilter->Reset(true);
    EXPECT_EQ(eMidiNoteEnded, m_pFilter->GetPreviousState());

    const int n = Tick();
    m_Out.assign(2048, 3.0f);
    m_pFilter->ReSampleSynth();
    for (int j = 0; j < 2 * n; ++j) ASSERT_EQ(0.0f, m_Out[j]);
    EXPECT_EQ(3.0f, m_Out[2 * n]);
    m_Out.assign(2048, 3.0f);
    m_pFilter->ConnectOutputToChannel(true);
    m_pFilter->ReSampleSynth();
    for (int j = 0; j < 2 * n; ++j) ASSERT_EQ(3.0f, m_Out[j]);
}

// Copying the state of another filter clears the filter memory and restarts the ramps.
TEST_F(SweepingFilter, CopyStateClearsTheFilter) {
    Configure(eAnalogModelingNormal);
    NoteOn(*m_pFilter, 60);
    for (int j = 0; j < 2 * Tick(); ++j) m_In[j] = 0.3f;
    m_pFilter->ReSampleSynth();
    ASSERT_NE(0.0f, m_pFilter->GetLeftState()[0]);
    SSweepingFilterChunk other;
    auto second = MakeFilter(other);
    m_pFilter->CopyStateFromOtherSynth(second.get());
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(0.0f, m_pFilter->GetLeftState()[s]);
        EXPECT_EQ(0.0f, m_pFilter->GetRightState()[s]);
    }
    EXPECT_EQ(-1, m_pFilter->GetLastCutoffIndex());
    EXPECT_EQ(-1.0f, m_pFilter->GetLastGain());
}

}  // namespace
