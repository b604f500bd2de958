// An oscillator and a filter played over a voice record the test fills itself: no channel, no layer, no voice.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CSweepingFilter2.h"
#include "dsp/oscillators/CAdditiveWaveTableSynth.h"
#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/oscillators/eBasicOscWaveTypes.h"
#include "dsp/voice/CMIDISynth.h"
#include "dsp/voice/SVoiceContext.h"
#include "foundation/SMidiMessage.h"
#include "foundation/VoiceChunks.h"
#include "tests/dsp/EffectTestSupport.h"

namespace {

using effecttest::kHostRate;

constexpr int kTick = 256;
constexpr int kTicks = 32;
constexpr int kFrames = kTick * kTicks;

// What a graph would fill for its modules at the host rate without oversampling: the tick, the
// positioned filter tables of factor 1, the waveforms and silent sources.
SVoiceContext RecordFor(CWaveTableManager* waves) {
    SVoiceContext v;
    v.m_nTickLength = kTick;
    v.m_nOverSampleFactor = 1;
    v.m_pTangentTable = CSynthTables::TangentTable.Get() + 1536;
    v.m_pZdfTangentTable = CSynthTables::ZDFTangentTable.Get() + 3072;
    v.m_pZdfTangentTable2 = CSynthTables::ZDFTangentTable2.Get() + 3072;
    v.m_pZdfTangentTableG2 = CSynthTables::ZDFTangentTableG2.Get() + 3072;
    v.m_pZdfTangentTableG3 = CSynthTables::ZDFTangentTableG3.Get() + 3072;
    v.m_pZdfTangentTableG4 = CSynthTables::ZDFTangentTableG4.Get() + 3072;
    v.m_pZdfResonanceScalingTable = CSynthTables::ZDFResonanceScalingTable.Get() + 3456;
    v.m_pWaveTables = waves;
    v.m_pModulators = CMIDISynth::SilentModulators();
    return v;
}

SMidiMessage NoteOn(int note) {
    SMidiMessage m{};
    m.status = 0x90;
    m.data.voice.NoteNumber = static_cast<uint8_t>(note);
    m.data.voice.NoteVelocity = 100;
    m.arpeggiatorStep = -1;
    return m;
}

class VoiceModuleOnARecordTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { effecttest::BuildTablesForHostRate(); }

    void SetUp() override {
        // The built-in waveforms alone: a manager without a host reads no folder.
        m_pWaves = std::make_unique<CWaveTableManager>(nullptr);
        m_Record = RecordFor(m_pWaves.get());

        m_Oscillator.m_nWaveType = eBasicOscWaveSine << 7;
        m_Oscillator.m_Volume.m_nValue = 16256;
        m_Oscillator.m_CoarseTune.m_nValue = 8192;
        m_Oscillator.m_FineTune.m_nValue = 8192;
        m_Oscillator.m_KeyTrackCentre.m_nValue = 7680;
        m_Oscillator.m_KeyTrackAmount.m_nValue = 16256;
        m_Oscillator.m_Pan.m_nValue = 8192;
        m_pOscillator = std::make_unique<CAdditiveWaveTableSynth>(kHostRate, nullptr, nullptr, nullptr, nullptr);
        m_pOscillator->AttachVoiceContext(&m_Record);
        m_pOscillator->SetSynthParameters(&m_Oscillator.m_Header);
        m_OscillatorOut.assign(2 * CAdditiveWaveTableSynth::kBufferFrames, 0.0f);
        m_pOscillator->SetOutputBuffer(m_OscillatorOut.data(), false);

        // A four-pole ladder low-pass, no key tracking, unity gain.
        m_Filter.m_nType = 1 * 128;
        m_Filter.m_Cutoff.m_nValue = 8128;
        m_Filter.m_Gain.m_nValue = 8128;
        m_pFilter = std::make_unique<CSweepingFilter2>(kHostRate, nullptr, nullptr, nullptr, nullptr);
        m_pFilter->AttachVoiceContext(&m_Record);
        m_pFilter->SetSynthParameters(&m_Filter.m_Header);
        m_FilterOut.assign(2 * CAdditiveWaveTableSynth::kBufferFrames, 0.0f);
        m_pFilter->SetOutputBuffer(m_FilterOut.data(), false);
        ASSERT_TRUE(m_pFilter->ConnectInput(m_pOscillator.get(), 1));
    }

    void TearDown() override {
        m_pFilter.reset();
        m_pOscillator.reset();
        m_pWaves.reset();
    }

    // Plays note, the oscillator alone or into the filter, for kTicks ticks; the left channel of
    // the last module (the right one in m_Right).
    std::vector<float> Play(int note, bool filtered) {
        SMidiMessage on = NoteOn(note);
        m_pOscillator->ProcessMidiMessage(on);
        m_pOscillator->UpdateDiscreteParameters();
        m_pOscillator->UpdateFunctionPointers();
        SMidiMessage again = NoteOn(note);
        m_pFilter->ProcessMidiMessage(again);
        m_pFilter->UpdateDiscreteParameters();
        m_pFilter->UpdateFunctionPointers();
        const std::vector<float>& out = filtered ? m_FilterOut : m_OscillatorOut;
        std::vector<float> left;
        m_Right.clear();
        for (int t = 0; t < kTicks; ++t) {
            m_pOscillator->ReSampleSynth();
            if (filtered) m_pFilter->ReSampleSynth();
            for (int f = 0; f < kTick; ++f) {
                left.push_back(out[static_cast<size_t>(2 * f)]);
                m_Right.push_back(out[static_cast<size_t>(2 * f + 1)]);
            }
        }
        return left;
    }

    // Hertz from the rising zero crossings after the first quarter (the start has settled),
    // interpolated between the samples around each crossing.
    static double Pitch(const std::vector<float>& x) {
        double first = -1.0, last = -1.0;
        int crossings = 0;
        for (size_t i = x.size() / 4; i + 1 < x.size(); ++i) {
            if (x[i] < 0.0f && x[i + 1] >= 0.0f) {
                const double at = static_cast<double>(i) + x[i] / (x[i] - x[i + 1]);
                if (first < 0.0) first = at;
                last = at;
                ++crossings;
            }
        }
        return crossings > 1 ? (crossings - 1) * kHostRate / (last - first) : 0.0;
    }

    // The peak after the first quarter.
    static float Level(const std::vector<float>& x) { return effecttest::Peak(x, x.size() / 4); }

    std::unique_ptr<CWaveTableManager> m_pWaves;
    SVoiceContext m_Record;
    SAdditiveWaveTableChunk m_Oscillator;
    SSweepingFilterChunk m_Filter;
    std::unique_ptr<CAdditiveWaveTableSynth> m_pOscillator;
    std::unique_ptr<CSweepingFilter2> m_pFilter;
    std::vector<float> m_OscillatorOut, m_FilterOut, m_Right;
};

// The note's pitch, moved by the record's tuning offset and pitch bend, at a level that follows
// the volume, the same on both sides of a centred voice.
TEST_F(VoiceModuleOnARecordTest, OscillatorPlaysTheNoteTheRecordTunes) {
    const struct {
        int note;
        int32_t tuningOffset;  // 1/2048 semitone
        int bend;              // 1/128 semitone
        int32_t volume;
        double hertz;
    } cases[] = {
        {69, 0, 0, 16256, 440.0},
        {57, 0, 0, 16256, 220.0},
        {81, 0, 0, 8128, 880.0},
        {69, 12 * 2048, 0, 16256, 880.0},
        {69, -1024, 0, 8128, 440.0 * std::pow(2.0, -0.5 / 12.0)},
        {69, 0, 2 * 128, 16256, 440.0 * std::pow(2.0, 2.0 / 12.0)},
    };
    const float full = Level(Play(69, false));
    ASSERT_GT(full, 0.1f);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "note " << c.note << " offset " << c.tuningOffset << " bend " << c.bend);
        m_Record.m_nTuningOffset = c.tuningOffset;
        m_Record.m_nPitchBendSemitones = c.bend;
        m_Oscillator.m_Volume.m_nValue = c.volume;
        const std::vector<float> left = Play(c.note, false);
        EXPECT_NEAR(Pitch(left), c.hertz, c.hertz * 0.002);
        EXPECT_NEAR(Level(left), full * static_cast<float>(c.volume) / 16256.0f, 0.01f * full);
        EXPECT_NEAR(Level(m_Right), Level(left), 0.01f * full);
    }
}

// The low-pass passes a note far below its cutoff and takes a note far above it down by more
// than 40 dB; the pitch passes unchanged.
// What the oscillator holds between blocks goes back when it goes, to the manager it took it from
// while that exists; a manager that went first is not touched, nor is one made since, which the
// record may name by then.
TEST_F(VoiceModuleOnARecordTest, OscillatorGivesItsTablesBackOnlyToTheManagerTheyCameFrom) {
    const auto counts = [](const CWaveTableManager& manager) {
        std::vector<int> c;
        for (int i = 0; i < manager.GetNumberOfWavetables(); ++i)
            c.push_back(manager.GetWavetable(i)->GetReferenceCount());
        return c;
    };
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "its manager went first" : "its manager is there");
        auto own = std::make_unique<CWaveTableManager>(nullptr);
        const std::vector<int> before = counts(*own);
        SVoiceContext record = RecordFor(own.get());
        std::unique_ptr<CWaveTableManager> since;
        std::vector<int> sinceBefore;
        {
            CAdditiveWaveTableSynth oscillator(kHostRate, nullptr, nullptr, nullptr, nullptr);
            oscillator.AttachVoiceContext(&record);
            oscillator.SetSynthParameters(&m_Oscillator.m_Header);
            std::vector<float> out(2 * CAdditiveWaveTableSynth::kBufferFrames, 0.0f);
            oscillator.SetOutputBuffer(out.data(), false);
            SMidiMessage on = NoteOn(69);
            oscillator.ProcessMidiMessage(on);
            oscillator.UpdateDiscreteParameters();
            oscillator.UpdateFunctionPointers();
            for (int t = 0; t < 4; ++t) oscillator.ReSampleSynth();
            ASSERT_NE(counts(*own), before) << "the oscillator holds the table it plays";
            if (gone) {
                own.reset();
                since = std::make_unique<CWaveTableManager>(nullptr);
                sinceBefore = counts(*since);
                record.m_pWaveTables = since.get();
            }
        }
        if (gone) {
            EXPECT_EQ(counts(*since), sinceBefore) << "a manager made since keeps its own";
        } else {
            EXPECT_EQ(counts(*own), before);
        }
    }
}

TEST_F(VoiceModuleOnARecordTest, FilterAttenuatesAboveItsCutoff) {
    const std::vector<float> lowDry = Play(33, false);
    const std::vector<float> lowWet = Play(33, true);
    const std::vector<float> highDry = Play(105, false);
    const std::vector<float> highWet = Play(105, true);
    const double pass = 20.0 * std::log10(Level(lowWet) / Level(lowDry));
    const double stop = 20.0 * std::log10(Level(highWet) / Level(highDry));
    EXPECT_GT(pass, -3.0);
    EXPECT_LT(stop, -40.0);
    EXPECT_NEAR(Pitch(lowWet), 55.0, 0.2);
}

}  // namespace
