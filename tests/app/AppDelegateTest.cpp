// The app delegate: launch, opened files, termination and the notification handlers.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/AppDelegate.h"
#include "engine/CMidiSynthEngine.h"
#include "foundation/CUserFile.h"
#include "platform/foundation/DispatchGlobalQueue.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "support/Sanitizers.h"
#include "support/TestSupport.h"

namespace {

class AppDelegateTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        center.reset();
        DispatchQueue::main().clear();
        UIAlertController::forgetOpenAlerts();
        app.setRootViewController(&root);
    }
    void TearDown() override {
        center.reset();
        DispatchQueue::main().clear();
        UIAlertController::forgetOpenAlerts();
        PlatformTest::TearDown();
    }
    // The authorisation answers, then what they put on the main queue.
    void Settle() {
        center.waitForAuthorizationAnswers();
        DispatchQueue::main().drain();
    }
    // The alert that tells why a file was not opened, and its OK (which dismisses it).
    std::string TakeAlert() {
        const std::shared_ptr<UIAlertController> alert = UIAlertController::currentAlert();
        if (!alert) return "no alert";
        const std::string told = alert->title() + ": " + alert->message();
        UIAlertController::answerCurrentAlert("OK");
        return told;
    }
    UNUserNotificationCenter& center = UNUserNotificationCenter::currentNotificationCenter();
    UIViewController root;
    AppDelegate app;
};

}  // namespace

TEST_F(AppDelegateTest, LaunchRegistersUnlessTheAuthorisationRequestFailed) {
    struct Case {
        bool granted;
        const char* error;
        int registrations;
    } cases[] = {{true, "", 1}, {false, "", 1}, {false, "no service", 0}};
    for (const Case& c : cases) {
        center.reset();
        center.setAuthorizationAnswer(c.granted, c.error);
        center.setRemoteToken({0x0a, 0xff});
        UIApplication::sharedApplication().setApplicationIconBadgeNumber(3);
        EXPECT_TRUE(app.applicationWillFinishLaunching());
        EXPECT_TRUE(app.applicationDidFinishLaunching());
        EXPECT_EQ(UIApplication::sharedApplication().applicationIconBadgeNumber(), 0);
        EXPECT_EQ(center.delegate(), &app);
        EXPECT_EQ(center.lastRequestedOptions(), 7);
        EXPECT_EQ(center.registrationCount(), 0) << "never inside the launch";
        Settle();
        EXPECT_EQ(center.registrationCount(), c.registrations) << c.error;
        if (c.registrations) {
            EXPECT_EQ(center.lastRegistrationThread(), std::this_thread::get_id());
            EXPECT_EQ(app.pushNotificationToken(), "0AFF");
        }
    }
}

TEST_F(AppDelegateTest, OpenedFileReportsItsLoad) {
    std::vector<uint8_t> loaded;
    bool answer = true;
    std::string name;
    app.setPresetLoader([&](std::shared_ptr<DropPresetFile> file, const std::string& given) {
        loaded = file->getData();
        name = given;
        EXPECT_EQ(file->typeIdentifier(), DropPresetFile::kPresetDocumentType);
        return answer;
    });
    EXPECT_FALSE(app.openURL(m_root.File("missing.tvpr")));
    EXPECT_EQ(TakeAlert(), "Could not open file: " + m_root.File("missing.tvpr"));
    EXPECT_TRUE(loaded.empty());

    ASSERT_TRUE(testsupport::WriteTextFile(m_root.File("p.tvpr"), "preset"));
    EXPECT_TRUE(app.openURL(m_root.File("p.tvpr")));
    EXPECT_EQ(loaded, (std::vector<uint8_t>{'p', 'r', 'e', 's', 'e', 't'}));
    EXPECT_EQ(name, "p.tvpr");
    answer = false;
    EXPECT_FALSE(app.openURL(m_root.File("p.tvpr")));
    EXPECT_EQ(UIAlertController::currentAlert(), nullptr) << "the loader tells its own failures";
}

// Files the readers never take are refused before a byte is read: one past the most a preset
// holds (sparse, so it takes no room on disk), a folder and a named pipe (which has no writer:
// an open that waited for one would hang the test). At the most, a file is read.
TEST_F(AppDelegateTest, AFileLargerThanTheReadersTakeIsRefusedWithAnAlertNamingIt) {
    bool loaded = false;
    app.setPresetLoader([&](std::shared_ptr<DropPresetFile>, const std::string&) { return loaded = true; });
    const std::string huge = m_root.File("huge.tvpr");
    ASSERT_TRUE(testsupport::WriteTextFile(huge, ""));
    std::filesystem::resize_file(huge, CUserFile::kMaxPresetBytes + 1);
    EXPECT_FALSE(app.openURL(huge));
    EXPECT_EQ(TakeAlert(), "File too large: " + huge + "\nis larger than any preset the app reads (1 MB).");

    EXPECT_FALSE(app.openURL(m_root.Path()));
    EXPECT_EQ(TakeAlert(), "Could not open file: " + m_root.Path());
    const std::string pipe = m_root.File("pipe.tvpr");
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    EXPECT_FALSE(app.openURL(pipe));
    EXPECT_EQ(TakeAlert(), "Could not open file: " + pipe);
    EXPECT_FALSE(loaded);

    std::filesystem::resize_file(huge, CUserFile::kMaxPresetBytes);
    EXPECT_TRUE(app.openURL(huge));
    EXPECT_TRUE(loaded);
    // The limit follows the kind a dropped file's name gives.
    EXPECT_EQ(CUserFile::kMaxScaleBytes, AppDelegate::MaxOpenedFileBytes("/a/Just.SCL"));
    EXPECT_EQ(CUserFile::kMaxWaveBytes, AppDelegate::MaxOpenedFileBytes("/a/Bell.wav"));
    EXPECT_EQ(CUserFile::kMaxPresetBytes, AppDelegate::MaxOpenedFileBytes("/a/Lead.tvpr"));
}

// The sanitizers reserve more address space than any limit this test sets.
#if !MIROVEL_UNDER_SANITIZER
// A gigabyte handed to the app is refused before it is read, with little memory left too; a
// dropped sound file within its limit that does not fit in the memory the process may still
// take fails at the reading, which is told instead of ending the app.
TEST_F(AppDelegateTest, AFileThatDoesNotFitInMemoryIsToldAndTheAppGoesOn) {
    const std::string big = m_root.File("big.wav");
    ASSERT_TRUE(testsupport::WriteTextFile(big, ""));
    std::filesystem::resize_file(big, uintmax_t{1} << 30);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto openWithLittleMemory = [&] {
        // What the process holds now and 256 MB more: the gigabyte cannot be had.
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t room = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (256 << 20);
        const rlimit limit{room, room};
        setrlimit(RLIMIT_AS, &limit);
        app.setPresetLoader([](std::shared_ptr<DropPresetFile>, const std::string&) { return true; });
        const bool opened = app.openURL(big);
        const bool told = TakeAlert() == "File too large: " + big + "\nis larger than any preset the app reads (1 MB).";
        // Dropped on the window, it is read as a sound file.
        std::vector<uint8_t> bytes;
        const bool dropRefused = AppDelegate::ReadOpenedFile(big, AppDelegate::MaxOpenedFileBytes(big), bytes) ==
                                 AppDelegate::EOpenedFile::kNoMemory;
        // The child runs this test again from its start, in a folder of its own that nothing
        // would remove after the exit.
        std::error_code error;
        std::filesystem::remove_all(m_root.Path(), error);
        std::_Exit(!opened && told && dropRefused && bytes.empty() ? 0 : 1);
    };
    EXPECT_EXIT(openWithLittleMemory(), ::testing::ExitedWithCode(0), "");
}
#endif

TEST_F(AppDelegateTest, NotificationsAreRecordedAndCompleted) {
    center.setDelegate(&app);
    UNNotificationContent content{"T", "B", {{"link", {{"type", "AppLink"}, {"data", "77"}}}}};
    EXPECT_EQ(center.deliverInForeground(content), 4);
    EXPECT_TRUE(center.deliverTap(content));
    EXPECT_EQ(app.url(), "store-apps://app/id77");
    EXPECT_EQ(NSUserDefaults::standardUserDefaults().stringForKey("Notifications"),
              "<new>T<f>B<f>AppLink<f>77<new>T<f>B<f>AppLink<f>77");
}

TEST_F(AppDelegateTest, TerminationWritesTheConfigurationFile) {
    app.applicationWillTerminate();
    DispatchGlobalQueue::global().waitUntilIdle();
    char path[512] = {};
    CMidiSynthEngine::GetPath(path, 511, eSettingUserConfigFile);
    const std::string config = path;
    ASSERT_FALSE(config.empty());
    EXPECT_NE(testsupport::ReadTextFile(config).find("Last Version Number="), std::string::npos);
    ::unlink(config.c_str());
    app.applicationWillTerminate();
    EXPECT_NE(testsupport::ReadTextFile(config).find("Last Version Number="), std::string::npos);
    CMidiSynthEngine::ReleaseInstance();
    DispatchGlobalQueue::global().waitUntilIdle();
}
