// The app's MIDI input lists: the system's packets parsed by status length with running status and system exclusive skipped, the channel filter on channel messages only, a block's share of what waits, and the 500-entry log.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app/AudioIOMidiBuffer.h"
#include "app/AudioIOv2Delegate.h"
#include "app/QXMidi.h"
#include "platform/coremidi/MIDIFakeDevices.h"
#include "platform/foundation/DispatchQueue.h"
#include "support/TestSupport.h"

namespace fake = platform::coremidi::fake;

namespace {

// Records the two callbacks these tests watch: program numbers in the order they arrive, repeats
// kept, and a plain count of tick resets.
struct SDelegate : AudioIOv2Delegate {
    std::vector<int> programs;
    int ticks = 0;
    void midiProgChange(uint8_t program) override { programs.push_back(program); }
    void resetTick() override { ++ticks; }
};

// A system packet list of one packet per byte string, time stamps 7, 8, ...
struct SList {
    // MIDIPacketList is overlaid on these raw bytes, hence the alignment. The packets of one list,
    // headers included, have to fit in the 4096 bytes, and list points into this very object, so
    // an SList is used where it was built and not copied.
    alignas(4) Byte storage[4096];
    MIDIPacketList* list = reinterpret_cast<MIDIPacketList*>(storage);
    explicit SList(const std::vector<std::vector<Byte>>& packets) {
        MIDIPacket* packet = MIDIPacketListInit(list);
        MIDITimeStamp stamp = 7;
        // Each add continues from the packet the previous one returned, so the packets lie one
        // behind the other in the order given.
        for (const auto& bytes : packets)
            packet = MIDIPacketListAdd(list, sizeof(storage), packet, stamp++, bytes.size(), bytes.data());
    }
};

// The packets the next render call would get, as "status data1 data2" texts.
std::vector<std::string> Taken(AudioIOMidiBuffer& midi) {
    int count = 0;
    // Taking removes the packets from the waiting list, so a second call returns only what did not
    // fit or came later.
    MidiPacket* packets = midi.takeBlockPackets(&count);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        std::ostringstream text;
        // The casts make the bytes print as numbers rather than characters. std::hex stays in
        // force on a stream, so std::dec has to follow the status: 0x90, 60, 100 becomes "90 60
        // 100".
        text << std::hex << int(packets[i].status) << " " << std::dec << int(packets[i].data1) << " "
             << int(packets[i].data2);
        out.push_back(text.str());
    }
    return out;
}

// Every log entry ends in one newline, so this is the number of entries, 0 for an empty log.
size_t Lines(const std::string& log) { return static_cast<size_t>(std::count(log.begin(), log.end(), '\n')); }

TEST(AudioIOMidiBufferTest, PacketsAreParsedByStatusLengthWithRunningStatusAndSystemExclusiveSkipped) {
    struct SCase {
        const char* what;
        std::vector<Byte> bytes;
        std::vector<std::string> packets;
    };
    // A byte below 0x80 is data for the last channel status: in 0x90 60 100 62 80 the 62 and 80
    // form a second note-on. A message still incomplete at the packet's end, or when a new status
    // comes, is dropped, as the lone 62 and the 0x90 60 before 0xB0 are. A clock byte becomes a
    // packet of its own without ending the running status, so 61 101 after 0xF8 is still a
    // note-on. Data bytes a message does not have read as 0.
    const SCase cases[] = {
        {"two note-ons in 6 bytes", {0x90, 60, 100, 0x90, 64, 90}, {"90 60 100", "90 64 90"}},
        {"running status", {0x90, 60, 100, 62, 80}, {"90 60 100", "90 62 80"}},
        {"a stray fourth byte", {0x90, 60, 100, 62}, {"90 60 100"}},
        {"a 2-byte program change", {0xC3, 5}, {"c3 5 0"}},
        {"system exclusive, then a note", {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7, 0x80, 60, 0}, {"80 60 0"}},
        {"a clock inside running status", {0x90, 60, 100, 0xF8, 61, 101}, {"90 60 100", "f8 0 0", "90 61 101"}},
        {"pressure and pitch bend", {0xD0, 33, 0xE0, 0, 64}, {"d0 33 0", "e0 0 64"}},
        {"a note cut short by a status", {0x90, 60, 0xB0, 7, 100}, {"b0 7 100"}},
    };
    for (const SCase& c : cases) {
        AudioIOMidiBuffer midi;
        SList list({c.bytes});
        midi.addMidiPackets(list.list);
        EXPECT_EQ(Taken(midi), c.packets) << c.what;
        // Only completed messages are logged: system exclusive and cut-off notes leave no line.
        EXPECT_EQ(Lines(midi.getMidiLog()), c.packets.size()) << c.what;
    }
}

TEST(AudioIOMidiBufferTest, TheDelegateHearsProgramChangesAndNoteOnsThatPassTheFilter) {
    AudioIOMidiBuffer midi;
    SDelegate delegate;
    midi.setDelegate(&delegate);
    SList list({{0xC0, 5}, {0x90, 60, 100, 0x80, 60, 0}});
    midi.addMidiPackets(list.list);
    EXPECT_EQ(delegate.programs, std::vector<int>{5});
    // The note-on resets the tick once; the program change and the note-off do not.
    EXPECT_EQ(delegate.ticks, 1);
    // Telling the delegate does not use a message up: the program change is queued for the channel
    // as well.
    EXPECT_EQ(Taken(midi).size(), 3u);
}

class AudioIOMidiFilterTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        fake::Install();
    }
    void TearDown() override {
        fake::Uninstall();
        // Cleared after the fake devices are gone, so that work still posted to the main queue
        // cannot run in a later test.
        DispatchQueue::main().clear();
        PlatformTest::TearDown();
    }
};

TEST_F(AudioIOMidiFilterTest, TheChannelFilterAppliesToChannelMessagesOnlySoClockAndSystemMessagesPass) {
    QXMidi controller;
    AudioIOMidiBuffer midi;
    midi.setMidiController(&controller);
    struct SCase {
        uint64_t channel;
        uint8_t status;
        bool passes;
    };
    // Channels count from 0 and are compared with the status's low four bits; 16 lets every
    // channel in. With channel 0 chosen, 0xF8 passes although its low bits are 8, because statuses
    // from 0xF0 up carry no channel.
    const SCase cases[] = {{0, 0x90, true}, {0, 0x91, false}, {0, 0xF8, true},  {0, 0xFA, true},  {8, 0xF8, true},
                           {8, 0xE8, true}, {8, 0xE9, false}, {16, 0x91, true}, {16, 0xF8, true}, {15, 0xCF, true}};
    for (const SCase& c : cases) {
        controller.setInputChannelNumber(c.channel);
        EXPECT_EQ(midi.passesFilter(c.status), c.passes) << c.channel << " " << int(c.status);
    }
    controller.setInputChannelNumber(0);
    // One packet mixes all three kinds, so the filter has to decide message by message, not for
    // the packet as a whole.
    SList list({{0x90, 60, 100, 0x91, 60, 100, 0xF8}});
    midi.addMidiPackets(list.list);
    EXPECT_EQ(Taken(midi), (std::vector<std::string>{"90 60 100", "f8 0 0"}));
    EXPECT_EQ(Lines(midi.getMidiLog()), 3u) << "the log sees what the filter drops";
}

// After a change of the filter's channel, the end of what it let in before still passes, once: a
// key's note-off (or a note-on of velocity 0) on the key's channel, one for each strike the
// filter passed, and the pedal's release; anything else of a channel it no longer listens to,
// and the end of what it never passed, stays out.
TEST_F(AudioIOMidiFilterTest, AfterAChangeOfChannelTheEndOfWhatTheFilterLetInStillPasses) {
    struct SCase {
        const char* what;
        uint64_t before;
        std::vector<Byte> sentBefore;
        uint64_t after;
        std::vector<Byte> sentAfter;
        std::vector<std::string> takenAfter;
    };
    // Take the key struck twice: both note-ons pass on channel 1, so after the change to 0 two
    // note-offs are still owed and the third is dropped. In the last case the note-off came before
    // the change, nothing is owed, and the new strike and its end both stay out.
    const SCase cases[] = {
        {"a key's note-off on the channel left", 1, {0x91, 64, 100}, 0, {0x81, 64, 0, 0x81, 64, 0}, {"81 64 0"}},
        {"a note-on of velocity 0", 1, {0x91, 64, 100}, 0, {0x91, 64, 0, 0x91, 64, 0}, {"91 64 0"}},
        {"a key struck twice",
         1,
         {0x91, 64, 100, 0x91, 64, 90},
         0,
         {0x81, 64, 0, 0x81, 64, 0, 0x81, 64, 0},
         {"81 64 0", "81 64 0"}},
        {"omni to channel 1: a new key of channel 3 stays out, the old one's end passes",
         16,
         {0x92, 60, 100},
         0,
         {0x92, 61, 100, 0x82, 61, 0, 0x82, 60, 0},
         {"82 60 0"}},
        {"the pedal's release on the channel left",
         1,
         {0xB1, 64, 127},
         0,
         {0xB1, 64, 127, 0xB1, 64, 0, 0xB1, 64, 0},
         {"b1 64 0"}},
        {"what the filter never passed", 0, {0x91, 64, 100, 0xB1, 64, 127}, 2, {0x81, 64, 0, 0xB1, 64, 0}, {}},
        {"the channel's other messages", 1, {0x91, 64, 100}, 0, {0xB1, 1, 64, 0xE1, 0, 80, 0xA1, 64, 30}, {}},
        {"a key struck again after its end", 1, {0x91, 64, 100, 0x81, 64, 0}, 0, {0x91, 64, 100, 0x81, 64, 0}, {}},
    };
    for (const SCase& c : cases) {
        // A new controller and buffer for each case, since strikes remembered from one case would
        // let note-offs through in the next.
        QXMidi controller;
        AudioIOMidiBuffer midi;
        midi.setMidiController(&controller);
        controller.setInputChannelNumber(c.before);
        SList before({c.sentBefore});
        midi.addMidiPackets(before.list);
        // Empties the list of what passed before the change, so the comparison below sees only
        // what was sent after it.
        Taken(midi);
        controller.setInputChannelNumber(c.after);
        SList after({c.sentAfter});
        midi.addMidiPackets(after.list);
        EXPECT_EQ(Taken(midi), c.takenAfter) << c.what;
    }
}

// A block takes the channel's list; the rest waits for the next block, from its first frame, and
// what comes meanwhile keeps its own offset behind it.
TEST(AudioIOMidiBufferTest, ABlockTakesTheChannelsListAndTheRestWaitsFromTheNextBlocksFirstFrame) {
    AudioIOMidiBuffer midi;
    const int sent = AudioIOMidiBuffer::kBlockCapacity + 5;
    // The value numbers the packets modulo 128, which lets the checks below tell their order and
    // where the block was cut.
    for (int i = 0; i < sent; ++i) midi.addMidiPacket(0xB0, 1, static_cast<uint32_t>(i % 128), 40);
    EXPECT_EQ(midi.numberOfWaitingPackets(), sent);
    // Each packet as "status value offset" (packed: copied, never referenced).
    const auto take = [&midi] {
        int count = 0;
        const MidiPacket* packets = midi.takeBlockPackets(&count);
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i) {
            const MidiPacket packet = packets[i];
            const uint32_t offset = packet.sampleOffset;
            out.push_back(std::to_string(packet.status) + " " + std::to_string(packet.data2) + " " +
                          std::to_string(offset));
        }
        return out;
    };
    const std::vector<std::string> first = take();
    // Has to stop the test on failure, as back() on an empty vector is undefined.
    ASSERT_EQ(first.size(), static_cast<size_t>(AudioIOMidiBuffer::kBlockCapacity));
    EXPECT_EQ(first.back(), "176 " + std::to_string((AudioIOMidiBuffer::kBlockCapacity - 1) % 128) + " 40");
    EXPECT_EQ(midi.numberOfWaitingPackets(), 5);
    midi.addMidiPacket(0x90, 60, 100, 12);
    // The five left over had offset 40 in a block that has now passed, so they move to frame 0.
    // The note added after that take keeps its 12 and comes behind them. 176 is 0xB0 and 144 is
    // 0x90.
    std::vector<std::string> second;
    for (int i = 0; i < 5; ++i)
        second.push_back("176 " + std::to_string((AudioIOMidiBuffer::kBlockCapacity + i) % 128) + " 0");
    second.push_back("144 100 12");
    EXPECT_EQ(take(), second);
}

TEST(AudioIOMidiBufferTest, TheLogKeepsTheLast500MessagesInSlotOrderAndEmptiesOnRead) {
    AudioIOMidiBuffer midi;
    EXPECT_EQ(midi.getMidiLog(), "");
    midi.addMidiPacket(0x91, 60, 100, 12);
    midi.addMidiPacket(0xF8, 0, 0, 13);
    midi.addMidiPacket(0x05, 1, 2, 14);
    // A channel message shows its slot, name, time stamp, channel, status and two data bytes: 0x91
    // gives channel 1 and status 145. A system message ends after the stamp, and 0x05, which is no
    // status, is logged as Default.
    EXPECT_EQ(
        midi.getMidiLog(),
        "0 Midi Note On\ttimestamp:12\t 1 145 60 100\n1 System\ttimestamp:13\n2 Default\ttimestamp:14\t 5 5 1 2\n");
    EXPECT_EQ(midi.getMidiLog(), "");
    // Stamps 0 to 500 go into 500 slots, so the last wraps round and overwrites stamp 0. That
    // stamp 499 sits in slot 499 also shows that the read above set the next slot back to 0, after
    // three entries had been used.
    for (int i = 0; i < 501; ++i) midi.logMidiMessage(0xB0, 7, 0, static_cast<uint32_t>(i));
    const std::string log = midi.getMidiLog();
    EXPECT_EQ(Lines(log), 500u);
    // Searching backwards from position 0 can match only at the start, so this tests the log's
    // first line.
    EXPECT_EQ(log.rfind("0 Control change\ttimestamp:500\t", 0), 0u) << "the newest message is in slot 0";
    EXPECT_NE(log.find("\n499 Control change\ttimestamp:499\t 0 176 7 0\n"), std::string::npos);
}

}  // namespace
