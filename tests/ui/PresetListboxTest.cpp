// The preset list: the star zone that toggles a favourite in the library and its file, the
// selection a tap reports, scrolling a selected row into view, and a row dragged after a held
// press onto the MIDI programs list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/ui/PresetBrowserTestSupport.h"
#include "ui/framework/UIListbox.h"
#include "ui/views/UIPresetListbox.h"

namespace {

class PresetListboxTest : public uitest::PresetBrowserTest {
protected:
    using uitest::UiTest::Tap;
    static constexpr int kRadius = 4, kItemHeight = 18, kSpacing = 2, kLine = kItemHeight + kSpacing;
    void SetUp() override {
        PresetBrowserTest::SetUp();
        for (const char* name : {"Alpha", "Bravo", "Charlie", "Delta"}) WritePreset(std::string(name) + ".tvpr");
        library->LoadPresets();
        list = List(CGRectMake(0, 0, 200, 5 * kLine + 2 * kRadius));
        for (SPresetMetadata* record : library->GetLocalPresets()) {
            list->addItem(record->m_szName, record->m_nKeyHash, record->m_bIsFavourite, true);
        }
        ASSERT_EQ(list->numberOfItems(), 4);
    }
    void TearDown() override {
        list.reset();
        PresetBrowserTest::TearDown();
    }
    std::shared_ptr<UIPresetListbox> List(CGRect frame) {
        auto l = UIBaseView::Create<UIPresetListbox>(
            frame, nullptr, nullptr, "PRLB", editor.get(), "", uitest::PlainStyle(UIColor::blackColor(), kRadius),
            uitest::GreyStyle(0.3), uitest::GreyStyle(0.6), uitest::GreyStyle(0.4), uitest::GreyStyle(0.5), kItemHeight,
            kSpacing, 8, 0, false, Strip(2));
        root->addSubview(l);
        return l;
    }
    // The middle of row i's height at x.
    static CGPoint At(double x, int row) { return CGPointMake(x, kLine * row + kItemHeight / 2.0); }
    std::string FavouritesFile() const { return testsupport::ReadTextFile(CPresetManager::GetFavouritePresetsPath()); }

    std::shared_ptr<UIPresetListbox> list;
};

TEST_F(PresetListboxTest, TheStarZoneEndsAfterTheStarAndTheSpacingAndTogglesTheFavourite) {
    const int iw = 10;  // the star strip's frame width
    const double edge = kRadius + iw + kSpacing;
    EXPECT_EQ(FavouritesFile(), "");

    Tap(At(edge, 1));
    EXPECT_TRUE(list->isItemFavouriteAtIndex(1));
    EXPECT_TRUE(Find("Bravo")->m_bIsFavourite);
    EXPECT_EQ(FavouritesFile(), "Bravo\n");
    EXPECT_EQ(editor->log().back(), "onPresetMetadataChanged:ByControl: Bravo UIPresetListbox");
    EXPECT_EQ(list->getSelectedIndex(), -1) << "the star selects nothing";

    Tap(At(kRadius, 1));
    EXPECT_FALSE(list->isItemFavouriteAtIndex(1));
    EXPECT_FALSE(Find("Bravo")->m_bIsFavourite);
    EXPECT_EQ(FavouritesFile(), "");

    // One point further right the row is selected and reported.
    Tap(At(edge + 1, 1));
    EXPECT_FALSE(list->isItemFavouriteAtIndex(1));
    EXPECT_EQ(list->getSelectedIndex(), 1);
    EXPECT_EQ(editor->log().back(), "onControlValueChanged: UIPresetListbox 1");

    // A row whose preset left the library keeps its mark and the file stays.
    list->addItem("Gone", 12345, false, true);
    Tap(At(kRadius, 4));
    EXPECT_FALSE(list->isItemFavouriteAtIndex(4));
    EXPECT_EQ(FavouritesFile(), "");
}

TEST_F(PresetListboxTest, TappingTheSelectedRowReportsNoneButLeavesItDrawnSelected) {
    Tap(At(100, 2));
    EXPECT_EQ(list->getControlValue(), 2.0f);
    Tap(At(100, 2));
    EXPECT_EQ(list->getControlValue(), -1.0f);
    EXPECT_EQ(editor->log().back(), "onControlValueChanged: UIPresetListbox -1");
    EXPECT_TRUE(list->isItemSelectedAtIndex(2));
    EXPECT_EQ(list->getSelectedIndex(), 2);
    // Below the rows nothing happens.
    const size_t before = editor->log().size();
    Tap(At(100, 4));
    EXPECT_EQ(editor->log().size(), before);
}

TEST_F(PresetListboxTest, ASelectedRowOffThePageStandsHalfAPageBelowTheTop) {
    auto tall = List(CGRectMake(0, 200, 200, 10 * kLine + 2 * kRadius));
    for (int i = 0; i < 200; ++i) tall->addItem(("P" + std::to_string(i)).c_str(), i, false, true);
    ASSERT_EQ(tall->getItemsPerPage(), 10);
    ASSERT_TRUE(tall->getScrollbarVisible());
    tall->setSelectedIndex(100);
    EXPECT_EQ(tall->getFirstItemIndex(), 95);
    EXPECT_EQ(tall->getTopOffset(), -95 * kLine);
    EXPECT_TRUE(tall->isItemSelectedAtIndex(100));
    // On the page already: no scroll; near the end: the last page.
    tall->setSelectedIndex(103);
    EXPECT_EQ(tall->getFirstItemIndex(), 95);
    tall->setSelectedIndex(198);
    EXPECT_EQ(tall->getFirstItemIndex(), 190);
    tall->setSelectedIndex(2);
    EXPECT_EQ(tall->getFirstItemIndex(), 0);
    // A row past the end is kept as the selection but marks no row.
    tall->setSelectedIndex(250);
    EXPECT_EQ(tall->getSelectedIndex(), 250);
    EXPECT_FALSE(tall->isItemSelectedAtIndex(2));
}

TEST_F(PresetListboxTest, AHeldPressThenAMoveDragsTheRowOntoTheProgramsList) {
    auto programs = UIBaseView::Create<UIListbox>(CGRectMake(300, 0, 200, 100), nullptr, nullptr, nullptr, editor.get(),
                                                  "", nullptr, uitest::GreyStyle(0.3), uitest::GreyStyle(0.6), nullptr,
                                                  18, 2, 8, 0, false, false);
    for (const char* text : {"P1", "P2", "P3"}) programs->addItem(text, 0);
    root->addSubview(programs);

    // Held still, no drag; moved after 0.4 s, none either.
    const CGPoint start = At(100, 2);
    ASSERT_TRUE(window->touchDown(1, start));
    Tick(0.4);
    window->touchMove(1, CGPointMake(start.x + 1, start.y));
    EXPECT_FALSE(list->isDragging());
    // From 0.5 s on a move starts it.
    Tick(0.15);
    window->touchMove(1, CGPointMake(start.x + 2, start.y));
    ASSERT_TRUE(list->isDragging());
    EXPECT_EQ(list->getDraggedItemIndex(), 2);
    // The picture's top left corner over the second program.
    const CGPoint over = CGPointMake(300 + 50 + kLine, 30 + kLine);
    window->touchMove(1, CGPointMake(over.x, over.y));
    Tick(0.05);
    window->touchMove(1, over);
    window->touchUp(1, over);
    EXPECT_FALSE(list->isDragging());
    EXPECT_EQ(editor->log().back(), "onPresetDragged:ToListbox:AtRow: 2 UIListbox 1");

    // A press that never moves drags nothing.
    const size_t before = editor->log().size();
    ASSERT_TRUE(window->touchDown(1, start));
    Tick(1.0);
    window->touchUp(1, start);
    EXPECT_FALSE(list->isDragging());
    for (size_t i = before; i < editor->log().size(); ++i)
        EXPECT_EQ(editor->log()[i].rfind("onPresetDragged:", 0), std::string::npos);
}

}  // namespace
