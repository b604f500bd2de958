// The app's audio host over the manual output and the in-memory MIDI devices, with the engine's real start-up: settings that restart, the session's notices, injected failures and their alerts, the last-used preset (kept by a quit past a task that waits), beat-clock tempo and the engine's teardown.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/AudioIOv2.h"
#include "app/CAppQuit.h"
#include "app/QXMidi.h"
#include "engine/CChannelInterface.h"
#include "engine/CMidiSynthEngine.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CLock.h"
#include "platform/avfoundation/AVAudioSession.h"
#include "platform/avfoundation/AudioOutputManual.h"
#include "platform/coremidi/HostTime.h"
#include "platform/coremidi/MIDIBackend.h"
#include "platform/coremidi/MIDIFakeDevices.h"
#include "platform/foundation/DispatchGlobalQueue.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/DispatchSemaphore.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "support/LibraryServicesFixture.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"

namespace fake = platform::coremidi::fake;

namespace {

struct SDelegate : AudioIOv2Delegate {
    std::vector<std::pair<std::string, std::string>> alerts;
    std::vector<double> tempos;
    int presetsLoaded = 0;
    void displaySimpleAlert(const std::string& title, const std::string& message) override {
        alerts.emplace_back(title, message);
    }
    std::vector<std::string> dismissed;
    void dismissSimpleAlert(const std::string& title) override { dismissed.push_back(title); }
    void tempoChanged(double bpm) override { tempos.push_back(bpm); }
    void synthPresetLoaded() override { ++presetsLoaded; }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& a : alerts) out.push_back(a.first);
        return out;
    }
};

class AudioIOv2Test : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        platform::SetDeviceModel("iPad");
        DispatchQueue::main().clear();
        fake::Install();
        auto manual = std::make_unique<AudioOutputManual>();
        m_pOutput = manual.get();
        InstallAudioOutputBackend(std::move(manual));
        AVAudioSession::sharedInstance().reset();
        AudioIOv2::ResetProcessFlags();
        ResetMidiBeatClockTempoEstimate();
    }
    void TearDown() override {
        m_pHost.reset();
        DispatchGlobalQueue::global().waitUntilIdle();
        DispatchQueue::main().clear();
        AVAudioSession::sharedInstance().reset();
        InstallAudioOutputBackend(nullptr);
        AudioIOv2::ResetProcessFlags();
        ResetMidiBeatClockTempoEstimate();
        // The host switches the process's network session on.
        MIDINetworkSession::defaultSession().setEnabled(false);
        fake::Uninstall();
        PlatformTest::TearDown();
    }
    AudioIOv2& Make() {
        m_pHost = std::make_unique<AudioIOv2>();
        m_pHost->setDelegate(&m_Delegate);
        return *m_pHost;
    }
    // Notices come on the session's own thread; their work waits on the main queue.
    static void PostFromSessionThread(void (*post)(int), int value) {
        std::thread([post, value] { post(value); }).join();
    }
    static std::string LastUsedPath() { return CChannelInterface::GetLastUsedPresetPath(); }
    std::string PresetName() const { return LivePresetInterface(m_pHost->synthData()->synthPreset)->GetName(); }

    AudioOutputManual* m_pOutput = nullptr;
    SDelegate m_Delegate;
    std::unique_ptr<AudioIOv2> m_pHost;
};

TEST_F(AudioIOv2Test, RecordingSwitchedOnWhileBackgroundIsOffTurnsBackgroundOnAndRestartsOnceWithPlayAndRecord) {
    AudioIOv2& host = Make();
    ASSERT_TRUE(host.start());
    EXPECT_EQ(AVAudioSession::sharedInstance().category(), AVAudioSessionCategorySoloAmbient);
    EXPECT_EQ(AVAudioSession::sharedInstance().categoryOptions(), 1u);
    ASSERT_EQ(m_pOutput->starts(), 1);
    host.setRecordingAudioEnabled(true);
    EXPECT_TRUE(AudioIOv2::getBackgroundAudioEnabled());
    EXPECT_EQ(m_Delegate.titles(), std::vector<std::string>{AudioIOv2::kBackgroundNotice});
    EXPECT_EQ(m_pOutput->starts(), 2) << "one restart";
    EXPECT_EQ(AVAudioSession::sharedInstance().category(), AVAudioSessionCategoryPlayAndRecord);
    EXPECT_EQ(AVAudioSession::sharedInstance().categoryOptions(), 37u);
    EXPECT_TRUE(m_pOutput->openedWithInput());
    EXPECT_TRUE(host.isRecording());
    EXPECT_FALSE(host.isLinkEnabled()) << "Link stays off until the user enables it";
    EXPECT_DOUBLE_EQ(host.bpm(), 120.0);
    EXPECT_DOUBLE_EQ(host.proposedQuantum(), 4.0);
    platform::SetDeviceModel("iPhone");
    EXPECT_EQ(AudioIOv2::getAudioSessionOptions(), 45u);
}

TEST_F(AudioIOv2Test, APreferredBufferEqualToTheCurrentOneDoesNothingAndANewOneWhileRunningRestartsExactlyOnce) {
    AudioIOv2& host = Make();
    host.setPreferredBufferSize(256);  // not running: stored only
    EXPECT_EQ(m_pOutput->starts(), 0);
    ASSERT_TRUE(host.start());
    EXPECT_EQ(host.actualBufferSize(), 256);
    host.setPreferredBufferSize(256);
    EXPECT_EQ(m_pOutput->starts(), 1);
    host.setPreferredBufferSize(1024);
    EXPECT_EQ(m_pOutput->starts(), 2);
    EXPECT_EQ(host.actualBufferSize(), 1024);
    EXPECT_TRUE(host.running());
    // The restart wrote the last-used preset, which the next run starts from.
    DispatchGlobalQueue::global().waitUntilIdle();
    EXPECT_TRUE(CFileHelpers::FileExists(LastUsedPath().c_str()));
}

TEST_F(AudioIOv2Test, ARouteChangeWithTheSameRateDoesNothingAndARateChangeRestartsFromTheMainQueue) {
    AudioIOv2& host = Make();
    ASSERT_TRUE(host.start());
    ASSERT_EQ(host.actualSampleRate(), 44100);
    PostFromSessionThread([](int r) { AVAudioSession::sharedInstance().postRouteChange(r); }, 3);
    DispatchQueue::main().drain();
    EXPECT_EQ(m_pOutput->starts(), 1);
    m_pOutput->setDeviceValues(48000, 0);
    PostFromSessionThread([](int r) { AVAudioSession::sharedInstance().postRouteChange(r); }, 3);
    EXPECT_EQ(m_pOutput->starts(), 1) << "the handler only posts";
    DispatchQueue::main().drain();
    EXPECT_EQ(m_pOutput->starts(), 2);
    EXPECT_EQ(host.actualSampleRate(), 48000);
    EXPECT_EQ(CMidiSynthEngine::m_pInstance->GetPlaybackRate(), 48000);
    // A new device restarts whatever the rate.
    PostFromSessionThread([](int r) { AVAudioSession::sharedInstance().postRouteChange(r); }, 1);
    DispatchQueue::main().drain();
    EXPECT_EQ(m_pOutput->starts(), 3);
}

// The device changes its buffer in place: the output goes on, and the host's figures follow. The
// device goes away: the output stops, the alert tells why, and the reset that follows once the
// device is back starts it again.
TEST_F(AudioIOv2Test, ABufferChangedInPlaceIsFollowedAndALostOutputIsToldAndStartsAgainWhenBack) {
    AudioIOv2& host = Make();
    ASSERT_TRUE(host.start());
    ASSERT_EQ(host.actualBufferSize(), 512);
    m_pOutput->setDeviceValues(0, 128);
    PostFromSessionThread([](int r) { AVAudioSession::sharedInstance().postRouteChange(r); },
                          AVAudioSessionRouteChangeReasonRouteConfigurationChange);
    DispatchQueue::main().drain();
    EXPECT_EQ(m_pOutput->starts(), 1) << "no restart";
    EXPECT_EQ(host.actualBufferSize(), 128);

    PostFromSessionThread([](int) { AVAudioSession::sharedInstance().postMediaServicesLost("the server stopped"); }, 0);
    EXPECT_TRUE(m_Delegate.alerts.empty()) << "the handler only posts";
    DispatchQueue::main().drain();
    EXPECT_FALSE(host.running());
    EXPECT_FALSE(m_pOutput->isRunning());
    EXPECT_EQ(m_Delegate.alerts,
              (std::vector<std::pair<std::string, std::string>>{
                  {AudioIOv2::kOutputLostTitle, std::string("the server stopped\n") + AudioIOv2::kOutputLostMessage}}));
    EXPECT_TRUE(m_Delegate.dismissed.empty());
    PostFromSessionThread([](int) { AVAudioSession::sharedInstance().postMediaServicesReset(); }, 0);
    DispatchQueue::main().drain();
    EXPECT_TRUE(host.running());
    EXPECT_TRUE(m_pOutput->isRunning());
    EXPECT_EQ(m_Delegate.dismissed, std::vector<std::string>{AudioIOv2::kOutputLostTitle}) << "the alert closes";
}

// An output that did not open at the start (no server yet) is told, and the alert closes by
// itself once the device comes and the output plays; an alert about anything else stays.
TEST_F(AudioIOv2Test, TheAlertOfAnOutputThatDidNotOpenClosesOnceItPlays) {
    AudioIOv2& host = Make();
    AVAudioSession::sharedInstance().failCall(EAudioSessionCall::Activate, "No server is running", 1);
    EXPECT_FALSE(host.start());
    host.setBackgroundAudioEnabled(true);
    EXPECT_EQ(m_Delegate.titles(),
              (std::vector<std::string>{"Could not activate audio session", AudioIOv2::kBackgroundNotice}));
    EXPECT_TRUE(m_Delegate.dismissed.empty());
    PostFromSessionThread([](int) { AVAudioSession::sharedInstance().postMediaServicesReset(); }, 0);
    DispatchQueue::main().drain();
    EXPECT_TRUE(host.running());
    EXPECT_EQ(m_Delegate.dismissed, std::vector<std::string>{"Could not activate audio session"});
    // Told once: a later start has nothing to close.
    host.restart();
    EXPECT_EQ(m_Delegate.dismissed.size(), 1u);
}

TEST_F(AudioIOv2Test, AnInterruptionStopsAndSavesTheLastUsedPresetItsEndStartsAgainAndAFailedStartIsSetUpAfresh) {
    AudioIOv2& host = Make();
    ASSERT_TRUE(host.start());
    DispatchGlobalQueue::global().waitUntilIdle();
    CFileHelpers::DeleteExistingFile(LastUsedPath().c_str());
    PostFromSessionThread([](int t) { AVAudioSession::sharedInstance().postInterruption(t); }, 1);
    DispatchQueue::main().drain();
    EXPECT_FALSE(host.running());
    EXPECT_FALSE(m_pOutput->isRunning());
    DispatchGlobalQueue::global().waitUntilIdle();
    EXPECT_TRUE(CFileHelpers::FileExists(LastUsedPath().c_str()));
    PostFromSessionThread([](int t) { AVAudioSession::sharedInstance().postInterruption(t); }, 0);
    DispatchQueue::main().drain();
    EXPECT_TRUE(host.running());
    EXPECT_EQ(m_pOutput->starts(), 2);

    PostFromSessionThread([](int t) { AVAudioSession::sharedInstance().postInterruption(t); }, 1);
    DispatchQueue::main().drain();
    AVAudioSession::sharedInstance().failCall(EAudioSessionCall::Activate, "busy", 1);
    PostFromSessionThread([](int t) { AVAudioSession::sharedInstance().postInterruption(t); }, 0);
    DispatchQueue::main().drain();
    EXPECT_TRUE(host.running()) << "set up and started once more";
    EXPECT_EQ(m_Delegate.titles(), std::vector<std::string>{"Could not activate audio session"});
    // The recovery registers the interruption observer again, once.
    PostFromSessionThread([](int t) { AVAudioSession::sharedInstance().postInterruption(t); }, 1);
    EXPECT_EQ(DispatchQueue::main().drain(), 1u);
}

TEST_F(AudioIOv2Test, EachInjectedFailureAlertsWithItsTitleAndTheErrorsDescription) {
    AudioIOv2& host = Make();
    AVAudioSession& session = AVAudioSession::sharedInstance();
    struct SCase {
        EAudioSessionCall call;
        int operation;  // 0 start, 1 restart (a new preferred rate), 2 stop
        const char* title;
        bool runsAfter;
    };
    const SCase cases[] = {
        {EAudioSessionCall::Deactivate, 0, "Could not disable active audio session", true},
        {EAudioSessionCall::SetPreferredSampleRate, 0, "Could not set preferred sample rate", true},
        {EAudioSessionCall::SetPreferredIOBufferDuration, 0, "Could not set buffer size", true},
        {EAudioSessionCall::SetCategory, 0, "Could not set audio session category", false},
        {EAudioSessionCall::Activate, 0, "Could not activate audio session", false},
        {EAudioSessionCall::Deactivate, 1, "Could not stop audio session", true},
        {EAudioSessionCall::SetPreferredSampleRate, 1, "Could not set sample rate", true},
        {EAudioSessionCall::SetPreferredIOBufferDuration, 1, "Could not set buffer size", true},
        {EAudioSessionCall::SetCategory, 1, "Could not audio session category", false},
        {EAudioSessionCall::Deactivate, 2, "Could not stop audio session", false},
    };
    int rate = 44100;
    for (const SCase& c : cases) {
        if (c.operation != 0 && !host.running()) {
            ASSERT_TRUE(host.start());
        }
        m_Delegate.alerts.clear();
        session.failCall(c.call, "injected", 1);
        if (c.operation == 0) {
            EXPECT_EQ(host.start(), c.runsAfter) << c.title;
        } else if (c.operation == 1) {
            host.setPreferredSampleRate(rate = rate == 44100 ? 48000 : 44100);
        } else {
            host.stop();
        }
        EXPECT_EQ(m_Delegate.alerts, (std::vector<std::pair<std::string, std::string>>{{c.title, "injected"}}))
            << c.title;
        EXPECT_EQ(host.running(), c.runsAfter) << c.title;
    }
    // Without a delegate nothing is shown.
    host.setDelegate(nullptr);
    session.failCall(EAudioSessionCall::Activate, "injected", 1);
    m_Delegate.alerts.clear();
    EXPECT_FALSE(host.start());
    EXPECT_TRUE(m_Delegate.alerts.empty());
}

// The first start plays the sound the last run ended with: the default one on a first run, or
// when the file does not load whole. No later start of the same host loads the file.
TEST_F(AudioIOv2Test, TheFirstStartLoadsTheLastUsedPresetOrTheDefaultAndNoLaterStartLoadsOverTheSound) {
    char defaultName[64] = {0};
    AudioIOv2* host = &Make();
    CMidiSynthEngine::GetDefaultPreset(defaultName);
    ASSERT_NE(defaultName[0], '\0');
    ASSERT_FALSE(CFileHelpers::FileExists(LastUsedPath().c_str()));
    ASSERT_TRUE(host->start());
    EXPECT_EQ(PresetName(), defaultName);
    DispatchGlobalQueue::global().waitUntilIdle();
    const std::string path = LastUsedPath();
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "LastUsedPreset.tvpr");
    const std::string whole = testsupport::ReadTextFile(path);
    ASSERT_GT(whole.size(), 100u);

    // The file says "Saved", the host plays "Playing": the starts after the first keep playing it.
    LivePresetInterface(host->synthData()->synthPreset)->SetName("Saved");
    host->stop();
    DispatchGlobalQueue::global().waitUntilIdle();
    LivePresetInterface(host->synthData()->synthPreset)->SetName("Playing");
    ASSERT_TRUE(host->start());
    EXPECT_EQ(PresetName(), "Playing");
    host->restart();
    EXPECT_EQ(PresetName(), "Playing");

    // The next run's first start plays what this one ended with, under its own name.
    m_pHost.reset();
    DispatchGlobalQueue::global().waitUntilIdle();
    host = &Make();
    ASSERT_TRUE(host->start());
    EXPECT_EQ(PresetName(), "Playing");

    m_pHost.reset();
    DispatchGlobalQueue::global().waitUntilIdle();
    ASSERT_TRUE(testsupport::WriteTextFile(path, whole.substr(0, whole.size() / 2)));
    host = &Make();
    ASSERT_TRUE(host->start());
    EXPECT_EQ(PresetName(), defaultName) << "a truncated file is a failed load";
}

// The user steps to another sound and turns its cutoff while the output is away: an output that
// comes late (no JACK server at the app's start), a restart and an output lost and back all play
// that sound with the edit, and none tells the editor of a load (which would end its undo steps),
// although the last-used file holds the sound without the edit.
TEST_F(AudioIOv2Test, TheSoundEditedBeforeTheOutputComesIsTheOneItPlays) {
    struct SCase {
        const char* name;
        bool startsAtOnce;
        void (*comes)(AudioIOv2&);
    };
    const SCase cases[] = {
        {"a first output that comes late", false,
         [](AudioIOv2&) {
             PostFromSessionThread([](int) { AVAudioSession::sharedInstance().postMediaServicesReset(); }, 0);
         }},
        {"a restart", true, [](AudioIOv2& host) { host.restart(); }},
        {"an output lost and back", true,
         [](AudioIOv2&) {
             PostFromSessionThread([](int) { AVAudioSession::sharedInstance().postMediaServicesLost(""); }, 0);
             DispatchQueue::main().drain();
             PostFromSessionThread([](int) { AVAudioSession::sharedInstance().postMediaServicesReset(); }, 0);
         }},
    };
    const std::string chosen = testpaths::TestsSourceDir() + "/../resources/Presets/Keys/Church Organ.tvpr";
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_pHost.reset();
        DispatchGlobalQueue::global().waitUntilIdle();
        CFileHelpers::DeleteExistingFile(LastUsedPath().c_str());
        AudioIOv2& host = Make();
        if (!c.startsAtOnce) AVAudioSession::sharedInstance().failCall(EAudioSessionCall::Activate, "No server", 1);
        ASSERT_EQ(host.start(), c.startsAtOnce);
        CChannelInterface* channel = ChannelInterface(host.synthData()->midiChannel);
        CLivePresetInterface* preset = LivePresetInterface(host.synthData()->synthPreset);
        // The load writes the last-used file with the sound as it loaded.
        ASSERT_EQ(channel->LoadPreset(chosen.c_str(), -1), 0);
        DispatchGlobalQueue::global().waitUntilIdle();
        DispatchQueue::main().drain();
        const int cutoff = preset->GetParameterIndex("f1cf");
        ASSERT_GE(cutoff, 0);
        const float edited = preset->GetParameterFloatValue(cutoff) > 0.5f ? 0.25f : 0.75f;
        preset->SetParameterFloatValue(cutoff, edited, false);
        const int loadsTold = m_Delegate.presetsLoaded;

        c.comes(host);
        DispatchQueue::main().drain();
        ASSERT_TRUE(host.running());
        EXPECT_EQ(PresetName(), "Church Organ");
        EXPECT_FLOAT_EQ(preset->GetParameterFloatValue(cutoff), edited);
        EXPECT_EQ(m_Delegate.presetsLoaded, loadsTold) << "a load was told to the editor";
        ASSERT_TRUE(m_pOutput->render(512));
    }
}

TEST_F(AudioIOv2Test, TheBeatClockTempoReachesTheDelegateRoundedToHalfBeatsOnlyWhileTheSwitchIsOn) {
    struct SCase {
        double tempo, shown;
    };
    for (SCase c : {SCase{120.24, 120.0}, SCase{120.25, 120.5}, SCase{119.75, 120.0}, SCase{60.0, 60.0}})
        EXPECT_EQ(AudioIOv2::RoundedTempo(c.tempo), c.shown) << c.tempo;

    AudioIOv2& host = Make();
    ASSERT_TRUE(host.start());
    ASSERT_TRUE(m_pOutput->render(512));
    host.midiController()->setMidiBeatClockEnabled(true);
    ASSERT_TRUE(m_pOutput->render(512));
    EXPECT_TRUE(m_Delegate.tempos.empty()) << "no estimate yet";
    // 65 clocks at 120.25 BPM measure one block of 64 intervals.
    mach_timebase_info_data_t base;
    mach_timebase_info(&base);
    const double ticksPerSecond = 1e9 * base.denom / base.numer;
    SMidiClockState state;
    alignas(4) Byte storage[64];
    for (int i = 0; i < 65; ++i) {
        auto* list = reinterpret_cast<MIDIPacketList*>(storage);
        const Byte clock = 0xF8;
        MIDIPacketListAdd(list, sizeof(storage), MIDIPacketListInit(list),
                          static_cast<MIDITimeStamp>(1e6 + i * ticksPerSecond * 60.0 / (120.25 * 24.0)), 1, &clock);
        MidiClockTempoEstimator(list, state);
    }
    ASSERT_NEAR(MidiBeatClockTempoEstimate(), 120.25, 0.01);
    ASSERT_TRUE(m_pOutput->render(512));
    EXPECT_EQ(m_Delegate.tempos, std::vector<double>{120.5});
    host.midiController()->setMidiBeatClockEnabled(false);
    ASSERT_TRUE(m_pOutput->render(512));
    EXPECT_EQ(m_Delegate.tempos.size(), 1u);
}

TEST_F(AudioIOv2Test, NotesFromTheInputListsPlayThroughTheOutputAndTheLogRecordsThem) {
    AudioIOv2& host = Make();
    ASSERT_TRUE(host.start());
    host.midiBuffer().addMidiPacket(0x90, 60, 127, 0);
    float peak = 0.0f;
    for (int call = 0; call < 40; ++call) {
        ASSERT_TRUE(m_pOutput->render(500));
        for (float v : m_pOutput->left()) peak = std::max(peak, std::abs(v));
    }
    EXPECT_GT(peak, 0.0f);
    EXPECT_LT(host.renderPath().carry(), host.renderPath().hostBufferSize());
    EXPECT_EQ(host.getMidiLog(), "0 Midi Note On\ttimestamp:0\t 0 144 60 127\n");
}

// A device's flood between two render calls, more than a block's list and up to past the room of
// the input: the notes struck in it sound, and once the note-offs have come no voice sounds 2 s
// later.
TEST_F(AudioIOv2Test, AFloodFromADeviceBetweenTwoCallsPlaysItsNotesAndEndsEveryOne) {
    const MIDIEndpointRef source = fake::AddSource("Flood");
    AudioIOv2& host = Make();
    ASSERT_TRUE(host.start());
    CChannelInterface* channel = ChannelInterface(host.synthData()->midiChannel);
    ASSERT_NE(channel, nullptr);
    using Bytes = std::vector<uint8_t>;
    // The messages as the device's packets of up to a hundred each, delivered before the next call.
    const auto send = [source](const Bytes& bytes) {
        std::vector<fake::SPacket> packets;
        for (size_t at = 0; at < bytes.size(); at += 300)
            packets.push_back({1, Bytes(bytes.begin() + static_cast<long>(at),
                                        bytes.begin() + static_cast<long>(std::min(bytes.size(), at + 300)))});
        fake::Inject(source, packets);
        fake::WaitUntilDelivered();
    };
    // The loudest sample of calls of 512 frames for the seconds, and the voices then.
    const auto play = [this](double seconds) {
        float peak = 0.0f;
        for (int call = 0; call < static_cast<int>(seconds * 44100.0 / 512.0); ++call) {
            if (!m_pOutput->render(512)) return -1.0f;
            for (const float v : m_pOutput->left()) peak = std::max(peak, std::abs(v));
        }
        return peak;
    };
    const auto keys = [](std::initializer_list<int> notes, uint8_t status) {
        Bytes bytes;
        for (const int note : notes) bytes.insert(bytes.end(), {status, static_cast<uint8_t>(note), 100});
        return bytes;
    };
    const auto values = [](int n) {
        Bytes bytes;
        for (int i = 0; i < n; ++i) bytes.insert(bytes.end(), {0xB0, 1, static_cast<uint8_t>(i % 128)});
        return bytes;
    };
    const auto notes = [](int n) {
        Bytes bytes;
        for (int i = 0; i < n; ++i)
            bytes.insert(bytes.end(),
                         {0x90, static_cast<uint8_t>(36 + i % 24), 100, 0x80, static_cast<uint8_t>(36 + i % 24), 0});
        return bytes;
    };
    const auto join = [](std::initializer_list<Bytes> parts) {
        Bytes bytes;
        for (const Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
        return bytes;
    };
    struct SCase {
        const char* what;
        // The flood, and what ends the notes it leaves held after it sounded.
        Bytes flood, ends;
    };
    const SCase cases[] = {
        {"6,000 controller values between a chord and its note-offs",
         join({keys({60, 64, 67}, 0x90), values(6000), keys({60, 64, 67}, 0x80)}),
         {}},
        {"3,000 notes struck and ended, then a key held", join({notes(3000), keys({72}, 0x90)}), keys({72}, 0x80)},
        {"20,000 controller values between a chord and its note-offs",
         join({keys({60, 64, 67}, 0x90), values(20000), keys({60, 64, 67}, 0x80)}),
         {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GE(play(0.1), 0.0f);
        send(c.flood);
        EXPECT_GT(play(0.1), 0.01f) << "the flood's notes sound";
        if (!c.ends.empty()) {
            EXPECT_GT(play(2.0), 0.01f) << "the key held after the flood sounds";
            send(c.ends);
        }
        play(2.0);
        EXPECT_EQ(channel->GetNumberOfVoices(), 0) << "voices 2 s after the note-offs";
        EXPECT_LT(play(0.1), 0.001f);
        EXPECT_EQ(host.midiBuffer().numberOfWaitingPackets(), 0);
    }
}

TEST_F(AudioIOv2Test, ReleaseAfterFiveGetInstanceCallsDeletesTheEngineAndASecondHostStartsCleanly) {
    Make();
    for (int i = 0; i < 4; ++i)
        testsupport::StartEngine(static_cast<eHostTypes>(0), 1, 0, static_cast<ePlatformTypes>(0), 44100);
    ASSERT_EQ(CMidiSynthEngine::m_nReferences.load(), 5);
    // Never started: the teardown still releases the channel and the engine.
    m_pHost.reset();
    EXPECT_EQ(CMidiSynthEngine::m_pInstance, nullptr);
    DispatchGlobalQueue::global().waitUntilIdle();
    EXPECT_TRUE(CFileHelpers::FileExists(LastUsedPath().c_str())) << "saved as the app ends";
    AudioIOv2& second = Make();
    ASSERT_NE(CMidiSynthEngine::m_pInstance, nullptr);
    ASSERT_TRUE(second.start());
    EXPECT_TRUE(m_pOutput->render(256));
    second.teardown();
    EXPECT_EQ(CMidiSynthEngine::m_pInstance, nullptr);
    EXPECT_FALSE(second.running());
}

}  // namespace

namespace {

TEST_F(AudioIOv2Test, ChannelsAreRemovedInOrderAndTheDefaultPresetFallsBackToTheParameterDefaults) {
    AudioIOv2& host = Make();
    CMidiSynthEngine* engine = host.synthData()->synthEngine;
    CMidiChannel* own = host.synthData()->midiChannel;
    CMidiChannel* second = engine->NewEffect(static_cast<ePluginFormats>(0));
    CMidiChannel* third = engine->NewEffect(static_cast<ePluginFormats>(0));
    engine->RemoveMidiChannel(second);
    ASSERT_EQ(engine->GetNumberOfChannels(), 2);
    EXPECT_EQ(engine->GetChannel(0), own);
    EXPECT_EQ(engine->GetChannel(1), third);
    engine->RemoveMidiChannel(second);  // no longer listed: nothing happens
    EXPECT_EQ(engine->GetNumberOfChannels(), 2);

    CLivePresetInterface* preset = LivePresetInterface(host.synthData()->synthPreset);
    const int index = 10;
    const float changed = preset->GetParameterDefaultFloatValue(index) == 0.0f ? 1.0f : 0.0f;
    preset->SetParameterFloatValue(index, changed, false);
    CMidiSynthEngine::SetDefaultPreset("No Such Preset Anywhere");
    EXPECT_EQ(ChannelInterface(own)->ResetToDefaultPreset(true), 0);
    EXPECT_EQ(preset->GetParameterFloatValue(index), changed) << "a default the library lacks changes nothing";
    EXPECT_EQ(ChannelInterface(own)->ResetToDefaultPreset(false), 0);
    EXPECT_EQ(preset->GetParameterFloatValue(index), preset->GetParameterDefaultFloatValue(index));
}

}  // namespace

namespace {

// A task of the global queue that waits on a named pipe until the test lets it go.
class StuckTask {
public:
    explicit StuckTask(const std::string& pipe) : m_strPipe(pipe) {
        m_bMade = ::mkfifo(pipe.c_str(), 0600) == 0;
        if (!m_bMade) return;
        DispatchGlobalQueue::global().async([pipe, opened = m_pOpened] {
            // Without a writer the open waits, as a read of a file system that does not answer.
            const int fd = ::open(pipe.c_str(), O_RDONLY | O_CLOEXEC);
            opened->store(true);
            if (fd >= 0) ::close(fd);
        });
    }
    ~StuckTask() { Release(); }
    StuckTask(const StuckTask&) = delete;
    StuckTask& operator=(const StuckTask&) = delete;
    bool Made() const { return m_bMade; }
    // Opens the pipe for writing until the task's open has returned (a writer's open finds no
    // reader before the task has begun, and is tried again).
    void Release() {
        while (m_bMade && !m_pOpened->load()) {
            const int fd = ::open(m_strPipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    std::string m_strPipe;
    bool m_bMade = false;
    std::shared_ptr<std::atomic<bool>> m_pOpened = std::make_shared<std::atomic<bool>>(false);
};

// The app's quit while a task of the global queue waits on what never comes (a named pipe nobody
// writes, as a device or a file system that does not answer): the wait for the workers ends, the
// sound the app ends with is written all the same, and a save queued behind the task never puts
// an older sound in its place; the process ends with its own status.
class AppQuitTest : public AudioIOv2Test {
protected:
    // The host started, its sound stored as the last-used preset; the channel.
    CChannelInterface* Start() {
        if (!Make().start()) return nullptr;
        CChannelInterface* channel = ChannelInterface(m_pHost->synthData()->midiChannel);
        channel->SaveLastUsedPreset();
        DispatchGlobalQueue::global().waitUntilIdle();
        return channel;
    }
    // The master volume turned to value, under the preset lock as the editor turns a knob.
    static void Turn(CChannelInterface* channel, float value) {
        const CLockScope<CChannelInterface> lock(channel);
        CLivePresetInterface* preset = LivePresetInterface(channel->GetPreset());
        preset->SetParameterFloatValue(preset->GetParameterIndex("mvlm"), value, false);
    }
    static std::string Sound(CChannelInterface* channel) {
        std::vector<unsigned char> chunk;
        channel->SavePreset(chunk);
        return std::string(chunk.begin(), chunk.end());
    }
    static std::string LastSound() { return testsupport::ReadTextFile(LastUsedPath()); }
    // Which of the sounds named the last-used preset holds, in words (a chunk printed whole would
    // fill the screen).
    static std::string Holds(const std::vector<std::pair<const char*, std::string>>& sounds) {
        const std::string bytes = LastSound();
        for (const auto& [name, sound] : sounds)
            if (bytes == sound) return name;
        return "none of them (" + std::to_string(bytes.size()) + " bytes)";
    }
};

// A sound played while a task of the queue waits: its save, queued behind the task, never runs
// before the quit, which writes the sound itself; once the task is let go, the save queued
// behind it passes over the newer sound the quit wrote.
TEST_F(AppQuitTest, TheQuitWritesTheLastSoundPastATaskThatWaitsAndNoEarlierSaveReplacesIt) {
    CChannelInterface* channel = Start();
    ASSERT_NE(channel, nullptr);
    const std::string stored = LastSound();
    StuckTask task(m_root.File("pipe"));
    ASSERT_TRUE(task.Made());
    Turn(channel, 0.25f);
    // As a load's notice saves the sound it put in place.
    ASSERT_TRUE(channel->SaveLastUsedPreset());
    const std::string queued = Sound(channel);
    Turn(channel, 0.75f);
    const std::string played = Sound(channel);
    ASSERT_NE(played, queued);
    ASSERT_NE(queued, stored);

    const std::vector<std::pair<const char*, std::string>> sounds = {{"the sound played last", played},
                                                                     {"the sound queued behind the task", queued},
                                                                     {"the sound stored before", stored}};
    EXPECT_EQ(appquit::EndWorkers(nullptr, appquit::kWorkersSeconds), "a task of the global queue");
    EXPECT_EQ(Holds(sounds), "the sound stored before") << "the queued save sits behind the task";
    // (A generous bound: how long a write takes on a loaded machine is not what is held here.)
    EXPECT_TRUE(appquit::KeepLastSound(channel, 60));
    EXPECT_EQ(Holds(sounds), "the sound played last");
    task.Release();
    DispatchGlobalQueue::global().waitUntilIdle();
    EXPECT_EQ(Holds(sounds), "the sound played last")
        << "a save taken before never replaces the sound written after it";
    EXPECT_EQ(testsupport::TemporaryFilesOf(LastUsedPath()), std::vector<std::string>{});
}

// The audio server has a moment of its own at the quit however little of the workers' wait is
// left: a quit whose own thread came to it late (kept off its core on a loaded machine) has none
// left, and took a server that answers at once for one that never does, and went without its
// teardown. Held here by a MIDI server, the last the quit lets go of, that answers only when told.
TEST_F(AppQuitTest, TheAudioServerHasAMomentOfItsOwnHoweverLateTheQuitComesToIt) {
    class CHeldServer : public platform::coremidi::MIDIBackend {
    public:
        OSStatus openSource(MIDIEndpointRef, const std::string&) override { return noErr; }
        void closeSource(MIDIEndpointRef) override {}
        OSStatus sendToDevice(MIDIEndpointRef, const std::string&, const MIDIPacketList*) override { return noErr; }
        OSStatus createVirtual(MIDIEndpointRef, bool, const std::string&) override { return noErr; }
        void disposeVirtual(MIDIEndpointRef) override {}
        void publish(MIDIEndpointRef, const MIDIPacketList*) override {}
        void post(MIDIEndpointRef, const MIDIPacketList*) override {}
        void leaveDevices() override {
            answer.wait(60.0);
            // The last the quit's thread touches of the server.
            left = true;
        }
        DispatchSemaphore answer;
        std::atomic<bool> left{false};
    };
    auto owned = std::make_unique<CHeldServer>();
    CHeldServer* server = owned.get();
    platform::coremidi::InstallBackend(std::move(owned));
    const auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(appquit::LeaveAudioDevices(0.0)) << "a server that has not answered is left";
    // A lower bound, which a loaded machine only lengthens.
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::duration<double>(appquit::kServerLeastSeconds));
    server->answer.signal();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!server->left && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(server->left);
}

// The fast exit in a process of its own (the death test's child, which runs this test again from
// its start and writes below this test's folder, named in the environment it inherits): it ends
// with the status it is given and tells what still waited, and the last-used preset it leaves
// holds the sound played before the quit, not the one stored before the task came.
TEST_F(AppQuitTest, TheFastExitEndsWithItsStatusAndLeavesTheSoundPlayedLast) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static constexpr const char* kShared = "MIROVEL_QUIT_TEST_ROOT";
    ::setenv(kShared, m_root.Path().c_str(), 0);
    const std::string shared = std::getenv(kShared);
    const auto quitWhileATaskWaits = [&] {
        // The child's own folder goes: nothing would remove it after the exit.
        std::error_code error;
        std::filesystem::remove_all(m_root.Path(), error);
        testsupport::UsePlatformFoldersBelow(shared);
        CChannelInterface* channel = Start();
        if (channel == nullptr) std::_Exit(100);
        testsupport::WriteTextFile(shared + "/stored", LastSound());
        StuckTask* task = new StuckTask(shared + "/pipe");
        if (!task->Made()) std::_Exit(101);
        Turn(channel, 0.75f);
        channel->SaveLastUsedPreset();
        Turn(channel, 0.5f);
        testsupport::WriteTextFile(shared + "/played", Sound(channel));
        appquit::EndWithoutTeardown(appquit::EndWorkers(nullptr, appquit::kWorkersSeconds), channel, 7, 60);
    };
    EXPECT_EXIT(quitWhileATaskWaits(), ::testing::ExitedWithCode(7),
                "a task of the global queue still waited as the app quit; the app ended without it");
    ::unsetenv(kShared);
    const std::string played = testsupport::ReadTextFile(m_root.File("played"));
    const std::string stored = testsupport::ReadTextFile(m_root.File("stored"));
    ASSERT_FALSE(played.empty());
    ASSERT_NE(played, stored);
    EXPECT_EQ(Holds({{"the sound played last", played}, {"the sound stored before", stored}}), "the sound played last");
}

}  // namespace
