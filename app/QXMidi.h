// The app's MIDI device manager: one client with an input and an output port, the app's own
// virtual source and destination, a wrapper for every source and destination of the system kept
// current by notices and a rescan every second, and the choice of the sources whose input is
// passed on.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/MidiClockTempoEstimator.h"
#include "app/QXMidiDelegate.h"
#include "app/QXMidiDestination.h"
#include "app/QXMidiSource.h"
#include "app/QXMidiVirtualSourceDestination.h"
#include "platform/coremidi/CoreMIDI.h"

class NSTimer;

// Everything but the read callbacks runs on the main thread. The receive thread reaches only the
// wrapper it was connected with (its enabled flag, its published delegate list, its clock state)
// and the virtual destination's wrapper through an atomic pointer; the values the audio thread
// reads are atomic.
class QXMidi {
public:
    static constexpr const char* kAllSources = "All Sources";
    static constexpr const char* kSavedVirtualDestinationIDKey = "QXMIDI Saved Virtual Destination ID";
    static constexpr const char* kSourceAddedNotification = "QXMidiSourceAddedNotification";
    static constexpr const char* kSourceRemovedNotification = "QXMidiSourceRemovedNotification";
    static constexpr const char* kDestinationAddedNotification = "QXMidiDestinationAddedNotification";
    static constexpr const char* kDestinationRemovedNotification = "QXMidiDestinationRemovedNotification";

    QXMidi();
    ~QXMidi();
    QXMidi(const QXMidi&) = delete;
    QXMidi& operator=(const QXMidi&) = delete;

    QXMidiDelegate* delegate() const { return m_pDelegate; }
    void setDelegate(QXMidiDelegate* delegate) { m_pDelegate = delegate; }

    // The network session: switched on or off, and never opened to anyone without the user.
    bool networkEnabled() const;
    void setNetworkEnabled(bool enabled);
    bool virtualSourceEnabled() const { return m_pVirtualSourceDestination != nullptr; }
    void setVirtualSourceEnabled(bool enabled);
    bool virtualDestinationEnabled() const { return m_pVirtualDestinationSourceOwned != nullptr; }
    void setVirtualDestinationEnabled(bool enabled);
    // The name of virtual endpoints made later; the bundle's name when none is set.
    std::string virtualEndpointName() const;
    void setVirtualEndpointName(const std::string& name) { m_VirtualEndpointName = name; }

    // "All Sources", or source names each followed by '%'; names of sources that left while
    // enabled are kept in it.
    std::string enabledSourceNames();
    void setEnabledSourceNames(const std::string& text);
    // The sources the user switched off, each name followed by '%'. Once set, every source not
    // named in it plays, those that appear later included, and so does the app's own input.
    void setDisabledSourceNames(const std::string& text);
    const std::string& disabledSourceNames() const { return m_DisabledSourceNames; }

    uint64_t inputChannelNumber() const { return m_InputChannelNumber.load(std::memory_order_relaxed); }
    void setInputChannelNumber(uint64_t channel) { m_InputChannelNumber.store(channel, std::memory_order_relaxed); }
    bool midiBeatClockEnabled() const { return m_bMidiBeatClockEnabled.load(std::memory_order_relaxed); }
    void setMidiBeatClockEnabled(bool enabled) { m_bMidiBeatClockEnabled.store(enabled, std::memory_order_relaxed); }
    static double midiBeatClockTempo() { return MidiBeatClockTempoEstimate(); }
    static bool midiAvailable() { return true; }

    std::vector<QXMidiSource*> sources() const;
    std::vector<QXMidiDestination*> destinations() const;
    size_t numberOfConnections() const { return m_Sources.size() + m_Destinations.size(); }
    QXMidiSource* virtualDestinationSource() const { return m_pVirtualDestinationSourceOwned.get(); }
    QXMidiVirtualSourceDestination* virtualSourceDestination() const { return m_pVirtualSourceDestination.get(); }
    MIDIPortRef outputPort() const { return m_OutputPort; }
    const std::shared_ptr<NSTimer>& rescanTimer() const { return m_pRescanTimer; }
    void setRescanTimer(std::shared_ptr<NSTimer> timer);

    QXMidiSource* getSource(MIDIEndpointRef endpoint) const;
    QXMidiDestination* getDestination(MIDIEndpointRef endpoint) const;
    // YES when the number of sources (destinations) changed since the last call.
    bool sourcesChanged();
    bool destinationsChanged();

    void scanExistingDevices();
    void connectSource(MIDIEndpointRef endpoint);
    void disconnectSource(MIDIEndpointRef endpoint);
    void connectDestination(MIDIEndpointRef endpoint);
    void disconnectDestination(MIDIEndpointRef endpoint);
    void appendRemovedSources();
    void midiNotify(const MIDINotification* message);
    void midiNotifyAdd(const MIDIObjectAddRemoveNotification* message);
    void midiNotifyRemove(const MIDIObjectAddRemoveNotification* message);

    // Output, to the destination chosen by name.
    OSStatus sendBytes(const Byte* bytes, size_t size);
    OSStatus sendPacketList(const MIDIPacketList* list);
    void setEnabledDestinationName(const std::string& name);
    const std::string& enabledDestinationName() const { return m_EnabledDestinationName; }
    uint64_t enabledDestinationIndex() const { return m_EnabledDestinationIndex; }
    void setEnabledDestinationIndex(uint64_t index) { m_EnabledDestinationIndex = index; }
    QXMidiSource* findSourceCalled(const std::string& name) const;
    QXMidiDestination* findDestinationCalled(const std::string& name) const;
    void findMatchingSource(QXMidiSource** source, QXMidiDestination** destination,
                            const std::vector<std::string>* avoidNames = nullptr) const;

private:
    static void NotifyProc(const MIDINotification* message, void* refCon);
    static void ReadProc(const MIDIPacketList* list, void* readProcRefCon, void* srcConnRefCon);
    static void VirtualDestinationReadProc(const MIDIPacketList* list, void* readProcRefCon, void* srcConnRefCon);
    void post(const char* name, const QXMidiConnection* connection);
    bool isOwnEndpoint(MIDIEndpointRef endpoint) const;
    bool sourcePlays(const std::string& name) const;
    bool playsUnnamed() const;
    void applyEnabledSources();

    MIDIClientRef m_Client = 0;
    MIDIPortRef m_OutputPort = 0;
    MIDIPortRef m_InputPort = 0;
    std::string m_VirtualEndpointName;
    std::string m_EnabledSourceNames = "Network Session 1";
    std::string m_DisabledSourceNames;
    bool m_bDisabledSourceNamesSet = false;
    MIDIEndpointRef m_VirtualSourceEndpoint = 0;
    MIDIEndpointRef m_VirtualDestinationEndpoint = 0;
    // Owned here; the receive thread reads it through the atomic pointer, which is cleared and
    // the endpoint disposed before the wrapper goes.
    std::unique_ptr<QXMidiSource> m_pVirtualDestinationSourceOwned;
    std::atomic<QXMidiSource*> m_pVirtualDestinationSource{nullptr};
    SMidiClockState m_VirtualDestinationClock;
    std::unique_ptr<QXMidiVirtualSourceDestination> m_pVirtualSourceDestination;
    std::vector<std::unique_ptr<QXMidiSource>> m_Sources;
    std::vector<std::unique_ptr<QXMidiDestination>> m_Destinations;
    int32_t m_LastNumberOfSources = 0;
    int32_t m_LastNumberOfDestinations = 0;
    std::vector<std::string> m_RemovedSources;
    std::atomic<bool> m_bMidiBeatClockEnabled{false};
    std::atomic<uint64_t> m_InputChannelNumber{16};
    QXMidiDelegate* m_pDelegate = nullptr;
    std::string m_EnabledDestinationName;
    uint64_t m_EnabledDestinationIndex = ~uint64_t(0);
    std::shared_ptr<NSTimer> m_pRescanTimer;
};
