// The effect's input pull, the MIDI output through the host's block, and the MIDI log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/CChannelInterface.h"
#include "engine/CEngineInterface.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CMasterChunk.h"
#include "foundation/CParameterMetadata.h"
#include "tests/audiounit/StandInHost.h"

namespace {

using hosttest::Midi;
using hosttest::Parameter;
using hosttest::StandInHost;

float Sine(int64_t n) {
    return 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 330.0 * static_cast<double>(n) / 44100.0));
}

// The host address of the first oscillator's wave type, whose step 9 is "Audio In Left".
AUParameterAddress WaveTypeAddress() {
    CParameterMetadata* metadata = CParameterMetadata::GetInstance();
    return static_cast<AUParameterAddress>(
        metadata->GetHostParameterIndex(metadata->GetMasterChunk()->GetParameterIndex("o1t1")));
}

// The engine hears its input through an oscillator in audio-input mode: with that and no insert
// effect active, the effect's own key and then a held note pass the input to both outputs, at
// its pitch and shape.
TEST(EffectTest, WithNoEffectActiveTheInputPassesThrough) {
    StandInHost host(true);
    host.input = Sine;
    CParameterMetadata* metadata = CParameterMetadata::GetInstance();
    const AUParameterAddress waveType = WaveTypeAddress();
    ASSERT_LT(waveType, 0x7FFFFFFF);
    ASSERT_EQ(host.Render(44100, {512}, {Parameter(0, waveType, 9.0f), Midi(2048, 0x90, 60, 127)}), noErr);
    EXPECT_EQ(LivePresetInterface(host.Unit().getPreset())
                  ->GetParameterFloatValue(metadata->GetInternalParameterIndex(static_cast<int>(waveType))),
              9.0f);
    // Before the host's note, the effect's own key plays the input (the queues' silence first).
    EXPECT_LT(hosttest::Rms(host.left, 0, static_cast<size_t>(host.Unit().latencyFrames())), 1e-4);
    EXPECT_GT(hosttest::Rms(host.left, 1000, 1900), 0.1);
    std::vector<float> input(host.left.size());
    for (size_t i = 0; i < input.size(); ++i) input[i] = Sine(static_cast<int64_t>(i));
    const size_t from = 22050, to = 44100;
    const double in = hosttest::Rms(input, from, to);
    for (const std::vector<float>* out : {&host.left, &host.right}) {
        const double level = hosttest::Rms(*out, from, to);
        EXPECT_GT(level, 0.1 * in);
        EXPECT_LT(level, 2.0 * in);
        EXPECT_NEAR(hosttest::PeakFrequency(*out, from, to, 320.0, 340.0, 44100.0), 330.0, 0.5);
        // The same waveform up to a gain and a delay of the unit's latency and a few frames more:
        // the best correlation is near 1.
        const size_t latency = static_cast<size_t>(host.Unit().latencyFrames());
        double best = 0.0;
        for (size_t lag = latency; lag < latency + 64; ++lag) {
            double xy = 0.0, xx = 0.0, yy = 0.0;
            for (size_t i = from; i < to; ++i) {
                xy += static_cast<double>((*out)[i]) * input[i - lag];
                xx += static_cast<double>(input[i - lag]) * input[i - lag];
                yy += static_cast<double>((*out)[i]) * (*out)[i];
            }
            best = std::max(best, xy / std::sqrt(xx * yy));
        }
        EXPECT_GT(best, 0.98);
    }
}

// Hosts split their cycles where automation moves, so any length reaches the effect: whatever the
// lengths, the input reaches the engine and the output is the one of whole engine blocks, frame
// for frame, the notes (on and off the sub-block grid) included.
TEST(EffectTest, EveryHostLengthGivesTheOutputOfWholeEngineBlocks) {
    hosttest::PrepareProcess();  // the parameter definitions come with the engine
    const std::vector<std::vector<uint32_t>> blockings = {{256}, {1}, {64}, {1024}, {37, 129, 7, 1000, 3}, {4096}};
    uint32_t noise = 99;
    std::vector<float> input(30000);
    for (size_t i = 0; i < input.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        input[i] =
            Sine(static_cast<int64_t>(i)) + static_cast<float>(static_cast<int32_t>(noise)) / 2147483648.0f * 0.1f;
    }
    const std::vector<hosttest::HostEvent> events = {Parameter(0, WaveTypeAddress(), 9.0f), Midi(1000, 0x90, 60, 127),
                                                     Midi(5013, 0x90, 67, 90), Midi(20007, 0x80, 60, 0)};
    std::vector<float> reference;
    for (const std::vector<uint32_t>& blocks : blockings) {
        SCOPED_TRACE("blocks of " + std::to_string(blocks[0]));
        StandInHost host(true);
        host.input = [&input](int64_t n) { return n < static_cast<int64_t>(input.size()) ? input[n] : 0.0f; };
        ASSERT_EQ(host.Render(static_cast<int64_t>(input.size()), blocks, events), noErr);
        if (reference.empty()) {
            reference = host.left;
            // The input sounds while the note is held, as late as the unit says and a few frames
            // more (the noise makes any other lag correlate poorly).
            EXPECT_GT(hosttest::Rms(host.left, 2000, 20000), 0.05);
            const int64_t latency = host.Unit().latencyFrames();
            // What the unit reports adds the output stage's delay to its queues'.
            EXPECT_NEAR(host.Unit().latency() * host.rate,
                        static_cast<double>(latency + host.Unit().outputDelayFrames(false)), 1e-6);
            double best = 0.0;
            int64_t bestLag = -1;
            for (int64_t lag = 0; lag < latency + 64; ++lag) {
                double xy = 0.0, xx = 0.0, yy = 0.0;
                for (int64_t i = 6000; i < 20000; ++i) {
                    const double in = input[static_cast<size_t>(i - lag)], out = host.left[static_cast<size_t>(i)];
                    xy += in * out;
                    xx += in * in;
                    yy += out * out;
                }
                if (xy / std::sqrt(xx * yy) > best) {
                    best = xy / std::sqrt(xx * yy);
                    bestLag = lag;
                }
            }
            EXPECT_GT(best, 0.9);
            EXPECT_GE(bestLag, latency);
            continue;
        }
        size_t differing = 0;
        for (size_t i = 0; i < reference.size(); ++i) differing += host.left[i] != reference[i] ? 1 : 0;
        EXPECT_EQ(differing, 0u);
    }
}

// A reset starts the effect over: what it queued from before does not come out after it.
TEST(EffectTest, AResetEmptiesTheQueuedSound) {
    hosttest::PrepareProcess();
    StandInHost host(true);
    host.input = Sine;
    ASSERT_EQ(host.Render(8192, {100}, {Parameter(0, WaveTypeAddress(), 9.0f), Midi(0, 0x90, 60, 127)}), noErr);
    ASSERT_GT(hosttest::Rms(host.left, 4096, 8192), 0.05);
    host.Unit().reset();
    host.input = nullptr;
    host.left.clear();
    ASSERT_EQ(host.Render(host.Unit().latencyFrames() + 64, {100}), noErr);
    // A latency of silence, then the engine's own quiet.
    const std::vector<float> latency(host.left.begin(), host.left.begin() + host.Unit().latencyFrames());
    EXPECT_EQ(hosttest::FirstAbove(latency, 0.0f), -1);
    EXPECT_EQ(hosttest::FirstAbove(host.left, 1e-4f), -1);
}

// The editor's panic ends the key the effect holds itself, as any turn-off does, and so does a
// change of the input channel (omni to MPE); with no key of the host's, the effect presses its
// own again the block after, so its input plays on (a host that sends no MIDI would otherwise
// hear nothing until the unit starts over).
TEST(EffectTest, AfterThePanicOrAChangeOfTheInputChannelTheEffectsOwnKeyPlaysTheInputAgain) {
    for (const bool panic : {true, false}) {
        SCOPED_TRACE(panic ? "the panic" : "the input channel changed");
        hosttest::InputChannel setting(16);
        StandInHost host(true);
        host.input = Sine;
        ASSERT_EQ(host.Render(22050, {512}, {Parameter(0, WaveTypeAddress(), 9.0f)}), noErr);
        const double before = hosttest::Rms(host.left, 11025, 22050);
        ASSERT_GT(before, 0.05);
        const uint32_t served = host.Unit().getSynth()->GetTurnOffsServed();
        // What the panic button asks of the channel, or the settings page's change.
        if (panic)
            host.Unit().getSynth()->TurnOffVoices(true);
        else
            setting.Set(17);
        ASSERT_EQ(host.Render(22050, {512}), noErr);
        EXPECT_EQ(host.Unit().getSynth()->GetTurnOffsServed(), served + 1) << "the effect's key was ended";
        EXPECT_NEAR(hosttest::Rms(host.left, 33075, 44100), before, 0.1 * before);
    }
}

// The transport stopping ends the key the effect holds itself where it stops, as the stop ends
// every sound; the effect presses it again the block after, so its input plays on.
TEST(EffectTest, AfterATransportStopTheEffectsOwnKeyPlaysTheInputAgain) {
    hosttest::PrepareProcess();
    StandInHost host(true);
    host.input = Sine;
    bool moving = true;
    host.Unit().setTransportStateBlock([&](AUHostTransportStateFlags* flags, double* position, double*, double*) {
        *flags = moving ? AUHostTransportStateMoving : 0;
        *position = static_cast<double>(host.sampleTime);
        return true;
    });
    ASSERT_EQ(host.Render(22050, {512}, {Parameter(0, WaveTypeAddress(), 9.0f)}), noErr);
    const double before = hosttest::Rms(host.left, 11025, 22050);
    ASSERT_GT(before, 0.05);
    moving = false;
    ASSERT_EQ(host.Render(22050, {512}), noErr);
    EXPECT_NEAR(hosttest::Rms(host.left, 33075, 44100), before, 0.1 * before);
}

TEST(EffectTest, ThePullBlocksResultDecides) {
    StandInHost host(true);
    host.offerPullBlock = false;
    EXPECT_EQ(host.Call(512), kAudioUnitErr_NoConnection);
    EXPECT_TRUE(host.left.empty());
    // An error of the pull block is returned unchanged; the call's events are not consumed.
    host.offerPullBlock = true;
    auto block = host.Unit().renderBlock();
    const AURenderPullInputBlock failing = [](AudioUnitRenderActionFlags*, const AudioTimeStamp*, AUAudioFrameCount,
                                              NSInteger, AudioBufferList*) -> AUAudioUnitStatus { return -1234; };
    AURenderEvent event = MakeMIDIRenderEvent(0, 0x90, 60, 100);
    AudioTimeStamp ts;
    auto list = AllocateAudioBufferList(2);
    EXPECT_EQ(block(nullptr, &ts, 512, 0, list.get(), &event, &failing), -1234);
    EXPECT_EQ(host.Unit().getNumberOfWaitingEvents(), 0);
    EXPECT_EQ(host.Unit().getNoteStatus(60), 0);
    // An instrument never pulls.
    StandInHost instrument;
    instrument.offerPullBlock = false;
    EXPECT_EQ(instrument.Call(512), noErr);
}

struct SentEvent {
    AUEventSampleTime callStart;
    AUEventSampleTime time;
    uint8_t cable;
    NSInteger length;
    uint8_t bytes[3];
};

class MidiOutputTest : public ::testing::Test {
protected:
    void SetUp() override { hosttest::PrepareProcess(); }
    void TearDown() override { CEngineInterface::Instance()->SetMidiOutputEnabled(false); }

    std::vector<SentEvent> RenderWithOutput(bool enabled, const std::vector<uint32_t>& blocks, bool effect = false) {
        CEngineInterface::Instance()->SetMidiOutputEnabled(enabled);
        StandInHost host(effect);
        latency = host.Unit().latencyFrames();
        // Note-ons leave the layer through the channel's velocity curve.
        curvedVelocity = host.Unit().getSynth()->GetVelocity(100);
        std::vector<SentEvent> sent;
        host.Unit().setMIDIOutputEventBlock(
            [&](AUEventSampleTime time, uint8_t cable, NSInteger length, const uint8_t* midi) {
                sent.push_back(SentEvent{host.sampleTime, time, cable, length, {midi[0], midi[1], midi[2]}});
                return noErr;
            });
        EXPECT_EQ(host.Render(4096, blocks,
                              {Midi(700, 0x91, 60, 100), Midi(1500, 0xC1, 5, 0), Midi(1600, 0xB1, 1, 64),
                               Midi(2100, 0xE1, 0, 80), Midi(2600, 0x81, 60, 0)}),
                  noErr);
        return sent;
    }

    int curvedVelocity = -1;
    int64_t latency = 0;
};

TEST_F(MidiOutputTest, OnlyWithTheSettingOnAndOnlyChannelMessagesBesidesProgramChange) {
    EXPECT_TRUE(RenderWithOutput(false, {512}).empty());
    const std::vector<SentEvent> sent = RenderWithOutput(true, {512});
    std::vector<uint8_t> statuses;
    for (const SentEvent& e : sent) {
        statuses.push_back(e.bytes[0]);
        EXPECT_EQ(e.cable, 0);
        EXPECT_EQ(e.length, 3);
    }
    EXPECT_EQ(statuses, (std::vector<uint8_t>{0x91, 0xB1, 0xE1, 0x81}));
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].bytes[1], 60);
    EXPECT_EQ(sent[0].bytes[2], curvedVelocity);
    // At the host's sample time of the frame where the engine played it: the first sub-block
    // from the event's frame (the default 32 frames).
    EXPECT_EQ(sent[0].time, 704);
    EXPECT_EQ(sent[3].time, 2624);
}

TEST_F(MidiOutputTest, OnTheCarryPathTheTimesLieInsideTheCallThatHeardThem) {
    const std::vector<SentEvent> sent = RenderWithOutput(true, {100});
    ASSERT_EQ(sent.size(), 4u);
    const AUEventSampleTime expected[4] = {700, 1600, 2100, 2600};
    for (size_t i = 0; i < sent.size(); ++i) {
        // Inside the call that rendered the engine block holding the event...
        EXPECT_GE(sent[i].time, sent[i].callStart) << i;
        EXPECT_LT(sent[i].time, sent[i].callStart + 100) << i;
        // ... and no later than the frames carried ahead (less than one sub-block).
        EXPECT_GE(sent[i].time, expected[i]) << i;
        EXPECT_LT(sent[i].time, expected[i] + 64) << i;
    }
}

// The effect's output lags its input by its latency: its MIDI goes out as late, at the frames of
// the sound it belongs to, whatever the host's lengths.
TEST_F(MidiOutputTest, TheEffectsMidiComesWithItsSoundTheLatencyLater) {
    for (const std::vector<uint32_t>& blocks :
         {std::vector<uint32_t>{512}, std::vector<uint32_t>{1}, std::vector<uint32_t>{37, 129, 7, 1000, 3}}) {
        const std::vector<SentEvent> sent = RenderWithOutput(true, blocks, true);
        ASSERT_GT(latency, 0);
        ASSERT_EQ(sent.size(), 4u) << blocks[0];
        const AUEventSampleTime heard[4] = {700, 1600, 2100, 2600};
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].time, heard[i] + latency) << i << " in blocks of " << blocks[0];
            EXPECT_GE(sent[i].time, sent[i].callStart) << i;
        }
    }
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(MidiLogTest, FormatsOfEveryKind) {
    StandInHost host;
    MirovelAUv3AudioUnit& unit = host.Unit();
    EXPECT_EQ(unit.getMidiLog(), "");
    const struct {
        uint32_t status;
        const char* line;
    } cases[] = {
        {0x81, "0 Midi Note Off\ttimestamp:7\t 1 129 60 61"},
        {0x92, "1 Midi Note On\ttimestamp:7\t 2 146 60 61"},
        {0xA3, "2 Poly Aftertouch\ttimestamp:7\t 3 163 60 61"},
        {0xB4, "3 Control change\ttimestamp:7\t 4 180 60 61"},
        {0xC5, "4 Program change\ttimestamp:7\t 5 197 60 61"},
        {0xD6, "5 Channel Aftertouch\ttimestamp:7\t 6 214 60 61"},
        {0xEF, "6 Pitch Wheel\ttimestamp:7\t 15 239 60 61"},
        {0xF8, "7 System\ttimestamp:7"},
        {0x45, "8 Default\ttimestamp:7\t 5 69 60 61"},
    };
    for (const auto& c : cases) unit.logMidiMessage(c.status, 60, 61, 7);
    const std::vector<std::string> lines = Lines(unit.getMidiLog());
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], cases[i].line);
}

TEST(MidiLogTest, TheRingKeepsTheLast500AndAReadEmptiesIt) {
    StandInHost host;
    MirovelAUv3AudioUnit& unit = host.Unit();
    for (uint32_t i = 0; i < 501; ++i) unit.logMidiMessage(0x90, i % 128, 100, i);
    const std::vector<std::string> lines = Lines(unit.getMidiLog());
    ASSERT_EQ(lines.size(), 500u);
    // Slot order: slot 0 holds the 501st event.
    EXPECT_EQ(lines[0], "0 Midi Note On\ttimestamp:500\t 0 144 116 100");
    EXPECT_EQ(lines[1], "1 Midi Note On\ttimestamp:1\t 0 144 1 100");
    EXPECT_EQ(lines[499], "499 Midi Note On\ttimestamp:499\t 0 144 115 100");
    EXPECT_EQ(unit.getMidiLog(), "");
    unit.logMidiMessage(0xB0, 7, 1, 3);
    EXPECT_EQ(Lines(unit.getMidiLog()), (std::vector<std::string>{"0 Control change\ttimestamp:3\t 0 176 7 1"}));
}

// The render thread and the editor's keyboard log at once: every entry keeps a slot of its own.
TEST(MidiLogTest, TwoWritersNeverShareASlot) {
    StandInHost host;
    MirovelAUv3AudioUnit& unit = host.Unit();
    constexpr uint32_t kPerWriter = 240;  // both together stay inside the ring
    auto writer = [&unit](uint32_t status) {
        for (uint32_t i = 0; i < kPerWriter; ++i) unit.logMidiMessage(status, i % 128, i / 128, i);
    };
    std::thread render(writer, 0x90);
    std::thread keyboard(writer, 0x80);
    render.join();
    keyboard.join();
    const std::vector<std::string> lines = Lines(unit.getMidiLog());
    ASSERT_EQ(lines.size(), 2 * kPerWriter);
    std::vector<std::string> expected, seen;
    for (uint32_t i = 0; i < kPerWriter; ++i) {
        for (const char* kind :
             {"Midi Note On\ttimestamp:%u\t 0 144 %u %u", "Midi Note Off\ttimestamp:%u\t 0 128 %u %u"}) {
            char line[80];
            std::snprintf(line, sizeof line, kind, i, i % 128, i / 128);
            expected.push_back(line);
        }
    }
    for (const std::string& line : lines) seen.push_back(line.substr(line.find(' ') + 1));  // without the slot
    std::sort(expected.begin(), expected.end());
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, expected);
}

TEST(MidiLogTest, RenderEventsAreLoggedWithTheirOffsets) {
    StandInHost host;
    AURenderEvent sysex = MakeMIDIRenderEvent(0, 0xF0, 0x7E, 0x01, AURenderEventMIDISysEx);
    hosttest::HostEvent sysexEvent{300, sysex};
    sysexEvent.event.MIDI.eventSampleTime = 300;
    ASSERT_EQ(host.Call(512, {Midi(37, 0x90, 60, 100), sysexEvent}), noErr);
    ASSERT_EQ(host.Call(512, {Midi(512 + 5, 0x80, 60, 0)}), noErr);
    EXPECT_EQ(Lines(host.Unit().getMidiLog()),
              (std::vector<std::string>{"0 Midi Note On\ttimestamp:37\t 0 144 60 100", "1 System\ttimestamp:300",
                                        "2 Midi Note Off\ttimestamp:5\t 0 128 60 0"}));
    // System-exclusive events are only logged.
    EXPECT_EQ(host.Unit().getNumberOfWaitingEvents(), 0);
}

}  // namespace
