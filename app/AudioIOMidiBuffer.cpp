// The app's MIDI input on its way to the render thread: the input's messages waiting in their
// order, each block's list, the channel filter (which still passes the end of what it let in once
// its channel changes), the parse of the system's packet lists, and the 500-entry MIDI log.
#include "app/AudioIOMidiBuffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/AudioIOv2Delegate.h"
#include "app/QXMidi.h"

namespace {

// Data bytes that follow a status byte; -1 for system exclusive, which runs to its end mark.
int DataLength(uint8_t status) {
    if (status < 0xF0) return (status & 0xE0) == 0xC0 ? 1 : 2;
    switch (status) {
        case 0xF0: return -1;
        case 0xF1:
        case 0xF3: return 1;
        case 0xF2: return 2;
        default: return 0;
    }
}

}  // namespace

AudioIOMidiBuffer::AudioIOMidiBuffer()
    : m_Waiting(new MidiPacket[kRoom]), m_pLetGo(std::make_unique<CEventLetGo>()), m_Block(kBlockCapacity) {
    std::memset(m_RawStatus, 0, sizeof(m_RawStatus));
    std::memset(m_RawData1, 0, sizeof(m_RawData1));
    std::memset(m_RawData2, 0, sizeof(m_RawData2));
    std::memset(m_RawTimestamp, 0, sizeof(m_RawTimestamp));
}

bool AudioIOMidiBuffer::passesFilter(uint8_t status) const {
    const QXMidi* midi = m_pMidi.load();
    const uint64_t channel = midi != nullptr ? midi->inputChannelNumber() : 16;
    if (channel > 15 || status < 0x80 || status > 0xEF) return true;
    return (status & 0x0F) == channel;
}

bool AudioIOMidiBuffer::takes(uint8_t status, uint8_t data1, uint8_t data2) {
    const bool passes = passesFilter(status);
    if (status < 0x80 || status > 0xEF) return passes;
    const int channel = status & 0x0F;
    const int type = status & 0xF0;
    if (type == 0x90 || type == 0x80) {
        uint8_t& down = m_nPassedKeys[channel][data1 & 0x7F];
        if (type == 0x90 && data2 != 0) {
            if (passes && down < 255) ++down;
            return passes;
        }
        if (down == 0) return passes;
        --down;
        return true;
    }
    if (type == 0xB0 && data1 == 64) {
        bool& pedal = m_bPassedPedal[channel];
        if (data2 > 63) {
            pedal = pedal || passes;
            return passes;
        }
        const bool wasDown = pedal;
        pedal = false;
        return passes || wasDown;
    }
    return passes;
}

void AudioIOMidiBuffer::append(const MidiPacket& packet) {
    if (m_nWaiting == kRoom && !makeRoom(packet)) return;
    waiting(m_nWaiting++) = packet;
}

bool AudioIOMidiBuffer::makeRoom(const MidiPacket& packet) {
    // The same rule as the unit's list, of what waits and then the new one; a block's list more
    // than the room needs goes with them, and never a note's end.
    CEventLetGo& letGo = *m_pLetGo;
    SRemoteControllers remote;
    for (int i = 0; i < 2; ++i) remote.bits[i] = m_RemoteBits[i].load(std::memory_order_relaxed);
    letGo.Start(remote);
    for (int i = 0; i < m_nWaiting; ++i) letGo.Count(waiting(i));
    letGo.Count(packet);
    letGo.Plan(kRoom, kLetGoAtOnce);
    int kept = 0, keptWaited = 0;
    for (int i = 0; i < m_nWaiting; ++i) {
        const MidiPacket held = waiting(i);
        if (!letGo.Keeps(held)) continue;
        if (i < m_nWaitedPastABlock) ++keptWaited;
        waiting(kept++) = held;
    }
    m_nWaiting = kept;
    m_nWaitedPastABlock = keptWaited;
    const bool stays = letGo.Keeps(packet);
    // Only ends, changes and system messages were left to let go of: the next block's turn-off
    // ends what the lost ones would have ended.
    if (letGo.LosesEnds()) m_bLostEnds = true;
    return stays;
}

void AudioIOMidiBuffer::appendMessage(uint8_t status, uint8_t data1, uint8_t data2, uint32_t timeStamp,
                                      uint32_t offset) {
    log(status, data1, data2, timeStamp);
    if (!takes(status, data1, data2)) return;
    if (AudioIOv2Delegate* delegate = m_pDelegate.load()) {
        if ((status & 0xF0) == 0xC0) delegate->midiProgChange(data1);
        if ((status & 0xF0) == 0x90) delegate->resetTick();
    }
    append(MakeMidiPacket(offset, status, data1, data2));
}

void AudioIOMidiBuffer::addMidiPackets(const MIDIPacketList* list) {
    if (list == nullptr) return;
    std::lock_guard<std::mutex> guard(m_Lock);
    const MIDIPacket* packet = &list->packet[0];
    for (uint32_t p = 0; p < list->numPackets; ++p, packet = MIDIPacketNext(packet)) {
        const auto stamp = static_cast<uint32_t>(packet->timeStamp);
        const Byte* bytes = packet->data;
        const int n = packet->length;
        uint8_t running = 0;
        int i = 0;
        while (i < n) {
            uint8_t status = bytes[i];
            if (status >= 0x80) {
                ++i;
            } else if (running != 0) {
                status = running;
            } else {
                ++i;  // a data byte with no status to run on
                continue;
            }
            const int length = DataLength(status);
            if (length < 0) {
                while (i < n && bytes[i] != 0xF7) ++i;
                if (i < n) ++i;
                running = 0;
                continue;
            }
            // Real-time messages may sit inside another and leave its running status alone;
            // other system messages end it.
            if (status < 0xF0)
                running = status;
            else if (status < 0xF8)
                running = 0;
            if (i + length > n) break;
            uint8_t data[2] = {0, 0};
            int k = 0;
            while (k < length && bytes[i + k] < 0x80) {
                data[k] = bytes[i + k];
                ++k;
            }
            i += k;
            if (k < length) continue;  // cut short: the status byte found starts over
            appendMessage(status, data[0], data[1], stamp, 0);
        }
    }
}

void AudioIOMidiBuffer::addMidiPacket(uint32_t status, uint32_t data1, uint32_t data2, uint32_t sampleOffset) {
    std::lock_guard<std::mutex> guard(m_Lock);
    appendMessage(static_cast<uint8_t>(status), static_cast<uint8_t>(data1), static_cast<uint8_t>(data2), sampleOffset,
                  sampleOffset);
}

int AudioIOMidiBuffer::numberOfWaitingPackets() {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_nWaiting;
}

void AudioIOMidiBuffer::logMidiMessage(uint32_t status, uint32_t data1, uint32_t data2, uint32_t timeStamp) {
    std::lock_guard<std::mutex> guard(m_Lock);
    log(status, data1, data2, timeStamp);
}

void AudioIOMidiBuffer::log(uint32_t status, uint32_t data1, uint32_t data2, uint32_t timeStamp) {
    if (++m_nLogCounter > kLogSize - 1) {
        m_nLogCounter = 0;
        m_bLogOverflow = true;
    }
    m_RawStatus[m_nLogCounter] = status;
    m_RawData1[m_nLogCounter] = data1;
    m_RawData2[m_nLogCounter] = data2;
    m_RawTimestamp[m_nLogCounter] = timeStamp;
}

std::string AudioIOMidiBuffer::getMidiLog() {
    // Copied under the lock and written out after it, so that the input and the render's try
    // meet the lock held for a copy only.
    uint32_t status[kLogSize], data1[kLogSize], data2[kLogSize], stamps[kLogSize];
    int last = -1;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (m_nLogCounter < 0) return "";
        last = m_bLogOverflow ? kLogSize - 1 : m_nLogCounter;
        const size_t bytes = static_cast<size_t>(last + 1) * sizeof(uint32_t);
        std::memcpy(status, m_RawStatus, bytes);
        std::memcpy(data1, m_RawData1, bytes);
        std::memcpy(data2, m_RawData2, bytes);
        std::memcpy(stamps, m_RawTimestamp, bytes);
        m_nLogCounter = -1;
        m_bLogOverflow = false;
    }
    std::string text;
    char line[160];
    for (int slot = 0; slot <= last; ++slot) {
        const uint32_t s = status[slot];
        const int stamp = static_cast<int>(stamps[slot]);
        const char* kind = s < 0x80   ? "Default"
                           : s < 0x90 ? "Midi Note Off"
                           : s < 0xA0 ? "Midi Note On"
                           : s < 0xB0 ? "Poly Aftertouch"
                           : s < 0xC0 ? "Control change"
                           : s < 0xD0 ? "Program change"
                           : s < 0xE0 ? "Channel Aftertouch"
                           : s < 0xF0 ? "Pitch Wheel"
                                      : "System";
        if (s >= 0xF0) {
            std::snprintf(line, sizeof(line), "%i %s\ttimestamp:%d", slot, kind, stamp);
        } else {
            std::snprintf(line, sizeof(line), "%i %s\ttimestamp:%d\t %d %d %d %d", slot, kind, stamp,
                          static_cast<int>(s & 0x0F), static_cast<int>(s), static_cast<int>(data1[slot]),
                          static_cast<int>(data2[slot]));
        }
        text += line;
        text += '\n';
    }
    return text;
}

MidiPacket* AudioIOMidiBuffer::takeBlockPackets(int* count) {
    const int kept = m_nBlock;
    if (kept < kBlockCapacity && m_Lock.try_lock()) {
        const int moved = std::min(m_nWaiting, kBlockCapacity - kept);
        for (int i = 0; i < moved; ++i) {
            MidiPacket packet = waiting(i);
            if (i < m_nWaitedPastABlock) packet.sampleOffset = 0;
            m_Block[static_cast<size_t>(kept + i)] = packet;
        }
        m_nFirst = (m_nFirst + moved) & (kRoom - 1);
        m_nWaiting -= moved;
        // What this block leaves plays from a later block's first frame.
        m_nWaitedPastABlock = m_nWaiting;
        const bool lostEnds = std::exchange(m_bLostEnds, false);
        m_Lock.unlock();
        int total = kept + moved;
        if (lostEnds) {
            // The kept note-ons came before the ends lost, which the turn-off stands for: they go
            // as the turn-off would end them, rather than sound after it.
            int stays = 0;
            for (int i = 0; i < total; ++i)
                if (i >= kept || !IsNoteOn(m_Block[static_cast<size_t>(i)]))
                    m_Block[static_cast<size_t>(stays++)] = m_Block[static_cast<size_t>(i)];
            total = stays;
            m_bTurnOff = true;
        }
        m_nBlock = total;
    }
    *count = m_nBlock;
    // Handed out once: the render path keeps them again only when it renders nothing.
    m_nBlock = 0;
    return m_Block.data();
}

void AudioIOMidiBuffer::keepBlockPackets(int count) {
    if (count <= 0) return;
    for (int i = 0; i < count; ++i) m_Block[static_cast<size_t>(i)].sampleOffset = 0;
    m_nBlock = count;
}
