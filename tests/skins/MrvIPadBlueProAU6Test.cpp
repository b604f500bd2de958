// The instrument unit's blue editor at 1194 by 354: its registrations against the 1366 by 604
// editor's, the six main pages and the page choice that wraps, the bar of modulation sources, the
// panels placed anew, the controls it leaves out, its four dialogs, and the editor's fit rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "skins/SkinRegistry.h"
#include "tests/skins/SkinArtCheck.h"
#include "tests/skins/SkinTestSupport.h"
#include "ui/framework/CViewRows.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIInsertDropdown.h"
#include "ui/framework/UIKnobControl.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIStyle.h"
#include "ui/framework/UIUpDownButton.h"
#include "ui/views/UIModulationSourceButton.h"

// Builds the 1194 by 354 editor in memory and checks what comes out: the names it registers, the
// tree of views with their frames, and the editors each parameter tag is bound to. Most tests run
// on the fixture, where Build fills the controller's registry and lists and sets the root that the
// checks then read, so a test calls it before it looks at any of them. The larger editor is built
// beside it wherever the expectation is a difference from that editor and not a list of its own.
// The checks on the fit rule and the art manifest stand outside the fixture, and the tag and art
// checks read the skin's row table directly.
extern const char kMrvIPadBlueProAU6Rows[];

// A namespace of the file's own: in a batched build the skins' tables sit side by side.
namespace mrvipadblueproau6test {

using skintest::SkinController;
using skintest::Texts;
using skintest::Walk;

// Holds one skin, its controller and its preset for each test. The helpers below turn tags and
// texts into views, so that tests compare real objects of the built tree.
class MrvIPadBlueProAU6Test : public skintest::SkinFixture<SkinController> {
protected:
    MrvIPadBlueProAU6Test() : SkinFixture("MrvIPadBlueProAU6") {}
    // The controls of class T bound to a tag. The tag is turned into a parameter index first, and
    // the result depends on what Build has bound so far.
    template <typename T>
    std::vector<T*> Bound(const char* tag) {
        return skintest::Bound<T>(*controller, Index(tag));
    }
    // What the 1366 by 604 editor registers, in its order.
    std::map<std::string, std::vector<std::string>> LargerEditorsRegistrations() {
        // A controller of its own keeps the larger editor's names out of this fixture's registry,
        // which would otherwise mix both skins. It is declared before the skin that uses it and so
        // is destroyed after it.
        SkinController larger(preset.get());
        auto other = CreateSkin("MrvIPadBlueProAU5", &larger);
        std::string error;
        // The view is created only for the registrations it makes on the way, and is not kept. The
        // registry is returned by value, so it outlives both the skin and the controller.
        EXPECT_NE(other->createView(error), nullptr) << error;
        return larger.registry;
    }
    // Finds a label by its exact text. When several match, the last one walked wins; when none
    // does the result is null, which the tests also use to show that a text is absent.
    UILabelControl* Label(UIView& view, const std::string& text) {
        UILabelControl* found = nullptr;
        Walk(view, [&](UIView& v) {
            auto* label = dynamic_cast<UILabelControl*>(&v);
            if (label != nullptr && label->getText() == text) found = label;
        });
        return found;
    }
};

// Works on its own copy and takes out one entry per name. A name that is not there is reported as
// a failure, so the list of differences cannot go stale unnoticed when the larger editor changes.
std::vector<std::string> Without(std::vector<std::string> names, const std::vector<std::string>& gone) {
    for (const std::string& name : gone) {
        auto at = std::find(names.begin(), names.end(), name);
        EXPECT_NE(at, names.end()) << name;
        if (at != names.end()) names.erase(at);
    }
    return names;
}
// Changes the list in place and returns nothing, because ASSERT_NE needs a void function. On a
// missing anchor it leaves this helper only: the caller goes on with the list unchanged. The
// assertion also guarantees that at + 1 is a valid position.
void InsertAfter(std::vector<std::string>& names, const std::string& after, const std::vector<std::string>& added) {
    auto at = std::find(names.begin(), names.end(), after);
    ASSERT_NE(at, names.end()) << after;
    names.insert(at + 1, added.begin(), added.end());
}

// The larger editor's colours; its strips and styles less its own, with this layout's in their
// places. A name is a key exactly as written, and the same name may stand for another file.
TEST_F(MrvIPadBlueProAU6Test, TheRegistrationsAreTheLargerEditorsWithTheirDifferences) {
    skintest::ExpectIPadUnitSkin(*skin, "MrvIPadBlueProAU6", 1194, 354);
    auto larger = LargerEditorsRegistrations();
    Build();

    EXPECT_EQ(controller->registry["color"], skintest::Sorted(larger["color"]));
    // Indexing the registry with a kind it does not hold yields an empty list, and two empty lists
    // are equal. The count rules out a comparison that passes on nothing.
    EXPECT_EQ(controller->registry["color"].size(), 52u);

    std::vector<std::string> images = Without(larger["image"], {"2_arrowdownlight", "2_bg_au_pro5", "2_btnsync"});
    InsertAfter(images, "2_arrowdown", {"2_bgn_au_pro6", "2_bgn_au_pro6a"});
    InsertAfter(images, "btndrag", {"btndrag2", "btnsync"});
    EXPECT_EQ(controller->registry["image"], skintest::Sorted(images));
    // Three names go and four come, so 42 images here mean 41 in the larger editor. The art
    // manifest test at the end expects the same 42.
    EXPECT_EQ(images.size(), 42u);

    std::vector<std::string> styles = Without(larger["style"], {"ContainerTop", "Section3"});
    InsertAfter(styles, "BypassOn", {"BypassRec"});
    InsertAfter(styles, "ModSourceDragged", {"ModSourceDraggedSmaller New Copy"});
    InsertAfter(styles, "ModSourceNormal", {"ModSourceNormalSmaller New Copy"});
    InsertAfter(styles, "ModSourceSelected", {"ModSourceSelectedSmaller New Copy"});
    InsertAfter(styles, "ScrollbarStyle", {"Section Label"});
    EXPECT_EQ(controller->registry["style"], skintest::Sorted(styles));
    // Two styles go and five come: 63 here stand for 60 in the larger editor.
    EXPECT_EQ(styles.size(), 63u);

    // The pairs that differ by a suffix show that a lookup takes the whole name:
    // "ModSourceNormalSmaller New Copy" is found, "ModSourceNormalSmaller" is not.
    skintest::ExpectLookups(*controller, {{"image", "2_arrowdownlight", false},
                                          {"image", "2_bg_au_pro5", false},
                                          {"image", "2_btnsync", false},
                                          {"style", "ContainerTop", false},
                                          {"style", "Section3", false},
                                          {"style", "Section Label", true},
                                          {"style", "Section Label2", true},
                                          {"style", "BypassRec", true},
                                          {"style", "BypassRec New Copy", true},
                                          {"style", "ModSourceNormalSmaller New Copy", true},
                                          {"style", "ModSourceNormalSmaller", false}});
    // Both names must lead to separate style objects, not to one entry shared by two keys.
    EXPECT_NE(Look<UIStyle>("style", "BypassRec"), Look<UIStyle>("style", "BypassRec New Copy"));
    struct Strip {
        const char* name;
        const char* file;
        int frames;
    };
    // Key and file name are independent: "2_btnsync" is no longer a key, yet its file
    // 2_btnsync.png is still used, now under "btnsync".
    for (const Strip& s : std::vector<Strip>{{"btndrag", "2_btndrag.png", 2},
                                             {"btnsync", "2_btnsync.png", 2},
                                             {"btndrag2", "btndrag2.png", 2},
                                             {"2_bgn_au_pro6", "2_bgn_au_pro6.png", 1},
                                             {"2_bgn_au_pro6a", "2_bgn_au_pro6a.png", 1},
                                             {"2_white303_32", "2_white303_32.png", 127},
                                             {"2_vumeter", "2_vumeter.png", 13}}) {
        skintest::ExpectStrip(*controller, s.name, s.file, s.frames);
    }
}

// Six pages under a header of 25 views and over a bar of 17 sources, both drawn after the pages.
TEST_F(MrvIPadBlueProAU6Test, SixPagesBetweenTheHeaderAndTheSourceBar) {
    Build();
    EXPECT_TRUE(CGRectEqualToRect(root->frame(), CGRectMake(0, 0, 1194, 354)));
    UIMultiview* main = Tabs("_multiViewMain");
    ASSERT_NE(main, nullptr);
    // The pages run from 70 to 326, while the header ends at 71 and the source bar starts at 324.
    // They overlap by one point above and two below, which is why the drawing order checked
    // further down matters.
    EXPECT_TRUE(CGRectEqualToRect(main->frame(), CGRectMake(0, 70, 1194, 256)));
    const auto& pages = main->getChildViews();
    ASSERT_EQ(pages.size(), 6u);
    for (const auto& page : pages) EXPECT_TRUE(CGRectEqualToRect(page->frame(), CGRectMake(0, 0, 1194, 256)));
    EXPECT_EQ(Tabs("_multiViewOsc")->superview(), pages[0].get());
    EXPECT_EQ(Tabs("_multiViewLFO")->superview(), pages[1].get());
    // The page's title is the last label walked, so back() reads it. A label added after it in the
    // rows would break this check without the title having changed.
    EXPECT_EQ(Texts(*pages[2]).back(), "MODULATION MATRIX 1/2");
    EXPECT_EQ(Texts(*pages[3]).back(), "MODULATION MATRIX 2/2");
    // One title and four labels for each of six panels: 25 texts.
    EXPECT_EQ(Texts(*pages[2]).size(), 1u + 6u * 4u);
    EXPECT_EQ(Texts(*pages[4]).back(), "PRESET INFO");
    // Panel 6 closes the first matrix page and panel 7 opens the second: rows 22 to 25.
    auto pageOf = [&](const char* tag) {
        // With no editor bound to the tag, at(0) throws and the test fails there instead of
        // reading past the end.
        UIView* control = controller->lists[Index(tag)].editors().at(0);
        int found = -1;
        for (size_t i = 0; i < pages.size(); ++i) {
            // The control is recognised by its address, so equal views on other pages do not
            // count. The result stays -1 if it lies outside the pages, for instance in the header.
            Walk(*pages[i], [&](UIView& v) {
                if (&v == control) found = static_cast<int>(i);
            });
        }
        return found;
    };
    EXPECT_EQ(pageOf("MMSM"), 2);
    EXPECT_EQ(pageOf("MMSO"), 3);
    EXPECT_EQ(pageOf("vtmd"), 5);

    // The order of the root's children is the drawing order: pages, header, bar. The indices 0, 1
    // and 2 used below rely on it.
    ASSERT_EQ(root->subviews().size(), 3u);
    EXPECT_EQ(root->subviews()[0].get(), main);
    UIView& header = *root->subviews()[1];
    EXPECT_TRUE(CGRectEqualToRect(header.frame(), CGRectMake(0, 0, 1194, 71)));
    EXPECT_EQ(header.subviews().size(), 25u);
    EXPECT_TRUE(CGRectEqualToRect(Tabs("_multiViewHeader")->frame(), CGRectMake(505, 10, 210, 50)));
    EXPECT_NE(Label(header, "Velocity Curve"), nullptr);
    // Only the header is searched here, so the check says nothing about the same words on a page.
    EXPECT_EQ(Label(header, "Trigger"), nullptr);
    EXPECT_EQ(Label(header, "Headroom"), nullptr);

    UIView& bar = *root->subviews()[2];
    EXPECT_TRUE(CGRectEqualToRect(bar.frame(), CGRectMake(0, 324, 1194, 30)));
    std::vector<UIModulationSourceButton*> sources;
    // Every direct child of the bar has to be a source button; a caption or background added there
    // ends the test at the assertion.
    for (const auto& v : bar.subviews()) {
        auto* button = dynamic_cast<UIModulationSourceButton*>(v.get());
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getControlTag(), -1);
        sources.push_back(button);
    }
    ASSERT_EQ(sources.size(), 17u);
    EXPECT_EQ(sources[10]->getModulationSourceIndex(), 9);  // made eleventh, standing sixth
    // The buttons are made in another order than they stand in, so they are sorted by their left
    // edge before the numbers are compared. Source 9 moves from index 10 to index 5 this way.
    std::stable_sort(sources.begin(), sources.end(),
                     [](auto* a, auto* b) { return a->frame().origin.x < b->frame().origin.x; });
    std::vector<int> numbers;
    std::vector<double> lefts;
    for (auto* s : sources) {
        numbers.push_back(s->getModulationSourceIndex());
        lefts.push_back(s->frame().origin.x);
        // The two buttons left of x 100 are 60 wide, the others 64.
        EXPECT_EQ(s->frame().size.width, s->frame().origin.x < 100 ? 60 : 64);
    }
    EXPECT_EQ(numbers, (std::vector<int>{2, 3, 1, 11, 19, 9, 20, 21, 22, 23, 15, 16, 17, 18, 13, 14, 24}));
    // From the third button on, the left edges are 70 apart: 142, 212 and so on, with source 9 at
    // 142 + 70 * 3 = 352. The last starts at 142 + 70 * 14 = 1122 and ends at 1186, inside the
    // 1194 of the bar. The first two are off this grid and are skipped.
    for (size_t i = 2; i < lefts.size(); ++i) EXPECT_EQ(lefts[i], 142 + 70 * static_cast<double>(i - 2));
}

// The page choice and its arrows step through the six pages and wrap both ways.
TEST_F(MrvIPadBlueProAU6Test, ThePageChoiceWrapsAroundTheSixPages) {
    Build();
    Show();
    // The three editors are the page choice and its two arrows. "CP2P", the tag the 1194 by 710
    // editor uses for the same purpose, must stay unbound here.
    EXPECT_EQ(controller->lists[Index("CPAP")].editors().size(), 3u);
    EXPECT_TRUE(controller->lists[Index("CP2P")].editors().empty());
    const std::vector<UIUpDownButton*> arrows = Bound<UIUpDownButton>("CPAP");
    ASSERT_EQ(arrows.size(), 2u);
    // The arrows are told apart by position, so the test does not depend on the order in which
    // they were bound.
    UIUpDownButton* previous = arrows[0]->frame().origin.x < arrows[1]->frame().origin.x ? arrows[0] : arrows[1];
    UIUpDownButton* next = previous == arrows[0] ? arrows[1] : arrows[0];
    // Values count from 0, so the sixth page is 5. This maximum has to change together with the
    // number of pages.
    EXPECT_EQ(next->getMaxValue(), 5);
    UIMultiview* main = Tabs("_multiViewMain");
    // The view starts on page 0, so a single step back already wraps to 5, and the step forward
    // returns to 0, where the loop below begins.
    TapView(*previous);
    EXPECT_EQ(main->getSelectedIndex(), 5);
    TapView(*next);
    EXPECT_EQ(main->getSelectedIndex(), 0);
    for (int expected : {1, 2, 3, 4, 5, 0}) {
        TapView(*next);
        EXPECT_EQ(main->getSelectedIndex(), expected);
    }
}

// The panels stand where this layout puts them; every effect page lies at 0,0, the lo-fi knobs
// move in with their captions, and the slots stand at the effects page's left.
TEST_F(MrvIPadBlueProAU6Test, ThePanelsAndTheEffectPagesArePlacedAnew) {
    Build();
    struct Panel {
        const char* name;
        CGRect frame;
        CGRect page;
    };
    // The page frames are relative to their tab view. On the first four panels a page is as large
    // as its tab view but offset by 4 and 2, so it reaches past the right and lower edges. The
    // panels themselves stand 3 points apart: the first ends at 1 + 450 = 451 and the second
    // starts at 454.
    for (const Panel& p :
         std::vector<Panel>{{"_multiViewOsc", CGRectMake(1, 1, 450, 250), CGRectMake(4, 2, 450, 250)},
                            {"_multiViewFilter", CGRectMake(454, 1, 270, 250), CGRectMake(4, 2, 270, 250)},
                            {"_multiViewAmpEnv", CGRectMake(727, 1, 228, 250), CGRectMake(4, 2, 228, 250)},
                            {"_multiViewModEnv", CGRectMake(958, 1, 228, 250), CGRectMake(4, 2, 228, 250)},
                            {"_multiViewLFO", CGRectMake(1, 1, 240, 250), CGRectMake(0, 0, 240, 250)},
                            {"_multiViewRoutingFxArp", CGRectMake(0, 0, 510, 250), CGRectMake(0, 0, 490, 250)},
                            {"_multiViewEffects", CGRectMake(120, 56, 360, 170), CGRectMake(0, 0, 360, 170)}}) {
        SCOPED_TRACE(p.name);
        UIMultiview* tabs = Tabs(p.name);
        ASSERT_NE(tabs, nullptr);
        EXPECT_TRUE(CGRectEqualToRect(tabs->frame(), p.frame));
        for (const auto& page : tabs->getChildViews()) EXPECT_TRUE(CGRectEqualToRect(page->frame(), p.page));
    }
    // The tab view is 510 wide inside a container of 490; its pages are 490 wide and fit. The
    // container starts 4 points right of the LFO panel, which ends at 1 + 240 = 241.
    EXPECT_TRUE(CGRectEqualToRect(Tabs("_multiViewRoutingFxArp")->superview()->frame(), CGRectMake(245, 1, 490, 260)));
    struct Knob {
        const char* tag;
        double x;
    };
    // x is the left edge of a 32-point box, and the centre is what gets compared: 155 + 16 = 171
    // and 217 + 16 = 233.
    for (const Knob& k : std::vector<Knob>{{"lfam", 155}, {"lfbd", 155}, {"lfcf", 217}, {"lfsh", 217}}) {
        auto knobs = Bound<UIKnobControl>(k.tag);
        ASSERT_EQ(knobs.size(), 1u) << k.tag;
        EXPECT_EQ(CGRectGetMidX(knobs[0]->frame()), k.x + 16) << k.tag;  // a 32-point knob's centre
    }
    UIView& lofi = *Tabs("_multiViewEffects")->getChildViews()[2];
    EXPECT_EQ(Label(lofi, "S&H Interval")->frame().origin.x, 196);
    // The last two slots stand a point further left than the first four.
    const std::vector<double> slots = {12, 12, 12, 12, 11, 11};
    for (int i = 0; i < 6; ++i) {
        const std::string tag = "i" + std::to_string(i + 1);
        auto slot = Bound<UIInsertDropdown>(tag.c_str());
        ASSERT_EQ(slot.size(), 1u) << tag;
        EXPECT_EQ(slot[0]->frame().origin.x, slots[static_cast<size_t>(i)]) << tag;
    }
    for (const char* title : {"EFFECTS", "ROUTING", "ARP/SEQ"}) {
        UILabelControl* label = Label(*root, title);
        ASSERT_NE(label, nullptr) << title;
        // Compares the style object itself, so a lookalike registered under another name would not
        // pass.
        EXPECT_EQ(label->backgroundStyle(), Look<UIStyle>("style", "Section Label")) << title;
    }
    EXPECT_EQ(Label(*root, "Filters:"), nullptr);
    EXPECT_EQ(Label(*root, "ARPEGGIATOR / SEQUENCER"), nullptr);
}

// What this layout leaves out binds nothing; what it adds binds its own parameter.
TEST_F(MrvIPadBlueProAU6Test, TheControlsItLeavesOutAndAdds) {
    Build();
    struct Case {
        const char* tag;
        size_t editors;
    };
    // A count of 0 marks a parameter that has no control in this layout. Tags that share a last
    // letter are not left out together: MMSZ has no editor while MMTZ keeps one.
    for (const Case& c : std::vector<Case>{{"amhd", 0},
                                           {"vsmd", 0},
                                           {"aroc", 0},
                                           {"arrp", 0},
                                           {"vtmd", 1},
                                           {"vfst", 1},
                                           {"arbp", 3},
                                           {"arvl", 2},
                                           {"MIDO", 1},
                                           {"ARSN", 1},
                                           {"f2ft", 2},
                                           {"MMS7", 2},
                                           {"MMAB", 1},
                                           {"v3md", 2},
                                           {"MMSZ", 0},
                                           {"MMXY", 1},
                                           {"MMTZ", 1},
                                           {"o2ct", 2}}) {
        EXPECT_EQ(controller->lists[Index(c.tag)].editors().size(), c.editors) << c.tag;
    }
}

// The four dialogs by name; the arpeggiator's has no octave settings and its preset button lies
// beyond its right edge, and the file dialog is the larger editor's, view for view.
TEST_F(MrvIPadBlueProAU6Test, TheFourDialogs) {
    Build();
    struct Dialog {
        const char* name;
        CGRect frame;
        const char* title;
        size_t children;
    };
    for (const Dialog& d :
         std::vector<Dialog>{{"ArpDialog", CGRectMake(0, 0, 1194, 274), "", 16},
                             {"FileDialog", CGRectMake(0, 0, 450, 300), "Save Preset", 9},
                             {"BrowserDialog", CGRectMake(0, 0, 1194, 274), "PRESET BROWSER", 18},
                             {"MIDIBanksDialog", CGRectMake(0, 0, 700, 300), "MIDI Banks and Programs", 11}}) {
        SCOPED_TRACE(d.name);
        std::string error;
        auto dialog = skin->createDialog(d.name, nullptr, false, error);
        ASSERT_NE(dialog, nullptr) << error;
        EXPECT_TRUE(CGRectEqualToRect(dialog->frame(), d.frame));
        EXPECT_EQ(dialog->getDialogTitle(), d.title);
        // Counts direct children only; the file dialog has nine of them but yields eleven views
        // when it is walked below.
        EXPECT_EQ(dialog->subviews().size(), d.children);
    }
    std::string error;
    auto arp = skin->createDialog("ArpDialog", nullptr, false, error);
    ASSERT_NE(arp, nullptr);
    EXPECT_EQ(Label(*arp, "Octaves"), nullptr);
    std::vector<CGRect> edits;
    Walk(*arp, [&](UIView& v) {
        // The button is found by its class name, as it has no text to search for. The count of
        // one, asserted next, protects the reads of edits[0].
        if (std::string(v.className()) == "UIPresetEditButton") edits.push_back(v.frame());
    });
    ASSERT_EQ(edits.size(), 1u);
    // The dialog is 1194 wide, so the button starts 116 points outside it.
    EXPECT_EQ(CGRectGetMinX(edits[0]), 1310);
    EXPECT_EQ(CGRectGetMaxX(edits[0]), 1332);

    // The larger editor again gets its own controller, so its dialog binds nothing in this test's
    // controller.
    SkinController largerController(preset.get());
    auto larger = CreateSkin("MrvIPadBlueProAU5", &largerController);
    ASSERT_NE(larger->createView(error), nullptr) << error;
    auto mine = skin->createDialog("FileDialog", nullptr, true, error);
    auto theirs = larger->createDialog("FileDialog", nullptr, true, error);
    ASSERT_NE(theirs, nullptr);
    // Both dialogs are made before the queue is drained, so work they left on the main queue has
    // run before either is described.
    DispatchQueue::main().drain();
    std::vector<std::string> a, b;
    // Returns a visitor that appends one line per view: class, frame and, for labels only, the
    // text. It holds the list by reference, so the list must outlive the walk. Styles, images and
    // the text of other controls are not part of the comparison.
    auto describe = [](std::vector<std::string>& out) {
        return [&out](UIView& v) {
            const CGRect f = v.frame();
            std::string text;
            if (auto* label = dynamic_cast<UILabelControl*>(&v)) text = label->getText();
            out.push_back(std::string(v.className()) + " " + std::to_string(f.origin.x) + "," +
                          std::to_string(f.origin.y) + "," + std::to_string(f.size.width) + "," +
                          std::to_string(f.size.height) + " " + text);
        };
    };
    Walk(*mine, describe(a));
    Walk(*theirs, describe(b));
    EXPECT_EQ(a, b);
    // Shows that the equal lists are not both empty or cut short.
    EXPECT_EQ(a.size(), 11u);
}

TEST_F(MrvIPadBlueProAU6Test, EveryTagTheSkinBindsResolves) {
    // The returned number of tags has to exceed 400, so a table that was read only in part does
    // not pass.
    EXPECT_GT(skintest::ExpectEveryTagResolves(kMrvIPadBlueProAU6Rows, *preset), 400);
}

// At its design size the editor picks it, third of the blue list; a view too narrow or too low
// for nine tenths of it does not.
TEST(MrvIPadBlueProAU6Fit, TheEditorPicksItAtItsDesignSize) {
    // The index 2 counts from 0. Nine tenths of the design size are 1074.6 by 318.6: 1100 by 330
    // is enough, 1050 is too narrow and 300 too low. At 1366 by 604 this skin would fit as well,
    // but the larger one is at its own design size there.
    skintest::ExpectEditorPicks(
        "MrvIPadBlueProAU6", 2,
        {{1194, 354, true}, {1100, 330, true}, {1366, 604, false}, {1050, 354, false}, {1194, 300, false}});
}

TEST_F(MrvIPadBlueProAU6Test, TheProbeRendersTheWholeSkin) {
    skintest::ExpectProbeRendersSkin("skin MrvIPadBlueProAU6", 1194, 354);
}

TEST(MrvIPadBlueProAU6Art, EveryStripIsInTheArtManifestWithItsFrameCount) {
    // Works from the row table alone, without building a view, and expects as many strips as the
    // skin registers images.
    EXPECT_EQ(skintest::StripsInArtManifest(kMrvIPadBlueProAU6Rows), 42);
}

}  // namespace mrvipadblueproau6test
