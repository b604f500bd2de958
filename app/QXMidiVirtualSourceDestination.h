// The app's own virtual source, seen as a place to send to: what is sent here the app emits.
#pragma once

#include "app/QXMidiDestination.h"

class QXMidiVirtualSourceDestination : public QXMidiDestination {
public:
    using QXMidiDestination::QXMidiDestination;

    // Packets stamped 0 are stamped now; the list then leaves from the virtual source.
    OSStatus sendPacketList(MIDIPacketList* list) override;
};
