// The starts' lock of the one app per user's folders: a start stopped while it holds it keeps neither a later start nor the app's quit waiting for more than a moment.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/CSingleInstance.h"
#include "support/HeldLock.h"
#include "support/TestSupport.h"

namespace {

// While another process holds the lock (a start stopped in a debugger, or by SIGSTOP), a start
// runs on its own and says why, and an app's quit takes its socket away all the same; once the
// lock is free a start is the app again.
TEST(SingleInstanceTest, AStartsLockAnotherProcessHoldsKeepsNoStartOrQuitWaiting) {
    testsupport::TempFolder folder;
    const std::string socket = folder.File("app.sock");
    ASSERT_TRUE(testsupport::WriteTextFile(socket + ".lock", ""));
    std::string why;
    {
        testsupport::HeldLock held(socket + ".lock");
        ASSERT_TRUE(held.Holding());
        CSingleInstance alone;
        EXPECT_EQ(alone.start(socket, {}, why), CSingleInstance::EStart::kAlone);
        EXPECT_EQ(why, "cannot lock " + socket + ".lock: another start holds it");
        EXPECT_FALSE(std::filesystem::exists(socket));
    }
    auto app = std::make_unique<CSingleInstance>();
    ASSERT_EQ(app->start(socket, {}, why), CSingleInstance::EStart::kFirst) << why;
    ASSERT_TRUE(std::filesystem::exists(socket));
    testsupport::HeldLock held(socket + ".lock");
    ASSERT_TRUE(held.Holding());
    app.reset();
    EXPECT_FALSE(std::filesystem::exists(socket)) << "the quit took its socket away";
}

}  // namespace
