// The app's editor for iPhones of 736 by 414 points: its identity and every registration as
// named, the root with the keyboard and its wheels, the unit's header and pages with this
// layout's differences, the page bar that swipes to the sources, the keyboard's settings, its
// six dialogs and only those, and the probe's drawing of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/PlatformEnvironment.h"
#include "skins/SkinRegistry.h"
#include "tests/skins/SkinArtCheck.h"
#include "tests/skins/SkinFamilies.h"
#include "tests/skins/SkinTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIDropdown.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UIImageList.h"
#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UIKnobControl.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMidiSlider.h"
#include "ui/framework/UIMultilineLabel.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIPopupDialogButton.h"
#include "ui/framework/UIPushButton.h"
#include "ui/framework/UIStyle.h"
#include "ui/framework/UITwoStateButton.h"
#include "ui/framework/UIUpDownButton.h"
#include "ui/framework/UIViewContainer.h"
#include "ui/views/UIModulationSourceButton.h"

extern const char kMrvIPhone678PlusRows[];

// A namespace of the file's own: in a batched build the skins' tables sit side by side.
namespace mrviphone678plustest {

using skintest::All;
using skintest::SkinController;
using skintest::Walk;

// Its names by kind: its family's palette and its own, from the table of skins (SkinFamilies.h).
const std::vector<std::string> kImages = skintest::RegisteredNames("MrvIPhone678Plus", "image");
const std::vector<std::string> kStyles = skintest::RegisteredNames("MrvIPhone678Plus", "style");

// The skin's views, the text boxes' own fields left out.
int Views(UIView& view) {
    int n = 0;
    Walk(view, [&](UIView& v) {
        const std::string name = v.className();
        n += name != "UITextField" && name != "UITextView";
    });
    return n;
}

// Every view's class and frame in drawing order, to compare two trees.
std::string Outline(UIView& view) {
    std::ostringstream out;
    Walk(view, [&](UIView& v) {
        const CGRect f = v.frame();
        out << v.className() << ' ' << f.origin.x << ',' << f.origin.y << ',' << f.size.width << ',' << f.size.height
            << '\n';
    });
    return out.str();
}

bool SameFrame(const UIView* view, CGRect frame) { return view != nullptr && CGRectEqualToRect(view->frame(), frame); }

class MrvIPhone678PlusTest : public skintest::SkinFixture<SkinController> {
protected:
    MrvIPhone678PlusTest() : SkinFixture("MrvIPhone678Plus") {}
    UIMultiview* Main() const { return Tabs("_multiViewMVMAIN"); }
    UIView& Page(size_t index) const { return *Main()->getChildViews().at(index); }
    UIMultiview* Bar() const { return dynamic_cast<UIMultiview*>(root->subviews().at(16).get()); }
    std::vector<UIGroupButton*> PageButtons() const {
        std::vector<UIGroupButton*> buttons;
        for (UIGroupButton* b : All<UIGroupButton>(*root)) {
            if (b->getMultiView() == Main()) buttons.push_back(b);
        }
        return buttons;
    }
    std::vector<UIGroupButton*> LitPageButtons() const {
        std::vector<UIGroupButton*> lit;
        for (UIGroupButton* b : PageButtons()) {
            if (b->getControlValue() == b->getButtonValue()) lit.push_back(b);
        }
        return lit;
    }
    // What a page control does: the page it shows, then every control of the page tag follows.
    void ShowPage(int page) {
        auto* chooser = dynamic_cast<UIDropdown*>(root->subviews().at(12).get());
        ASSERT_NE(chooser, nullptr);
        chooser->setControlValue(static_cast<float>(page));
        controller->lists[Index("CPAG")].setValue(Index("CPAG"), static_cast<float>(page), chooser, false);
        DispatchQueue::main().drain();
    }
    // The view of this class at this frame directly on the page, else null.
    UIView* Find(size_t page, const std::string& className, CGRect frame) const {
        for (const auto& view : Page(page).subviews()) {
            if (view->className() == className && SameFrame(view.get(), frame)) return view.get();
        }
        return nullptr;
    }
    std::shared_ptr<UIView> Dialog(const std::string& name) {
        std::string error;
        auto dialog = skin->createDialog(name, nullptr, false, error);
        EXPECT_NE(dialog, nullptr) << name << ": " << error;
        return dialog;
    }
};

TEST_F(MrvIPhone678PlusTest, IdentityAndEveryRegistrationAsWritten) {
    // Known before anything is built: all three flags, not only the iPhone's.
    skintest::ExpectSkinIdentity(*skin, "MrvIPhone678Plus", 736, 414, {true, true, true});
    EXPECT_TRUE(controller->registry.empty());
    Build();
    ASSERT_EQ(controller->registry["color"].size(), 55u);
    ASSERT_EQ(kImages.size(), 56u);
    ASSERT_EQ(kStyles.size(), 67u);
    EXPECT_TRUE(skintest::Holds(controller->registry["color"], "SkinBankColor")) << "SkinBankColor";
    EXPECT_TRUE(skintest::Holds(controller->registry["color"], "PianoKeyPressed")) << "PianoKeyPressed";
    EXPECT_TRUE(skintest::Holds(controller->registry["color"], "PianoKeyHighlighted")) << "PianoKeyHighlighted";
    EXPECT_EQ(controller->registry["image"], skintest::Sorted(kImages));
    EXPECT_EQ(controller->registry["style"], skintest::Sorted(kStyles));
    // Only the pressed key differs from the unit's colours: half transparent here.
    ExpectColour("PianoKeyPressed", 128, 128, 128, 128);
    ExpectColour("PianoKeyBlack", 128, 128, 128, 255);
    ExpectColour("DialogBackColor", 207, 204, 197, 255);
    ExpectColour("VolumeMeterBackColor", 255, 255, 255, 0);
    struct Strip {
        const char* name;
        int frames;
    };
    for (const Strip& s : std::vector<Strip>{{"keyc#", 4},
                                             {"keya#", 4},
                                             {"keyb", 4},
                                             {"wheel_vertical_larger", 128},
                                             {"knob_vol", 128},
                                             {"vumeter", 48},
                                             {"btn_arp_rec", 3},
                                             {"rewind", 1},
                                             {"mrv_iphone8p_background", 1},
                                             {"tarvexexpansion", 1},
                                             {"play", 2}}) {
        ExpectStrip(s.name, s.frames);
    }
    // Five of the unit's styles go by other names here; the longer names are not registered.
    skintest::ExpectLookups(*controller, {{"style", "Parameter1 New Copy", true},
                                          {"style", "Parameter1", false},
                                          {"style", "ButtonOffPanic", true},
                                          {"style", "ButtonOffPanic New Copy", false},
                                          {"style", "ButtonOffPanic New Copy New Copy New Copy", false},
                                          {"style", "BrowserLabel New Copy", false},
                                          {"style", "DialogTransparent New Copy", true},
                                          {"style", "DialogTransparent", false},
                                          {"image", "btnfree", false},
                                          {"image", "mrv_iphone11au2_background", false},
                                          {"image", "wheel_vertical_copy", false},
                                          {"image", "keyC#", false},
                                          {"color", "PianoKeyPressed", true}});
    // "Parameter1 New Copy" has the values of the unit's "Parameter1": light text on nothing.
    const auto parameter = Look<UIStyle>("style", "Parameter1 New Copy");
    ASSERT_NE(parameter, nullptr);
    double r = 0, g = 0, b = 0, a = 0;
    ASSERT_TRUE(parameter->getTextColor() && parameter->getTextColor()->getRed(&r, &g, &b, &a));
    EXPECT_DOUBLE_EQ(r, 240 / 255.0);
    EXPECT_EQ(parameter->getLineWidth(), 1.0f);
    const auto transparent = Look<UIStyle>("style", "DialogTransparent New Copy");
    ASSERT_TRUE(transparent && transparent->getBackColor() && transparent->getBackColor()->getRed(&r, &g, &b, &a));
    EXPECT_DOUBLE_EQ(r, 207 / 255.0);
    EXPECT_DOUBLE_EQ(a, 128 / 255.0);
    EXPECT_EQ(skintest::StripsInArtManifest(kMrvIPhone678PlusRows), 56);
}

// A second build registers every entry anew, in the same order, and makes the same tree.
TEST_F(MrvIPhone678PlusTest, ASecondBuildRegistersAgainAndMakesTheSameTree) {
    Build();
    const std::string first = Outline(*root);
    const auto knob = Look<UIImageStripLook>("image", "knob_big");
    controller->registry.clear();
    Build();
    EXPECT_EQ(controller->registry["style"], skintest::Sorted(kStyles));
    EXPECT_EQ(controller->registry["image"], skintest::Sorted(kImages));
    EXPECT_NE(Look<UIImageStripLook>("image", "knob_big"), knob);
    EXPECT_EQ(Outline(*root), first);
}

// The root's 35 children in drawing order: the keyboard and its wheels, undo and redo, the page
// stack (the sixth), the header, the bar, browse and About, the headroom, the keyboard's
// settings and the page steps.
TEST_F(MrvIPhone678PlusTest, TheRootInDrawingOrder) {
    Build();
    EXPECT_TRUE(CGRectEqualToRect(root->frame(), CGRectMake(0, 0, 736, 414)));
    EXPECT_EQ(Views(*root), 1008);
    const auto& children = root->subviews();
    const std::vector<std::string> classes = {
        "UIPianoView",    "UIMidiSlider",         "UIMidiSlider",        "UITwoStateButton",    "UITwoStateButton",
        "UIMultiview",    "UIPresetSaveDropdown", "UILabelControl",      "UIKnobControl",       "UILabelControl",
        "UIVolumeMeter",  "UIVolumeMeter",        "UIDropdown",          "UIMultiview",         "UIUpDownButton",
        "UIUpDownButton", "UIMultiview",          "UIPopupDialogButton", "UIPopupDialogButton", "UILabelControl",
        "UIKnobControl",  "UILabelControl",       "UILabelControl",      "UIUpDownButton",      "UIDropdown",
        "UIUpDownButton", "UITwoStateButton",     "UILabelControl",      "UIMultiview",         "UIGroupButton",
        "UIGroupButton",  "UIPopupDialogButton",  "UIUpDownButton",      "UILabelControl",      "UIUpDownButton"};
    ASSERT_EQ(children.size(), classes.size());
    for (size_t i = 0; i < classes.size(); ++i) EXPECT_EQ(children[i]->className(), classes[i]) << i;
    struct Frame {
        size_t child;
        CGRect frame;
    };
    for (const Frame& f : std::vector<Frame>{{0, CGRectMake(120, 268, 610, 140)},
                                             {1, CGRectMake(13, 268, 40, 140)},
                                             {2, CGRectMake(65, 268, 40, 140)},
                                             {3, CGRectMake(174, 9, 59, 25)},
                                             {5, CGRectMake(0, 68, 736, 134)},
                                             {7, CGRectMake(616, 5, 57, 52)},  // the volume knob's shadow
                                             {16, CGRectMake(1, 202, 734, 30)},
                                             {19, CGRectMake(555, 5, 57, 52)},  // the headroom knob's shadow
                                             {28, CGRectMake(335, 235, 240, 28)},
                                             {31, CGRectMake(660, 236, 60, 25)},
                                             {34, CGRectMake(135, 6, 25, 25)}}) {
        EXPECT_TRUE(SameFrame(children[f.child].get(), f.frame)) << f.child;
    }
    // The wheels: pitch bend and modulation, each on the 128 frames of the larger wheel.
    for (size_t i : {1u, 2u}) {
        auto* wheel = dynamic_cast<UIMidiSlider*>(children[i].get());
        ASSERT_NE(wheel, nullptr);
        EXPECT_EQ(wheel->getBackgroundImage()->getNumberOfImages(), 128);
    }
    EXPECT_EQ(dynamic_cast<UIMidiSlider*>(children[1].get())->getControlValue(), 0.5f)
        << "the pitch wheel at its centre";
    EXPECT_EQ(children[0].get(), controller->getViewWithName("_pianoKeys").get());
    EXPECT_EQ(children[5].get(), Tabs("_multiViewMVBROWSER"));
    EXPECT_EQ(children[13].get(), Tabs("_multiViewHeader"));
    EXPECT_EQ(children[28].get(), Tabs("_multiViewScale"));
    for (const char* name : {"_undoButton",
                             "_redoButton",
                             "_saveButton",
                             "_volumeMeterLeft",
                             "_volumeMeterRight",
                             "_presetNameDropdown",
                             "_cpuLabel",
                             "_voicesLabel",
                             "_tooltipParameterName",
                             "_tooltipParameterValue",
                             "_routingView",
                             "_authorNameTextbox",
                             "_bankNameTextbox",
                             "_presetDescriptionTextbox",
                             "_companyNameTextbox",
                             "_instrumentTypeListbox",
                             "_attributesListbox",
                             "_stylesListbox",
                             "_midiInputDevicesListbox",
                             "_tempoTextbox",
                             "_multiViewMVSETTINGS",
                             "_multiViewEffects"}) {
        EXPECT_NE(controller->getViewWithName(name), nullptr) << name;
    }

    // The page stack's one page fills itself with the section colour and holds "mvMain" alone,
    // whose 21 pages draw nothing of their own; page 0 is shown.
    UIMultiview* outer = Tabs("_multiViewMVBROWSER");
    ASSERT_EQ(outer->getChildViews().size(), 1u);
    auto* holder = dynamic_cast<UIViewContainer*>(outer->getChildViews()[0].get());
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(holder->subviews().size(), 1u);
    EXPECT_EQ(holder->subviews()[0].get(), Main());
    EXPECT_TRUE(SameFrame(Main(), CGRectMake(0, 0, 736, 134)));
    ASSERT_EQ(Main()->getChildViews().size(), 21u);
    EXPECT_EQ(Main()->getSelectedIndex(), 0);
    for (const auto& page : Main()->getChildViews()) {
        EXPECT_TRUE(SameFrame(page.get(), CGRectMake(0, 0, 736, 134)));
        auto* container = dynamic_cast<UIViewContainer*>(page.get());
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->getBackgroundStyle(), nullptr);
    }
    EXPECT_TRUE(uitest::IsColor(uitest::Render(*holder, 1.0)->pixelAt(3, 3), 207, 204, 197));
}

// How many views each page holds, shadows and the page included, and where this layout's pages
// differ from the unit's: the main page's switches and routing, the arpeggiator's zoom button,
// the oscillators' free-running switch, the filter type's caption, the second LFO's S-H knob.
TEST_F(MrvIPhone678PlusTest, ThePagesAreTheUnitsWithThisLayoutsDifferences) {
    Build();
    const std::vector<int> views = {17, 19, 51, 51, 46, 46, 291, 20, 20, 20, 20, 32, 32, 32, 37, 37, 37, 37, 9, 7, 66};
    int total = 0;
    for (size_t page = 0; page < views.size(); ++page) {
        EXPECT_EQ(Views(Page(page)), views[page]) << "page " << page;
        total += Views(Page(page));
    }
    EXPECT_EQ(total, 927);

    // Each difference, found on its page by its class and frame.
    struct Row {
        size_t page;
        const char* className;
        CGRect frame;
    };
    for (const Row& r : std::vector<Row>{{0, "UIRoutingView", CGRectMake(166, 4, 474, 128)},
                                         {0, "UILabelControl", CGRectMake(651, 99, 68, 35)},
                                         {0, "UITristateButton", CGRectMake(656, 101, 59, 26)},
                                         {0, "UILabelControl", CGRectMake(652, 68, 68, 35)},
                                         {0, "UITwoStateButton", CGRectMake(657, 70, 59, 26)},
                                         {1, "UIPopupDialogButton", CGRectMake(4, 38, 24, 24)},
                                         {2, "UITwoStateButton", CGRectMake(42, 44, 64, 24)},
                                         {3, "UITwoStateButton", CGRectMake(42, 44, 64, 24)},
                                         {4, "UILabelControl", CGRectMake(35, 10, 62, 17)},
                                         {5, "UILabelControl", CGRectMake(35, 10, 62, 17)}}) {
        EXPECT_NE(Find(r.page, r.className, r.frame), nullptr) << "page " << r.page << " " << r.className;
    }
    // The unit's own places are not used: its switches and zoom button, its free switch's strip.
    EXPECT_EQ(Find(0, "UITristateButton", CGRectMake(656, 99, 59, 26)), nullptr);
    EXPECT_EQ(Find(1, "UIPopupDialogButton", CGRectMake(701, 62, 24, 24)), nullptr);
    EXPECT_EQ(Find(4, "UILabelControl", CGRectMake(35, 10, 63, 17)), nullptr);
    // The free-running switch has no strip and so draws its text.
    auto* free = dynamic_cast<UITwoStateButton*>(Find(2, "UITwoStateButton", CGRectMake(42, 44, 64, 24)));
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(free->getBackgroundImage(), nullptr);
    EXPECT_EQ(free->getControlTag(), Index("o1rf"));
    // The arpeggiator's zoom asks for its dialog.
    auto* zoom = dynamic_cast<UIPopupDialogButton*>(Find(1, "UIPopupDialogButton", CGRectMake(4, 38, 24, 24)));
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->getDialogName(), "ArpDialog");
    // The S-H knob of all three LFO pages stands at 640, 74: its shadow tells its place.
    for (size_t page : {11u, 12u, 13u}) {
        const auto& views = Page(page).subviews();
        const auto shadow = std::find_if(views.begin(), views.end(),
                                         [](const auto& v) { return SameFrame(v.get(), CGRectMake(630, 67, 50, 58)); });
        ASSERT_NE(shadow, views.end()) << page;
        ASSERT_NE(shadow + 1, views.end());
        auto* knob = dynamic_cast<UIKnobControl*>((shadow + 1)->get());
        ASSERT_NE(knob, nullptr) << page;
        const std::string tag = std::string("v") + std::to_string(page - 10) + "sh";
        EXPECT_EQ(knob->getControlTag(), Index(tag.c_str())) << page;
    }
    // The filter pages bind their own slots, as their tables say: filter 2 slots 7 and 5.
    for (const char* tag : {"MMA7", "MMS7", "MMA5", "MMS5"}) {
        for (UIView* editor : controller->lists[Index(tag)].editors()) {
            EXPECT_TRUE(editor->isDescendantOfView(&Page(5))) << tag;
        }
        EXPECT_FALSE(controller->lists[Index(tag)].editors().empty()) << tag;
    }
    // The insert slots, 22 points apart, after the twelve effect pages.
    UIMultiview* effects = Tabs("_multiViewEffects");
    ASSERT_NE(effects, nullptr);
    EXPECT_TRUE(SameFrame(effects, CGRectMake(127, 4, 600, 125)));
    ASSERT_EQ(effects->getChildViews().size(), 12u);
    const auto& fx = Page(6).subviews();
    ASSERT_EQ(fx.size(), 7u);
    for (size_t i = 1; i < fx.size(); ++i) {
        EXPECT_TRUE(SameFrame(fx[i].get(), CGRectMake(8, 2 + 22 * static_cast<double>(i - 1), 100, 20))) << i;
    }
}

// The settings: four sections the buttons at the left show, read top down in another order
// than the sections count; the app's own settings among the engine's.
TEST_F(MrvIPhone678PlusTest, TheSettingsSectionsAndTheirButtons) {
    Build();
    Show();
    ShowPage(20);
    UIMultiview* settings = Tabs("_multiViewMVSETTINGS");
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(SameFrame(settings, CGRectMake(120, 4, 600, 126)));
    ASSERT_EQ(settings->getChildViews().size(), 4u);
    const std::vector<size_t> sizes = {16, 12, 10, 18};
    for (size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(settings->getChildViews()[i]->subviews().size(), sizes[i]) << i;
        EXPECT_TRUE(SameFrame(settings->getChildViews()[i].get(), CGRectMake(0, 0, 600, 126))) << i;
    }
    EXPECT_EQ(settings->getSelectedIndex(), 0);
    const auto& page = Page(20).subviews();
    ASSERT_EQ(page.size(), 5u);
    struct Button {
        const char* text;
        double y;
        int section;
    };
    const std::vector<Button> buttons = {
        {"Audio Engine", 10, 0}, {"MIDI Input", 70, 1}, {"Keyboard", 100, 3}, {"Audio I/O", 40, 2}};
    for (size_t i = 0; i < buttons.size(); ++i) {
        auto* button = dynamic_cast<UIGroupButton*>(page[i + 1].get());
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getButtonText(), buttons[i].text);
        EXPECT_TRUE(SameFrame(button, CGRectMake(13, buttons[i].y, 90, 24)));
        TapView(*button);
        EXPECT_EQ(settings->getSelectedIndex(), buttons[i].section) << buttons[i].text;
    }
    // The device list and the tempo in the MIDI section, the hardware and background settings in
    // the audio one, the keyboard's controllers in the last.
    struct Placed {
        const char* tag;
        size_t section;
        CGRect frame;
    };
    for (const Placed& p : std::vector<Placed>{{"MISL", 1, CGRectMake(15, 36, 200, 80)},
                                               {"TEMP", 1, CGRectMake(363, 94, 60, 22)},
                                               {"PANI", 1, CGRectMake(148, 10, 66, 22)},
                                               {"LINK", 1, CGRectMake(459, 94, 99, 22)},
                                               {"GNVC", 0, CGRectMake(432, 26, 116, 22)},
                                               {"HWSR", 2, CGRectMake(166, 67, 96, 22)},
                                               {"KYBY", 3, CGRectMake(436, 66, 90, 22)},
                                               {"GA4F", 3, CGRectMake(218, 95, 52, 22)}}) {
        const auto& editors = controller->lists[Index(p.tag)].editors();
        const auto it = std::find_if(editors.begin(), editors.end(), [&](UIView* v) {
            return v->superview() == settings->getChildViews()[p.section].get();
        });
        ASSERT_NE(it, editors.end()) << p.tag;
        EXPECT_TRUE(SameFrame(*it, p.frame)) << p.tag;
    }
    // "Yes" and "No" of background audio are one choice, the recording row another.
    std::vector<UIGroupButton*> choices;
    for (const auto& view : settings->getChildViews()[2]->subviews()) {
        if (auto* b = dynamic_cast<UIGroupButton*>(view.get())) choices.push_back(b);
    }
    ASSERT_EQ(choices.size(), 4u);
    EXPECT_TRUE(SameFrame(choices[1], CGRectMake(496, 38, 44, 22)));
    EXPECT_EQ(choices[0]->getControlTag(), choices[1]->getControlTag());
    EXPECT_NE(choices[0]->getControlTag(), choices[2]->getControlTag());
}

// Sixteen page buttons, "Main" to "INFO" from the left though made in another order; the pages
// without one light none of them; the arrows wrap.
TEST_F(MrvIPhone678PlusTest, ThePageBarAndThePagesWithoutAButton) {
    Build();
    Show();
    const auto buttons = PageButtons();
    ASSERT_EQ(buttons.size(), 16u);
    std::vector<int> values;
    std::vector<std::pair<double, std::string>> byX;
    for (UIGroupButton* b : buttons) {
        values.push_back(static_cast<int>(b->getButtonValue()));
        byX.emplace_back(b->frame().origin.x, b->getButtonText());
        EXPECT_EQ(b->frame().origin.y, 4);
        EXPECT_EQ(b->frame().size.width, 40);
        EXPECT_EQ(b->superview(), Bar()->getChildViews()[0].get());
    }
    EXPECT_EQ(values, (std::vector<int>{2, 3, 4, 5, 1, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 18}));
    std::sort(byX.begin(), byX.end());
    std::vector<std::string> reading;
    for (const auto& entry : byX) reading.push_back(entry.second);
    EXPECT_EQ(reading, (std::vector<std::string>{"Main", "Arp", "Osc1", "Osc2", "Filt1", "Filt2", "FX", "Amp1", "Amp2",
                                                 "Mod1", "Mod2", "LFO1", "LFO2", "VLFO", "MTRX", "INFO"}));
    // The chooser, the two arrows and the sixteen buttons carry the page command.
    EXPECT_EQ(controller->lists[Index("CPAG")].editors().size(), 19u);

    for (int page : {15, 16, 17, 19, 20}) {
        ShowPage(page);
        EXPECT_EQ(Main()->getSelectedIndex(), page);
        EXPECT_TRUE(LitPageButtons().empty()) << page;
    }
    TapView(*buttons[15]);  // "INFO"
    EXPECT_EQ(Main()->getSelectedIndex(), 18);
    ASSERT_EQ(LitPageButtons().size(), 1u);
    EXPECT_EQ(LitPageButtons()[0]->getButtonText(), "INFO");

    auto* back = dynamic_cast<UIUpDownButton*>(root->subviews()[32].get());
    auto* forward = dynamic_cast<UIUpDownButton*>(root->subviews()[34].get());
    ASSERT_TRUE(back && forward);
    TapView(*buttons[14]);  // "Main"
    EXPECT_EQ(Main()->getSelectedIndex(), 0);
    TapView(*back);
    EXPECT_EQ(Main()->getSelectedIndex(), 20);
    TapView(*forward);
    EXPECT_EQ(Main()->getSelectedIndex(), 0);
}

// The bar swipes between the page bar and the sources; a page chosen while the sources show
// has its button lit when the bar comes back.
TEST_F(MrvIPhone678PlusTest, TheBarSwipesBetweenThePageBarAndTheSources) {
    Build();
    Show();
    UIMultiview* bar = Bar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->getChildViews().size(), 2u);
    EXPECT_EQ(bar->getSelectedIndex(), 0);
    const auto& sources = bar->getChildViews()[1]->subviews();
    ASSERT_EQ(sources.size(), 12u);
    std::vector<int> numbers;
    for (const auto& view : sources) {
        auto* source = dynamic_cast<UIModulationSourceButton*>(view.get());
        ASSERT_NE(source, nullptr);
        numbers.push_back(source->getModulationSourceIndex());
    }
    EXPECT_EQ(numbers, (std::vector<int>{2, 3, 11, 1, 19, 22, 20, 17, 18, 13, 14, 9}));  // "EXPR" made last
    EXPECT_TRUE(SameFrame(sources.back().get(), CGRectMake(426, 3, 56, 23)));

    Slide(*bar, true);
    EXPECT_EQ(bar->getSelectedIndex(), 1);
    ShowPage(7);
    Slide(*bar, false);
    EXPECT_EQ(bar->getSelectedIndex(), 0);
    ASSERT_EQ(LitPageButtons().size(), 1u);
    EXPECT_EQ(LitPageButtons()[0]->getButtonText(), "Amp1");
    Slide(*bar, false);
    EXPECT_EQ(bar->getSelectedIndex(), 1) << "two pages: every swipe switches";
}

// The keyboard's settings: the octave's three controls and both keyboards share one setting,
// "Global" and "Preset" switch the scale's pages, and "EXPAND" shows itself pressed while the
// expanded keyboard is open.
TEST_F(MrvIPhone678PlusTest, TheKeyboardsSettingsAndTheExpandButton) {
    Build();
    Show();
    EXPECT_EQ(controller->lists[Index("KYBO")].editors().size(), 4u);
    for (const char* tag : {"KYBH", "GSCL", "PSCL", "GSKM", "skbm", "MICN", "KYVS"}) {
        const auto& editors = controller->lists[Index(tag)].editors();
        EXPECT_TRUE(std::find(editors.begin(), editors.end(), root->subviews()[0].get()) != editors.end()) << tag;
    }
    UIMultiview* scale = Tabs("_multiViewScale");
    ASSERT_EQ(scale->getChildViews().size(), 2u);
    TapView(*root->subviews()[30]);  // "Preset"
    EXPECT_EQ(scale->getSelectedIndex(), 1);
    TapView(*root->subviews()[29]);  // "Global"
    EXPECT_EQ(scale->getSelectedIndex(), 0);
    EXPECT_EQ(Main()->getSelectedIndex(), 0);

    auto* expand = dynamic_cast<UIPopupDialogButton*>(root->subviews()[31].get());
    ASSERT_NE(expand, nullptr);
    EXPECT_EQ(expand->getText(), "EXPAND");
    EXPECT_EQ(expand->getBackgroundImage(), nullptr);
    auto dialog = Dialog("KeyboardDialog");
    ASSERT_NE(dialog, nullptr);
    window->addSubview(dialog);
    controller->setDialog("KeyboardDialog", dialog.get());
    EXPECT_TRUE(uitest::IsColor(uitest::Render(*expand, 1.0)->pixelAt(3, 12), 0x41, 0x44, 0x41));  // "ButtonOff3"
    TapView(*expand);
    EXPECT_TRUE(expand->getPressed());
    EXPECT_EQ(controller->log().back(), "showDialog: KeyboardDialog 0,0 modeless UIPopupDialogButton NO");
    EXPECT_TRUE(uitest::IsColor(uitest::Render(*expand, 1.0)->pixelAt(3, 12), 0xCD, 0xA5, 0x4B));  // "ButtonOn3"
    TapView(*expand);
    EXPECT_FALSE(expand->getPressed());
    EXPECT_TRUE(uitest::IsColor(uitest::Render(*expand, 1.0)->pixelAt(3, 12), 0x41, 0x44, 0x41));
}

// Browse asks for the browser at the top left corner, the logo area for About at 1, 68.
TEST_F(MrvIPhone678PlusTest, BrowseAndTheLogoAskForTheirDialogs) {
    Build();
    Show();
    TapView(*root->subviews()[17]);
    EXPECT_EQ(controller->log().back(), "showDialog: BrowserDialog 0,0 modeless UIPopupDialogButton NO");
    Tap(CGPointMake(30, 30));
    Tick(0.05);
    DispatchQueue::main().drain();
    EXPECT_EQ(controller->log().back(), "showDialog: AboutDialog 1,68 modeless UIPopupDialogButton NO");
}

// Six dialogs, each built anew on every request, with their titles and closing swipes; every
// other name builds none.
TEST_F(MrvIPhone678PlusTest, ItsSixDialogsAndNoOther) {
    Build();
    ExpectDialogs(
        {{"FileDialog",
          CGRectMake(0, 0, 450, 242),
          9,
          {"_fileNameTextbox", "_fileFolderListbox", "_fileFolderDropdown"}},
         {"ArpDialog", CGRectMake(0, 0, 736, 266), 1, {}},
         {"InterappDialog",
          CGRectMake(0, 0, 184, 32),
          5,
          {"_interappRewindButton", "_interappHostButton", "_interappTransportLabel", "_interappPlayButton",
           "_interappRecordButton"}},
         {"AboutDialog", CGRectMake(0, 0, 732, 344), 2, {"_newsListbox", "_helpButton", "_creditsLabel"}},
         {"BrowserDialog",
          CGRectMake(0, 0, 734, 266),
          4,
          {"_multiViewPopupBrowser", "_presetsListbox", "_presetSearchTextbox"}},
         {"KeyboardDialog", CGRectMake(0, 0, 736, 232), 1, {"_pianoKeys2"}}},
        {"SettingsDialog", "MIDIBanksDialog", "AddAttribute", "AddStyle", "keyboarddialog", "AboutDialog ", ""});
    struct Case {
        const char* name;
        const char* title;
        bool swipes;
    };
    for (const Case& c : std::vector<Case>{{"FileDialog", "Save Preset", true},
                                           {"ArpDialog", "Arpeggiator/Sequencer", false},
                                           {"InterappDialog", "", true},
                                           {"AboutDialog", "About Mirovel v1.3", false},
                                           {"BrowserDialog", "", true},
                                           {"KeyboardDialog", "Expanded Keyboard", false}}) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto dialog = std::dynamic_pointer_cast<UIDialogContainer>(skin->createDialog(c.name, nullptr, true, error));
        ASSERT_NE(dialog, nullptr) << error;
        EXPECT_EQ(dialog->getDialogTitle(), c.title);
        EXPECT_TRUE(dialog->isModal());
        EXPECT_EQ(!dialog->gestureRecognizers().empty(), c.swipes);
    }
    auto arp = Dialog("ArpDialog");
    EXPECT_TRUE(SameFrame(arp->subviews()[0].get(), CGRectMake(13, 32, 717, 228)));
    auto keyboard = Dialog("KeyboardDialog");
    EXPECT_STREQ(keyboard->subviews()[0]->className(), "UIPianoView");
    EXPECT_TRUE(SameFrame(keyboard->subviews()[0].get(), CGRectMake(13, 33, 712, 190)));
    // About: the news and the credits side by side, 36 lines of credits.
    auto about = Dialog("AboutDialog");
    EXPECT_TRUE(SameFrame(about->subviews()[0].get(), CGRectMake(1, 32, 547, 308)));
    EXPECT_TRUE(SameFrame(about->subviews()[1].get(), CGRectMake(550, 32, 176, 308)));
    auto* credits = dynamic_cast<UIMultilineLabel*>(controller->getViewWithName("_creditsLabel").get());
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(credits->getLines().size(), 36u);
    EXPECT_EQ(credits->getLines().front(), "Mirovel iOS v1.3");
}

// The inter-app bar: no header and no close box, its time beyond its right edge, and a host
// button that draws nothing until it is given the host's icon.
TEST_F(MrvIPhone678PlusTest, TheInterAppBarsHostButtonDrawsNothingWithoutAnIcon) {
    Build();
    auto bar = std::dynamic_pointer_cast<UIDialogContainer>(Dialog("InterappDialog"));
    ASSERT_NE(bar, nullptr);
    // On the half-transparent panel.
    double r = 0, g = 0, b = 0, a = 0;
    ASSERT_TRUE(bar->getBackgroundStyle() && bar->getBackgroundStyle()->getBackColor()->getRed(&r, &g, &b, &a));
    EXPECT_DOUBLE_EQ(a, 128 / 255.0);
    EXPECT_EQ(CGRectGetMaxX(bar->getViewWithName("_interappTransportLabel")->frame()), 192);
    auto* host = dynamic_cast<UIPushButton*>(bar->getViewWithName("_interappHostButton").get());
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(SameFrame(host, CGRectMake(5, 4, 24, 24)));
    EXPECT_EQ(host->getBackgroundImage(), nullptr);
    auto Blank = [](UIView& view) {
        CGImageRef picture = uitest::Render(view, 1.0);
        for (int y = 0; y < picture->height(); ++y)
            for (int x = 0; x < picture->width(); ++x)
                if (picture->pixelAt(x, y).a != 0) return false;
        return true;
    };
    EXPECT_TRUE(Blank(*host));
    host->setBackgroundImage(UIImageList::initWithImageName("play.png", false, 2));
    EXPECT_FALSE(Blank(*host));
    // No header: the bar's top right corner, where a close box would be, closes nothing.
    window = std::make_shared<UIWindow>(CGRectMake(0, 0, 736, 414));
    window->addSubview(bar);
    const size_t logged = controller->log().size();
    Tap(CGPointMake(184 - 2 - 10, 2 + 10));
    for (size_t i = logged; i < controller->log().size(); ++i) {
        EXPECT_EQ(controller->log()[i].rfind("closeDialog", 0), std::string::npos) << controller->log()[i];
    }
}

// The browser's three pages behind three header buttons that stand in the order 0, 2, 1; the
// shop's action button is named twice and the later one is found.
TEST_F(MrvIPhone678PlusTest, TheBrowsersPagesAndTheirButtons) {
    Build();
    Show();
    auto dialog = Dialog("BrowserDialog");
    ASSERT_NE(dialog, nullptr);
    window->addSubview(dialog);
    UIMultiview* pages = Tabs("_multiViewPopupBrowser");
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(SameFrame(pages, CGRectMake(4, 36, 720, 220)));
    ASSERT_EQ(pages->getChildViews().size(), 3u);
    const std::vector<size_t> sizes = {14, 16, 12};
    for (size_t i = 0; i < sizes.size(); ++i) EXPECT_EQ(pages->getChildViews()[i]->subviews().size(), sizes[i]) << i;
    const auto& shop = pages->getChildViews()[1]->subviews();
    EXPECT_EQ(controller->getViewWithName("_productActionButton").get(), shop[11].get());
    EXPECT_TRUE(SameFrame(shop[11].get(), CGRectMake(622, 196, 90, 24)));
    EXPECT_TRUE(SameFrame(controller->getViewWithName("_productTagsLabel").get(), CGRectMake(1, 299, 228, 20)));
    EXPECT_TRUE(SameFrame(controller->getViewWithName("_presetsListbox").get(), CGRectMake(484, 25, 235, 194)));

    const auto& views = dialog->subviews();
    auto* library = dynamic_cast<UIGroupButton*>(views[1].get());
    auto* shopButton = dynamic_cast<UIGroupButton*>(views[2].get());
    auto* programs = dynamic_cast<UIGroupButton*>(views[3].get());
    ASSERT_TRUE(library && shopButton && programs);
    EXPECT_EQ(shopButton->getButtonText(), "DravoAudio Shop");
    EXPECT_LT(programs->frame().origin.x, shopButton->frame().origin.x);
    TapView(*programs);
    EXPECT_EQ(pages->getSelectedIndex(), 2);
    TapView(*shopButton);
    EXPECT_EQ(pages->getSelectedIndex(), 1);
    TapView(*library);
    EXPECT_EQ(pages->getSelectedIndex(), 0);
    // No swipe turns the pages.
    EXPECT_TRUE(pages->gestureRecognizers().empty());
}

TEST_F(MrvIPhone678PlusTest, EveryTagResolves) { EXPECT_GT(ExpectSkinTagsResolve(kMrvIPhone678PlusRows), 400); }

TEST_F(MrvIPhone678PlusTest, TheProbeRendersTheWholeSkin) {
    skintest::ExpectProbeRendersSkin("skin MrvIPhone678Plus", 736, 414);
}

// The probe's editor is the instrument unit's: on an iPhone screen of this size it draws its
// view at that size with the unit's own skin for it, never this one, which only the app offers.
class MrvIPhone678PlusProbe : public skintest::IPhoneEditorTest {};

TEST_F(MrvIPhone678PlusProbe, TheUnitsEditorAtThisSizeShowsTheUnitsSkin) {
    const std::string json = skintest::ProbeEditorTree(736, 414, 736, 414, {"png editor.png"});
    EXPECT_NE(json.find("\"skin\": {\"name\": \"MrvIPhone678PlusAU2\""), std::string::npos);
    EXPECT_EQ(json.find("\"name\": \"MrvIPhone678Plus\""), std::string::npos);
    EXPECT_NE(json.find("\"frame\": [0, 0, 736, 414]"), std::string::npos);
}

}  // namespace mrviphone678plustest
