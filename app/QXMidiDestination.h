// A MIDI destination of the system that the manager can send to through its output port.
#pragma once

#include <vector>

#include "app/QXMidiConnection.h"

class QXMidiDestination : public QXMidiConnection {
public:
    // initWithMidi:endpoint: with the manager's output port, through which it sends.
    QXMidiDestination(QXMidi* midi, MIDIEndpointRef endpoint, MIDIPortRef outputPort)
        : QXMidiConnection(midi, endpoint), m_OutputPort(outputPort) {}

    virtual OSStatus sendPacketList(MIDIPacketList* list);
    // sendBytes:size: one packet of the bytes, stamped now; a size of 65536 or more is refused.
    OSStatus sendBytes(const Byte* bytes, size_t size);
    void flushOutput();

    // The bytes as a list of one packet with time stamp 0, handed to send; kMIDIMessageSendErr
    // when they do not fit one packet.
    template <typename TSend>
    static OSStatus SendBytesAsList(const Byte* bytes, size_t size, TSend send);

private:
    MIDIPortRef m_OutputPort;
};

template <typename TSend>
OSStatus QXMidiDestination::SendBytesAsList(const Byte* bytes, size_t size, TSend send) {
    if (size >= 65536 || (bytes == nullptr && size != 0)) return kMIDIMessageSendErr;
    std::vector<uint32_t> buffer((size + 100 + 3) / 4);
    auto* list = reinterpret_cast<MIDIPacketList*>(buffer.data());
    MIDIPacket* packet = MIDIPacketListInit(list);
    if (MIDIPacketListAdd(list, buffer.size() * 4, packet, 0, size, bytes) == nullptr) return kMIDIMessageSendErr;
    return send(list);
}
