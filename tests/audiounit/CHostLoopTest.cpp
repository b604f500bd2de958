// The shared host loop against a unit that records what each render call hands it: events by call, in order, and the transport and musical context at the call's time.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audiounit/CHostLoop.h"

namespace {

// One render call as the unit saw it.
struct SeenCall {
    int64_t start = 0;
    uint32_t frames = 0;
    std::vector<int64_t> eventTimes;
    std::vector<uint8_t> eventData;  // the MIDI events' first data byte, in list order
    bool hasTransport = false;
    AUHostTransportStateFlags flags = 0;
    double samplePosition = -1.0;
    double tempo = 0.0, numerator = 0.0, beat = 0.0, downbeat = 0.0;
    NSInteger denominator = 0, toNextBeat = -1;
};

class RecordingUnit : public AUAudioUnit {
public:
    std::vector<SeenCall> calls;

    AUInternalRenderBlock internalRenderBlock() override {
        return [this](AudioUnitRenderActionFlags*, const AudioTimeStamp* timestamp, AUAudioFrameCount frames, NSInteger,
                      AudioBufferList*, const AURenderEvent* events, const AURenderPullInputBlock*) {
            SeenCall call;
            call.start = static_cast<int64_t>(timestamp->mSampleTime);
            call.frames = frames;
            for (const AURenderEvent* e = events; e != nullptr; e = e->head.next) {
                call.eventTimes.push_back(e->head.eventSampleTime);
                call.eventData.push_back(e->MIDI.data[1]);
            }
            call.hasTransport = static_cast<bool>(transportStateBlock());
            if (call.hasTransport) {
                double cycleStart = 0.0, cycleEnd = 0.0;
                transportStateBlock()(&call.flags, &call.samplePosition, &cycleStart, &cycleEnd);
                musicalContextBlock()(&call.tempo, &call.numerator, &call.denominator, &call.beat, &call.toNextBeat,
                                      &call.downbeat);
            }
            calls.push_back(call);
            return noErr;
        };
    }
};

class HostLoopTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_unit.allocateRenderResourcesAndReturnError(nullptr)); }

    // Calls of the given lengths from start on.
    void Play(CHostLoop& loop, int64_t start, const std::vector<uint32_t>& blocks) {
        auto output = AllocateAudioBufferList(2);
        for (uint32_t frames : blocks) {
            CHostLoop::PrepareStereoOutput(*output, frames, nullptr, nullptr);
            ASSERT_EQ(loop.Render(start, frames, *output, nullptr), noErr);
            start += frames;
        }
    }
    static SHostEvent Note(int64_t time, uint8_t key) {
        return SHostEvent{time, MakeMIDIRenderEvent(time, 0x90, key, 100)};
    }

    RecordingUnit m_unit;
};

TEST_F(HostLoopTest, EachEventGoesToTheCallThatHoldsItsTimeInListOrder) {
    struct Case {
        const char* what;
        std::vector<SHostEvent> events;
        std::vector<std::vector<uint8_t>> keysByCall;  // calls of 100, 37, 1 and 62 frames from sample 50
    };
    const Case cases[] = {
        {"in time order, with one event already past and one after the last call",
         {Note(10, 1), Note(50, 2), Note(149, 3), Note(150, 4), Note(150, 5), Note(187, 6), Note(249, 7), Note(250, 8)},
         {{2, 3}, {4, 5}, {6}, {7}}},
        {"out of time order: still by call, in the list's order within a call",
         {Note(200, 1), Note(60, 2), Note(55, 3), Note(187, 4), Note(10, 5), Note(120, 6)},
         {{2, 3, 6}, {}, {4}, {1}}},
        {"no events", {}, {{}, {}, {}, {}}},
    };
    for (const Case& c : cases) {
        m_unit.calls.clear();
        CHostLoop loop(m_unit);
        loop.SetEvents(c.events);
        Play(loop, 50, {100, 37, 1, 62});
        ASSERT_EQ(m_unit.calls.size(), c.keysByCall.size()) << c.what;
        for (size_t i = 0; i < c.keysByCall.size(); ++i) {
            const SeenCall& call = m_unit.calls[i];
            EXPECT_EQ(call.eventData, c.keysByCall[i]) << c.what << ", call " << i;
            for (int64_t time : call.eventTimes) {
                EXPECT_GE(time, call.start) << c.what;
                EXPECT_LT(time, call.start + call.frames) << c.what;
            }
        }
    }
}

TEST_F(HostLoopTest, NewEventsStartTheScanAfresh) {
    CHostLoop loop(m_unit);
    loop.SetEvents({Note(5, 1), Note(300, 2)});
    Play(loop, 0, {100, 100, 100});
    loop.SetEvents({Note(310, 3), Note(10, 4)});
    Play(loop, 300, {100});
    ASSERT_EQ(m_unit.calls.size(), 4u);
    EXPECT_EQ(m_unit.calls[0].eventData, std::vector<uint8_t>{1});
    EXPECT_TRUE(m_unit.calls[2].eventData.empty());
    // The first list's event at 300 is gone with it.
    EXPECT_EQ(m_unit.calls[3].eventData, std::vector<uint8_t>{3});
}

TEST_F(HostLoopTest, TheTransportMovesWithTheCallsAndTheTempoMapGivesTheMusicalContext) {
    CHostLoop loop(m_unit);
    Play(loop, 0, {64});
    EXPECT_FALSE(m_unit.calls.back().hasTransport);  // none until the host installs it

    // 120 BPM in 3/4 from the start: two quarter notes a second.
    loop.InstallTransport(
        m_unit,
        [](double seconds) {
            return SMusicalPosition{120.0, 3, 4, seconds * 2.0};
        },
        44100.0);
    m_unit.calls.clear();
    for (int64_t start : {22050, 33075, 99225}) Play(loop, start, {64});
    ASSERT_EQ(m_unit.calls.size(), 3u);
    struct Expected {
        AUHostTransportStateFlags flags;
        double samplePosition, beat, downbeat;
        NSInteger toNextBeat;
    };
    const Expected expected[] = {
        // The first call after installing reports a change; on a beat, the next is 0 frames away.
        {AUHostTransportStateMoving | AUHostTransportStateChanged, 22050.0, 1.0, 0.0, 0},
        // Half a beat on: the next beat in a quarter second; the bar of three beats starts at 0.
        {AUHostTransportStateMoving, 33075.0, 1.5, 0.0, 11025},
        {AUHostTransportStateMoving, 99225.0, 4.5, 3.0, 11025},
    };
    for (size_t i = 0; i < 3; ++i) {
        const SeenCall& call = m_unit.calls[i];
        EXPECT_EQ(call.flags, expected[i].flags) << i;
        EXPECT_EQ(call.samplePosition, expected[i].samplePosition) << i;
        EXPECT_EQ(call.tempo, 120.0) << i;
        EXPECT_EQ(call.numerator, 3.0) << i;
        EXPECT_EQ(call.denominator, 4) << i;
        EXPECT_DOUBLE_EQ(call.beat, expected[i].beat) << i;
        EXPECT_DOUBLE_EQ(call.downbeat, expected[i].downbeat) << i;
        EXPECT_EQ(call.toNextBeat, expected[i].toNextBeat) << i;
    }
}

}  // namespace
