// The RtMidi back end over JACK MIDI, against a JACK server of the test's own (dummy driver, no
// real-time scheduling, a name no other server has), ended by its process id.
#include <RtMidi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/coremidi/CoreMIDI.h"
#include "platform/coremidi/HostTime.h"
#include "platform/coremidi/MIDIBackend.h"
#include "platform/coremidi/MIDIFakeDevices.h"
#include "platform/coremidi/MIDIRtMidiBackend.h"
#include "platform/foundation/DispatchQueue.h"
#include "support/DummyJackServer.h"

namespace fake = platform::coremidi::fake;

namespace {

class JackMIDITest : public ::testing::Test {
protected:
    void SetUp() override {
        m_pServer = std::make_unique<testsupport::DummyJackServer>("mirovel-midi-test", 48000, 256);
        if (!m_pServer->Started()) GTEST_SKIP() << "jackd cannot be started";
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (platform::coremidi::InstallRtMidiBackend(platform::coremidi::ERtMidiSystem::JackMidi, "Mirovel") !=
               noErr) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the JACK server did not come up";
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            m_pServer->Revive();
        }
        DispatchQueue::main().clear();
    }

    void TearDown() override {
        platform::coremidi::InstallBackend(nullptr);
        DispatchQueue::main().clear();
        m_pServer.reset();
    }

    static MIDIEndpointRef SourceNamed(const std::string& part) {
        ItemCount count = MIDIGetNumberOfSources();
        for (ItemCount i = 0; i < count; ++i) {
            std::string name;
            MIDIObjectGetStringProperty(MIDIGetSource(i), kMIDIPropertyDisplayName, &name);
            if (name.find(part) != std::string::npos) return MIDIGetSource(i);
        }
        return 0;
    }

    std::unique_ptr<testsupport::DummyJackServer> m_pServer;
};

struct SReceived {
    std::mutex lock;
    std::vector<fake::SPacket> packets;
    static void Read(const MIDIPacketList* list, void* refCon, void*) {
        auto* self = static_cast<SReceived*>(refCon);
        auto packets = fake::PacketsOf(list);
        std::lock_guard<std::mutex> guard(self->lock);
        self->packets.insert(self->packets.end(), packets.begin(), packets.end());
    }
    size_t count() {
        std::lock_guard<std::mutex> guard(lock);
        return packets.size();
    }
};

TEST_F(JackMIDITest, AKeyboardPortIsListedAndItsNotesArriveStampedWithRisingHostTimes) {
    RtMidiOut keyboard(RtMidi::UNIX_JACK, "FakeKeyboard");
    keyboard.openVirtualPort("FakeKeyboard");

    MIDIClientRef client = 0;
    MIDIPortRef in = 0;
    SReceived received;
    ASSERT_EQ(MIDIClientCreate("Test", nullptr, nullptr, &client), noErr);
    ASSERT_EQ(MIDIInputPortCreate(client, "In", &SReceived::Read, &received, &in), noErr);
    MIDIEndpointRef source = SourceNamed("FakeKeyboard");
    ASSERT_NE(source, 0u);
    // The listing objects and the input ports of this process are never listed.
    for (ItemCount i = 0; i < MIDIGetNumberOfSources(); ++i) {
        std::string name;
        MIDIObjectGetStringProperty(MIDIGetSource(i), kMIDIPropertyDisplayName, &name);
        EXPECT_FALSE(platform::coremidi::IsPortOfClient(name, "Mirovel")) << name;
    }
    ASSERT_EQ(MIDIPortConnectSource(in, source, nullptr), noErr);
    // The process's own virtual source is listed once: its JACK port is not taken for a device's.
    ItemCount sourcesBefore = MIDIGetNumberOfSources();
    MIDIEndpointRef own = 0;
    ASSERT_EQ(MIDISourceCreate(client, "Mirovel", &own), noErr);
    EXPECT_EQ(MIDIGetNumberOfSources(), sourcesBefore + 1);

    uint64_t before = mach_absolute_time();
    const unsigned char noteOn[3] = {0x90, 60, 100};
    const unsigned char noteOff[3] = {0x80, 60, 0};
    // A JACK connection takes effect at a later cycle of the server, which a loaded machine can
    // delay by seconds: the note is repeated until it comes through, and the note-off then has
    // a time of its own to arrive.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (received.count() == 0 && std::chrono::steady_clock::now() < deadline) {
        keyboard.sendMessage(noteOn, 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    keyboard.sendMessage(noteOff, 3);
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(received.lock);
            if ((!received.packets.empty() && received.packets.back().bytes[0] == 0x80) ||
                std::chrono::steady_clock::now() > deadline)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    {
        std::lock_guard<std::mutex> guard(received.lock);
        ASSERT_GE(received.packets.size(), 2u);
        const auto& on = received.packets[received.packets.size() - 2];
        const auto& off = received.packets.back();
        EXPECT_EQ(on.bytes, (std::vector<uint8_t>{0x90, 60, 100}));
        EXPECT_EQ(off.bytes, (std::vector<uint8_t>{0x80, 60, 0}));
        EXPECT_GT(received.packets.front().time, before);
        EXPECT_GT(off.time, on.time);
        EXPECT_LE(off.time, mach_absolute_time());
    }

    // The port going away is found at the next count and noticed.
    keyboard.closePort();
    EXPECT_EQ(SourceNamed("FakeKeyboard"), 0u);
    EXPECT_EQ(MIDIPortDisconnectSource(in, source), noErr);
    ASSERT_EQ(MIDIClientDispose(client), noErr);
}

TEST_F(JackMIDITest, WhatTheProcessSendsReachesAJackPort) {
    // What the callback reads is made before the client whose thread runs it.
    std::vector<std::vector<unsigned char>> heard;
    std::mutex lock;
    struct SContext {
        std::mutex* lock;
        std::vector<std::vector<unsigned char>>* heard;
    } context{&lock, &heard};
    RtMidiIn synth(RtMidi::UNIX_JACK, "FakeSynth");
    synth.setCallback(
        [](double, std::vector<unsigned char>* message, void* data) {
            auto* c = static_cast<SContext*>(data);
            std::lock_guard<std::mutex> guard(*c->lock);
            c->heard->push_back(*message);
        },
        &context);
    synth.openVirtualPort("FakeSynth");

    MIDIClientRef client = 0;
    MIDIPortRef out = 0;
    ASSERT_EQ(MIDIClientCreate("Test", nullptr, nullptr, &client), noErr);
    ASSERT_EQ(MIDIOutputPortCreate(client, "Out", &out), noErr);
    MIDIEndpointRef destination = 0;
    for (ItemCount i = 0; i < MIDIGetNumberOfDestinations(); ++i) {
        std::string name;
        MIDIObjectGetStringProperty(MIDIGetDestination(i), kMIDIPropertyDisplayName, &name);
        if (name.find("FakeSynth") != std::string::npos) destination = MIDIGetDestination(i);
    }
    ASSERT_NE(destination, 0u);
    // Two messages in one packet, the second in running status.
    auto words = fake::MakePacketList({{0, {0x90, 64, 90, 67, 80}}});
    // The first sends may go out before JACK's connection takes effect: the packet is repeated
    // until it comes through.
    // A packet's two messages may arrive in two of the port's cycles, so what counts is the
    // pair heard in order, whenever it is complete.
    const std::vector<unsigned char> first{0x90, 64, 90}, second{0x90, 67, 80};
    auto pairHeard = [&] {
        for (size_t i = 0; i + 1 < heard.size(); ++i) {
            if (heard[i] == first && heard[i + 1] == second) return true;
        }
        return false;
    };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        ASSERT_EQ(MIDISend(out, destination, reinterpret_cast<const MIDIPacketList*>(words.data())), noErr);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        std::lock_guard<std::mutex> guard(lock);
        if (pairHeard() || std::chrono::steady_clock::now() > deadline) break;
    }
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_TRUE(pairHeard()) << heard.size() << " messages heard";
    // Nothing but the two messages, in running status written out, ever arrives.
    for (const auto& message : heard) EXPECT_TRUE(message == first || message == second);
    MIDIClientDispose(client);
}

}  // namespace
