// The standalone app's blue iPad editor: its registrations exactly as named and again on every
// switch back, the pages that reach past or are clipped by their tab views, one setting on
// several controls, tab views that keep their pages, and the probe's dump of every view in order.
#include <gtest/gtest.h>

#include <any>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "editor/ParameterEditorList.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "skins/SkinRegistry.h"
#include "support/TestSupport.h"
#include "tests/skins/SkinArtCheck.h"
#include "tests/skins/SkinFamilies.h"
#include "tests/skins/SkinTestSupport.h"
#include "tests/ui/PresetUiTest.h"
#include "tools/ui/CUiProbe.h"
#include "ui/framework/CViewRows.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIStyle.h"
#include "ui/framework/UITwoStateButton.h"
#include "ui/framework/UIUpDownButton.h"
#include "ui/framework/UIViewRegistry.h"
#include "ui/views/UIModulationSourceButton.h"
#include "ui/views/UIOscWaveformDropdown.h"

extern const char kMrvIPadBlueRows[];

// A namespace of the file's own: in a batched build the skins' tables sit side by side.
namespace mrvipadbluetest {

// A controller whose registries the test empties, as the editor's do when it removes a skin;
// the names its registries hold, and one editor list a parameter, as the editor keeps them.
class SwitchingController : public CRecordingEditor {
public:
    using CRecordingEditor::CRecordingEditor;
    void addLook(const std::string& kind, const std::string& name, std::any look) override {
        if (looks.count({kind, name}) == 0) registry.push_back(kind + " " + name);
        std::sort(registry.begin(), registry.end());
        looks[{kind, name}] = std::move(look);
    }
    std::any getLook(const std::string& kind, const std::string& name) const override {
        auto it = looks.find({kind, name});
        return it != looks.end() ? it->second : std::any();
    }
    void addEditor(UIView* control, int index) override {
        if (index >= 0) lists[index].addEditor(control);
    }
    void removeEditor(UIView* control, int index) override {
        if (index >= 0) lists[index].removeEditor(control);
    }
    void onControlValueChanged(UIView* view) override {
        auto* control = dynamic_cast<UIBaseControl*>(view);
        if (control != nullptr) {
            lists[control->getControlTag()].setValue(control->getControlTag(), control->getControlValue(), view, false);
        }
    }
    void emptyRegistries() {
        looks.clear();
        registry.clear();
        lists.clear();
    }
    std::vector<std::string> registry;  // "KIND NAME", sorted
    std::map<std::pair<std::string, std::string>, std::any> looks;
    std::map<int, ParameterEditorList> lists;
};

// The tree in building order: a tab view's pages, shown or not, then its other subviews.
void Walk(UIView& view, const std::function<void(UIView&)>& visit) {
    visit(view);
    std::vector<UIView*> children;
    if (auto* tabs = dynamic_cast<UIMultiview*>(&view)) {
        for (const auto& page : tabs->getChildViews()) children.push_back(page.get());
    }
    for (const auto& sub : view.subviews()) {
        if (std::find(children.begin(), children.end(), sub.get()) == children.end()) children.push_back(sub.get());
    }
    for (UIView* child : children) {
        // A control's own parts (the text box's field) are not the skin's.
        if (dynamic_cast<UIBaseControl*>(&view) == nullptr) Walk(*child, visit);
    }
}

// The rows in building order, blocks expanded, without registries and dialogs: their classes,
// and the view names they give.
void RowClasses(const std::vector<SViewRow>& rows, std::vector<std::string>& classes, std::vector<std::string>& names) {
    for (const SViewRow& row : rows) {
        if (row.word == "dialog" || row.word == "color" || row.word == "image" || row.word == "style") continue;
        classes.push_back(row.word);
        if (const std::string* name = row.arg("name")) names.push_back(*name);
        RowClasses(row.children, classes, names);
    }
}

bool ParseSkinRows(CViewRows& rows, std::string& error) {
    return skintest::ParseSkinRows(rows, kMrvIPadBlueRows, error);
}

class MrvIPadBlueTest : public skintest::SkinFixture<SwitchingController> {
protected:
    MrvIPadBlueTest() : SkinFixture("MrvIPadBlue") {}
    std::vector<UIBaseControl*> ControlsOf(UIView& view, int tag) {
        std::vector<UIBaseControl*> found;
        Walk(view, [&](UIView& v) {
            auto* control = dynamic_cast<UIBaseControl*>(&v);
            if (control != nullptr && dynamic_cast<UILabelControl*>(&v) == nullptr && control->getControlTag() == tag) {
                found.push_back(control);
            }
        });
        return found;
    }
};

// Its names by kind: its family's palette and its own, from the table of skins (SkinFamilies.h).
const std::vector<std::string> kColors = skintest::RegisteredNames("MrvIPadBlue", "color");
const std::vector<std::string> kImages = skintest::RegisteredNames("MrvIPadBlue", "image");
const std::vector<std::string> kStyles = skintest::RegisteredNames("MrvIPadBlue", "style");

std::vector<std::string> Registrations() {
    std::vector<std::string> all;
    for (const auto& name : kColors) all.push_back("color " + name);
    for (const auto& name : kImages) all.push_back("image " + name);
    for (const auto& name : kStyles) all.push_back("style " + name);
    return all;
}

TEST_F(MrvIPadBlueTest, IdentityAndEveryRegistrationAsWritten) {
    skintest::ExpectSkinIdentity(*skin, "MrvIPadBlue", 1024, 768, {true, true, false});
    Build();
    ASSERT_EQ(Registrations().size(), 214u);
    EXPECT_EQ(controller->registry, skintest::Sorted(Registrations()));

    // Blanks and case are part of a name: a lookup that differs only in case finds nothing.
    skintest::ExpectLookups(*controller, {{"style", "osc view", true},
                                          {"style", "Osc View", false},
                                          {"style", "FX Label", true},
                                          {"style", "FX label", false},
                                          {"style", "Section Label2", true},
                                          {"style", "SectionLabel2", false},
                                          {"style", "ComboboxGray New Copy", true},
                                          {"style", "ComboboxGray new copy", false},
                                          {"style", "ListboxFavouritetem New Copy", true},
                                          {"style", "ListboxFavouriteItem New Copy", false},
                                          {"image", "ArrowDown", true},
                                          {"image", "arrowdown", false},
                                          {"image", "Mrv_iPad_background", true},
                                          {"image", "mrv_ipad_background", false},
                                          {"color", "PianoKeyBlack", true},
                                          {"color", "PianoKeyblack", false}});

    // Entries alike under two names stay two entries.
    EXPECT_NE(Look<UIStyle>("style", "ButtonOff2"), Look<UIStyle>("style", "ButtonOffTab"));
    EXPECT_NE(Look<UIStyle>("style", "Parameter"), Look<UIStyle>("style", "ParameterLabel"));
    EXPECT_NE(Look<UIColor>("color", "DistortionAxisColor"), Look<UIColor>("color", "DistortionBackColor"));
    // Two strips of one picture, each with its own frames for the views that draw it.
    const auto arrow = Look<UIImageStripLook>("image", "2_arrowdown");
    const auto other = Look<UIImageStripLook>("image", "ArrowDown");
    ASSERT_TRUE(arrow && other);
    EXPECT_NE(arrow, other);
    EXPECT_EQ(arrow->image, UIImage::imageNamed("2_arrowdown.png"));
    EXPECT_EQ(other->image, arrow->image);
    EXPECT_EQ(other->frames, 2);
    EXPECT_EQ(arrow->frames, 2);
    UIImageListPtr first = UIImageStripLook::List(arrow), second = UIImageStripLook::List(other);
    first->setSelectedIndex(1);
    EXPECT_EQ(second->getSelectedIndex(), 0);
    EXPECT_EQ(Look<UIImageStripLook>("image", "knob_big")->image, UIImage::imageNamed("2_knob_big.png"));
    EXPECT_EQ(Look<UIImageStripLook>("image", "wheel_vertical")->frames, 128);
    EXPECT_EQ(Look<UIImageStripLook>("image", "btn_arp_rec")->frames, 3);

    // The one style without a frame line keeps its frame flag and corner radius 2, so its texts
    // stand (0 + 2) / 2 = 1 point in.
    int lineless = 0;
    for (const auto& name : kStyles) {
        if (Look<UIStyle>("style", name.c_str())->getLineWidth() == 0.0f) ++lineless;
    }
    EXPECT_EQ(lineless, 1);
    const auto section = Look<UIStyle>("style", "Section3");
    EXPECT_EQ(section->getLineWidth(), 0.0f);
    EXPECT_EQ(section->getRoundedRectRadius(), 2);
}

// The editor empties its registries when it shows another skin; coming back, the skin
// registers the same entries again and builds a tree that shares no view with the old one.
TEST_F(MrvIPadBlueTest, ASwitchAwayAndBackRegistersTheSameAndBuildsANewTree) {
    Build();
    std::set<UIView*> first;
    Walk(*root, [&](UIView& v) { first.insert(&v); });
    const std::shared_ptr<UIFrame> old = root;
    controller->emptyRegistries();
    EXPECT_FALSE(controller->getLook("style", "osc view").has_value());
    Build();
    EXPECT_NE(root, old);
    EXPECT_EQ(controller->registry, skintest::Sorted(Registrations()));
    std::set<UIView*> second;
    Walk(*root, [&](UIView& v) { second.insert(&v); });
    EXPECT_EQ(second.size(), first.size());
    for (UIView* view : second) EXPECT_EQ(first.count(view), 0u);
    // The names the controller drives point into the new tree.
    for (const char* name :
         {"_multiViewBrowser", "_pianoKeys", "_tempoLabel", "_multiViewEffects", "_presetsListboxMidi"}) {
        UIView* named = controller->getViewWithName(name).get();
        EXPECT_EQ(second.count(named), 1u) << name;
    }
}

// Pages that reach past their tab views, and buttons their pages cut.
TEST_F(MrvIPadBlueTest, PagesReachPastTheirTabViewsAndClipTheirChildren) {
    Build();
    struct Page {
        const char* tabs;
        size_t index;
        CGRect tabsFrame, pageFrame;
    };
    for (const Page& p :
         std::vector<Page>{{"_multiViewBrowser", 0, CGRectMake(0, 72, 1024, 450), CGRectMake(0, 0, 1024, 450)},
                           {"_multiViewBrowser", 1, CGRectMake(0, 72, 1024, 450), CGRectMake(-1, 0, 1024, 460)},
                           {"_multiViewHeader", 0, CGRectMake(417, 10, 190, 50), CGRectMake(0, 1, 250, 46)},
                           {"_multiViewHeader", 1, CGRectMake(417, 10, 190, 50), CGRectMake(0, 0, 190, 50)},
                           {"_multiViewOsc", 0, CGRectMake(3, 1, 462, 221), CGRectMake(0, 0, 467, 226)},
                           {"_multiViewOsc", 1, CGRectMake(3, 1, 462, 221), CGRectMake(0, 0, 462, 221)},
                           {"_multiViewFilter", 1, CGRectMake(468, 1, 317, 221), CGRectMake(-1, 0, 317, 221)},
                           {"_multiViewRoutingFxArp", 1, CGRectMake(0, 0, 543, 200), CGRectMake(0, 0, 543, 220)},
                           {"_multiViewRoutingFxArp", 2, CGRectMake(0, 0, 543, 200), CGRectMake(0, 0, 544, 221)},
                           {"_multiViewPopupBrowser", 2, CGRectMake(4, 36, 1010, 410), CGRectMake(0, 0, 1010, 410)}}) {
        SCOPED_TRACE(std::string(p.tabs) + " page " + std::to_string(p.index));
        UIMultiview* tabs = Tabs(p.tabs);
        ASSERT_NE(tabs, nullptr);
        EXPECT_TRUE(CGRectEqualToRect(tabs->frame(), p.tabsFrame));
        ASSERT_GT(tabs->getChildViews().size(), p.index);
        const auto& page = tabs->getChildViews()[p.index];
        EXPECT_TRUE(CGRectEqualToRect(page->frame(), p.pageFrame));
        EXPECT_TRUE(page->clipsToBounds());
    }
    // The fill buttons of both scale pages reach to 124, 60 on pages of 120 by 55: 57 by 23
    // points of each show.
    UIMultiview* scale = Tabs("_multiViewMVSCALE");
    ASSERT_NE(scale, nullptr);
    ASSERT_EQ(scale->getChildViews().size(), 2u);
    for (const char* tag : {"GSKM", "skbm"}) {
        SCOPED_TRACE(tag);
        UITwoStateButton* fill = nullptr;
        for (const auto& page : scale->getChildViews()) {
            for (UIBaseControl* control : ControlsOf(*page, Index(tag)))
                fill = dynamic_cast<UITwoStateButton*>(control);
        }
        ASSERT_NE(fill, nullptr);
        UIView* page = fill->superview();
        EXPECT_TRUE(CGRectEqualToRect(page->bounds(), CGRectMake(0, 0, 120, 55)));
        const CGRect shown = CGRectIntersection(fill->frame(), page->bounds());
        EXPECT_TRUE(CGRectEqualToRect(shown, CGRectMake(63, 32, 57, 23)));
        EXPECT_TRUE(page->clipsToBounds());
    }
}

// "KYBO" stands on both octave buttons, the octave dropdown and the keyboard: a step of one
// button is the one setting all of them show.
TEST_F(MrvIPadBlueTest, TheOctaveButtonsAndDropdownShowAndChangeOneSetting) {
    Build();
    Show();
    const int kybo = Index("KYBO");
    ASSERT_GE(kybo, 0);
    UIUpDownButton *down = nullptr, *up = nullptr;
    std::vector<UIBaseControl*> all = ControlsOf(*root, kybo);
    for (UIBaseControl* control : all) {
        if (auto* button = dynamic_cast<UIUpDownButton*>(control)) (button->frame().origin.x < 50 ? down : up) = button;
    }
    ASSERT_EQ(all.size(), 3u);
    ASSERT_TRUE(down && up);
    UIView* keys = controller->getViewWithName("_pianoKeys").get();
    ASSERT_NE(keys, nullptr);
    const auto& keyTags = dynamic_cast<UIBaseControl*>(keys)->getControlTags();
    EXPECT_NE(std::find(keyTags.begin(), keyTags.end(), kybo), keyTags.end());
    EXPECT_EQ(controller->lists[kybo].editors().size(), 4u);

    const float start = all[0]->getControlValue();
    for (UIBaseControl* control : all) EXPECT_EQ(control->getControlValue(), start);
    TapView(*up);
    const float raised = up->getControlValue();
    EXPECT_NE(raised, start);
    for (UIBaseControl* control : all) EXPECT_EQ(control->getControlValue(), raised) << control->className();
    TapView(*down);
    for (UIBaseControl* control : all) EXPECT_EQ(control->getControlValue(), start) << control->className();
}

// What a page repeated for another module changes: the source numbers its buttons offer, the
// switches on at 0 or at 1, and the tags the sub-oscillator's display leaves out.
TEST_F(MrvIPadBlueTest, RepeatedPagesCarryTheirOwnSourcesSwitchValuesAndTags) {
    Build();
    std::vector<int> sources;
    Walk(*root, [&](UIView& v) {
        if (auto* source = dynamic_cast<UIModulationSourceButton*>(&v))
            sources.push_back(source->getModulationSourceIndex());
    });
    // Synthesizer page: envelopes 15 to 18, LFOs 13, 14 and 24; then the performance strip.
    EXPECT_EQ(sources, (std::vector<int>{15, 16, 17, 18, 13, 14, 24, 2, 3, 1, 11, 20, 22}));

    struct Switch {
        const char* tag;
        size_t count;
        float off, on;
    };
    for (const Switch& c : std::vector<Switch>{{"o1bp", 1, 1, 0},
                                               {"o2bp", 1, 1, 0},
                                               {"f2bp", 1, 1, 0},
                                               {"e1os", 1, 0, 1},
                                               {"e4os", 1, 0, 1},
                                               {"fxbp", 2, 1, 0},
                                               {"dtbp", 1, 1, 0},
                                               {"cmbp", 1, 1, 0},
                                               {"eq5t", 1, 0, 1},
                                               {"o2rf", 1, 0, 1},
                                               {"PLOD", 1, 0, 1},
                                               {"GSKM", 1, 0, 1}}) {
        SCOPED_TRACE(c.tag);
        std::vector<UITwoStateButton*> buttons;
        for (UIBaseControl* control : ControlsOf(*root, Index(c.tag))) {
            if (auto* button = dynamic_cast<UITwoStateButton*>(control)) buttons.push_back(button);
        }
        ASSERT_EQ(buttons.size(), c.count);
        for (UITwoStateButton* button : buttons) {
            EXPECT_EQ(button->getOffValue(), c.off);
            EXPECT_EQ(button->getOnValue(), c.on);
        }
    }
    // The second page's modulation slots are its own: the page 1 slots have no editor there.
    UIMultiview* filter = Tabs("_multiViewFilter");
    ASSERT_NE(filter, nullptr);
    for (const char* tag : {"MMA7", "MMS7", "MMA5", "MMS5", "f2ft"})
        EXPECT_FALSE(ControlsOf(*filter->getChildViews()[1], Index(tag)).empty()) << tag;
    for (const char* tag : {"MMA6", "MMS6", "MMA4", "MMS4", "f1ft"})
        EXPECT_TRUE(ControlsOf(*filter->getChildViews()[1], Index(tag)).empty()) << tag;
    EXPECT_EQ(ControlsOf(*root, Index("MMS6")).size(), 2u);

    // The sub-oscillator's display binds no tone, row or wavetable index.
    for (const char* prefix : {"o1", "o2"}) {
        SCOPED_TRACE(prefix);
        const std::string sub = std::string(prefix) + "sw";
        UIOscWaveformDropdown* display = nullptr;
        for (UIBaseControl* control : ControlsOf(*root, Index(sub.c_str())))
            display = dynamic_cast<UIOscWaveformDropdown*>(control);
        ASSERT_NE(display, nullptr);
        const std::vector<int>& tags = display->getControlTags();
        ASSERT_EQ(tags.size(), 6u);
        EXPECT_EQ(tags[1], Index((std::string(prefix) + "st").c_str()));
        EXPECT_EQ(tags[3], Index((std::string(prefix) + "sh").c_str()));
        for (size_t i : {2u, 4u, 5u}) EXPECT_LT(tags[i], 0) << i;
    }
}

// Each tab view opens on its first page and keeps the page it was given, across the switch
// between the synthesizer and the browser; the browser's buttons stand out of page order.
TEST_F(MrvIPadBlueTest, EachTabViewKeepsItsPageAcrossTheBrowseSwitch) {
    Build();
    Show();
    for (const char* name :
         {"_multiViewBrowser", "_multiViewHeader", "_multiViewOsc", "_multiViewFilter", "_multiViewAmpEnv",
          "_multiViewModEnv", "_multiViewLFO", "_multiViewRoutingFxArp", "_multiViewEffects", "_multiViewMVDISTEQ",
          "_multiViewPopupBrowser", "_multiViewMVSCALE"}) {
        ASSERT_NE(Tabs(name), nullptr) << name;
        EXPECT_EQ(Tabs(name)->getSelectedIndex(), 0) << name;
    }
    std::map<std::string, UIGroupButton*> buttons;
    Walk(*root, [&](UIView& v) {
        if (auto* button = dynamic_cast<UIGroupButton*>(&v)) buttons[button->getButtonText()] = button;
    });
    // Filter 2, then the browser and its MIDI page, then back to the synthesizer.
    const auto& filterPages = Tabs("_multiViewFilter")->getChildViews();
    ASSERT_EQ(filterPages.size(), 2u);
    UIView* filterTab = nullptr;
    Walk(*root, [&](UIView& v) {
        if (v.frame().origin.x == 631 && v.frame().origin.y == 6 && v.frame().size.width == 58) filterTab = &v;
    });
    ASSERT_NE(filterTab, nullptr);
    TapView(*filterTab);
    EXPECT_EQ(Tabs("_multiViewFilter")->getSelectedIndex(), 1);
    EXPECT_EQ(Tabs("_multiViewOsc")->getSelectedIndex(), 0);
    UIView* browse = controller->getViewWithName("_browseButton").get();
    ASSERT_NE(browse, nullptr);
    TapView(*browse);
    EXPECT_EQ(Tabs("_multiViewBrowser")->getSelectedIndex(), 1);
    ASSERT_TRUE(buttons.count("MIDI Programs") && buttons.count("In-App Shop"));
    TapView(*buttons["MIDI Programs"]);
    EXPECT_EQ(Tabs("_multiViewPopupBrowser")->getSelectedIndex(), 2);
    TapView(*buttons["In-App Shop"]);
    EXPECT_EQ(Tabs("_multiViewPopupBrowser")->getSelectedIndex(), 1);
    TapView(*browse);
    EXPECT_EQ(Tabs("_multiViewBrowser")->getSelectedIndex(), 0);
    EXPECT_EQ(Tabs("_multiViewFilter")->getSelectedIndex(), 1);
    EXPECT_EQ(Tabs("_multiViewOsc")->getSelectedIndex(), 0);
    EXPECT_EQ(Tabs("_multiViewPopupBrowser")->getSelectedIndex(), 1);
}

// The probe's dump of the whole skin holds every view the rows build, pages that do not show
// included, in building order; the root and its children first.
TEST_F(MrvIPadBlueTest, TheProbesDumpListsEveryViewInBuildingOrder) {
    CViewRows rows;
    std::string error;
    ASSERT_TRUE(ParseSkinRows(rows, error)) << error;
    std::vector<std::string> expected, expectedNames;
    RowClasses(rows.Rows(), expected, expectedNames);
    ASSERT_EQ(expected.size(), 690u);
    ASSERT_EQ(expectedNames.size(), 44u);

    testsupport::TempFolder folder;
    CUiProbe probe(nullptr, folder.Path());
    std::ostringstream out;
    for (const char* command : {"skin MrvIPadBlue", "drain", "dump tree.json"}) {
        ASSERT_TRUE(probe.RunCommand(command, out, error)) << command << ": " << error;
    }
    std::ifstream file(folder.File("tree.json"));
    std::stringstream text;
    text << file.rdbuf();
    const std::string json = text.str();
    // The dump is written depth first, a node before its children: its classes in file order
    // are the tree's in building order. The window holds the root; the text box its field.
    std::vector<std::string> dumped, names;
    const std::regex node("\"class\": \"(\\w+)\", \"name\": (null|\"(\\w*)\")");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), node); it != std::sregex_iterator(); ++it) {
        dumped.push_back((*it)[1]);
        if ((*it)[3].matched) names.push_back((*it)[3]);
    }
    EXPECT_EQ(names, expectedNames);
    ASSERT_FALSE(dumped.empty());
    EXPECT_EQ(dumped.front(), "UIWindow");
    dumped.erase(dumped.begin());
    const auto field = std::find(dumped.begin(), dumped.end(), "UITextField");
    if (field != dumped.end()) dumped.erase(field);
    EXPECT_EQ(dumped, expected);
    // The pages of a tab view that it does not show are there, hidden.
    EXPECT_NE(json.find("\"name\": \"_presetsListboxMidi\""), std::string::npos);
    const size_t midi = json.find("\"name\": \"_presetsListboxMidi\"");
    EXPECT_NE(json.find("\"hidden\": true", midi), std::string::npos);
    const std::vector<std::string> rootChildren(expected.begin() + 1, expected.begin() + 3);
    EXPECT_EQ(rootChildren, (std::vector<std::string>{"UIMultiview", "UIViewContainer"}));
}

// Every picture the skin names is drawn by the art generator with the frames the skin cuts it into.
TEST(MrvIPadBlueArt, EveryStripIsInTheArtManifestWithItsFrameCount) {
    CViewRows rows;
    std::string error;
    ASSERT_TRUE(ParseSkinRows(rows, error)) << error;
    EXPECT_EQ(skintest::CheckStripsInArtManifest(rows.Rows()), 74);
}

}  // namespace mrvipadbluetest
