// The app's MIDI device manager over the in-memory devices: the lists and their rescan, the
// enabled sources, the virtual endpoints with their saved identifier, input and output.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/QXMidi.h"
#include "app/QXMidiAllSources.h"
#include "platform/coremidi/MIDIFakeDevices.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/NSTimer.h"
#include "support/TestSupport.h"

namespace fake = platform::coremidi::fake;
using fake::SPacket;

namespace {

// The delegate calls in order, as "sourceAdded Keys".
struct SEvents : QXMidiDelegate {
    // Calls for sources and destinations share one list, and the tests compare it whole, so an
    // extra, missing or reordered call fails them.
    std::vector<std::string> seen;
    void midiSourceAdded(QXMidi*, QXMidiSource* s) override { seen.push_back("sourceAdded " + s->name()); }
    void midiSourceRemoved(QXMidi*, QXMidiSource* s) override { seen.push_back("sourceRemoved " + s->name()); }
    void midiDestinationAdded(QXMidi*, QXMidiDestination* d) override {
        seen.push_back("destinationAdded " + d->name());
    }
    void midiDestinationRemoved(QXMidi*, QXMidiDestination* d) override {
        seen.push_back("destinationRemoved " + d->name());
    }
};

// Lists received on the receive thread, by source name.
struct SReceiver : QXMidiSourceDelegate {
    // Guards lists, which the receive thread appends to while the test's thread may be reading.
    std::mutex lock;
    std::vector<std::pair<std::string, std::vector<SPacket>>> lists;
    void midiSource(QXMidiSource* source, const MIDIPacketList* list) override {
        std::lock_guard<std::mutex> guard(lock);
        // The packets are unpacked into values here, so nothing keeps the list pointer once the
        // call returns.
        lists.emplace_back(source->name(), fake::PacketsOf(list));
    }
    // Answers a copy made under the lock, so the caller can compare it while input still arrives.
    std::vector<std::string> names() {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<std::string> result;
        for (const auto& entry : lists) result.push_back(entry.first);
        return result;
    }
};

class QXMidiTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The clock is manual before a manager exists, so its rescan timer moves only when a test
        // advances the time.
        platform::MediaClock::shared().setManual(0.0);
        DispatchQueue::main().clear();
        fake::Install();
        // The tempo estimate belongs to no single manager (midiBeatClockTempo is called on the
        // class), so a clock fed in one test would show in the next without this.
        ResetMidiBeatClockTempoEstimate();
    }
    void TearDown() override {
        // The manager goes first, while the in-memory devices are still installed: its teardown
        // switches its own endpoints off, which needs them. The queue is cleared after that, so
        // notices left waiting do not run in a later test.
        m_pMidi.reset();
        fake::Uninstall();
        DispatchQueue::main().clear();
        platform::MediaClock::shared().setSystem();
        ResetMidiBeatClockTempoEstimate();
        PlatformTest::TearDown();
    }
    QXMidi& Make() {
        // When a manager already exists, the new one is built before the assignment destroys the
        // old, and both live for a moment. A test that makes several resets m_pMidi in between.
        m_pMidi = std::make_unique<QXMidi>();
        // The delegate is set after construction, so devices found while the manager is built
        // leave no entry in m_Events.
        m_pMidi->setDelegate(&m_Events);
        return *m_pMidi;
    }
    // The rescan's tick, then the notices waiting on the main queue.
    static void Tick() {
        // One second is the rescan timer's interval, so a single step is enough to make it fire.
        platform::MediaClock::shared().advance(1.0);
        DispatchQueue::main().drain();
    }
    // The names stand in the order of sources(), not in that of the enabling text. The app's own
    // input is not in that list, so tests ask virtualDestinationSource() for it.
    static std::vector<std::string> Enabled(const QXMidi& midi) {
        std::vector<std::string> names;
        for (QXMidiSource* source : midi.sources())
            if (source->isEnabled()) names.push_back(source->name());
        return names;
    }

    // Declared before m_pMidi and so destroyed after it: the manager holds a plain pointer to it
    // and still reports removals while it is torn down.
    SEvents m_Events;
    std::unique_ptr<QXMidi> m_pMidi;
};

TEST_F(QXMidiTest, StartsWithTheDevicesThereDisabledAndItsOwnEndpointsAndTheNetworkOff) {
    fake::AddSource("Keys");
    fake::AddDestination("Synth");
    QXMidi& midi = Make();
    ASSERT_EQ(midi.sources().size(), 1u);
    EXPECT_EQ(midi.sources()[0]->name(), "Keys");
    EXPECT_FALSE(midi.sources()[0]->isEnabled());
    EXPECT_FALSE(midi.sources()[0]->isVirtual());
    ASSERT_EQ(midi.destinations().size(), 1u);
    // One source and one destination: both directions count as connections.
    EXPECT_EQ(midi.numberOfConnections(), 2u);
    // The starting text names a source that is not there, which is why Keys is listed but
    // disabled.
    EXPECT_EQ(midi.enabledSourceNames(), "Network Session 1");
    EXPECT_EQ(midi.inputChannelNumber(), 16u);
    EXPECT_FALSE(midi.midiBeatClockEnabled());
    EXPECT_FALSE(midi.virtualSourceEnabled());
    EXPECT_FALSE(midi.virtualDestinationEnabled());
    EXPECT_FALSE(midi.sourcesChanged());
    ASSERT_TRUE(midi.rescanTimer());
    EXPECT_DOUBLE_EQ(midi.rescanTimer()->timeInterval(), 1.0);

    // Switched on, the network session still lets no peer in by itself.
    EXPECT_FALSE(midi.networkEnabled());
    midi.setNetworkEnabled(true);
    EXPECT_TRUE(midi.networkEnabled());
    EXPECT_EQ(MIDINetworkSession::defaultSession().connectionPolicy(), MIDINetworkConnectionPolicy_NoOne);
    // The default session is shared by the whole process, so it is switched off again for the
    // tests that follow.
    midi.setNetworkEnabled(false);
}

TEST_F(QXMidiTest, ASourceAddedIsListedAtTheNextRescanOnceAndDisabled) {
    QXMidi& midi = Make();
    int posted = 0;
    // The block captures locals by reference, so the observer has to be removed before the test
    // returns.
    auto observer = NSNotificationCenter::defaultCenter().addObserverForName(
        QXMidi::kSourceAddedNotification, [&](const NSNotification& n) {
            EXPECT_EQ(n.object, &midi);
            EXPECT_EQ(n.userInfo.count("connection"), 1u);
            ++posted;
        });
    MIDIEndpointRef keys = fake::AddSource("Keys");
    EXPECT_TRUE(midi.sources().empty());
    // The clock moves but the queue is not drained, so the rescan alone finds the source. The
    // queued add notice and a second rescan then meet an endpoint already listed, and neither may
    // list or report it again.
    platform::MediaClock::shared().advance(1.0);
    ASSERT_EQ(midi.sources().size(), 1u);
    EXPECT_EQ(midi.getSource(keys), midi.sources()[0]);
    // The add notice that follows finds it listed already.
    DispatchQueue::main().drain();
    Tick();
    EXPECT_EQ(midi.sources().size(), 1u);
    EXPECT_EQ(Enabled(midi), std::vector<std::string>{});
    EXPECT_EQ(m_Events.seen, std::vector<std::string>{"sourceAdded Keys"});
    EXPECT_EQ(posted, 1);
    NSNotificationCenter::defaultCenter().removeObserver(observer);

    // A destination comes through the notice before any rescan.
    fake::AddDestination("Synth");
    // Here the queue is drained and the clock stands still, so it must be the notice that brings
    // the destination.
    DispatchQueue::main().drain();
    EXPECT_EQ(midi.destinations().size(), 1u);
}

TEST_F(QXMidiTest, ASourceUnpluggedWhileEnabledIsEnabledAgainWhenItReturns) {
    MIDIEndpointRef keys = fake::AddSource("Keys");
    MIDIEndpointRef pads = fake::AddSource("Pads");
    QXMidi& midi = Make();
    // A percent sign ends a name in this text. Pads is not named and stays off throughout.
    midi.setEnabledSourceNames("Keys%");
    EXPECT_EQ(Enabled(midi), std::vector<std::string>{"Keys"});
    fake::Remove(keys);
    fake::Remove(pads);
    DispatchQueue::main().drain();
    EXPECT_TRUE(midi.sources().empty());
    // The text keeps the name of a source that has left; that is what enables it on its return.
    EXPECT_EQ(midi.enabledSourceNames(), "Keys%");

    // The old endpoints were removed, so the name is what ties a returning device to its earlier
    // setting.
    fake::AddSource("Keys");
    fake::AddSource("Pads");
    Tick();
    EXPECT_EQ(midi.sources().size(), 2u);
    EXPECT_EQ(Enabled(midi), std::vector<std::string>{"Keys"});
    EXPECT_EQ(m_Events.seen, (std::vector<std::string>{"sourceRemoved Keys", "sourceRemoved Pads", "sourceAdded Keys",
                                                       "sourceAdded Pads"}));
}

TEST_F(QXMidiTest, EnabledSourceNamesAreComparedWhole) {
    // A name matches whole or not at all: "Session%" leaves "Network Session 1" off although it
    // ends the same way, and "Key%" does not reach "Keys". A single name without its percent sign
    // still counts. The expected names follow the order of the sources, so "Keys%Session%" gives
    // Session, then Keys.
    struct SCase {
        const char* text;
        std::vector<std::string> enabled;
    } cases[] = {
        {"Network Session 1%", {"Network Session 1"}},
        {"Session%", {"Session"}},
        {"Keys%Session%", {"Session", "Keys"}},
        {"Network Session 1", {"Network Session 1"}},
        {"Key%", {}},
        {"All Sources", {"Session", "Network Session 1", "Keys"}},
        {"", {}},
    };
    fake::AddSource("Session");
    fake::AddSource("Network Session 1", {{"apple.midirtp.session", "1"}});
    fake::AddSource("Keys");
    QXMidi& midi = Make();
    EXPECT_TRUE(midi.sources()[1]->isNetworkSession());
    for (const SCase& c : cases) {
        // One manager runs through the cases, so a new text must also switch off what the one
        // before enabled: the empty text comes right after "All Sources" and has to leave nothing
        // on.
        midi.setEnabledSourceNames(c.text);
        EXPECT_EQ(Enabled(midi), c.enabled) << c.text;
        EXPECT_EQ(midi.enabledSourceNames(), c.text);
    }
}

TEST_F(QXMidiTest, AllSourcesAfterAnEnabledSourceLeftKeepsItsNameAndStillMeansEverySource) {
    MIDIEndpointRef keys = fake::AddSource("Keys");
    fake::AddSource("Pads");
    QXMidi& midi = Make();
    midi.setEnabledSourceNames("Keys%");
    fake::Remove(keys);
    DispatchQueue::main().drain();
    midi.setEnabledSourceNames("All Sources");
    // The name of the enabled source that left is appended directly, since "All Sources" has no
    // percent sign to end it. The joined text must still be read as every source and not as one
    // odd name "All SourcesKeys".
    EXPECT_EQ(midi.enabledSourceNames(), "All SourcesKeys%");
    EXPECT_EQ(Enabled(midi), std::vector<std::string>{"Pads"});
    fake::AddSource("Drums");
    Tick();
    // A source new since the names were set plays as every source does.
    EXPECT_EQ(Enabled(midi), (std::vector<std::string>{"Pads", "Drums"}));
    fake::AddSource("Keys");
    Tick();
    EXPECT_EQ(Enabled(midi), (std::vector<std::string>{"Pads", "Drums", "Keys"}));
}

// The user's switched-off list: those named stay off, also when they come back, every other
// source plays, also one that comes later, and the app's own input takes notes.
TEST_F(QXMidiTest, SourcesSwitchedOffStayOffByNameAndEveryOtherSourcePlaysAlsoWhenItComesLater) {
    fake::AddSource("Keys");
    MIDIEndpointRef pads = fake::AddSource("Pads");
    QXMidi& midi = Make();
    midi.setVirtualDestinationEnabled(true);
    midi.setEnabledSourceNames("All Sources");
    EXPECT_EQ(Enabled(midi), (std::vector<std::string>{"Keys", "Pads"}));
    EXPECT_TRUE(midi.virtualDestinationSource()->isEnabled());

    // With a switched-off list set, the enabled names no longer limit what plays: Drums, named in
    // neither list, plays when it comes, and the app's own input stays on although "Keys%" does
    // not name it.
    midi.setDisabledSourceNames("Pads%");
    midi.setEnabledSourceNames("Keys%");
    EXPECT_EQ(Enabled(midi), std::vector<std::string>{"Keys"});
    EXPECT_TRUE(midi.virtualDestinationSource()->isEnabled());
    fake::AddSource("Drums");
    Tick();
    EXPECT_EQ(Enabled(midi), (std::vector<std::string>{"Keys", "Drums"}));
    // Pads leaves while switched off and returns as a new endpoint, so its name has to keep it
    // off.
    fake::Remove(pads);
    DispatchQueue::main().drain();
    fake::AddSource("Pads");
    Tick();
    EXPECT_EQ(Enabled(midi), (std::vector<std::string>{"Keys", "Drums"}));
    // Drums plays without being written into the enabled names, which stay as they were set.
    EXPECT_EQ(midi.enabledSourceNames(), "Keys%");

    // Nothing switched off: everything plays, as on a new install.
    midi.setDisabledSourceNames("");
    EXPECT_EQ(Enabled(midi), (std::vector<std::string>{"Keys", "Drums", "Pads"}));
}

// A list of names chosen before there was a switched-off list keeps its meaning, and a source it
// names that comes later plays at once.
TEST_F(QXMidiTest, ABareListOfNamesEnablesWhatItNamesAlsoWhenItComesLater) {
    fake::AddSource("Keys");
    fake::AddSource("Pads");
    QXMidi& midi = Make();
    midi.setVirtualDestinationEnabled(true);
    // "Later" names a source that does not exist yet; the name has to wait in the text until a
    // rescan finds it. No switched-off list is set here, so unnamed sources and the app's own
    // input stay off.
    midi.setEnabledSourceNames("Keys%Later%");
    EXPECT_EQ(Enabled(midi), std::vector<std::string>{"Keys"});
    EXPECT_FALSE(midi.virtualDestinationSource()->isEnabled());
    fake::AddSource("Later");
    fake::AddSource("Other");
    Tick();
    EXPECT_EQ(Enabled(midi), (std::vector<std::string>{"Keys", "Later"}));
}

TEST_F(QXMidiTest, TheVirtualDestinationTakesItsSavedIDUnlessAnotherEndpointHoldsIt) {
    MIDIEndpointRef keys = fake::AddSource("Keys");
    int32_t taken = 0;
    // Borrows the ID Keys already has, so the first case saves one that is sure to clash.
    ASSERT_EQ(MIDIObjectGetIntegerProperty(keys, kMIDIPropertyUniqueID, &taken), noErr);
    struct SCase {
        const char* what;
        int64_t saved;
        bool kept;
    } cases[] = {{"in use", taken, false}, {"free", 777777, true}, {"none", 0, false}};
    for (const SCase& c : cases) {
        NSUserDefaults defaults = NSUserDefaults::standardUserDefaults();
        // The ID is saved before the manager is built, as one left by an earlier run would be.
        // Zero stands for no saved ID.
        defaults.setInteger(c.saved, QXMidi::kSavedVirtualDestinationIDKey);
        ASSERT_TRUE(defaults.synchronize());
        QXMidi& midi = Make();
        midi.setVirtualDestinationEnabled(true);
        ASSERT_TRUE(midi.virtualDestinationEnabled()) << c.what;
        int32_t id = 0;
        ASSERT_EQ(MIDIObjectGetIntegerProperty(midi.virtualDestinationSource()->endpoint(), kMIDIPropertyUniqueID, &id),
                  noErr);
        int64_t stored = NSUserDefaults::standardUserDefaults().integerForKey(QXMidi::kSavedVirtualDestinationIDKey);
        if (c.kept) {
            EXPECT_EQ(id, c.saved) << c.what;
        } else {
            EXPECT_NE(id, taken) << c.what;
            EXPECT_NE(id, 0) << c.what;
        }
        // Whatever ID the endpoint ended up with is the one stored, so after a clash the saved
        // value no longer equals that of Keys.
        EXPECT_EQ(stored, id) << c.what;
        // Destroyed before the next case, so that two managers never hold virtual endpoints at
        // once.
        m_pMidi.reset();
    }
}

TEST_F(QXMidiTest, SourcesChangedAnswersYesOnceThenNo) {
    QXMidi& midi = Make();
    MIDIEndpointRef keys = fake::AddSource("Keys");
    Tick();
    EXPECT_TRUE(midi.sourcesChanged());
    // Asking clears the answer until the list changes again.
    EXPECT_FALSE(midi.sourcesChanged());
    // One source replaced by another between two polls goes unnoticed.
    fake::Remove(keys);
    // No poll falls between the removal and the addition, and the list holds one source at both
    // polls.
    fake::AddSource("Pads");
    Tick();
    EXPECT_FALSE(midi.sourcesChanged());
    fake::AddDestination("Synth");
    Tick();
    EXPECT_TRUE(midi.destinationsChanged());
    EXPECT_FALSE(midi.destinationsChanged());
}

TEST_F(QXMidiTest, InputReachesTheDelegatesOfEnabledSourcesAndTheClockOfEverySource) {
    MIDIEndpointRef keys = fake::AddSource("Keys");
    MIDIEndpointRef clock = fake::AddSource("Clock");
    QXMidi& midi = Make();
    midi.setVirtualDestinationEnabled(true);
    SReceiver receiver;
    // The receiver listens to the unenabled sources too, so the names it collects show what
    // enabling lets through and not who was listened to.
    for (QXMidiSource* source : midi.sources()) source->addDelegate(&receiver);
    midi.virtualDestinationSource()->addDelegate(&receiver);
    midi.setEnabledSourceNames("All Sources");
    EXPECT_TRUE(midi.virtualDestinationSource()->isEnabled()) << "every source includes the app's own input";
    midi.setEnabledSourceNames("Keys%");
    EXPECT_FALSE(midi.virtualDestinationSource()->isEnabled());

    fake::Inject(keys, {{5, {0x90, 60, 100}}});
    // The bytes are MIDI timing clocks, 24 to a quarter note. Spaced 20833000 ns apart, 24 of them
    // take 0.499992 s, and 60 / 0.499992 gives the 120.00192 expected below. Clock is not an
    // enabled source, yet it sets the tempo.
    for (int i = 0; i < 65; ++i) fake::Inject(clock, {{1000000000 + uint64_t(i) * 20833000, {0xF8}}});
    // Other programs' MIDI to the app's destination, while it is not enabled by name.
    MIDIClientRef other = 0;
    MIDIPortRef out = 0;
    ASSERT_EQ(MIDIClientCreate("Other", nullptr, nullptr, &other), noErr);
    ASSERT_EQ(MIDIOutputPortCreate(other, "Out", &out), noErr);
    // The buffer holds the packet list that both sends point into, so it has to live until the
    // second one.
    auto words = fake::MakePacketList({{7, {0x90, 64, 1}}});
    ASSERT_EQ(
        MIDISend(out, midi.virtualDestinationSource()->endpoint(), reinterpret_cast<MIDIPacketList*>(words.data())),
        noErr);
    // Waits for the receive thread to finish, so a name missing below was held back and is not
    // merely late.
    fake::WaitUntilDelivered();
    EXPECT_EQ(receiver.names(), std::vector<std::string>{"Keys"});
    EXPECT_NEAR(QXMidi::midiBeatClockTempo(), 120.00192, 1e-5);
    {
        std::lock_guard<std::mutex> guard(receiver.lock);
        EXPECT_EQ(receiver.lists[0].second, (std::vector<SPacket>{{5, {0x90, 60, 100}}}));
    }

    // A virtual source enabled by name switches the app's destination with it.
    fake::AddSource("Other App", {}, false);
    Tick();
    // The app's own input is not named here; enabling a source made as virtual is enough to switch
    // it on.
    midi.setEnabledSourceNames("Other App%");
    EXPECT_TRUE(midi.virtualDestinationSource()->isEnabled());
    ASSERT_EQ(
        MIDISend(out, midi.virtualDestinationSource()->endpoint(), reinterpret_cast<MIDIPacketList*>(words.data())),
        noErr);
    fake::WaitUntilDelivered();
    // One entry for the app's own input after two sends: the list sent while it was disabled was
    // dropped, not kept for later.
    EXPECT_EQ(receiver.names(), (std::vector<std::string>{"Keys", "Mirovel"}));
    MIDIClientDispose(other);
}

TEST_F(QXMidiTest, TheMainThreadChangesDelegatesAndEnabledSourcesWhileInputArrives) {
    MIDIEndpointRef keys = fake::AddSource("Keys");
    QXMidi& midi = Make();
    QXMidiSource* source = midi.sources()[0];
    SReceiver always, sometimes;
    source->addDelegate(&always);
    midi.setEnabledSourceNames("Keys%");
    // The lists are queued before the loop starts, so their delivery can overlap the changes made
    // below.
    for (int i = 0; i < 300; ++i) fake::Inject(keys, {{uint64_t(i + 1), {0x90, 60, 1}}});
    for (int i = 0; i < 300; ++i) {
        source->addDelegate(&sometimes);
        source->removeDelegate(&sometimes);
        midi.setVirtualDestinationEnabled(i % 2 == 0);
        // Setting the same names again must not interrupt a source that is already enabled, or
        // lists would be missing from the 300.
        midi.setEnabledSourceNames("Keys%");
    }
    fake::WaitUntilDelivered();
    // What the other receiver got depends on timing and is not checked. The wait above also
    // matters because this one is still registered when it goes out of scope.
    EXPECT_EQ(always.names().size(), 300u);
    EXPECT_EQ(source->delegates(), std::vector<QXMidiSourceDelegate*>{&always});
}

TEST_F(QXMidiTest, OutputGoesToTheDestinationChosenByNameAndRefusesWhatDoesNotFit) {
    MIDIEndpointRef synth = fake::AddDestination("Synth");
    QXMidi& midi = Make();
    const Byte note[3] = {0x90, 60, 100};
    // An unknown name selects nothing: the index is the largest 64-bit value, and sending succeeds
    // without reaching any destination.
    midi.setEnabledDestinationName("Nobody");
    EXPECT_EQ(midi.enabledDestinationIndex(), ~uint64_t(0));
    EXPECT_EQ(midi.sendBytes(note, 3), noErr);
    midi.setEnabledDestinationName("Synth");
    EXPECT_EQ(midi.enabledDestinationIndex(), 0u);
    EXPECT_EQ(midi.sendBytes(note, 3), noErr);
    // One byte more than a MIDI packet's 16-bit length field can hold, 65535.
    std::vector<Byte> huge(65536, 0xF0);
    EXPECT_EQ(midi.sendBytes(huge.data(), huge.size()), kMIDIMessageSendErr);
    EXPECT_EQ(midi.destinations()[0]->sendBytes(huge.data(), huge.size()), kMIDIMessageSendErr);
    // One packet in all: neither the send to nobody nor the oversized ones left anything behind.
    // Its time 0 means "now" to CoreMIDI.
    EXPECT_EQ(fake::SentTo(synth), (std::vector<SPacket>{{0, {0x90, 60, 100}}}));
    // A destination sends through the manager's output port by itself.
    EXPECT_EQ(midi.destinations()[0]->sendBytes(note, 2), noErr);
    EXPECT_EQ(fake::SentTo(synth), (std::vector<SPacket>{{0, {0x90, 60, 100}}, {0, {0x90, 60}}}));

    // What is sent through the app's own source is stamped now and leaves from it.
    midi.setVirtualSourceEnabled(true);
    ASSERT_TRUE(midi.virtualSourceEnabled());
    EXPECT_EQ(midi.virtualSourceDestination()->sendBytes(note, 3), noErr);
    auto published = fake::PublishedBy(midi.virtualSourceDestination()->endpoint());
    ASSERT_EQ(published.size(), 1u);
    // Unlike the packet sent to Synth, which kept time 0, this one carries a real time.
    EXPECT_GT(published[0].time, 0u);
    // The app's own endpoints are never among the system's it lists.
    Tick();
    // The app's own source is still switched on, so a rescan that did not leave it out would list
    // it here.
    EXPECT_EQ(midi.sources().size(), 0u);
    EXPECT_EQ(midi.destinations().size(), 1u);
}

TEST_F(QXMidiTest, TeardownSwitchesTheVirtualEndpointsOffAndStopsTheRescan) {
    QXMidi& midi = Make();
    midi.setVirtualSourceEnabled(true);
    midi.setVirtualDestinationEnabled(true);
    EXPECT_EQ(MIDIGetNumberOfSources(), 1u);
    m_pMidi.reset();
    // The app writes to its virtual source and reads from its virtual destination, so the first is
    // reported as a destination and the second as a source. Teardown reports the removals in the
    // order they were added.
    EXPECT_EQ(m_Events.seen, (std::vector<std::string>{"destinationAdded Mirovel", "sourceAdded Mirovel",
                                                       "destinationRemoved Mirovel", "sourceRemoved Mirovel"}));
    EXPECT_EQ(MIDIGetNumberOfSources(), 0u);
    EXPECT_EQ(MIDIGetNumberOfDestinations(), 0u);
    fake::AddSource("Keys");
    // There is nothing to compare: a rescan timer or notice that outlived the manager would run
    // here against a destroyed object.
    Tick();
}

TEST_F(QXMidiTest, AllSourcesAdaptorListensToEverySourceAndLetsGoOfItsManager) {
    MIDIEndpointRef keys = fake::AddSource("Keys");
    QXMidi& midi = Make();
    midi.setEnabledSourceNames("All Sources");
    auto receiver = std::make_unique<SReceiver>();
    // The adaptor takes ownership of the receiver, so this pointer may be used only inside the
    // block below.
    SReceiver* received = receiver.get();
    {
        QXMidiAllSources all;
        all.setDelegate(std::move(receiver));
        all.setMidi(&midi);
        EXPECT_EQ(midi.delegate(), &all);
        MIDIEndpointRef pads = fake::AddSource("Pads");
        // Pads appears after the adaptor was attached, so the adaptor has to start listening when
        // the source is reported, not just to those it found at first.
        Tick();
        midi.setEnabledSourceNames("All Sources");
        fake::Inject(keys, {{1, {0x90, 60, 1}}});
        fake::Inject(pads, {{2, {0x90, 61, 1}}});
        fake::WaitUntilDelivered();
        EXPECT_EQ(received->names(), (std::vector<std::string>{"Keys", "Pads"}));
    }
    // The adaptor had replaced the fixture's delegate; on leaving it clears the place and does not
    // put the earlier one back.
    EXPECT_EQ(midi.delegate(), nullptr);
    // The manager and its sources outlive the adaptor, so a delegate left registered would be a
    // dangling pointer at the next input.
    for (QXMidiSource* source : midi.sources()) EXPECT_TRUE(source->delegates().empty());
}

}  // namespace
