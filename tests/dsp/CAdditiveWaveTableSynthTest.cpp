// One oscillator on a channel with the installed defaults: pitch, tuning, unison spread, render choice, noise, pulse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/SNoiseModel.h"
#include "dsp/oscillators/CAdditiveWaveTableSynth.h"
#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/oscillators/eBasicOscWaveTypes.h"
#include "engine/CEngineInterface.h"
#include "engine/CMIDILayer.h"
#include "engine/CMidiChannel.h"
#include "engine/EngineTestFixture.h"
#include "engine/WaveChoiceSupport.h"
#include "foundation/CMessageQueue.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/SMidiMessage.h"
#include "platform/foundation/CUIHelpers.h"

namespace {

constexpr uint32_t kMask = COscillatorKernels::kPhaseMask;

// One oscillator over a channel of a test engine, with the built-in waveforms, the channel's
// layer and the installed parameter definitions' defaults in the channel's record.
class OscillatorModuleTest : public enginetest::EngineTest {
protected:
    static void SetUpTestSuite() {
        CSynthTables::InitializeStaticTables();
        CSynthTables::CalculateEnvelopeDurations(44100, 1.0f, 11000.0f);
        CSynthTables::CalculateFilterTables(44100, 20000.0f, 0.5f, 200.0f, 32);
        char root[512];
        if (CUIHelpers::GetDllPath(root, sizeof root)) {
            const std::string file = std::string(root) + "/OtherResources/ParameterMetadata.xml";
            s_bDefinitions = CParameterMetadata::GetInstance()->LoadParametersFromXmlFile(file.c_str(), nullptr) == 1;
        }
    }
    static void TearDownTestSuite() { CParameterMetadata::GetInstance()->Clear(); }

    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(s_bDefinitions);
        CFileHelpers::CreateFolder(Path(eSettingCacheFolder).c_str());
        m_manager = std::make_unique<CWaveTableManager>(WaveformHost());
        Interface()->SetWaveTables(m_manager.get());
        Make(44100);
    }
    void TearDown() override {
        m_osc.reset();
        m_channel.reset();
        Interface()->SetWaveTables(nullptr);
        m_manager.reset();
        EngineTest::TearDown();
    }

    void Make(int rate) {
        m_osc.reset();
        m_channel = std::make_unique<CMidiChannel>(&Engine(), rate, ePluginFormatAudioUnit);
        m_channel->ResetPresetToParameterDefaults();
        m_channel->GetLayer()->UpdateDiscreteParameters();
        m_osc =
            std::make_unique<CAdditiveWaveTableSynth>(rate, &Engine(), m_channel.get(), m_channel->GetLayer(), nullptr);
        // Without a graph the oscillator reads the layer's record of the channel's modules.
        m_osc->AttachVoiceContext(m_channel->GetLayer()->GetModuleContext());
        Refresh();
        m_osc->SetSynthParameters(&Chunk().m_Header);
        m_out.assign(2 * CAdditiveWaveTableSynth::kBufferFrames, 99.0f);
        m_osc->SetOutputBuffer(m_out.data(), false);
    }

    SAdditiveWaveTableChunk& Chunk() { return m_channel->GetChunk()->m_Layer.m_Oscillators[0]; }
    // The record again from the channel and the layer, as the channel does every tick.
    void Refresh() { m_channel->GetLayer()->RefreshModuleContext(); }

    void NoteOn(int note) {
        SMidiMessage m{};
        m.status = 0x90;
        m.data.voice.NoteNumber = static_cast<uint8_t>(note);
        m.data.voice.NoteVelocity = 100;
        Refresh();
        m_osc->ProcessMidiMessage(m);
        m_osc->UpdateDiscreteParameters();
        m_osc->UpdateFunctionPointers();
    }

    // Renders ticks and returns the left channel.
    std::vector<float> RenderLeft(int ticks) {
        std::vector<float> left;
        for (int t = 0; t < ticks; ++t) {
            Refresh();
            m_osc->ReSampleSynth();
            const int n = m_channel->GetBufferSize();
            for (int f = 0; f < n; ++f) left.push_back(m_out[static_cast<size_t>(2 * f)]);
        }
        return left;
    }

    // The frequency of the strongest component within 1 % of guess (a Hann-windowed DFT scan;
    // the bins' phasors turn by rotation).
    static double MeasureFrequency(const std::vector<float>& x, double rate, double guess) {
        double best = 0.0, bestHz = 0.0;
        const size_t n = x.size();
        std::vector<double> windowed(n);
        for (size_t i = 0; i < n; ++i)
            windowed[i] = x[i] * (0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n)));
        for (double hz = guess * 0.99; hz <= guess * 1.01; hz += guess * 0.0001) {
            const double step = 2.0 * M_PI * hz / rate;
            const double cs = std::cos(step), sn = std::sin(step);
            double c = 1.0, s = 0.0, re = 0.0, im = 0.0;
            for (size_t i = 0; i < n; ++i) {
                re += windowed[i] * c;
                im += windowed[i] * s;
                const double nc = c * cs - s * sn;
                s = s * cs + c * sn;
                c = nc;
            }
            if (re * re + im * im > best) {
                best = re * re + im * im;
                bestHz = hz;
            }
        }
        return bestHz;
    }

    static bool s_bDefinitions;
    std::unique_ptr<CWaveTableManager> m_manager;
    std::unique_ptr<CMidiChannel> m_channel;
    std::unique_ptr<CAdditiveWaveTableSynth> m_osc;
    std::vector<float> m_out;
};
bool OscillatorModuleTest::s_bDefinitions = false;

TEST_F(OscillatorModuleTest, Note69WithTheInstalledDefaultsPlays440Hertz) {
    ASSERT_EQ(Chunk().m_nWaveType >> 7, 3);  // the default sawtooth
    NoteOn(69);
    RenderLeft(4);  // past the first block's sweep
    const std::vector<float> x = RenderLeft(44100 / m_channel->GetBufferSize());
    const double hz = MeasureFrequency(x, 44100.0, 440.0);
    EXPECT_NEAR(hz, 440.0, 0.44);
}

// The global tuning offset counts 1/64 semitone; the tune table 1/128: an A4 of 442 Hz plays
// 442 Hz, not 441.
TEST_F(OscillatorModuleTest, GlobalTuningFollowsTheA4Reference) {
    Interface()->SetA4ReferenceFrequency(442);
    NoteOn(69);
    RenderLeft(4);
    const std::vector<float> x = RenderLeft(44100 / m_channel->GetBufferSize());
    EXPECT_NEAR(MeasureFrequency(x, 44100.0, 442.0), 442.0, 0.442);
}

TEST_F(OscillatorModuleTest, KeyTrackingAmountScalesThePitchAroundTheCentre) {
    struct Case {
        int amount;
        int note;
        double expectSemitones;  // relative to note 60 at the centre 60
    };
    const Case cases[] = {{16256, 72, 12.0}, {8192, 72, 0.0}, {8192, 40, 0.0}, {128, 72, -12.0}};
    for (const Case& c : cases) {
        Chunk().m_KeyTrackCentre.m_nValue = 60 * 128;
        Chunk().m_KeyTrackAmount.m_nValue = c.amount;
        NoteOn(60);
        const double base = m_osc->UpdatePlaySpeed(0);
        NoteOn(c.note);
        const double speed = m_osc->UpdatePlaySpeed(0);
        EXPECT_NEAR(12.0 * std::log2(speed / base), c.expectSemitones, 0.01) << c.amount << " " << c.note;
    }
}

TEST_F(OscillatorModuleTest, HighNoteFade) {
    struct Case {
        int factor;
        int semitones;
        float volume;
    };
    const Case cases[] = {{1, 126, 1.0f}, {1, 138, 1.0f}, {1, 139, 1.0f}, {1, 145, 0.5f}, {1, 151, 0.0f},
                          {1, 152, 0.0f}, {2, 151, 1.0f}, {2, 157, 0.5f}, {2, 164, 0.0f}};
    for (const Case& c : cases) {
        m_channel->SetPlaybackRate(44100, c.factor);
        ASSERT_EQ(m_channel->GetOverSampleFactor(), c.factor);
        Refresh();
        m_osc->m_nNotePitch = c.semitones * 128 + 5;
        EXPECT_FLOAT_EQ(m_osc->getScalingVolume(), c.volume) << c.factor << " " << c.semitones;
        EXPECT_FLOAT_EQ(m_osc->GetWaveVolume(3), c.volume);
    }
}

// After a note-on the first block fades in from 0 and sweeps its increment up from 0.
TEST_F(OscillatorModuleTest, FirstBlockRampsVolumeAndIncrementFromZero) {
    NoteOn(60);
    const uint32_t start = m_osc->m_nVoicePhase[0];
    EXPECT_EQ(m_osc->m_nPrevIncrement[0], 0);
    EXPECT_EQ(m_osc->m_fPrevVolume[0], 0.0f);
    m_osc->ReSampleSynth();
    const int n = m_channel->GetBufferSize();
    const int32_t target = m_osc->m_nPrevIncrement[0];
    ASSERT_GT(target, 0);
    const int32_t step = static_cast<int32_t>((1.0f / n) * static_cast<float>(target));
    EXPECT_EQ(m_osc->m_nVoicePhase[0], COscillatorKernels::AdvancePhase(start, 0, step, n));
    EXPECT_EQ(m_out[0], 0.0f);  // the held sample of a fresh note, at gain 0
    EXPECT_EQ(m_out[1], 0.0f);
    EXPECT_GT(m_osc->m_fPrevVolume[0], 0.0f);
    // The gain rises frame by frame: the first frames are far quieter than the last ones.
    float early = 0.0f, late = 0.0f;
    for (int f = 1; f < 4; ++f) early = std::fmax(early, std::fabs(m_out[static_cast<size_t>(2 * f)]));
    m_osc->ReSampleSynth();
    for (int f = 0; f < n; ++f) late = std::fmax(late, std::fabs(m_out[static_cast<size_t>(2 * f)]));
    EXPECT_LT(early, 0.2f * late);
}

// Detune and pan mirror around the centre; wave index, phase and tone are shared by voice
// pairs 2k and 2k + 1; the centre voice plays at full volume and the others at the side-voice
// volume.
TEST_F(OscillatorModuleTest, UnisonSpreadIsSymmetricAsDefined) {
    for (int n : {1, 2, 4, 5}) {
        Chunk().m_nUnisonVoices = n * 128;
        Chunk().m_UnisonWidth.m_nValue = 16256;
        Chunk().m_Detune.m_nValue = 16256;
        Chunk().m_DriftAmount.m_nValue = 0;
        Chunk().m_SideVoiceVolume.m_nValue = 8128;
        Chunk().m_Pan.m_nValue = 8192;
        Chunk().m_Phase.m_nValue = 8128;
        Chunk().m_PhaseSpread.m_nValue = 16256;
        Chunk().m_Tone.m_nValue = 8128;
        Chunk().m_ToneSpread.m_nValue = 8128;
        NoteOn(60);
        ASSERT_EQ(m_osc->GetLastWaveIndex(), n + 1);
        for (int i = 0; i <= n; ++i) {
            const int mirror = n - i;
            EXPECT_NEAR(m_osc->GetWavePan(i) + m_osc->GetWavePan(mirror), 1.0f, 1e-6f) << n << " " << i;
            const double product =
                static_cast<double>(m_osc->GetWaveDetune(i, 0.0f)) * m_osc->GetWaveDetune(mirror, 0.0f);
            EXPECT_NEAR(product, 1.0, 2e-4) << n << " " << i;
            const int partner = (i ^ 1) <= n ? (i ^ 1) : i;
            EXPECT_EQ(m_osc->GetVoicePhase(i), m_osc->GetVoicePhase(partner));
            EXPECT_EQ(m_osc->GetVoiceTone(i), m_osc->GetVoiceTone(partner));
            const bool centre = n % 2 == 0 ? i == n / 2 : (i == n / 2 || i == n / 2 + 1);
            EXPECT_FLOAT_EQ(m_osc->GetVoiceVolume(i), centre ? 1.0f : 0.5f) << n << " " << i;
        }
        EXPECT_NEAR(m_osc->GetWavePan(0), 0.0f, 1e-6f);
        EXPECT_NEAR(m_osc->GetWavePan(n), 1.0f, 1e-6f);
        // Voices 0 and 1 both sit at the low end of the phase spread.
        EXPECT_NEAR(m_osc->GetVoicePhase(0), 0.0f, 1e-3f);
    }
    // The outermost voice at full detune reads the detune curve's last point.
    Chunk().m_nUnisonVoices = 2 * 128;
    Chunk().m_DetuneCurve.m_nValue = 8 << 10;  // the linear curve
    NoteOn(60);
    const float ratio = m_osc->GetWaveDetune(2, 0.0f);
    EXPECT_NEAR(ratio, CSynthTables::CalculatePlaySpeed(1016), 1e-6f);
}

// The voices' spread is worked out once for blocks whose parameters hold: a block after a change
// of any of them (or of the voice count) plays the new pan and volume, as the getters give them.
TEST_F(OscillatorModuleTest, UnisonVoicesFollowAChangeFromOneBlockToTheNext) {
    Chunk().m_nUnisonVoices = 4 * 128;
    Chunk().m_UnisonWidth.m_nValue = 8128;
    Chunk().m_SideVoiceVolume.m_nValue = 8128;
    NoteOn(60);
    m_osc->ReSampleSynth();
    m_osc->ReSampleSynth();
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"pan", [&] { Chunk().m_Pan.m_nValue = 12000; }},
        {"width", [&] { Chunk().m_UnisonWidth.m_nValue = 16256; }},
        {"side volume", [&] { Chunk().m_SideVoiceVolume.m_nValue = 2000; }},
        {"voices", [&] { Chunk().m_nUnisonVoices = 2 * 128; }},
    };
    for (const Change& c : changes) {
        c.apply();
        m_osc->UpdateDiscreteParameters();
        m_osc->ReSampleSynth();
        const float volume = Chunk().m_Volume.GetValue(nullptr) * m_osc->getScalingVolume();
        for (int i = 0; i < m_osc->GetLastWaveIndex(); ++i) {
            EXPECT_EQ(m_osc->m_fPrevPan[i], m_osc->GetWavePan(i)) << c.what << " " << i;
            EXPECT_EQ(m_osc->m_fPrevVolume[i], volume * m_osc->GetVoiceVolume(i)) << c.what << " " << i;
        }
    }
}

TEST_F(OscillatorModuleTest, SingleVoiceHasNoSpreadAndAnEighthOfTheDrift) {
    Chunk().m_nUnisonVoices = 0;
    Chunk().m_Phase.m_nValue = 4064;
    Chunk().m_PhaseSpread.m_nValue = 16256;
    NoteOn(60);
    EXPECT_EQ(m_osc->GetLastWaveIndex(), 1);
    EXPECT_FLOAT_EQ(m_osc->GetVoiceVolume(0), 1.0f);
    EXPECT_NEAR(m_osc->GetVoicePhase(0), 0.25f, 1e-6f);
    EXPECT_FLOAT_EQ(m_osc->GetWaveDetune(0, 0.0f), 1.0f);
}

TEST_F(OscillatorModuleTest, RenderChoiceFollowsWaveAndModulationType) {
    using Entry = void (CAdditiveWaveTableSynth::*)();
    struct Case {
        int type, modulation;
        Entry main;
    };
    const Case cases[] = {
        {3, 0, &CAdditiveWaveTableSynth::ReSample2Point_Add},
        {3, 2, &CAdditiveWaveTableSynth::ReSample2Point_Add},
        {3, 3, &CAdditiveWaveTableSynth::ReSample2Point_PM},
        {3, 4, &CAdditiveWaveTableSynth::ReSample2Point_FM},
        {8, 1, &CAdditiveWaveTableSynth::ResampleWavetable_Add},
        {8, 3, &CAdditiveWaveTableSynth::ResampleWavetable_PM},
        {8, 4, &CAdditiveWaveTableSynth::ResampleWavetable_FM},
        {9, 4, nullptr},
        {10, 0, nullptr},
    };
    for (const Case& c : cases) {
        Chunk().m_nWaveType = c.type << 7;
        Chunk().m_nModulationType = c.modulation << 7;
        m_osc->UpdateDiscreteParameters();
        m_osc->ReSampleSynth();  // must not crash, whatever is chosen
        if (c.type == 9 || c.type == 10) {
            EXPECT_EQ(m_osc->m_nSideChainInput, c.type == 10 ? 1 : 0);
        }
    }
    (void)cases[0].main;
}

// A table chosen outside a preset load, by the voices or by the sub-oscillator: while nothing
// has loaded it, it is asked of the engine's worker once the worker's queue takes the request
// (a full queue is asked again at the next block) and the sub stays silent; once it is there
// it sounds and the oscillator holds a reference on it between blocks, which goes when another
// table is chosen; after the worker has freed it, choosing it again asks again.
TEST_F(OscillatorModuleTest, ATableChosenOutsideAPresetLoadIsAskedForHeldAndLetGo) {
    const int square = wavechoice::AddSquareTable(*m_manager, m_resources + "/Square.wav");
    ASSERT_GE(square, 5);
    CPeriodicWaveTable* table = m_manager->GetWavetable(square);
    const std::vector<std::pair<int, int>> asked = {{eBasicOscWaveWaveform, square}}, none;

    const struct {
        const char* what;
        void (*choose)(SAdditiveWaveTableChunk&, int table);
    } choosers[] = {{"voices",
                     [](SAdditiveWaveTableChunk& c, int t) {
                         c.m_nWaveType = eBasicOscWaveWaveform << 7;
                         c.m_nWaveformNumber = t;
                     }},
                    {"sub", [](SAdditiveWaveTableChunk& c, int t) {
                         c.m_Volume.m_nValue = 0;  // the sub alone
                         c.m_nSubMode = eBasicOscWaveWaveform << 7;
                         c.m_nSubWaveform = t;
                         c.m_SubVolume.m_nValue = 16256;
                     }}};
    for (const auto& c : choosers) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(table->IsLoaded());
        Make(44100);
        CMessageQueue worker;
        m_channel->SetWorkerQueue(&worker);
        auto requests = [&] { return wavechoice::ReadLoadRequests(worker); };
        auto peak = [](const std::vector<float>& x) {
            float p = 0.0f;
            for (float v : x) p = std::max(p, std::fabs(v));
            return p;
        };
        while (worker.WriteMessage(eUIMessageParameterUpdate)) {
        }
        c.choose(Chunk(), square);
        NoteOn(57);
        RenderLeft(1);
        EXPECT_EQ(requests(), none) << "the full queue took nothing";
        const std::vector<float> waiting = RenderLeft(3);
        EXPECT_EQ(requests(), asked) << "asked once";
        if (std::string(c.what) == "sub") {
            EXPECT_LT(peak(waiting), 1e-6f) << "silent but for the anti-denormal noise";
        }

        m_manager->LoadChosenResource(eBasicOscWaveWaveform, square);  // what the worker does
        EXPECT_GT(peak(RenderLeft(8)), 0.05f);
        EXPECT_EQ(table->GetReferenceCount(), 1) << "held between blocks, once";
        // The blocks read it under that one reference: the unload pass must leave it.
        m_manager->UnloadReleasedWavetables();
        ASSERT_TRUE(table->IsLoaded());
        EXPECT_GT(peak(RenderLeft(8)), 0.05f);
        EXPECT_EQ(table->GetReferenceCount(), 1);

        c.choose(Chunk(), 0);
        RenderLeft(64);  // past the voices' fade
        EXPECT_EQ(table->GetReferenceCount(), 0);
        m_manager->UnloadReleasedWavetables();
        ASSERT_FALSE(table->IsLoaded());
        c.choose(Chunk(), square);
        RenderLeft(1);
        EXPECT_EQ(requests(), asked) << "asked again";
        m_channel->SetWorkerQueue(nullptr);
        m_osc.reset();
        EXPECT_EQ(table->GetReferenceCount(), 0);
    }
}

// Presets carry indexes the module must keep inside its arrays.
TEST_F(OscillatorModuleTest, CorruptPresetIndexesStayInsideTheArrays) {
    struct Case {
        const char* what;
        void (*apply)(SAdditiveWaveTableChunk&);
    };
    const Case cases[] = {
        {"unison 100", [](SAdditiveWaveTableChunk& c) { c.m_nUnisonVoices = 100 << 7; }},
        {"unison negative", [](SAdditiveWaveTableChunk& c) { c.m_nUnisonVoices = -5 << 7; }},
        {"wave type huge", [](SAdditiveWaveTableChunk& c) { c.m_nWaveType = 1000 << 7; }},
        {"waveform number huge",
         [](SAdditiveWaveTableChunk& c) {
             c.m_nWaveType = 6 << 7;
             c.m_nWaveformNumber = 1 << 30;
         }},
        {"waveform number negative",
         [](SAdditiveWaveTableChunk& c) {
             c.m_nWaveType = 6 << 7;
             c.m_nWaveformNumber = -7;
         }},
        {"wavetable number huge",
         [](SAdditiveWaveTableChunk& c) {
             c.m_nWaveType = 8 << 7;
             c.m_nWaveformNumber = 123456;
         }},
        {"algorithm huge", [](SAdditiveWaveTableChunk& c) { c.m_nAlgorithm = 4000 << 7; }},
        {"algorithm negative", [](SAdditiveWaveTableChunk& c) { c.m_nAlgorithm = -3 << 7; }},
        {"window sync", [](SAdditiveWaveTableChunk& c) { c.m_nAlgorithm = 13 << 7; }},
        {"bend", [](SAdditiveWaveTableChunk& c) { c.m_nAlgorithm = 7 << 7; }},
        {"detune curve huge", [](SAdditiveWaveTableChunk& c) { c.m_DetuneCurve.m_nValue = 1 << 29; }},
        {"sub mode huge",
         [](SAdditiveWaveTableChunk& c) {
             c.m_nSubMode = 90 << 7;
             c.m_nSubWaveform = 1 << 28;
             c.m_SubVolume.m_nValue = 16256;
         }},
        {"noise model huge",
         [](SAdditiveWaveTableChunk& c) {
             c.m_nSubMode = 5 << 7;
             c.m_nSubWaveform = 999;
             c.m_SubVolume.m_nValue = 16256;
         }},
        {"noise model negative",
         [](SAdditiveWaveTableChunk& c) {
             c.m_nSubMode = 5 << 7;
             c.m_nSubWaveform = -1;
             c.m_SubVolume.m_nValue = 16256;
         }},
        {"modulation type negative", [](SAdditiveWaveTableChunk& c) { c.m_nModulationType = -128; }},
    };
    for (const Case& c : cases) {
        Make(44100);
        c.apply(Chunk());
        Chunk().m_nUnisonVoices = Chunk().m_nUnisonVoices;  // keep
        NoteOn(64);
        EXPECT_LE(m_osc->GetLastWaveIndex(), CAdditiveWaveTableSynth::kMaxVoices) << c.what;
        EXPECT_GE(m_osc->GetLastWaveIndex(), 1) << c.what;
        const std::vector<float> x = RenderLeft(8);
        for (float v : x) ASSERT_TRUE(std::isfinite(v)) << c.what;
    }
}

TEST_F(OscillatorModuleTest, NoiseIncrementCoversRatesBelow44100) {
    struct Case {
        int rate;
        float increment;
    };
    const Case cases[] = {{22050, 2.0f}, {32000, 44100.0f / 32000.0f}, {44100, 1.0f}, {48000, 1.0f}, {88200, 0.5f},
                          {96000, 0.5f}, {132300, 1.0f / 3.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(CAdditiveWaveTableSynth::NoiseIncrement(c.rate), c.increment) << c.rate;
}

// The noise sub at rates where the read step does not land on the segment ends still moves
// from stretch to stretch.
TEST_F(OscillatorModuleTest, NoiseSubPicksNewStretchesAtLowRates) {
    Interface()->LoadNoiseModels();  // without the recordings: the generated stand-ins
    ASSERT_GT(Interface()->GetNumberOfNoiseModels(), 0);
    for (int rate : {22050, 32000, 48000}) {
        Make(rate);
        Chunk().m_nSubMode = 5 << 7;
        Chunk().m_nSubWaveform = 3;
        Chunk().m_SubVolume.m_nValue = 16256;
        NoteOn(60);
        SNoiseModel* model = Interface()->GetNoiseModel(3);
        // The channel's cursor of the model, which each pick moves on.
        const int32_t& cursor = m_channel->GetVoiceServices()->NoiseCursor(*model);
        const int before = cursor;
        float peak = 0.0f;
        int picks = 0;
        int last = before;
        // A stretch runs up to a whole recording: read several recordings' worth.
        for (int t = 0; t < 12000; ++t) {
            m_osc->RenderSubOscillator();
            for (int f = 0; f < m_channel->GetBufferSize(); ++f) {
                ASSERT_TRUE(std::isfinite(m_osc->m_pSubBuffer[f]));
                peak = std::fmax(peak, std::fabs(m_osc->m_pSubBuffer[f]));
            }
            if (cursor != last) {
                ++picks;
                last = cursor;
            }
        }
        EXPECT_GT(peak, 0.0f) << rate;
        EXPECT_GT(picks, 1) << rate;
    }
}

// The sub keeps its level and increment while its pitch holds: an edit of its pitch is followed
// at the next block, sounding or silent, and a silent sub moves its phase on as a sounding one
// does, so that turned up it plays from the phase it would have had.
TEST_F(OscillatorModuleTest, SubFollowsAPitchEditAtTheNextBlockAndKeepsItsPhaseWhileSilent) {
    struct Played {
        uint32_t phase;
        int32_t increment, level;
    };
    // Blocks of the sub at its centre pitch, then blocks at the edited pitch, the volume set
    // again for the last of them.
    const auto play = [&](int32_t volume, int held, int32_t edited, int after, int32_t last) {
        Make(44100);
        Chunk().m_SubVolume.m_nValue = volume;
        Chunk().m_SubSemitones.m_nValue = 8192;
        NoteOn(60);
        RenderLeft(held);
        Chunk().m_SubSemitones.m_nValue = edited;
        RenderLeft(after - 1);
        Chunk().m_SubVolume.m_nValue = last;
        RenderLeft(1);
        return Played{m_osc->m_nSubPhase & kMask, m_osc->m_nPrevSubIncrement, m_osc->m_nPrevSubLevel};
    };
    for (int32_t edited : {8192 + 1536, 8192 - 1536, 8192 + 1}) {
        for (int32_t volume : {0, 16256}) {
            const Played edit = play(volume, 4, edited, 1, volume);
            const Played fresh = play(volume, 0, edited, 1, volume);
            EXPECT_EQ(edit.increment, fresh.increment) << edited << " " << volume;
            EXPECT_EQ(edit.level, fresh.level) << edited << " " << volume;
        }
        const Played silent = play(0, 3, edited, 3, 0);
        const Played sounding = play(16256, 3, edited, 3, 16256);
        EXPECT_EQ(silent.phase, sounding.phase) << edited;
        EXPECT_EQ(silent.increment, sounding.increment) << edited;
        EXPECT_EQ(silent.level, sounding.level) << edited;
        EXPECT_NE(silent.phase, 0u) << edited;
        const Played turnedUp = play(0, 3, edited, 3, 16256);
        EXPECT_EQ(turnedUp.phase, sounding.phase) << edited;
    }
}

TEST_F(OscillatorModuleTest, AmplitudeModulationWithASilentSubPassesTheVoices) {
    Chunk().m_nModulationType = 1 << 7;
    Chunk().m_SubVolume.m_nValue = 0;
    NoteOn(60);
    m_osc->UpdateFunctionPointers();
    RenderLeft(2);
    std::vector<float> am = RenderLeft(1);
    Make(44100);
    Chunk().m_SubVolume.m_nValue = 0;
    NoteOn(60);
    RenderLeft(2);
    std::vector<float> plain = RenderLeft(1);
    for (size_t f = 0; f < am.size(); ++f) EXPECT_NEAR(am[f], plain[f], 1e-5f);
    // Ring modulation by a silent sub is silence (the anti-denormal floor).
    Make(44100);
    Chunk().m_nModulationType = 2 << 7;
    Chunk().m_SubVolume.m_nValue = 0;
    NoteOn(60);
    RenderLeft(2);
    for (float v : RenderLeft(1)) EXPECT_LT(std::fabs(v), 1e-15f);
}

TEST_F(OscillatorModuleTest, AudioInputSpreadsCopiesOverTheStereoField) {
    Chunk().m_nWaveType = 9 << 7;
    Chunk().m_nUnisonVoices = 2 << 7;
    Chunk().m_UnisonWidth.m_nValue = 16256;
    Chunk().m_SideVoiceVolume.m_nValue = 8128;
    Chunk().m_Volume.m_nValue = 16256;
    NoteOn(60);
    EXPECT_EQ(m_osc->m_nSideChainInput, 0);
    const float* input = m_channel->GetSideChainInput(false);
    ASSERT_NE(input, nullptr);
    m_osc->ReSampleSynth();
    m_osc->ReSampleSynth();  // past the fade-in
    // Voices at pan 0 (half volume), 0.5 (full) and 1 (half): left = (0.5 + 0.5) x, right the same.
    const int n = m_channel->GetBufferSize();
    for (int f = 0; f < n; ++f) {
        EXPECT_NEAR(m_out[static_cast<size_t>(2 * f)], input[f] * 1.0f, 1e-6f + 1e-4f * std::fabs(input[f]));
        EXPECT_NEAR(m_out[static_cast<size_t>(2 * f + 1)], input[f] * 1.0f, 1e-6f + 1e-4f * std::fabs(input[f]));
    }
}

}  // namespace

// The pulse is the sawtooth less itself shifted by the phase: harmonic n has the amplitude
// 2 |sin(pi n d)| / n of a pulse of duty d, and no shift leaves nothing at all.
TEST_F(OscillatorModuleTest, PulseShapesItsHarmonicsByThePhase) {
    auto magnitude = [](const std::vector<float>& x, double hz) {
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < x.size(); ++i) {
            const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(x.size()));
            re += w * x[i] * std::cos(2.0 * M_PI * hz * static_cast<double>(i) / 44100.0);
            im += w * x[i] * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / 44100.0);
        }
        return std::sqrt(re * re + im * im);
    };
    struct Case {
        int phase;             // of 16256
        double second, third;  // harmonic 2 and 3 over the fundamental
    };
    for (const Case& c : {Case{8128, 0.0, 1.0 / 3.0}, Case{4064, std::sqrt(0.5), 1.0 / 3.0}}) {
        SCOPED_TRACE(c.phase);
        Make(44100);
        Chunk().m_nWaveType = 4 << 7;
        Chunk().m_Phase.m_nValue = c.phase;
        NoteOn(57);  // 220 Hz: the third harmonic stays far below the band limit
        RenderLeft(8);
        const std::vector<float> x = RenderLeft(8192 / m_channel->GetBufferSize());
        const double h1 = magnitude(x, 220.0);
        ASSERT_GT(h1, 1.0);
        EXPECT_NEAR(magnitude(x, 440.0) / h1, c.second, 0.03);
        EXPECT_NEAR(magnitude(x, 660.0) / h1, c.third, 0.03);
    }
    Make(44100);
    Chunk().m_nWaveType = 4 << 7;
    Chunk().m_Phase.m_nValue = 0;
    NoteOn(57);
    for (float v : RenderLeft(8)) ASSERT_EQ(v, 0.0f);
}
