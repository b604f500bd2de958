// The app's blue iPad dialogs as the controller gets them by name: the names the skin knows
// (letter case included), each dialog's size, title, close box, swipe and slides, the close
// box's looks, the views each names for the controller, the matrix sections and their slots,
// the scale pages of the settings, the save dialog's folder, the about dialog's credits and
// the tags they bind.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/CChunkInstance.h"
#include "platform/coregraphics/CGImage.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "platform/uikit/UISwipeGestureRecognizer.h"
#include "skins/SkinRegistry.h"
#include "support/TestSupport.h"
#include "tests/skins/SkinTestSupport.h"
#include "tests/ui/PresetUiTest.h"
#include "ui/framework/CViewRows.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIDropdown.h"
#include "ui/framework/UIFileFolderListbox.h"
#include "ui/framework/UIFolderDropdown.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UIHelpers.h"
#include "ui/framework/UIKWMenu.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIListbox.h"
#include "ui/framework/UIMultilineLabel.h"
#include "ui/framework/UIPopupDialogButton.h"
#include "ui/framework/UIPushButton.h"
#include "ui/framework/UISkinDropdown.h"
#include "ui/framework/UIViewContainer.h"
#include "ui/framework/UIViewRegistry.h"
#include "ui/views/UIModulationSourceDropdown.h"
#include "ui/views/UIPianoView.h"
#include "ui/views/UIPresetEditButton.h"

extern const char kMrvIPadBlueRows[];

// A namespace of the file's own: in a batched build the skins' tables sit side by side.
namespace mrvipadbluedialogstest {

using skintest::All;
using skintest::SkinController;
using skintest::Walk;

// A dialog as the controller asks for it: its name, size and title, and the header it draws.
struct SDialogCase {
    const char* name;
    double width, height;
    const char* title;
    int header, padding;  // header 0: none, and no close box
    bool closesOnSwipe;
};

const SDialogCase kDialogs[] = {
    {"ArpDialog", 1024, 520, "", 24, 4, true},
    {"FileDialog", 450, 300, "Save Preset", 24, 4, true},
    {"KeyboardDialog", 1004, 450, "Expanded Keyboard", 24, 3, false},
    {"InterappDialog", 184, 32, "", 0, 2, true},
    {"AddAttribute", 305, 90, "Add Attribute", 24, 4, true},
    {"AddStyle", 305, 90, "Add Style", 22, 3, true},
    {"ModMatrixDialog", 1020, 240, "Mod Matrix", 24, 4, true},
    {"AttributesDialog", 1020, 266, "Attributes", 24, 4, true},
    {"SettingsDialog", 1020, 346, "Settings", 24, 2, true},
    {"AboutDialog", 1020, 300, "About", 24, 2, true},
    {"MIDIBanksDialog", 515, 435, "MIDI Banks and Programs", 22, 3, true},
};

class MrvIPadBlueDialogsTest : public uitest::PresetUiTest {
protected:
    void SetUp() override {
        PresetUiTest::SetUp();
        testsupport::UsePlatformFoldersBelow(platformRoot);
        controller = std::make_unique<SkinController>(preset.get());
        // Which parameter a control reports is part of what it asks.
        controller->setDescriber([](UIView* view) {
            auto* control = dynamic_cast<UIBaseControl*>(view);
            return std::string(view->className()) +
                   (control != nullptr ? " #" + std::to_string(control->getControlTag()) : "");
        });
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 1024, 768));
        top = std::make_shared<UIView>(CGRectMake(0, 0, 1024, 768));
        window->addSubview(top);
        controller->setTopView(top.get());
        skin = CreateSkin("MrvIPadBlue", controller.get());
        ASSERT_NE(skin, nullptr);
        // As the controller does: the skin's view first, which registers its looks.
        std::string error;
        view = skin->createView(error);
        ASSERT_NE(view, nullptr) << error;
        DispatchQueue::main().drain();
    }
    void TearDown() override {
        dialogs.clear();
        view.reset();
        window.reset();
        top.reset();
        skin.reset();
        controller.reset();
        platform::ResetEnvironmentOverrides();
        PresetUiTest::TearDown();
    }
    int Index(const char* tag) const { return preset->GetParameterIndex(tag); }
    UIDialogContainer& Dialog(const std::string& name, CChunkInstance* group = nullptr) {
        std::string error;
        auto dialog = skin->createDialog(name, group, false, error);
        EXPECT_NE(dialog, nullptr) << name << ": " << error;
        if (!dialog) throw std::runtime_error(error);
        dialogs.push_back(dialog);
        DispatchQueue::main().drain();
        return *dialog;
    }
    // Shown at the point and slid into place.
    UIDialogContainer& Shown(const std::string& name, double x = 0, double y = 0) {
        UIDialogContainer& dialog = Dialog(name);
        dialog.showDialogAtPoint(CGPointMake(x, y));
        Tick(0.5);
        return dialog;
    }
    UIBaseControl* ControlOf(UIView& view, const char* tag) {
        UIBaseControl* found = nullptr;
        Walk(view, [&](UIView& v) {
            auto* control = dynamic_cast<UIBaseControl*>(&v);
            if (control != nullptr && !dynamic_cast<UILabelControl*>(&v) && control->getControlTag() == Index(tag)) {
                found = control;
            }
        });
        return found;
    }
    // The dialogs make their looks from the rows' entries: alike, not the registry's objects.
    static bool SameLook(const UIStylePtr& a, const UIStylePtr& b) {
        if (!a || !b) return a == b;
        auto rgba = [](const UIColorPtr& c) {
            double r = -1, g = -1, bl = -1, al = -1;
            if (c) c->getRed(&r, &g, &bl, &al);
            return std::vector<double>{r, g, bl, al};
        };
        return rgba(a->getBackColor()) == rgba(b->getBackColor()) &&
               rgba(a->getLineColor()) == rgba(b->getLineColor()) &&
               rgba(a->getTextColor()) == rgba(b->getTextColor()) && a->getLineWidth() == b->getLineWidth() &&
               a->getRoundedRectRadius() == b->getRoundedRectRadius() &&
               a->getFont()->pointSize() == b->getFont()->pointSize();
    }
    UIStylePtr Style(const char* name) const {
        const std::any look = controller->getLook("style", name);
        const auto* style = std::any_cast<UIStylePtr>(&look);
        return style != nullptr ? *style : nullptr;
    }
    // The pixel a style's fill paints over a ground: the ground where the fill is transparent.
    static CGPixel Fill(const UIStylePtr& style, const UIStylePtr& ground) {
        double r = 0, g = 0, b = 0, a = 0;
        if (style->getBackColor()) style->getBackColor()->getRed(&r, &g, &b, &a);
        if (a == 0) ground->getBackColor()->getRed(&r, &g, &b, &a);
        auto byte = [](double v) { return static_cast<uint8_t>(v * 255 + 0.5); };
        return CGPixel{byte(r), byte(g), byte(b), 255};
    }
    std::vector<std::string> LogFrom(size_t from) const {
        const auto& log = controller->log();
        return std::vector<std::string>(log.begin() + static_cast<long>(std::min(from, log.size())), log.end());
    }
    size_t Count(const std::string& line) const {
        size_t n = 0;
        for (const std::string& entry : controller->log()) n += entry == line;
        return n;
    }
    void Swipe(CGPoint from, CGPoint to) {
        ASSERT_TRUE(window->touchDown(1, from));
        Tick(0.02);
        ASSERT_TRUE(window->touchMove(1, CGPointMake((from.x + to.x) / 2, (from.y + to.y) / 2)));
        Tick(0.02);
        ASSERT_TRUE(window->touchMove(1, to));
        ASSERT_TRUE(window->touchUp(1, to));
        Tick(0.05);
    }
    // A drag too slow for a swipe: under 40 points in half a second.
    void Drag(CGPoint from, CGPoint to) {
        const int steps = 1 + static_cast<int>(std::hypot(to.x - from.x, to.y - from.y) / 3);
        ASSERT_TRUE(window->touchDown(1, from));
        for (int i = 1; i <= steps; ++i) {
            Tick(0.05);
            ASSERT_TRUE(window->touchMove(
                1, CGPointMake(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps)));
        }
        ASSERT_TRUE(window->touchUp(1, to));
    }
    // A page's slide run to its end, as the controller's timer does.
    void RunSlide(UIMultiview& tabs) {
        for (int steps = 0; steps < 100; ++steps) {
            Tick(1.0 / 30.0);
            if (!tabs.animate()) return;
        }
    }
    void Press(CGPoint at) {
        ASSERT_TRUE(window->touchDown(1, at));
        Tick(0.05);
        ASSERT_TRUE(window->touchUp(1, at));
        Tick(0.05);
    }

    testsupport::TempFolder platformRoot;
    std::unique_ptr<SkinController> controller;
    std::shared_ptr<UIView> top;
    std::unique_ptr<UISkin> skin;
    std::shared_ptr<UIFrame> view;
    std::vector<std::shared_ptr<UIDialogContainer>> dialogs;
};

// Every name of the table builds a dialog of its size and title at 0, 0, a new one on every
// request; a name the skin does not know builds nothing, however near it is.
TEST_F(MrvIPadBlueDialogsTest, TheSkinBuildsItsElevenDialogsByExactNameEachTimeAnew) {
    for (const SDialogCase& c : kDialogs) {
        SCOPED_TRACE(c.name);
        UIDialogContainer& first = Dialog(c.name);
        EXPECT_EQ(first.frame().origin.x, 0);
        EXPECT_EQ(first.frame().origin.y, 0);
        EXPECT_EQ(first.frame().size.width, c.width);
        EXPECT_EQ(first.frame().size.height, c.height);
        EXPECT_EQ(first.getDialogTitle(), c.title);
        EXPECT_FALSE(first.isModal());
        UIDialogContainer& second = Dialog(c.name);
        EXPECT_NE(&first, &second);
        EXPECT_EQ(second.subviews().size(), first.subviews().size());
    }
    std::string error;
    for (const char* unknown :
         {"BrowserDialog", "", "modmatrixdialog", "ARPDIALOG", "Settingsdialog", "AboutDialog ", "MIDIBanks"}) {
        SCOPED_TRACE(unknown);
        const size_t views = controller->log().size();
        EXPECT_EQ(skin->createDialog(unknown, nullptr, false, error), nullptr);
        EXPECT_EQ(controller->log().size(), views) << "nothing is built";
    }
    // Modal when the controller asks so, as the save and MIDI-banks dialogs are opened.
    auto modal = skin->createDialog("FileDialog", nullptr, true, error);
    ASSERT_NE(modal, nullptr) << error;
    EXPECT_TRUE(modal->isModal());
}

// Each dialog slides in from above and out upwards; its close box, where it has one, closes
// it, and an upward swipe closes every dialog but the keyboard's.
TEST_F(MrvIPadBlueDialogsTest, CloseBoxesSwipesAndSlides) {
    for (const SDialogCase& c : kDialogs) {
        SCOPED_TRACE(c.name);
        UIDialogContainer& dialog = Dialog(c.name);
        dialog.showDialogAtPoint(CGPointMake(0, 0));
        EXPECT_EQ(dialog.frame().origin.y, -c.height) << "in from above the top edge";
        Tick(0.5);
        ASSERT_EQ(dialog.frame().origin.y, 0);

        std::vector<int> swipes;
        for (const auto& recognizer : dialog.gestureRecognizers()) {
            if (auto* swipe = dynamic_cast<UISwipeGestureRecognizer*>(recognizer.get()))
                swipes.push_back(swipe->direction());
        }
        EXPECT_EQ(swipes, c.closesOnSwipe ? std::vector<int>{UISwipeGestureRecognizerDirectionUp} : std::vector<int>{});

        // The close box: the header's height square at the top right, padding in.
        const double side = c.header > 0 ? c.header : 20;
        const CGPoint box = CGPointMake(c.width - c.padding - side / 2, c.padding + side / 2);
        const size_t closes = Count("closeDialog: UIDialogContainer");
        Press(box);
        EXPECT_EQ(Count("closeDialog: UIDialogContainer"), closes + (c.header > 0 ? 1 : 0));
        if (c.header == 0) dialog.closeDialog();
        Tick(0.25);
        EXPECT_LT(dialog.frame().origin.y, 0) << "out upwards";
        Tick(0.3);
        EXPECT_EQ(dialog.superview(), nullptr);
    }
}

// The two "Add" dialogs draw their close box the other way round from the others: pressed in
// "DialogButtonOff", released in "DialogButtonOn"; their "Add" button is "DialogButtonOff" at
// rest and "DialogButtonOn" while held.
TEST_F(MrvIPadBlueDialogsTest, TheAddDialogsCloseBoxIsPressedInTheOffLook) {
    const UIStylePtr on = Style("DialogButtonOn"), off = Style("DialogButtonOff"), pressed = Style("ButtonOn");
    ASSERT_TRUE(on && off && pressed);
    struct Case {
        const char* name;
        double width;
        int header, padding;
        UIStylePtr atRest, whilePressed;
    };
    for (const Case& c : std::vector<Case>{{"AddAttribute", 305, 24, 4, on, off},
                                           {"AddStyle", 305, 22, 3, on, off},
                                           {"FileDialog", 450, 24, 4, off, pressed},
                                           {"SettingsDialog", 1020, 24, 2, off, pressed}}) {
        SCOPED_TRACE(c.name);
        UIDialogContainer& dialog = Shown(c.name);
        // A point inside the box's frame and corners, clear of its "X".
        const int x = static_cast<int>(c.width) - c.padding - c.header + 5, y = c.padding + 5;
        auto colourAt = [&] {
            CGImageRef picture = uitest::Render(dialog, 1.0);
            return picture->pixelAt(x, y);
        };
        // A transparent look shows the header's fill.
        auto expected = [&](const UIStylePtr& style) { return Fill(style, Style("Dialog")); };
        EXPECT_EQ(colourAt(), expected(c.atRest));
        ASSERT_TRUE(window->touchDown(1, CGPointMake(x, y)));
        ASSERT_TRUE(dialog.isCloseBoxPressed());
        EXPECT_EQ(colourAt(), expected(c.whilePressed));
        ASSERT_TRUE(window->touchUp(1, CGPointMake(-50, -50)));
        dialog.removeFromSuperview();
    }
    // The body's colour under the transparent look at rest.
    const auto body = std::any_cast<UIColorPtr>(controller->getLook("color", "DialogBackColor"));
    auto ground = std::make_shared<UIStyle>("DejaVu Sans", 0, 10, 0, 1.0f, body, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, 0, false, false, false, 1);
    for (const char* name : {"AddAttribute", "AddStyle"}) {
        SCOPED_TRACE(name);
        UIDialogContainer& dialog = Shown(name, 100, 100);
        auto buttons = All<UIPushButton>(dialog);
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(buttons[0]->getText(), "Add");
        const CGRect b = buttons[0]->frame();
        const int x = static_cast<int>(b.origin.x) + 5, y = static_cast<int>(b.origin.y) + 5;
        EXPECT_EQ(uitest::Render(dialog, 1.0)->pixelAt(x, y), Fill(off, ground));
        ASSERT_TRUE(window->touchDown(1, CGPointMake(100 + x, 100 + y)));
        EXPECT_EQ(uitest::Render(dialog, 1.0)->pixelAt(x, y), Fill(on, ground));
        ASSERT_TRUE(window->touchUp(1, CGPointMake(100 + x, 100 + y)));
        dialog.removeFromSuperview();
    }
}

// What each dialog names for the controller, which looks those views up when it opens it: in
// the dialog's own table and the controller's, each of the class the controller drives.
TEST_F(MrvIPadBlueDialogsTest, EachDialogNamesTheViewsTheControllerDrives) {
    const std::map<std::string, std::map<std::string, std::string>> named = {
        {"InterappDialog",
         {{"_interappRewindButton", "UIPushButton"},
          {"_interappHostButton", "UIPushButton"},
          {"_interappTransportLabel", "UILabelControl"},
          {"_interappPlayButton", "UITwoStateButton"},
          {"_interappRecordButton", "UITwoStateButton"}}},
        {"AddAttribute", {{"_attributeTextbox", "UITextboxControl"}}},
        {"AddStyle", {{"_styleTextbox", "UITextboxControl"}}},
        {"KeyboardDialog", {{"_pianoKeys2", "UIPianoView"}, {"_pianoKeys3", "UIPianoView"}}},
        {"FileDialog",
         {{"_fileNameTextbox", "UITextboxControl"},
          {"_fileFolderListbox", "UIFileFolderListbox"},
          {"_fileFolderDropdown", "UIFolderDropdown"}}},
        {"SettingsDialog",
         {{"_midiInputDevicesListbox", "UIListbox"},
          {"_tempoTextbox", "UITempoTextboxControl"},
          {"_btnRecordAudio", "UITwoStateButton"},
          {"_btnBackgroundAudio", "UITwoStateButton"},
          {"_multiViewMVSCALESET", "UIMultiview"},
          {"_skindropdown", "UISkinDropdown"}}},
        {"AttributesDialog",
         {{"_presetDescriptionTextbox", "UITextboxControl"},
          {"_instrumentTypeListbox", "UITreeView"},
          {"_attributesListbox", "UIListbox"},
          {"_authorNameTextbox", "UITextboxControl"},
          {"_bankNameTextbox", "UITextboxControl"},
          {"_companyNameTextbox", "UITextboxControl"}}},
        {"AboutDialog",
         {{"_creditsLabel", "UIMultilineLabel"}, {"_newsListbox", "UIListbox"}, {"_helpButton", "UIPushButton"}}},
        {"MIDIBanksDialog",
         {{"_midiBankNameTextbox", "UITextboxControl"},
          {"_midiBanksListbox", "UIListbox"},
          {"_midiProgramsListbox", "UIListbox"}}},
        {"ArpDialog", {}},
        {"ModMatrixDialog", {}},
    };
    for (const auto& [name, views] : named) {
        SCOPED_TRACE(name);
        const size_t before = controller->named.size();
        UIDialogContainer& dialog = Dialog(name);
        // Nothing beyond them: a stray name would take a view of the main tree from the controller.
        std::set<std::string> registered(controller->named.begin() + static_cast<long>(before),
                                         controller->named.end());
        std::set<std::string> expected;
        for (const auto& [viewName, className] : views) {
            expected.insert(viewName);
            UIViewPtr own = dialog.getViewWithName(viewName);
            ASSERT_NE(own, nullptr) << viewName;
            EXPECT_EQ(own->className(), className) << viewName;
            EXPECT_EQ(controller->getViewWithName(viewName), own) << viewName;
        }
        EXPECT_EQ(registered, expected);
    }
}

// The matrix: three pages of four sections at a pitch of 252 points, each section its two
// slots, one source and one via for both; the fourth section is 10 points wider and the last
// page's "Targets" label is left-aligned.
TEST_F(MrvIPadBlueDialogsTest, TheMatrixSectionsHoldTheirTwoSlotsOnThreePages) {
    UIDialogContainer& dialog = Dialog("ModMatrixDialog");
    ASSERT_EQ(dialog.subviews().size(), 1u);
    UIView& content = *dialog.subviews()[0];
    EXPECT_EQ(content.frame().size.width, 1020);
    ASSERT_EQ(content.subviews().size(), 1u);
    auto* pages = dynamic_cast<UIMultiview*>(content.subviews()[0].get());
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->frame().origin.x, 2);
    EXPECT_EQ(pages->frame().origin.y, 26);
    ASSERT_EQ(pages->getChildViews().size(), 3u);
    EXPECT_EQ(pages->getSelectedIndex(), 0);
    const UIStylePtr sectionStyle = Style("SectionModMatrix");
    ASSERT_NE(sectionStyle, nullptr);
    for (int section = 1; section <= 12; ++section) {
        SCOPED_TRACE(section);
        const int page = (section - 1) / 4, column = (section - 1) % 4;
        UIViewContainer& pageView = *pages->getChildViews()[static_cast<size_t>(page)];
        EXPECT_EQ(pageView.frame().size.width, 1010);
        EXPECT_EQ(pageView.frame().size.height, 200);
        ASSERT_EQ(pageView.subviews().size(), 4u);
        auto* box = dynamic_cast<UIViewContainer*>(pageView.subviews()[static_cast<size_t>(column)].get());
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(SameLook(box->getBackgroundStyle(), sectionStyle));
        EXPECT_FALSE(SameLook(box->getBackgroundStyle(), Style("Section3")));
        EXPECT_EQ(box->frame().origin.x, 3 + 252 * column);
        EXPECT_EQ(CGRectGetMaxX(box->frame()), column == 3 ? 1009 : 243 + 252 * column);
        EXPECT_EQ(CGRectGetMaxY(box->frame()), 195);

        const char a = static_cast<char>('C' + 2 * (section - 1)), b = static_cast<char>(a + 1);
        auto tag = [](const char* kind, char slot) { return std::string(kind) + slot; };
        std::set<int> bound, expected;
        Walk(*box, [&](UIView& v) {
            auto* control = dynamic_cast<UIBaseControl*>(&v);
            if (control != nullptr && !dynamic_cast<UILabelControl*>(&v)) bound.insert(control->getControlTag());
        });
        for (const std::string& t : {tag("MMS", a), tag("MMX", a), tag("MMA", a), tag("MMP", a), tag("MMT", a),
                                     tag("MMA", b), tag("MMP", b), tag("MMT", b)}) {
            expected.insert(Index(t.c_str()));
        }
        EXPECT_EQ(bound, expected);
        // A choice of source or via is written to the parameter after the dropdown's own too,
        // which must be the second slot's.
        auto sources = All<UIModulationSourceDropdown>(*box);
        ASSERT_EQ(sources.size(), 2u);
        EXPECT_EQ(sources[0]->getControlTag() + 1, Index(tag("MMS", b).c_str()));
        EXPECT_EQ(sources[1]->getControlTag() + 1, Index(tag("MMX", b).c_str()));

        auto labels = All<UILabelControl>(*box);
        ASSERT_EQ(labels.size(), 4u);
        char number[3];
        std::snprintf(number, sizeof number, "%02d", section);
        EXPECT_EQ(labels[2]->getText(), number);
        EXPECT_EQ(labels[3]->getText(), "Targets");
        EXPECT_TRUE(SameLook(labels[3]->backgroundStyle(), Style(page == 2 ? "ParameterLeft" : "Parameter1")));
        EXPECT_FALSE(SameLook(labels[3]->backgroundStyle(), Style(page == 2 ? "Parameter1" : "ParameterLeft")));
        // The lower target sits a point lower in the second section; the fourth's are wider.
        UIBaseControl* lower = ControlOf(*box, tag("MMP", b).c_str());
        ASSERT_NE(lower, nullptr);
        EXPECT_EQ(lower->frame().origin.y, column == 1 ? 145 : 144);
        EXPECT_EQ(lower->frame().size.width, column == 3 ? 171 : 161);
        EXPECT_EQ(ControlOf(*box, tag("MMT", b).c_str())->frame().origin.x, column == 3 ? 217 : 207);
    }
}

// The matrix opens on its first page; a swipe wraps around its pages, and an upward one closes.
TEST_F(MrvIPadBlueDialogsTest, TheMatrixPagesWrapUnderASwipeAndAnUpwardSwipeCloses) {
    UIDialogContainer& dialog = Shown("ModMatrixDialog", 0, 265);
    auto* pages = All<UIMultiview>(dialog).front();
    ASSERT_EQ(pages->getSelectedIndex(), 0);
    // Over the first section's background, left of its dropdowns' reach.
    const double y = 265 + 26 + 5 + 185;
    Swipe(CGPointMake(600, y), CGPointMake(300, y));
    RunSlide(*pages);
    EXPECT_EQ(pages->getSelectedIndex(), 1) << "a left swipe shows the next page";
    pages->setSelectedIndex(2);
    Swipe(CGPointMake(600, y), CGPointMake(300, y));
    RunSlide(*pages);
    EXPECT_EQ(pages->getSelectedIndex(), 0) << "and wraps from the last";
    Swipe(CGPointMake(300, y), CGPointMake(600, y));
    RunSlide(*pages);
    EXPECT_EQ(pages->getSelectedIndex(), 2) << "a right swipe on the first shows the last";
    const size_t closes = Count("closeDialog: UIDialogContainer");
    Swipe(CGPointMake(500, 265 + 230), CGPointMake(500, 265 + 20));
    EXPECT_EQ(Count("closeDialog: UIDialogContainer"), closes + 1);
}

// A source or via chosen in a section goes to both of its slots.
TEST_F(MrvIPadBlueDialogsTest, ASectionsSourceAndViaGoToBothOfItsSlots) {
    UIDialogContainer& dialog = Shown("ModMatrixDialog", 0, 265);
    for (const char* first : {"MMSC", "MMXC"}) {
        SCOPED_TRACE(first);
        auto* source = dynamic_cast<UIModulationSourceDropdown*>(ControlOf(dialog, first));
        ASSERT_NE(source, nullptr);
        source->populateMenuItems();
        UIKWMenu* menu = source->getMenu();
        ASSERT_NE(menu, nullptr);
        int id = -1;
        for (const SMenuItem& item : menu->menuItems()) {
            if (item.type == SMenuItem::kItem && item.id > 0 && id < 0) id = item.id;
        }
        ASSERT_GT(id, 0);
        ASSERT_TRUE(menu->findMenuItemWithId(id, false));
        const size_t start = controller->log().size();
        source->updateValueFromMenu(menu);
        std::vector<std::string> changed;
        for (const std::string& line : LogFrom(start)) {
            if (line.rfind("onControlValueChanged: ", 0) == 0) changed.push_back(line);
        }
        const std::string second = first[2] == 'S' ? "MMSD" : "MMXD";
        const std::string value = " " + std::to_string(id);
        EXPECT_EQ(changed, (std::vector<std::string>{"onControlValueChanged: UIModulationSourceDropdown #" +
                                                         std::to_string(Index(first)) + value,
                                                     "onControlValueChanged: UIModulationSourceDropdown #" +
                                                         std::to_string(Index(second.c_str())) + value}));
    }
}

// The transport bar: no header and no close box, its time label starting at "00:00" and
// reaching beyond the bar's right edge, its host button without a picture until it opens.
TEST_F(MrvIPadBlueDialogsTest, TheTransportBarsTimeReachesBeyondItsRightEdge) {
    UIDialogContainer& bar = Dialog("InterappDialog");
    auto* time = dynamic_cast<UILabelControl*>(bar.getViewWithName("_interappTransportLabel").get());
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->getText(), "00:00");
    EXPECT_EQ(CGRectGetMaxX(time->frame()), 192);
    EXPECT_GT(CGRectGetMaxX(time->frame()), bar.frame().size.width);
    auto* host = dynamic_cast<UIBaseView*>(bar.getViewWithName("_interappHostButton").get());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->getBackgroundImage(), nullptr);
    // Left to right: host, rewind, play, record, time.
    std::vector<std::string> order;
    std::vector<std::pair<double, std::string>> byX;
    for (const auto& view : bar.subviews()) {
        byX.emplace_back(view->frame().origin.x, dynamic_cast<UIBaseView*>(view.get())->getViewName());
    }
    std::sort(byX.begin(), byX.end());
    for (const auto& entry : byX) order.push_back(entry.second);
    EXPECT_EQ(order, (std::vector<std::string>{"_interappHostButton", "_interappRewindButton", "_interappPlayButton",
                                               "_interappRecordButton", "_interappTransportLabel"}));
}

// The arpeggiator dialog draws no title; its preset button edits the arpeggiator whatever group
// the dialog was asked for, and the grid binds its seventeen tags.
TEST_F(MrvIPadBlueDialogsTest, TheArpeggiatorsPresetButtonAlwaysEditsTheArpeggiator) {
    CChunkInstance* rootGroup = preset->GetChunkInstance(nullptr);
    ASSERT_NE(rootGroup, nullptr);
    CChunkInstance* arpeggiator = rootGroup->GetSubChunk("ar");
    ASSERT_NE(arpeggiator, nullptr);
    for (CChunkInstance* group : {static_cast<CChunkInstance*>(nullptr), rootGroup}) {
        UIDialogContainer& dialog = Dialog("ArpDialog", group);
        EXPECT_TRUE(dialog.getDialogTitle().empty());
        auto buttons = All<UIPresetEditButton>(dialog);
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(buttons[0]->getParameterGroup(), arpeggiator);
        auto grids = All<UIBaseControl>(dialog);
        std::set<std::string> classes;
        for (UIBaseControl* control : grids) {
            if (control->getNumberOfTags() == 17) classes.insert(control->className());
        }
        EXPECT_EQ(classes, std::set<std::string>{"UIArpeggiatorView"});
        // The seven tags the grid shares with the dialog's own controls are one parameter each.
        for (const char* shared : {"arbp", "arsw", "ardr", "arvl", "arns", "armd", "arvm"}) {
            EXPECT_NE(ControlOf(dialog, shared), nullptr) << shared;
        }
    }
}

// Two keyboards at full width, the lower made first; a swipe does not close the dialog.
TEST_F(MrvIPadBlueDialogsTest, TheKeyboardDialogHasTwoKeyboardsAndNoCloseSwipe) {
    UIDialogContainer& dialog = Shown("KeyboardDialog", 0, 71);
    auto keys = All<UIPianoView>(dialog);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(dialog.getViewWithName("_pianoKeys2").get(), keys[0]);
    EXPECT_EQ(dialog.getViewWithName("_pianoKeys3").get(), keys[1]);
    EXPECT_EQ(keys[0]->frame().origin.x, 8);
    EXPECT_EQ(keys[0]->frame().origin.y, 243);
    EXPECT_EQ(keys[1]->frame().origin.x, 9);
    EXPECT_EQ(keys[1]->frame().origin.y, 32);
    for (UIPianoView* piano : keys) {
        EXPECT_EQ(piano->frame().size.width, 990);
        EXPECT_EQ(piano->frame().size.height, 200);
    }
    const size_t closes = Count("closeDialog: UIDialogContainer");
    Swipe(CGPointMake(500, 71 + 30), CGPointMake(500, 71 + 2));
    Swipe(CGPointMake(900, 71 + 20), CGPointMake(100, 71 + 20));
    EXPECT_EQ(Count("closeDialog: UIDialogContainer"), closes);
    EXPECT_NE(dialog.superview(), nullptr);
}

// The save dialog lists the presets of the app-group container's "Presets" folder with the
// extension "tvpr" exactly, and offers its sub-folders as banks; an empty folder offers none.
TEST_F(MrvIPadBlueDialogsTest, TheSaveDialogListsTvprFilesAndOffersSubFoldersAsBanks) {
    const std::string presets = UIHelpers::getSharedDocumentsFolder() + "/Presets";
    std::filesystem::create_directories(presets);
    {
        UIDialogContainer& empty = Dialog("FileDialog");
        auto* list = dynamic_cast<UIFileFolderListbox*>(empty.getViewWithName("_fileFolderListbox").get());
        auto* banks = dynamic_cast<UIFolderDropdown*>(empty.getViewWithName("_fileFolderDropdown").get());
        ASSERT_TRUE(list != nullptr && banks != nullptr);
        EXPECT_EQ(list->getDirectory(), presets);
        EXPECT_EQ(list->numberOfItems(), 0);
        EXPECT_TRUE(banks->getFolders().empty());
    }
    std::filesystem::create_directories(presets + "/Bass");
    for (const char* file : {"a.tvpr", "b.TVPR", "c.Tvpr", "d.wav", "e.tvpr.bak"}) {
        testsupport::WriteTextFile(presets + "/" + file, "x");
    }
    UIDialogContainer& dialog = Dialog("FileDialog");
    auto* list = dynamic_cast<UIFileFolderListbox*>(dialog.getViewWithName("_fileFolderListbox").get());
    auto* banks = dynamic_cast<UIFolderDropdown*>(dialog.getViewWithName("_fileFolderDropdown").get());
    ASSERT_TRUE(list != nullptr && banks != nullptr);
    ASSERT_EQ(list->numberOfItems(), 1);
    EXPECT_STREQ(list->getItemTextAtIndex(0), "a.tvpr");
    EXPECT_EQ(banks->getFolders(), std::vector<std::string>{"Bass"});
}

// The settings: the content starts inside the header and ends 40 points above the bottom; of
// the scale settings the global page shows, the "Preset" button shows the preset's in the same
// places, and neither button is bound to a parameter.
TEST_F(MrvIPadBlueDialogsTest, TheSettingsScalePagesSwitchOnButtonsBoundToNoParameter) {
    UIDialogContainer& dialog = Shown("SettingsDialog", 0, 200);
    ASSERT_EQ(dialog.subviews().size(), 1u);
    const CGRect content = dialog.subviews()[0]->frame();
    EXPECT_EQ(content.origin.y, 20);
    EXPECT_EQ(CGRectGetMaxY(content), 306);
    auto* scales = dynamic_cast<UIMultiview*>(dialog.getViewWithName("_multiViewMVSCALESET").get());
    ASSERT_NE(scales, nullptr);
    ASSERT_EQ(scales->getChildViews().size(), 2u);
    EXPECT_EQ(scales->getSelectedIndex(), 0);
    auto tagsOf = [&](UIView& page) {
        std::map<int, CGRect> frames;
        for (const auto& view : page.subviews()) {
            if (auto* control = dynamic_cast<UIBaseControl*>(view.get()))
                frames[control->getControlTag()] = view->frame();
        }
        return frames;
    };
    const auto global = tagsOf(*scales->getChildViews()[0]), own = tagsOf(*scales->getChildViews()[1]);
    ASSERT_EQ(global.size(), 2u);
    ASSERT_EQ(own.size(), 2u);
    EXPECT_TRUE(CGRectEqualToRect(global.at(Index("GSCL")), own.at(Index("PSCL"))));
    EXPECT_TRUE(CGRectEqualToRect(global.at(Index("GSKM")), own.at(Index("skbm"))));
    EXPECT_EQ(scales->getChildViews()[0]->superview(), scales);
    EXPECT_EQ(scales->getChildViews()[1]->superview(), nullptr);

    auto buttons = All<UIGroupButton>(dialog);
    ASSERT_EQ(buttons.size(), 2u);
    for (UIGroupButton* button : buttons) EXPECT_LT(button->getControlTag(), 0) << button->getButtonText();
    const size_t start = controller->log().size();
    const CGRect preset = buttons[1]->convertRect(buttons[1]->bounds(), nullptr);
    Press(CGPointMake(CGRectGetMidX(preset), CGRectGetMidY(preset)));
    EXPECT_EQ(scales->getSelectedIndex(), 1);
    for (const std::string& line : LogFrom(start)) {
        if (line.find("UIGroupButton #") != std::string::npos) {
            EXPECT_NE(line.find("UIGroupButton #-1"), std::string::npos) << line;
        }
    }

    auto* skins = dynamic_cast<UISkinDropdown*>(dialog.getViewWithName("_skindropdown").get());
    ASSERT_NE(skins, nullptr);
    EXPECT_EQ(skins->getControlTag(), Index("GSKN"));
}

// The about dialog has no back colour: between its header and its ground the dialog's own look
// shows. Its 36 credit lines scroll no further than the last one reaching the label's bottom.
TEST_F(MrvIPadBlueDialogsTest, TheAboutDialogHasNoBackColourAndItsCreditsScrollToTheirEnd) {
    UIDialogContainer& dialog = Shown("AboutDialog", 0, 225);
    CGImageRef picture = uitest::Render(dialog, 1.0);
    EXPECT_EQ(picture->pixelAt(100, 28), Fill(Style("Dialog"), Style("Dialog")));

    auto* credits = dynamic_cast<UIMultilineLabel*>(dialog.getViewWithName("_creditsLabel").get());
    ASSERT_NE(credits, nullptr);
    const std::vector<std::string> lines = credits->getLines();
    ASSERT_EQ(lines.size(), 36u);
    EXPECT_EQ(lines[0], "Mirovel iOS v1.3");
    EXPECT_EQ(lines[1], "");
    for (size_t heading : {2, 5, 9, 14}) {
        EXPECT_EQ(lines[heading].back(), ' ') << lines[heading];
        EXPECT_EQ(lines[heading][lines[heading].size() - 2], ':') << lines[heading];
    }
    EXPECT_TRUE(credits->getCanScroll());
    const CGRect label = credits->convertRect(credits->bounds(), nullptr);
    const int visible = 230 - 2 * static_cast<int>(Style("ParameterCenterSmall")->getLineWidth());
    for (int i = 0; i < 4; ++i) {
        Drag(CGPointMake(CGRectGetMidX(label), CGRectGetMaxY(label) - 5),
             CGPointMake(CGRectGetMidX(label), label.origin.y + 5));
        Tick(2.0);
    }
    EXPECT_EQ(credits->getTopOffset(), visible - 36 * 18) << "line 36 at the bottom, no further";
    EXPECT_NE(dialog.superview(), nullptr) << "a slow drag is no closing swipe";
}

// The attributes dialog's "add" button opens "Add Attribute" at 696, 470 and, pressed again
// while it is open, closes it.
TEST_F(MrvIPadBlueDialogsTest, TheAddButtonOpensAddAttributeBesideTheLists) {
    UIDialogContainer& dialog = Shown("AttributesDialog", 0, 250);
    auto buttons = All<UIPopupDialogButton>(dialog);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->getDialogName(), "AddAttribute");
    const size_t start = controller->log().size();
    const CGRect add = buttons[0]->convertRect(buttons[0]->bounds(), nullptr);
    Press(CGPointMake(CGRectGetMidX(add), CGRectGetMidY(add)));
    const auto log = LogFrom(start);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().rfind("showDialog: AddAttribute 696,470 modeless UIPopupDialogButton", 0), 0u) << log.front();
}

// Every tag the dialogs bind names a parameter or command of the metadata.
TEST_F(MrvIPadBlueDialogsTest, EveryTagTheDialogsBindResolves) {
    CViewRows rows;
    std::string error;
    rows.SetIncludeResolver([](const std::string& name, std::string& included, std::string& from) {
        return UIViewRegistry::shared().findRows(name, included, from);
    });
    ASSERT_TRUE(skintest::ParseSkinRows(rows, kMrvIPadBlueRows, error)) << error;
    int dialogsSeen = 0, tags = 0;
    std::function<void(const std::vector<SViewRow>&)> check = [&](const std::vector<SViewRow>& list) {
        for (const SViewRow& row : list) {
            if (const std::string* tag = row.arg("tag"); tag != nullptr && !tag->empty()) {
                ++tags;
                EXPECT_GE(Index(tag->c_str()), 0) << *tag << " at " << row.where();
            }
            check(row.children);
        }
    };
    for (const SViewRow& row : rows.Rows()) {
        if (row.word != "dialog") continue;
        ++dialogsSeen;
        check(row.children);
    }
    EXPECT_EQ(dialogsSeen, 11);
    EXPECT_GT(tags, 150);
}

}  // namespace mrvipadbluedialogstest
