// The scale dropdown's dropped Scala files: saved under the offered name among the user's
// scales, imported and selected as one edit; a name that climbs folders writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/foundation/CUIHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "platform/uikit/UIDropSession.h"
#include "support/TestSupport.h"
#include "tests/ui/PresetUiTest.h"
#include "ui/framework/UIHelpers.h"
#include "ui/views/UIScaleDropdown.h"

namespace {

class ScaleDropdownTest : public uitest::PresetUiTest {
protected:
    void SetUp() override {
        PresetUiTest::SetUp();
        testsupport::UsePlatformFoldersBelow(root);
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 300, 100));
        dropdown = UIBaseView::Create<UIScaleDropdown>(CGRectMake(10, 10, 120, 24), nullptr, nullptr, "PSCL",
                                                       editor.get(), "", uitest::GreyStyle(0.2));
        window->addSubview(dropdown);
        scales = UIHelpers::getSharedDocumentsFolder() + "/Scales";
        CUIHelpers::ClearMessages();
    }
    // The folders go back to the process's own before the temporary ones are removed.
    void TearDown() override {
        PresetUiTest::TearDown();
        platform::ResetEnvironmentOverrides();
    }
    bool Drop(const std::string& name, const std::string& text, const std::string& type = "org.huygens-fokker-scala") {
        auto item = std::make_shared<NSItemProvider>();
        item->registerData(type, NSItemProvider::Data(text.begin(), text.end()));
        item->setSuggestedName(name);
        auto session = std::make_shared<UIDropSession>();
        session->addItem(item);
        const bool taken = window->performDrop(session, CGPointMake(20, 20));
        DispatchQueue::main().drain();
        return taken;
    }
    int Count(const std::string& prefix) const {
        return static_cast<int>(std::count_if(editor->log().begin(), editor->log().end(),
                                              [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }

    testsupport::TempFolder root;
    std::shared_ptr<UIScaleDropdown> dropdown;
    std::string scales;
};

TEST_F(ScaleDropdownTest, ADroppedScaleIsSavedImportedAndSelectedAsOneEdit) {
    editor->setImportedScalePosition(3);
    ASSERT_TRUE(Drop("Just", "! just.scl\nJust\n1\n2/1\n"));
    EXPECT_EQ(testsupport::ReadTextFile(scales + "/Just.scl"), "! just.scl\nJust\n1\n2/1\n");
    EXPECT_EQ(Count("importScaleFiles: " + scales + " " + scales + "/Just.scl"), 1);
    EXPECT_EQ(dropdown->getControlValue(), 3.0f);
    EXPECT_EQ(Count("beginEdit:"), 1);
    EXPECT_EQ(Count("endEdit:"), 1);

    // The same name again replaces the file whole.
    ASSERT_TRUE(Drop("Just", "! new\n"));
    EXPECT_EQ(testsupport::ReadTextFile(scales + "/Just.scl"), "! new\n");
}

TEST_F(ScaleDropdownTest, ANameThatClimbsFoldersIsRefusedAndWritesNothing) {
    editor->setImportedScalePosition(3);
    ASSERT_TRUE(Drop("../x", "! x\n"));
    EXPECT_FALSE(std::filesystem::exists(scales + "/x.scl"));
    EXPECT_FALSE(std::filesystem::exists(UIHelpers::getSharedDocumentsFolder() + "/x.scl"));
    EXPECT_EQ(Count("importScaleFiles:"), 0);
    EXPECT_EQ(Count("beginEdit:"), 0);
    EXPECT_NE(CUIHelpers::GetLastMessageText().find("../x"), std::string::npos);

    // A folder in front of a plain name is dropped from it.
    ASSERT_TRUE(Drop("sub/Pelog", "! pelog\n"));
    EXPECT_TRUE(std::filesystem::exists(scales + "/Pelog.scl"));

    // A file of another kind is not taken.
    EXPECT_FALSE(Drop("Song", "RIFF", "com.microsoft.waveform-audio"));
}

}  // namespace
