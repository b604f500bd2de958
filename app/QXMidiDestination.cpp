// A MIDI destination of the system that the manager can send to through its output port.
#include "app/QXMidiDestination.h"

OSStatus QXMidiDestination::sendPacketList(MIDIPacketList* list) {
    OSStatus status = MIDISend(m_OutputPort, endpoint(), list);
    if (status != noErr) LogError("Sending MIDI", status);
    return status;
}

OSStatus QXMidiDestination::sendBytes(const Byte* bytes, size_t size) {
    OSStatus status = SendBytesAsList(bytes, size, [this](MIDIPacketList* list) { return sendPacketList(list); });
    if (status == kMIDIMessageSendErr) LogError("Sending MIDI", status);
    return status;
}

void QXMidiDestination::flushOutput() { MIDIFlushOutput(endpoint()); }
