// The app's MIDI device manager: one client with an input and an output port, the app's own virtual
// source and destination, a wrapper for every source and destination of the system kept current by
// notices and a rescan every second, and the choice of the sources whose input is passed on.
#include "app/QXMidi.h"

#include <algorithm>

#include "app/QXMidiConnection.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/NSTimer.h"

namespace {

// The items of an enabled-source text: the names, each ended by '%'. A text that starts with
// "All Sources" (names of sources that left while enabled may follow it) has that as its
// first item.
std::vector<std::string> EnabledItems(const std::string& text) {
    // "Keys%Pad%" gives "Keys" and "Pad". The all-sources text is cut off as a prefix because no
    // '%' has to follow it: "All SourcesPad%" gives "All Sources" and "Pad".
    std::vector<std::string> items;
    std::string rest = text;
    const std::string all = QXMidi::kAllSources;
    if (rest.compare(0, all.size(), all) == 0) {
        items.push_back(all);
        rest.erase(0, all.size());
    }
    size_t start = 0;
    while (start < rest.size()) {
        // A last name without its '%' still counts, and an empty stretch between two '%' gives no
        // item.
        size_t end = rest.find('%', start);
        if (end == std::string::npos) end = rest.size();
        if (end > start) items.push_back(rest.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

bool HasItem(const std::vector<std::string>& items, const std::string& name) {
    return std::find(items.begin(), items.end(), name) != items.end();
}

// Null when no wrapper has the endpoint. The pointer stays good while the list grows, since the
// vector moves its unique_ptrs and not the wrappers; it ends when the wrapper is taken out and
// freed.
template <typename TWrapper>
TWrapper* FindByEndpoint(const std::vector<std::unique_ptr<TWrapper>>& list, MIDIEndpointRef endpoint) {
    for (const auto& wrapper : list)
        if (wrapper->endpoint() == endpoint) return wrapper.get();
    return nullptr;
}

// With several wrappers of the same name the first in list order is returned.
template <typename TWrapper>
TWrapper* FindByName(const std::vector<std::unique_ptr<TWrapper>>& list, const std::string& name) {
    for (const auto& wrapper : list)
        if (wrapper->name() == name) return wrapper.get();
    return nullptr;
}

}  // namespace

// The client comes first because both ports are made on it. A failed step is logged and
// construction goes on. This object's address is handed to the client and the input port as their
// callback context, so it must stay in place until the destructor has disposed of them.
QXMidi::QXMidi() {
    OSStatus status = MIDIClientCreate("QXMidi MIDI Client", &NotifyProc, this, &m_Client);
    if (status != noErr) QXMidiConnection::LogError("Create MIDI client", status);
    status = MIDIOutputPortCreate(m_Client, "QXMidi Output Port", &m_OutputPort);
    if (status != noErr) QXMidiConnection::LogError("Create output MIDI port", status);
    status = MIDIInputPortCreate(m_Client, "QXMidi Input Port", &ReadProc, this, &m_InputPort);
    if (status != noErr) QXMidiConnection::LogError("Create input MIDI port", status);
    scanExistingDevices();
    // Counted after the first scan, so the devices found at the start are not reported as a change
    // by sourcesChanged() and destinationsChanged().
    m_LastNumberOfSources = static_cast<int32_t>(m_Sources.size());
    m_LastNumberOfDestinations = static_cast<int32_t>(m_Destinations.size());
    m_pRescanTimer = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [this](NSTimer*) { scanExistingDevices(); });
}

// The virtual endpoints go before the client, whose disposal would take them along and leave
// their own disposal failing.
QXMidi::~QXMidi() {
    // The timer's block holds this object's bare address, so it is stopped before anything the
    // scan uses goes away.
    setRescanTimer(nullptr);
    m_VirtualEndpointName.clear();
    // Switching an endpoint off here takes the same path as at run time: the delegate and the
    // observers are told, so a delegate that is set must still be alive at this point.
    setVirtualSourceEnabled(false);
    setVirtualDestinationEnabled(false);
    OSStatus status = MIDIPortDispose(m_OutputPort);
    if (status != noErr) QXMidiConnection::LogError("Dispose MIDI port", status);
    status = MIDIPortDispose(m_InputPort);
    if (status != noErr) QXMidiConnection::LogError("Dispose MIDI port", status);
    status = MIDIClientDispose(m_Client);
    if (status != noErr) QXMidiConnection::LogError("Dispose MIDI client", status);
}

// The old timer is invalidated before it is replaced, so two never scan side by side; a null timer
// ends the rescans.
void QXMidi::setRescanTimer(std::shared_ptr<NSTimer> timer) {
    if (m_pRescanTimer) m_pRescanTimer->invalidate();
    m_pRescanTimer = std::move(timer);
}

bool QXMidi::networkEnabled() const { return MIDINetworkSession::defaultSession().isEnabled(); }

// The session accepts no peer by itself: a host on the network could otherwise play the
// synthesizer, so connecting one is left to the user.
void QXMidi::setNetworkEnabled(bool enabled) {
    MIDINetworkSession& session = MIDINetworkSession::defaultSession();
    session.setEnabled(enabled);
    session.setConnectionPolicy(MIDINetworkConnectionPolicy_NoOne);
}

// Read at the moment a virtual endpoint is created: a name that changes later does not rename an
// endpoint that already exists.
std::string QXMidi::virtualEndpointName() const {
    if (!m_VirtualEndpointName.empty()) return m_VirtualEndpointName;
    return NSBundle::mainBundle().objectForInfoDictionaryKey("CFBundleName");
}

// Other programs read from a virtual source, so to the app it is a place to send to: it is wrapped
// and announced as a destination. Asking for the state it already has does nothing, and a failed
// creation leaves it off without a notice.
void QXMidi::setVirtualSourceEnabled(bool enabled) {
    if (enabled == virtualSourceEnabled()) return;
    if (enabled) {
        OSStatus status = MIDISourceCreate(m_Client, virtualEndpointName(), &m_VirtualSourceEndpoint);
        if (status != noErr) {
            QXMidiConnection::LogError("Create MIDI virtual source", status);
            // 0 stands for no endpoint; isOwnEndpoint relies on it.
            m_VirtualSourceEndpoint = 0;
            return;
        }
        m_pVirtualSourceDestination =
            std::make_unique<QXMidiVirtualSourceDestination>(this, m_VirtualSourceEndpoint, m_OutputPort);
        if (m_pDelegate != nullptr) m_pDelegate->midiDestinationAdded(this, m_pVirtualSourceDestination.get());
        post(kDestinationAddedNotification, m_pVirtualSourceDestination.get());
        return;
    }
    // Listeners are told while the wrapper and the endpoint both still exist; then the wrapper
    // goes, and the endpoint it refers to goes last.
    if (m_pDelegate != nullptr) m_pDelegate->midiDestinationRemoved(this, m_pVirtualSourceDestination.get());
    post(kDestinationRemovedNotification, m_pVirtualSourceDestination.get());
    m_pVirtualSourceDestination.reset();
    OSStatus status = MIDIEndpointDispose(m_VirtualSourceEndpoint);
    if (status != noErr) QXMidiConnection::LogError("Dispose MIDI virtual source", status);
    m_VirtualSourceEndpoint = 0;
}

// The counterpart of the virtual source: other programs send to this endpoint, so the app wraps
// and announces it as a source. The endpoint can receive before its wrapper exists, so the read
// callback takes the wrapper from an atomic pointer and passes nothing on while that is null.
void QXMidi::setVirtualDestinationEnabled(bool enabled) {
    if (enabled == virtualDestinationEnabled()) return;
    if (enabled) {
        OSStatus status = MIDIDestinationCreate(m_Client, virtualEndpointName(), &VirtualDestinationReadProc, this,
                                                &m_VirtualDestinationEndpoint);
        if (status != noErr) {
            QXMidiConnection::LogError("Create MIDI virtual destination", status);
            m_VirtualDestinationEndpoint = 0;
            return;
        }
        // Other programs know the destination by its identifier: the one saved is taken again,
        // unless another endpoint holds it by now.
        NSUserDefaults defaults = NSUserDefaults::standardUserDefaults();
        int64_t saved = defaults.integerForKey(kSavedVirtualDestinationIDKey);
        // Set beforehand so that having no saved identifier and finding the saved one taken lead
        // to the same branch, which stores the identifier the endpoint has now. If setting it
        // fails for another reason, the saved identifier is left as it was.
        status = kMIDIIDNotUnique;
        if (saved != 0)
            status = MIDIObjectSetIntegerProperty(m_VirtualDestinationEndpoint, kMIDIPropertyUniqueID,
                                                  static_cast<MIDIUniqueID>(saved));
        if (status == kMIDIIDNotUnique) {
            MIDIUniqueID id = 0;
            status = MIDIObjectGetIntegerProperty(m_VirtualDestinationEndpoint, kMIDIPropertyUniqueID, &id);
            if (status != noErr) {
                QXMidiConnection::LogError("Get MIDI virtual destination ID", status);
            } else {
                // Saved so that the next creation asks for this same identifier.
                defaults.setInteger(id, kSavedVirtualDestinationIDKey);
                defaults.synchronize();
            }
        }
        m_pVirtualDestinationSourceOwned = std::make_unique<QXMidiSource>(this, m_VirtualDestinationEndpoint);
        // Published once the wrapper is fully built; the release pairs with the acquire in
        // VirtualDestinationReadProc, so the callback never sees a half-made wrapper.
        m_pVirtualDestinationSource.store(m_pVirtualDestinationSourceOwned.get(), std::memory_order_release);
        if (m_pDelegate != nullptr) m_pDelegate->midiSourceAdded(this, m_pVirtualDestinationSourceOwned.get());
        post(kSourceAddedNotification, m_pVirtualDestinationSourceOwned.get());
        return;
    }
    if (m_pDelegate != nullptr) m_pDelegate->midiSourceRemoved(this, m_pVirtualDestinationSourceOwned.get());
    post(kSourceRemovedNotification, m_pVirtualDestinationSourceOwned.get());
    // Packets that arrive from here on are dropped. A callback that loaded the pointer just before
    // may still be using the wrapper, so it is freed last.
    m_pVirtualDestinationSource.store(nullptr, std::memory_order_release);
    // Once disposed, no read callback of the endpoint runs any more: the wrapper can go.
    OSStatus status = MIDIEndpointDispose(m_VirtualDestinationEndpoint);
    if (status != noErr) QXMidiConnection::LogError("Dispose MIDI virtual destination", status);
    m_VirtualDestinationEndpoint = 0;
    m_pVirtualDestinationSourceOwned.reset();
}

// Adds the sources that left while enabled to the enabled text, so that they are not lost from it:
// "Keys%" with "Pad" gone becomes "Keys%Pad%". This relies on each name already in the text being
// ended by '%'.
void QXMidi::appendRemovedSources() {
    std::vector<std::string> items = EnabledItems(m_EnabledSourceNames);
    for (const std::string& name : m_RemovedSources) {
        if (HasItem(items, name)) continue;
        m_EnabledSourceNames += name + "%";
        // Also noted in the parsed items, so a name that stands twice among the removed sources is
        // added once.
        items.push_back(name);
    }
}

// Not a plain getter: it first writes the departed sources into the stored text, so the caller
// gets them too.
std::string QXMidi::enabledSourceNames() {
    appendRemovedSources();
    return m_EnabledSourceNames;
}

// Names are compared whole: "Session" does not enable "Network Session 1". A source named in
// the enabled text plays and one named among the switched-off sources does not; any other plays
// under "All Sources" (names of sources that left may follow it) or once the user's switched-off
// list is known, and stays silent under a bare list of names chosen before there was one.
bool QXMidi::sourcePlays(const std::string& name) const {
    const std::vector<std::string> items = EnabledItems(m_EnabledSourceNames);
    // Looked up before the switched-off list, so a name that stands in both texts plays.
    if (HasItem(items, name)) return true;
    if (HasItem(EnabledItems(m_DisabledSourceNames), name)) return false;
    return playsUnnamed();
}

bool QXMidi::playsUnnamed() const {
    // With an empty enabled text and no switched-off list set, unnamed sources are silent; once
    // that list is set, even to an empty text, they play.
    const std::vector<std::string> items = EnabledItems(m_EnabledSourceNames);
    return (!items.empty() && items.front() == kAllSources) || m_bDisabledSourceNamesSet;
}

void QXMidi::applyEnabledSources() {
    // The app's own input is not in the list the user picks from: it takes notes whenever
    // unnamed sources play; under a bare list of names the last virtual source decides.
    const bool unnamed = playsUnnamed();
    // Set before the loop, so it holds when no listed source is virtual; inside the loop it can
    // change only while unnamed sources do not play.
    if (m_pVirtualDestinationSourceOwned) m_pVirtualDestinationSourceOwned->setIsEnabled(unnamed);
    for (const auto& source : m_Sources) {
        const bool enabled = sourcePlays(source->name());
        source->setIsEnabled(enabled);
        if (!unnamed && source->isVirtual() && m_pVirtualDestinationSourceOwned)
            m_pVirtualDestinationSourceOwned->setIsEnabled(enabled);
    }
}

// The new text replaces the old one, but sources that left while enabled and have not come back
// are added to it again. The switches are set last because they are worked out from the finished
// text.
void QXMidi::setEnabledSourceNames(const std::string& text) {
    m_EnabledSourceNames = text;
    appendRemovedSources();
    applyEnabledSources();
}

void QXMidi::setDisabledSourceNames(const std::string& text) {
    m_DisabledSourceNames = text;
    // Kept apart from the text because an empty list is an answer too: nothing is switched off, so
    // unnamed sources play.
    m_bDisabledSourceNamesSet = true;
    applyEnabledSources();
}

// A snapshot of pointers the manager still owns: each is good until its source is disconnected.
// The wrapper of the app's own virtual destination is not among them.
std::vector<QXMidiSource*> QXMidi::sources() const {
    std::vector<QXMidiSource*> list;
    for (const auto& source : m_Sources) list.push_back(source.get());
    return list;
}

// In the same order that m_EnabledDestinationIndex counts in; the wrapper of the app's own virtual
// source is not in the list.
std::vector<QXMidiDestination*> QXMidi::destinations() const {
    std::vector<QXMidiDestination*> list;
    for (const auto& destination : m_Destinations) list.push_back(destination.get());
    return list;
}

// Null means the endpoint has no wrapper yet; the scan and the notices use this to avoid wrapping
// one twice.
QXMidiSource* QXMidi::getSource(MIDIEndpointRef endpoint) const { return FindByEndpoint(m_Sources, endpoint); }

QXMidiDestination* QXMidi::getDestination(MIDIEndpointRef endpoint) const {
    return FindByEndpoint(m_Destinations, endpoint);
}

// Compares the count with the one at the last call and then remembers it, so asking twice in a row
// gives true at most once. Going from 2 sources to 3 gives true; one leaving and another coming
// between two calls gives false, as only the count is compared.
bool QXMidi::sourcesChanged() {
    int32_t count = static_cast<int32_t>(m_Sources.size());
    bool changed = count != m_LastNumberOfSources;
    m_LastNumberOfSources = count;
    return changed;
}

bool QXMidi::destinationsChanged() {
    int32_t count = static_cast<int32_t>(m_Destinations.size());
    bool changed = count != m_LastNumberOfDestinations;
    m_LastNumberOfDestinations = count;
    return changed;
}

bool QXMidi::isOwnEndpoint(MIDIEndpointRef endpoint) const {
    // The test for 0 matters because both members are 0 while their endpoints are off, and an
    // endpoint of 0 would otherwise pass for the app's own.
    return endpoint != 0 && (endpoint == m_VirtualSourceEndpoint || endpoint == m_VirtualDestinationEndpoint);
}

// Adds what is not wrapped yet and removes nothing, so it can run each second at little cost;
// wrappers go through midiNotifyRemove. Destinations are scanned first, so when a source found
// here is announced, the destination of the same name can already be looked up.
void QXMidi::scanExistingDevices() {
    ItemCount count = MIDIGetNumberOfDestinations();
    for (ItemCount i = 0; i < count; ++i) {
        MIDIEndpointRef endpoint = MIDIGetDestination(i);
        // Passes over an empty answer, the app's own virtual destination, which would make the app
        // send to itself, and endpoints a notice or an earlier scan has already wrapped.
        if (endpoint == 0 || endpoint == m_VirtualDestinationEndpoint || getDestination(endpoint) != nullptr) continue;
        connectDestination(endpoint);
    }
    count = MIDIGetNumberOfSources();
    for (ItemCount i = 0; i < count; ++i) {
        MIDIEndpointRef endpoint = MIDIGetSource(i);
        if (endpoint == 0 || endpoint == m_VirtualSourceEndpoint || getSource(endpoint) != nullptr) continue;
        connectSource(endpoint);
    }
}

// The wrapper is listed and announced before the port is connected and before its switch is set,
// so a listener must not take the switch it sees in midiSourceAdded for the final one. A failed
// connection is logged and the wrapper stays in the list.
void QXMidi::connectSource(MIDIEndpointRef endpoint) {
    m_Sources.push_back(std::make_unique<QXMidiSource>(this, endpoint));
    QXMidiSource* source = m_Sources.back().get();
    if (m_pDelegate != nullptr) m_pDelegate->midiSourceAdded(this, source);
    post(kSourceAddedNotification, source);
    // The wrapper itself is the connection's context, and ReadProc gets it back with each packet
    // list; it must therefore outlive the connection.
    OSStatus status = MIDIPortConnectSource(m_InputPort, endpoint, source);
    if (status != noErr) QXMidiConnection::LogError("Failed connecting to MIDI source", status);
    auto removed = std::find(m_RemovedSources.begin(), m_RemovedSources.end(), source->name());
    if (removed != m_RemovedSources.end()) {
        // It was playing when it left, so it plays again whatever the two texts say: "Pad"
        // unplugged while enabled returns enabled. Its name then leaves the removed list, so it is
        // no longer added to the enabled text.
        source->setIsEnabled(true);
        m_RemovedSources.erase(removed);
    } else {
        // A source that comes later plays as the texts say, not only once they are set again.
        source->setIsEnabled(sourcePlays(source->name()));
    }
}

// An endpoint without a wrapper is ignored, so a repeated notice does no harm.
void QXMidi::disconnectSource(MIDIEndpointRef endpoint) {
    auto it = std::find_if(m_Sources.begin(), m_Sources.end(),
                           [endpoint](const auto& source) { return source->endpoint() == endpoint; });
    if (it == m_Sources.end()) return;
    // Noted while the wrapper is still at hand; connectSource and appendRemovedSources work from
    // this list. A source that was switched off is not noted, so on its return the texts decide.
    if ((*it)->isEnabled()) m_RemovedSources.push_back((*it)->name());
    // Once disconnected, no read callback holds the wrapper any more.
    OSStatus status = MIDIPortDisconnectSource(m_InputPort, endpoint);
    if (status != noErr) QXMidiConnection::LogError("Failed disconnecting from MIDI source", status);
    // Taken out of the list but kept alive to the end of the method: listeners already see the
    // list without the source, yet can still use the wrapper they are handed.
    std::unique_ptr<QXMidiSource> source = std::move(*it);
    m_Sources.erase(it);
    if (m_pDelegate != nullptr) m_pDelegate->midiSourceRemoved(this, source.get());
    post(kSourceRemovedNotification, source.get());
}

// Unlike a source, a destination needs no port connection: the output port is told the endpoint
// with each send.
void QXMidi::connectDestination(MIDIEndpointRef endpoint) {
    m_Destinations.push_back(std::make_unique<QXMidiDestination>(this, endpoint, m_OutputPort));
    QXMidiDestination* destination = m_Destinations.back().get();
    if (m_pDelegate != nullptr) m_pDelegate->midiDestinationAdded(this, destination);
    post(kDestinationAddedNotification, destination);
}

void QXMidi::disconnectDestination(MIDIEndpointRef endpoint) {
    auto it = std::find_if(m_Destinations.begin(), m_Destinations.end(),
                           [endpoint](const auto& destination) { return destination->endpoint() == endpoint; });
    if (it == m_Destinations.end()) return;
    // Moved out first, as in disconnectSource, so the wrapper is still valid while the delegate
    // and the observers are told.
    std::unique_ptr<QXMidiDestination> destination = std::move(*it);
    m_Destinations.erase(it);
    if (m_pDelegate != nullptr) m_pDelegate->midiDestinationRemoved(this, destination.get());
    post(kDestinationRemovedNotification, destination.get());
}

void QXMidi::midiNotify(const MIDINotification* message) {
    if (message == nullptr) return;
    // The wider type is read only after the message's kind is known to be an addition or a
    // removal; other kinds are ignored.
    const auto* notice = reinterpret_cast<const MIDIObjectAddRemoveNotification*>(message);
    if (message->messageID == kMIDIMsgObjectAdded)
        midiNotifyAdd(notice);
    else if (message->messageID == kMIDIMsgObjectRemoved)
        midiNotifyRemove(notice);
}

void QXMidi::midiNotifyAdd(const MIDIObjectAddRemoveNotification* message) {
    // The virtual endpoints have wrappers of their own, made by their setters; a second one in the
    // lists would offer the app to itself as a device.
    if (isOwnEndpoint(message->child)) return;
    if (message->childType == kMIDIObjectType_Source && getSource(message->child) == nullptr)
        connectSource(message->child);
    else if (message->childType == kMIDIObjectType_Destination && getDestination(message->child) == nullptr)
        connectDestination(message->child);
}

void QXMidi::midiNotifyRemove(const MIDIObjectAddRemoveNotification* message) {
    // The setters tell listeners about the virtual endpoints themselves. A notice that comes after
    // a setter has cleared its endpoint gets past this test, but finds no wrapper in the lists and
    // changes nothing.
    if (isOwnEndpoint(message->child)) return;
    if (message->childType == kMIDIObjectType_Source)
        disconnectSource(message->child);
    else if (message->childType == kMIDIObjectType_Destination)
        disconnectDestination(message->child);
}

// The bytes are turned into packet lists by SendBytesAsList and sent by sendPacketList, which logs
// a failed MIDISend itself; the error tested here is logged at this level.
OSStatus QXMidi::sendBytes(const Byte* bytes, size_t size) {
    OSStatus status =
        QXMidiDestination::SendBytesAsList(bytes, size, [this](MIDIPacketList* list) { return sendPacketList(list); });
    if (status == kMIDIMessageSendErr) QXMidiConnection::LogError("Sending MIDI", status);
    return status;
}

// The index is a position in the destination list that setEnabledDestinationName: walked, which
// leaves out the app's own endpoints: it is looked up there, not among all of the system's.
OSStatus QXMidi::sendPacketList(const MIDIPacketList* list) {
    // With no destination chosen the index is the largest 64-bit number, so this test holds and
    // the send counts as done without an error.
    if (m_EnabledDestinationIndex >= m_Destinations.size()) return noErr;
    OSStatus status = MIDISend(m_OutputPort, m_Destinations[m_EnabledDestinationIndex]->endpoint(), list);
    if (status != noErr) QXMidiConnection::LogError("Sending MIDI", status);
    return status;
}

void QXMidi::setEnabledDestinationName(const std::string& name) {
    m_EnabledDestinationName = name;
    // The mark for no destination, which stays when no name matches. The index is worked out for
    // the list as it stands at this call.
    m_EnabledDestinationIndex = ~uint64_t(0);
    // The walk does not stop at a match, so among destinations of the same name the last one is
    // taken, while findDestinationCalled returns the first.
    for (size_t i = 0; i < m_Destinations.size(); ++i)
        if (m_Destinations[i]->name() == name) m_EnabledDestinationIndex = i;
}

QXMidiSource* QXMidi::findSourceCalled(const std::string& name) const { return FindByName(m_Sources, name); }

QXMidiDestination* QXMidi::findDestinationCalled(const std::string& name) const {
    return FindByName(m_Destinations, name);
}

// Finds a device that can both send and receive, by looking for a source and a destination of the
// same name. With sources "Keys" and "Pad" and a destination "Pad" it gives the "Pad" pair; the
// first match in source order wins. Either result pointer may be null when the caller does not
// need it.
void QXMidi::findMatchingSource(QXMidiSource** source, QXMidiDestination** destination,
                                const std::vector<std::string>* avoidNames) const {
    // Cleared first, so a caller that finds null knows there was no match.
    if (source != nullptr) *source = nullptr;
    if (destination != nullptr) *destination = nullptr;
    for (const auto& candidate : m_Sources) {
        if (candidate->isNetworkSession()) continue;
        if (avoidNames != nullptr &&
            std::find(avoidNames->begin(), avoidNames->end(), candidate->name()) != avoidNames->end())
            continue;
        QXMidiDestination* match = findDestinationCalled(candidate->name());
        if (match == nullptr) continue;
        if (source != nullptr) *source = candidate.get();
        if (destination != nullptr) *destination = match;
        return;
    }
}

// The notices' user information holds texts only: "connection" is the wrapper's endpoint.
void QXMidi::post(const char* name, const QXMidiConnection* connection) {
    // An observer gets the endpoint as decimal text, 12 as "12", and can look its wrapper up with
    // getSource or getDestination. In a removal notice that finds nothing, as the wrapper has
    // already left the list.
    NSNotificationCenter::defaultCenter().postNotificationName(
        name, this, {{"connection", std::to_string(connection != nullptr ? connection->endpoint() : 0)}});
}

void QXMidi::NotifyProc(const MIDINotification* message, void* refCon) {
    // The context is the manager given to MIDIClientCreate in the constructor.
    static_cast<QXMidi*>(refCon)->midiNotify(message);
}

void QXMidi::ReadProc(const MIDIPacketList* list, void*, void* srcConnRefCon) {
    auto* source = static_cast<QXMidiSource*>(srcConnRefCon);
    if (source == nullptr) return;
    // Measured before the switch is tested, so a source the user has switched off still counts
    // toward the tempo. Each source has its own clock state, because mixing the clocks of two
    // would give intervals that neither sent.
    MidiClockTempoEstimator(list, source->clockState());
    if (source->isEnabled()) source->midiRead(list);
}

void QXMidi::VirtualDestinationReadProc(const MIDIPacketList* list, void* readProcRefCon, void*) {
    // The context is the manager and not the wrapper, as the endpoint is created before its
    // wrapper; the clock state is the manager's for the same reason and is usable while there is
    // no wrapper.
    auto* midi = static_cast<QXMidi*>(readProcRefCon);
    MidiClockTempoEstimator(list, midi->m_VirtualDestinationClock);
    // Loaded once into a local, so the null test and the read use the same wrapper even if the
    // destination is being switched off meanwhile.
    QXMidiSource* source = midi->m_pVirtualDestinationSource.load(std::memory_order_acquire);
    if (source != nullptr && source->isEnabled()) source->midiRead(list);
}
