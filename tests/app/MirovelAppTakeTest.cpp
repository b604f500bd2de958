// The take of mirovel-app --audio wav: as a user keeps it: the app killed outright after a few
// seconds leaves a take that sox reads to within a second of its length, and a disk that fills
// while it records keeps what fitted, readable, and the window says so while the app runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestPaths.h"
#include "support/TestSupport.h"
#include "tests/app/AppProcessSupport.h"

namespace {

void WriteTakeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

std::vector<uint64_t> TakeMarks(const std::string& path) {
    std::vector<uint64_t> marks;
    std::istringstream lines(testsupport::ReadTextFile(path));
    for (uint64_t mark = 0; lines >> mark;) marks.push_back(mark);
    return marks;
}

// What sox reads of a file: its frames and rate ("soxi -s", "soxi -r"); false when it cannot.
bool SoxReadsTake(const std::string& path, long long& frames, long long& rate) {
    for (auto [option, value] : {std::pair<const char*, long long*>{"-s", &frames}, {"-r", &rate}}) {
        std::FILE* pipe = ::popen(("soxi " + std::string(option) + " '" + path + "' 2>/dev/null").c_str(), "r");
        if (pipe == nullptr) return false;
        const bool read = std::fscanf(pipe, "%lld", value) == 1;
        if (::pclose(pipe) != 0 || !read) return false;
    }
    return true;
}

// The app killed by SIGKILL once its script has marked three seconds of the take: no handler,
// no finish. The take at its own name reads in sox with at least all the frames the app had kept
// then, less one second.
TEST(MirovelAppTakeTest, ATakeOfTheAppKilledBySigkillReadsInSoxToWithinASecondOfItsLength) {
    testsupport::TempFolder folder;
    WriteTakeFile(folder.File("take.txt"),
                  "audio 44100\nmark marks.txt\naudio 132300\nmark marks.txt\naudio 100000000\n");
    const std::string command = "exec >/dev/null 2>'" + folder.File("stderr.txt") + "'; cd '" + folder.Path() +
                                "' && exec env HOME='" + folder.File("home") +
                                "' MIROVEL_APP_GROUP_DIR= MIROVEL_LIBRARY_DIR= MIROVEL_CACHES_DIR= MIROVEL_TMP_DIR= "
                                "XDG_DATA_HOME= XDG_CACHE_HOME= MIROVEL_DEVICE_MODEL=iPad MIROVEL_NETWORK=none '" +
                                testpaths::AppExecutable() +
                                "' --video dummy --audio wav:take.wav --midi none --size 1024x768 --seconds 300 "
                                "--script take.txt";
    // The shell and env hand their process on to the app, so the child is the app itself.
    const pid_t app = ::fork();
    ASSERT_GE(app, 0);
    if (app == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    bool ended = false;
    // The app's --seconds ends it should the script never get there.
    while (TakeMarks(folder.File("marks.txt")).size() < 2) {
        if (::waitpid(app, &status, WNOHANG) == app) {
            ended = true;
            break;
        }
        ::usleep(5000);
    }
    if (!ended) {
        ::kill(app, SIGKILL);
        ASSERT_EQ(::waitpid(app, &status, 0), app);
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << status << testsupport::ReadTextFile(folder.File("stderr.txt"));
    const std::vector<uint64_t> marks = TakeMarks(folder.File("marks.txt"));
    ASSERT_EQ(marks.size(), 2u);
    long long frames = 0, rate = 0;
    ASSERT_TRUE(SoxReadsTake(folder.File("take.wav"), frames, rate)) << "sox cannot read the take";
    ASSERT_GT(rate, 0);
    EXPECT_GE(frames + rate, static_cast<long long>(marks[1]))
        << "sox reads " << frames << " frames of a take the app had kept " << marks[1] << " frames of";
    uint32_t wavRate = 0;
    EXPECT_EQ(appprocess::ReadFloatWav(folder.File("take.wav"), wavRate).size(), static_cast<size_t>(frames) * 2);
}

// The take's folder is a small file system of its own that fills after about a second of the
// take: by two seconds of it (and the passes that show an alert) the window shows why the
// recording stopped, the app goes on and ends as asked, and the take keeps the frames that fitted
// with a header that counts them.
TEST(MirovelAppTakeTest, ADiskThatFillsKeepsWhatFittedAndTheWindowSaysSoWhileTheAppRuns) {
    testsupport::TempFolder folder;
    WriteTakeFile(folder.File("take.txt"), "audio 88200\nframes 2\ndump seen.json\nquit\n");
    // A file system of 400 KiB, in a user and mount namespace of the run's own, holds the take;
    // what it held is copied out before the namespace goes.
    WriteTakeFile(
        folder.File("take.sh"),
        "mkdir -p disk && unshare -rm sh -c 'mount -t tmpfs -o size=400k none \"$PWD/disk\" && \"$0\" "
        "--video dummy --audio wav:disk/take.wav --midi none --size 1024x768 --seconds 120 --script take.txt; "
        "status=$?; cp disk/take.wav kept.wav; exit $status' \"$APP\"\n");
    const appprocess::SRun run =
        appprocess::RunApp(folder, "take.sh", "APP='" + testpaths::AppExecutable() + "'", "/bin/sh");
    EXPECT_EQ(run.status, 1) << "a take cut short is told at the end too: " << run.err;
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;

    const std::string seen = testsupport::ReadTextFile(folder.File("seen.json"));
    EXPECT_NE(seen.find("\"title\": \"The recording stopped\""), std::string::npos) << seen;
    EXPECT_NE(seen.find("No space left on device"), std::string::npos) << seen;

    long long frames = 0, rate = 0;
    ASSERT_TRUE(SoxReadsTake(folder.File("kept.wav"), frames, rate)) << "sox cannot read the take";
    const std::string bytes = testsupport::ReadTextFile(folder.File("kept.wav"));
    EXPECT_EQ(bytes.size(), 80u + static_cast<size_t>(frames) * 8u) << "the header counts every frame kept";
    // Most of the 400 KiB, and less than the two seconds the app played.
    EXPECT_GT(frames * 8, 300 * 1024);
    EXPECT_LT(frames, 88200);
}

// A take whose file cannot be made (its folder does not exist) is told in the window at once,
// with the reason, not only at the end; the app goes on and ends as asked.
TEST(MirovelAppTakeTest, ATakeThatCannotBeCreatedIsToldInTheWindowAtOnce) {
    testsupport::TempFolder folder;
    WriteTakeFile(folder.File("look.txt"), "frames 1\ndrain\ndump seen.json\nquit\n");
    const appprocess::SRun run =
        appprocess::RunApp(folder,
                           "--video dummy --audio wav:no-such-folder/take.wav --midi none --size 1024x768 --seconds 60 "
                           "--script look.txt");
    EXPECT_EQ(run.status, 1) << "the take that never was is told at the end too: " << run.err;
    const std::string seen = testsupport::ReadTextFile(folder.File("seen.json"));
    EXPECT_NE(seen.find("\"alert\": {\"title\": \"The recording could not start\", \"message\": \"Could not "
                        "create no-such-folder/take.wav: No such file or directory.\\nNothing is recorded.\"}"),
              std::string::npos)
        << seen.substr(seen.size() > 400 ? seen.size() - 400 : 0);
}

}  // namespace
