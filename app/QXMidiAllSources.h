// An adaptor that listens to every source of a manager, those added later too, and passes what
// they receive to one delegate of its own.
#pragma once

#include <memory>

#include "app/QXMidiDelegate.h"
#include "app/QXMidiSourceDelegate.h"

class QXMidiAllSources : public QXMidiDelegate, public QXMidiSourceDelegate {
public:
    QXMidiAllSources() = default;
    ~QXMidiAllSources() override;
    QXMidiAllSources(const QXMidiAllSources&) = delete;
    QXMidiAllSources& operator=(const QXMidiAllSources&) = delete;

    QXMidi* midi() const { return m_pMidi; }
    // Leaves the manager of before (clearing its delegate) and attaches to the new one's sources.
    void setMidi(QXMidi* midi);
    QXMidiSourceDelegate* delegate() const { return m_pDelegate.get(); }
    void setDelegate(std::unique_ptr<QXMidiSourceDelegate> delegate) { m_pDelegate = std::move(delegate); }

    void midiSourceAdded(QXMidi* midi, QXMidiSource* source) override;
    void midiSourceRemoved(QXMidi*, QXMidiSource*) override {}
    void midiDestinationAdded(QXMidi*, QXMidiDestination*) override {}
    void midiDestinationRemoved(QXMidi*, QXMidiDestination*) override {}
    void midiSource(QXMidiSource* source, const MIDIPacketList* list) override;

private:
    QXMidi* m_pMidi = nullptr;
    std::unique_ptr<QXMidiSourceDelegate> m_pDelegate;
};
