// A skin builds its root view of the design size from its view rows, or refuses them whole.
#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "tools/ui/CRecordingEditor.h"
#include "ui/framework/UISkin.h"

namespace {

class SkinTest : public uitest::UiTest {
protected:
    CRecordingEditor editor;
    testsupport::TempFolder folder;
};

TEST_F(SkinTest, TheRootTakesTheDesignSizeAndTheRows) {
    const std::string rows = folder.File("skin.rows");
    testsupport::WriteTextFile(rows,
                               "color Back 10 20 30 255\n"
                               "UIView 0,0,1024,670 color=Back\n"
                               "  UIView 10,10,20,20 name=_panel\n");
    UISkin skin(&editor, {"MrvTestSkin", 1024, 670, false, false, true, rows});
    std::string error;
    auto root = skin.createView(error);
    ASSERT_TRUE(root) << error;
    EXPECT_EQ(root->frame().size.width, 1024);
    EXPECT_EQ(root->frame().size.height, 670);
    EXPECT_EQ(root->getEditor(), &editor);
    EXPECT_FALSE(root->getScrollable());
    ASSERT_EQ(root->subviews().size(), 1u);
    EXPECT_TRUE(editor.getViewWithName("_panel"));
    EXPECT_EQ(skin.createDialog("AboutDialog", nullptr, true), nullptr);
}

TEST_F(SkinTest, RefusedRowsBuildNoRoot) {
    struct Case {
        const char* name;
        std::string file;
        const char* reason;  // part of the error
    } cases[] = {
        {"malformed row", "bad.rows", "line 2"},
        {"missing file", "absent.rows", "absent.rows"},
    };
    testsupport::WriteTextFile(folder.File("bad.rows"), "UIView 0,0,10,10\nUIView 0,0,-1,10\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UISkin skin(&editor, {"MrvTestSkin", 100, 100, false, false, true, folder.File(c.file)});
        std::string error;
        EXPECT_EQ(skin.createView(error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
