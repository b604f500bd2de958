// Each skin as a user meets it, through the probe over the real editor: every long menu opened,
// scrolled, its dropdown tapped and the clock run on; the browser opened with the factory
// presets and their instrument types; an attribute picked that filters the list; a knob and an
// effect slot changed by the host that show the change after the next tick; the probe's dump
// naming the views by their tags; at the plug-in's smallest layouts and in the iPhone app's window,
// every menu and sub-menu opened lying within the window; and on an iPad and an iPhone skin, the
// save button's questions answered every way, after which the first tap on SAVE or on the preset
// menu opens its menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "editor/CPresetBrowser.h"
#include "editor/EditorController.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineGlobals.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/eSettingTypes.h"
#include "foundation/generated/CommandTags.h"
#include "library/CPresetManager.h"
#include "library/CSkinTable.h"
#include "library/PresetMetadata.h"
#include "platform/uikit/CAlertPanel.h"
#include "platform/uikit/CWindowFrames.h"
#include "tests/app/AppEditorFixture.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIInsertDropdown.h"
#include "ui/framework/UIKWMenu.h"
#include "ui/framework/UIKnobControl.h"
#include "ui/framework/UIListbox.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIPopupDialogButton.h"
#include "ui/framework/UITreeView.h"
#include "ui/views/UIPresetDropdown.h"
#include "ui/views/UIPresetListbox.h"

namespace {

// The factory presets the installed library holds.
constexpr int kFactoryPresets = 130;

// The installed table's 26 skins.
const char* const kSkins[] = {"MrvIPadBlueAU",      "MrvIPadBlueAU2",      "MrvIPadBlueProAU6", "MrvIPadBlueProAU7",
                              "MrvIPadBlueProAU4",  "MrvIPadBlueProAU5",   "MrvIPadBlueProAU3", "MrvIPadAU",
                              "MrvIPadAU2",         "MrvIPadProAU6",       "MrvIPadProAU7",     "MrvIPadProAU4",
                              "MrvIPadProAU5",      "MrvIPadProAU3",       "MrvIPhone678AU",    "MrvIPhone678AU2",
                              "MrvIPhone678PlusAU", "MrvIPhone678PlusAU2", "MrvIPhone11XRAU",   "MrvIPhone11XRAU2",
                              "MrvIPadBlue",        "MrvIPadApp",          "MrvIPhone678",      "MrvIPhone678Plus",
                              "MrvIPhone11XR",      "MrvIPhoneX"};

// Where a view stands in the tree: the tab views above it with the page that holds it.
struct SPlaced {
    std::shared_ptr<UIView> view;
    std::vector<std::pair<UIMultiview*, int>> pages;
};

void Collect(UIView& view, std::vector<std::pair<UIMultiview*, int>>& pages, std::vector<SPlaced>& out) {
    out.push_back({view.shared_from_this(), pages});
    auto* tabs = dynamic_cast<UIMultiview*>(&view);
    std::vector<const UIView*> pageViews;
    if (tabs != nullptr) {
        for (size_t i = 0; i < tabs->getChildViews().size(); ++i) {
            pageViews.push_back(tabs->getChildViews()[i].get());
            pages.emplace_back(tabs, static_cast<int>(i));
            Collect(*tabs->getChildViews()[i], pages, out);
            pages.pop_back();
        }
    }
    for (const UIViewPtr& sub : view.subviews()) {
        if (std::find(pageViews.begin(), pageViews.end(), sub.get()) == pageViews.end()) Collect(*sub, pages, out);
    }
}

class SkinJourneyTest : public AppEditorFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        AppEditorFixture::SetUp();
        std::string error;
        ASSERT_TRUE(m_Table.Load(CSkinTable::GetInstalledPath(), error)) << error;
        const SSkinTableRow* row = nullptr;
        for (const SSkinTableRow& r : m_Table.GetRows())
            if (r.skin.name == GetParam()) row = &r;
        ASSERT_NE(row, nullptr) << GetParam() << " is not in the installed table";
        m_pProbe = std::make_unique<CUiProbe>(nullptr, "");
        ASSERT_TRUE(ShowSkin(m_Table, *row, *m_pProbe, error)) << error;
        ASSERT_NE(controller().getCurrentSkin(), nullptr);
        ASSERT_EQ(controller().getCurrentSkin()->name(), GetParam());
    }
    void releaseViews() override { m_pProbe.reset(); }

    IEditorController& controller() const { return *m_pProbe->controller(); }
    UIEditorInterface& editor() const { return controller().editor(); }
    void Run(const std::string& command) {
        std::ostringstream out;
        std::string error;
        ASSERT_TRUE(m_pProbe->RunCommand(command, out, error)) << command << ": " << error;
    }
    void Tap(CGPoint p) { Run("tap " + std::to_string(p.x) + " " + std::to_string(p.y)); }
    void Hold(CGPoint p) {
        const std::string at = std::to_string(p.x) + " " + std::to_string(p.y);
        Run("down 0 " + at);
        Run("tick 0.6");
        Run("up 0 " + at);
    }
    // Every view of the skin's tree, every page of a tab view included.
    std::vector<SPlaced> Views() const {
        std::vector<SPlaced> out;
        std::vector<std::pair<UIMultiview*, int>> pages;
        Collect(*editor().getTopView(), pages, out);
        return out;
    }
    // Shows the pages that hold the view; answers the root point of its centre when a finger
    // there reaches it (nothing hidden above it or covering it).
    bool Reveal(const SPlaced& placed, CGPoint& at) const {
        for (const auto& [tabs, page] : placed.pages) tabs->setSelectedIndex(page);
        UIView* root = m_pProbe->root();
        for (UIView* v = placed.view.get(); v != root; v = v->superview()) {
            if (v == nullptr || v->isHidden()) return false;
        }
        const CGRect b = placed.view->bounds();
        at =
            placed.view->convertPoint(CGPointMake(b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2), root);
        for (UIView* hit = root->hitTest(at, nullptr); hit != nullptr; hit = hit->superview()) {
            if (hit == placed.view.get()) return true;
        }
        return false;
    }
    UIKWMenu* OpenMenu() const {
        auto* menu = dynamic_cast<UIKWMenu*>(editor().getCurrentMenu());
        return menu != nullptr && menu->isVisible() ? menu : nullptr;
    }
    // A tap opens a dropdown's menu, or a press-and-hold does (an effect slot's).
    UIKWMenu* Open(CGPoint at) {
        Tap(at);
        Run("tick 0.05");
        if (UIKWMenu* menu = OpenMenu()) return menu;
        Hold(at);
        Run("tick 0.05");
        return OpenMenu();
    }
    // A named view of the editor (a dialog's while the dialog is open).
    template <typename T>
    T* Named(const std::string& name) const {
        return dynamic_cast<T*>(editor().getViewWithName(name).get());
    }
    // Taps the row of the list that shows it; false when no shown row is that one.
    bool TapRow(UIListbox& list, int row) {
        const CGRect b = list.bounds();
        for (double y = b.origin.y; y < b.origin.y + b.size.height; y += 2) {
            const CGPoint p = CGPointMake(b.origin.x + b.size.width / 3, y);
            if (list.findItemIndexFromPoint(p) == row) {
                Tap(list.convertPoint(p, m_pProbe->root()));
                return true;
            }
        }
        return false;
    }

    CSkinTable m_Table;
    std::unique_ptr<CUiProbe> m_pProbe;
};

class SkinJourneyTable : public testsupport::PlatformTest {};

TEST_F(SkinJourneyTable, TheJourneysCoverEverySkinOfTheInstalledTable) {
    CSkinTable table;
    std::string error;
    ASSERT_TRUE(table.Load(CSkinTable::GetInstalledPath(), error)) << error;
    std::set<std::string> installed, covered(std::begin(kSkins), std::end(kSkins));
    for (const SSkinTableRow& row : table.GetRows()) installed.insert(row.skin.name);
    EXPECT_EQ(installed, covered);
}

// Every dropdown the user can reach: its menu opens; a menu that scrolls is flung, its dropdown
// tapped while the fling runs, opened again and the clock run on, which must step no menu that
// is gone; then it closes.
TEST_P(SkinJourneyTest, EveryLongMenuScrollsAndItsDropdownTapsAgainWithoutHarm) {
    int opened = 0, flung = 0;
    for (const SPlaced& placed : Views()) {
        const std::string kind = placed.view->className();
        if (kind.find("Dropdown") == std::string::npos || dynamic_cast<UIBaseControl*>(placed.view.get()) == nullptr)
            continue;
        CGPoint at;
        if (!Reveal(placed, at)) continue;
        UIKWMenu* menu = Open(at);
        if (menu == nullptr) continue;
        ++opened;
        if (menu->scrollbarVisible()) {
            SCOPED_TRACE(kind + " menu of " + std::to_string(menu->numberOfMenuItems()) + " rows");
            const CGRect f = menu->convertRect(menu->bounds(), m_pProbe->root());
            const double x = f.origin.x + f.size.width / 3;
            // A menu that opens at its last rows (its current choice there) flings back up.
            const bool atEnd = menu->getTopOffset() <= menu->lowestTopOffset();
            const double low = f.origin.y + f.size.height - 30, high = f.origin.y + 40;
            Run("drag " + std::to_string(x) + " " + std::to_string(atEnd ? high : low) + " " + std::to_string(x) + " " +
                std::to_string(atEnd ? low : high) + " 0.08");
            // A menu only a little taller than its page scrolls by the drag but leaves a fling no
            // room to run.
            if (menu->lowestTopOffset() <= -f.size.height / 2) {
                EXPECT_TRUE(menu->getAnimating()) << "the fling does not run";
            }
            ++flung;
            // The dropdown again, where the menu leaves it uncovered; else its close box.
            CGPoint again;
            if (Reveal(placed, again)) {
                Tap(again);
            } else {
                editor().hideMenu(menu);
            }
            Run("tick 0.05");
            if (UIKWMenu* reopened = Open(at)) editor().hideMenu(reopened);
            Run("tick 0.5");
        } else {
            editor().hideMenu(menu);
        }
        Run("tick 0.05");
        EXPECT_EQ(OpenMenu(), nullptr);
    }
    EXPECT_GT(opened, 0);
    // Every skin has menus longer than its page: the matrix's source and target menus at least.
    EXPECT_GT(flung, 0);
}

// BROWSE opens the browser (a dialog, or the page that holds it): the factory presets listed
// with the current one selected, the instrument types of the library; an attribute picked in
// its filter leaves only the presets that carry it.
TEST_P(SkinJourneyTest, TheBrowserListsTheFactoryPresetsAndAnAttributeFilters) {
    for (const SPlaced& placed : Views()) {
        auto* button = dynamic_cast<UIPopupDialogButton*>(placed.view.get());
        CGPoint at;
        if (button == nullptr || button->getDialogName() != "BrowserDialog" || !Reveal(placed, at)) continue;
        Tap(at);
        Run("tick 1");
        break;
    }
    auto* presets = Named<UIPresetListbox>("_presetsListbox");
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(presets->numberOfItems(), kFactoryPresets);
    const CLivePresetInterface& preset = *LivePresetInterface(controller().getPreset());
    ASSERT_GE(presets->getSelectedIndex(), 0);
    EXPECT_STREQ(presets->getItemTextAtIndex(presets->getSelectedIndex()), preset.GetName());
    if (auto* types = Named<UITreeView>("_instrumentTypeFilterListbox")) {
        EXPECT_GT(types->getNumberOfItems(), 10);
        EXPECT_EQ(types->getSelectedItems(), std::string(CPresetBrowser::kAllFilter) + "%");
    }

    auto* attributes = Named<UIListbox>("_attributeFilterListbox");
    if (attributes == nullptr) return;  // the skin's browser has no attribute column
    ASSERT_GT(attributes->numberOfItems(), 2);
    EXPECT_FALSE(attributes->getHighlightList().empty()) << "the preset's attributes are marked";
    for (const SPlaced& placed : Views()) {
        CGPoint at;
        if (placed.view.get() == attributes) {
            ASSERT_TRUE(Reveal(placed, at));
        }
    }
    ASSERT_TRUE(TapRow(*attributes, 1));
    Run("tick 0.05");
    const std::string picked = attributes->getItemTextAtIndex(1);
    EXPECT_EQ(attributes->getSelectedItems(), picked + "%");
    const std::vector<PresetMetadata>* shown = editor().browserPresetsList();
    ASSERT_NE(shown, nullptr);
    const std::vector<PresetMetadata>& listed = *shown;
    EXPECT_GT(listed.size(), 0u);
    EXPECT_LT(listed.size(), static_cast<size_t>(kFactoryPresets));
    EXPECT_EQ(presets->numberOfItems(), static_cast<int>(listed.size()));
    for (const PresetMetadata& element : listed)
        EXPECT_NE(("%" + element.attributes()).find("%" + picked + "%"), std::string::npos) << element.name();
}

// Every dialog of the skin that holds the preset's edit lists (its attributes, styles and
// instrument types) opens with them filled and the preset's own entries selected.
TEST_P(SkinJourneyTest, DialogsWithThePresetsListsOpenFilled) {
    std::istringstream rows(controller().getCurrentSkin()->rowsText());
    const CLivePresetInterface& preset = *LivePresetInterface(controller().getPreset());
    int filled = 0;
    for (std::string line; std::getline(rows, line);) {
        if (line.rfind("dialog ", 0) != 0) continue;
        const std::string name = line.substr(7);
        SCOPED_TRACE(name);
        auto* dialog = dynamic_cast<UIDialogContainer*>(
            editor().showDialog(name, nullptr, CGPointMake(-1, -1), false, nullptr, false));
        ASSERT_NE(dialog, nullptr);
        if (auto* attributes = dynamic_cast<UIListbox*>(dialog->getViewWithName("_attributesListbox").get())) {
            EXPECT_GT(attributes->numberOfItems(), 2);
            EXPECT_EQ(attributes->getSelectedItems().empty(), std::string(preset.GetPresetAttributes()).empty());
            ++filled;
        }
        if (auto* types = dynamic_cast<UITreeView*>(dialog->getViewWithName("_instrumentTypeListbox").get())) {
            EXPECT_GT(types->getNumberOfItems(), 10);
            ++filled;
        }
        editor().closeDialog(dialog);
        Run("tick 1");
    }
    if (std::string(GetParam()) == "MrvIPadBlue") {
        EXPECT_EQ(filled, 2) << "its Attributes dialog";
    }
}

// The host turns a knob (through the preset, and through the unit's parameter tree) and moves an
// effect slot's effect: after the next tick the knob shows the value and the slot its effect,
// whose page the effects tab view shows; the dump names both by their tags.
TEST_P(SkinJourneyTest, WhatTheHostChangesShowsAfterTheNextTick) {
    const UISkin& skin = *controller().getCurrentSkin();
    UIKnobControl* knob = nullptr;
    std::string knobTag;
    UIInsertDropdown* slot = nullptr;
    const SPlaced* slotPlace = nullptr;
    const std::vector<SPlaced> views = Views();
    for (const SPlaced& placed : views) {
        const SBuiltView* info = skin.info(placed.view.get());
        if (info == nullptr || info->tags.size() != 1) continue;
        if (auto* k = dynamic_cast<UIKnobControl*>(placed.view.get()); k != nullptr && knob == nullptr) {
            knob = k;
            knobTag = info->tags[0];
        }
        if (auto* s = dynamic_cast<UIInsertDropdown*>(placed.view.get()); s != nullptr && info->tags[0] == "i1") {
            slot = s;
            slotPlace = &placed;
        }
    }
    ASSERT_NE(knob, nullptr);
    const float turned = knob->getControlValue() < 0.5f ? 0.9f : 0.1f;
    Run("set " + knobTag + " " + std::to_string(turned));
    Run("tick 0.05");
    EXPECT_NEAR(knob->getControlValue(), turned, 1e-4);
    // A host turns it back through the unit's parameter tree, as its own controls do.
    if (const auto& unit = controller().audioUnit()) {
        const int index = LivePresetInterface(controller().getPreset())->GetParameterIndex(knobTag.c_str());
        const int host = CParameterMetadata::GetInstance()->GetHostParameterIndex(index);
        if (std::shared_ptr<AUParameter> parameter =
                host >= 0 ? unit->parameterTree()->parameterWithAddress(static_cast<AUParameterAddress>(host))
                          : nullptr) {
            parameter->setValue(1.0f - turned);
            Run("tick 0.05");
            EXPECT_NEAR(knob->getControlValue(), 1.0f - turned, 1e-4) << "from the host's tree";
        }
    }
    const std::string dump = m_pProbe->DumpJson();
    EXPECT_NE(dump.find("\"tag\": \"" + knobTag + "\""), std::string::npos);
    if (slot == nullptr) return;
    EXPECT_NE(dump.find("\"tag\": \"i1\""), std::string::npos);
    // The first slot's page shown, as a tap on the slot shows it; then the host puts the
    // equaliser (5) in the slot.
    CGPoint at;
    if (Reveal(*slotPlace, at)) {
        Tap(at);
        Run("tick 0.05");
    }
    Run("set i1 5");
    Run("tick 0.05");
    EXPECT_EQ(slot->getInsertParameterValue(), 5.0f);
    // The effects tab view, whose page buttons the slots are.
    for (const SPlaced& placed : views) {
        auto* effects = dynamic_cast<UIMultiview*>(placed.view.get());
        if (effects == nullptr || effects->getSelectedButton() != slot) continue;
        EXPECT_EQ(effects->getSelectedIndex(), 5);
        EXPECT_EQ(OpenMenu(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Skins, SkinJourneyTest, ::testing::ValuesIn(kSkins),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The plug-in's smallest layouts and the iPhone app's window, each at its skin's design size.
struct SSmallLayout {
    const char* skin;
    double width, height;
};
const SSmallLayout kSmallLayouts[] = {{"MrvIPhone678AU", 667, 202},
                                      {"MrvIPhone678AU2", 667, 315},
                                      {"MrvIPhone678PlusAU", 736, 242},
                                      {"MrvIPhone11XRAU", 896, 242},
                                      {"MrvIPhone678", 667, 375}};

class SmallLayoutMenuTest : public SkinJourneyTest {
protected:
    // The menu's frame in the window, inside it, and each of its sub-menus checked in turn: the
    // one the menu opened on its current choice's path as it stands, every other opened by a tap
    // on its entry (scrolled into view first, the sub-menu open before closed so that it covers
    // none of the menu).
    void ExpectInside(UIKWMenu& menu, const std::string& path, double width, double height, int& checked) {
        const CGRect f = menu.convertRect(menu.bounds(), m_pProbe->root());
        EXPECT_TRUE(f.origin.x >= 0 && f.origin.y >= 0 && CGRectGetMaxX(f) <= width && CGRectGetMaxY(f) <= height)
            << path << ": " << f.origin.x << "," << f.origin.y << " " << f.size.width << "x" << f.size.height;
        ++checked;
        for (size_t i = 0; i < menu.menuItems().size(); ++i) {
            if (menu.menuItems()[i].type != SMenuItem::kSubMenu || !menu.menuItems()[i].subMenu) continue;
            if (menu.menuItems()[i].subMenu->isVisible()) {
                ExpectInside(*menu.menuItems()[i].subMenu, path + " > " + menu.menuItems()[i].text, width, height,
                             checked);
                continue;
            }
            for (const SMenuItem& other : menu.menuItems())
                if (other.subMenu) other.subMenu->hideMenu();
            menu.findMenuItemWithId(INT_MIN, false);
            const CGRect inner = menu.innerRect();
            const CGRect row = menu.menuItems()[i].rect;
            if (row.origin.y < inner.origin.y || CGRectGetMaxY(row) > CGRectGetMaxY(inner))
                menu.setTopOffset(menu.getTopOffset() - static_cast<int>(row.origin.y - inner.origin.y));
            const SMenuItem& entry = menu.menuItems()[i];
            Tap(menu.convertPoint(CGPointMake(CGRectGetMidX(entry.rect), CGRectGetMidY(entry.rect)), m_pProbe->root()));
            Run("tick 0.05");
            const std::string below = path + " > " + entry.text;
            if (entry.subMenu->isVisible())
                ExpectInside(*entry.subMenu, below, width, height, checked);
            else
                ADD_FAILURE() << below << " did not open";
        }
    }
};

// Every menu a person opens at these sizes lies within the window: each dropdown's (the preset
// menu, SAVE's, the wave menus among them), a knob's, the browser's list menu and the help menu,
// and every sub-menu below them.
TEST_P(SmallLayoutMenuTest, EveryMenuOpensWithinTheWindow) {
    const SSmallLayout* layout = nullptr;
    for (const SSmallLayout& l : kSmallLayouts)
        if (std::string(l.skin) == GetParam()) layout = &l;
    ASSERT_NE(layout, nullptr);
    const CGRect window = m_pProbe->root()->bounds();
    ASSERT_EQ(window.size.width, layout->width);
    ASSERT_EQ(window.size.height, layout->height);
    int checked = 0;
    std::set<std::string> kinds;
    const auto openEvery = [&](const std::vector<SPlaced>& views) {
        for (const SPlaced& placed : views) {
            auto* control = dynamic_cast<UIBaseControl*>(placed.view.get());
            if (control == nullptr) continue;
            const std::string kind = placed.view->className();
            const bool opener =
                kind.find("Dropdown") != std::string::npos || dynamic_cast<UIKnobControl*>(control) != nullptr ||
                control->getControlTag() == CommandTag::kListMenu || control->getControlTag() == CommandTag::kHelp;
            CGPoint at;
            if (!opener || !Reveal(placed, at)) continue;
            UIKWMenu* menu = Open(at);
            if (menu == nullptr) continue;
            kinds.insert(control->getControlTag() == CommandTag::kListMenu ? "the list menu"
                         : control->getControlTag() == CommandTag::kHelp   ? "the help menu"
                                                                           : kind);
            const std::string name =
                kind + " at " + std::to_string(static_cast<int>(at.x)) + "," + std::to_string(static_cast<int>(at.y));
            ExpectInside(*menu, name, layout->width, layout->height, checked);
            editor().hideMenu(menu);
            Run("tick 0.05");
            ASSERT_EQ(OpenMenu(), nullptr);
        }
    };
    openEvery(Views());
    // The menus of the skin's dialogs (the browser's list menu, the help menu), each dialog open.
    std::istringstream rows(controller().getCurrentSkin()->rowsText());
    for (std::string line; std::getline(rows, line);) {
        if (line.rfind("dialog ", 0) != 0) continue;
        auto* dialog = dynamic_cast<UIDialogContainer*>(
            editor().showDialog(line.substr(7), nullptr, CGPointMake(-1, -1), false, nullptr, false));
        ASSERT_NE(dialog, nullptr) << line;
        // Its showing animation run to the end.
        Run("tick 1");
        std::vector<SPlaced> views;
        std::vector<std::pair<UIMultiview*, int>> pages;
        Collect(*dialog, pages, views);
        openEvery(views);
        editor().closeDialog(dialog);
        Run("tick 0.5");
    }
    for (const char* kind : {"UIPresetDropdown", "UIPresetSaveDropdown", "UIOscWaveformDropdown", "UIKnobControl",
                             "the list menu", "the help menu"})
        EXPECT_EQ(kinds.count(kind), 1u) << kind << "'s menu was not opened";
    EXPECT_GT(checked, 50);
}

INSTANTIATE_TEST_SUITE_P(SmallLayouts, SmallLayoutMenuTest,
                         ::testing::Values(kSmallLayouts[0].skin, kSmallLayouts[1].skin, kSmallLayouts[2].skin,
                                           kSmallLayouts[3].skin, kSmallLayouts[4].skin),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The app's window on an iPad skin and an iPhone skin, with the user's own preset "Mine" current:
// the save button's commands and the questions they ask, answered as the window takes a person's
// answer (a tap on a button of the alert drawn over it, or a key).
class QuestionJourneyTest : public SkinJourneyTest {
protected:
    void releaseViews() override {
        m_pPanel.reset();
        SkinJourneyTest::releaseViews();
    }
    std::string MinePath() const {
        char group[512] = {};
        CEngineGlobals::GetPath(group, 511, eSettingAppGroupFolder);
        return std::string(group) + "/Presets/Mine.tvpr";
    }
    // "Mine" written afresh, listed and loaded, then edited: a save writes other bytes.
    void StartWithMine() {
        CChannelInterface* synth = controller().getSynth();
        CLivePresetInterface* preset = LivePresetInterface(controller().getPreset());
        ASSERT_TRUE(synth != nullptr && preset != nullptr);
        preset->SetName("Mine");
        ASSERT_TRUE(synth->SavePreset(MinePath().c_str()));
        m_MineBytes = testsupport::ReadTextFile(MinePath());
        controller().services().presets->RebuildPresetMetadata();
        ASSERT_EQ(synth->LoadPreset(MinePath().c_str(), -1), 0);
        Settle();
        const int level = preset->GetParameterIndex("o1vl");
        preset->SetParameterFloatValue(level, preset->GetParameterFloatValue(level) > 0.5f ? 0.2f : 0.8f, true);
        Settle();
    }
    void Settle() {
        DispatchGlobalQueue::global().waitUntilIdle();
        Run("tick 0.05");
        CAlertPanel::Follow(*m_pProbe->root(), m_pPanel);
    }
    CGPoint Centre(const std::string& name) const {
        const std::shared_ptr<UIView> view = editor().getViewWithName(name);
        if (!view) return CGPointMake(-1, -1);
        const CGRect b = view->bounds();
        return view->convertPoint(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)), m_pProbe->root());
    }
    // A tap on the open menu's row of that text; false when it shows none.
    bool TapMenuRow(const std::string& text) {
        UIKWMenu* menu = OpenMenu();
        if (menu == nullptr) return false;
        for (const SMenuItem& item : menu->menuItems()) {
            if (item.text != text) continue;
            Tap(menu->convertPoint(CGPointMake(CGRectGetMidX(item.rect), CGRectGetMidY(item.rect)), m_pProbe->root()));
            Settle();
            return true;
        }
        return false;
    }
    void TapAlertButton(size_t button) {
        ASSERT_TRUE(m_pPanel);
        ASSERT_LT(button, m_pPanel->buttonFrames().size());
        const CGRect frame = m_pPanel->buttonFrames()[button];
        Tap(m_pPanel->convertPoint(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)), m_pProbe->root()));
        Settle();
    }
    void Press(CWindowFrames::EKey key) {
        CWindowFrames(*m_pProbe->root()).pressKey(key);
        Settle();
    }
    std::string Question() const { return m_pPanel ? m_pPanel->alert()->message() : std::string(); }

    std::shared_ptr<CAlertPanel> m_pPanel;
    std::string m_MineBytes;
};

// Every command of the save button that asks (overwrite, delete) and one that asks nothing, each
// question answered every way: the file as the answer says (written over, deleted, only on Yes),
// then the first tap on SAVE opens its menu, and so does the first tap on the preset menu.
TEST_P(QuestionJourneyTest, AfterEveryAnswerTheFirstTapOnSaveOrOnThePresetMenuOpensItsMenu) {
    enum class EAnswer { None, Yes, No, ReturnThenEscape };
    const struct {
        const char* row;
        const char* question;
        bool yesDeletes;
    } commands[] = {{"Save Preset", "Are you sure you want to overwrite this preset?", false},
                    {"Delete Mine", "Are you sure you want to delete this preset?", true},
                    {"Set as Default Preset", nullptr, false}};
    const struct {
        const char* name;
        EAnswer answer;
    } answers[] = {{"a tap on Yes", EAnswer::Yes},
                   {"a tap on No", EAnswer::No},
                   {"Return, then Escape", EAnswer::ReturnThenEscape}};
    for (const auto& command : commands) {
        for (const auto& way : answers) {
            if (command.question == nullptr && way.answer != EAnswer::Yes) continue;
            const EAnswer answer = command.question != nullptr ? way.answer : EAnswer::None;
            for (const char* next : {"_saveButton", "_presetNameDropdown"}) {
                SCOPED_TRACE(std::string(command.row) + ", " + (answer == EAnswer::None ? "no question" : way.name) +
                             ", then " + next);
                StartWithMine();
                Tap(Centre("_saveButton"));
                Settle();
                ASSERT_TRUE(TapMenuRow(command.row)) << "SAVE's menu offers no \"" << command.row << "\"";
                EXPECT_EQ(OpenMenu(), nullptr);
                if (command.question != nullptr) {
                    ASSERT_EQ(Question(), command.question);
                    switch (answer) {
                        case EAnswer::Yes: TapAlertButton(0); break;
                        case EAnswer::No: TapAlertButton(1); break;
                        case EAnswer::ReturnThenEscape:
                            Press(CWindowFrames::EKey::Return);
                            EXPECT_EQ(Question(), command.question) << "Return answered";
                            Press(CWindowFrames::EKey::Escape);
                            break;
                        case EAnswer::None: break;
                    }
                }
                ASSERT_EQ(UIAlertController::currentAlert(), nullptr);
                ASSERT_FALSE(m_pPanel);
                const bool exists = std::filesystem::exists(MinePath());
                EXPECT_EQ(exists, !(command.yesDeletes && answer == EAnswer::Yes));
                if (exists) {
                    const bool written = command.question != nullptr && !command.yesDeletes && answer == EAnswer::Yes;
                    EXPECT_EQ(testsupport::ReadTextFile(MinePath()) != m_MineBytes, written);
                }
                // The header names the sound after the file, or as a new sound once the file is gone.
                auto* header = dynamic_cast<UIPresetDropdown*>(editor().getViewWithName("_presetNameDropdown").get());
                ASSERT_NE(header, nullptr);
                EXPECT_EQ(header->getPresetName(), exists ? "Mine" : "New Preset");

                Tap(Centre(next));
                Settle();
                UIKWMenu* menu = OpenMenu();
                EXPECT_TRUE(menu != nullptr && menu->control() == editor().getViewWithName(next).get())
                    << "the first tap on " << next << " opened nothing";
                if (menu == nullptr) continue;
                // SAVE offers nothing of a file that is gone: what it offers a sound of no file.
                if (!exists && std::string(next) == "_saveButton") {
                    std::vector<std::string> rows;
                    for (const SMenuItem& item : menu->menuItems())
                        if (item.type == SMenuItem::kItem) rows.push_back(item.text);
                    EXPECT_EQ(rows, (std::vector<std::string>{"Save Preset As", "Set as Default Preset"}));
                }
                Tap(Centre(next));
                Settle();
                EXPECT_EQ(OpenMenu(), nullptr) << "the second tap closes it";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Skins, QuestionJourneyTest, ::testing::Values("MrvIPadBlue", "MrvIPhone678"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
