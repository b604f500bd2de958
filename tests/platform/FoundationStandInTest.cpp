// The main and global queues, user defaults, notifications, the bundle's keys and screen bounds stand-ins.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/DispatchGlobalQueue.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/DispatchSemaphore.h"
#include "platform/foundation/MainScreen.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(DispatchQueueTest, TasksRunInOrderOnlyWhenDrainedAlsoThoseTheyPost) {
    DispatchQueue queue;
    std::vector<int> ran;
    queue.async([&] {
        ran.push_back(1);
        queue.async([&] { ran.push_back(3); });
    });
    std::thread other([&] { queue.async([&] { ran.push_back(2); }); });
    other.join();
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(queue.pendingCount(), 2u);
    EXPECT_EQ(queue.drain(), 3u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    // A task that keeps posting stops at the limit.
    std::function<void()> again = [&] { queue.async(again); };
    queue.async(again);
    EXPECT_EQ(queue.drain(10), 10u);
    queue.clear();
    EXPECT_EQ(queue.pendingCount(), 0u);
}

class UserDefaultsTest : public testsupport::PlatformTest {};

TEST_F(UserDefaultsTest, ValuesPersistPerSuiteAfterSynchronize) {
    {
        NSUserDefaults defaults("group.test/../suite");
        EXPECT_EQ(defaults.integerForKey("SkinIndex"), 0);
        EXPECT_FALSE(defaults.hasValueForKey("SkinIndex"));
        defaults.setInteger(-3, "SkinIndex");
        defaults.setInteger(5, "bad=key");  // cannot be stored
        EXPECT_EQ(defaults.integerForKey("SkinIndex"), -3);
        EXPECT_TRUE(defaults.synchronize());
    }
    const std::string path = NSUserDefaults::PathForSuite("group.test/../suite");
    // The suite name stays one file name inside the container's preferences folder.
    const std::string folder = platform::GetFolder(platform::FolderKind::AppGroupContainer) + "/Preferences/";
    ASSERT_EQ(path.rfind(folder, 0), 0u);
    EXPECT_EQ(path.find('/', folder.size()), std::string::npos);
    NSUserDefaults again("group.test/../suite");
    EXPECT_EQ(again.integerForKey("SkinIndex"), -3);
    EXPECT_FALSE(again.hasValueForKey("bad=key"));
    NSUserDefaults other("another");
    EXPECT_FALSE(other.hasValueForKey("SkinIndex"));
    // A value that is not a number reads as 0.
    ASSERT_TRUE(testsupport::WriteTextFile(NSUserDefaults::PathForSuite("broken"), "SkinIndex=blue\n"));
    EXPECT_EQ(NSUserDefaults("broken").integerForKey("SkinIndex"), 0);
}

TEST_F(UserDefaultsTest, TextsRoundTripThroughAReloadAndTheStandardSuiteStandsApart) {
    const std::string texts[] = {"a\nb", "back\\slash\\n", "cr\r\nlf", "", "=equals=", "trailing\\"};
    {
        NSUserDefaults defaults = NSUserDefaults::standardUserDefaults();
        for (size_t i = 0; i < std::size(texts); ++i) defaults.setString(texts[i], "T" + std::to_string(i));
        defaults.setInteger(7, "UseCount");
        ASSERT_TRUE(defaults.synchronize());
    }
    NSUserDefaults reloaded = NSUserDefaults::standardUserDefaults();
    for (size_t i = 0; i < std::size(texts); ++i) EXPECT_EQ(reloaded.stringForKey("T" + std::to_string(i)), texts[i]);
    EXPECT_EQ(reloaded.integerForKey("UseCount"), 7);
    EXPECT_EQ(reloaded.stringForKey("UseCount"), "7");
    EXPECT_EQ(reloaded.stringForKey("missing"), "");
    // The standard suite lives in the Library folder, not in the shared container.
    EXPECT_EQ(NSUserDefaults::PathForStandardSuite().rfind(platform::GetFolder(platform::FolderKind::Library), 0), 0u);
    EXPECT_FALSE(NSUserDefaults("group.com.dravoaudio.mirovel").hasValueForKey("UseCount"));
}

TEST_F(UserDefaultsTest, TheDocumentsFolderIsCreatedBelowItsRootAndTheBundleNamesItsVersion) {
    const std::string documents = platform::GetFolder(platform::FolderKind::Documents);
    EXPECT_EQ(documents, m_root.File("Documents"));
    EXPECT_TRUE(std::filesystem::is_directory(documents));
    const NSBundle& bundle = NSBundle::mainBundle();
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleDisplayName"), "Mirovel");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleShortVersionString"), "1.5.4");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleVersion"), "12883");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("NoSuchKey"), "");
}

TEST(NotificationCenterTest, ObserversOfTheNameRunInOrderUntilRemoved) {
    NSNotificationCenter center;
    std::vector<std::string> heard;
    NSNotificationCenter::Observer second = 0;
    const auto first = center.addObserverForName("Changed", [&](const NSNotification& n) {
        heard.push_back("first " + n.userInfo.at("key"));
        center.removeObserver(second);  // removed during the post: not called
    });
    second = center.addObserverForName("Changed", [&](const NSNotification&) { heard.push_back("second"); });
    center.addObserverForName("Other", [&](const NSNotification&) { heard.push_back("other"); });
    center.postNotificationName("Changed", nullptr, {{"key", "v"}});
    EXPECT_EQ(heard, (std::vector<std::string>{"first v"}));
    center.removeObserver(first);
    center.postNotificationName("Changed");
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(center.observerCount(), 1u);
}

TEST(DispatchQueueTest, TheGlobalQueueRunsTasksInOrderOnAnotherThread) {
    std::vector<int> ran;
    std::thread::id where;
    for (int i = 0; i < 5; ++i) {
        DispatchGlobalQueue::global().async([&ran, &where, i] {
            ran.push_back(i);
            where = std::this_thread::get_id();
        });
    }
    DispatchGlobalQueue::global().waitUntilIdle();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_NE(where, std::this_thread::get_id());
    // performSelectorOnMainThread without waiting: posted, run at the next drain.
    bool ranOnMain = false;
    DispatchQueue::main().clear();
    DispatchGlobalQueue::global().async([&] { DispatchQueue::performOnMainThread([&] { ranOnMain = true; }); });
    DispatchGlobalQueue::global().waitUntilIdle();
    EXPECT_FALSE(ranOnMain);
    DispatchQueue::main().drain();
    EXPECT_TRUE(ranOnMain);
}

// finish() leaves no thread of the queue behind (a plug-in's module may be unloaded after it): what
// was posted has run, the worker has been joined, a task's own call does not wait for itself, and a
// later task starts a new worker.
TEST(DispatchQueueTest, FinishRunsWhatWaitsAndLeavesNoWorkerThread) {
    // The process's queue may still be ending the worker of an earlier task. A thread sanitizer
    // starts a thread of its own with the first thread a test starts: one task has run first.
    DispatchGlobalQueue::global().async([] {});
    DispatchGlobalQueue::global().finish();
    DispatchGlobalQueue queue;
    const size_t before = testsupport::ProcessThreads(MIROVEL_UNDER_SANITIZER ? 2 : 1);
    std::atomic<int> ran{0};
    for (int i = 0; i < 3; ++i)
        queue.async([&queue, &ran] {
            queue.finish();
            ++ran;
        });
    queue.finish();
    EXPECT_EQ(ran.load(), 3);
    EXPECT_EQ(testsupport::ProcessThreads(before), before);
    queue.async([&ran] { ++ran; });
    queue.finish();
    EXPECT_EQ(ran.load(), 4);
    EXPECT_EQ(testsupport::ProcessThreads(before), before);
}

TEST(DispatchQueueTest, WaitsGiveUpAfterTheirTimeOut) {
    using Clock = std::chrono::steady_clock;
    DispatchSemaphore semaphore;
    const auto start = Clock::now();
    EXPECT_FALSE(semaphore.wait(0.05));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(45));
    // A signal before the wait lets it pass at once; one from another thread wakes it.
    semaphore.signal();
    EXPECT_TRUE(semaphore.wait(0.0));
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        semaphore.signal();
    });
    EXPECT_TRUE(semaphore.wait(5.0));
    other.join();
    EXPECT_FALSE(semaphore.wait(0.0));

    // The global queue is not idle while a task waits, and is once it has run.
    DispatchSemaphore release;
    std::atomic<bool> ran{false};
    DispatchGlobalQueue::global().async([&] {
        release.wait(5.0);
        ran = true;
    });
    EXPECT_FALSE(DispatchGlobalQueue::global().waitUntilIdle(0.05));
    release.signal();
    EXPECT_TRUE(DispatchGlobalQueue::global().waitUntilIdle(5.0));
    EXPECT_TRUE(ran);
}

TEST_F(UserDefaultsTest, TheScreenFollowsTheDeviceUnlessSet) {
    platform::SetDeviceModel("iPad");
    EXPECT_EQ(platform::GetMainScreenBounds().size.width, 1024.0);
    platform::SetDeviceModel("iPhone");
    EXPECT_EQ(platform::GetMainScreenBounds().size.width, 667.0);
    platform::SetMainScreenBounds(812, 375);
    EXPECT_EQ(platform::GetMainScreenBounds().size.height, 375.0);
    platform::ResetEnvironmentOverrides();
    platform::SetDeviceModel("iPad");
    EXPECT_EQ(platform::GetMainScreenBounds().size.height, 768.0);
}

}  // namespace
