// The MIDI stand-in: packet lists, the object table over the in-memory devices, and RtMidi.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/coremidi/CoreMIDI.h"
#include "platform/coremidi/HostTime.h"
#include "platform/coremidi/MIDIBackend.h"
#include "platform/coremidi/MIDIFakeDevices.h"
#include "platform/coremidi/MIDIRtMidiBackend.h"
#include "platform/foundation/DispatchQueue.h"

namespace fake = platform::coremidi::fake;
using fake::SPacket;

namespace {

// Checks the in-memory MIDI devices through the public calls, with a few tests of packet lists,
// the network session, host time and RtMidi port names beside them. The fixture installs the
// fakes, then makes one client with an input and an output port. Packets come back on a receive
// thread into a locked record, while notices of added and removed devices wait on the main queue
// until a test drains it. So a test waits for delivery before it looks at packets, and drains
// before it looks at notices.
TEST(MIDIPacketListTest, PacketsStartOnFourByteBoundariesAndAListThatIsFullRefusesMore) {
    alignas(4) Byte buffer[64];
    auto* list = reinterpret_cast<MIDIPacketList*>(buffer);
    MIDIPacket* packet = MIDIPacketListInit(list);
    const Byte note[3] = {0x90, 60, 100};
    const Byte clock[1] = {0xF8};
    packet = MIDIPacketListAdd(list, sizeof(buffer), packet, 5, 3, note);
    ASSERT_NE(packet, nullptr);
    // The first packet follows the list's four-byte packet count directly.
    EXPECT_EQ(reinterpret_cast<Byte*>(packet) - buffer, 4);
    MIDIPacket* second = MIDIPacketListAdd(list, sizeof(buffer), packet, 6, 1, clock);
    ASSERT_NE(second, nullptr);
    // 4 + 10 header bytes + 3 data bytes = 17, rounded up to 20.
    EXPECT_EQ(reinterpret_cast<Byte*>(second) - buffer, 20);
    // Padding goes in only when another packet follows, so the last one ends the list unpadded at
    // 31 bytes, not 32.
    EXPECT_EQ(MIDIPacketListByteSize(list), 20u + 10u + 1u);
    // 31 bytes used: a packet of 30 bytes needs 32 + 10 + 30 > 64.
    const Byte big[30] = {};
    EXPECT_EQ(MIDIPacketListAdd(list, sizeof(buffer), second, 7, sizeof(big), big), nullptr);
    // A refused packet leaves the list as it was, with its count and both earlier packets intact.
    EXPECT_EQ(list->numPackets, 2u);
    EXPECT_EQ(fake::PacketsOf(list), (std::vector<SPacket>{{5, {0x90, 60, 100}}, {6, {0xF8}}}));
}

// What a read callback saw, and on which thread.
struct SReceived {
    // Guards the two fields below: Read fills them on the receive thread while the test reads them
    // on its own.
    std::mutex lock;
    std::vector<std::pair<void*, std::vector<SPacket>>> lists;
    std::thread::id thread;
    // refCon is the pointer given when the port or virtual destination was made, connRefCon the
    // one given when the source was connected. The packets are copied out, so nothing here points
    // into the list once the callback returns.
    static void Read(const MIDIPacketList* list, void* refCon, void* connRefCon) {
        auto* self = static_cast<SReceived*>(refCon);
        std::lock_guard<std::mutex> guard(self->lock);
        self->lists.emplace_back(connRefCon, fake::PacketsOf(list));
        self->thread = std::this_thread::get_id();
    }
};

// Needs no lock, unlike SReceived: notices run inside drain(), on the test's own thread.
struct SNotices {
    std::vector<MIDIObjectAddRemoveNotification> seen;
    static void Notify(const MIDINotification* message, void* refCon) {
        // The cast to the larger struct holds for added and removed messages, the kinds that carry
        // a child and its type.
        static_cast<SNotices*>(refCon)->seen.push_back(
            *reinterpret_cast<const MIDIObjectAddRemoveNotification*>(message));
    }
};

class FakeMIDITest : public ::testing::Test {
protected:
    // The queue is emptied first so that no block left by an earlier test runs in this one, and
    // the fakes are in place before the client is made.
    void SetUp() override {
        DispatchQueue::main().clear();
        fake::Install();
        ASSERT_EQ(MIDIClientCreate("Test", &SNotices::Notify, &m_Notices, &m_Client), noErr);
        ASSERT_EQ(MIDIInputPortCreate(m_Client, "In", &SReceived::Read, &m_Received, &m_In), noErr);
        ASSERT_EQ(MIDIOutputPortCreate(m_Client, "Out", &m_Out), noErr);
    }
    // Clearing after the uninstall also drops whatever the uninstall itself may have queued, so no
    // block outlives the test.
    void TearDown() override {
        fake::Uninstall();
        DispatchQueue::main().clear();
    }
    // The client and the ports hold the addresses of these two records, which therefore have to
    // last until TearDown has taken the fakes away.
    SNotices m_Notices;
    SReceived m_Received;
    MIDIClientRef m_Client = 0;
    MIDIPortRef m_In = 0, m_Out = 0;
};

TEST_F(FakeMIDITest, InjectedListsArriveOnTheReceiveThreadWithTheirTimesUntilDisconnected) {
    MIDIEndpointRef keys = fake::AddSource("Keys");
    ASSERT_EQ(MIDIGetNumberOfSources(), 1u);
    EXPECT_EQ(MIDIGetSource(0), keys);
    // Only its address matters: it has to come back as connRefCon.
    int context = 0;
    ASSERT_EQ(MIDIPortConnectSource(m_In, keys, &context), noErr);
    fake::Inject(keys, {{1000, {0x90, 60, 100}}, {2000, {0x80, 60, 0}}});
    fake::WaitUntilDelivered();
    {
        // The lock is given up at the end of this block. Held across a later WaitUntilDelivered,
        // it could leave Read blocked on the receive thread and the wait without an end.
        std::lock_guard<std::mutex> guard(m_Received.lock);
        // One Inject makes one list, however many packets it holds: here two packets in a single
        // callback.
        ASSERT_EQ(m_Received.lists.size(), 1u);
        EXPECT_EQ(m_Received.lists[0].first, &context);
        EXPECT_EQ(m_Received.lists[0].second, (std::vector<SPacket>{{1000, {0x90, 60, 100}}, {2000, {0x80, 60, 0}}}));
        EXPECT_NE(m_Received.thread, std::this_thread::get_id());
    }
    ASSERT_EQ(MIDIPortDisconnectSource(m_In, keys), noErr);
    fake::Inject(keys, {{3000, {0xF8}}});
    // Without this wait the count below could pass merely because the list had not arrived yet.
    fake::WaitUntilDelivered();
    std::lock_guard<std::mutex> guard(m_Received.lock);
    EXPECT_EQ(m_Received.lists.size(), 1u);
}

TEST_F(FakeMIDITest, DevicesAddedAndRemovedAreNoticedOnTheMainQueue) {
    MIDIEndpointRef pads = fake::AddDestination("Pads");
    MIDIEndpointRef keys = fake::AddSource("Keys");
    EXPECT_TRUE(m_Notices.seen.empty());
    fake::Remove(keys);
    // The object table changes at once, while the three notices still wait in the queue.
    EXPECT_EQ(MIDIGetNumberOfSources(), 0u);
    // Two additions and one removal: the notice that Keys was added is still delivered although
    // Keys is already gone.
    EXPECT_EQ(DispatchQueue::main().drain(), 3u);
    ASSERT_EQ(m_Notices.seen.size(), 3u);
    EXPECT_EQ(m_Notices.seen[0].messageID, kMIDIMsgObjectAdded);
    EXPECT_EQ(m_Notices.seen[0].child, pads);
    EXPECT_EQ(m_Notices.seen[0].childType, kMIDIObjectType_Destination);
    EXPECT_EQ(m_Notices.seen[1].child, keys);
    EXPECT_EQ(m_Notices.seen[1].childType, kMIDIObjectType_Source);
    EXPECT_EQ(m_Notices.seen[2].messageID, kMIDIMsgObjectRemoved);
    EXPECT_EQ(m_Notices.seen[2].child, keys);
    // A notice waiting for a client that has gone is dropped.
    fake::AddSource("Later");
    ASSERT_EQ(MIDIClientDispose(m_Client), noErr);
    DispatchQueue::main().drain();
    EXPECT_EQ(m_Notices.seen.size(), 3u);
}

TEST_F(FakeMIDITest, EndpointsHaveNamesEntitiesAndUniqueIDsThatNoTwoShare) {
    MIDIEndpointRef session = fake::AddSource("Network Session 1", {{"apple.midirtp.session", "1"}});
    // The last argument makes an endpoint without an entity, as one published by another program
    // has.
    MIDIEndpointRef published = fake::AddSource("Other App", {}, false);
    std::string name;
    ASSERT_EQ(MIDIObjectGetStringProperty(session, kMIDIPropertyDisplayName, &name), noErr);
    EXPECT_EQ(name, "Network Session 1");
    MIDIEntityRef entity = 0;
    ASSERT_EQ(MIDIEndpointGetEntity(session, &entity), noErr);
    std::map<std::string, std::string> properties;
    // The session property given to AddSource is read here from the entity, not from the endpoint.
    ASSERT_EQ(MIDIObjectGetProperties(entity, &properties, true), noErr);
    EXPECT_EQ(properties.count("apple.midirtp.session"), 1u);
    EXPECT_EQ(MIDIEndpointGetEntity(published, &entity), kMIDIObjectNotFound);
    // The variable still held the session's entity, so zero shows that the failed call clears it.
    EXPECT_EQ(entity, 0u);

    MIDIEndpointRef mine = 0;
    ASSERT_EQ(MIDIDestinationCreate(m_Client, "Mine", &SReceived::Read, &m_Received, &mine), noErr);
    EXPECT_EQ(MIDIEndpointGetEntity(mine, &entity), kMIDIObjectNotFound);
    int32_t taken = 0, own = 0;
    ASSERT_EQ(MIDIObjectGetIntegerProperty(session, kMIDIPropertyUniqueID, &taken), noErr);
    ASSERT_EQ(MIDIObjectGetIntegerProperty(mine, kMIDIPropertyUniqueID, &own), noErr);
    EXPECT_NE(taken, own);
    // The refusal comes from the identifier being in use, since the same call with a free number
    // succeeds next.
    EXPECT_EQ(MIDIObjectSetIntegerProperty(mine, kMIDIPropertyUniqueID, taken), kMIDIIDNotUnique);
    EXPECT_EQ(MIDIObjectSetIntegerProperty(mine, kMIDIPropertyUniqueID, 123456), noErr);
    ASSERT_EQ(MIDIObjectGetIntegerProperty(mine, kMIDIPropertyUniqueID, &own), noErr);
    EXPECT_EQ(own, 123456);
    // A device's identifier is the device's own.
    EXPECT_EQ(MIDIObjectSetIntegerProperty(session, kMIDIPropertyUniqueID, 654321), kMIDINotPermitted);
}

TEST_F(FakeMIDITest, VirtualEndpointsReceiveWhatIsSentAndEmitWhatIsReceived) {
    MIDIEndpointRef destination = 0, source = 0;
    ASSERT_EQ(MIDIDestinationCreate(m_Client, "Mine In", &SReceived::Read, &m_Received, &destination), noErr);
    ASSERT_EQ(MIDISourceCreate(m_Client, "Mine Out", &source), noErr);
    EXPECT_EQ(MIDIGetNumberOfSources(), 1u);
    EXPECT_EQ(MIDIGetNumberOfDestinations(), 1u);
    // The creator is not told of its own endpoints.
    DispatchQueue::main().drain();
    EXPECT_TRUE(m_Notices.seen.empty());

    // The list is only a view into this storage, which has to stay alive for every send below.
    auto words = fake::MakePacketList({{42, {0xB0, 1, 64}}});
    const auto* list = reinterpret_cast<const MIDIPacketList*>(words.data());
    ASSERT_EQ(MIDISend(m_Out, destination, list), noErr);
    ASSERT_EQ(MIDIPortConnectSource(m_In, source, nullptr), noErr);
    ASSERT_EQ(MIDIReceived(source, list), noErr);
    fake::WaitUntilDelivered();
    {
        std::lock_guard<std::mutex> guard(m_Received.lock);
        // One list came through the virtual destination's own callback, the other from the virtual
        // source through the connected input port. Both report to m_Received.
        ASSERT_EQ(m_Received.lists.size(), 2u);
        EXPECT_EQ(m_Received.lists[0].second, (std::vector<SPacket>{{42, {0xB0, 1, 64}}}));
    }
    EXPECT_EQ(fake::PublishedBy(source), (std::vector<SPacket>{{42, {0xB0, 1, 64}}}));

    MIDIEndpointRef synth = fake::AddDestination("Synth");
    ASSERT_EQ(MIDISend(m_Out, synth, list), noErr);
    EXPECT_EQ(fake::SentTo(synth), (std::vector<SPacket>{{42, {0xB0, 1, 64}}}));
    // Sending takes an output port, and MIDIReceived takes a source the process made itself, so an
    // input port and a device's source are each turned away with their own error.
    EXPECT_EQ(MIDISend(m_In, synth, list), kMIDIInvalidPort);
    EXPECT_EQ(MIDIReceived(fake::AddSource("Device"), list), kMIDIWrongEndpointType);

    ASSERT_EQ(MIDIEndpointDispose(destination), noErr);
    // A disposed endpoint is no longer known, whereas a device's endpoint is not the client's to
    // dispose of.
    EXPECT_EQ(MIDISend(m_Out, destination, list), kMIDIUnknownEndpoint);
    EXPECT_EQ(MIDIEndpointDispose(synth), kMIDINotPermitted);
}

TEST(MIDINetworkSessionTest, TheDefaultSessionIsOffAndAcceptsNoOne) {
    MIDINetworkSession& session = MIDINetworkSession::defaultSession();
    EXPECT_FALSE(session.isEnabled());
    EXPECT_EQ(session.connectionPolicy(), MIDINetworkConnectionPolicy_NoOne);
}

TEST(HostTimeTest, RisesInNanoseconds) {
    // Starts at zero so that the ones checked below must come from the call. A ratio of 1/1 means
    // that one tick is one nanosecond.
    mach_timebase_info_data_t info{0, 0};
    ASSERT_EQ(mach_timebase_info(&info), 0);
    EXPECT_EQ(info.numer, 1u);
    EXPECT_EQ(info.denom, 1u);
    uint64_t first = mach_absolute_time();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Two milliseconds are 2,000,000 ticks. There is no upper bound, because a busy machine may
    // sleep longer.
    EXPECT_GE(mach_absolute_time() - first, 2000000u);
}

TEST(RtMidiBackendTest, PortsOfTheProcesssOwnClientAreKnownByTheirClientName) {
    // What counts is the part before the first colon: the client name itself, or that name with a
    // dash and a number, as in "Mirovel-01". A longer name, a letter after the dash, the name
    // after the colon or no colon at all does not match.
    struct SCase {
        const char* port;
        bool own;
    } cases[] = {
        {"Mirovel:Input", true},          {"Mirovel-01:Input", true}, {"Mirovel:Mirovel 128:0", true},
        {"Mirovel Keys:Out 20:0", false}, {"MirovelX:Out", false},    {"Mirovel-a:Out", false},
        {"Keys:Mirovel", false},          {"Mirovel", false},
    };
    for (const SCase& c : cases) EXPECT_EQ(platform::coremidi::IsPortOfClient(c.port, "Mirovel"), c.own) << c.port;
}

TEST(RtMidiBackendTest, TheSequencerIsReportedUnavailableWithoutItsDevice) {
    // The expected status depends on the machine, so the test holds both where the sequencer
    // device can be opened and where it is absent.
    bool device = access("/dev/snd/seq", R_OK | W_OK) == 0;
    OSStatus status =
        platform::coremidi::InstallRtMidiBackend(platform::coremidi::ERtMidiSystem::AlsaSequencer, "Mirovel Test");
    EXPECT_EQ(status, device ? noErr : kMIDIServerStartErr);
    platform::coremidi::InstallBackend(nullptr);
}

}  // namespace
