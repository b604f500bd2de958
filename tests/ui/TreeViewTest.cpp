// The tree view: nodes found by path, children folded in and out by the "+" box, sorting by
// path, selection and highlight lists, taps, the layout of the rows and scrolling.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/CMyStringList.h"
#include "tests/ui/UiTestSupport.h"
#include "tools/ui/CRecordingEditor.h"
#include "ui/framework/UITreeView.h"
#include "ui/framework/UIViewBuilder.h"

namespace {

using uitest::GreyStyle;

class TreeViewTest : public uitest::UiTest {
protected:
    // The views hold a pointer to the editor, which is destroyed before the base class's members.
    // Dropping the window first makes sure that no view outlives it.
    void TearDown() override {
        window.reset();
        UiTest::TearDown();
    }
    // Rows of 18 points and 2 apart in a 200-point view: ten to a page.
    std::shared_ptr<UITreeView> Tree(bool multiple = false, bool sorted = true) {
        // Height and gap give a pitch of 20, on which the coordinates in these tests rest: visible
        // row n starts at 20n, so a tap at y 25 hits row 1.
        auto tree = UIBaseView::Create<UITreeView>(CGRectMake(0, 0, 150, 200), nullptr, nullptr, nullptr, &editor, "",
                                                   GreyStyle(0.1), GreyStyle(0.2), GreyStyle(0.8), GreyStyle(0.3), 18,
                                                   2, 8, 2, multiple, sorted);
        window->addSubview(tree);
        return tree;
    }
    // The strings go in with one call because a string with a leading backslash names no parent;
    // it belongs to the top-level string before it in the same list.
    static void Feed(UITreeView& tree, const std::vector<const char*>& strings) {
        CMyStringList list;
        for (const char* s : strings) list.Add(s, false, true);
        tree.addMultipleItems(&list);
    }
    // Lists the nodes in index order, folded ones included, while Rows() gives only those that
    // have a visible row. Comparing the two shows what folding hides.
    static std::vector<std::string> Paths(const UITreeView& tree) {
        std::vector<std::string> out;
        for (int i = 0; i < tree.getNumberOfItems(); ++i) out.push_back(tree.getItemAtIndex(i)->getPath());
        return out;
    }
    static std::vector<std::string> Rows(const UITreeView& tree) {
        std::vector<std::string> out;
        for (int index : tree.getVisibleItemIndexes()) out.push_back(tree.getItemAtIndex(index)->getText());
        return out;
    }
    CRecordingEditor editor;
};

TEST_F(TreeViewTest, AStringListMakesParentsWithChildrenSortedByPathAndFolded) {
    auto tree = Tree();
    Feed(*tree, {"Synth", "\\Lead", "\\Pad", "Bass"});
    uitest::Render(*tree, 1.0);
    EXPECT_EQ(Paths(*tree), (std::vector<std::string>{"Bass", "Synth", "Synth\\Lead", "Synth\\Pad"}));
    UITreeNode* synth = tree->getItemAtIndex(1);
    ASSERT_EQ(synth->childNodes().size(), 2u);
    EXPECT_EQ(synth->childNodes()[1]->getText(), "Pad");
    EXPECT_EQ(synth->childNodes()[0]->treeDepth(), 1);
    EXPECT_EQ(synth->childNodes()[0]->parent(), synth);
    // Lead was at position 1 in the fed list and sits at index 2 after sorting, so the value
    // travels with the node and is not its index.
    EXPECT_EQ(tree->getItemAtIndex(2)->value(), 1);
    EXPECT_EQ(Rows(*tree), (std::vector<std::string>{"Bass", "Synth"}));
    // Only the two visible rows count, 2 x 20; the folded children add nothing.
    EXPECT_EQ(tree->getTotalHeight(), 40);

    // "+" unfolds the children below their parent; elsewhere on the row the tap selects.
    const CGRect box = synth->expandRect();
    EXPECT_EQ(synth->itemRect().origin.y, 20);
    Tap(CGPointMake(box.origin.x + 5, box.origin.y + 5));
    EXPECT_TRUE(synth->isExpanded());
    uitest::Render(*tree, 1.0);
    EXPECT_EQ(Rows(*tree), (std::vector<std::string>{"Bass", "Synth", "Lead", "Pad"}));
    EXPECT_EQ(synth->childNodes()[0]->itemRect().origin.y, 40);
    EXPECT_GT(synth->childNodes()[0]->textRect().origin.x, synth->textRect().origin.x);
    // Marked after the unfolding, so that whatever was logged until then is left out and the
    // selecting tap must add exactly one entry.
    const size_t mark = editor.log().size();
    Tap(CGPointMake(100, 25));
    EXPECT_EQ(tree->getSelectedIndex(), 1);
    ASSERT_EQ(editor.log().size(), mark + 1);
    EXPECT_EQ(editor.log().back(), "onControlValueChanged: UITreeView 1");
    // The child's box is no fold box: the tap selects the child.
    Tap(CGPointMake(synth->childNodes()[0]->expandRect().origin.x + 2, 45));
    EXPECT_EQ(tree->getSelectedIndex(), 2);
    // The box measured earlier is still right, because unfolding Synth moves only the rows below
    // it.
    Tap(CGPointMake(box.origin.x + 5, box.origin.y + 5));
    uitest::Render(*tree, 1.0);
    EXPECT_EQ(Rows(*tree), (std::vector<std::string>{"Bass", "Synth"}));

    // A tap before the first drawing finds the rows where they will be drawn, sorted.
    tree->removeFromSuperview();
    auto fresh = Tree();
    Feed(*fresh, {"Synth", "Bass"});
    // In the order fed, row 1 would be Bass; only a layout that has already sorted puts Synth
    // under this point.
    Tap(CGPointMake(100, 25));
    // With nothing selected the index is -1 and there is no node, so this stops the test before
    // the next line dereferences null.
    ASSERT_NE(fresh->getItemAtIndex(fresh->getSelectedIndex()), nullptr);
    EXPECT_EQ(fresh->getItemAtIndex(fresh->getSelectedIndex())->getText(), "Synth");
}

TEST_F(TreeViewTest, PathsFindTheirParentByNameAndAnOrphanHasNoRow) {
    // Unsorted, so the indexes below are simply the order of adding: Keys 0, Piano 1, Lost 2,
    // Organ 3, Bass 4.
    auto tree = Tree(false, false);
    tree->addItem("Keys", 1);
    tree->addItem("Keys\\Piano", 2);
    tree->addItem("Nowhere\\Lost", 3);
    tree->addItem("Ke\\Organ", 4);  // the parent part is contained in "Keys"
    tree->addItem("Bass", 5);
    EXPECT_EQ(tree->getItemAtIndex(2)->parent(), nullptr);
    // The depth comes from the path and not from a parent, so the orphan has depth 1 as well.
    EXPECT_EQ(tree->getItemAtIndex(2)->treeDepth(), 1);
    EXPECT_EQ(tree->getItemAtIndex(3)->parent(), tree->getItemAtIndex(0));
    // The search accepts a part of the text. An empty string is contained in every text, so it
    // needs its own answer, null, rather than the first node.
    EXPECT_EQ(tree->findItem("eys"), tree->getItemAtIndex(0));
    EXPECT_EQ(tree->findItem(""), nullptr);
    tree->getItemAtIndex(0)->setExpanded(true);
    uitest::Render(*tree, 1.0);
    EXPECT_EQ(Rows(*tree), (std::vector<std::string>{"Keys", "Piano", "Organ", "Bass"}));
    // Keys, Piano and Organ take 0, 20 and 40. Lost comes before Bass in the list but uses up no
    // position.
    EXPECT_EQ(tree->getItemAtIndex(4)->itemRect().origin.y, 60);  // no gap where the orphan is

    // A missing parent of a "Parent\Child" string is made first.
    auto fed = Tree(false, false);
    // The first string creates Drums and the second finds it again, which is why there are three
    // nodes and not four.
    Feed(*fed, {"Drums\\Kick", "Drums\\Snare"});
    EXPECT_EQ(Paths(*fed), (std::vector<std::string>{"Drums", "Drums\\Kick", "Drums\\Snare"}));
    EXPECT_EQ(fed->getItemAtIndex(0)->childNodes().size(), 2u);
    // A path of 200 characters keeps 127.
    fed->addItem(std::string(200, 'p').c_str(), 0);
    EXPECT_EQ(fed->getItemAtIndex(3)->getPath().size(), 127u);
}

TEST_F(TreeViewTest, SelectingAChildExpandsItsParentAndListsAreNamesJoinedByPercent) {
    auto tree = Tree(true);
    Feed(*tree, {"Synth", "\\Lead", "\\Pad", "Bass"});
    uitest::Render(*tree, 1.0);
    tree->setSelectedItems("Pad%Bass%Nothing%");
    // The answer follows the order of the tree, not that of the request, and the name without a
    // node is dropped.
    EXPECT_EQ(tree->getSelectedItems(), "Bass%Pad%");
    EXPECT_TRUE(tree->getItemAtIndex(1)->isExpanded());
    // Two rows are selected here, so there is no single index to report.
    EXPECT_EQ(tree->getSelectedIndex(), -1);
    // Room for four characters and the terminator: "Bass%Pad%" is cut to "Bass" and still ends
    // properly.
    char cut[5];
    tree->getSelectedItemsText(cut, sizeof cut);
    EXPECT_STREQ(cut, "Bass");
    // The last name is accepted without a closing percent sign, though the list read back has one.
    tree->setHighlightList("Lead");
    EXPECT_EQ(tree->getHighlightList(), "Lead%");
    uitest::Render(*tree, 1.0);
    // Multiple selection: a tap toggles the row.
    Tap(CGPointMake(100, 5));
    EXPECT_EQ(tree->getSelectedItems(), "Pad%");

    auto single = Tree();
    Feed(*single, {"A", "B", "C"});
    single->setSelectedIndex(1);
    single->setSelectedNextItem();
    EXPECT_EQ(single->getSelectedItems(), "C%");
    single->setSelectedNextItem();  // past the list: none
    EXPECT_EQ(single->getSelectedIndex(), -1);
    EXPECT_EQ(single->getSelectedItems(), "");
    single->setSelectedIndex(0);
    single->clearSelectedIndex();
    EXPECT_EQ(single->getSelectedItems(), "");
    // Indexes outside the three items must be ignored without a crash and without adding a node,
    // so index 3 is still empty afterwards.
    single->updateItemAtIndex(9, "x", 1);
    single->renameItemAtIndex(-1, "x");
    EXPECT_EQ(single->getItemAtIndex(3), nullptr);
}

TEST_F(TreeViewTest, ManyRowsScrollAndClearingLeavesAnEmptyPanel) {
    auto tree = Tree(false, false);
    for (int i = 0; i < 30; ++i) tree->addItem(("Row " + std::to_string(i)).c_str(), i);
    uitest::Render(*tree, 1.0);
    EXPECT_TRUE(tree->getScrollbarVisible());
    // 30 rows x 20 is three times the view's 200 points, which gives offsets from 0 to -400.
    EXPECT_EQ(tree->getTotalHeight(), 600);
    // The rows narrow to leave the scrollbar its column.
    EXPECT_LE(CGRectGetMaxX(tree->getItemAtIndex(0)->itemRect()), 150 - 8);
    ASSERT_TRUE(window->touchDown(1, CGPointMake(40, 150)));
    for (int y = 140; y >= 50; y -= 10) {
        Tick(0.05);
        ASSERT_TRUE(window->touchMove(1, CGPointMake(40, y)));
    }
    Tick(0.05);
    ASSERT_TRUE(window->touchUp(1, CGPointMake(40, 50)));
    // The finger went from 150 to 50. No time passes between lifting it and this check, so the
    // offset is the drag alone; 100 / 20 makes row 5 the first.
    EXPECT_EQ(tree->getTopOffset(), -100);
    EXPECT_EQ(tree->getFirstItemIndex(), 5);
    uitest::Render(*tree, 1.0);
    EXPECT_EQ(tree->getItemAtIndex(5)->itemRect().origin.y, 0);
    tree->setFirstItemIndex(100);
    // The last full page starts at 30 - 10 = 20, so a request beyond it ends there.
    EXPECT_EQ(tree->getFirstItemIndex(), 20);

    // The tree is cleared while scrolled to its end, so the offset and the scrollbar have to go
    // back as well as the rows.
    tree->clearItems();
    // The panel's grey of 0.1 gives 25 per channel. The pixel checked, at x 146, lies in the 8
    // points at the right that the rows had left to the scrollbar.
    CGImageRef empty = uitest::Render(*tree, 1.0);
    EXPECT_FALSE(tree->getScrollbarVisible());
    EXPECT_TRUE(tree->getVisibleItemIndexes().empty());
    EXPECT_EQ(tree->getTopOffset(), 0);
    // The panel's own fill where the scrollbar was.
    EXPECT_TRUE(uitest::IsColor(empty->pixelAt(146, 100), 25, 25, 25));
}

TEST_F(TreeViewTest, RowsMakeATreeFromItsItems) {
    UIViewBuilder builder(&editor);
    std::string error;
    // The string is unescaped twice, by C++ and by the builder, so four backslashes in the source
    // arrive as the single one that marks a child.
    ASSERT_TRUE(
        builder.buildText("style Row \"DejaVu Sans\" 12 0 0 0 0 #202020FF - #FFFFFFFF\n"
                          "UITreeView 0,0,100,100 name=_tree itemStyle=Row selectedItemStyle=Row itemHeight=20 "
                          "sorted=YES items=\"Synth\",\"\\\\Lead\",\"Bass\"\n",
                          "rows", *window, error))
        << error;
    // The view is looked up by the name given in the text; the cast yields null if it is missing
    // or is no tree view.
    auto tree = std::dynamic_pointer_cast<UITreeView>(editor.getViewWithName("_tree"));
    ASSERT_TRUE(tree);
    uitest::Render(*tree, 1.0);
    EXPECT_EQ(Paths(*tree), (std::vector<std::string>{"Bass", "Synth", "Synth\\Lead"}));
}

}  // namespace
