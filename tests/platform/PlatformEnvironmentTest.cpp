#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/foundation/PlatformEnvironment.h"
#include "platform/foundation/CUIHelpers.h"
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
    EXPECT_EQ(CUIHelpers::DisplayMessage(nullptr, "Mirovel iOS", "text", eMessageBoxButtonsOK,
                                         eMessageBoxTypeError),
              1);
    EXPECT_EQ(CUIHelpers::GetLastMessageTitle(), "Mirovel iOS");
    EXPECT_EQ(CUIHelpers::GetLastMessageText(), "text");
    EXPECT_EQ(CUIHelpers::GetMessageCount(), 1);
}
