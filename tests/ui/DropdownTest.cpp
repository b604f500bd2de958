// The dropdown: its menu from the value list with sub-menus and the MIDI-learn rows, choices,
// the press-and-hold drag, the MIDI link, the strip frames and the tab view it drives.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CLivePresetInterface.h"
#include "tests/ui/DropdownTestSupport.h"
#include "ui/framework/UIDropdown.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIViewBuilder.h"
#include "ui/framework/UIViewContainer.h"

namespace {

// A dropdown over a list of its own.
class ListDropdown : public UIDropdown {
public:
    using UIDropdown::UIDropdown;
    // The dropdown is handed a raw pointer, so the caller has to keep the list alive for as long
    // as the dropdown may read it.
    void useList(CParameterValueList* list) { setValueList(list); }
};

// Values 0 to 2 are rows of the menu itself, with a separator after "Two". Values 3 and 4 name the
// same menu, so they share one row "M" that opens a sub-menu.
const char* kFiveWithGroup = R"(<ValueList id="T">
  <Value index="0" text="Zero"/><Value index="1" text="One"/><Value index="2" text="Two" separator="true"/>
  <Value index="3" text="Three" menu="M"/><Value index="4" text="Four" menu="M"/></ValueList>)";

class UIDropdownTest : public uitest::DropdownTest {
protected:
    // Builds a dropdown on "plmd", gives it the parsed list and puts it under the root view. The
    // list goes into the fixture's single `list` member, so a further call destroys the list of
    // the dropdown made before.
    std::shared_ptr<ListDropdown> make(const char* xml, CGRect frame = CGRectMake(100, 100, 80, 20),
                                       UIImageListPtr strip = nullptr) {
        list = uitest::ListFromXml(xml);
        auto d = UIBaseView::Create<ListDropdown>(frame, strip, nullptr, "plmd", editor.get(), "",
                                                  uitest::PlainStyle(UIColor::blackColor(), 4));
        d->useList(list.get());
        root->addSubview(d);
        return d;
    }
    // Flattens a menu to its texts, with "-" for a separator, so that one vector comparison checks
    // rows, order and separator places together.
    std::vector<std::string> rows(const UIKWMenu& menu) const {
        std::vector<std::string> texts;
        for (const SMenuItem& item : menu.menuItems())
            texts.push_back(item.type == SMenuItem::kSeparator ? "-" : item.text);
        return texts;
    }
    // Owns the list the dropdowns point to. As a fixture member it is destroyed only after
    // TearDown has released the window and the root view.
    std::unique_ptr<CParameterValueList> list;
};

// One tap has to build the whole menu and show both levels at once, with the selection leading
// down to the current value.
TEST_F(UIDropdownTest, MenuGathersSubMenusByNameAndOpensOnTheValue) {
    auto d = make(kFiveWithGroup);
    // Value 4 is "Four" inside "M", so the outer menu must select the row "M" and the sub-menu the
    // row "Four".
    d->setControlValue(4);
    Tap(*d);
    UIKWMenu* menu = d->getMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(rows(*menu), (std::vector<std::string>{"Zero", "One", "Two", "-", "M", "-", "MIDI Learn (Preset)",
                                                     "MIDI Learn (Global)"}));
    EXPECT_EQ(*menu->title(), preset->GetParameterName(Index("plmd")));
    UIKWMenu* sub = menu->findSubMenu("M");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(*sub->title(), "M");
    EXPECT_EQ(rows(*sub), (std::vector<std::string>{"Three", "Four"}));
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(sub->isVisible());
    EXPECT_EQ(menu->selectedItem()->text, "M");
    EXPECT_EQ(sub->selectedItem()->text, "Four");
    // A second tap closes and drops it.
    Tap(*d);
    EXPECT_EQ(d->getMenu(), nullptr);
    EXPECT_FALSE(d->getPopupMenuShown());

    // The values of group A are not neighbours here: a1, b1, a2. The sub-menu is found by name, so
    // a2 joins a1 and "A" appears once, at the place of its first value.
    auto apart = make(R"(<ValueList id="U"><Value index="0" text="a1" menu="A"/><Value index="1" text="b1" menu="B"/>
        <Value index="2" text="a2" menu="A"/></ValueList>)");
    // Builds the menu without a tap, which is enough to look at its rows.
    apart->populateMenuItems();
    EXPECT_EQ(rows(*apart->getMenu()),
              (std::vector<std::string>{"A", "B", "-", "MIDI Learn (Preset)", "MIDI Learn (Global)"}));
    EXPECT_EQ(rows(*apart->getMenu()->findSubMenu("A")), (std::vector<std::string>{"a1", "a2"}));
}

// Each of the 66 values names a menu of its own, two more than the limit of 64. Values past the
// limit must still get a row that can be chosen.
TEST_F(UIDropdownTest, AtMostSixtyFourSubMenusAndTheRestStaysChoosable) {
    std::string xml = "<ValueList id=\"V\">";
    for (int i = 0; i < 66; ++i) {
        xml += "<Value index=\"" + std::to_string(i) + "\" text=\"v" + std::to_string(i) + "\" menu=\"m" +
               std::to_string(i) + "\"/>";
    }
    auto d = make((xml + "</ValueList>").c_str());
    d->populateMenuItems();
    UIKWMenu* menu = d->getMenu();
    int subMenus = 0;
    for (const SMenuItem& item : menu->menuItems()) subMenus += item.type == SMenuItem::kSubMenu;
    EXPECT_EQ(subMenus, 64);
    // RowId looks through the rows of this menu only, not its sub-menus. Finding "v65" here with
    // id 65 therefore shows that it became a plain row carrying its value's index.
    EXPECT_EQ(RowId(*menu, "v65"), 65);
}

// A choice is logged as begin, change and end, in that order, while picking the value already set
// logs nothing.
TEST_F(UIDropdownTest, MenuChoiceIsOneEditAndTheCurrentValueNone) {
    auto d = make(kFiveWithGroup);
    d->setControlValue(1);
    Tap(*d);
    // Taken after the opening tap, so that whatever opening the menu logs stays out of the
    // comparison.
    const size_t start = editor->log().size();
    TapRow(*d->getMenu(), "One");
    EXPECT_TRUE(LogFrom(start).empty());
    // No new tap on the dropdown is needed, because choosing a row leaves the menu open.
    TapRow(*d->getMenu(), "Two");
    EXPECT_EQ(LogFrom(start), (std::vector<std::string>{"beginEdit: UIDropdown", "onControlValueChanged: UIDropdown 2",
                                                        "endEdit: UIDropdown"}));
    EXPECT_EQ(d->getControlValue(), 2.0f);
    EXPECT_TRUE(d->getMenu()->isVisible());
}

// The control is 20 high, and dragging up raises the value. A drag of -45 is two full steps, 1 to
// 3; 45 is two steps down, 1 to 0 and then around to 4; -5 is less than one step and leaves 1.
TEST_F(UIDropdownTest, HoldAndDragStepsOneValuePerControlHeightAndWraps) {
    struct Case {
        double dy;
        float expected;
    } cases[] = {{-45, 3}, {45, 4}, {-5, 1}};
    for (const Case& c : cases) {
        auto d = make(kFiveWithGroup);
        d->setControlValue(1);
        const size_t start = editor->log().size();
        HoldAndDrag(*d, c.dy);
        EXPECT_EQ(d->getControlValue(), c.expected) << c.dy;
        const auto log = LogFrom(start);
        // A drag too short for a step must leave no trace in the log, not even an empty begin and
        // end pair.
        if (c.expected == 1) {
            EXPECT_TRUE(log.empty()) << c.dy;
            continue;
        }
        // Stops the test here if nothing was logged, since front() and back() need an entry.
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), "beginEdit: UIDropdown") << c.dy;
        EXPECT_EQ(log.back(), "endEdit: UIDropdown") << c.dy;
        // HoldAndDrag moves the finger twice, first to half the distance, and both moves must fall
        // into the same edit.
        EXPECT_EQ(std::count(log.begin(), log.end(), "beginEdit: UIDropdown"), 1) << c.dy;
        EXPECT_EQ(d->getMenu(), nullptr) << "the hold opens no menu";
        // The next round puts its dropdown at the same place, so this one has to leave the view
        // tree first or the two would overlap under the finger.
        d->removeFromSuperview();
    }
}

// With no values there is no row to show and no count to wrap around, so tap and drag must both
// leave things as they are.
TEST_F(UIDropdownTest, EmptyListOpensNothingAndDragsNothing) {
    auto d = make(R"(<ValueList id="E"></ValueList>)");
    Tap(*d);
    EXPECT_EQ(editor->getCurrentMenu(), nullptr);
    HoldAndDrag(*d, -45);
    EXPECT_EQ(d->getControlValue(), 0.0f);
}

// Follows a link through its life: learn is armed from the menu, a mapping appears, the frame and
// the menu show it, and the last row removes it.
TEST_F(UIDropdownTest, LearnArmsTheChannelAndALinkIsFramedAndRemovable) {
    auto d = make(kFiveWithGroup);
    Tap(*d);
    size_t start = editor->log().size();
    TapRow(*d->getMenu(), "MIDI Learn (Global)");
    EXPECT_EQ(LogFrom(start).front(), "learnMidiController: " + std::to_string(Index("plmd")) + " global");
    // A learn row drops the menu, whereas choosing a value keeps it open.
    EXPECT_EQ(d->getMenu(), nullptr);
    EXPECT_EQ(editor->getCurrentMenu(), nullptr);

    // Enters the mapping straight into the preset, in place of a controller message that would
    // complete the learning.
    preset->AddControllerParameterMapping(74, static_cast<int16_t>(Index("plmd")), 0);
    CGImageRef picture = uitest::Render(*d, 1.0);
    ASSERT_NE(picture, nullptr);
    // The middle of the top edge of the 80 wide control. Strong red with little blue can be
    // neither the black fill nor a white line of the plain style, so it has to be the frame of the
    // link.
    const CGPixel edge = picture->pixelAt(40, 0);
    EXPECT_GT(edge.r, 100);
    EXPECT_LT(edge.b, 30);
    Tap(*d);
    ASSERT_EQ(RowId(*d->getMenu(), "Remove MIDI Link with CC 74"), UIDropdown::kRemoveMidiLink);
    // -99 is RowId's answer for a text it does not find: while a link exists, the learn row is
    // gone.
    EXPECT_EQ(RowId(*d->getMenu(), "MIDI Learn (Preset)"), -99);
    start = editor->log().size();
    TapRow(*d->getMenu(), "Remove MIDI Link with CC 74");
    EXPECT_EQ(LogFrom(start).front(), "removeGlobalMidiMapping: " + std::to_string(Index("plmd")));
    // The call needs these three outputs, but the test looks only at its return value, 0 once the
    // mapping is gone.
    int16_t controller = 0, channel = 0, position = 0;
    EXPECT_EQ(preset->GetControllerMappingForParameter(Index("plmd"), controller, channel, position), 0);
    EXPECT_EQ(d->getMenu(), nullptr);
}

// Five frames for five values make the strip stand for the texts, so the text is switched off.
// Three frames for five values do not match, and the text stays.
TEST_F(UIDropdownTest, StripOfOneFramePerValueShowsTheFrameClampedToTheStrip) {
    auto d = make(kFiveWithGroup, CGRectMake(100, 100, 10, 10), Strip(5));
    ASSERT_TRUE(d->getNoText());
    // Value 2 shows frame 2, 9 lies past the end and shows the last frame, 4, and 4.7 must not
    // reach for a frame 5.
    for (const auto& [value, frame] : std::vector<std::pair<float, int>>{{2, 2}, {9, 4}, {4.7f, 4}}) {
        d->setControlValue(value);
        CGImageRef picture = uitest::Render(*d, 1.0);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(d->inspectedImageFrame(), frame) << value;
        // Frame i is painted with grey 20 * i, so frame 4 reads 80. This checks what was drawn,
        // not just the frame number the view reports.
        EXPECT_EQ(picture->pixelAt(5, 5).r, 20 * frame) << value;
    }
    auto other = make(kFiveWithGroup, CGRectMake(100, 100, 10, 10), Strip(3));
    EXPECT_FALSE(other->getNoText());
}

// The tab view has to follow the value both when code sets it and when a finger drags it.
TEST_F(UIDropdownTest, ValueDrivesTheTabViewFromAnySource) {
    auto tabs = UIBaseView::Create<UIMultiview>(CGRectMake(0, 300, 100, 100), "tabs", editor.get());
    // One page per value, so that each index from 0 to 4 has a page to select.
    for (int i = 0; i < 5; ++i) {
        tabs->addChildView(std::make_shared<UIViewContainer>(CGRectMake(0, 0, 100, 100), nullptr, nullptr, 0, 0));
    }
    root->addSubview(tabs);
    list = uitest::ListFromXml(kFiveWithGroup);
    // Built by hand because make() takes no tab view. The dropdown gets a raw pointer, and `tabs`
    // and the root view keep the object alive.
    auto d = UIBaseView::Create<ListDropdown>(CGRectMake(100, 100, 80, 20), nullptr, nullptr, "plmd", editor.get(), "",
                                              nullptr, tabs.get());
    d->useList(list.get());
    root->addSubview(d);
    d->setControlValue(3);
    EXPECT_EQ(tabs->getSelectedIndex(), 3);
    // Exactly one control height upwards is one step, from 3 to 4.
    HoldAndDrag(*d, -20);
    EXPECT_EQ(tabs->getSelectedIndex(), 4);
}

}  // namespace

namespace {

class DropdownRowsTest : public uitest::DropdownTest {};

// The second row refers to the tab view by the name given in the row before it. A name that
// matches no view must fail the build and appear in the error.
TEST_F(DropdownRowsTest, RowMakesADropdownOverItsParameterAndRefusesAnUnknownTabView) {
    UIViewBuilder builder(editor.get());
    std::string error;
    ASSERT_TRUE(
        builder.buildText("UIMultiview 0,0,100,100 name=_tabs\n"
                          "UIDropdown 10,10,80,20 tag=i1 name=_slot multiview=_tabs\n",
                          "t.rows", *root, error))
        << error;
    // The cast gives null for a view of another kind as well as for a missing one, so the next
    // check covers both.
    auto d = std::dynamic_pointer_cast<UIDropdown>(editor->getViewWithName("_slot"));
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->getValueList(), nullptr);
    // The row names no list, so these 12 elements come from the parameter behind the tag.
    EXPECT_EQ(d->getValueList()->GetNumberOfElements(), 12);
    EXPECT_FALSE(builder.buildText("UIDropdown 10,10,80,20 tag=i1 multiview=_none\n", "u.rows", *root, error));
    EXPECT_NE(error.find("no tab view is named \"_none\""), std::string::npos) << error;
}

}  // namespace
