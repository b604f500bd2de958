// The instrument in jalv on a JACK server of the test's own: a JACK MIDI client of the test sends a note and records what the plug-in plays; jalv's GTK build opens its editor on an X server of the test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "tests/lv2/LilvHost.h"
#include "tests/lv2/XWindowProbe.h"
#include "tests/support/DummyJackServer.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XvfbServer.h"

extern char** environ;

namespace {

// The test's JACK client: a MIDI output that sends one note on once asked, and a recorder of the
// plug-in's left output counted in frames from the note's cycle.
struct SKeyboard {
    jack_client_t* client = nullptr;
    jack_port_t* midi = nullptr;
    jack_port_t* audio = nullptr;
    std::atomic<bool> play{false};
    std::atomic<bool> sent{false};
    std::vector<float> before = std::vector<float>(48000, 0.0f);
    std::vector<float> after = std::vector<float>(48000, 0.0f);
    std::atomic<size_t> beforeFrames{0};
    std::atomic<size_t> afterFrames{0};

    static int Process(jack_nframes_t frames, void* self) {
        SKeyboard& k = *static_cast<SKeyboard*>(self);
        void* out = jack_port_get_buffer(k.midi, frames);
        jack_midi_clear_buffer(out);
        const float* in = static_cast<const float*>(jack_port_get_buffer(k.audio, frames));
        const bool wasSent = k.sent.load();
        std::vector<float>& into = wasSent ? k.after : k.before;
        std::atomic<size_t>& count = wasSent ? k.afterFrames : k.beforeFrames;
        size_t at = count.load();
        for (jack_nframes_t i = 0; i < frames && at < into.size(); ++i) into[at++] = in[i];
        count.store(at);
        if (k.play.load() && !wasSent) {
            const jack_midi_data_t note[3] = {0x90, 57, 110};
            jack_midi_event_write(out, 0, note, 3);
            k.sent.store(true);
        }
        return 0;
    }
};

// A jalv (the console's or a toolkit's: args[0]) with its commands' input held open by the test (the
// console's ends when that input ends).
pid_t StartJalv(const std::vector<std::string>& environment, int& input, const std::vector<std::string>& args) {
    const std::string& program = args.front();
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[0]);
    input = pipeEnds[1];
    return pid;
}

pid_t StartJalv(const std::vector<std::string>& environment, int& input, const std::string& program = "jalv",
                const std::string& client = "mirovel-lv2-test") {
    return StartJalv(environment, input, {program, "-n", client, "-x", lv2test::kInstrumentURI});
}

// jalv's environment: the build's bundle, the unit's folders in the test's folder and, for a
// toolkit's jalv, the test's X server and the iPad's skins.
std::vector<std::string> JalvEnvironment(const testsupport::TempFolder& folder, const std::string& display = "") {
    std::vector<std::string> entries = {
        "LV2_PATH=" + testpaths::BuildDir() + "/lv2",       "MIROVEL_LIBRARY_DIR=" + folder.File("Library"),
        "MIROVEL_APP_GROUP_DIR=" + folder.File("AppGroup"), "MIROVEL_DOCUMENTS_DIR=" + folder.File("Documents"),
        "MIROVEL_CACHES_DIR=" + folder.File("Caches"),      "MIROVEL_TMP_DIR=" + folder.File("tmp")};
    if (!display.empty()) {
        entries.push_back("DISPLAY=" + display);
        entries.push_back("MIROVEL_DEVICE_MODEL=iPad");
        // No session bus: the toolkits would otherwise start one for the display, recorded under
        // the user's home by the display's number, and a later test's server of that number would
        // find the record of a bus that has gone and wait on it past the test's deadline.
        entries.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
        entries.push_back("NO_AT_BRIDGE=1");
    }
    return testsupport::EnvironmentWith(entries);
}

// Whether the test's server takes clients within a minute (started again should it have exited).
// jalv tries its server once, at its start, and gives up when it is not yet there.
bool ServerTakesClients(testsupport::DummyJackServer& server) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (jack_client_t* probe = jack_client_open("mirovel-lv2-probe", JackNoStartServer, nullptr)) {
            jack_client_close(probe);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        server.Revive();
    }
    return false;
}

TEST(LV2JackTest, JalvPlaysTheNoteAJackMidiClientSends) {
    // jalv is no sanitized program: it cannot load the module of a sanitizer's build.
    if (MIROVEL_UNDER_SANITIZER) GTEST_SKIP() << "the module needs the sanitizer's runtime, which jalv lacks";
    testsupport::DummyJackServer server("mirovel-lv2-jalv", 48000, 256);
    if (!server.Started()) GTEST_SKIP() << "jackd cannot be started";
    testsupport::TempFolder folder;
    const std::vector<std::string> environment = JalvEnvironment(folder);

    SKeyboard keyboard;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((keyboard.client = jack_client_open("mirovel-lv2-keys", JackNoStartServer, nullptr)) == nullptr) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the JACK server did not come up";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        server.Revive();
    }
    keyboard.midi = jack_port_register(keyboard.client, "keys", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    keyboard.audio = jack_port_register(keyboard.client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    ASSERT_NE(keyboard.midi, nullptr);
    ASSERT_NE(keyboard.audio, nullptr);
    jack_set_process_callback(keyboard.client, SKeyboard::Process, &keyboard);
    ASSERT_EQ(jack_activate(keyboard.client), 0);

    int input = -1;
    const pid_t jalv = StartJalv(environment, input);
    ASSERT_GT(jalv, 0);
    // The plug-in's ports appear once jalv has made the instance.
    bool connected = false;
    while (!connected && std::chrono::steady_clock::now() < deadline) {
        connected = jack_connect(keyboard.client, "mirovel-lv2-keys:keys", "mirovel-lv2-test:events_in") == 0 &&
                    jack_connect(keyboard.client, "mirovel-lv2-test:out_left", "mirovel-lv2-keys:in") == 0;
        if (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(connected);
    // A second of what the plug-in plays before the note, then the note and a second after it,
    // counted in the frames the server's cycles bring.
    while (connected && keyboard.beforeFrames.load() < 24000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    keyboard.play.store(true);
    while (connected && keyboard.afterFrames.load() < 48000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    jack_deactivate(keyboard.client);
    jack_client_close(keyboard.client);
    close(input);
    kill(jalv, SIGTERM);
    int status = 0;
    waitpid(jalv, &status, 0);

    ASSERT_EQ(keyboard.afterFrames.load(), 48000u);
    const size_t quiet = keyboard.beforeFrames.load();
    EXPECT_LT(lv2test::RmsDecibels(keyboard.before.data() + quiet / 2, quiet / 2), -90.0);
    EXPECT_GT(lv2test::RmsDecibels(keyboard.after.data(), 48000), -40.0);
}

// The distinct colours of an xwd dump of 24 or 32 bits a pixel (0 when it does not read).
size_t XwdColours(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 100) return 0;
    const auto field = [&data](size_t i) {
        const auto* b = reinterpret_cast<const unsigned char*>(data.data()) + 4 * i;
        return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
    };
    const uint32_t headerSize = field(0), width = field(4), height = field(5), bitsPerPixel = field(11),
                   bytesPerLine = field(12), colours = field(19);
    const size_t start = size_t(headerSize) + size_t(colours) * 12;
    const size_t step = bitsPerPixel / 8;
    if ((step != 3 && step != 4) || start + size_t(bytesPerLine) * height > data.size()) return 0;
    std::unordered_set<uint32_t> seen;
    for (uint32_t y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(data.data()) + start + size_t(y) * bytesPerLine;
        for (uint32_t x = 0; x < width; ++x) {
            const unsigned char* p = row + size_t(x) * step;
            seen.insert(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16));
        }
    }
    return seen.size();
}

// Polls what a window shows until the condition holds (false past a generous limit).
template <typename Condition>
bool PollUntil(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(LV2JackTest, JalvGtkShowsTheEditorsArtInItsWindow) {
    if (MIROVEL_UNDER_SANITIZER) GTEST_SKIP() << "the module needs the sanitizer's runtime, which jalv lacks";
    if (std::system("command -v jalv.gtk3 xwd >/dev/null 2>&1") != 0 || !testsupport::XvfbServer::Installed())
        GTEST_SKIP() << "jalv.gtk3, xwd or Xvfb is not installed";
    testsupport::TempFolder folder;
    testsupport::XvfbServer x(folder, 1280, 1024);
    ASSERT_FALSE(x.Display().empty()) << "the test's X server did not start";
    testsupport::DummyJackServer server("mirovel-lv2-jalv-ui", 48000, 256);
    if (!server.Started()) GTEST_SKIP() << "jackd cannot be started";
    ASSERT_TRUE(ServerTakesClients(server)) << "the JACK server did not come up";
    const std::vector<std::string> environment = JalvEnvironment(folder, x.Display());
    int input = -1;
    const pid_t jalv = StartJalv(environment, input, "jalv.gtk3", "mirovel-lv2-ui-test");
    ASSERT_GT(jalv, 0);
    // An empty screen and jalv's own window have a few dozen colours; the editor's art hundreds.
    const std::string dump = folder.File("screen.xwd");
    const std::string command = "xwd -root -silent -display " + x.Display() + " > '" + dump + "'";
    size_t colours = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (colours < 300 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        if (std::system(command.c_str()) == 0) colours = XwdColours(dump);
    }
    close(input);
    kill(jalv, SIGTERM);
    int status = 0;
    waitpid(jalv, &status, 0);
    EXPECT_GE(colours, 300u) << "the screen shows no editor";
}

// The processes whose parent is pid.
std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::vector<pid_t> children;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (name) state ppid: the name may hold spaces and brackets, so the fields start after
        // its last bracket.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == pid)
            children.push_back(static_cast<pid_t>(std::atoi(entry.path().filename().c_str())));
    }
    return children;
}

// The exit status of a process within the limit, or -1 (it is killed then).
int ExitStatusWithin(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LV2JackTest, JalvGtkEditorShowsJalvsControlTakesClicksTheWheelAndTypingAndClosesWithItsMenuOpen) {
    if (MIROVEL_UNDER_SANITIZER) GTEST_SKIP() << "the module needs the sanitizer's runtime, which jalv lacks";
    if (std::system("command -v jalv.gtk3 xdotool >/dev/null 2>&1") != 0 || !testsupport::XvfbServer::Installed())
        GTEST_SKIP() << "jalv.gtk3, xdotool or Xvfb is not installed";
    testsupport::TempFolder folder;
    testsupport::XvfbServer x(folder, 1280, 1024);
    ASSERT_FALSE(x.Display().empty()) << "the test's X server did not start";
    testsupport::DummyJackServer server("mirovel-lv2-jalv-journey", 48000, 256);
    if (!server.Started()) GTEST_SKIP() << "jackd cannot be started";
    ASSERT_TRUE(ServerTakesClients(server)) << "the JACK server did not come up";
    const std::vector<std::string> environment = JalvEnvironment(folder, x.Display());
    // The master volume at its lowest, set on jalv's command line.
    int input = -1;
    const pid_t jalv = StartJalv(
        environment, input, {"jalv.gtk3", "-n", "mirovel-lv2-journey", "-x", "-c", "mvlm=0", lv2test::kInstrumentURI});
    ASSERT_GT(jalv, 0);
    Display* display = lv2test::OpenDisplay(x.Display());
    ASSERT_NE(display, nullptr);

    unsigned long editor = 0;
    // What the editor's window shows; a read that fails while jalv changes its windows is tried
    // again.
    const auto pixels = [&](int left, int top, int width, int height) {
        std::vector<unsigned long> read;
        for (int i = 0; i < 500 && read.empty(); ++i) {
            if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            read = lv2test::WindowPixels(display, editor, left, top, width, height);
        }
        return read;
    };
    // The blue iPad skin at its design size: the volume knob, the page below the top bar, the room
    // the save button's menu takes.
    const auto knob = [&] { return pixels(873, 0, 84, 74); };
    const auto page = [&] { return pixels(0, 80, 1024, 255); };
    const auto menuRoom = [&] { return pixels(712, 72, 190, 80); };
    const auto tap = [&](int left, int top) {
        lv2test::SendButton(display, editor, true, left, top);
        lv2test::SendButton(display, editor, false, left, top);
    };
    const auto wheel = [&](int left, int top, int notches) {
        for (int i = 0; i < std::abs(notches); ++i) {
            lv2test::SendButton(display, editor, true, left, top, notches > 0 ? 4 : 5);
            lv2test::SendButton(display, editor, false, left, top, notches > 0 ? 4 : 5);
        }
    };

    // The editor's window inside jalv's, its art drawn and come to rest.
    ASSERT_TRUE(PollUntil([&] {
        editor = lv2test::FindWindowOfSize(display, 1024, 335);
        return editor != 0 && lv2test::DistinctColours(lv2test::WindowPixels(display, editor, 0, 0, 1024, 335)) >= 300;
    })) << "no editor in jalv's window";
    // What opens or moves has come to rest once the page shows the same for half a second: a
    // loaded machine may let the editor's idle wait past a tenth of a second in the middle of a
    // dialog's slide, which two looks a tenth apart would take for rest.
    const auto settled = [&] {
        std::vector<unsigned long> before = page();
        int stillLooks = 0;
        return PollUntil([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const std::vector<unsigned long> now = page();
            stillLooks = lv2test::DifferingPixels(now, before) == 0 ? stillLooks + 1 : 0;
            before = now;
            return stillLooks >= 5;
        });
    };
    ASSERT_TRUE(settled());
    const std::vector<unsigned long> rest = page();

    // jalv's value shows: the knob turned up three notches moves, and six back down it stands where
    // it stood, which only its lowest value does.
    const std::vector<unsigned long> lowest = knob();
    wheel(915, 30, 3);
    EXPECT_TRUE(PollUntil([&] { return lv2test::DifferingPixels(knob(), lowest) > 100; })) << "the wheel moved nothing";
    wheel(915, 30, -6);
    EXPECT_TRUE(PollUntil([&] { return lv2test::DifferingPixels(knob(), lowest) == 0; })) << "not at its lowest";

    // A click on the browser's button shows its page, one on the synth's button the page before.
    tap(674, 51);
    EXPECT_TRUE(PollUntil([&] { return lv2test::DifferingPixels(page(), rest) > rest.size() / 4; })) << "no browser";
    tap(674, 22);
    EXPECT_TRUE(PollUntil([&] { return lv2test::DifferingPixels(page(), rest) == 0; })) << "not the synth's page";

    // The save dialog's name field clicked and typed into by the X server's own pointer and
    // keyboard, as a person's reach the editor through jalv's window: the name changes. The
    // dialog's cancel closes it.
    const auto nameField = [&] { return pixels(390, 254, 240, 16); };
    tap(741, 51);
    EXPECT_TRUE(PollUntil([&] { return lv2test::DifferingPixels(page(), rest) > 0; })) << "no menu";
    ASSERT_TRUE(settled());
    tap(760, 116);
    EXPECT_TRUE(PollUntil([&] { return lv2test::DifferingPixels(page(), rest) > rest.size() / 4; })) << "no dialog";
    ASSERT_TRUE(settled());
    int fieldX = 0, fieldY = 0;
    ASSERT_TRUE(lv2test::ScreenPoint(display, editor, 600, 262, fieldX, fieldY));
    const auto person = [&](const std::string& what) {
        return std::system(("DISPLAY=" + x.Display() + " xdotool " + what).c_str());
    };
    // A person whose click came before the dialog stood still, and so took no field, clicks
    // again: up to three typings, each after a click, the name to change within ten seconds of one.
    const auto clickField = [&] {
        return person("mousemove " + std::to_string(fieldX) + " " + std::to_string(fieldY) + " click 1") == 0 &&
               settled();
    };
    ASSERT_TRUE(clickField());
    const std::vector<unsigned long> name = nameField();
    bool typed = false;
    for (int attempt = 0; attempt < 3 && !typed; ++attempt) {
        if (attempt > 0) {
            ASSERT_TRUE(clickField());
        }
        ASSERT_EQ(person("type --delay 20 Zw"), 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!typed && std::chrono::steady_clock::now() < deadline) {
            typed = lv2test::DifferingPixels(nameField(), name) > 20;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    EXPECT_TRUE(typed) << "the typing shows not";
    tap(685, 294);
    EXPECT_TRUE(PollUntil([&] { return lv2test::DifferingPixels(page(), rest) == 0; })) << "the dialog stays";

    // jalv closed while the save button's menu is open ends at once with 0, and nothing it ran,
    // nor its JACK client, outlives it.
    const std::vector<unsigned long> noMenu = menuRoom();
    tap(741, 51);
    EXPECT_TRUE(PollUntil([&] { return lv2test::DifferingPixels(menuRoom(), noMenu) > noMenu.size() / 4; }))
        << "no menu";
    jack_client_t* watcher = jack_client_open("mirovel-lv2-journey-watch", JackNoStartServer, nullptr);
    ASSERT_NE(watcher, nullptr);
    EXPECT_NE(jack_port_by_name(watcher, "mirovel-lv2-journey:out_left"), nullptr);
    const std::vector<pid_t> children = ChildrenOf(jalv);
    close(input);
    kill(jalv, SIGTERM);
    EXPECT_EQ(ExitStatusWithin(jalv, std::chrono::seconds(30)), 0);
    for (const pid_t child : children) EXPECT_NE(kill(child, 0), 0) << "process " << child << " outlives jalv";
    EXPECT_EQ(jack_port_by_name(watcher, "mirovel-lv2-journey:out_left"), nullptr);
    jack_client_close(watcher);
    lv2test::CloseDisplay(display);
}

// jalv's toolkits show the editor no smaller than its smallest skin (the iPad's, 1024 by 335) from
// the first look at its art on, and keep it so when their window is asked to be 640 by 480: the
// skin is never scaled below its design size.
TEST(LV2JackTest, JalvsToolkitsShowTheEditorNoSmallerThanItsSmallestSkin) {
    if (MIROVEL_UNDER_SANITIZER) GTEST_SKIP() << "the module needs the sanitizer's runtime, which jalv lacks";
    if (!testsupport::XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    int tried = 0;
    for (const std::string program : {"jalv.gtk3", "jalv.qt5"}) {
        SCOPED_TRACE(program);
        if (std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) != 0) continue;
        ++tried;
        testsupport::TempFolder folder;
        testsupport::XvfbServer x(folder, 1280, 1024);
        ASSERT_FALSE(x.Display().empty()) << "the test's X server did not start";
        testsupport::DummyJackServer server("mirovel-lv2-jalv-least", 48000, 256);
        if (!server.Started()) GTEST_SKIP() << "jackd cannot be started";
        ASSERT_TRUE(ServerTakesClients(server)) << "the JACK server did not come up";
        int input = -1;
        const pid_t jalv = StartJalv(JalvEnvironment(folder, x.Display()), input,
                                     {program, "-n", "mirovel-lv2-least", lv2test::kInstrumentURI});
        ASSERT_GT(jalv, 0);
        Display* display = lv2test::OpenDisplay(x.Display());
        ASSERT_NE(display, nullptr);
        int width = 0, height = 0;
        EXPECT_TRUE(PollUntil([&] {
            const unsigned long editor = lv2test::FindLargestInnerWindow(display, "Mirovel", width, height);
            return editor != 0 &&
                   lv2test::DistinctColours(lv2test::WindowPixels(display, editor, 0, 0, width, height)) >= 300;
        })) << "no editor in jalv's window";
        EXPECT_GE(width, 1024);
        EXPECT_GE(height, 335);

        // The window asked to be 640 by 480: the editor takes the new height, not a width below
        // its skin's.
        lv2test::ResizeWindow(display, lv2test::FindTopWindow(display, "Mirovel"), 640, 480);
        EXPECT_TRUE(PollUntil([&] {
            lv2test::FindLargestInnerWindow(display, "Mirovel", width, height);
            return height >= 440;
        })) << width
            << "x" << height;
        EXPECT_GE(width, 1024);
        close(input);
        kill(jalv, SIGTERM);
        EXPECT_EQ(ExitStatusWithin(jalv, std::chrono::seconds(30)), 0);
        lv2test::CloseDisplay(display);
    }
    if (tried == 0) GTEST_SKIP() << "neither jalv.gtk3 nor jalv.qt5 is installed";
}

}  // namespace
