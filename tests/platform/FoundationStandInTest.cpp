// The main queue, user defaults and screen bounds stand-ins.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MainScreen.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PlatformEnvironment.h"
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
