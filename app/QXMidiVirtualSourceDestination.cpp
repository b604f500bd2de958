// The app's own virtual source, seen as a place to send to: what is sent here the app emits.
#include "app/QXMidiVirtualSourceDestination.h"

#include "platform/coremidi/HostTime.h"

OSStatus QXMidiVirtualSourceDestination::sendPacketList(MIDIPacketList* list) {
    if (list == nullptr) return kMIDIMessageSendErr;
    MIDIPacket* packet = &list->packet[0];
    for (uint32_t i = 0; i < list->numPackets; ++i, packet = MIDIPacketNext(packet))
        if (packet->timeStamp == 0) packet->timeStamp = mach_absolute_time();
    OSStatus status = MIDIReceived(endpoint(), list);
    if (status != noErr) LogError("Sending MIDI", status);
    return status;
}
