#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/foundation/CUIHelpers.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "support/TestSupport.h"

using testsupport::PlatformTest;

class PlatformEnvironmentTest : public PlatformTest {};

TEST_F(PlatformEnvironmentTest, ResourceBundleIsFoundOnlyWhenItsFolderExists) {
    char buffer[512];
    ASSERT_TRUE(CUIHelpers::GetDllPath(buffer, sizeof buffer));
    EXPECT_GT(std::strlen(buffer), 0u);

    platform::SetResourceBundleFolder(m_root.File("missing"));
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_FALSE(CUIHelpers::GetDllPath(buffer, sizeof buffer));
    EXPECT_EQ(buffer[0], 'x') << "nothing is written when the bundle is missing";

    platform::SetResourceBundleFolder(m_root.Path() + "/");
    ASSERT_TRUE(CUIHelpers::GetDllPath(buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), m_root.Path());

    char small[8];
    ASSERT_TRUE(CUIHelpers::GetDllPath(small, sizeof small));
    EXPECT_EQ(std::strlen(small), 7u);
}

TEST_F(PlatformEnvironmentTest, FoldersAreCreatedUnderTheirRoots) {
    std::string group = platform::GetFolder(platform::FolderKind::AppGroupContainer);
    EXPECT_EQ(group, m_root.File("AppGroup"));
    EXPECT_TRUE(std::filesystem::is_directory(group));
    EXPECT_EQ(platform::GetFolder(platform::FolderKind::Temporary), m_root.File("tmp"));
}

TEST_F(PlatformEnvironmentTest, DeviceModelIsSettable) {
    platform::SetDeviceModel("iPhone10,4");
    EXPECT_EQ(platform::GetDeviceModel(), "iPhone10,4");
    platform::SetDeviceModel("");
    EXPECT_FALSE(platform::GetDeviceModel().empty());
}

TEST_F(PlatformEnvironmentTest, DisplayMessageAnswersOneAndRecordsTheMessage) {
    EXPECT_EQ(CUIHelpers::DisplayMessage(nullptr, "Mirovel iOS", "text", eMessageBoxButtonsOK, eMessageBoxTypeError),
              1);
    EXPECT_EQ(CUIHelpers::GetLastMessageTitle(), "Mirovel iOS");
    EXPECT_EQ(CUIHelpers::GetLastMessageText(), "text");
    EXPECT_EQ(CUIHelpers::GetMessageCount(), 1);
}

TEST_F(PlatformEnvironmentTest, PluginDetailsNameTheProgramAndTheBundleWithinTheLength) {
    const std::string bundle = m_root.File(std::string(40, 'b'));
    std::filesystem::create_directories(bundle);
    platform::SetResourceBundleFolder(bundle);
    char path[512];
    ASSERT_TRUE(CUIHelpers::GetDllBinaryFile(path, sizeof path));
    EXPECT_EQ(std::string(path), bundle);
    ASSERT_TRUE(CUIHelpers::GetApplicationPath(path, sizeof path));
    const std::string program = std::filesystem::path(path).filename().string();
    EXPECT_EQ(program, "mirovel_tests_platform");

    char platformName[32] = {0}, application[32] = {0}, plugin[32] = {0}, version[32] = {0};
    char untouched[32];
    std::memset(untouched, 'u', sizeof untouched);
    CUIHelpers::GetPluginDetails(platformName, application, plugin, untouched, version, 31);
    EXPECT_STREQ(platformName, "MacOSX");
    EXPECT_EQ(std::string(application), program.substr(0, 31));
    EXPECT_EQ(std::string(plugin), std::string(31, 'b')) << "31 of the folder's 40 characters";
    EXPECT_EQ(plugin[31], 0) << "the caller's last byte stays";
    EXPECT_STREQ(version, "1.5.4,64bit");
    EXPECT_EQ(untouched[0], 'u');

    platform::SetResourceBundleFolder(m_root.File("missing"));
    std::memset(path, 'x', sizeof path);
    EXPECT_FALSE(CUIHelpers::GetApplicationPath(path, sizeof path));
    EXPECT_EQ(path[0], 'x');
    CUIHelpers::GetPluginDetails(platformName, application, plugin, untouched, version, 31);
    EXPECT_STREQ(application, "");
    EXPECT_STREQ(plugin, "");
    EXPECT_STREQ(version, "1.5.4,64bit");
}
