// mirovel-app on a fresh install against a JACK server of the test's own: a JACK MIDI client
// started before the app and one started after it both play, and so does the app's own midi_in;
// each note is recorded through --audio wav: at its pitch. The app's audio and MIDI ports carry
// its names.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/DummyJackServer.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"
#include "tests/app/AppProcessSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

// A JACK client with one MIDI output, as a keyboard program has: a message handed to it goes out
// at the start of its next cycle.
class CJackKeys {
public:
    explicit CJackKeys(const std::string& name) {
        jack_status_t status;
        m_pClient = jack_client_open(name.c_str(), JackNoStartServer, &status);
        if (m_pClient == nullptr) return;
        m_pPort = jack_port_register(m_pClient, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(m_pClient, &Process, this);
        if (m_pPort == nullptr || jack_activate(m_pClient) != 0) close();
    }
    ~CJackKeys() { close(); }
    CJackKeys(const CJackKeys&) = delete;
    CJackKeys& operator=(const CJackKeys&) = delete;

    bool open() const { return m_pClient != nullptr; }
    std::string portName() const { return jack_port_name(m_pPort); }
    // The ports this output is connected to.
    std::vector<std::string> connections() const {
        std::vector<std::string> names;
        const char** ports = jack_port_get_all_connections(m_pClient, m_pPort);
        for (size_t i = 0; ports != nullptr && ports[i] != nullptr; ++i) names.push_back(ports[i]);
        if (ports != nullptr) jack_free(ports);
        return names;
    }
    jack_client_t* client() const { return m_pClient; }
    // Waits (without a deadline of its own beyond the one given) until the message went out.
    bool send(uint8_t status, uint8_t note, uint8_t velocity, Clock::time_point deadline) {
        m_Message.store(1u << 24 | status | note << 8 | velocity << 16);
        while (m_Message.load() != 0) {
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Waits until this client has run COUNT more cycles: a connection made before the call is
    // then part of the server's graph, so what is sent next travels along it.
    bool waitCycles(uint64_t count, Clock::time_point deadline) {
        const uint64_t until = m_Cycles.load() + count;
        while (m_Cycles.load() < until) {
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

private:
    static int Process(jack_nframes_t frames, void* self) {
        auto* keys = static_cast<CJackKeys*>(self);
        keys->m_Cycles.fetch_add(1);
        void* buffer = jack_port_get_buffer(keys->m_pPort, frames);
        jack_midi_clear_buffer(buffer);
        const uint32_t message = keys->m_Message.load();
        if (message == 0) return 0;
        if (jack_midi_data_t* event = jack_midi_event_reserve(buffer, 0, 3)) {
            event[0] = message & 0xff;
            event[1] = (message >> 8) & 0xff;
            event[2] = (message >> 16) & 0xff;
            keys->m_Message.store(0);
        }
        return 0;
    }
    void close() {
        if (m_pClient != nullptr) jack_client_close(m_pClient);
        m_pClient = nullptr;
    }

    jack_client_t* m_pClient = nullptr;
    jack_port_t* m_pPort = nullptr;
    std::atomic<uint32_t> m_Message{0};
    std::atomic<uint64_t> m_Cycles{0};
};

// Polls until the condition holds; false once the deadline passed (a server that stalls).
template <typename Condition>
bool WaitFor(Condition condition, Clock::time_point deadline) {
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::vector<std::string> PortsOf(jack_client_t* client, const char* pattern, unsigned long flags) {
    std::vector<std::string> names;
    const char** ports = jack_get_ports(client, pattern, nullptr, flags);
    for (size_t i = 0; ports != nullptr && ports[i] != nullptr; ++i) names.push_back(ports[i]);
    if (ports != nullptr) jack_free(ports);
    return names;
}

// The fundamental of the loudest stretch of a segment of the left channel: the lag of the first
// autocorrelation peak that comes close to the best one.
double Pitch(const std::vector<float>& samples, size_t from, size_t to, uint32_t rate) {
    const size_t window = 8192;
    size_t loudest = from;
    float peak = 0.0f;
    for (size_t i = from; i < to && 2 * i < samples.size(); ++i)
        if (std::fabs(samples[2 * i]) > peak) peak = std::fabs(samples[2 * i]), loudest = i;
    const size_t start = std::min(loudest + rate / 20, to > window ? to - window : from);
    if (start < from || (start + window) * 2 > samples.size()) return 0.0;
    const size_t shortest = rate / 2000, longest = rate / 60;
    std::vector<double> correlation(longest + 1, 0.0);
    double best = 0.0;
    for (size_t lag = shortest; lag <= longest; ++lag) {
        double sum = 0.0, energy = 0.0;
        for (size_t i = 0; i + lag < window; ++i) {
            sum += samples[2 * (start + i)] * samples[2 * (start + i + lag)];
            energy += samples[2 * (start + i)] * samples[2 * (start + i)];
        }
        correlation[lag] = energy > 0.0 ? sum / energy : 0.0;
        best = std::max(best, correlation[lag]);
    }
    for (size_t lag = shortest + 1; lag < longest; ++lag) {
        const double c = correlation[lag];
        if (c >= 0.9 * best && c >= correlation[lag - 1] && c >= correlation[lag + 1]) return double(rate) / lag;
    }
    return 0.0;
}

// What the app tells on its terminal when its output's server went away.
constexpr const char* kOutputLostLine = "The audio output has stopped: ";

// The JACK library's own lines while the server comes up would bury the test's report.
void QuietJack(const char*) {}

// A patchbay's view of the server: the clients that come (those of the app counted by its
// names), and an audio input whose loudest sample over a stretch of frames it hears is measured.
class CJackListener {
public:
    explicit CJackListener(const std::string& name) {
        jack_status_t status;
        m_pClient = jack_client_open(name.c_str(), JackNoStartServer, &status);
        if (m_pClient == nullptr) return;
        m_pIn = jack_port_register(m_pClient, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_client_registration_callback(m_pClient, &Registered, this);
        jack_set_process_callback(m_pClient, &Process, this);
        if (m_pIn == nullptr || jack_activate(m_pClient) != 0) close();
    }
    ~CJackListener() { close(); }
    CJackListener(const CJackListener&) = delete;
    CJackListener& operator=(const CJackListener&) = delete;

    bool open() const { return m_pClient != nullptr; }
    jack_client_t* client() const { return m_pClient; }
    // Clients named "Mirovel…" that registered since this one did.
    int appClientsOpened() const { return m_nAppClients.load(); }
    uint32_t lastPeriod() const { return m_nPeriod.load(); }
    bool listenTo(const std::string& port) { return jack_connect(m_pClient, port.c_str(), jack_port_name(m_pIn)) == 0; }
    // The loudest sample of the next FRAMES frames heard (-1 when the server stalled past the
    // deadline).
    // Whether one of the next COUNT stretches of FRAMES frames is louder than LEVEL: what a loaded
    // machine holds up comes within them, what is silenced for good never does.
    bool soundsWithin(int count, uint64_t frames, float level, Clock::time_point deadline) {
        for (int i = 0; i < count; ++i) {
            const float peak = peakOfNext(frames, deadline);
            if (peak < 0.0f) return false;
            if (peak > level) return true;
        }
        return false;
    }
    float peakOfNext(uint64_t frames, Clock::time_point deadline) {
        m_nPeakBits.store(0);
        const uint64_t until = m_nFrames.load() + frames;
        while (m_nFrames.load() < until) {
            if (Clock::now() > deadline) return -1.0f;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        uint32_t bits = m_nPeakBits.load();
        float peak;
        std::memcpy(&peak, &bits, sizeof peak);
        return peak;
    }

private:
    static void Registered(const char* name, int registered, void* self) {
        if (registered != 0 && std::string(name).rfind("Mirovel", 0) == 0)
            static_cast<CJackListener*>(self)->m_nAppClients.fetch_add(1);
    }
    static int Process(jack_nframes_t frames, void* self) {
        auto* listener = static_cast<CJackListener*>(self);
        const auto* in = static_cast<const float*>(jack_port_get_buffer(listener->m_pIn, frames));
        float peak = 0.0f;
        for (jack_nframes_t i = 0; i < frames; ++i) peak = std::max(peak, std::fabs(in[i]));
        uint32_t bits;
        std::memcpy(&bits, &peak, sizeof bits);
        // Non-negative floats order as their bits do.
        uint32_t seen = listener->m_nPeakBits.load();
        while (bits > seen && !listener->m_nPeakBits.compare_exchange_weak(seen, bits)) {
        }
        listener->m_nPeriod.store(frames);
        listener->m_nFrames.fetch_add(frames);
        return 0;
    }
    void close() {
        if (m_pClient != nullptr) jack_client_close(m_pClient);
        m_pClient = nullptr;
    }

    jack_client_t* m_pClient = nullptr;
    jack_port_t* m_pIn = nullptr;
    std::atomic<int> m_nAppClients{0};
    std::atomic<uint32_t> m_nPeakBits{0};
    std::atomic<uint32_t> m_nPeriod{0};
    std::atomic<uint64_t> m_nFrames{0};
};

// A listener on the server once it takes clients (started again should it have exited).
bool Listen(testsupport::DummyJackServer& server, std::unique_ptr<CJackListener>& listener,
            Clock::time_point deadline) {
    return WaitFor(
        [&] {
            server.Revive();
            listener = std::make_unique<CJackListener>("Listener");
            return listener->open();
        },
        deadline);
}

double NoteHertz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// The on-screen keyboard's place in the window as a script's "X Y", from a run without a server
// (empty when the window shows none).
std::string KeyboardKey(const testsupport::TempFolder& folder) {
    testsupport::WriteTextFile(folder.File("dump.txt"), "frames 1\ndump views.json\nquit\n");
    const appprocess::SRun dump =
        appprocess::RunApp(folder, "--video dummy --audio null --midi none --script dump.txt");
    double x = 0, y = 0;
    if (dump.status != 0 || !appprocess::KeyboardPoint(testsupport::ReadTextFile(folder.File("views.json")), x, y))
        return "";
    return std::to_string(x) + " " + std::to_string(y);
}

// The centre of the keyboard's octave-up button as a script's "X Y", from a run without a server
// (empty when the window shows none).
std::string OctaveUpButton(const testsupport::TempFolder& folder) {
    testsupport::WriteTextFile(folder.File("dump.txt"), "frames 1\ndump views.json\nquit\n");
    const appprocess::SRun dump =
        appprocess::RunApp(folder, "--video dummy --audio null --midi none --script dump.txt");
    const std::string views = testsupport::ReadTextFile(folder.File("views.json"));
    // The octave's down button, its number, then its up button, in that order.
    const std::regex button(
        "\"class\": \"UIUpDownButton\", \"name\": [^,]+, \"frame\": \\[([-0-9.]+), "
        "([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\\], \"tag\": \"KYBO\"");
    std::string last;
    for (std::sregex_iterator it(views.begin(), views.end(), button), end; dump.status == 0 && it != end; ++it)
        last = std::to_string(std::stod((*it)[1]) + std::stod((*it)[3]) / 2) + " " +
               std::to_string(std::stod((*it)[2]) + std::stod((*it)[4]) / 2);
    return last;
}

bool StderrHas(const testsupport::TempFolder& folder, const char* text) {
    return testsupport::ReadTextFile(folder.File("stderr.txt")).find(text) != std::string::npos;
}

TEST(MirovelAppJackTest, OnAFreshInstallKeyboardsBeforeAndAfterTheAppAndItsOwnInputPlayAtTheirPitch) {
    jack_set_error_function(&QuietJack);
    jack_set_info_function(&QuietJack);
    testsupport::DummyJackServer server("mirovel-app-midi-test", 48000, 256);
    if (!server.Started()) GTEST_SKIP() << "jackd cannot be started";
    // A guard against a server that stalls, not a measure: a loaded machine takes its time.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(180);
    std::unique_ptr<CJackKeys> before;
    ASSERT_TRUE(WaitFor(
        [&] {
            server.Revive();
            before = std::make_unique<CJackKeys>("Keys Before");
            return before->open();
        },
        deadline))
        << "the JACK server did not come up";

    testsupport::TempFolder folder;
    // Each played note is a stretch of the take between two marks; the app waits for the test.
    testsupport::WriteTextFile(folder.File("play.txt"),
                               "frames 1\nmark marks.txt\nwaitfor played1\nmark marks.txt\nwaitfor played2\n"
                               "mark marks.txt\nwaitfor played3\nmark marks.txt\nquit\n");
    appprocess::SRun run;
    std::thread app([&] {
        run = appprocess::RunApp(folder,
                                 "--video dummy --audio wav:out.wav --midi jack --seconds 240 --script play.txt "
                                 "'" +
                                     testpaths::TestsSourceDir() + "/../resources/Presets/Keys/Church Organ.tvpr'");
    });
    auto finish = [&] {
        for (const char* name : {"played1", "played2", "played3"}) testsupport::WriteTextFile(folder.File(name), "");
        app.join();
    };
    auto marks = [&] {
        std::vector<size_t> values;
        std::istringstream lines(testsupport::ReadTextFile(folder.File("marks.txt")));
        for (size_t value = 0; lines >> value;) values.push_back(value);
        return values;
    };
    // A key held for half a second and let go, then the release's 0.6 s before the next stretch,
    // both counted in the server's periods of 256 frames: however soon or late the test's own
    // sleeps end, the note and its release last as long in the server's time.
    const auto periods = [](double seconds) { return static_cast<uint64_t>(seconds * 48000 / 256 + 0.5); };
    auto play = [&](CJackKeys& keys, int note) {
        // A connection listed by the server is not yet in the graph its next cycle runs.
        const bool on = keys.waitCycles(4, deadline) && keys.send(0x90, static_cast<uint8_t>(note), 100, deadline);
        const bool held = keys.waitCycles(periods(0.5), deadline);
        const bool off = keys.send(0x80, static_cast<uint8_t>(note), 0, deadline);
        const bool released = keys.waitCycles(periods(0.6), deadline);
        return on && held && off && released;
    };

    bool ok = WaitFor([&] { return marks().size() == 1; }, deadline);
    EXPECT_TRUE(ok) << "the app did not come up";
    // The app connects every source it finds; on a fresh install each of them plays.
    ok = ok && WaitFor([&] { return !before->connections().empty(); }, deadline);
    EXPECT_TRUE(ok) << "the app did not connect the keyboard started before it";
    EXPECT_TRUE(ok && play(*before, 60));
    testsupport::WriteTextFile(folder.File("played1"), "");

    auto after = std::make_unique<CJackKeys>("Keys After");
    ok = ok && after->open() && WaitFor([&] { return !after->connections().empty(); }, deadline);
    EXPECT_TRUE(ok) << "the app did not connect the keyboard started after it";
    EXPECT_TRUE(ok && play(*after, 67));
    testsupport::WriteTextFile(folder.File("played2"), "");

    // The app's own input, connected by a patchbay: the app's connection to this keyboard is
    // taken away, so only midi_in carries its note.
    auto patched = std::make_unique<CJackKeys>("Keys Patched");
    ok = ok && patched->open() && WaitFor([&] { return !patched->connections().empty(); }, deadline);
    const std::vector<std::string> inputs =
        ok ? PortsOf(patched->client(), "^Mirovel MIDI[-0-9]*:midi_in$", JackPortIsInput) : std::vector<std::string>{};
    EXPECT_EQ(inputs.size(), 1u);
    if (ok && inputs.size() == 1) {
        for (const std::string& port : patched->connections())
            jack_disconnect(patched->client(), patched->portName().c_str(), port.c_str());
        ok = jack_connect(patched->client(), patched->portName().c_str(), inputs[0].c_str()) == 0;
        // The server's graph takes the changes at a cycle's start; the lists show them after.
        ok = ok && patched->waitCycles(4, deadline);
        EXPECT_EQ(patched->connections(), inputs);
        EXPECT_TRUE(ok && play(*patched, 72));
    }
    finish();
    ASSERT_EQ(run.status, 0) << run.err;

    const std::vector<size_t> at = marks();
    ASSERT_EQ(at.size(), 4u);
    uint32_t rate = 0;
    const std::vector<float> samples = appprocess::ReadFloatWav(folder.File("out.wav"), rate);
    ASSERT_GT(rate, 0u);
    EXPECT_LT(appprocess::Peak(samples, 0, at[0] * 2), 1e-3f) << "silence before any key";
    const int notes[] = {60, 67, 72};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(notes[i]);
        EXPECT_GT(appprocess::Peak(samples, at[i] * 2, at[i + 1] * 2), 1e-2f);
        const double hertz = Pitch(samples, at[i], at[i + 1], rate);
        EXPECT_NEAR(hertz / NoteHertz(notes[i]), 1.0, 0.02) << hertz << " Hz";
    }
}

// The app's ports as a patchbay lists them: the audio client "Mirovel" with out_1 and out_2 on
// the system's playback, the MIDI client's midi_in and midi_out.
TEST(MirovelAppJackTest, TheAppsPortsCarryItsNames) {
    jack_set_error_function(&QuietJack);
    jack_set_info_function(&QuietJack);
    testsupport::DummyJackServer server("mirovel-app-ports-test", 48000, 256);
    if (!server.Started()) GTEST_SKIP() << "jackd cannot be started";
    // A guard against a server that stalls, not a measure: a loaded machine takes its time.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(180);
    std::unique_ptr<CJackKeys> watcher;
    ASSERT_TRUE(WaitFor(
        [&] {
            server.Revive();
            watcher = std::make_unique<CJackKeys>("Watcher");
            return watcher->open();
        },
        deadline))
        << "the JACK server did not come up";
    testsupport::TempFolder folder;
    testsupport::WriteTextFile(folder.File("wait.txt"), "frames 1\nmark marks.txt\nwaitfor seen\nquit\n");
    appprocess::SRun run;
    std::thread app;
    std::atomic<bool> ended{false};
    const auto cameUp = [&] { return !testsupport::ReadTextFile(folder.File("marks.txt")).empty(); };
    // While other tests start and end servers of their own, JACK may refuse a client for a
    // moment, and the app then ends at once, telling that its output could not be opened: it is
    // started again, and the wait ends as soon as the app has.
    bool up = false;
    for (int attempt = 0; attempt < 3 && !up; ++attempt) {
        ended = false;
        app = std::thread([&] {
            run = appprocess::RunApp(folder, "--video dummy --audio jack --midi jack --seconds 240 --script wait.txt");
            ended = true;
        });
        up = WaitFor([&] { return cameUp() || ended.load(); }, deadline) && cameUp();
        if (up || !ended.load()) break;
        app.join();
        if (run.err.find("could not be opened") == std::string::npos) break;
    }
    EXPECT_TRUE(up) << "the app did not come up: " << run.err;
    jack_client_t* c = watcher->client();
    EXPECT_EQ(PortsOf(c, "^Mirovel:", 0), (std::vector<std::string>{"Mirovel:out_1", "Mirovel:out_2"}));
    EXPECT_EQ(PortsOf(c, "^Mirovel MIDI[-0-9]*:midi_in$", JackPortIsInput).size(), 1u);
    EXPECT_EQ(PortsOf(c, "^Mirovel MIDI[-0-9]*:midi_out$", JackPortIsOutput).size(), 1u);
    jack_port_t* out = jack_port_by_name(c, "Mirovel:out_1");
    EXPECT_TRUE(out != nullptr && jack_port_connected_to(out, "system:playback_1"));
    testsupport::WriteTextFile(folder.File("seen"), "");
    if (app.joinable()) app.join();
    EXPECT_EQ(run.status, 0) << run.err;
}

// A key held on the window's keyboard under JACK: the app starts with one client for its audio
// and one for its MIDI; it sounds on after jack_bufsize moves the period down and up (its ports
// stay where they were, the sound comes at the new period); a server that is stopped and started
// again is told by the alert and joined again by the same client name, and the next key sounds.
TEST(MirovelAppJackTest, TheAppPlaysOnThroughNewPeriodsAndARestartedServerWithOneClientForEach) {
    jack_set_error_function(&QuietJack);
    jack_set_info_function(&QuietJack);
    testsupport::TempFolder folder;
    const std::string key = KeyboardKey(folder);
    ASSERT_FALSE(key.empty());

    testsupport::DummyJackServer server("mirovel-app-change-test", 48000, 256);
    if (!server.Started()) GTEST_SKIP() << "jackd cannot be started";
    // A guard against a server that stalls, not a measure: a loaded machine takes its time.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(180);
    std::unique_ptr<CJackListener> listener;
    const auto listen = [&] { return Listen(server, listener, deadline); };
    ASSERT_TRUE(listen()) << "the JACK server did not come up";

    // The alert is looked at while the server is away and again once the output plays: it has
    // closed by itself, and the keys take the next touch with nothing answered.
    testsupport::WriteTextFile(folder.File("play.txt"), "frames 1\nmark marks.txt\ndown 0 " + key +
                                                            "\nwaitfor stopped\ndrain\ndump lost.json\n"
                                                            "waitfor restarted\ndrain\nframes 2\ndump back.json\n"
                                                            "up 0 " +
                                                            key + "\ndown 0 " + key + "\nwaitfor done\nquit\n");
    appprocess::SRun run;
    std::thread app([&] {
        run = appprocess::RunApp(folder, "--video dummy --audio jack --midi jack --seconds 240 --script play.txt");
    });
    const auto finish = [&] {
        for (const char* name : {"stopped", "restarted", "done"}) testsupport::WriteTextFile(folder.File(name), "");
        app.join();
    };
    // Half a second of the server's frames, looked at up to twenty times.
    const uint64_t stretch = 24000;
    constexpr int kStretches = 20;
    bool ok = WaitFor([&] { return !testsupport::ReadTextFile(folder.File("marks.txt")).empty(); }, deadline);
    EXPECT_TRUE(ok) << "the app did not come up";
    EXPECT_EQ(listener->appClientsOpened(), 2) << "one client for the audio, one for the MIDI";
    ok = ok && listener->listenTo("Mirovel:out_1");
    EXPECT_TRUE(ok);
    EXPECT_TRUE(ok && listener->soundsWithin(kStretches, stretch, 1e-2f, deadline)) << "the held key sounds";

    for (int period : {128, 1024}) {
        SCOPED_TRACE(period);
        ok = ok && server.SetPeriod(period) &&
             WaitFor([&] { return listener->lastPeriod() == uint32_t(period); }, deadline);
        EXPECT_TRUE(ok);
        EXPECT_TRUE(ok && listener->soundsWithin(kStretches, stretch, 1e-2f, deadline)) << "the key sounds on";
        jack_port_t* out = jack_port_by_name(listener->client(), "Mirovel:out_2");
        EXPECT_TRUE(out != nullptr && jack_port_connected_to(out, "system:playback_2"));
    }
    EXPECT_EQ(listener->appClientsOpened(), 2) << "a new period needs no new client";

    // The server goes; the app tells it (on its terminal too, which the test waits for) and the
    // window's alert is looked at before the server comes back. The listener leaves first: a
    // client closed after its server died may wait in the JACK library's close for good.
    listener.reset();
    server.Stop();
    ok = ok && WaitFor([&] { return StderrHas(folder, kOutputLostLine); }, deadline);
    EXPECT_TRUE(ok) << "the app did not tell that the server went";
    testsupport::WriteTextFile(folder.File("stopped"), "");
    ok = ok && WaitFor([&] { return std::filesystem::exists(folder.File("lost.json")); }, deadline);
    server.Restart();
    ok = ok && listen() &&
         WaitFor([&] { return jack_port_by_name(listener->client(), "Mirovel:out_1") != nullptr; }, deadline);
    EXPECT_TRUE(ok) << "the app did not join the restarted server";
    // The key goes down again once the host has taken the reset that follows (it says so as it
    // starts the output): a note before that start would be dropped by it.
    ok = ok && WaitFor([&] { return StderrHas(folder, "starting once again"); }, deadline);
    EXPECT_TRUE(ok) << "the host did not start the output again";
    testsupport::WriteTextFile(folder.File("restarted"), "");
    ok = ok && listener->listenTo("Mirovel:out_1");
    // The key goes up and down again once the alert is answered, after the output started again.
    EXPECT_TRUE(ok && listener->soundsWithin(kStretches, stretch, 1e-2f, deadline)) << "the next key sounds";
    EXPECT_LE(listener->appClientsOpened(), 2);
    finish();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(testsupport::ReadTextFile(folder.File("lost.json"))
                  .find("\"alert\": {\"title\": \"The audio output has stopped\""),
              std::string::npos);
    EXPECT_NE(testsupport::ReadTextFile(folder.File("back.json")).find("\"alert\": null"), std::string::npos)
        << "the alert closed by itself";
}

// The app started with JACK audio and MIDI before any server runs: the window tells that none
// runs; the server started after it is joined by the app's audio and MIDI clients, the alert
// closes by itself, a key held on the window's keyboard sounds on the server and a keyboard
// started then is connected.
TEST(MirovelAppJackTest, AnAppStartedBeforeTheServerJoinsItWhenItComesAndPlays) {
    jack_set_error_function(&QuietJack);
    jack_set_info_function(&QuietJack);
    testsupport::TempFolder folder;
    const std::string key = KeyboardKey(folder);
    ASSERT_FALSE(key.empty());
    testsupport::DummyJackServer server("mirovel-app-late-test", 48000, 256);
    if (!server.Started()) GTEST_SKIP() << "jackd cannot be started";
    server.Stop();
    // A guard against a server that stalls, not a measure: a loaded machine takes its time.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(180);

    testsupport::WriteTextFile(folder.File("play.txt"),
                               "frames 1\ndrain\ndump before.json\nmark marks.txt\nwaitfor started\ndrain\n"
                               "dump after.json\ndown 0 " +
                                   key + "\nwaitfor done\nquit\n");
    appprocess::SRun run;
    std::thread app([&] {
        run = appprocess::RunApp(folder, "--video dummy --audio jack --midi jack --seconds 240 --script play.txt");
    });
    const auto finish = [&] {
        for (const char* name : {"started", "done"}) testsupport::WriteTextFile(folder.File(name), "");
        app.join();
    };
    bool ok = WaitFor([&] { return !testsupport::ReadTextFile(folder.File("marks.txt")).empty(); }, deadline);
    EXPECT_TRUE(ok) << "the app did not come up";

    const Clock::time_point comes = Clock::now();
    server.Restart();
    std::unique_ptr<CJackListener> listener;
    ok = ok && Listen(server, listener, deadline);
    EXPECT_TRUE(ok) << "the JACK server did not come up";
    ok = ok && WaitFor([&] { return jack_port_by_name(listener->client(), "Mirovel:out_1") != nullptr; }, deadline);
    EXPECT_TRUE(ok) << "the app did not join the server that came after it";
    ok = ok && WaitFor([&] { return StderrHas(folder, "starting once again"); }, deadline);
    EXPECT_TRUE(ok) << "the host did not start the output";
    std::printf("the app's client came %.2f s after the server was started\n",
                std::chrono::duration<double>(Clock::now() - comes).count());
    testsupport::WriteTextFile(folder.File("started"), "");
    ok = ok && listener->listenTo("Mirovel:out_1");
    EXPECT_TRUE(ok && listener->soundsWithin(20, 24000, 1e-2f, deadline)) << "the held key sounds";
    jack_port_t* out = ok ? jack_port_by_name(listener->client(), "Mirovel:out_2") : nullptr;
    EXPECT_TRUE(out != nullptr && jack_port_connected_to(out, "system:playback_2"));
    // The MIDI joined the server too: its own input is there, and a keyboard started now is
    // connected as one started before the app would be.
    EXPECT_TRUE(
        ok &&
        WaitFor(
            [&] { return PortsOf(listener->client(), "^Mirovel MIDI[-0-9]*:midi_in$", JackPortIsInput).size() == 1; },
            deadline));
    auto keys = std::make_unique<CJackKeys>("Keys Late");
    EXPECT_TRUE(ok && keys->open() && WaitFor([&] { return !keys->connections().empty(); }, deadline))
        << "the app did not connect the keyboard";
    EXPECT_TRUE(PortsOf(listener->client(), "^Mirovel-[0-9]+:", 0).empty()) << "one client for the audio";
    keys.reset();
    finish();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(testsupport::ReadTextFile(folder.File("before.json"))
                  .find("\"alert\": {\"title\": \"Could not activate audio session\", \"message\": \"No JACK "
                        "server is running"),
              std::string::npos);
    EXPECT_NE(testsupport::ReadTextFile(folder.File("after.json")).find("\"alert\": null"), std::string::npos)
        << "the alert closed by itself";
}

// The app asked to quit while the server is stopped: it ends (within a generous bound: the quit
// takes a second at most, which a loaded machine may stretch; else it is killed), and once the
// server goes on it drops the clients that went while it was stopped (within a client timeout of
// its own) before it is ended: one ended before that leaves its entry in the user's JACK
// registry, which holds a few servers only.
void EndWhileStopped(testsupport::DummyJackServer& server, const testsupport::TempFolder& folder,
                     const std::atomic<bool>& ended, std::thread& app) {
    const bool quit = WaitFor([&] { return ended.load(); }, Clock::now() + std::chrono::seconds(60));
    EXPECT_TRUE(quit) << "the app did not end while the server was stopped";
    if (!quit)
        for (const pid_t pid : appprocess::AppsOfHome(folder.File("home"))) ::kill(pid, SIGKILL);
    app.join();
    server.Resume();
    std::unique_ptr<CJackListener> listener;
    const Clock::time_point resumed = Clock::now() + std::chrono::seconds(180);
    EXPECT_TRUE(Listen(server, listener, resumed) &&
                WaitFor([&] { return PortsOf(listener->client(), "^Mirovel", 0).empty(); }, resumed))
        << "the server kept the app's ports";
}

// The quit while the server is stopped (SIGSTOP: the app's clients' calls to it wait for good),
// asked as the window's close asks it (the script's quit) and by SIGTERM: the app ends with its status, the octave stepped on its
// keyboard kept in its settings and the sound turned since the start kept as its last-used preset.
class MirovelAppJackStoppedServerTest : public ::testing::TestWithParam<bool> {};

TEST_P(MirovelAppJackStoppedServerTest, TheQuitEndsTheAppAndKeepsItsSettingsAndLastSound) {
    const bool bySignal = GetParam();
    jack_set_error_function(&QuietJack);
    jack_set_info_function(&QuietJack);
    testsupport::TempFolder folder;
    const std::string octaveUp = OctaveUpButton(folder);
    ASSERT_FALSE(octaveUp.empty());
    const std::string group = folder.File("home/.local/share/mirovel/AppGroup");
    const std::string config = group + "/Config/MirovelIosConfig.txt";
    // What the run that found the button kept: the sound the next start plays, and the octave.
    const std::string started = testsupport::ReadTextFile(group + "/LastUsedPreset.tvpr");
    ASSERT_FALSE(started.empty());
    ASSERT_NE(testsupport::ReadTextFile(config).find("Global Keyboard Octave=2\r\n"), std::string::npos);
    testsupport::DummyJackServer server("mirovel-app-stopped-test", 48000, 256);
    if (!server.Started()) GTEST_SKIP() << "jackd cannot be started";
    // A guard against a server that stalls, not a measure: a loaded machine takes its time.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(180);
    std::unique_ptr<CJackListener> listener;
    ASSERT_TRUE(Listen(server, listener, deadline)) << "the JACK server did not come up";

    testsupport::WriteTextFile(folder.File("quit.txt"), "frames 1\nset mvlm 0.25\ntap " + octaveUp +
                                                            "\nframes 3\nmark marks.txt\nwaitfor go\nquit\n");
    std::atomic<bool> ended{false};
    appprocess::SRun run;
    std::thread app([&] {
        run = appprocess::RunApp(folder, "--video dummy --audio jack --midi jack --seconds 240 --script quit.txt");
        ended = true;
    });
    const bool up =
        WaitFor([&] { return !testsupport::ReadTextFile(folder.File("marks.txt")).empty() || ended.load(); },
                deadline) &&
        !ended.load();
    EXPECT_TRUE(up) << "the app did not come up: " << run.err;
    EXPECT_TRUE(up &&
                WaitFor([&] { return jack_port_by_name(listener->client(), "Mirovel:out_1") != nullptr; }, deadline))
        << "the app's output is not on the server";
    listener.reset();
    server.Pause();
    const std::vector<pid_t> apps = appprocess::AppsOfHome(folder.File("home"));
    EXPECT_EQ(apps.size(), 1u);
    if (bySignal)
        for (const pid_t pid : apps) ::kill(pid, SIGTERM);
    else
        testsupport::WriteTextFile(folder.File("go"), "");
    EndWhileStopped(server, folder, ended, app);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(appprocess::AppsOfHome(folder.File("home")).empty());
    EXPECT_NE(testsupport::ReadTextFile(config).find("Global Keyboard Octave=3\r\n"), std::string::npos)
        << "the octave stepped up is kept";
    const std::string last = testsupport::ReadTextFile(group + "/LastUsedPreset.tvpr");
    EXPECT_FALSE(last.empty());
    EXPECT_TRUE(last != started) << "the sound turned since the start is the last-used preset";
}

// A take that could not be made (its folder is not there), and the quit past a stopped server
// the app's MIDI client waits on, which goes without the teardown: the take is told at the end
// all the same, and the app fails, where that quit ended it with status 0 and no word of the take.
TEST(MirovelAppJackTakeTest, ATakeThatCouldNotBeMadeFailsTheAppWhenItsQuitGoesPastAStoppedServer) {
    jack_set_error_function(&QuietJack);
    jack_set_info_function(&QuietJack);
    testsupport::TempFolder folder;
    testsupport::DummyJackServer server("mirovel-app-stopped-take-test", 48000, 256);
    if (!server.Started()) GTEST_SKIP() << "jackd cannot be started";
    // A guard against a server that stalls, not a measure: a loaded machine takes its time.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(180);
    std::unique_ptr<CJackListener> listener;
    ASSERT_TRUE(Listen(server, listener, deadline)) << "the JACK server did not come up";
    testsupport::WriteTextFile(folder.File("quit.txt"), "frames 1\nmark marks.txt\nwaitfor go\nquit\n");
    std::atomic<bool> ended{false};
    appprocess::SRun run;
    std::thread app([&] {
        run = appprocess::RunApp(
            folder, "--video dummy --audio wav:no-such-folder/take.wav --midi jack --seconds 240 --script quit.txt");
        ended = true;
    });
    const bool up =
        WaitFor([&] { return !testsupport::ReadTextFile(folder.File("marks.txt")).empty() || ended.load(); },
                deadline) &&
        !ended.load() &&
        WaitFor(
            [&] { return PortsOf(listener->client(), "^Mirovel MIDI[-0-9]*:midi_in$", JackPortIsInput).size() == 1; },
            deadline);
    EXPECT_TRUE(up) << "the app's MIDI did not come up on the server: " << run.err;
    listener.reset();
    server.Pause();
    testsupport::WriteTextFile(folder.File("go"), "");
    EndWhileStopped(server, folder, ended, app);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("a call to the audio server still waited as the app quit"), std::string::npos) << run.err;
    const size_t told = run.err.find("mirovel-app: the recording stopped after 0 frames: ");
    EXPECT_NE(told, std::string::npos) << run.err;
    EXPECT_NE(run.err.find("no-such-folder/take.wav: No such file or directory", told), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Quits, MirovelAppJackStoppedServerTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "BySigterm" : "ByTheWindow");
                         });

}  // namespace
