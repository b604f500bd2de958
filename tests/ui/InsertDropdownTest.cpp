// The insert-effect slot: the bypass link that follows the effect, the lit and dark looks, the
// tab view page it shows and the menu of effects on a press-and-hold.
#include <algorithm>
#include <memory>

#include "tests/ui/DropdownTestSupport.h"
#include "ui/framework/UIInsertDropdown.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIViewContainer.h"

namespace {

// The slot is built on the parameter "i1" and keeps a raw pointer to the tab view, whose page
// index equals the effect's number: Reverb is 10 and shows page 10. Tests drive it either by
// show(), as the editor would, or by choose(), through real touches on the window.
class UIInsertDropdownTest : public uitest::DropdownTest {
protected:
    void SetUp() override {
        DropdownTest::SetUp();
        tabs = UIBaseView::Create<UIMultiview>(CGRectMake(0, 300, 100, 100), "fx", editor.get());
        // Twelve pages cover the effect numbers the tests use (3, 4, 7 and 10), so a selected
        // index is never out of range.
        for (int i = 0; i < 12; ++i) {
            tabs->addChildView(std::make_shared<UIViewContainer>(CGRectMake(0, 0, 100, 100), nullptr, nullptr, 0, 0));
        }
        root->addSubview(tabs);
        slot = UIBaseView::Create<UIInsertDropdown>(CGRectMake(100, 100, 10, 10), Strip(2), nullptr, "i1", editor.get(),
                                                    "", uitest::PlainStyle(UIColor::blackColor()),
                                                    uitest::PlainStyle(UIColor::redColor()), tabs.get());
        root->addSubview(slot);
    }
    void TearDown() override {
        // The slot was given the tabs as a raw pointer, so its reference is dropped first, and
        // both before the base fixture's own tear-down.
        slot.reset();
        tabs.reset();
        DropdownTest::TearDown();
    }
    // The editor shows a parameter's value in the slot.
    void show(int parameter, float value) {
        // The tag must be set before the value, because it decides what the value means: with "i1"
        // it is the effect, with the bypass parameter it is the lit or dark state. The tag stays
        // where it was left.
        slot->setControlTag(parameter);
        slot->setControlValue(value);
    }
    void choose(const std::string& effect) {
        // A null target converts to window coordinates, which the touches need; 5 points in is the
        // centre of the 10-point slot.
        const CGRect f = slot->convertRect(slot->bounds(), nullptr);
        const CGPoint p = CGPointMake(f.origin.x + 5, f.origin.y + 5);
        window->touchDown(1, p);
        // Holding for 0.6 seconds before the lift is what opens the menu; a plain tap does not.
        Tick(0.6);
        window->touchUp(1, p);
        // A failed ASSERT here leaves only this helper, so the calling test still runs on.
        ASSERT_NE(slot->getMenu(), nullptr);
        ASSERT_TRUE(slot->getMenu()->isVisible());
        TapRow(*slot->getMenu(), effect);
    }
    size_t count(const std::string& line) const {
        return static_cast<size_t>(std::count(editor->log().begin(), editor->log().end(), line));
    }
    int drawnFrame() {
        // The frame is read after a drawing, so it is the one really shown; -1 stands for none.
        uitest::Render(*slot, 1.0);
        return slot->inspectedImageFrame().value_or(-1);
    }
    std::shared_ptr<UIMultiview> tabs;
    std::shared_ptr<UIInsertDropdown> slot;
};

TEST_F(UIInsertDropdownTest, EmptySlotLinksNothingAndLooksOff) {
    EXPECT_EQ(slot->getInsertParameterValue(), 0.0f);
    EXPECT_EQ(slot->getBypassParameterIndex(), 0);
    EXPECT_FALSE(slot->isActive());
    EXPECT_EQ(drawnFrame(), 0);
    EXPECT_TRUE(slot->isTypeOf("InsertDropdown"));
    EXPECT_TRUE(slot->isTypeOf("Dropdown"));
}

TEST_F(UIInsertDropdownTest, ReverbLinksItsBypassWhichLightsAndDarkensTheSlot) {
    const int rvbp = Index("rvbp");
    // An empty slot reports bypass index 0, so the reverb's must be above it to tell the two
    // apart.
    ASSERT_GT(rvbp, 0);
    const std::string link = "addEditor:forParameter: UIInsertDropdown " + std::to_string(rvbp);
    choose("Reverb");
    EXPECT_EQ(slot->getInsertParameterValue(), 10.0f);
    EXPECT_EQ(slot->getBypassParameterIndex(), rvbp);
    EXPECT_EQ(count(link), 1u);
    EXPECT_EQ(tabs->getSelectedIndex(), 10);
    EXPECT_EQ(slot->getMenu() == nullptr || !slot->getMenu()->isVisible(), true) << "a choice closes the menu";
    // The bypass reads inverted: 1 switches the effect off and the slot goes dark, 0 lights it.
    show(rvbp, 1);
    EXPECT_FALSE(slot->isActive());
    EXPECT_EQ(drawnFrame(), 0);
    show(rvbp, 0);
    EXPECT_TRUE(slot->isActive());
    EXPECT_EQ(drawnFrame(), 1);
    // The same effect again changes nothing and links once.
    show(Index("i1"), 10);
    EXPECT_EQ(count(link), 1u);
    EXPECT_TRUE(slot->isActive());
    // Another effect lets the reverb's bypass go.
    show(Index("i1"), 7);
    EXPECT_EQ(count("removeEditor:forParameter: UIInsertDropdown " + std::to_string(rvbp)), 1u);
    EXPECT_EQ(slot->getBypassParameterIndex(), Index("ecbp"));
}

TEST_F(UIInsertDropdownTest, TapShowsTheEffectsPageAndTheShownSlotIsMarked) {
    show(Index("i1"), 4);
    // Page 0 is selected by hand so that page 4 below can only come from the tap.
    tabs->setSelectedIndex(0);
    show(Index("rvbp"), 1);  // the tag was left on another parameter
    Tap(*slot);
    EXPECT_EQ(slot->getControlTag(), Index("i1"));
    EXPECT_EQ(tabs->getSelectedIndex(), 4);
    EXPECT_EQ(slot->getMenu(), nullptr) << "a tap opens no menu";
    slot->setControlState(UIBaseControl::kStateSelected);
    CGImageRef picture = uitest::Render(*slot, 1.0);
    ASSERT_NE(picture, nullptr);
    EXPECT_GT(picture->pixelAt(5, 5).r, 60) << "the grey overlay over the dark frame";
}

TEST_F(UIInsertDropdownTest, LearnArmsTheSlotParameterAndKeepsTheEffect) {
    show(Index("i1"), 3);
    // This row of the effects menu is a command, so the value stays 3 and the slot's own parameter
    // is learned, not its bypass.
    choose("MIDI Learn (Preset)");
    EXPECT_EQ(slot->getInsertParameterValue(), 3.0f);
    EXPECT_EQ(count("learnMidiController: " + std::to_string(Index("i1")) + " preset"), 1u);
}

}  // namespace
