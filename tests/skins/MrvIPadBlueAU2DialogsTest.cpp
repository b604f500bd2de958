// The dialogs of the blue 1024 by 670 editor: which names build one, and each dialog's rows as
// the tall editor's or its own, with the looks they resolve to in the built tree.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/CChunkInstance.h"
#include "platform/uikit/UIFont.h"
#include "skins/SkinRegistry.h"
#include "support/TestSupport.h"
#include "tests/skins/SkinTestSupport.h"
#include "tools/ui/CUiProbe.h"
#include "ui/framework/CViewRows.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIStyle.h"
#include "ui/views/UIArpeggiatorView.h"
#include "ui/views/UIPresetEditButton.h"

// Checks the dialogs at three depths. Two parsed row tables are turned into one-line strings and
// compared, one table being the skin's own and the other the tall editor's, used as the reference.
// The skin is then built and asked for the same dialogs, and the live views are matched against
// the rows by index, so a row's position in its table is part of what is tested. A separate
// fixture drives a whole editor through text commands and reads the view tree it dumps. Arguments
// that the one-line form leaves out are checked one by one beside the comparison they belong to.
extern const char kMrvIPadBlueAU2Rows[];
extern const char kMrvIPadBlueProAU3Rows[];

// A namespace of the file's own: in a batched build the skins' tables sit side by side.
namespace mrvipadblueau2dialogstest {

using skintest::DialogRow;
using skintest::SkinController;
using skintest::Walk;

// A row as the class, the frame and the arguments that say what it binds and shows.
std::string Render(const SViewRow& row) {
    // A row without positional arguments still gives its word and a blank, so the first argument
    // is read only after the emptiness check.
    std::string out = row.word + " " + (row.positional.empty() ? std::string() : row.positional[0]);
    // The keys are written in this fixed order, whatever order the row has them in, so expected
    // strings must follow it: tag before name, style before text. Arguments outside this list,
    // such as lefts, onText, scale or backgroundStyle, never show in the string, and a difference
    // in one of them needs its own expectation.
    for (const char* key : {"tag", "name", "image", "style", "text", "group", "tabs", "page"}) {
        // An absent argument is a null pointer and adds nothing, while a present one adds a blank,
        // the key and the value. Values are not quoted, so a style name with blanks runs on until
        // the next key.
        if (const std::string* value = row.arg(key)) out += std::string(" ") + key + "=" + *value;
    }
    return out;
}

// A view keeps its own copy of the style it was made with: the same look is the same font,
// size, corners and lines.
bool SameLook(const UIStylePtr& a, const UIStylePtr& b) {
    // The null checks come first because the later terms dereference both styles and their fonts.
    // A missing style or font on either side gives false, so a style name that fails to resolve
    // cannot pass as a match. Colours are not compared.
    return a != nullptr && b != nullptr && a->getFont() != nullptr && b->getFont() != nullptr &&
           a->getFont()->fontName() == b->getFont()->fontName() &&
           a->getFont()->pointSize() == b->getFont()->pointSize() &&
           a->getRoundedRectRadius() == b->getRoundedRectRadius() && a->getLineWidth() == b->getLineWidth();
}

// Renders the direct children only, in table order. Rows nested deeper need a further call on the
// child that holds them, and the container's own frame and arguments are not included.
std::vector<std::string> Children(const SViewRow& container) {
    std::vector<std::string> out;
    for (const SViewRow& row : container.children) out.push_back(Render(row));
    return out;
}

// Each test gets both tables freshly parsed. The skin itself is not built here: tests call Build()
// before they use it, and checks that need only rows can run ahead of that.
class MrvIPadBlueAU2DialogsTest : public skintest::SkinFixture<SkinController> {
protected:
    MrvIPadBlueAU2DialogsTest() : SkinFixture("MrvIPadBlueAU2") {}
    void SetUp() override {
        SkinFixture::SetUp();
        std::string error;
        // A fatal failure in SetUp keeps googletest from running the test body, so the bodies can
        // rely on both tables having parsed.
        ASSERT_TRUE(skintest::ParseSkinRows(au2, kMrvIPadBlueAU2Rows, error)) << error;
        ASSERT_TRUE(skintest::ParseSkinRows(pro3, kMrvIPadBlueProAU3Rows, error)) << error;
    }
    CViewRows au2, pro3;
};

// Only the four names, exactly as written, build a dialog; each call a new one, unshown at the
// origin, with the modal flag it was asked with.
TEST_F(MrvIPadBlueAU2DialogsTest, TheFourNamesAloneBuildANewUnplacedDialog) {
    Build();
    std::string error;
    // Near misses of the real names: another letter case, a trailing blank, or a name this skin
    // has no dialog for. MidiBanksDialog differs from the accepted MIDIBanksDialog only in the
    // case of two letters.
    for (const char* name : {"keyboarddialog", "KEYBOARDDIALOG", "KeyboardDialog ", "arpDialog", "filedialog",
                             "MidiBanksDialog", "BrowserDialog", "SettingsDialog", "AboutDialog", ""}) {
        // The quotes around the name make a trailing blank visible in the failure message.
        EXPECT_EQ(skin->createDialog(name, nullptr, false, error), nullptr) << '"' << name << '"';
    }
    // The child count covers the direct rows of the dialog; rows inside a nested container are not
    // added to it.
    struct Expected {
        const char* name;
        CGRect frame;
        size_t children;
    };
    for (const Expected& e : std::vector<Expected>{{"KeyboardDialog", CGRectMake(0, 0, 1022, 270), 21},
                                                   {"ArpDialog", CGRectMake(0, 0, 1024, 502), 22},
                                                   {"FileDialog", CGRectMake(0, 0, 450, 300), 9},
                                                   {"MIDIBanksDialog", CGRectMake(0, 0, 700, 500), 11}}) {
        SCOPED_TRACE(e.name);
        for (bool modal : {true, false}) {
            auto first = skin->createDialog(e.name, nullptr, modal, error);
            ASSERT_NE(first, nullptr) << error;
            // The first dialog is still held while the second is made, so its address cannot be
            // reused and two different pointers do mean two objects.
            auto second = skin->createDialog(e.name, nullptr, modal, error);
            EXPECT_NE(first, second);
            EXPECT_TRUE(CGRectEqualToRect(first->frame(), e.frame));
            EXPECT_EQ(first->isModal(), modal);
            // Creating a dialog does not attach it to a parent; that is left to whoever shows it.
            EXPECT_EQ(first->superview(), nullptr);
            EXPECT_EQ(first->getDialogId(), "");
        }
        const SViewRow* row = DialogRow(au2, e.name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->children.size(), e.children);
    }
}

// The keyboard is the tall editor's row for row but for its width, its animations, the piano's
// width and the scale label's look; the keys keep their offsets up to the next C at 441.
TEST_F(MrvIPadBlueAU2DialogsTest, TheKeyboardIsTheTallEditorsNarrowed) {
    const SViewRow* mine = DialogRow(au2, "KeyboardDialog");
    const SViewRow* tall = DialogRow(pro3, "KeyboardDialog");
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(tall, nullptr);
    // The expectation starts as the tall editor's rows and has only the differing entries
    // replaced, so a change to any other row on one side alone fails the comparison.
    std::vector<std::string> expected = Children(*tall);
    // Guards the indexes 3, 16 and 19 used below.
    ASSERT_EQ(expected.size(), 21u);
    // The old text is asserted before it is overwritten. Without this, a row moved or changed in
    // the tall table would be silently replaced by the literal that follows.
    ASSERT_EQ(expected[3], "UIPianoView 132,46,1218,210 name=_pianoKeys style=Parameter");
    // The piano ends at 132 + 882 = 1014, inside the 1022 wide dialog; at the tall editor's width
    // it would end at 132 + 1218 = 1350.
    expected[3] = "UIPianoView 132,46,882,210 name=_pianoKeys style=Parameter";
    ASSERT_EQ(expected[19], "UILabelControl 491,6,50,20 style=Parameter1 text=SCALE");
    expected[19] = "UILabelControl 491,6,50,20 style=TransparentGrayLabel New Copy New Copy text=SCALE";
    EXPECT_EQ(Children(*mine), expected);
    // Both scale pages, in order, as the tall editor's.
    EXPECT_EQ(Children(mine->children[0]), Children(tall->children[0]));
    // Makes the index 1 on the next line valid. The comparison above sees the two pages as single
    // rows, so the second page's own controls are listed separately.
    ASSERT_EQ(mine->children[0].children.size(), 2u);
    EXPECT_EQ(Children(mine->children[0].children[1]),
              (std::vector<std::string>{"UITwoStateButton 169,1,50,25 tag=skbm",
                                        "UIScaleDropdown 1,1,160,25 tag=PSCL style=Combobox"}));

    EXPECT_EQ(mine->positional[0], "0,0,1022,270");
    // These sit on the dialog row itself, which rendering its children does not reach.
    for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{
             {"style", "Dialog"}, {"header", "28"}, {"padding", "4"}, {"show", "4"}, {"hide", "3"}, {"swipe", "0"}}) {
        ASSERT_NE(mine->arg(key), nullptr) << key;
        EXPECT_EQ(*mine->arg(key), value) << key;
    }
    // The tall editor has the two animation values the other way round: 3 to show and 4 to hide,
    // against 4 and 3 here.
    EXPECT_EQ(*tall->arg("show"), "3");
    EXPECT_EQ(*tall->arg("hide"), "4");
    ASSERT_NE(mine->children[3].arg("lefts"), nullptr);
    // The offsets are not part of the rendered row. Two spans of 441 make exactly the 882 of the
    // narrowed piano.
    EXPECT_EQ(*mine->children[3].arg("lefts"), "0,38,63,109,126,189,227,252,293,315,361,378,441");
    // The right-most header control, MIDI OUT, ends inside the container.
    EXPECT_EQ(expected[16], "UITwoStateButton 919,5,64,26 tag=MIDO");
    ASSERT_NE(mine->children[16].arg("onText"), nullptr);
    EXPECT_EQ(*mine->children[16].arg("onText"), "MIDI OUT");

    // Built: the scale label takes the style whose name holds blanks, the named views are the
    // dialog's own.
    Build();
    std::string error;
    auto dialog = skin->createDialog("KeyboardDialog", nullptr, false, error);
    ASSERT_NE(dialog, nullptr) << error;
    // One view per row, in row order, is what lets the indexes 19, 3 and 0 below name the same
    // items as in the table.
    ASSERT_EQ(dialog->subviews().size(), 21u);
    auto* scale = dynamic_cast<UILabelControl*>(dialog->subviews()[19].get());
    ASSERT_NE(scale, nullptr);
    EXPECT_TRUE(SameLook(scale->backgroundStyle(), Look<UIStyle>("style", "TransparentGrayLabel New Copy New Copy")));
    // The counter-check: the tall editor's style for this label has a different look, so the match
    // above really tells the two styles apart.
    EXPECT_FALSE(SameLook(scale->backgroundStyle(), Look<UIStyle>("style", "Parameter1")));
    EXPECT_TRUE(CGRectEqualToRect(dialog->subviews()[3]->frame(), CGRectMake(132, 46, 882, 210)));
    // Compared by address: the view the controller finds under the name must be this dialog's
    // view, not merely one of the same class.
    EXPECT_EQ(controller->getViewWithName("_pianoKeys").get(), dialog->subviews()[3].get());
    EXPECT_EQ(controller->getViewWithName("_multiViewMVSCALE").get(), dialog->subviews()[0].get());
    // Covers the direct subviews, whose frames are in the dialog's coordinates; ending exactly at
    // 1022 is allowed.
    for (const auto& view : dialog->subviews()) EXPECT_LE(CGRectGetMaxX(view->frame()), 1022) << view->className();
}

// The arpeggiator dialog, its 22 rows in their order; the preset button alone names a group.
TEST_F(MrvIPadBlueAU2DialogsTest, TheArpeggiatorDialogRowsAsWritten) {
    const SViewRow* dialog = DialogRow(au2, "ArpDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->positional[0], "0,0,1024,502");
    // Apart from style, none of these keys is rendered, so they are looked up singly. The pointer
    // is asserted first because a missing key would otherwise be dereferenced.
    for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{{"style", "ContainerTop"},
                                                                                     {"backColor", "DialogBackColor"},
                                                                                     {"header", "24"},
                                                                                     {"title", ""},
                                                                                     {"padding", "4"},
                                                                                     {"closeOn", "DialogButtonOn"},
                                                                                     {"closeOff", "DialogButtonOff"},
                                                                                     {"show", "3"},
                                                                                     {"hide", "4"},
                                                                                     {"swipe", "3"}}) {
        ASSERT_NE(dialog->arg(key), nullptr) << key;
        EXPECT_EQ(*dialog->arg(key), value) << key;
    }
    // The order counts as much as the content, since later checks pick rows by index. It does not
    // follow the screen: the volume knob and its label come last, at 20 and 21, after the title
    // and the preset button.
    EXPECT_EQ(Children(*dialog), (std::vector<std::string>{
                                     "UIKnobControl 683,437,48,48 tag=arsw image=white303_48",
                                     "UIKnobControl 775,437,48,48 tag=ardr image=white303_48",
                                     "UIDropdown 91,443,50,24 tag=armd style=Combobox",
                                     "UIDropdown 189,443,50,24 tag=arns style=Combobox",
                                     "UIDropdown 285,443,50,24 tag=aroc style=Combobox",
                                     "UIDropdown 383,443,50,24 tag=arbt style=Combobox",
                                     "UIArpeggiatorView 16,39,990,390 style=ArpText",
                                     "UILabelControl 98,475,36,20 style=Parameter text=Mode",
                                     "UILabelControl 195,475,36,20 style=Parameter text=Steps",
                                     "UILabelControl 289,475,40,20 style=Parameter text=Range",
                                     "UILabelControl 371,475,72,20 style=Parameter text=Base Time",
                                     "UILabelControl 688,475,40,20 style=Parameter text=Swing",
                                     "UILabelControl 762,475,72,20 style=Parameter text=Duration",
                                     "UILabelControl 483,475,46,20 style=Parameter text=Repeat",
                                     "UILabelControl 569,475,72,20 style=Parameter text=Velocity",
                                     "UIDropdown 580,443,50,24 tag=arvm style=Combobox",
                                     "UIDropdown 481,443,50,24 tag=arrp style=Combobox",
                                     "UITristateButton 5,6,20,20 tag=arbp",
                                     "UILabelControl 26,6,216,20 style=DialogTitle text=ARPEGGIATOR / SEQUENCER",
                                     "UIPresetEditButton 970,6,22,20 text=&fv| group=ar",
                                     "UIKnobControl 874,437,48,48 tag=arvl image=white303_48",
                                     "UILabelControl 862,475,72,20 style=Parameter text=Volume",
                                 }));
    // Index 6 is the UIArpeggiatorView row. Its rendered form shows only the frame and the text
    // style, so its colours and sizes are checked here.
    const SViewRow& grid = dialog->children[6];
    for (const auto& [key, value] :
         std::vector<std::pair<const char*, const char*>>{{"backColor", "ArpBackColor"},
                                                          {"frameColor", "ArpFrameColor"},
                                                          {"gridColor", "ArpStepGridColor"},
                                                          {"noteBackColor", "ArpStepNoteBackColor"},
                                                          {"noteFrameColor", "ArpStepNoteFrameColor"},
                                                          {"noteForeColor", "ArpStepNoteForeColor"},
                                                          {"volumeForeColor", "ArpStepVolumeForeColor"},
                                                          {"volumeFrameColor", "ArpStepVolumeFrameColor"},
                                                          {"volumeBackColor", "ArpStepVolumeBackColor"},
                                                          {"textWidth", "60"},
                                                          {"textHeight", "20"},
                                                          {"stepsPerPage", "16"}}) {
        ASSERT_NE(grid.arg(key), nullptr) << key;
        EXPECT_EQ(*grid.arg(key), value) << key;
    }
    // Index 17 is the tristate button tagged arbp, which names one style for each of its three
    // states instead of a single style.
    const SViewRow& bypass = dialog->children[17];
    EXPECT_EQ(*bypass.arg("firstStyle"), "BypassOn");
    EXPECT_EQ(*bypass.arg("secondStyle"), "BypassOff");
    EXPECT_EQ(*bypass.arg("thirdStyle"), "BypassRec");
    EXPECT_EQ(*dialog->children[19].arg("offStyle"), "PresetMenuOff");
    EXPECT_EQ(*dialog->children[19].arg("onStyle"), "PresetMenuOn");
    // Indexes 0, 1 and 20 are the three knob rows.
    for (size_t i : {0u, 1u, 20u}) EXPECT_EQ(*dialog->children[i].arg("scale"), "64") << i;

    // Built: every child in its place, every looked-up label style resolved, no view named.
    Build();
    std::string error;
    auto built = skin->createDialog("ArpDialog", nullptr, false, error);
    ASSERT_NE(built, nullptr) << error;
    // Fatal, because the loop below indexes both the views and the rows up to 21.
    ASSERT_EQ(built->subviews().size(), 22u);
    for (size_t i = 0; i < 22; ++i) {
        EXPECT_EQ(built->subviews()[i]->className(), dialog->children[i].word) << i;
        // The cast gives null for other classes, so only the ten labels are compared: nine with
        // Parameter and the title with DialogTitle.
        if (auto* label = dynamic_cast<UILabelControl*>(built->subviews()[i].get())) {
            EXPECT_TRUE(
                SameLook(label->backgroundStyle(), Look<UIStyle>("style", dialog->children[i].arg("style")->c_str())))
                << i;
        }
    }
}

// Whatever group the dialog is asked for, its preset button edits the arpeggiator; the grid binds
// its seventeen tags in their order and shows sixteen steps to a page.
TEST_F(MrvIPadBlueAU2DialogsTest, TheArpeggiatorsPresetButtonAlwaysEditsTheArpeggiator) {
    Build();
    CChunkInstance* whole = preset->GetChunkInstance(nullptr);
    ASSERT_NE(whole, nullptr);
    // The same name that the preset button's row gives as its group, so this is the instance the
    // button is expected to hold.
    CChunkInstance* arpeggiator = whole->GetSubChunk("ar");
    ASSERT_NE(arpeggiator, nullptr);
    std::vector<int> tags;
    // Eight single tags followed by nine that begin with ar0, seventeen in all. The vector
    // comparison below is sensitive to their order.
    for (const char* tag : {"arvl", "ardr", "arsw", "arns", "armd", "arbp", "plmd", "arvm", "ar0v", "ar0l", "ar0d",
                            "ar0n", "ar0s", "ar0h", "ar0m", "ar0p", "ar0q"}) {
        tags.push_back(Index(tag));
        // A name without a valid index is reported here by its text; the later comparison would
        // show only numbers.
        EXPECT_GE(tags.back(), 0) << tag;
    }
    // Neither value is the arpeggiator's own group, so a button that simply took over the dialog's
    // group would fail in both rounds. The cast gives the list a single element type, which a bare
    // nullptr beside a pointer would not allow.
    for (CChunkInstance* group : {static_cast<CChunkInstance*>(nullptr), whole}) {
        std::string error;
        auto dialog = skin->createDialog("ArpDialog", group, false, error);
        ASSERT_NE(dialog, nullptr) << error;
        // Work posted to the main queue during creation runs now, before the button and the grid
        // are read.
        DispatchQueue::main().drain();
        // Searching by type keeps this test independent of row positions, and the size check
        // proves there is exactly one before the first is used.
        auto buttons = skintest::All<UIPresetEditButton>(*dialog);
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(buttons[0]->getParameterGroup(), arpeggiator);
        auto grids = skintest::All<UIArpeggiatorView>(*dialog);
        ASSERT_EQ(grids.size(), 1u);
        EXPECT_EQ(grids[0]->getNumberOfTags(), 17);
        EXPECT_EQ(grids[0]->getControlTags(), tags);
    }
}

// The file and MIDI banks dialogs are the tall editor's as they are, with the styles that give
// the name box, the presets list, the bank dropdown and the bank-name box their looks.
TEST_F(MrvIPadBlueAU2DialogsTest, TheFileAndMidiBanksDialogsAreTheTallEditors) {
    for (const char* name : {"FileDialog", "MIDIBanksDialog"}) {
        SCOPED_TRACE(name);
        const SViewRow* mine = DialogRow(au2, name);
        const SViewRow* tall = DialogRow(pro3, name);
        ASSERT_NE(mine, nullptr);
        ASSERT_NE(tall, nullptr);
        // Three levels are compared: the dialog row, its children, and the rows inside the first
        // child. The last matters for the MIDI banks dialog, whose first child is a container; a
        // first child with no rows on either side compares as two empty lists.
        EXPECT_EQ(Render(*mine), Render(*tall));
        EXPECT_EQ(Children(*mine), Children(*tall));
        EXPECT_EQ(Children(mine->children[0]), Children(tall->children[0]));
    }
    const SViewRow* file = DialogRow(au2, "FileDialog");
    // Equality with the tall editor would still hold if both tables changed together, so the rows
    // are also spelled out.
    EXPECT_EQ(Children(*file),
              (std::vector<std::string>{
                  "UILabelControl 20,45,40,20 style=Parameter text=Bank:",
                  "UILabelControl 20,236,78,20 style=Parameter text=Preset Name:",
                  "UITextboxControl 99,233,250,24 tag=FDFT name=_fileNameTextbox style=DialogTextbox",
                  "UILabelControl 20,75,50,20 style=Parameter text=Presets:",
                  "UIFileFolderListbox 99,74,250,150 tag=FDFL name=_fileFolderListbox",
                  "UIPushButton 362,42,72,24 tag=FDNB text=New Bank",
                  "UIPushButton 362,264,72,24 tag=FDCB text=Cancel",
                  "UIPushButton 360,235,72,24 tag=FDAB text=Save",
                  "UIFolderDropdown 99,42,250,24 tag=FDFD name=_fileFolderDropdown style=DialogTextbox",
              }));
    // The list box has no plain style argument. Its three looks, and the folder and extension it
    // lists, are under keys the rendered row leaves out.
    const SViewRow& list = file->children[4];
    EXPECT_EQ(*list.arg("backgroundStyle"), "DialogTextbox");
    EXPECT_EQ(*list.arg("itemStyle"), "DialogListboxItem");
    EXPECT_EQ(*list.arg("selectedItemStyle"), "DialogListboxSelectedItem");
    EXPECT_EQ(*list.arg("extension"), "tvpr");
    EXPECT_EQ(*list.arg("folder"), "$Documents/Presets");
    const SViewRow* banks = DialogRow(au2, "MIDIBanksDialog");
    // The bank-name box lies one level down, as the second row of the first child, and uses
    // DialogLabel where the file dialog's name box uses DialogTextbox.
    EXPECT_EQ(Render(banks->children[0].children[1]),
              "UITextboxControl 101,1,180,20 tag=MBBN name=_midiBankNameTextbox style=DialogLabel");

    // Built modal with no group and no button, each holds the named views the controller binds.
    Build();
    for (const auto& [name, views] : std::vector<std::pair<const char*, std::vector<const char*>>>{
             {"FileDialog", {"_fileNameTextbox", "_fileFolderListbox", "_fileFolderDropdown"}},
             {"MIDIBanksDialog", {"_midiBanksListbox", "_midiProgramsListbox", "_midiBankNameTextbox"}}}) {
        std::string error;
        auto dialog = skin->createDialog(name, nullptr, true, error);
        ASSERT_NE(dialog, nullptr) << error;
        EXPECT_EQ(dialog->getPushButton(), nullptr);
        for (const char* view : views) {
            bool inside = false;
            // Climbs from the named view through its parents until the chain ends, so a view
            // nested in a container counts too. A name the controller does not know gives null at
            // once, the loop never runs, and the check fails.
            for (UIView* v = controller->getViewWithName(view).get(); v != nullptr; v = v->superview())
                inside = inside || v == dialog.get();
            EXPECT_TRUE(inside) << view;
        }
    }
}

// A fixture type of its own, since googletest wants all tests of one suite to share the same
// fixture class and this one goes through a complete editor.
class MrvIPadBlueAU2Editor : public skintest::ProbeEditorTest {};

// Through the editor: the keyboard button's dialog asked for again while it is open is the open
// one, and the arpeggiator's opens beside it.
TEST_F(MrvIPadBlueAU2Editor, AnOpenDialogIsNotBuiltAgain) {
    // Declared before the probe and so destroyed after it: the folder the probe was given outlives
    // it. The dump is read back from the same folder.
    testsupport::TempFolder folder;
    CUiProbe probe(nullptr, folder.Path());
    std::ostringstream out;
    std::string error;
    // The order matters: the editor must exist before anything is shown, and the dump comes after
    // the last drain so that it holds the settled tree. The keyboard is shown twice with identical
    // arguments, which is the case under test.
    for (const char* command :
         {"editor 1024 670 1024 768", "drain", "show KeyboardDialog 0 398", "show KeyboardDialog 0 398",
          "show ArpDialog 0 71", "tick 1", "drain", "dump tree.json"}) {
        ASSERT_TRUE(probe.RunCommand(command, out, error)) << command << ": " << error;
    }
    std::ifstream file(folder.File("tree.json"));
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string json((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(json.find("MrvIPadBlueAU2"), std::string::npos);
    size_t dialogs = 0;
    // The needle includes the JSON quotes, so a longer name that merely contains it is not
    // counted. Resuming at at + 1 moves past the last hit and lets the loop end.
    for (size_t at = json.find("\"UIDialogContainer\""); at != std::string::npos;
         at = json.find("\"UIDialogContainer\"", at + 1))
        ++dialogs;
    // Three show commands but two containers: a keyboard built again would make it three.
    EXPECT_EQ(dialogs, 2u);
    size_t pianos = 0;
    for (size_t at = json.find("\"UIPianoView\""); at != std::string::npos; at = json.find("\"UIPianoView\"", at + 1))
        ++pianos;
    // Two containers alone could also be two keyboards. One piano, together with the arpeggiator
    // grid below, shows that there is one of each.
    EXPECT_EQ(pianos, 1u);
    EXPECT_NE(json.find("\"UIArpeggiatorView\""), std::string::npos);
}

}  // namespace mrvipadblueau2dialogstest
