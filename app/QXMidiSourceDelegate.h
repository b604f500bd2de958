// A receiver of one MIDI source's packet lists, called on the MIDI receive thread.
#pragma once

#include "platform/coremidi/CoreMIDI.h"

class QXMidiSource;

class QXMidiSourceDelegate {
public:
    virtual ~QXMidiSourceDelegate() = default;
    // midiSource:midiReceived: the list is the system's, valid for the call only.
    virtual void midiSource(QXMidiSource* source, const MIDIPacketList* list) = 0;
};
