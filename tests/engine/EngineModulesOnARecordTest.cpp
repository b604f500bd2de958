// The envelope, the LFO and the arpeggiator played over a voice record the test fills itself: no channel, no layer, no voice.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "dsp/core/CSynthTables.h"
#include "dsp/voice/CMIDISynth.h"
#include "dsp/voice/IVoiceServices.h"
#include "dsp/voice/SAnalogEnvelopeModel.h"
#include "dsp/voice/SVoiceContext.h"
#include "engine/CADSREnvelopeGenerator.h"
#include "engine/CAREnvelopeGenerator.h"
#include "engine/CArpeggiator.h"
#include "engine/CLFO.h"
#include "engine/MidiPacket.h"
#include "foundation/SMidiMessage.h"
#include "foundation/VoiceChunks.h"

namespace {

constexpr int kEngineRate = 44100;

// The channel as the modules reach it: seeds from a fixed list, whose draws it counts, one analog
// envelope model and a velocity curve that halves; no noise recordings, no worker.
class CListedServices final : public IVoiceServices {
public:
    static constexpr uint32_t kSeeds[] = {0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u, 0xA54FF53Au};

    CListedServices() {
        std::memset(&m_Model, 0, sizeof(m_Model));
        m_Model.m_nTableSize = SAnalogEnvelopeModel::kTableSize;
    }
    const float* NextDenormalNoise(int) override { return m_fQuiet; }
    uint32_t NextRandomSeed() override { return kSeeds[m_nDraws++ % std::size(kSeeds)]; }
    bool RequestWaveResourceLoad(int, int) override { return false; }
    int CountNoiseModels(bool) const override { return 0; }
    SNoiseModel* GetNoiseModel(int, bool) override { return nullptr; }
    int32_t& NoiseCursor(const SNoiseModel&) override { return m_nCursor; }
    const SAnalogEnvelopeModel* GetAnalogEnvelopeModel(int index) const override {
        return index == 0 ? &m_Model : nullptr;
    }
    short ShapeVelocity(short velocity) const override { return static_cast<short>(velocity / 2); }

    int m_nDraws = 0;
    SAnalogEnvelopeModel m_Model;

private:
    float m_fQuiet[4] = {};
    int32_t m_nCursor = -1;
};

// What a graph would fill for its modules: the tick, the factor, the host's tempo, silent
// sources and the services.
SVoiceContext RecordFor(IVoiceServices* services, int tick, int factor, float beatsPerMinute) {
    SVoiceContext v;
    v.m_nTickLength = tick;
    v.m_nOverSampleFactor = factor;
    v.m_fBeatsPerSecond = beatsPerMinute / 60.0f;
    v.m_fSamplesPerBeat = static_cast<float>(kEngineRate * factor) / v.m_fBeatsPerSecond;
    v.m_pModulators = CMIDISynth::SilentModulators();
    v.m_pServices = services;
    return v;
}

SMidiMessage NoteOn() {
    SMidiMessage m{};
    m.status = 0x90;
    m.data.voice.NoteNumber = 60;
    m.data.voice.NoteVelocity = 100;
    m.arpeggiatorStep = -1;
    return m;
}

void Start(CMIDISynth& module) {
    SMidiMessage on = NoteOn();
    module.ProcessMidiMessage(on);
    module.UpdateFunctionPointers();
}

class EngineModulesOnARecordTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        CSynthTables::InitializeStaticTables();
        CSynthTables::CalculateEnvelopeDurations(kEngineRate, 1.0f, 11000.0f);
    }

    // An envelope over the record, its value landing in m_fOut: full amount, an attack to the
    // top of time value attack, a decay to half of time value decay.
    std::unique_ptr<CADSREnvelopeGenerator> Envelope(const SVoiceContext& record, bool tempoSync, int32_t attack,
                                                     int32_t decay) {
        m_Envelopes.push_back(std::make_unique<SADSREnvelopeGeneratorChunk>());
        SADSREnvelopeGeneratorChunk& c = *m_Envelopes.back();
        c.m_Amount.m_nValue = 16256;
        c.m_nTempoSync = tempoSync ? 1 : 0;
        c.m_Stages[0].m_Level.m_nValue = 16256;
        c.m_Stages[0].m_Time.m_nValue = attack;
        c.m_Stages[1].m_Level.m_nValue = 8128;
        c.m_Stages[1].m_Time.m_nValue = decay;
        auto e = std::make_unique<CADSREnvelopeGenerator>(kEngineRate, nullptr, nullptr, nullptr, nullptr, &m_fOut, 14);
        e->AttachVoiceContext(&record);
        e->SetSynthParameters(&c.m_Header);
        return e;
    }

    // The ticks an envelope's attack lasts: until it enters its decay.
    static int AttackTicks(CADSREnvelopeGenerator& e) {
        Start(e);
        int ticks = 0;
        while (e.GetSection() == 0 && ticks < 1000000) {
            e.ReSampleSynth();
            ++ticks;
        }
        return ticks;
    }

    // A tempo-synced LFO of trigger type 2 at its top rate, one cycle a beat, over the record;
    // its value lands in m_fOut.
    std::unique_ptr<CLFO> Lfo(const SVoiceContext& record, int triggerType) {
        m_Lfos.push_back(std::make_unique<SLFO2Chunk>());
        SLFO2Chunk& c = *m_Lfos.back();
        c.m_Amount.m_nValue = 16256;
        c.m_Rate.m_nValue = 16256;
        c.m_nTempoSync = 1;
        c.m_nBeatMultiplier = 4 * 128;  // 2^0
        c.m_nTriggerType = triggerType * 128;
        c.m_Envelope.m_Stages[2].m_Level.m_nValue = 16256;
        auto l = std::make_unique<CLFO>(0, kEngineRate, nullptr, nullptr, nullptr, nullptr, &m_fOut, 12);
        l->AttachVoiceContext(&record);
        l->SetSynthParameters(&c.m_Header);
        return l;
    }

    // The newest module's record.
    SADSREnvelopeGeneratorChunk& EnvelopeChunk() { return *m_Envelopes.back(); }
    SLFO2Chunk& LfoChunk() { return *m_Lfos.back(); }

    CListedServices m_Services;
    // One record per module made, kept while the test runs.
    std::vector<std::unique_ptr<SADSREnvelopeGeneratorChunk>> m_Envelopes;
    std::vector<std::unique_ptr<SLFO2Chunk>> m_Lfos;
    float m_fOut = -1.0f;
};

// A tempo-synced attack of time step n lasts (n + 1) / 16 of the record's beat, in whole ticks,
// and ends at its level exactly; the decay then starts from there.
TEST_F(EngineModulesOnARecordTest, ASyncedAttackLastsItsShareOfTheRecordsBeat) {
    const struct {
        float beatsPerMinute;
        int factor, tick, step;
    } cases[] = {{60.0f, 1, 32, 15}, {120.0f, 1, 32, 15}, {120.0f, 1, 64, 7}, {60.0f, 2, 64, 15}, {90.0f, 4, 128, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.beatsPerMinute << " BPM, factor " << c.factor << ", tick " << c.tick << ", step " << c.step);
        const SVoiceContext record = RecordFor(&m_Services, c.tick, c.factor, c.beatsPerMinute);
        auto e = Envelope(record, true, c.step * 128, 8 * 128);
        const double frames = kEngineRate * c.factor * 60.0 / c.beatsPerMinute * (c.step + 1) / 16.0;
        EXPECT_EQ(AttackTicks(*e), static_cast<int>(frames / c.tick));
        e->ReSampleSynth();
        EXPECT_EQ(e->GetSection(), 1);
        EXPECT_EQ(e->GetCurrentValue(), 1.0f);
        EXPECT_EQ(m_fOut, 1.0f);
    }
}

// An attack that is not synced lasts the same host time at every oversampling factor: twice the
// factor at the same tick is twice the ticks (within the one the whole ticks round off), twice
// the factor at twice the tick the same ticks.
TEST_F(EngineModulesOnARecordTest, AFreeAttackLastsItsTimeAtEveryFactor) {
    for (const int32_t time : {40 * 128, 70 * 128, 100 * 128}) {
        SCOPED_TRACE(time);
        const SVoiceContext one = RecordFor(&m_Services, 32, 1, 120.0f);
        const SVoiceContext twiceTicks = RecordFor(&m_Services, 32, 2, 120.0f);
        const SVoiceContext twiceLength = RecordFor(&m_Services, 64, 2, 120.0f);
        const int base = AttackTicks(*Envelope(one, false, time, 0));
        ASSERT_GT(base, 10);
        const int doubled = AttackTicks(*Envelope(twiceTicks, false, time, 0));
        EXPECT_GE(doubled, 2 * base);
        EXPECT_LE(doubled, 2 * base + 1);
        EXPECT_EQ(AttackTicks(*Envelope(twiceLength, false, time, 0)), base);
    }
}

// The analog model an envelope plays is the one the services give for its selector; a selector
// past the services' models, or no services, plays the digital curves.
TEST_F(EngineModulesOnARecordTest, TheAnalogModelComesFromTheServices) {
    const SVoiceContext record = RecordFor(&m_Services, 32, 1, 120.0f);
    const SVoiceContext alone = RecordFor(nullptr, 32, 1, 120.0f);
    const struct {
        const SVoiceContext* record;
        int32_t selector;
        const SAnalogEnvelopeModel* model;
    } cases[] = {{&record, 1 * 128, &m_Services.m_Model},
                 {&record, 2 * 128, nullptr},
                 {&record, 0, nullptr},
                 {&alone, 1 * 128, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selector);
        auto e = Envelope(*c.record, false, 0, 0);
        EnvelopeChunk().m_nModel = c.selector;
        Start(*e);
        EXPECT_EQ(e->GetAnalogModel(), c.model);
        EXPECT_EQ(e->IsAnalog(), c.model != nullptr);
    }
}

// At its top synced rate the LFO's phase wraps once a beat of the record's tempo: at the first
// tick past the beat's frames, whatever the tick and the rate.
TEST_F(EngineModulesOnARecordTest, ASyncedLfoCyclesOnceABeatOfTheRecordsTempo) {
    const struct {
        float beatsPerMinute;
        int tick;
    } cases[] = {{120.0f, 32}, {90.0f, 32}, {60.0f, 64}, {150.0f, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.beatsPerMinute << " BPM, tick " << c.tick);
        const SVoiceContext record = RecordFor(&m_Services, c.tick, 1, c.beatsPerMinute);
        auto l = Lfo(record, 2);
        Start(*l);
        const int beatTicks = static_cast<int>(std::ceil(record.m_fSamplesPerBeat / static_cast<float>(c.tick)));
        int wrappedAt = -1;
        int32_t previous = l->GetPhase();
        for (int t = 1; t <= 2 * beatTicks && wrappedAt < 0; ++t) {
            l->ReSampleSynth();
            if (l->GetPhase() < previous) wrappedAt = t;
            previous = l->GetPhase();
        }
        EXPECT_EQ(wrappedAt, beatTicks);
    }
}

// The LFO seeds its random part from the channel's generator through the services, one draw a
// note; a type-3 LFO also takes its start phase from the next draw. Without services it draws
// nothing and starts at phase 0.
TEST_F(EngineModulesOnARecordTest, AnLfoDrawsItsSeedsThroughTheServices) {
    const SVoiceContext record = RecordFor(&m_Services, 32, 1, 120.0f);
    auto free = Lfo(record, 2);
    Start(*free);
    EXPECT_EQ(m_Services.m_nDraws, 1);
    EXPECT_EQ(free->GetPhase(), 0);

    auto spread = Lfo(record, 3);
    Start(*spread);
    EXPECT_EQ(m_Services.m_nDraws, 3);
    EXPECT_EQ(spread->GetPhase(), static_cast<int32_t>((CListedServices::kSeeds[2] & 0x7FFu) << 16));

    const SVoiceContext alone = RecordFor(nullptr, 32, 1, 120.0f);
    auto quiet = Lfo(alone, 3);
    Start(*quiet);
    EXPECT_EQ(quiet->GetPhase(), 0);
    EXPECT_EQ(m_Services.m_nDraws, 3);
}

// The LFO's own envelope reads the LFO's record: its fade-in lasts the same host time at twice
// the factor and twice the tick, and twice the ticks at twice the factor alone.
TEST_F(EngineModulesOnARecordTest, TheLfosFadeInFollowsTheLfosRecord) {
    auto fadeTicks = [this](const SVoiceContext& record) {
        auto l = Lfo(record, 2);
        LfoChunk().m_Envelope.m_Stages[1].m_Time.m_nValue = 40 * 128;
        Start(*l);
        int ticks = 0;
        while (!l->GetEnvelope()->IsHolding() && ticks < 1000000) {
            l->ReSampleSynth();
            ++ticks;
        }
        EXPECT_EQ(l->GetEnvelope()->GetSection(), 2);
        return ticks;
    };
    const int base = fadeTicks(RecordFor(&m_Services, 32, 1, 120.0f));
    ASSERT_GT(base, 10);
    const int doubled = fadeTicks(RecordFor(&m_Services, 32, 2, 120.0f));
    EXPECT_GE(doubled, 2 * base - 1);
    EXPECT_LE(doubled, 2 * base + 1);
    EXPECT_EQ(fadeTicks(RecordFor(&m_Services, 64, 2, 120.0f)), base);
}

// The arpeggiator steps by the record's beat (a step a beat at rate 3), from the first key on,
// and plays each key at the velocity the services' curve makes of it; without services a key
// plays as it came.
TEST_F(EngineModulesOnARecordTest, TheArpeggiatorStepsByTheRecordsBeatAtTheServicesVelocities) {
    const struct {
        float beatsPerMinute;
        IVoiceServices* services;
        int velocity;
    } cases[] = {{80.0f, &m_Services, 50}, {120.0f, &m_Services, 50}, {100.0f, nullptr, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.beatsPerMinute);
        const SVoiceContext record = RecordFor(c.services, 64, 1, c.beatsPerMinute);
        SArpeggiatorChunk chunk;
        chunk.m_nMode = static_cast<int32_t>(EArpeggiatorMode::kUp) << 7;
        chunk.m_nPatternLength = 31 << 7;
        chunk.m_nRate = 3 << 7;
        chunk.m_nVelocityMode = 1 << 7;  // the played velocity
        chunk.m_Gate.m_nValue = 8128;
        CArpeggiator arpeggiator(kEngineRate, &record, &chunk);
        arpeggiator.SetBufferSize(64, 512);
        MidiPacket keys[2] = {};
        for (int k = 0; k < 2; ++k) {
            keys[k].status = 0x90;
            keys[k].data1 = static_cast<uint8_t>(60 + 4 * k);
            keys[k].data2 = 100;
        }
        const int beat = static_cast<int>(record.m_fSamplesPerBeat);
        std::vector<int64_t> times;
        std::vector<int> notes;
        SMidiMessage out[64];
        for (int64_t block = 0; block * 512 < 2 * beat + 512; ++block) {
            int n = 0;
            arpeggiator.DoArpeggiator(block == 0 ? keys : nullptr, block == 0 ? 2 : 0, out, &n, 64);
            for (int i = 0; i < n; ++i) {
                if ((out[i].status & 0xF0) != 0x90 || out[i].data.voice.NoteVelocity == 0) continue;
                times.push_back(block * 512 + out[i].timeStamp);
                notes.push_back(out[i].data.voice.NoteNumber);
                EXPECT_EQ(out[i].data.voice.NoteVelocity, c.velocity);
            }
        }
        EXPECT_EQ(times, (std::vector<int64_t>{0, beat, 2 * beat}));
        EXPECT_EQ(notes, (std::vector<int>{60, 64, 60}));
    }
}

}  // namespace
