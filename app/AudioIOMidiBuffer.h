// The app's MIDI input on its way to the render thread: two lists of 1024 packets (one appended to, one rendered), the channel filter (which still passes the end of what it let in once its channel changes), the parse of the system's packet lists, and the 500-entry MIDI log.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/MidiPacket.h"
#include "platform/coremidi/CoreMIDI.h"

class AudioIOv2Delegate;
class QXMidi;

// One lock guards both lists, their counts and the log. The input side and the log reader wait
// for it; the render thread only tries it, and when it is taken renders without the new packets,
// which wait in the appended list for the next call. The on-screen keyboard's notes do not use
// these lists: the channel adds them to its own, larger list.
class AudioIOMidiBuffer {
public:
    static constexpr int kListCapacity = 1024;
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
    // (time stamp: the packet's host time, low 32 bits); those the filter takes are appended
    // at offset 0, a program change tells the delegate, a note-on ticks it.
    void addMidiPackets(const MIDIPacketList* list);
    // One message with a sample offset: logged with the offset, filtered, appended.
    void addMidiPacket(uint32_t status, uint32_t data1, uint32_t data2, uint32_t sampleOffset);
    // The channel filter's channel: only channel messages (0x80 to 0xEF) carry a channel.
    bool passesFilter(uint8_t status) const;
    int numberOfWaitingPackets();
    // Holds the lock of the lists and the log (for tests of the render thread's try).
    std::unique_lock<std::mutex> holdLock() { return std::unique_lock<std::mutex>(m_Lock); }

    // ---- Log ----
    void logMidiMessage(uint32_t status, uint32_t data1, uint32_t data2, uint32_t timeStamp);
    // The log as lines, slot order, then emptied; "" when empty.
    std::string getMidiLog();

    // ---- Render side (the render thread only) ----
    // The block's packets: those kept from a call that rendered nothing, then the ones appended
    // since (when the lock is free; what no longer fits in the list is dropped).
    MidiPacket* takeBlockPackets(int* count);
    // After a call that rendered no block: the packets stay for the next one, at offset 0.
    void keepBlockPackets(int count);

private:
    void append(const MidiPacket& packet);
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
    std::vector<MidiPacket> m_ListA, m_ListB;
    MidiPacket* m_pCurrent;
    MidiPacket* m_pPrevious;
    int m_nCurrent = 0;
    int m_nPending = 0;
    uint32_t m_RawStatus[kLogSize], m_RawData1[kLogSize], m_RawData2[kLogSize], m_RawTimestamp[kLogSize];
    int m_nLogCounter = -1;
    bool m_bLogOverflow = false;
    // Each channel's keys the filter passed that are still down (a count: the app's channel plays
    // a key struck again as a second voice, which its own note-off ends), and its pedal.
    uint8_t m_nPassedKeys[16][128] = {};
    bool m_bPassedPedal[16] = {};
};
