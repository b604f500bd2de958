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
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "tests/lv2/LilvHost.h"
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

// A jalv (the console's or a toolkit's) with its commands' input held open by the test (it ends when
// that input ends).
pid_t StartJalv(const std::vector<std::string>& environment, int& input, const std::string& program = "jalv",
                const std::string& client = "mirovel-lv2-test") {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::vector<std::string> args = {program, "-n", client, "-x", lv2test::kInstrumentURI};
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

TEST(LV2JackTest, JalvPlaysTheNoteAJackMidiClientSends) {
    // jalv is no sanitized program: it cannot load the module of a sanitizer's build.
    if (MIROVEL_UNDER_SANITIZER) GTEST_SKIP() << "the module needs the sanitizer's runtime, which jalv lacks";
    testsupport::DummyJackServer server("mirovel-lv2-jalv", 48000, 256);
    if (!server.Started()) GTEST_SKIP() << "jackd cannot be started";
    testsupport::TempFolder folder;
    const std::vector<std::string> environment = testsupport::EnvironmentWith(
        {"LV2_PATH=" + testpaths::BuildDir() + "/lv2", "MIROVEL_LIBRARY_DIR=" + folder.File("Library"),
         "MIROVEL_APP_GROUP_DIR=" + folder.File("AppGroup"), "MIROVEL_DOCUMENTS_DIR=" + folder.File("Documents"),
         "MIROVEL_CACHES_DIR=" + folder.File("Caches"), "MIROVEL_TMP_DIR=" + folder.File("tmp")});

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

TEST(LV2JackTest, JalvGtkShowsTheEditorsArtInItsWindow) {
    if (MIROVEL_UNDER_SANITIZER) GTEST_SKIP() << "the module needs the sanitizer's runtime, which jalv lacks";
    if (std::system("command -v jalv.gtk3 xwd >/dev/null 2>&1") != 0 || !testsupport::XvfbServer::Installed())
        GTEST_SKIP() << "jalv.gtk3, xwd or Xvfb is not installed";
    testsupport::TempFolder folder;
    testsupport::XvfbServer x(folder, 1280, 1024);
    ASSERT_FALSE(x.Display().empty()) << "the test's X server did not start";
    testsupport::DummyJackServer server("mirovel-lv2-jalv-ui", 48000, 256);
    if (!server.Started()) GTEST_SKIP() << "jackd cannot be started";
    const std::vector<std::string> environment = testsupport::EnvironmentWith(
        {"LV2_PATH=" + testpaths::BuildDir() + "/lv2", "MIROVEL_LIBRARY_DIR=" + folder.File("Library"),
         "MIROVEL_APP_GROUP_DIR=" + folder.File("AppGroup"), "MIROVEL_DOCUMENTS_DIR=" + folder.File("Documents"),
         "MIROVEL_CACHES_DIR=" + folder.File("Caches"), "MIROVEL_TMP_DIR=" + folder.File("tmp"),
         "DISPLAY=" + x.Display(), "MIROVEL_DEVICE_MODEL=iPad"});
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

}  // namespace
