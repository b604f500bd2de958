// The instrument unit's short iPhone editor: its identity and its registrations exactly as
// named, the page area with its one page and the 21 pages that only the page selector reaches,
// the pages that repeat others under other tags, the settings' unnamed scale tab view, the four
// dialogs and only those, and the editor's fit rule that picks it on an iPhone.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/PlatformEnvironment.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "skins/SkinRegistry.h"
#include "support/TestSupport.h"
#include "tests/skins/SkinArtCheck.h"
#include "tests/skins/SkinFamilies.h"
#include "tests/skins/SkinTestSupport.h"
#include "tools/ui/CUiProbe.h"
#include "ui/framework/CViewRows.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIDropdown.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultilineLabel.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIPopupDialogButton.h"
#include "ui/framework/UIStyle.h"
#include "ui/framework/UITwoStateButton.h"
#include "ui/framework/UIUpDownButton.h"
#include "ui/framework/UIViewContainer.h"

extern const char kMrvIPhone678AURows[];

// A namespace of the file's own: in a batched build the skins' tables sit side by side.
namespace mrviphone678autest {

using skintest::SkinController;
using skintest::Walk;

// Its names by kind: its family's palette and its own, from the table of skins (SkinFamilies.h).
const std::vector<std::string> kColors = skintest::RegisteredNames("MrvIPhone678AU", "color");
const std::vector<std::string> kImages = skintest::RegisteredNames("MrvIPhone678AU", "image");
const std::vector<std::string> kStyles = skintest::RegisteredNames("MrvIPhone678AU", "style");

class MrvIPhone678AUTest : public skintest::SkinFixture<SkinController> {
protected:
    MrvIPhone678AUTest() : SkinFixture("MrvIPhone678AU") {}
    UIMultiview* Main() const { return Tabs("_multiViewMVMAIN"); }
    // The views of a page of the main tab view, in creation order.
    const std::vector<UIViewPtr>& PageViews(int page) const { return Main()->getChildViews().at(page)->subviews(); }
    template <typename T>
    std::vector<T*> EditorsOf(const char* tag) {
        std::vector<T*> found;
        for (UIView* v : controller->lists[Index(tag)].editors()) {
            if (auto* t = dynamic_cast<T*>(v)) found.push_back(t);
        }
        return found;
    }
};

TEST_F(MrvIPhone678AUTest, IdentityAndEveryRegistrationAsWritten) {
    skintest::ExpectSkinIdentity(*skin, "MrvIPhone678AU", 667, 202, {false, false, true});
    EXPECT_TRUE(controller->registry.empty());
    Build();
    ASSERT_EQ(kColors.size(), 55u);
    ASSERT_EQ(kImages.size(), 27u);
    ASSERT_EQ(kStyles.size(), 61u);
    EXPECT_EQ(controller->registry["color"], skintest::Sorted(kColors));
    EXPECT_EQ(controller->registry["image"], skintest::Sorted(kImages));
    EXPECT_EQ(controller->registry["style"], skintest::Sorted(kStyles));

    // A name stands in one registry only, blanks and case included.
    skintest::ExpectLookups(*controller, {{"color", "LineColor", true},
                                          {"style", "LineColor", false},
                                          {"style", "Line", true},
                                          {"color", "Line", false},
                                          {"style", "osc view", true},
                                          {"style", "Osc View", false},
                                          {"style", "FX Label", true},
                                          {"style", "Parameter1 New Copy", true},
                                          {"style", "Parameter1", false},
                                          {"style", "ParameterCenterSmall New Copy", true},
                                          {"style", "ListboxFavouritetem", true},
                                          {"style", "ListboxFavouritetem New Copy", false},
                                          {"style", "Section Label2", true},
                                          {"color", "DialogBackColorLight", false},
                                          {"image", "mrv_iphone8au_background", true},
                                          {"image", "2_knob_big", false}});
    // Entries alike under two names stay two entries.
    EXPECT_NE(Look<UIStyle>("style", "ParameterCenter"), Look<UIStyle>("style", "ParameterLeft2"));
    EXPECT_NE(Look<UIColor>("color", "WaveformLineColor"), Look<UIColor>("color", "EnvelopeLineColor"));

    struct Strip {
        const char* name;
        int frames;
    };
    for (const Strip& s : std::vector<Strip>{{"knob_vol", 128},
                                             {"knob_big", 128},
                                             {"knob_small", 128},
                                             {"vumeter", 48},
                                             {"btn_arp_rec", 3},
                                             {"btn_fx_bypass", 2},
                                             {"btn_lfo_2", 2},
                                             {"fader", 1},
                                             {"zoom", 1},
                                             {"mrv_iphone8au_background", 1}}) {
        skintest::ExpectStrip(*controller, s.name, std::string(s.name) + ".png", s.frames);
    }
    skintest::ExpectColour(*controller, "SkinBankColor", 220, 220, 220, 255);
    skintest::ExpectColour(*controller, "ArpStepVolumeForeColor", 165, 135, 65, 128);
    skintest::ExpectColour(*controller, "WaveformGridColor", 169, 169, 169, 32);
    skintest::ExpectColour(*controller, "VolumeMeterBackColor", 255, 255, 255, 0);
    skintest::ExpectColour(*controller, "PianoKeyHighlighted", 255, 165, 0, 128);
}

// Building again registers every entry anew: one entry a name, the second build's.
TEST_F(MrvIPhone678AUTest, ASecondBuildReplacesEveryEntry) {
    Build();
    const auto style = Look<UIStyle>("style", "Combobox");
    const auto strip = Look<UIImageStripLook>("image", "knob_big");
    Build();
    EXPECT_NE(Look<UIStyle>("style", "Combobox"), style);
    EXPECT_NE(Look<UIImageStripLook>("image", "knob_big"), strip);
    EXPECT_EQ(controller->registry["style"].size(), kStyles.size());
}

// The header above the page area; the page area has one page that holds the main tab view.
TEST_F(MrvIPhone678AUTest, TheRootTheHeaderAndThePageArea) {
    Build();
    EXPECT_TRUE(CGRectEqualToRect(root->frame(), CGRectMake(0, 0, 667, 202)));
    const auto& children = root->subviews();
    ASSERT_EQ(children.size(), 17u);
    UIMultiview* browser = Tabs("_multiViewMVBROWSER");
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(children[2].get(), browser);  // above undo and redo, below the rest of the header
    EXPECT_TRUE(CGRectEqualToRect(browser->frame(), CGRectMake(0, 68, 667, 134)));
    ASSERT_EQ(browser->getChildViews().size(), 1u);
    browser->setSelectedIndex(2);  // a page it does not have: it keeps its page
    EXPECT_EQ(browser->getSelectedIndex(), 0);
    ASSERT_NE(Main(), nullptr);
    EXPECT_EQ(Main()->superview(), browser->getChildViews()[0].get());
    ASSERT_EQ(Main()->getChildViews().size(), 21u);
    for (const auto& page : Main()->getChildViews())
        EXPECT_TRUE(CGRectEqualToRect(page->frame(), CGRectMake(0, 0, 667, 134)));
    UIMultiview* header = Tabs("_multiViewHeader");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->getChildViews().size(), 2u);
    for (const char* name :
         {"_undoButton", "_redoButton", "_saveButton", "_volumeMeterLeft", "_volumeMeterRight", "_presetNameDropdown",
          "_cpuLabel", "_voicesLabel", "_tooltipParameterName", "_tooltipParameterValue", "_routingView",
          "_multiViewEffects", "_multiViewMVDISTEQ", "_multiViewMVSETTINGS", "_authorNameTextbox",
          "_presetDescriptionTextbox", "_instrumentTypeListbox", "_attributesListbox", "_stylesListbox"}) {
        EXPECT_NE(controller->getViewWithName(name), nullptr) << name;
    }
    // The About area: no image, no styles, over the background's corner.
    auto* about = dynamic_cast<UIPopupDialogButton*>(children[13].get());
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(CGRectEqualToRect(about->frame(), CGRectMake(6, 6, 50, 50)));
}

// Only the page selector links to the main tab view, one page an entry; its step buttons move it,
// and the selector and the page follow, also to page 19, which nothing else shows.
TEST_F(MrvIPhone678AUTest, OnlyThePageSelectorShowsThePages) {
    Build();
    Show();
    const std::vector<UIDropdown*> selectors = EditorsOf<UIDropdown>("CPAG");
    ASSERT_EQ(selectors.size(), 1u);
    ASSERT_FALSE(Main()->getButtons().empty());
    for (const SMultiViewButtonInfo& link : Main()->getButtons()) {
        EXPECT_EQ(link.pButton, selectors[0]);
        EXPECT_EQ(link.buttonIndex, link.viewIndex);
    }
    EXPECT_EQ(Main()->getButtons().size(), 21u);
    Walk(*root, [&](UIView& v) {
        if (auto* b = dynamic_cast<UIGroupButton*>(&v)) {
            EXPECT_NE(b->getMultiView(), Main());
        }
    });
    std::vector<UIUpDownButton*> steps = EditorsOf<UIUpDownButton>("CPAG");
    ASSERT_EQ(steps.size(), 2u);
    std::sort(steps.begin(), steps.end(),
              [](UIView* a, UIView* b) { return a->frame().origin.x < b->frame().origin.x; });
    EXPECT_EQ(Main()->getSelectedIndex(), 0);
    for (int page = 1; page <= 20; ++page) {
        TapView(*steps[1]);
        EXPECT_EQ(selectors[0]->getControlValue(), page);
        EXPECT_EQ(Main()->getSelectedIndex(), page);
    }
    TapView(*steps[0]);
    EXPECT_EQ(Main()->getSelectedIndex(), 19);
}

// Every tag the rows bind is one of the preset's parameters or the editor's commands.
TEST(MrvIPhone678AURows, EveryTagResolvesAndEveryStripIsDrawn) {
    CViewRows rows;
    std::string error;
    ASSERT_TRUE(skintest::ParseSkinRows(rows, kMrvIPhone678AURows, error)) << error;
    EXPECT_EQ(skintest::CheckStripsInArtManifest(rows.Rows()), 27);
}

TEST_F(MrvIPhone678AUTest, EveryBoundTagResolves) {
    const int tags = skintest::ExpectEveryTagResolves(kMrvIPhone678AURows, *preset);
    EXPECT_GT(tags, 450);
    Build();
    // Tags the rows name that the metadata does not know would bind to nothing.
    for (const char* tag : {"vcpl", "o2w1", "f2bp", "MMS7", "MMA5", "e4et", "v3w1", "MMTZ", "PATT", "GSKM", "skbm",
                            "PSCL", "voFv", "ecd2", "i6", "CPAG", "PDRO", "mvlm"}) {
        EXPECT_GE(Index(tag), 0) << tag;
        EXPECT_FALSE(controller->lists[Index(tag)].editors().empty()) << tag;
    }
}

// The pages that repeat another under other tags: the second oscillator makes its bypass
// switch before its preset button, the second filter's rows set slots 7 and 5, the later
// envelopes make the one-shot switch after the type chooser and the last moves its "D".
TEST_F(MrvIPhone678AUTest, RepeatedPagesBindTheirOwnTags) {
    Build();
    auto classes = [&](int page) {
        std::vector<std::string> names;
        for (const auto& v : PageViews(page)) names.push_back(v->className());
        return names;
    };
    ASSERT_EQ(PageViews(2).size(), 40u);
    ASSERT_EQ(PageViews(3).size(), 40u);
    EXPECT_STREQ(PageViews(2)[38]->className(), "UIPresetEditButton");
    EXPECT_STREQ(PageViews(2)[39]->className(), "UITwoStateButton");
    EXPECT_STREQ(PageViews(3)[38]->className(), "UITwoStateButton");
    EXPECT_STREQ(PageViews(3)[39]->className(), "UIPresetEditButton");
    EXPECT_EQ(dynamic_cast<UIBaseControl*>(PageViews(3)[38].get())->getControlTag(), Index("o2bp"));
    EXPECT_EQ(EditorsOf<UIBaseControl>("MMAA").size(), 1u);
    EXPECT_EQ(EditorsOf<UIBaseControl>("MMAB").size(), 1u);
    // Both transposition choosers of a page edit one parameter.
    EXPECT_EQ(EditorsOf<UIDropdown>("o2ct").size(), 2u);

    EXPECT_EQ(classes(4), classes(5));
    EXPECT_EQ(PageViews(5).size(), 31u);
    for (const char* tag : {"MMS6", "MMS4", "MMS7", "MMS5"}) EXPECT_EQ(EditorsOf<UIGroupButton>(tag).size(), 2u) << tag;
    for (const char* tag : {"MMA6", "MMA4", "MMA7", "MMA5"}) EXPECT_EQ(EditorsOf<UIBaseControl>(tag).size(), 1u) << tag;
    Show();
    Main()->setSelectedIndex(5);
    std::vector<UIGroupButton*> lfo = EditorsOf<UIGroupButton>("MMS7");
    std::sort(lfo.begin(), lfo.end(),
              [](UIGroupButton* a, UIGroupButton* b) { return a->getButtonValue() < b->getButtonValue(); });
    EXPECT_EQ(lfo[0]->getButtonValue(), 13);
    TapView(*lfo[1]);
    EXPECT_EQ(lfo[0]->getControlValue(), 14);
    for (UIGroupButton* b : EditorsOf<UIGroupButton>("MMS6")) EXPECT_NE(b->getControlValue(), 14);

    ASSERT_EQ(PageViews(7).size(), 18u);
    EXPECT_STREQ(PageViews(7)[0]->className(), "UITwoStateButton");
    for (int page = 8; page <= 10; ++page) {
        ASSERT_EQ(PageViews(page).size(), 18u) << page;
        EXPECT_STREQ(PageViews(page)[15]->className(), "UITwoStateButton") << page;
        auto* d = dynamic_cast<UILabelControl*>(PageViews(page)[9].get());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->frame().origin.x, page == 10 ? 458 : 459) << page;
    }
    EXPECT_EQ(EditorsOf<UIBaseControl>("e4os").size(), 1u);
    EXPECT_EQ(EditorsOf<UIBaseControl>("MMA3").size(), 1u);
    // The LFO pages and the matrix boxes: each its own tags.
    EXPECT_EQ(classes(11), classes(13));
    EXPECT_EQ(EditorsOf<UIBaseControl>("v3md").size(), 2u);  // the button and the waveform chooser
    EXPECT_EQ(EditorsOf<UIBaseControl>("MMPZ").size(), 1u);
    auto* box = PageViews(17)[2].get();
    auto* number = dynamic_cast<UILabelControl*>(box->subviews()[2].get());
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->getText(), "12");
    EXPECT_TRUE(CGRectEqualToRect(box->frame(), CGRectMake(446, 4, 218, 126)));
}

// The tuning page's scale tab view has no name; its two buttons switch it all the same.
TEST_F(MrvIPhone678AUTest, TheTuningButtonsSwitchTheScalePages) {
    Build();
    Show();
    Main()->setSelectedIndex(20);
    UIMultiview* settings = Tabs("_multiViewMVSETTINGS");
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(settings->getChildViews().size(), 4u);
    settings->setSelectedIndex(3);
    const auto& tuning = settings->getChildViews()[3]->subviews();
    ASSERT_EQ(tuning.size(), 7u);
    auto* scale = dynamic_cast<UIMultiview*>(tuning[4].get());
    auto* preset = dynamic_cast<UIGroupButton*>(tuning[6].get());
    ASSERT_TRUE(scale && preset);
    EXPECT_EQ(preset->getMultiView(), scale);
    EXPECT_EQ(preset->getButtonText(), "Preset");
    TapView(*preset);
    EXPECT_EQ(scale->getSelectedIndex(), 1);
    EXPECT_EQ(EditorsOf<UIDropdown>("skbm").size(), 1u);
    TapView(*tuning[5]);
    EXPECT_EQ(scale->getSelectedIndex(), 0);
}

// The four dialogs, built anew each time with the group, flag and button they are given; every
// other name, or one that differs in case, builds nothing.
TEST_F(MrvIPhone678AUTest, TheFourDialogsAndNoOther) {
    Build();
    struct Dialog {
        const char* name;
        const char* title;
        CGRect frame;
        bool swipes;
    };
    for (const Dialog& d :
         std::vector<Dialog>{{"FileDialog", "Save Preset", CGRectMake(0, 0, 450, 202), true},
                             {"ArpDialog", "Arpeggiator/Sequencer", CGRectMake(0, 0, 667, 202), false},
                             {"BrowserDialog", "Preset Library", CGRectMake(0, 0, 665, 202), true},
                             {"AboutDialog", "About Mirovel v1.5.13", CGRectMake(0, 0, 664, 200), true}}) {
        SCOPED_TRACE(d.name);
        std::string error;
        auto first = skin->createDialog(d.name, nullptr, true, error);
        ASSERT_NE(first, nullptr) << error;
        EXPECT_EQ(first->getDialogTitle(), d.title);
        EXPECT_TRUE(CGRectEqualToRect(first->frame(), d.frame));
        EXPECT_TRUE(first->isModal());
        EXPECT_EQ(!first->gestureRecognizers().empty(), d.swipes);
        auto second = skin->createDialog(d.name, nullptr, false, error);
        ASSERT_NE(second, nullptr);
        EXPECT_FALSE(second->isModal());
        EXPECT_NE(first, second);
    }
    for (const char* name :
         {"MIDIBanksDialog", "KeyboardDialog", "SettingsDialog", "ModMatrixDialog", "filedialog", "Aboutdialog", ""}) {
        std::string error;
        EXPECT_EQ(skin->createDialog(name, nullptr, false, error), nullptr) << name;
    }
}

// The browser: one tab view with one page of fourteen views that a request for page 2 leaves
// shown; the search box takes no group, the other controls the dialog's.
TEST_F(MrvIPhone678AUTest, TheBrowserHasOnePage) {
    Build();
    CChunkInstance* group = preset->GetChunkInstance("");
    std::string error;
    auto dialog = skin->createDialog("BrowserDialog", group, false, error);
    ASSERT_NE(dialog, nullptr) << error;
    ASSERT_EQ(dialog->subviews().size(), 1u);
    auto* tabs = dynamic_cast<UIMultiview*>(controller->getViewWithName("_multiViewPopupBrowser").get());
    ASSERT_EQ(tabs, dialog->subviews()[0].get());
    ASSERT_EQ(tabs->getChildViews().size(), 1u);
    EXPECT_EQ(tabs->getChildViews()[0]->subviews().size(), 14u);
    tabs->setSelectedIndex(2);
    EXPECT_EQ(tabs->getSelectedIndex(), 0);
    EXPECT_EQ(controller->getViewWithName("_styleFilterListbox"), nullptr);
    EXPECT_EQ(controller->getViewWithName("_attributeFilterListbox"), nullptr);
    const std::vector<UIGroupButton*> places = EditorsOf<UIGroupButton>("PBTP");
    ASSERT_EQ(places.size(), 2u);
    EXPECT_NE(places[0]->getButtonValue(), places[1]->getButtonValue());
}

// About: the news with the links and help, and 36 lines of credits with their blank lines.
TEST_F(MrvIPhone678AUTest, TheAboutDialogAndItsCredits) {
    Build();
    std::string error;
    auto dialog = skin->createDialog("AboutDialog", nullptr, false, error);
    ASSERT_NE(dialog, nullptr) << error;
    ASSERT_EQ(dialog->subviews().size(), 2u);
    EXPECT_EQ(dialog->subviews()[0]->subviews().size(), 7u);
    EXPECT_EQ(dialog->subviews()[1]->subviews().size(), 2u);
    auto* credits = dynamic_cast<UIMultilineLabel*>(controller->getViewWithName("_creditsLabel").get());
    ASSERT_NE(credits, nullptr);
    const std::vector<std::string>& lines = credits->lines();
    ASSERT_EQ(lines.size(), 36u);
    for (size_t line = 1; line <= lines.size(); ++line) {
        const bool blank = line == 2 || line == 5 || line == 9 || line == 14;
        EXPECT_EQ(lines[line - 1].empty(), blank) << line;
    }
    for (size_t heading : {3u, 6u, 10u, 15u}) {
        const std::string& text = lines[heading - 1];
        EXPECT_EQ(text.substr(text.size() - 2), ": ") << heading;
    }
    EXPECT_NE(controller->getViewWithName("_helpButton"), nullptr);
    EXPECT_NE(controller->getViewWithName("_newsListbox"), nullptr);
}

// On an iPhone the editor keeps the last skin of its list that the screen holds and of which the
// view shows nine tenths each way (283 of the tall one's 315 picks that); the iPhone flag plays no
// part, the device's list does.
class MrvIPhone678AUFit : public skintest::IPhoneEditorTest {};

TEST_F(MrvIPhone678AUFit, TheEditorPicksItOnAnIPhoneAtItsSize) {
    struct Case {
        int width, height;
        bool picked;
    };
    for (const Case& c : std::vector<Case>{{667, 202, true}, {600, 181, true}, {667, 282, true}, {667, 283, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + " by " + std::to_string(c.height));
        testsupport::TempFolder folder;
        CUiProbe probe(nullptr, folder.Path());
        std::ostringstream out;
        std::string error;
        const std::string editor = "editor " + std::to_string(c.width) + " " + std::to_string(c.height) + " 667 375";
        for (const std::string& command : {editor, std::string("drain"), std::string("dump tree.json")}) {
            ASSERT_TRUE(probe.RunCommand(command, out, error)) << command << ": " << error;
        }
        std::ifstream file(folder.File("tree.json"));
        const std::string json((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const bool picked = json.find("\"skin\": {\"name\": \"MrvIPhone678AU\", \"index\": 0") != std::string::npos;
        EXPECT_EQ(picked, c.picked);
        if (c.picked) {
            EXPECT_NE(json.find("\"name\": \"_volumeMeterLeft\""), std::string::npos);
        }
    }
}

TEST_F(MrvIPhone678AUTest, TheProbeRendersTheWholeSkin) {
    skintest::ExpectProbeRendersSkin("skin MrvIPhone678AU", 667, 202);
}

}  // namespace mrviphone678autest
