// The list box: rows and their values, lazy sorting, selection, highlights, moves and deletes,
// taps, scrolling to a row, drops from the preset list, and rows changed from another thread
// reaching the list only through the main queue.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/CMyStringList.h"
#include "platform/foundation/DispatchQueue.h"
#include "tests/ui/UiTestSupport.h"
#include "tools/ui/CRecordingEditor.h"
#include "ui/framework/UIListbox.h"
#include "ui/framework/UIViewBuilder.h"

namespace {

using uitest::GreyStyle;

// Rows of 18 points and 2 apart, ten to a 200-point page.
constexpr int kLine = 20;

// Builds a list in a test window, drives it by direct calls, taps or raw touches, and checks the
// rows it then holds and the lines the recording editor logged. Rows are filled with known values,
// so a check can tell where a row came from after a sort or a move. Several results appear only
// after a step the test must take itself: a draw for sorting and for placing the scrollbar handle,
// a drain of the main queue for changes made on another thread. Many tests reuse one list from
// step to step, so the order of their statements matters.
class ListboxTest : public uitest::UiTest {
protected:
    // The lists hold the address of the editor, a member of this fixture, while the window belongs
    // to the base, whose members are destroyed later. Releasing the window here lets its views go
    // while the editor still exists.
    void TearDown() override {
        window.reset();
        UiTest::TearDown();
    }
    // The list sits at the window's origin, so window points and list points are the same: y 25
    // falls in row 25 / 20 = 1. Adding it to the window is what lets taps and touches reach it.
    std::shared_ptr<UIListbox> List(bool multiple = false, bool sorted = false) {
        auto list = UIBaseView::Create<UIListbox>(CGRectMake(0, 0, 150, 200), nullptr, nullptr, nullptr, &editor, "",
                                                  GreyStyle(0.1), GreyStyle(0.2), GreyStyle(0.8), GreyStyle(0.3), 18, 2,
                                                  8, 2, multiple, sorted);
        window->addSubview(list);
        return list;
    }
    // A row's value is ten times its place at filling, so value / 10 gives the original index even
    // after rows have moved.
    static void Fill(UIListbox& list, const std::vector<std::string>& texts) {
        for (size_t i = 0; i < texts.size(); ++i) list.addItem(texts[i].c_str(), static_cast<int64_t>(i) * 10);
    }
    // Reads the rows in their present order without drawing, so a pending sort stays visible to
    // the caller. The count bounds the loop because an index past the rows gives a null text,
    // which a string can't be built from.
    static std::vector<std::string> Texts(const UIListbox& list) {
        std::vector<std::string> out;
        for (int i = 0; i < list.numberOfItems(); ++i) out.emplace_back(list.getItemTextAtIndex(i));
        return out;
    }
    // Takes the log size noted before an action and returns only the value reports logged since.
    // Searching backwards from position 0 matches the prefix at the start of an entry and nowhere
    // else.
    std::vector<std::string> Reports(size_t from) const {
        std::vector<std::string> out;
        for (size_t i = from; i < editor.log().size(); ++i) {
            if (editor.log()[i].rfind("onControlValueChanged:", 0) == 0) out.push_back(editor.log()[i]);
        }
        return out;
    }
    CRecordingEditor editor;
};

TEST_F(ListboxTest, ASortedListSortsWhenItDrawsAndLookupsFindRowsByTextAndValue) {
    auto list = List(false, true);
    Fill(*list, {"b", "a", "c"});
    // Still in the order of adding, because nothing has drawn the list yet.
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"b", "a", "c"}));
    uitest::Render(*list, 1.0);
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"a", "b", "c"}));
    // "a" was added second and so has the value 10, which moved to row 0 with it.
    EXPECT_EQ(list->getItemValueAtIndex(0), 10);
    EXPECT_EQ(list->getItemIndexByName("c"), 2);
    // Lookup by text is case-sensitive, and -1 means no such row.
    EXPECT_EQ(list->getItemIndexByName("C"), -1);
    EXPECT_EQ(list->getItemIndexByValue(0), 1);
    EXPECT_EQ(list->getItemIndexByValue(99), -1);
    // Indexes outside the rows are allowed when reading: they give a null text or the value -1.
    EXPECT_EQ(list->getItemTextAtIndex(3), nullptr);
    EXPECT_EQ(list->getItemValueAtIndex(-1), -1);

    // Renaming does not sort again; an update does.
    list->renameItemAtIndex(0, "z");
    // This draw would sort if the rename had left a sort pending; "z" staying in front shows that
    // it had not.
    uitest::Render(*list, 1.0);
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"z", "b", "c"}));
    list->updateItemAtIndex(0, "bb", 5);
    // The list has three rows, so index 7 is ignored and no row is added for it.
    list->updateItemAtIndex(7, "ignored", 1);
    uitest::Render(*list, 1.0);
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"b", "bb", "c"}));

    // A long text is cut to 255 characters.
    list->addItem(std::string(300, 'x').c_str(), 1);
    // The new row has index 3 because it was appended after three rows.
    EXPECT_EQ(std::strlen(list->getItemTextAtIndex(3)), 255u);

    // A string list appends rows valued by their position after the rows there.
    CMyStringList strings;
    strings.Add("m", false, true);
    strings.Add("n", false, true);
    list->addMultipleItems(&strings);
    // Four rows were there, so "m" gets the value 4 and "n" gets 5. Finding the row by name keeps
    // the check independent of where sorting puts it.
    EXPECT_EQ(list->getItemValueAtIndex(list->getItemIndexByName("n")), 5);

    // A tap before the list draws again picks the row it will draw there.
    list->removeFromSuperview();
    auto fresh = List(false, true);
    Fill(*fresh, {"b", "a"});
    // No draw comes between filling and this tap. Row 0 still holds "b" at that moment, so the tap
    // has to settle the order before it picks a row.
    Tap(CGPointMake(20, 5));
    EXPECT_STREQ(fresh->getItemTextAtIndex(fresh->getSelectedIndex()), "a");
}

TEST_F(ListboxTest, SortingARangeLeavesTheRowsAroundItAlone) {
    auto list = List();
    // The fixed seed gives the same 300 texts on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<std::string> texts;
    for (int i = 0; i < 300; ++i) texts.push_back(std::to_string(random() % 50));  // many equal texts
    Fill(*list, texts);
    // Both bounds are inclusive: 100 to 199 sorts a hundred rows.
    list->sortItems(100, 199);
    const std::vector<std::string> after = Texts(*list);
    for (int i = 0; i < 300; ++i) {
        if (i < 100 || i > 199) {
            EXPECT_EQ(after[i], texts[i]) << i;
        }
    }
    // Order is by bytes, not by number, so "10" comes before "9". The loop stops at 198 because it
    // also reads the row after.
    for (int i = 100; i < 199; ++i) EXPECT_LE(std::strcmp(after[i].c_str(), after[i + 1].c_str()), 0) << i;
    // A value travels with its text.
    for (int i = 100; i <= 199; ++i) EXPECT_EQ(texts[list->getItemValueAtIndex(i) / 10], after[i]);
    list->sortItems(0, UIListbox::kLastRow);
    for (int i = 0; i < 299; ++i)
        EXPECT_LE(std::strcmp(list->getItemTextAtIndex(i), list->getItemTextAtIndex(i + 1)), 0);
    // Ranges past the rows change nothing.
    list->sortItems(-1, 5);
    // The last of 300 rows is 299, so an end of 300 is already one too far.
    list->sortItems(0, 300);
}

TEST_F(ListboxTest, SelectionAndHighlightListsAreTextsJoinedByPercent) {
    auto list = List(true);
    Fill(*list, {"a", "b", "c", "a"});
    // "x" matches no row and is skipped. A text names just the first row that has it, so the
    // second "a", in row 3, stays unselected.
    list->setSelectedItems("a%c%x%");
    EXPECT_EQ(list->getSelectedItems(), "a%c%");
    // The single index stays at -1 although two rows are selected; with multiple selection the
    // flags on the rows carry the answer.
    EXPECT_EQ(list->getSelectedIndex(), -1);
    EXPECT_FALSE(list->isItemSelectedAtIndex(3));
    // Four bytes hold three characters and the terminator, so "a%c%" loses its last percent sign
    // instead of overrunning the buffer.
    char cut[4];
    list->getSelectedItemsText(cut, sizeof cut);
    EXPECT_STREQ(cut, "a%c");
    // The closing percent sign may be missing on the way in; reading the list back adds it.
    list->setHighlightList("a%b");
    EXPECT_EQ(list->getHighlightList(), "a%b%");
    EXPECT_TRUE(list->isItemHighlightedAtIndex(0));
    EXPECT_FALSE(list->isItemHighlightedAtIndex(3));
    // Null clears the selection, just as an empty list of texts would be read back.
    list->setSelectedItems(nullptr);
    EXPECT_EQ(list->getSelectedItems(), "");

    // Taps toggle rows of a multiple-selection list and report the list's value.
    const size_t mark = editor.log().size();
    // Rows 0 and 1 go on, then row 0 goes off again, which leaves "b". Switching a row off is
    // reported too, hence three reports.
    Tap(CGPointMake(20, 5));
    Tap(CGPointMake(20, 25));
    Tap(CGPointMake(20, 5));
    EXPECT_EQ(list->getSelectedItems(), "b%");
    EXPECT_EQ(Reports(mark).size(), 3u);
}

TEST_F(ListboxTest, TappingTheSelectedRowReportsMinusOneAndKeepsItSelected) {
    auto list = List();
    Fill(*list, {"a", "b", "c"});
    size_t mark = editor.log().size();
    Tap(CGPointMake(20, 25));
    EXPECT_EQ(list->getSelectedIndex(), 1);
    EXPECT_EQ(Reports(mark), (std::vector<std::string>{"onControlValueChanged: UIListbox 1"}));
    // The mark is taken again so that the report of the first tap isn't counted with the second.
    mark = editor.log().size();
    Tap(CGPointMake(20, 25));
    EXPECT_EQ(Reports(mark), (std::vector<std::string>{"onControlValueChanged: UIListbox -1"}));
    EXPECT_EQ(list->getSelectedIndex(), 1);
    EXPECT_TRUE(list->isItemSelectedAtIndex(1));
    // Below the last row: nothing.
    mark = editor.log().size();
    // y 150 would be row 7, and there are three rows.
    Tap(CGPointMake(20, 150));
    EXPECT_TRUE(Reports(mark).empty());
}

TEST_F(ListboxTest, SelectingARowOutsideThePageScrollsItToTheMiddle) {
    auto list = List();
    for (int i = 0; i < 100; ++i) list->addItem(("row " + std::to_string(i)).c_str(), i);
    ASSERT_EQ(list->getItemsPerPage(), 10);
    EXPECT_TRUE(list->getScrollbarVisible());
    // The cases run in order on one list, each from the scroll position the last one left. Row 40
    // is off the page, so the first row becomes 40 - 5 = 35; row 42 is then visible and nothing
    // scrolls. Row 98 would give 93, held to 100 - 10 = 90, and row 3 would give -2, held to 0.
    // Index 100 is past the rows and leaves the position alone.
    struct Case {
        int index;
        int first;
    } cases[] = {{40, 35}, {42, 35}, {98, 90}, {3, 0}, {100, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        list->setSelectedIndex(c.index);
        EXPECT_EQ(list->getFirstItemIndex(), c.first);
        // The offset is zero or negative: a first row of 35 means -700.
        EXPECT_EQ(list->getTopOffset(), -c.first * kLine);
    }
    EXPECT_EQ(list->getSelectedIndex(), -1);  // past the rows
    EXPECT_EQ(list->getSelectedItems(), "");
    list->setFirstItemIndex(1000);
    EXPECT_EQ(list->getFirstItemIndex(), 90);
    // 95 points are 4.75 rows, and the partly hidden row 4 counts as the first.
    list->setTopOffset(-95);
    EXPECT_EQ(list->getFirstItemIndex(), 4);
    list->setTopOffset(-100000);
    // The offset stops where the last row meets the bottom of the page: 200 - 2000 = -1800.
    EXPECT_EQ(list->getTopOffset(), 200 - 100 * kLine);
}

TEST_F(ListboxTest, AFingerScrollsTheRowsAndTheHandleReachesTheLastRow) {
    auto list = List();
    for (int i = 0; i < 30; ++i) list->addItem(std::to_string(i).c_str(), i);
    ASSERT_TRUE(window->touchDown(1, CGPointMake(40, 150)));
    for (int y = 140; y >= 50; y -= 10) {
        Tick(0.05);
        ASSERT_TRUE(window->touchMove(1, CGPointMake(40, y)));
    }
    Tick(0.05);
    ASSERT_TRUE(window->touchUp(1, CGPointMake(40, 50)));
    // The finger went from y 150 to 50, and the rows followed it point for point.
    EXPECT_EQ(list->getTopOffset(), -100);
    EXPECT_EQ(list->getFirstItemIndex(), 5);
    // List y 5 plus the 100 points scrolled is 105, which falls in row 5.
    EXPECT_EQ(list->findItemIndexFromPoint(CGPointMake(40, 5)), 5);
    // The scrollbar's column is no row.
    EXPECT_EQ(list->findItemIndexFromPoint(CGPointMake(147, 5)), -1);

    // The handle, where the list drew it, dragged past the bottom of the track.
    list->setTopOffset(0);
    // Offset 0 puts the handle at the top of its track, and the draw sets the place where the next
    // touch has to find it.
    uitest::Render(*list, 1.0);
    ASSERT_TRUE(window->touchDown(2, CGPointMake(146, 10)));
    Tick(0.05);
    ASSERT_TRUE(window->touchMove(2, CGPointMake(146, 400)));
    // Taken when the finger is already below the list, so the move to 600 must change nothing
    // more.
    const int bottom = list->getTopOffset();
    Tick(0.05);
    ASSERT_TRUE(window->touchMove(2, CGPointMake(146, 600)));
    Tick(0.05);
    ASSERT_TRUE(window->touchUp(2, CGPointMake(146, 600)));
    EXPECT_EQ(list->getTopOffset(), bottom);
    // The handle at the end of the track shows the last row.
    EXPECT_EQ(bottom, 200 - 30 * kLine);
}

TEST_F(ListboxTest, MovesAndDeletesCarryTheSelectionAndLeaveHighlightsInPlace) {
    auto list = List();
    Fill(*list, {"a", "b", "c"});
    list->setHighlightList("a%");
    list->setSelectedIndex(0);
    list->moveSelectedUp();  // at the top: nothing
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"a", "b", "c"}));
    list->moveSelectedDown();
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(list->getSelectedIndex(), 1);
    EXPECT_TRUE(list->isItemSelectedAtIndex(1));
    // Highlights belong to positions: row 0 now holds "b" and is still highlighted, though the
    // highlight was set by the text "a".
    EXPECT_TRUE(list->isItemHighlightedAtIndex(0));
    EXPECT_EQ(list->getItemValueAtIndex(1), 0);
    list->moveSelectedDown();
    list->moveSelectedDown();  // at the bottom: nothing
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"b", "c", "a"}));

    // The last row deleted while selected: the new last row is selected.
    list->deleteSelected();
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(list->getSelectedIndex(), 1);
    EXPECT_TRUE(list->isItemSelectedAtIndex(1));

    // A middle row deleted: the number stays and names the next row, which is not flagged.
    list->clearItems();
    Fill(*list, {"a", "b", "c"});
    list->setSelectedIndex(1);
    list->deleteSelected();
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(list->getSelectedIndex(), 1);
    // The selected index and the flag on a row are separate states and can differ: the index still
    // says 1, but "c" moved up into that place without a flag.
    EXPECT_FALSE(list->isItemSelectedAtIndex(1));
    list->clearSelectedIndex();
    list->deleteSelected();  // none selected: nothing
    list->moveSelectedUp();
    EXPECT_EQ(list->numberOfItems(), 2);
    list->setSelectedIndex(0);
    list->deleteSelected();
    list->setSelectedIndex(0);
    list->deleteSelected();
    EXPECT_EQ(list->numberOfItems(), 0);
    // With no row left to fall back on, the index returns to -1.
    EXPECT_EQ(list->getSelectedIndex(), -1);
}

TEST_F(ListboxTest, AfterClearingOneRowSetsTheHeightAndScrollbarAgain) {
    auto list = List();
    for (int i = 0; i < 25; ++i) list->addItem("r", i);
    list->setFirstItemIndex(10);
    list->clearItems();
    EXPECT_EQ(list->getTopOffset(), 0);
    EXPECT_EQ(list->getFirstItemIndex(), 0);
    list->addItem("one", 1);
    // The gap below a row counts towards the height, so one row makes 18 + 2 points.
    EXPECT_EQ(list->getTotalHeight(), kLine);
    EXPECT_FALSE(list->getScrollbarVisible());
    EXPECT_EQ(list->getItemTextAtIndex(1), nullptr);
}

TEST_F(ListboxTest, RowsChangedFromAnotherThreadArriveThroughTheMainQueue) {
    auto list = List();
    list->addItem("here", 0);
    std::thread worker([&] {
        // The string behind each text dies at the end of its statement, long before the drain, so
        // a posted change has to carry its own copy.
        for (int i = 0; i < 50; ++i) list->addItem(("w" + std::to_string(i)).c_str(), i);
        list->renameItemAtIndex(0, "renamed");
        list->setSelectedIndex(3);
        list->toggleItemSelectedAtIndex(4);
    });
    // Joining first means that all changes are posted and that no other thread touches the list
    // while it is checked.
    worker.join();
    EXPECT_EQ(list->numberOfItems(), 1);
    EXPECT_STREQ(list->getItemTextAtIndex(0), "here");
    EXPECT_EQ(list->getSelectedIndex(), -1);
    // The changes run here in the order they were posted, so the rename and the selections find
    // the added rows in place.
    DispatchQueue::main().drain();
    EXPECT_EQ(list->numberOfItems(), 51);
    EXPECT_STREQ(list->getItemTextAtIndex(0), "renamed");
    EXPECT_STREQ(list->getItemTextAtIndex(50), "w49");
    // Row 0 was there before, so "w2" is row 3 and "w3" is row 4. Toggling adds to the selection
    // even though this list was made for single selection.
    EXPECT_EQ(list->getSelectedItems(), "w2%w3%");

    // A change posted for a list that is gone by the drain is dropped.
    std::thread late([&] { list->addItem("late", 1); });
    // The thread uses the local pointer, so it has to finish before that pointer is reset below.
    late.join();
    list->removeFromSuperview();
    list.reset();
    // The posted block still counts as run, though its list is gone.
    EXPECT_EQ(DispatchQueue::main().drain(), 1u);
}

// A stand-in for the preset list, whose rows are dragged onto other lists.
class PresetRows : public UIListbox {
public:
    using UIListbox::UIListbox;
    const char* className() const override { return "UIPresetListbox"; }
    // An arbitrary row number that can be recognised in the editor's log after the drop.
    int getDraggedItemIndex() const override { return 7; }
};

TEST_F(ListboxTest, APresetDroppedOnARowIsHandedToTheEditor) {
    auto list = List();
    Fill(*list, {"a", "b", "c"});
    auto presets = UIBaseView::Create<PresetRows>(CGRectMake(0, 0, 10, 10), nullptr, nullptr, nullptr, &editor, "",
                                                  nullptr, nullptr, nullptr, nullptr, 18, 2, 8, 2, false, false);
    // The source decides: the preset rows are accepted, while an ordinary list, here the target
    // itself, is refused.
    EXPECT_TRUE(list->canDragFrom(presets.get()));
    EXPECT_FALSE(list->canDragFrom(list.get()));
    // y 45 lies in row 45 / 20 = 2, which becomes the drag index. The drag is played by direct
    // calls, so the source needs no place in the window.
    list->dragBegan(presets.get(), CGPointMake(10, 45));
    EXPECT_EQ(list->getDragIndex(), 2);
    uitest::Render(*list, 1.0);
    // Passing the source makes this a drop; null, as further down, means that the drag left
    // without one.
    list->dragEnded(presets.get());
    EXPECT_EQ(list->getDragIndex(), -1);
    EXPECT_EQ(editor.log().back(), "onPresetDragged:ToListbox:AtRow: 7 UIListbox 2");
    // A hover that ends without a drop tells the editor nothing.
    const size_t before = editor.log().size();
    list->dragBegan(presets.get(), CGPointMake(10, 5));
    list->dragEnded(nullptr);
    EXPECT_EQ(editor.log().size(), before);
}

TEST_F(ListboxTest, RowsMakeAListWithItsItems) {
    UIViewBuilder builder(&editor);
    std::string error;
    ASSERT_TRUE(
        builder.buildText("style Row \"DejaVu Sans\" 12 0 0 0 0 #202020FF - #FFFFFFFF\n"
                          "UIListbox 0,0,100,100 name=_list itemStyle=Row selectedItemStyle=Row itemHeight=20 "
                          "sorted=YES items=\"b\",\"a\"\n",
                          "rows", *window, error))
        << error;
    // The builder hands back no view, so the list is fetched from the editor by the name given in
    // the text.
    auto list = std::dynamic_pointer_cast<UIListbox>(editor.getViewWithName("_list"));
    ASSERT_TRUE(list);
    uitest::Render(*list, 1.0);
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"a", "b"}));
    // "a" was second in the items, so its value is 1: rows built from text are valued by position
    // and keep that value when sorted.
    EXPECT_EQ(list->getItemValueAtIndex(0), 1);
    EXPECT_FALSE(
        builder.buildText("style Row \"DejaVu Sans\" 12 0 0 0 0 #202020FF - #FFFFFFFF\n"
                          "UIListbox 0,0,100,100 itemStyle=Row selectedItemStyle=Row itemHeight=0\n",
                          "rows", *window, error));
    // A height of 0 makes the build fail, and the message has to name the attribute at fault.
    EXPECT_NE(error.find("itemHeight"), std::string::npos) << error;
}

}  // namespace
