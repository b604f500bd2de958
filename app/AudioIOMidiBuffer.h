// The app's MIDI input on its way to the render thread: the input's messages waiting in their order (a room of eight of the channel's block lists, which lets go of the values a later one overrides first, then of what only shapes the sound, then of notes struck and released within it, then of note-ons, never of a note's end), each block's list, the channel filter (which still passes the end of what it let in once its channel changes), the parse of the system's packet lists, and the 500-entry MIDI log.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/CChannelInterface.h"
#include "engine/CEventLetGo.h"
#include "engine/MidiPacket.h"
#include "platform/coremidi/CoreMIDI.h"

class AudioIOv2Delegate;
class QXMidi;

// One lock guards the waiting messages, the filter's memory and the log. The input side and the
// log reader wait for it, each for a short copy; the render thread only tries it, and while it is
// taken renders what its block list holds already: the new messages wait for the next call. A
// block takes no more than the channel's own list, the rest waits in order for the blocks after
// it (from their first frame), so that nothing handed over is lost to a list's bound. Only past
// the room does the input let go (CEventLetGo); where nothing but ends, changes and system
// messages is left to let go of, the next block starts with a turn-off. The on-screen keyboard's
// notes do not use these lists: the channel reads them from its input queue at each block, and
// the editor keeps what that queue cannot take yet.
class AudioIOMidiBuffer {
public:
    // What one block takes at most: the channel's own list.
    static constexpr int kBlockCapacity = CChannelInterface::kPacketListCapacity;
    // What waits for the blocks: a flood of eight blocks' lists between two calls waits whole.
    static constexpr int kRoom = 8 * kBlockCapacity;
    // What the input lets go of at once where the room is full, so that a flood past it costs
    // a pass over the room once a block's list rather than once a message.
    static constexpr int kLetGoAtOnce = kBlockCapacity;
    static_assert((kRoom & (kRoom - 1)) == 0, "the ring's places wrap by a mask");
    static constexpr int kLogSize = 500;

    AudioIOMidiBuffer();
    AudioIOMidiBuffer(const AudioIOMidiBuffer&) = delete;
    AudioIOMidiBuffer& operator=(const AudioIOMidiBuffer&) = delete;

    // The filter channel (0..15 one channel, above all) and nothing else is read from it; none
    // lets every channel pass.
    void setMidiController(const QXMidi* midi) { m_pMidi.store(midi); }
    void setDelegate(AudioIOv2Delegate* delegate) { m_pDelegate.store(delegate); }

    // ---- Input side ----
    // Every message of every packet, read by its status's length with running status; system
    // exclusive is skipped and an incomplete message at a packet's end dropped. Each is logged
    // (time stamp: the packet's host time, low 32 bits); those the filter takes wait at offset 0,
    // a program change tells the delegate, a note-on ticks it.
    void addMidiPackets(const MIDIPacketList* list);
    // One message with a sample offset: logged with the offset, filtered, waiting.
    void addMidiPacket(uint32_t status, uint32_t data1, uint32_t data2, uint32_t sampleOffset);
    // The channel filter's channel: only channel messages (0x80 to 0xEF) carry a channel.
    bool passesFilter(uint8_t status) const;
    int numberOfWaitingPackets();
    // Holds the lock of the lists and the log (for tests of the render thread's try).
    std::unique_lock<std::mutex> holdLock() { return std::unique_lock<std::mutex>(m_Lock); }

    // ---- Log ----
    void logMidiMessage(uint32_t status, uint32_t data1, uint32_t data2, uint32_t timeStamp);
    // The log as lines, slot order, then emptied; "" when empty. The lock is held for a copy.
    std::string getMidiLog();

    // ---- Render side (the render thread only) ----
    // The block's packets: those kept from a call that rendered nothing, then the oldest waiting
    // (when the lock is free), up to kBlockCapacity; those that waited past a block at offset 0.
    MidiPacket* takeBlockPackets(int* count);
    // After a call that rendered no block: the packets stay for the next one, at offset 0.
    void keepBlockPackets(int count);
    // Whether the input lost ends past its room since the last take: the block is to start with
    // a turn-off (asked once). The block's kept note-ons, which came before them, went.
    bool takeTurnOff() { return std::exchange(m_bTurnOff, false); }
    // The controllers the channel's remote commands listen to, whose values the let-go keeps.
    void setRemoteControllers(const SRemoteControllers& remote) {
        for (int i = 0; i < 2; ++i) m_RemoteBits[i].store(remote.bits[i], std::memory_order_relaxed);
    }

private:
    // The waiting message at place i from the oldest.
    MidiPacket& waiting(int i) { return m_Waiting[static_cast<size_t>((m_nFirst + i) & (kRoom - 1))]; }
    // The caller holds the lock.
    void append(const MidiPacket& packet);
    // Where the room is full: what CEventLetGo lets go of among the waiting and the packet goes;
    // whether the packet stays.
    bool makeRoom(const MidiPacket& packet);
    // One log slot; the caller holds the lock.
    void log(uint32_t status, uint32_t data1, uint32_t data2, uint32_t timeStamp);
    void appendMessage(uint8_t status, uint8_t data1, uint8_t data2, uint32_t timeStamp, uint32_t offset);
    // Whether a message goes on: what the filter passes, and the end of what it passed while it
    // listened to another channel (a key's note-off, the pedal's release, on their own channel),
    // so that a change of the channel leaves nothing it let in without its end. The caller holds
    // the lock.
    bool takes(uint8_t status, uint8_t data1, uint8_t data2);

    std::mutex m_Lock;
    // Set on the main thread, read on the receive thread.
    std::atomic<const QXMidi*> m_pMidi{nullptr};
    std::atomic<AudioIOv2Delegate*> m_pDelegate{nullptr};
    // Under the lock: the waiting messages, a ring of kRoom from m_nFirst; how many of the oldest
    // waited past a block already (they play from a block's first frame); ends lost past the room.
    // Read only below its count and left unwritten until then, so that the room a flood needs
    // costs the app nothing until one comes.
    std::unique_ptr<MidiPacket[]> m_Waiting;
    std::unique_ptr<CEventLetGo> m_pLetGo;
    std::atomic<uint64_t> m_RemoteBits[2] = {0, 0};
    int m_nFirst = 0;
    int m_nWaiting = 0;
    int m_nWaitedPastABlock = 0;
    bool m_bLostEnds = false;
    // The render thread's own: the block's list, what a call that rendered nothing kept of it, and
    // a turn-off found at the last take.
    std::vector<MidiPacket> m_Block;
    int m_nBlock = 0;
    bool m_bTurnOff = false;
    uint32_t m_RawStatus[kLogSize], m_RawData1[kLogSize], m_RawData2[kLogSize], m_RawTimestamp[kLogSize];
    int m_nLogCounter = -1;
    bool m_bLogOverflow = false;
    // Each channel's keys the filter passed that are still down (a count: the app's channel plays
    // a key struck again as a second voice, which its own note-off ends), and its pedal.
    uint8_t m_nPassedKeys[16][128] = {};
    bool m_bPassedPedal[16] = {};
};
