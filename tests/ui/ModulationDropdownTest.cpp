// The modulation matrix's dropdowns: the source dropdown writes both slots of its row and
// selects the source, keeps at most 16 sub-menus and shows the source's live output as a bar;
// the target dropdown shows "--" for no target and lists the targets by parameter group.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/CLivePresetInterface.h"
#include "foundation/CPresetEngineServices.h"
#include "tests/ui/DropdownTestSupport.h"
#include "ui/views/UIModulationParameterDropdown.h"
#include "ui/views/UIModulationSourceDropdown.h"

namespace {

// The last voice as the engine publishes it: source 0's output in a range.
class FakeSources : public CPresetEngineServices {
public:
    bool GetLastVoiceModulators(CMidiChannel*, float* values, int count) override {
        if (!playing) return false;
        for (int i = 0; i < count; ++i) values[i] = i == 0 ? output : 0.0f;
        return true;
    }
    bool GetLastVoiceSourceRange(CMidiChannel*, int, float* minimum, float* maximum) override {
        if (!playing) return false;
        *minimum = low;
        *maximum = high;
        return true;
    }
    bool playing = false;
    float output = 0.0f, low = 0.0f, high = 1.0f;
};

class ModulationDropdownTest : public uitest::DropdownTest {
protected:
    void SetUp() override {
        DropdownTest::SetUp();
        CPresetEngineServices::Register(&sources);
        // The log names the control and the parameter it reports.
        editor->setDescriber([](UIView* v) {
            auto* c = dynamic_cast<UIBaseControl*>(v);
            return std::string(v->className()) + (c != nullptr ? " #" + std::to_string(c->getControlTag()) : "");
        });
    }
    void TearDown() override {
        CPresetEngineServices::Register(nullptr);
        DropdownTest::TearDown();
    }
    std::shared_ptr<UIModulationSourceDropdown> Source(const char* tag, double width = 100) {
        auto d = UIBaseView::Create<UIModulationSourceDropdown>(CGRectMake(10, 10, width, 20), nullptr, nullptr, tag,
                                                                editor.get(), "", uitest::PlainStyle(nullptr),
                                                                uitest::PlainStyle(UIColor::redColor()));
        root->addSubview(d);
        return d;
    }
    // The menu that holds the item of that id, with it selected.
    static UIKWMenu* Select(UIKWMenu& menu, int id) {
        if (menu.findMenuItemWithId(id, false)) return &menu;
        for (const SMenuItem& item : menu.menuItems()) {
            if (item.subMenu) {
                if (UIKWMenu* found = Select(*item.subMenu, id)) return found;
            }
        }
        return nullptr;
    }

    FakeSources sources;
};

TEST_F(ModulationDropdownTest, ASourceChoiceWritesBothSlotsOfTheRowAndSelectsIt) {
    const int c = Index("MMSC");
    ASSERT_GT(c, 0);
    ASSERT_EQ(Index("MMSD"), c + 1);
    auto d = Source("MMSC");
    EXPECT_TRUE(d->isTypeOf("ModulationSourceDropdown"));
    EXPECT_FALSE(d->isTypeOf("Dropdown"));
    d->populateMenuItems();
    ASSERT_NE(d->getMenu(), nullptr);
    for (int source : {13, 14}) {
        UIKWMenu* menu = Select(*d->getMenu(), source);
        ASSERT_NE(menu, nullptr) << source;
        const size_t start = editor->log().size();
        EXPECT_TRUE(d->updateValueFromMenu(menu));
        const std::string value = " " + std::to_string(source);
        const std::string changed = "onControlValueChanged: UIModulationSourceDropdown #";
        const std::string selected = "setModulationSourceIndex:" + value;
        EXPECT_EQ(LogFrom(start), (std::vector<std::string>{changed + std::to_string(c) + value, selected,
                                                            changed + std::to_string(c + 1) + value, selected}));
        EXPECT_EQ(editor->getModulationSourceIndex(), source);
        EXPECT_EQ(d->getControlTag(), c);  // the next choice writes the same two slots
        EXPECT_EQ(d->getControlValue(), static_cast<float>(source));
    }
    // The menu ends with the sources: no MIDI-learn rows. It is kept after it closes.
    EXPECT_EQ(RowId(*d->getMenu(), "MIDI Learn (Preset)"), -99);
    UIKWMenu* kept = d->getMenu();
    d->menuClosing(kept);
    EXPECT_EQ(d->getMenu(), kept);
}

TEST_F(ModulationDropdownTest, AtMostSixteenSubMenus) {
    std::string xml = "<ValueList id=\"V\">";
    for (int i = 0; i < 20; ++i) {
        xml += "<Value index=\"" + std::to_string(i) + "\" text=\"v" + std::to_string(i) + "\" menu=\"m" +
               std::to_string(i) + "\"/>";
    }
    auto list = uitest::ListFromXml(xml + "</ValueList>");
    ASSERT_TRUE(list);
    auto d = UIBaseView::Create<uitest::WithList<UIModulationSourceDropdown>>(
        CGRectMake(10, 10, 100, 20), nullptr, nullptr, "MMSC", editor.get(), "", uitest::PlainStyle(nullptr),
        uitest::PlainStyle(nullptr));
    root->addSubview(d);
    d->useList(list.get());
    d->populateMenuItems();
    int subMenus = 0;
    for (const SMenuItem& item : d->getMenu()->menuItems()) subMenus += item.type == SMenuItem::kSubMenu;
    EXPECT_EQ(subMenus, 16);
    EXPECT_EQ(RowId(*d->getMenu(), "v19"), 19);  // the rest stays choosable
    d.reset();
}

TEST_F(ModulationDropdownTest, TheLiveBarFollowsTheSourcesOutput) {
    auto d = Source("MMSC");
    d->setControlValue(1);  // source 1: record 0
    EXPECT_TRUE(d->animate());
    EXPECT_EQ(d->getRealtimePosition(), -1);  // no note played yet
    sources.playing = true;
    // Range, output, and the bar of a 100-point dropdown: x and width.
    struct Case {
        float low, high, output;
        double x, width;
    } cases[] = {
        {0, 1, 1, 1, 98},    // unipolar at its maximum: 1 point in, 98 long
        {0, 1, 0, 1, 0},     // at its minimum: no length
        {-1, 1, 0, 49, 1},   // bipolar at 0: the sliver from 49 to 50
        {-1, 1, 1, 50, 49},  // at +1: 50 to 99
        {-1, 1, -1, 0, 50},  // at -1: 0 to 50
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + " to " + std::to_string(c.high) + " at " + std::to_string(c.output));
        sources.low = c.low;
        sources.high = c.high;
        sources.output = c.output;
        EXPECT_TRUE(d->animate());
        const CGRect bar = d->barRect();
        EXPECT_EQ(bar.origin.x, c.x);
        EXPECT_EQ(bar.size.width, c.width);
        EXPECT_EQ(bar.origin.y, 1);
        EXPECT_EQ(bar.size.height, 18);
    }
    // No source: no bar; a source whose range is one value rests at the start.
    d->setControlValue(0);
    d->animate();
    EXPECT_EQ(d->getRealtimePosition(), -1);
    d->setControlValue(1);
    sources.low = sources.high = 0.5f;
    d->animate();
    EXPECT_EQ(d->getRealtimePosition(), 0);
    ASSERT_TRUE(uitest::Render(*d, 1.0));
}

TEST_F(ModulationDropdownTest, APressSelectsTheDropdownsSource) {
    auto d = Source("MMSC");
    d->setControlValue(5);
    const CGPoint p = CGPointMake(60, 20);
    window->touchDown(1, p);
    Tick(0.6);
    window->touchUp(1, p);
    EXPECT_EQ(editor->getModulationSourceIndex(), 5);
    d->setControlValue(0);  // a press on no source clears the selection
    window->touchDown(1, p);
    Tick(0.6);
    window->touchUp(1, p);
    EXPECT_EQ(editor->getModulationSourceIndex(), 0);
}

TEST_F(ModulationDropdownTest, TheTargetDropdownListsTargetsByGroup) {
    const int target = Index("MMPC");
    ASSERT_GT(target, 0);
    auto d = UIBaseView::Create<UIModulationParameterDropdown>(CGRectMake(10, 40, 150, 20), nullptr, nullptr, "MMPC",
                                                               editor.get(), "", uitest::PlainStyle(nullptr));
    root->addSubview(d);
    EXPECT_TRUE(d->isTypeOf("ModulationParameterDropdown"));
    d->setControlValue(0);
    EXPECT_EQ(d->displayText(), "--");
    const int pan = Index("o1a1");
    d->setControlValue(static_cast<float>(pan));
    EXPECT_EQ(d->displayText(), preset->GetParameterName(pan));
    ASSERT_TRUE(uitest::Render(*d, 1.0));

    d->populateTargetMenu();
    UIKWMenu* menu = d->getMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_FALSE(menu->menuItems().empty());
    EXPECT_EQ(menu->menuItems()[0].text, "--");
    EXPECT_EQ(menu->menuItems()[0].id, 0);
    // Every item is a parameter that takes modulation, in a sub-menu titled by its group.
    int items = 0;
    bool foundPan = false;
    for (const SMenuItem& entry : menu->menuItems()) {
        if (entry.type != SMenuItem::kSubMenu) continue;
        for (const SMenuItem& item : entry.subMenu->menuItems()) {
            ++items;
            foundPan = foundPan || item.id == pan;
            EXPECT_NE(preset->GetModulateableParameter(item.id), nullptr) << item.text;
        }
    }
    EXPECT_GT(items, 10);
    EXPECT_TRUE(foundPan);
    // Choosing "--" clears the target, with no edit opened.
    d->setControlValue(static_cast<float>(pan));
    menu->findMenuItemWithId(0, false);
    const size_t start = editor->log().size();
    EXPECT_TRUE(d->updateValueFromMenu(menu));
    EXPECT_EQ(d->getControlValue(), 0.0f);
    EXPECT_EQ(LogFrom(start), (std::vector<std::string>{"onControlValueChanged: UIModulationParameterDropdown #" +
                                                        std::to_string(target) + " 0"}));
}

}  // namespace
