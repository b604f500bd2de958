// An adaptor that listens to every source of a manager, those added later too, and passes what they
// receive to one delegate of its own.
#include "app/QXMidiAllSources.h"

#include "app/QXMidi.h"

QXMidiAllSources::~QXMidiAllSources() { setMidi(nullptr); }

void QXMidiAllSources::setMidi(QXMidi* midi) {
    if (m_pMidi != nullptr) {
        m_pMidi->setDelegate(nullptr);
        for (QXMidiSource* source : m_pMidi->sources()) source->removeDelegate(this);
    }
    m_pMidi = midi;
    if (m_pMidi == nullptr) return;
    m_pMidi->setDelegate(this);
    for (QXMidiSource* source : m_pMidi->sources()) source->addDelegate(this);
}

void QXMidiAllSources::midiSourceAdded(QXMidi*, QXMidiSource* source) { source->addDelegate(this); }

void QXMidiAllSources::midiSource(QXMidiSource* source, const MIDIPacketList* list) {
    if (m_pDelegate) m_pDelegate->midiSource(source, list);
}
