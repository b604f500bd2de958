// The editor's dialogs: opened once per id and prepared once, the first skin's four dialogs with
// their sizes, titles and bound views, ids a skin lacks, closing and what closing gives back.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/BaseViewController.h"
#include "editor/CDialogTable.h"
#include "foundation/generated/CommandTags.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "tests/editor/EditorFixture.h"
#include "ui/framework/UIFileFolderListbox.h"
#include "ui/framework/UIFolderDropdown.h"
#include "ui/framework/UIHelpers.h"
#include "ui/framework/UIKWMenu.h"
#include "ui/framework/UIPopupButton.h"

namespace {

// Counts the preparations; with rows of its own, every skin of the list is built from them.
class DialogController : public BaseViewController {
public:
    // A virtual call made while the base is being constructed can't reach this class's makeSkin.
    // The skins are therefore created here, when the override is in force and m_rows is already
    // set.
    explicit DialogController(const char* rows = nullptr) : m_rows(rows) {
        if (m_rows != nullptr) createSkins();
    }
    // Keyed by dialog id. Reading an absent id through operator[] adds it with 0, so a test can
    // ask about an id that was never prepared.
    std::map<std::string, int> prepared;
    UIViewPtr named(const char* name) const { return getViewWithName(name); }

protected:
    // Counts by the id the dialog already carries on arrival, then lets the base do the real
    // preparation, so the views are still set up as usual.
    void initializeDialog(UIDialogContainer* dialog) override {
        ++prepared[dialog->getDialogId()];
        BaseViewController::initializeDialog(dialog);
    }
    // Name and size still come from the entry; only the rows are replaced. Without rows the base
    // builds the skin as it would outside the tests.
    std::unique_ptr<UISkin> makeSkin(const SSkinEntry& entry) override {
        if (m_rows == nullptr) return BaseViewController::makeSkin(entry);
        SSkinInfo info{entry.name, entry.width, entry.height, false, false, true, "", m_rows, "test.rows"};
        return std::make_unique<UISkin>(this, info);
    }

private:
    // Not owned and not copied here: the text has to outlive the controller, as the
    // namespace-level kSharedNames does. Null means the regular skins.
    const char* m_rows;
};

// A main view whose names the dialogs use again, a dialog with the help button's name, a
// keyboard dialog with the main keyboard's name and a second one, and a third dialog that
// takes the help button's name again.
constexpr const char kSharedNames[] =
    "UIView 0,0,20,20 name=_helpButton\n"
    "UIView 20,0,20,20 name=_pianoKeys\n"
    "dialog AboutDialog\n"
    "  UIDialogContainer 0,0,200,100 header=20 title=About\n"
    "    UIView 5,25,10,10 name=_helpButton\n"
    "dialog KeyboardDialog\n"
    "  UIDialogContainer 0,0,300,120\n"
    "    UIView 5,5,100,100 name=_pianoKeys\n"
    "    UIView 110,5,100,100 name=_pianoKeys2\n"
    "dialog AddStyle\n"
    "  UIDialogContainer 0,0,200,100\n"
    "    UIView 5,5,10,10 name=_helpButton\n";

// Time stands still in these tests unless Slide moves it, so a test can look at a dialog both
// during its slide and at rest.
class DialogsTest : public EditorFixture {
protected:
    // Lets the slide in or out finish.
    static void Slide() {
        // The clock moves first and the queue is drained after it, so that work queued by the end
        // of the slide has also run on return.
        platform::MediaClock::shared().advance(0.6);
        DispatchQueue::main().drain();
    }
    // The defaults ask for a modal dialog with no position of its own, which ends up centred. A
    // refused id comes back as null, since dynamic_cast passes null through.
    static UIDialogContainer* Open(BaseViewController& controller, const char* id, bool modal = true,
                                   CGPoint at = CGPointMake(-1, -1)) {
        return dynamic_cast<UIDialogContainer*>(controller.showDialog(id, nullptr, at, modal, nullptr, false));
    }
};

// An id that is already open yields the same object, and the later call's position and modality
// are ignored.
TEST_F(DialogsTest, AnOpenDialogIsHandedOutAgainUnpreparedAndUnmoved) {
    DialogController controller;
    StartUnitThenView(controller);
    UIDialogContainer* file = Open(controller, "FileDialog");
    ASSERT_NE(file, nullptr);
    Slide();
    // Taken after the slide, so it is the resting place and not a point on the way in.
    const CGRect shown = file->frame();
    // Asks for a non-modal dialog at 3,4. The checks below show that neither request takes effect:
    // the frame stays put and the dialog is still the modal one.
    EXPECT_EQ(Open(controller, "FileDialog", false, CGPointMake(3, 4)), file);
    Slide();
    EXPECT_EQ(controller.prepared["FileDialog"], 1);
    EXPECT_EQ(file->frame().origin.x, shown.origin.x);
    EXPECT_EQ(file->frame().origin.y, shown.origin.y);
    EXPECT_EQ(controller.dialogs().count(), 1u);
    EXPECT_EQ(controller.modalDialog(), file);
    EXPECT_EQ(file->getDialogId(), "FileDialog");

    // Closed, the id is free: the next opening builds and prepares a new dialog.
    controller.closeDialog(file);
    // The controller's records are cleared by closeDialog itself; no Slide is needed before the id
    // can be used again.
    EXPECT_EQ(controller.dialogs().count(), 0u);
    EXPECT_EQ(controller.modalDialog(), nullptr);
    UIDialogContainer* again = Open(controller, "FileDialog");
    ASSERT_NE(again, nullptr);
    // Comparing addresses is meaningful because the clock has not moved: the closed dialog is
    // still sliding out, so its memory can't have been reused for the new one.
    EXPECT_NE(again, file);
    EXPECT_EQ(controller.prepared["FileDialog"], 2);
}

struct DialogCase {
    const char* id;
    double width, height;
    const char* title;
    std::vector<const char*> bound;  // what opening binds, released on closing
};

class FirstSkinDialogTest : public DialogsTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(FirstSkinDialogTest, OpensCentredAtItsSizeWithItsViewsBoundAndReleasesThem) {
    const DialogCase c = GetParam();
    DialogController controller;
    StartUnitThenView(controller);
    // The sizes and titles in the cases belong to this skin, so with another one current the
    // remaining checks would mean nothing.
    ASSERT_EQ(controller.getCurrentSkin()->name(), "MrvIPadBlueAU");
    UIDialogContainer* dialog = Open(controller, c.id);
    ASSERT_NE(dialog, nullptr) << c.id;
    Slide();
    EXPECT_EQ(dialog->frame().size.width, c.width);
    EXPECT_EQ(dialog->frame().size.height, c.height);
    // Centred in an area of 1024 by 335. FileDialog at 450 by 300 lands on 287, 17.5; such halves
    // are exact in floating point, so plain equality works.
    EXPECT_EQ(dialog->frame().origin.x, (1024 - c.width) / 2);
    EXPECT_EQ(dialog->frame().origin.y, (335 - c.height) / 2);
    EXPECT_EQ(dialog->getDialogTitle(), c.title);
    EXPECT_TRUE(dialog->isModal());
    EXPECT_NE(dialog->getCover(), nullptr);
    EXPECT_EQ(controller.prepared[c.id], 1);
    for (const char* name : c.bound) {
        // Checked for null first: if the name were missing from both the controller and the
        // dialog, the comparison below would match null with null and pass.
        ASSERT_NE(controller.boundDialogView(name), nullptr) << name;
        EXPECT_EQ(controller.boundDialogView(name), dialog->getViewWithName(name).get()) << name;
    }
    // Held here to see where it went: once out of the view tree nothing else keeps it.
    const UIViewPtr kept = dialog->shared_from_this();
    controller.closeDialog(dialog);
    // The bindings go at once, before the slide out has run, so nothing can reach the leaving
    // views through the controller.
    for (const char* name : c.bound) EXPECT_EQ(controller.boundDialogView(name), nullptr) << name;
    EXPECT_EQ(controller.dialogs().count(), 0u);
    // The view leaves its superview only when the slide out has finished, so the tree and the use
    // count are checked after it.
    Slide();
    EXPECT_EQ(kept->superview(), nullptr);
    EXPECT_EQ(kept.use_count(), 1);
}

// The first two cases have no title and no bound names. Their loops over bound do nothing, and
// they test size, place and release only.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, FirstSkinDialogTest,
    ::testing::Values(
        DialogCase{"KeyboardDialog", 1022, 270, "", {}}, DialogCase{"ArpDialog", 1024, 250, "", {}},
        DialogCase{
            "FileDialog", 450, 300, "Save Preset", {"_fileNameTextbox", "_fileFolderListbox", "_fileFolderDropdown"}},
        DialogCase{"MIDIBanksDialog",
                   650,
                   300,
                   "MIDI Banks and Programs",
                   {"_midiBanksListbox", "_midiProgramsListbox", "_midiBankNameTextbox"}}));

TEST_F(DialogsTest, OpeningHidesTheMenuOnScreenEvenForAnOpenDialog) {
    DialogController controller;
    StartUnitThenView(controller);
    // The first round builds the dialog, the second finds it open. The menu has to go both times,
    // while the preparation count stays at 1.
    for (int round = 0; round < 2; ++round) {
        auto menu =
            UIKWMenu::initWithTag(CommandTag::kPageSelector, nullptr, &controller, SMenuLooks{}, std::string("Menu"));
        menu->addMenuItem("Item", 1);
        controller.showMenu(menu.get(), -1);
        ASSERT_TRUE(menu->isVisible());
        ASSERT_NE(Open(controller, "ArpDialog", false), nullptr) << round;
        EXPECT_FALSE(menu->isVisible()) << round;
        EXPECT_EQ(controller.getCurrentMenu(), nullptr) << round;
    }
    EXPECT_EQ(controller.prepared["ArpDialog"], 1);
}

TEST_F(DialogsTest, TheFileListStartsInTheSharedPresetsFolderWithPresetFilesOnly) {
    const std::string presets = UIHelpers::getSharedDocumentsFolder() + "/Presets";
    // Creates the presets folder along with the subfolder, so the files below have somewhere to
    // go. All of it is in place before the dialog opens and lists it.
    std::filesystem::create_directories(presets + "/Bank A");
    testsupport::WriteTextFile(presets + "/Pad.tvpr", "x");
    testsupport::WriteTextFile(presets + "/Notes.txt", "x");
    testsupport::WriteTextFile(presets + "/Lead.tvpb", "x");
    DialogController controller;
    StartUnitThenView(controller);
    ASSERT_NE(Open(controller, "FileDialog"), nullptr);
    auto* list = dynamic_cast<UIFileFolderListbox*>(controller.boundDialogView("_fileFolderListbox"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getDirectory(), presets);
    // Of the three files only Pad.tvpr is listed: Notes.txt and Lead.tvpb are left out, and so is
    // the folder Bank A, which appears in the dropdown instead.
    ASSERT_EQ(list->numberOfItems(), 1);
    EXPECT_STREQ(list->getItemTextAtIndex(0), "Pad.tvpr");
    auto* banks = dynamic_cast<UIFolderDropdown*>(controller.boundDialogView("_fileFolderDropdown"));
    ASSERT_NE(banks, nullptr);
    EXPECT_EQ(banks->getFolders(), std::vector<std::string>{"Bank A"});
}

TEST_F(DialogsTest, AnIdTheSkinDoesNotOfferGivesNoneAndLeavesNothingBehind) {
    DialogController controller;
    StartUnitThenView(controller);
    ASSERT_NE(Open(controller, "ArpDialog", false), nullptr);
    // Remembered to show later that a refused opening doesn't disturb the names of the views on
    // screen.
    const UIViewPtr piano = controller.named("_pianoKeys");
    // Ids are matched with their exact case, so three spellings of an offered id are refused just
    // like unknown ids and the empty one.
    for (const char* id : {"filedialog", "FILEDIALOG", "Filedialog", "AboutDialog", "BrowserDialog", "NoDialog", ""}) {
        EXPECT_EQ(Open(controller, id), nullptr) << id;
        EXPECT_EQ(controller.prepared[id], 0) << id;
    }
    EXPECT_EQ(controller.dialogs().count(), 1u);
    // Each refused call asked for a modal dialog, so a modal state set before the id was looked up
    // would show here.
    EXPECT_EQ(controller.modalDialog(), nullptr);
    EXPECT_EQ(controller.named("_pianoKeys"), piano);

    // A skin without the arpeggiator dialog.
    DialogController other(kSharedNames);
    StartUnitThenView(other);
    EXPECT_EQ(Open(other, "ArpDialog"), nullptr);
    EXPECT_EQ(other.dialogs().count(), 0u);
    EXPECT_EQ(other.modalDialog(), nullptr);
}

// A member of the main skin that a dialog's view took over must not stay on the closed
// dialog's view (or become empty) once the dialog is gone.
TEST_F(DialogsTest, ClosingGivesTheMainSkinsViewsTheirNamesAndMembersBack) {
    DialogController controller(kSharedNames);
    StartUnitThenView(controller);
    const UIViewPtr help = controller.named("_helpButton");
    const UIViewPtr keys = controller.named("_pianoKeys");
    ASSERT_NE(help, nullptr);
    // Two lookups are followed throughout: named finds the view that holds a name now,
    // boundDialogView the member bound to it. Before any dialog opens both give the main view.
    ASSERT_EQ(controller.boundDialogView("_helpButton"), help.get());
    ASSERT_EQ(controller.boundDialogView("_pianoKeys"), keys.get());

    UIDialogContainer* about = Open(controller, "AboutDialog", false);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(controller.boundDialogView("_helpButton"), about->getViewWithName("_helpButton").get());
    EXPECT_EQ(controller.named("_helpButton"), about->getViewWithName("_helpButton"));
    controller.closeDialog(about);
    EXPECT_EQ(controller.named("_helpButton"), help);
    EXPECT_EQ(controller.boundDialogView("_helpButton"), help.get());

    UIDialogContainer* keyboard = Open(controller, "KeyboardDialog", false);
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(controller.named("_pianoKeys"), keyboard->getViewWithName("_pianoKeys"));
    EXPECT_EQ(controller.boundDialogView("_pianoKeys2"), keyboard->getViewWithName("_pianoKeys2").get());
    // The name and the member part ways here: the dialog's view answers to _pianoKeys, but the
    // member still points at the main view. Only _pianoKeys2 is bound to the dialog.
    EXPECT_EQ(controller.boundDialogView("_pianoKeys"), keys.get()) << "the main keyboard stays bound";
    controller.closeDialog(keyboard);
    EXPECT_EQ(controller.named("_pianoKeys"), keys);
    // No main view carries this name, so there is nothing to fall back on and both lookups end up
    // empty.
    EXPECT_EQ(controller.named("_pianoKeys2"), nullptr);
    EXPECT_EQ(controller.boundDialogView("_pianoKeys2"), nullptr);

    // Two dialogs over one name, closed in the order they opened.
    about = Open(controller, "AboutDialog", false);
    UIDialogContainer* style = Open(controller, "AddStyle", false);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(controller.named("_helpButton"), style->getViewWithName("_helpButton"));
    // The earlier dialog goes first. The name must stay with the later one, and closing that must
    // then lead back to the main view, not to the view of the dialog already closed.
    controller.closeDialog(about);
    EXPECT_EQ(controller.named("_helpButton"), style->getViewWithName("_helpButton"));
    controller.closeDialog(style);
    EXPECT_EQ(controller.named("_helpButton"), help);
    EXPECT_EQ(controller.boundDialogView("_helpButton"), help.get());
}

TEST_F(DialogsTest, ClosingLeavesOtherDialogsAloneAndReleasesThePushButton) {
    DialogController controller;
    StartUnitThenView(controller);
    auto button = UIBaseView::Create<UIPopupButton>(CGRectMake(0, 0, 20, 20), nullptr, nullptr, nullptr, &controller,
                                                    "", nullptr, nullptr, "Zoom");
    controller.getTopView()->addSubview(button);
    auto* arp = dynamic_cast<UIDialogContainer*>(
        controller.showDialog("ArpDialog", nullptr, CGPointMake(0, 71), false, button.get(), false));
    ASSERT_NE(arp, nullptr);
    // Opening a dialog with a push button presses the button, and the dialog remembers it so that
    // closing can release it.
    EXPECT_TRUE(button->getPressed());
    EXPECT_EQ(arp->getPushButton(), button.get());
    UIDialogContainer* file = Open(controller, "FileDialog");
    ASSERT_NE(file, nullptr);
    // Placed by its button when asked: just below it, kept inside the view.
    button->setFrame(CGRectMake(900, 40, 20, 20));
    auto* keyboard = dynamic_cast<UIDialogContainer*>(
        controller.showDialog("KeyboardDialog", nullptr, CGPointMake(-1, -1), false, button.get(), true));
    ASSERT_NE(keyboard, nullptr);
    Slide();
    // Under the button at x 900 a dialog 1022 wide would run past the view's 1024, so it is moved
    // left to 2. Its top is the button's bottom edge, 40 + 20 = 60.
    EXPECT_EQ(keyboard->frame().origin.x, 1024 - 1022);
    EXPECT_EQ(keyboard->frame().origin.y, 40 + 20);
    controller.closeDialog(keyboard);
    // Pressed again by hand, so that the release seen below can only come from closing arp, not
    // from closing the keyboard dialog that shared the button.
    button->setPressed(true);

    controller.closeDialog(arp);  // not the modal one
    EXPECT_FALSE(button->getPressed());
    EXPECT_EQ(controller.modalDialog(), file);
    // Closing null does nothing: the file dialog is still counted.
    controller.closeDialog(nullptr);
    EXPECT_EQ(controller.dialogs().count(), 1u);

    // A second close of a dialog still sliding out forgets nothing opened since.
    controller.closeDialog(file);
    // No Slide may come between these closes and openings. The old dialog has to be still alive
    // for the address comparison and for the second close through its raw pointer.
    UIDialogContainer* next = Open(controller, "FileDialog");
    ASSERT_NE(next, file);
    // Both dialogs have the id FileDialog, so closing must go by the object and not the id. The
    // checks below show that next keeps its record, its modal state and its bound views.
    controller.closeDialog(file);
    EXPECT_EQ(controller.dialogs().count(), 1u);
    EXPECT_EQ(controller.modalDialog(), next);
    EXPECT_EQ(Open(controller, "FileDialog"), next);
    EXPECT_NE(controller.boundDialogView("_fileNameTextbox"), nullptr);
}

}  // namespace
