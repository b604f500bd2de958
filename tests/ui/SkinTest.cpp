// A skin builds its root view of the design size from its view rows, or refuses them whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "tools/ui/CRecordingEditor.h"
#include "ui/framework/UISkin.h"
#include "ui/framework/UIViewBuilder.h"

namespace {

// A tree as its rows would give it: class, frame and view name of every view, children indented.
std::string Outline(const UIView& view, const UISkin& skin, int depth = 0) {
    // The skin passed in must be the one that built the view, since the name comes from its
    // records; a view without a record prints "?". An unnamed view leaves a space before the line
    // end, and the searches below count on it.
    const CGRect f = view.frame();
    const SBuiltView* info = skin.info(&view);
    std::string text = std::string(static_cast<size_t>(depth) * 2, ' ') + view.className() + " " +
                       CViewRows::FormatFrame(f) + " " + (info != nullptr ? info->viewName : "?") + "\n";
    // Children follow in subview order, two spaces deeper per level, so equal outlines mean the
    // same nesting and order as well as the same frames.
    for (const auto& child : view.subviews()) text += Outline(*child, skin, depth + 1);
    return text;
}

// Every view of a tree, to tell two trees' views apart.
void Views(const UIViewPtr& view, std::vector<const UIView*>& out) {
    // These are bare addresses that keep nothing alive. Both trees must still be held while they
    // are compared, or a new view could reuse the address of a freed one.
    out.push_back(view.get());
    for (const auto& child : view->subviews()) Views(child, out);
}

// The controller is a fixture member, so it outlives the skins and trees that a test body makes
// over it as locals.
class SkinTest : public uitest::UiTest {
protected:
    CRecordingEditor editor;
    testsupport::TempFolder folder;
};

// The root is a view of its own in the design size, and the top row becomes its child instead of
// replacing it. The indented panel hangs below that child, so the root has one subview, while the
// controller still finds the panel by name.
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
    // The name is unknown to the controller until the dialog is built, which shows that building
    // the root did not quietly build the dialog too.
    EXPECT_FALSE(editor.getViewWithName("_credits"));

    auto about = skin.createDialog("AboutDialog", nullptr, true, error);
    ASSERT_TRUE(about) << error;
    EXPECT_TRUE(about->isModal()) << "the caller decides";
    EXPECT_EQ(about->getDialogTitle(), "About");
    EXPECT_EQ(about->frame().size.width, 400);
    // The title, header and close looks are attributes of the container row and add no subviews;
    // the one child is the view from the indented row.
    ASSERT_EQ(about->subviews().size(), 1u);
    EXPECT_EQ(about->getViewWithName("_credits").get(), about->subviews()[0].get());
    // The same view is found through the dialog and through the controller, so code that knows
    // just the name reaches the dialog built here.
    EXPECT_EQ(editor.getViewWithName("_credits").get(), about->subviews()[0].get());
    ASSERT_EQ(about->gestureRecognizers().size(), 1u) << "closes on an upward swipe";

    // Showing a dialog needs a top view to place it in, and the frame set here gives the numbers
    // for the centring below.
    root->setFrame(CGRectMake(0, 0, 1024, 768));
    editor.setTopView(root.get());
    // A point of -1,-1 centres the dialog: (1024 - 400) / 2 = 312 across and (768 - 300) / 2 = 234
    // down. It starts its own height of 300 above the top edge, and the tick lets the slide finish
    // before the resting place is read.
    about->showDialogAtPoint(CGPointMake(-1, -1));
    EXPECT_EQ(about->frame().origin.y, -300) << "drops in from above";
    Tick(0.4);
    EXPECT_EQ(about->frame().origin.x, 312);
    EXPECT_EQ(about->frame().origin.y, 234);
    ASSERT_NE(about->getCover(), nullptr);

    auto keyboard = skin.createDialog("KeyboardDialog", nullptr, false);
    ASSERT_TRUE(keyboard);
    // The row says modal=YES, yet the false passed by the caller wins, the reverse of the first
    // dialog.
    EXPECT_FALSE(keyboard->isModal());
    EXPECT_NE(skin.createDialog("AboutDialog", nullptr, false).get(), about.get()) << "each call builds a new one";

    EXPECT_EQ(skin.createDialog("ArpDialog", nullptr, true, error), nullptr);
    EXPECT_NE(error.find("no dialog named \"ArpDialog\""), std::string::npos) << error;
    UISkin bare(&editor, {"MrvBareSkin", 100, 100, false, false, true, ""});
    EXPECT_EQ(bare.createDialog("AboutDialog", nullptr, true), nullptr);
}

// The rows are parsed once for the root and every dialog, also for another skin object over the
// same file, and each build still makes a tree of its own; a file installed anew is read anew.
TEST_F(SkinTest, EveryBuildMakesItsOwnTreeFromOneParseUntilTheFileChanges) {
    const std::string path = folder.File("skin.rows");
    // The argument sets the inner view of the panel, which the root uses twice and the dialog
    // once, so one changed frame must show up in both kinds of build. The text has nine lines, a
    // number the refused row at the end relies on.
    auto rowsOf = [](const char* frame) {
        return std::string(
                   "color Back 10 20 30 255\n"
                   "define panel\n"
                   "  UIView 0,0,100,50 name=_$which\n"
                   "    UIView ") +
               frame +
               " color=Back\n"
               "use panel at=10,0 which=left\n"
               "use panel at=200,0 which=right\n"
               "dialog AboutDialog\n"
               "  UIDialogContainer 0,0,400,300\n"
               "    use panel at=0,40 which=credits\n";
    };
    const std::string first = rowsOf("5,5,20,20");
    ASSERT_TRUE(testsupport::WriteTextFile(path, first));
    UISkin skin(&editor, {"MrvTestSkin", 1024, 670, false, false, true, path});
    std::string error;
    auto root = skin.createView(error);
    ASSERT_TRUE(root) << error;
    auto again = skin.createView(error);
    ASSERT_TRUE(again) << error;
    const std::string outline = Outline(*root, skin);
    // Placing the panel at 200,0 moves its outer view, while the inner one keeps 5,5 relative to
    // it. The four spaces are depth two: root, panel, inner view.
    EXPECT_NE(outline.find("UIView 200,0,100,50 _right\n    UIView 5,5,20,20 \n"), std::string::npos) << outline;
    EXPECT_EQ(Outline(*again, skin), outline);
    // These lists describe the trees held by root and again at this point. Once root is assigned a
    // new tree below, the first list points to views that may be gone and must not be used.
    std::vector<const UIView*> firstViews, secondViews;
    Views(root, firstViews);
    Views(again, secondViews);
    for (const UIView* view : secondViews)
        EXPECT_EQ(std::count(firstViews.begin(), firstViews.end(), view), 0) << "no view is shared";

    // The same text and path are asked for directly, and comparing the results tells a shared
    // parse from a second one with equal content.
    const auto parsed = UIViewBuilder::parsedRows(first, path, error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(UIViewBuilder::parsedRows(first, path, error), parsed) << "one parse for every build of the text";
    auto dialog = skin.createDialog("AboutDialog", nullptr, true, error);
    auto other = skin.createDialog("AboutDialog", nullptr, true, error);
    ASSERT_TRUE(dialog && other) << error;
    EXPECT_NE(dialog, other);
    EXPECT_EQ(Outline(*dialog, skin), Outline(*other, skin));
    EXPECT_NE(Outline(*dialog, skin).find("UIView 0,40,100,50 _credits"), std::string::npos);
    UISkin twin(&editor, {"MrvTestSkin", 1024, 670, false, false, true, path});
    auto twinRoot = twin.createView(error);
    ASSERT_TRUE(twinRoot) << error;
    EXPECT_EQ(Outline(*twinRoot, twin), outline);
    // Asked again after two dialogs and a second skin object were built, so a build that replaced
    // the shared parse would show here.
    EXPECT_EQ(UIViewBuilder::parsedRows(first, path, error), parsed);

    // Installed again with the inner view moved: the root and the dialog show where it is now.
    const std::string second = rowsOf("7,9,20,20");
    ASSERT_TRUE(testsupport::WriteTextFile(path, second));
    // The same skin object is used on purpose: it has to notice the new file by itself, with no
    // call that tells it to reload.
    root = skin.createView(error);
    ASSERT_TRUE(root) << error;
    EXPECT_NE(Outline(*root, skin).find("UIView 200,0,100,50 _right\n    UIView 7,9,20,20 \n"), std::string::npos)
        << Outline(*root, skin);
    dialog = skin.createDialog("AboutDialog", nullptr, true, error);
    ASSERT_TRUE(dialog) << error;
    EXPECT_NE(Outline(*dialog, skin).find("_credits\n    UIView 7,9,20,20 \n"), std::string::npos)
        << Outline(*dialog, skin);
    // The path is unchanged and just the text differs, so a parse looked up by path alone would
    // fail here.
    EXPECT_NE(UIViewBuilder::parsedRows(second, path, error), parsed);

    // A file that breaks is refused, however well it read before.
    ASSERT_TRUE(testsupport::WriteTextFile(path, second + "UIView 0,0,-1,1\n"));
    EXPECT_EQ(skin.createView(error), nullptr);
    EXPECT_NE(error.find("line 10"), std::string::npos) << error;
    EXPECT_EQ(skin.createDialog("AboutDialog", nullptr, true, error), nullptr);
}

// Rows that passed once are still checked against each controller's registry: a look they take
// from the controller, not from their own rows, refuses the build where it is missing.
TEST_F(SkinTest, ALookTheRowsTakeFromTheControllerIsCheckedAtEveryBuild) {
    const std::string path = folder.File("skin.rows");
    ASSERT_TRUE(testsupport::WriteTextFile(path,
                                           "UIView 0,0,10,10\n"
                                           "dialog AboutDialog\n"
                                           "  UIDialogContainer 0,0,400,300\n"
                                           "    UIView 0,0,10,10 color=Back\n"));
    UIView holder(CGRectMake(0, 0, 10, 10));
    std::string error;
    // This builder reads a lone color row, so what it leaves behind is the color in the
    // controller's registry, where the skin's rows then find it. The holder is there because
    // buildText needs a view to build into.
    UIViewBuilder palette(&editor);
    ASSERT_TRUE(palette.buildText("color Back 10 20 30 255\n", "palette.rows", holder, error)) << error;
    UISkin skin(&editor, {"MrvTestSkin", 100, 100, false, false, true, path});
    ASSERT_TRUE(skin.createView(error)) << error;
    ASSERT_TRUE(skin.createDialog("AboutDialog", nullptr, true, error)) << error;

    // A second controller has a registry of its own, so the color given to the first one does not
    // help here, even though the rows have already passed.
    CRecordingEditor bare;
    UISkin without(&bare, {"MrvTestSkin", 100, 100, false, false, true, path});
    // The second round shows that a refused build leaves nothing behind that would let the next
    // one through.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(without.createDialog("AboutDialog", nullptr, true, error), nullptr);
        EXPECT_NE(error.find("line 4: no color named \"Back\" in the registry"), std::string::npos) << error;
        EXPECT_EQ(without.createView(error), nullptr) << "the dialogs are checked with the root";
    }
    UIViewBuilder barePalette(&bare);
    ASSERT_TRUE(barePalette.buildText("color Back 1 2 3 255\n", "palette.rows", holder, error)) << error;
    // The same skin object succeeds as soon as its controller has the color, so a refusal is not
    // remembered either. The color's numbers differ from the first controller's, since the check
    // is for the name.
    EXPECT_TRUE(without.createDialog("AboutDialog", nullptr, true, error)) << error;
}

// Skins over the same rows built side by side on several threads, each with its controller: every
// tree whole, as one thread alone builds it.
TEST_F(SkinTest, SkinsOverTheSameRowsBuildSideBySide) {
    const std::string path = folder.File("skin.rows");
    std::string text = "color Back 10 20 30 255\ndefine cell\n  UIView 0,0,10,10 color=Back\n";
    for (int i = 0; i < 4; ++i) text += "repeat cell at=0," + std::to_string(i * 10) + " step=10,0 tag=a,b,c,d\n";
    text += "dialog AboutDialog\n  UIDialogContainer 0,0,40,40\n    repeat cell step=0,10 tag=a,b\n";
    ASSERT_TRUE(testsupport::WriteTextFile(path, text));
    // One slot per thread, sized before the threads start: each writes just its own string and the
    // vector does not move, so no lock is needed.
    std::vector<std::string> outlines(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < outlines.size(); ++t) {
        // The index is captured by value because the loop goes on changing it. The rest is
        // captured by reference, so the threads must be joined before these locals go.
        threads.emplace_back([&, t] {
            // The controller is not shared between threads; what they have in common is the file
            // and whatever the builder keeps for it.
            CRecordingEditor own;
            for (int round = 0; round < 5; ++round) {
                UISkin skin(&own, {"MrvTestSkin", 100, 100, false, false, true, path});
                std::string error;
                auto root = skin.createView(error);
                auto dialog = skin.createDialog("AboutDialog", nullptr, true, error);
                // A failed build stores its error in place of the outline, so the comparison at
                // the end prints the reason. Each round overwrites the slot, so the last round is
                // the one compared.
                if (root && dialog)
                    outlines[t] = Outline(*root, skin) + Outline(*dialog, skin);
                else
                    outlines[t] = error;
            }
        });
    }
    // The outlines may be read once all threads have ended, and the reference tree is built after
    // that, with nothing running beside it.
    for (std::thread& thread : threads) thread.join();
    UISkin alone(&editor, {"MrvTestSkin", 100, 100, false, false, true, path});
    std::string error;
    auto root = alone.createView(error);
    auto dialog = alone.createDialog("AboutDialog", nullptr, true, error);
    ASSERT_TRUE(root && dialog) << error;
    const std::string expected = Outline(*root, alone) + Outline(*dialog, alone);
    // One line per view: the root, four repeat rows of four cells each, the dialog and its two
    // cells, 20 in all. The count keeps the comparison below from passing on trees that are equal
    // but incomplete.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 1 + 16 + 1 + 2);
    for (const std::string& outline : outlines) EXPECT_EQ(outline, expected);
}

// A refusal gives no root at all, even when rows before the bad one were good: bad.rows has a
// valid first row and fails on its second. The error has to lead to the cause, by line number for
// a bad row and by file name for a file that cannot be read.
TEST_F(SkinTest, RefusedRowsBuildNoRoot) {
    struct Case {
        const char* name;
        std::string file;
        const char* reason;  // part of the error
    } cases[] = {
        {"malformed row", "bad.rows", "line 2"},
        {"missing file", "absent.rows", "absent.rows"},
    };
    // Just bad.rows is written; absent.rows is left out so that its case meets a missing file.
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
