// The mirovel-render executable in processes of its own: a fresh start renders the built-in phrase, and an engine that cannot start is a failure that writes nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "MidiFileFixtures.h"
#include "support/LibraryLeftovers.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"
#include "tests/support/FormTests.h"

namespace {

struct SProcess {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the tool with the environment variables given (and HOME inside the folder, so the
// engine's default folders stay there). A run that hangs is killed after five minutes, and
// fails as any run that does not exit by itself.
SProcess RunExecutable(const testsupport::TempFolder& folder, const std::string& environment, const std::string& args) {
    const std::string out = folder.File("stdout.txt");
    const std::string err = folder.File("stderr.txt");
    const std::string command =
        "timeout -s KILL 300 env HOME='" + folder.File("home") +
        "' MIROVEL_APP_GROUP_DIR= MIROVEL_LIBRARY_DIR= " + "MIROVEL_CACHES_DIR= MIROVEL_TMP_DIR= " + environment +
        " '" + testpaths::RenderExecutable() + "' " + args + " >'" + out + "' 2>'" + err + "'";
    SProcess run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = testsupport::ReadTextFile(out);
    run.err = testsupport::ReadTextFile(err);
    return run;
}

// Starts the tool with the given arguments, its output thrown away, its signals at their
// defaults whatever this process was started with; the process id, or -1.
pid_t StartExecutable(const testsupport::TempFolder& folder, const std::vector<std::string>& args) {
    const std::vector<std::string> environment = testsupport::EnvironmentWith(
        {"HOME=" + folder.File("home"),
         "MIROVEL_APP_GROUP_DIR=", "MIROVEL_LIBRARY_DIR=", "MIROVEL_CACHES_DIR=", "MIROVEL_TMP_DIR="});
    std::vector<std::string> command = {testpaths::RenderExecutable()};
    command.insert(command.end(), args.begin(), args.end());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, s);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const pid_t pid = testsupport::StartQuietly(command, &environment, &attributes);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

}  // namespace

TEST(MirovelRenderExecutable, ARenderEndedBySignalLeavesNoFile) {
    testsupport::TempFolder folder;
    // One note held for 50 minutes: a render far longer than the test waits.
    using namespace midifixtures;
    Bytes track;
    Event(track, 0, {0x90, 60, 100});
    Event(track, 50 * 60 * 2 * 96, {0x80, 60, 0});
    const Bytes midi = File(Header(0, 1, 96), {Track(track)});
    const std::string song = folder.File("long.mid");
    ASSERT_TRUE(testsupport::WriteTextFile(song, std::string(midi.begin(), midi.end())));
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const std::string wav = folder.File("out" + std::to_string(signal) + ".wav");
        const pid_t pid = StartExecutable(folder, {"--midi", song, "-o", wav});
        ASSERT_GT(pid, 0);
        // The temporary file appears once the engine has started and the render begins.
        bool started = false;
        int status = 0;
        for (int i = 0; i < 12000 && !started; ++i) {
            started = !testsupport::TemporaryFilesOf(wav).empty();
            if (!started && waitpid(pid, &status, WNOHANG) == pid) break;
            if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!started) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "the render of signal " << signal << " never began";
        }
        ASSERT_EQ(kill(pid, signal), 0);
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "signal " << signal << ", status " << status;
        EXPECT_FALSE(std::filesystem::exists(wav)) << signal;
        EXPECT_EQ(testsupport::TemporaryFilesOf(wav), std::vector<std::string>{}) << signal;
    }
}

TEST(MirovelRenderExecutable, RendersTheBuiltInPhraseFromAFreshStart) {
    testsupport::TempFolder folder;
    const std::string wav = folder.File("demo.wav");
    const SProcess run = RunExecutable(folder, "", "-o '" + wav + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(std::filesystem::exists(wav));
    // The last line: peak, RMS, most voices, speed.
    std::string last = run.out.substr(0, run.out.size() - 1);
    last = last.substr(last.rfind('\n') + 1);
    EXPECT_EQ(last.rfind("peak -", 0), 0u) << last;
    EXPECT_NE(last.find(" dBFS, RMS -"), std::string::npos) << last;
    EXPECT_NE(last.find(" voices at most, "), std::string::npos) << last;
    EXPECT_NE(last.find("x real time"), std::string::npos) << last;
}

// The shell's own ways of handing standard output on: appended to a log (>>), and a file that a
// group of commands writes one after another into (>). The render goes in at the descriptor's
// position: nothing of what was there is lost, and what the shell writes after comes after.
TEST(MirovelRenderExecutable, StandardOutputInAFileTheShellAppendsToKeepsItsLinesAndWhatComesAfter) {
    testsupport::TempFolder folder;
    const std::string render = "env HOME='" + folder.File("home") +
                               "' MIROVEL_APP_GROUP_DIR= MIROVEL_LIBRARY_DIR= MIROVEL_CACHES_DIR= MIROVEL_TMP_DIR= '" +
                               testpaths::RenderExecutable() + "'";
    const std::string script = "cd '" + folder.Path() + "' || exit 9\n" + render +
                               " -o file.wav >/dev/null 2>&1 || exit 8\n"
                               "printf 'first line\\nsecond line\\n' >log.txt\n" +
                               render + " -o /dev/stdout >>log.txt 2>report.txt || exit 7\n" + "(echo before; " +
                               render + " -o /dev/stdout 2>/dev/null || exit 6; echo after) >group.txt\n";
    ASSERT_TRUE(testsupport::WriteTextFile(folder.File("script.sh"), script));
    const int raw = std::system(("timeout -s KILL 300 sh '" + folder.File("script.sh") + "'").c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw << "\n" << script;
    const std::string wav = testsupport::ReadTextFile(folder.File("file.wav"));
    ASSERT_GT(wav.size(), 44u * 1000);
    EXPECT_EQ(testsupport::ReadTextFile(folder.File("log.txt")), "first line\nsecond line\n" + wav);
    EXPECT_EQ(testsupport::ReadTextFile(folder.File("group.txt")), "before\n" + wav + "after\n");
    EXPECT_NE(testsupport::ReadTextFile(folder.File("report.txt")).find("mirovel-render: wrote /dev/stdout"),
              std::string::npos)
        << "the report goes to the errors, out of the log's audio";
}

TEST(MirovelRenderExecutable, AnEngineThatCannotStartIsAFailureThatWritesNothing) {
    testsupport::TempFolder folder;
    std::filesystem::create_directories(folder.File("EmptyResources"));
    struct SCase {
        std::string resources;
        const char* message;
    };
    const SCase cases[] = {
        {folder.File("NoSuchFolder"), "the installed resources were not found"},
        {folder.File("EmptyResources"),
         "the engine did not start: Tarvex could not find the following configuration file"},
    };
    for (const SCase& c : cases) {
        const std::string wav = folder.File("out.wav");
        const SProcess run = RunExecutable(folder, "MIROVEL_RESOURCE_ROOT='" + c.resources + "'", "-o '" + wav + "'");
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(wav));
        EXPECT_EQ(testsupport::TemporaryFilesOf(wav), std::vector<std::string>{});
    }
}

// A cache folder that cannot be made (a link to nowhere where a cleared RAM disk was) is one
// warning that names it and what stands there, and the render is the one a start beside its
// cache gives, bit for bit.
TEST(MirovelRenderExecutable, ACacheFolderThatCannotBeMadeIsAWarningAndTheRenderIsTheSame) {
    testsupport::TempFolder folder;
    const std::string cache = folder.File("cache");
    ASSERT_EQ(::symlink(folder.File("nowhere").c_str(), cache.c_str()), 0);
    const SProcess broken =
        RunExecutable(folder, "MIROVEL_CACHES_DIR='" + cache + "'", "-o '" + folder.File("broken.wav") + "'");
    ASSERT_EQ(broken.status, 0) << broken.err;
    EXPECT_EQ(broken.err, "mirovel-render: warning: the cache folder " + cache +
                              " could not be made: it is a link that leads nowhere (to " + folder.File("nowhere") +
                              "); the sound plays, and what would be kept there is made again at each start\n");
    EXPECT_FALSE(std::filesystem::exists(folder.File("nowhere")));
    const SProcess plain = RunExecutable(folder, "", "-o '" + folder.File("plain.wav") + "'");
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::string wav = testsupport::ReadTextFile(folder.File("plain.wav"));
    EXPECT_GT(wav.size(), 44u * 1000);
    EXPECT_TRUE(testsupport::ReadTextFile(folder.File("broken.wav")) == wav) << "the same render";
}

// A scale file the engine refuses is a warning with its reason, and the global scale it was
// plays as "Chromatic" while the user's setting keeps its name.
TEST(MirovelRenderExecutable, ARefusedScaleFileIsAWarningAndTheSettingKeepsItsName) {
    testsupport::TempFolder folder;
    const std::string group = folder.File("group");
    ASSERT_TRUE(testsupport::WriteTextFile(group + "/Scales/Broken.scl", "Broken\n2\n600.0\nhalf\n"));
    ASSERT_TRUE(testsupport::WriteTextFile(group + "/Config/MirovelIosConfig.txt",
                                           "Type=Tarvex General Settings\r\nVersion=1.0\r\n"
                                           "Global Scale Definition=Broken\r\n"));
    const std::string wav = folder.File("out.wav");
    const SProcess run = RunExecutable(folder, "MIROVEL_APP_GROUP_DIR='" + group + "'", "-o '" + wav + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "mirovel-render: warning: the scale file " + group +
                  "/Scales/Broken.scl was not loaded: a degree is neither cents (with a point) nor a ratio of "
                  "positive whole numbers, or is out of range\n"
                  "mirovel-render: warning: \"Global Scale Definition\" names \"Broken\", which is not loaded; "
                  "\"Chromatic\" plays in its place\n");
    EXPECT_TRUE(std::filesystem::exists(wav));
    EXPECT_NE(
        testsupport::ReadTextFile(group + "/Config/MirovelIosConfig.txt").find("Global Scale Definition=Broken\r\n"),
        std::string::npos);
}

// Files in the user's folders that no reader takes neither hold the start nor fill the memory:
// named pipes without a writer (a plain open of one waits for ever) and files past the most a
// scale or a waveform holds (sparse, so they take no room on disk) are refused unread, each
// told by name, and the render goes on.
TEST(MirovelRenderExecutable, PipesAndHugeFilesInTheUserFoldersAreToldAndTheRenderGoesOn) {
    testsupport::TempFolder folder;
    const std::string group = folder.File("group");
    std::filesystem::create_directories(group + "/Scales");
    std::filesystem::create_directories(group + "/Waveforms");
    ASSERT_EQ(0, ::mkfifo((group + "/Scales/Pipe.scl").c_str(), 0600));
    ASSERT_EQ(0, ::mkfifo((group + "/Waveforms/Pipe.wav").c_str(), 0600));
    // The preset library's scan meets them too.
    std::filesystem::create_directories(group + "/Presets");
    for (const char* pipe : {"/Presets/Pipe.tvpr", "/Presets/Pipe.tvpb", "/Scales/Mapped.kbm"})
        ASSERT_EQ(0, ::mkfifo((group + pipe).c_str(), 0600));
    ASSERT_TRUE(testsupport::WriteTextFile(group + "/Scales/Mapped.scl", "Mapped\n1\n2/1\n"));
    for (const char* huge : {"/Scales/Huge.scl", "/Waveforms/Huge.wav"}) {
        ASSERT_TRUE(testsupport::WriteTextFile(group + huge, ""));
        std::filesystem::resize_file(group + huge, uintmax_t{3} << 30);
    }
    const std::string wav = folder.File("out.wav");
    const SProcess run = RunExecutable(folder, "MIROVEL_APP_GROUP_DIR='" + group + "'", "-o '" + wav + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("peak -"), std::string::npos) << run.out;
    EXPECT_GT(std::filesystem::file_size(wav), 44u * 1000);
    const std::string pipe = " was not loaded: it is not a regular file (a named pipe, a device or a folder)\n";
    for (const std::string& told :
         {"the scale file " + group + "/Scales/Pipe.scl" + pipe,
          "the scale file " + group +
              "/Scales/Mapped.scl was not loaded: its keyboard mapping is not a regular file (a named pipe, a device "
              "or a folder)\n",
          "the waveform file " + group + "/Waveforms/Pipe.wav" + pipe,
          "the scale file " + group +
              "/Scales/Huge.scl was not loaded: it is larger than 1 MB, more than any scale file holds, and was not "
              "read\n",
          "the waveform file " + group +
              "/Waveforms/Huge.wav was not loaded: it is larger than 1 GB, more than any waveform holds, and was not "
              "read\n"})
        EXPECT_NE(run.err.find("mirovel-render: warning: " + told), std::string::npos) << told << run.err;
}

// A render starts the engine, whose start lists the library and cleans the folders the program
// writes in: the user's files there whose names look like the program's while it writes stay
// byte for byte, and the leftovers of the program's own killed writes go.
TEST(MirovelRenderExecutable, ARenderKeepsTheUsersFilesOfEveryLookAndRemovesTheProgramsLeftovers) {
    testsupport::TempFolder folder;
    const std::string group = folder.File("group");
    const testsupport::LibraryLeftovers library(group);
    ASSERT_TRUE(library.Made());
    const std::string wav = folder.File("out.wav");
    const SProcess run = RunExecutable(folder, "MIROVEL_APP_GROUP_DIR='" + group + "'", "-o '" + wav + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_GT(std::filesystem::file_size(wav), 44u * 1000);
    EXPECT_EQ(library.Lookalikes(), library.Planted()) << "byte for byte as they were";
    EXPECT_EQ(library.LeftoversStanding(), std::vector<std::string>{});
}

namespace {

class MirovelRenderFormTest : public formtests::TFormTest<> {};
MIROVEL_FORM_TESTS(MirovelRenderFormTest);

}  // namespace

// The whole engine in each form the processor runs, chosen by MIROVEL_SIMD: factory sounds whose
// voices, filters and effects take every family of the table (the arpeggiated default, unison
// saws through a resonant filter, the vocoder, the ensemble, the phaser, the reverb and echo)
// render the bytes of the same renders in the SSE2 base (the base itself against the processor's
// widest form), and --verbose names the form in force.
TEST_P(MirovelRenderFormTest, EachFormRendersTheBytesOfTheBase) {
    testsupport::TempFolder folder;
    const std::string form = simdforms::FormName(Form());
    const std::string other = Form() == eSimdForm::kSse2 ? "" : "sse2";
    for (const char* sound : {"ARP Multisaw", "Huge Unison Lead", "Robot Vocoder", "Bright Ensemble Pad",
                              "Evolving Phaser Pad", "Resonance Bass"}) {
        SCOPED_TRACE(sound);
        const std::string mine = folder.File("form.wav"), theirs = folder.File("other.wav");
        const std::string args = std::string("--preset '") + sound + "' --tail 0.5 --verbose -o ";
        const SProcess a = RunExecutable(folder, "MIROVEL_SIMD=" + form, args + "'" + mine + "'");
        ASSERT_EQ(a.status, 0) << a.err;
        EXPECT_NE(a.err.find("mirovel-render: vector form " + form + " "), std::string::npos) << a.err;
        const SProcess b = RunExecutable(folder, "MIROVEL_SIMD=" + other, args + "'" + theirs + "'");
        ASSERT_EQ(b.status, 0) << b.err;
        const std::string bytes = testsupport::ReadTextFile(mine);
        ASSERT_GT(bytes.size(), 100000u);
        EXPECT_TRUE(bytes == testsupport::ReadTextFile(theirs))
            << "the render differs from the " << (other.empty() ? "widest form's" : "base's");
    }
}

// A value that names no form is refused with a message, and the processor's widest form renders.
TEST(MirovelRenderExecutable, AnUnknownVectorFormIsRefusedAndTheWidestRenders) {
    testsupport::TempFolder folder;
    const SProcess run =
        RunExecutable(folder, "MIROVEL_SIMD=sse9", "--tail 0 --verbose -o '" + folder.File("out.wav") + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("mirovel-render: MIROVEL_SIMD=sse9 names no form of this build"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(std::string("vector form ") + simdforms::FormName(simdforms::MachineForm()) + " "),
              std::string::npos)
        << run.err;
}
