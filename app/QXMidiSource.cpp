// A MIDI source the manager listens to: whether its input is passed on, and to whom.
#include "app/QXMidiSource.h"

#include <algorithm>

QXMidiSource::QXMidiSource(QXMidi* midi, MIDIEndpointRef endpoint) : QXMidiConnection(midi, endpoint) {
    // An empty list is published at once, so delegates() can dereference the pointer before anyone
    // has been added.
    m_Lists.push_back(std::make_unique<const std::vector<QXMidiSourceDelegate*>>());
    m_pDelegates.store(m_Lists.back().get(), std::memory_order_release);
}

void QXMidiSource::publish(std::vector<QXMidiSourceDelegate*> delegates) {
    // Growing m_Lists moves the owning pointers, not the lists they own, so a list being walked
    // stays where it is.
    m_Lists.push_back(std::make_unique<const std::vector<QXMidiSourceDelegate*>>(std::move(delegates)));
    // Release pairs with the acquire in delegates(): whoever sees the new pointer also sees the
    // filled list.
    m_pDelegates.store(m_Lists.back().get(), std::memory_order_release);
}

void QXMidiSource::addDelegate(QXMidiSourceDelegate* delegate) {
    const auto& current = delegates();
    // Adding a delegate twice would hand it every packet list twice.
    if (delegate == nullptr || std::find(current.begin(), current.end(), delegate) != current.end()) return;
    std::vector<QXMidiSourceDelegate*> next = current;
    next.push_back(delegate);
    publish(std::move(next));
}

void QXMidiSource::removeDelegate(QXMidiSourceDelegate* delegate) {
    const auto& current = delegates();
    if (std::find(current.begin(), current.end(), delegate) == current.end()) return;
    std::vector<QXMidiSourceDelegate*> next;
    for (QXMidiSourceDelegate* d : current)
        if (d != delegate) next.push_back(d);
    publish(std::move(next));
}

void QXMidiSource::midiRead(const MIDIPacketList* list) {
    // Loaded once, so a delegate removed during the loop can still get this packet list.
    const std::vector<QXMidiSourceDelegate*>& current = delegates();
    for (QXMidiSourceDelegate* delegate : current) delegate->midiSource(this, list);
}
