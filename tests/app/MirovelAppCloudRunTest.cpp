// mirovel-app in a process of its own over the test bucket on 127.0.0.1: a cloud run started from
// the preset menu whose listing meets a named pipe at its temporary name, or a bucket that stops
// answering, and the quit (SIGTERM) while the run is under way; a run whose folders are links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "support/LoopbackBucket.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"
#include "tests/app/AppProcessSupport.h"

namespace {

using appprocess::RunApp;
using appprocess::SRun;
using testsupport::EBucketFault;
using testsupport::LoopbackBucket;

// How long the test waits for the alert, and then for the app to end, before it fails.
constexpr int kBoundSeconds = 20;

// The preset menu's dropdown and its "Sync My Presets with Cloud" row, in the iPad window.
constexpr const char* kStartSync = "frames 3\ntap 540 23\nframes 6\ntap 510 188\n";

bool Within(const std::function<bool()>& done, int seconds) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A first start of the app in the folder's home, its configuration then pointed at the bucket's
// account "u", which holds a preset: the app-group folder in group.
void FirstStartOver(LoopbackBucket& bucket, const testsupport::TempFolder& folder, std::string& group) {
    ASSERT_TRUE(bucket.IsRunning());
    bucket.PutObject("Users/u/Mirovel/Presets/Cloud.tvpr", "not read");
    std::ofstream(folder.File("made.txt")) << "frames 2\nquit\n";
    const SRun made = RunApp(folder, "--video dummy --audio null --midi none --seconds 60 --script made.txt");
    ASSERT_EQ(made.status, 0) << made.err;
    group = folder.File("home/.local/share/mirovel/AppGroup");
    std::ofstream(group + "/Config/MirovelIosConfig.txt", std::ios::app)
        << "Web Service Endpoint=" << bucket.ServiceUrl() << "\nCloud Bucket Endpoint=" << bucket.BucketUrl()
        << "\nCloud Account=u\n";
}

struct SQuitCase {
    const char* name;
    bool pipe;  // a named pipe put at the listing's page while it arrives (else a bucket that stalls)
};

void PrintTo(const SQuitCase& c, std::ostream* out) { *out << c.name; }

class MirovelAppCloudRunTest : public ::testing::TestWithParam<SQuitCase> {};

// The run's listing never waits on the pipe: the alert names it. The quit, asked while the run
// waits on a bucket that has stopped answering or once the alert shows, ends the app with its
// own status; the user's file keeps its bytes and the pipe is left as it is.
TEST_P(MirovelAppCloudRunTest, TheQuitEndsTheAppWhateverTheRunWaitsOn) {
    const SQuitCase& c = GetParam();
    LoopbackBucket bucket;
    testsupport::TempFolder folder;
    std::string group;
    ASSERT_NO_FATAL_FAILURE(FirstStartOver(bucket, folder, group));
    const std::string mine = folder.File("home/notes.txt");
    ASSERT_TRUE(testsupport::WriteTextFile(mine, "the user's own notes\n"));
    // The listing's page, under the name its download made for it, found as it is served.
    std::string page;
    std::atomic<bool> planted{false};
    if (c.pipe) {
        bucket.OnListingServed([&](const std::string&) {
            if (planted) return;
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(group + "/CloudSync", error)) {
                const std::string at = entry.path().string();
                if (at.find("/CloudFilesList.xml.new.tmp-") == std::string::npos) continue;
                if (::unlink(at.c_str()) == 0 && ::mkfifo(at.c_str(), 0600) == 0) {
                    page = at;
                    planted = true;
                }
                return;
            }
        });
    } else {
        bucket.SetStallMilliseconds(120000);
        bucket.InjectFault(EBucketFault::Stall, 100, "GET", true);
    }
    // The window, dumped every fifth of a second, until the quit.
    std::string script = kStartSync;
    for (int i = 0; i < 600; ++i) script += "tick 0.2\ndump views.json\n";
    std::ofstream(folder.File("sync.txt")) << script << "quit\n";

    std::atomic<bool> ended{false};
    SRun run;
    std::thread app([&] {
        run = RunApp(folder, "--video dummy --audio null --midi none --seconds 300 --script sync.txt",
                     "MIROVEL_NETWORK=wifi MIROVEL_SESSION_ID=" + std::string(LoopbackBucket::kSessionId));
        ended = true;
    });
    const auto shown = [&] {
        return "\"alert\": {\"title\": \"Mirovel iOS\", \"message\": \"The file list from the cloud could not be "
               "stored on this device\\n\\n" +
               page + ": it is a named pipe, not a file of the sync's own\"}";
    };
    const bool waiting = Within(
        [&] {
            return c.pipe ? planted &&
                                testsupport::ReadTextFile(folder.File("views.json")).find(shown()) != std::string::npos
                          : bucket.CountRequests(LoopbackBucket::ERequest::Listing) > 0;
        },
        kBoundSeconds);
    EXPECT_TRUE(waiting) << (c.pipe ? "no alert named the pipe" : "no listing was asked for");
    const std::vector<pid_t> apps = appprocess::AppsOfHome(folder.File("home"));
    EXPECT_EQ(apps.size(), 1u);
    for (const pid_t pid : apps) ::kill(pid, SIGTERM);
    const bool quit = Within([&] { return ended.load(); }, kBoundSeconds);
    EXPECT_TRUE(quit) << "the app did not end after its SIGTERM";
    if (!quit)
        for (const pid_t pid : appprocess::AppsOfHome(folder.File("home"))) ::kill(pid, SIGKILL);
    app.join();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(testsupport::ReadTextFile(mine), "the user's own notes\n");
    EXPECT_EQ(planted.load(), c.pipe);
    if (c.pipe) {
        EXPECT_EQ(std::filesystem::symlink_status(page).type(), std::filesystem::file_type::fifo);
    }
}

// A sync started from the preset menu with the sync's folder, or its Incoming, a link to a folder
// of the user's (files, a subfolder, files of the names the sync gives what it receives and its
// lists' leftovers): the alert says what stands there, and every file of the user's keeps its bytes.
class MirovelAppCloudLinkTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MirovelAppCloudLinkTest, ASyncLeavesAFolderOfTheUsersLinkedAtItsFoldersAndSaysSo) {
    LoopbackBucket bucket;
    testsupport::TempFolder folder;
    std::string group;
    ASSERT_NO_FATAL_FAILURE(FirstStartOver(bucket, folder, group));
    const testsupport::UsersFolder users(folder.File("home/elsewhere"),
                                         {"0.part", "Incoming/1.part", "LocalFilesList.xml.tmp-AbC123"});
    ASSERT_TRUE(users.Made());
    const std::string link = group + "/CloudSync" + GetParam();
    std::filesystem::create_directories(group + "/CloudSync");
    if (link == group + "/CloudSync") std::filesystem::remove_all(link);
    ASSERT_EQ(::symlink(users.Path().c_str(), link.c_str()), 0);
    std::string script = kStartSync;
    for (int i = 0; i < 30; ++i) script += "tick 0.2\ndump views.json\n";
    std::ofstream(folder.File("sync.txt")) << script << "quit\n";
    const SRun run = RunApp(folder, "--video dummy --audio null --midi none --seconds 120 --script sync.txt",
                            "MIROVEL_NETWORK=wifi MIROVEL_SESSION_ID=" + std::string(LoopbackBucket::kSessionId));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(testsupport::ReadTextFile(folder.File("views.json"))
                  .find(link + " is a link to a folder, where the sync keeps files of its own: it is left as it "
                               "is, and no run can go on until it is moved away"),
              std::string::npos);
    EXPECT_EQ(users.Entries(), users.Written()) << "byte for byte as they were";
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

INSTANTIATE_TEST_SUITE_P(Folders, MirovelAppCloudLinkTest, ::testing::Values("/Incoming", ""),
                         [](const auto& info) { return *info.param != '\0' ? "Incoming" : "CloudSync"; });

INSTANTIATE_TEST_SUITE_P(Waits, MirovelAppCloudRunTest,
                         ::testing::Values(SQuitCase{"PipeAtTheListingsPage", true}, SQuitCase{"StalledBucket", false}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
