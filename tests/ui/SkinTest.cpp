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
}

TEST_F(SkinTest, DialogsAreBuiltByNameFromTheRowsAndNotIntoTheRoot) {
    const std::string rows = folder.File("skin.rows");
    testsupport::WriteTextFile(rows,
                               "color Back 10 20 30 255\n"
                               "style Title Arial 14 1 1 1 4 #404040 #ffffff #ffffff\n"
                               "style Box Arial 14 1 1 1 0 - #ffffff #ffffff\n"
                               "UIView 0,0,1024,670 color=Back\n"
                               "dialog AboutDialog\n"
                               "  UIDialogContainer 0,0,400,300 style=Title backColor=Back header=24 title=\"About\" "
                               "padding=4 closeOff=Box closeOn=Title show=3 hide=4 swipe=3\n"
                               "    UIView 10,40,380,200 name=_credits\n"
                               "dialog KeyboardDialog\n"
                               "  UIDialogContainer 0,0,600,200 modal=YES\n");
    UISkin skin(&editor, {"MrvTestSkin", 1024, 768, false, false, true, rows});
    std::string error;
    auto root = skin.createView(error);
    ASSERT_TRUE(root) << error;
    ASSERT_EQ(root->subviews().size(), 1u) << "dialogs wait until they are asked for";
    EXPECT_FALSE(editor.getViewWithName("_credits"));

    auto about = skin.createDialog("AboutDialog", nullptr, true, error);
    ASSERT_TRUE(about) << error;
    EXPECT_TRUE(about->isModal()) << "the caller decides";
    EXPECT_EQ(about->getDialogTitle(), "About");
    EXPECT_EQ(about->frame().size.width, 400);
    ASSERT_EQ(about->subviews().size(), 1u);
    EXPECT_EQ(about->getViewWithName("_credits").get(), about->subviews()[0].get());
    EXPECT_EQ(editor.getViewWithName("_credits").get(), about->subviews()[0].get());
    ASSERT_EQ(about->gestureRecognizers().size(), 1u) << "closes on an upward swipe";

    root->setFrame(CGRectMake(0, 0, 1024, 768));
    editor.setTopView(root.get());
    about->showDialogAtPoint(CGPointMake(-1, -1));
    EXPECT_EQ(about->frame().origin.y, -300) << "drops in from above";
    Tick(0.4);
    EXPECT_EQ(about->frame().origin.x, 312);
    EXPECT_EQ(about->frame().origin.y, 234);
    ASSERT_NE(about->getCover(), nullptr);

    auto keyboard = skin.createDialog("KeyboardDialog", nullptr, false);
    ASSERT_TRUE(keyboard);
    EXPECT_FALSE(keyboard->isModal());
    EXPECT_NE(skin.createDialog("AboutDialog", nullptr, false).get(), about.get()) << "each call builds a new one";

    EXPECT_EQ(skin.createDialog("ArpDialog", nullptr, true, error), nullptr);
    EXPECT_NE(error.find("no dialog named \"ArpDialog\""), std::string::npos) << error;
    UISkin bare(&editor, {"MrvBareSkin", 100, 100, false, false, true, ""});
    EXPECT_EQ(bare.createDialog("AboutDialog", nullptr, true), nullptr);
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
