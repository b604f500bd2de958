// What the MIDI manager tells its owner: endpoints that came and went (on the main thread).
#pragma once

class QXMidi;
class QXMidiSource;
class QXMidiDestination;

// The four selectors share their first keyword and their argument types, so each method is
// named by its first two keywords.
class QXMidiDelegate {
public:
    virtual ~QXMidiDelegate() = default;
    virtual void midiSourceAdded(QXMidi* midi, QXMidiSource* source) = 0;
    virtual void midiSourceRemoved(QXMidi* midi, QXMidiSource* source) = 0;
    virtual void midiDestinationAdded(QXMidi* midi, QXMidiDestination* destination) = 0;
    virtual void midiDestinationRemoved(QXMidi* midi, QXMidiDestination* destination) = 0;
};
