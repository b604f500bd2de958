// A MIDI source the manager listens to: whether its input is passed on, and to whom.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "app/MidiClockTempoEstimator.h"
#include "app/QXMidiConnection.h"
#include "app/QXMidiSourceDelegate.h"

class QXMidiSource : public QXMidiConnection {
public:
    QXMidiSource(QXMidi* midi, MIDIEndpointRef endpoint);

    // Main thread. Each change makes a new list and publishes it whole; the lists made before
    // stay alive with the wrapper, so that the receive thread walks a complete one without a lock.
    void addDelegate(QXMidiSourceDelegate* delegate);
    void removeDelegate(QXMidiSourceDelegate* delegate);
    const std::vector<QXMidiSourceDelegate*>& delegates() const {
        return *m_pDelegates.load(std::memory_order_acquire);
    }

    // Receive thread: hands the list to every delegate of the list current at the call's start.
    void midiRead(const MIDIPacketList* list);

    bool isEnabled() const { return m_bEnabled.load(std::memory_order_acquire); }
    void setIsEnabled(bool enabled) { m_bEnabled.store(enabled, std::memory_order_release); }

    // The beat-clock measurement of this source's stream; the receive thread's alone.
    SMidiClockState& clockState() { return m_Clock; }

private:
    void publish(std::vector<QXMidiSourceDelegate*> delegates);

    std::vector<std::unique_ptr<const std::vector<QXMidiSourceDelegate*>>> m_Lists;
    std::atomic<const std::vector<QXMidiSourceDelegate*>*> m_pDelegates;
    std::atomic<bool> m_bEnabled{false};
    SMidiClockState m_Clock;
};
