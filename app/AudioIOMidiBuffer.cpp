// The app's MIDI input on its way to the render thread: two lists of 1024 packets (one appended to,
// one rendered), the channel filter (which still passes the end of what it let in once its channel
// changes), the parse of the system's packet lists, and the 500-entry MIDI log.
#include "app/AudioIOMidiBuffer.h"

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
    : m_ListA(kListCapacity), m_ListB(kListCapacity), m_pCurrent(m_ListA.data()), m_pPrevious(m_ListB.data()) {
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
    if (m_nCurrent < kListCapacity) m_pCurrent[m_nCurrent++] = packet;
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
    return m_nCurrent;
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
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_nLogCounter < 0) return "";
    const int last = m_bLogOverflow ? kLogSize - 1 : m_nLogCounter;
    std::string text;
    char line[160];
    for (int slot = 0; slot <= last; ++slot) {
        const uint32_t status = m_RawStatus[slot];
        const int stamp = static_cast<int>(m_RawTimestamp[slot]);
        const char* kind = status < 0x80   ? "Default"
                           : status < 0x90 ? "Midi Note Off"
                           : status < 0xA0 ? "Midi Note On"
                           : status < 0xB0 ? "Poly Aftertouch"
                           : status < 0xC0 ? "Control change"
                           : status < 0xD0 ? "Program change"
                           : status < 0xE0 ? "Channel Aftertouch"
                           : status < 0xF0 ? "Pitch Wheel"
                                           : "System";
        if (status >= 0xF0) {
            std::snprintf(line, sizeof(line), "%i %s\ttimestamp:%d", slot, kind, stamp);
        } else {
            std::snprintf(line, sizeof(line), "%i %s\ttimestamp:%d\t %d %d %d %d", slot, kind, stamp,
                          static_cast<int>(status & 0x0F), static_cast<int>(status), static_cast<int>(m_RawData1[slot]),
                          static_cast<int>(m_RawData2[slot]));
        }
        text += line;
        text += '\n';
    }
    m_nLogCounter = -1;
    m_bLogOverflow = false;
    return text;
}

MidiPacket* AudioIOMidiBuffer::takeBlockPackets(int* count) {
    if (m_Lock.try_lock()) {
        if (m_nPending == 0) {
            std::swap(m_pCurrent, m_pPrevious);
            m_nPending = m_nCurrent;
        } else {
            const int room = kListCapacity - m_nPending;
            const int moved = m_nCurrent < room ? m_nCurrent : room;
            std::memcpy(m_pPrevious + m_nPending, m_pCurrent, static_cast<size_t>(moved) * sizeof(MidiPacket));
            m_nPending += moved;
        }
        m_nCurrent = 0;
        m_Lock.unlock();
    }
    *count = m_nPending;
    // Handed out once: the render path keeps them again only when it renders nothing.
    m_nPending = 0;
    return m_pPrevious;
}

void AudioIOMidiBuffer::keepBlockPackets(int count) {
    for (int i = 0; i < count; ++i) m_pPrevious[i].sampleOffset = 0;
    m_nPending = count;
}
