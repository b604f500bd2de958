// The MIDI banks and programs dialog on the first skin: the bank and program rows, choosing,
// moving, deleting and renaming, and presets dropped onto program rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/BaseViewController.h"
#include "editor/CMidiBanksDialog.h"
#include "editor/CPresetBrowser.h"
#include "engine/CChannelInterface.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/generated/CommandTags.h"
#include "library/CPresetManager.h"
#include "library/SPresetMetadata.h"
#include "platform/foundation/DispatchGlobalQueue.h"
#include "platform/uikit/UIAlertController.h"
#include "support/LibraryServicesFixture.h"
#include "tests/editor/EditorFixture.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIListbox.h"
#include "ui/framework/UITextboxControl.h"

namespace {

// The preset list menu's "Assign presets to MIDI bank" items, bank 0 first.
constexpr int kFirstAssignItem = 800;

// In the library's name order: the browser's rows 0 to 2.
const char* const kPresets[] = {"Alpha", "Bravo", "Charlie"};

// The fixture gives each test a started unit, a view with the banks dialog open, and a library of
// three saved presets that replaces the shared one while the test runs. Tests act through command
// tags and preset drops, then compare the library's bank data, the text of the list rows and the
// controller's current bank and program. The order of the setup matters: the presets are saved
// before the library scans their folder, and the library is installed before the browser and the
// dialog read it.
class MidiBanksTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        StartUnitThenView(controller);
        controller.stopTimer();
        // Taken before this body's first assertion: gtest runs TearDown even when SetUp fails
        // fatally, and TearDown writes this pointer back.
        m_savedLibrary = testsupport::LibraryServicesOf().presets;
        CLivePresetInterface* preset = LivePresetInterface(controller.getPreset());
        ASSERT_NE(preset, nullptr);
        const std::string folder = m_root.File("Library");
        CFileHelpers::CreateFolder(folder.c_str());
        // One live preset is renamed and saved three times, so each file carries its own name
        // inside as well as in its path, such as Library/Alpha.tvpr.
        for (const char* name : kPresets) {
            preset->SetName(name);
            ASSERT_TRUE(controller.getSynth()->SavePreset((folder + "/" + name + ".tvpr").c_str()));
        }
        library = std::make_unique<CPresetManager>(controller.getEngine());
        library->AddPresetSearchPath(folder.c_str(), true);
        library->RebuildPresetMetadata();
        ASSERT_EQ(library->GetLocalPresets().size(), std::size(kPresets));
        // Installed only once it is filled. Clearing the filters then makes the browser list its
        // three records, and the preset numbers used by the drops are rows of that list.
        testsupport::LibraryServicesOf().presets = library.get();
        controller.clearSearchFilters();
        ASSERT_EQ(controller.browser().results().size(), std::size(kPresets));
        ASSERT_NE(controller.showDialog("MIDIBanksDialog", nullptr, CGPointMake(-1, -1), true, nullptr, false),
                  nullptr);
        // These pointers own nothing: the handle each lookup returns is gone at the end of its
        // statement, so they hold only while the dialog's views live. The cast gives null for a
        // view of another type, which the assertions below catch.
        banks = dynamic_cast<UIListbox*>(controller.getViewWithName("_midiBanksListbox").get());
        programs = dynamic_cast<UIListbox*>(controller.getViewWithName("_midiProgramsListbox").get());
        nameBox = dynamic_cast<UITextboxControl*>(controller.getViewWithName("_midiBankNameTextbox").get());
        ASSERT_NE(banks, nullptr);
        ASSERT_NE(programs, nullptr);
        ASSERT_NE(nameBox, nullptr);
    }
    // Background work ends first, so that none of it meets a library that is going. The shared
    // pointer is put back before the browser is refreshed, which makes the browser drop its
    // records of this test's library while they still exist.
    void TearDown() override {
        DispatchGlobalQueue::global().waitUntilIdle();
        testsupport::LibraryServicesOf().presets = m_savedLibrary;
        controller.clearSearchFilters();
        EditorFixture::TearDown();
    }

    void Send(int tag, float value = 0.0f) { SendTag(controller, tag, value); }
    // Selecting the row is not enough: the dialog takes its bank from the list's selection when
    // the tag arrives.
    void ChooseBank(int bank) {
        banks->setSelectedIndex(bank);
        Send(CommandTag::kMIDIBanks);
    }
    void ChooseProgram(int row) {
        programs->setSelectedIndex(row);
        Send(CommandTag::kMIDIPrograms);
    }
    // The preset is a row of the browser's results, 0 for Alpha, and the row is a program row of
    // the chosen bank.
    void Drop(int preset, int row) { controller.onPresetDragged(preset, programs, row); }
    // The chosen bank filled with the three presets at programs 0 to 2.
    void FillBank(int bank) {
        // Meant for a bank that holds nothing at programs 0 to 2, since a drop onto a held program
        // opens a question instead of assigning. The first drop creates the bank, and the other
        // two fill its free slots.
        ChooseBank(bank);
        for (int k = 0; k < 3; ++k) Drop(k, k);
    }
    // A null record reads as an empty string, so a free slot can be compared like a name.
    std::string ProgramName(int bank, int program) const {
        const SPresetMetadata* record = library->GetProgramInMidiBank(bank, program);
        return record != nullptr ? record->m_szName : "";
    }
    static std::vector<std::string> Alerts() { return AlertTexts(); }

    BaseViewController controller;
    // Declared after the controller and so destroyed before it, while the engine the library was
    // built with is still there.
    std::unique_ptr<CPresetManager> library;
    UIListbox* banks = nullptr;
    UIListbox* programs = nullptr;
    UITextboxControl* nameBox = nullptr;

private:
    CPresetManager* m_savedLibrary = nullptr;
};

// Numbers take three digits and a name is cut to 63 characters. A program row gains a leading page
// number once the bank has more than 128 slots: row 199 of 200 is 1 * 128 + 71, hence "001-071".
// With 128 slots or fewer, even none, the plain number stands.
TEST(MidiBankRowTextTest, NumbersNamesAndEmptySlots) {
    const struct {
        std::string text, expected;
    } cases[] = {
        {CMidiBanksDialog::bankRowText(5, "Strings"), "005-Strings"},
        {CMidiBanksDialog::bankRowText(5, nullptr), "005-(Empty Bank)"},
        {CMidiBanksDialog::bankRowText(42, "x"), "042-x"},
        {CMidiBanksDialog::bankRowText(127, std::string(80, 'n').c_str()), "127-" + std::string(63, 'n')},
        {CMidiBanksDialog::programRowText(10, 128, "Bass"), "010-Bass"},
        {CMidiBanksDialog::programRowText(127, 0, nullptr), "127-(Empty Program)"},
        {CMidiBanksDialog::programRowText(0, 200, "A"), "000-000-A"},
        {CMidiBanksDialog::programRowText(199, 200, nullptr), "001-071-(Empty Program)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST_F(MidiBanksTest, OpeningListsAll128BanksAndChoosesTheSynthsBank) {
    ASSERT_EQ(banks->numberOfItems(), 128);
    EXPECT_STREQ(banks->getItemTextAtIndex(0), "000-(Empty Bank)");
    EXPECT_STREQ(banks->getItemTextAtIndex(127), "127-(Empty Bank)");
    EXPECT_EQ(banks->getItemValueAtIndex(99), 99);
    // Compared with the synth's own value, not a fixed number, so the test does not depend on
    // which bank a new unit starts with.
    EXPECT_EQ(banks->getSelectedIndex(), controller.getSynth()->GetBankSelectLSB());
    EXPECT_EQ(controller.midiBanks().currentBank(), controller.getSynth()->GetBankSelectLSB());
    ASSERT_EQ(programs->numberOfItems(), 128);
    EXPECT_STREQ(programs->getItemTextAtIndex(0), "000-(Empty Program)");
    EXPECT_STREQ(programs->getItemTextAtIndex(127), "127-(Empty Program)");
    EXPECT_EQ(nameBox->getText(), "");
    // Nothing selected in the bank list: the choice stays.
    ChooseBank(3);
    banks->clearSelectedIndex();
    Send(CommandTag::kMIDIBanks);
    EXPECT_EQ(controller.midiBanks().currentBank(), 3);
}

TEST_F(MidiBanksTest, AfterALoadTheDialogShowsTheSynthsBankWithItsPrograms) {
    const int current = controller.getSynth()->GetBankSelectLSB();
    FillBank(current);
    // Needs the synth's bank to be below 127, as the next one must be a row too. That bank is
    // empty, so the program rows visibly change.
    ChooseBank(current + 1);
    EXPECT_STREQ(programs->getItemTextAtIndex(1), "001-(Empty Program)");
    // The refresh after a load drops the user's choice of the next bank and reads the rows anew:
    // row 1 goes from empty to Bravo.
    controller.onAfterPresetLoaded();
    EXPECT_EQ(controller.midiBanks().currentBank(), current);
    EXPECT_EQ(banks->getSelectedIndex(), current);
    EXPECT_STREQ(programs->getItemTextAtIndex(1), "001-Bravo");
    EXPECT_EQ(nameBox->getText(), "New Bank");
}

TEST_F(MidiBanksTest, ADropOnRowTenOfAnEmptyBankCreatesNewBankWithThePresetSelected) {
    ChooseBank(7);
    Drop(1, 10);
    EXPECT_STREQ(library->GetMidiBankName(7), "New Bank");
    // The new bank gets all 128 slots at once, not just the 11 needed to reach row 10.
    EXPECT_EQ(library->GetNumberOfProgramsInMidiBank(7), 128);
    EXPECT_EQ(ProgramName(7, 10), "Bravo");
    EXPECT_STREQ(banks->getItemTextAtIndex(7), "007-New Bank");
    EXPECT_EQ(nameBox->getText(), "New Bank");
    EXPECT_STREQ(programs->getItemTextAtIndex(10), "010-Bravo");
    EXPECT_EQ(programs->getSelectedIndex(), 10);
    EXPECT_EQ(controller.midiBanks().currentProgram(), 10);
    // A drop changes the bank in memory only; the mark stays set until the banks are saved.
    EXPECT_TRUE(library->GetMidiBanksChanged());
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(MidiBanksTest, DropsElsewhereOrOfNoPresetChangeNothing) {
    ChooseBank(2);
    controller.onPresetDragged(0, banks, 4);    // the bank list
    controller.onPresetDragged(0, nullptr, 4);  // no list
    Drop(3, 4);                                 // past the browser's rows
    Drop(-1, 4);
    Drop(0, -1);
    // The refused drops leave no trace: no bank was created on the way to finding that there was
    // nothing to assign.
    EXPECT_EQ(library->GetMidiBankName(2), nullptr);
    EXPECT_FALSE(library->GetMidiBanksChanged());
}

TEST_F(MidiBanksTest, AssigningOntoAHeldProgramAsksFirst) {
    ChooseBank(0);
    Drop(0, 3);
    ASSERT_TRUE(Alerts().empty());
    // Program 3 holds Alpha by now, so this drop only opens the question, and the assignment waits
    // for its answer.
    Drop(2, 3);
    EXPECT_EQ(Alerts(), std::vector<std::string>{"Mirovel iOS: Are you sure you want to replace this program?"});
    ASSERT_TRUE(UIAlertController::answerCurrentAlert("No"));
    EXPECT_EQ(ProgramName(0, 3), "Alpha");
    Drop(2, 3);
    ASSERT_TRUE(UIAlertController::answerCurrentAlert("Yes"));
    EXPECT_EQ(ProgramName(0, 3), "Charlie");
    EXPECT_STREQ(programs->getItemTextAtIndex(3), "003-Charlie");
    EXPECT_EQ(programs->getSelectedIndex(), 3);
}

TEST_F(MidiBanksTest, ARenamedBankShowsItsNameAndADeletedOneIsEmptyAgain) {
    ChooseBank(5);
    // The drop is what creates bank 5, under the default name. Without it there would be nothing
    // to rename.
    Drop(0, 0);
    nameBox->setText("Strings");
    Send(CommandTag::kSaveBankName);
    EXPECT_STREQ(library->GetMidiBankName(5), "Strings");
    EXPECT_STREQ(banks->getItemTextAtIndex(5), "005-Strings");

    Send(CommandTag::kDeleteBank);
    EXPECT_EQ(Alerts(), std::vector<std::string>{"Mirovel iOS: Are you sure you want to delete this bank?"});
    ASSERT_TRUE(UIAlertController::answerCurrentAlert("No"));
    EXPECT_STREQ(library->GetMidiBankName(5), "Strings");
    Send(CommandTag::kDeleteBank);
    ASSERT_TRUE(UIAlertController::answerCurrentAlert("Yes"));
    // A deleted bank has a null name, not an empty one, and its row falls back to the empty bank
    // text.
    EXPECT_EQ(library->GetMidiBankName(5), nullptr);
    EXPECT_STREQ(banks->getItemTextAtIndex(5), "005-(Empty Bank)");
    EXPECT_EQ(nameBox->getText(), "");
    EXPECT_STREQ(programs->getItemTextAtIndex(0), "000-(Empty Program)");
    // An empty slot is neither asked about nor renamed.
    Send(CommandTag::kDeleteBank);
    nameBox->setText("Ghost");
    Send(CommandTag::kSaveBankName);
    EXPECT_TRUE(Alerts().empty());
    EXPECT_EQ(library->GetMidiBankName(5), nullptr);
}

TEST_F(MidiBanksTest, ABankNameThatIsNoAcceptableNameIsRefusedAndTheOldOneShown) {
    ChooseBank(1);
    Drop(0, 0);
    // The cases are no text, a path leading upwards, a slash inside, a leading dot and a control
    // character. The typed text is added to each failure to tell the rounds apart.
    for (const char* typed : {"", "../x", "a/b", ".hidden", "tab\tname"}) {
        nameBox->setText(typed);
        Send(CommandTag::kSaveBankName);
        // Still one in every round, because an answered alert leaves the list.
        EXPECT_EQ(Alerts().size(), 1u) << typed;
        ASSERT_TRUE(UIAlertController::answerCurrentAlert("OK")) << typed;
        EXPECT_STREQ(library->GetMidiBankName(1), "New Bank") << typed;
        EXPECT_EQ(nameBox->getText(), "New Bank") << typed;
    }
    EXPECT_STREQ(banks->getItemTextAtIndex(1), "001-New Bank");
}

TEST_F(MidiBanksTest, BanksMoveWithTheirSelectionButNotPastTheEnds) {
    FillBank(0);
    Send(CommandTag::kBankUp);  // bank 0 stays
    EXPECT_EQ(controller.midiBanks().currentBank(), 0);
    EXPECT_STREQ(library->GetMidiBankName(0), "New Bank");
    // Down means towards higher numbers: the bank goes from 0 to 1, slot 0 is left empty, and the
    // selection follows the bank.
    Send(CommandTag::kBankDown);
    EXPECT_EQ(library->GetMidiBankName(0), nullptr);
    EXPECT_STREQ(library->GetMidiBankName(1), "New Bank");
    EXPECT_STREQ(banks->getItemTextAtIndex(0), "000-(Empty Bank)");
    EXPECT_STREQ(banks->getItemTextAtIndex(1), "001-New Bank");
    EXPECT_EQ(banks->getSelectedIndex(), 1);
    EXPECT_EQ(controller.midiBanks().currentBank(), 1);
    EXPECT_STREQ(programs->getItemTextAtIndex(2), "002-Charlie");

    ChooseBank(127);
    Drop(0, 0);
    // The drop above set the mark. Unless it is cleared here, the check below could not show that
    // the refused move changed nothing.
    library->SaveMidiBanks();  // clears the changed mark
    Send(CommandTag::kBankDown);
    EXPECT_EQ(controller.midiBanks().currentBank(), 127);
    EXPECT_FALSE(library->GetMidiBanksChanged());
    Send(CommandTag::kBankUp);
    EXPECT_STREQ(banks->getItemTextAtIndex(126), "126-New Bank");
    EXPECT_STREQ(banks->getItemTextAtIndex(127), "127-(Empty Bank)");
}

TEST_F(MidiBanksTest, ProgramsMoveInsideTheBanksSlotsOnly) {
    FillBank(4);
    ChooseProgram(1);
    // The program trades places with its neighbour: Bravo goes from 1 to 0 and Alpha from 0 to 1,
    // with the selection following Bravo.
    Send(CommandTag::kProgramUp);
    EXPECT_EQ(ProgramName(4, 0), "Bravo");
    EXPECT_EQ(ProgramName(4, 1), "Alpha");
    EXPECT_EQ(controller.midiBanks().currentProgram(), 0);
    EXPECT_EQ(programs->getSelectedIndex(), 0);
    EXPECT_STREQ(programs->getItemTextAtIndex(0), "000-Bravo");
    Send(CommandTag::kProgramUp);  // row 0 stays
    EXPECT_EQ(ProgramName(4, 0), "Bravo");
    Send(CommandTag::kProgramDown);
    EXPECT_EQ(ProgramName(4, 1), "Bravo");
    EXPECT_EQ(programs->getSelectedIndex(), 1);

    // The bank loses a slot: its last row lies past the slots now.
    ChooseProgram(127);
    Send(CommandTag::kDeleteProgram);
    // Slot 127 holds no preset, yet the question comes, because the slot itself exists. Afterwards
    // the slots are 0 to 126 while the list still shows 128 rows.
    ASSERT_TRUE(UIAlertController::answerCurrentAlert("Yes"));
    ASSERT_EQ(library->GetNumberOfProgramsInMidiBank(4), 127);
    ASSERT_EQ(programs->numberOfItems(), 128);
    library->SaveMidiBanks();
    for (int tag : {CommandTag::kProgramUp, CommandTag::kProgramDown}) {
        // Row 127 has no slot behind it, so it moves in neither direction, not even up towards
        // slot 126.
        ChooseProgram(127);
        Send(tag);
        EXPECT_EQ(controller.midiBanks().currentProgram(), 127);
        ChooseProgram(126);  // the last slot does not move down
        // Sent for down only: up would really move slot 126 to 125 and set the changed mark that
        // is checked after the loop.
        if (tag == CommandTag::kProgramDown) Send(tag);
        EXPECT_EQ(controller.midiBanks().currentProgram(), 126);
    }
    EXPECT_FALSE(library->GetMidiBanksChanged());
    // A drop past the slots grows the bank to it.
    Drop(2, 127);
    EXPECT_EQ(library->GetNumberOfProgramsInMidiBank(4), 128);
    EXPECT_EQ(ProgramName(4, 127), "Charlie");
}

TEST_F(MidiBanksTest, DeletingAProgramAsksAndMovesTheLaterOnesUp) {
    FillBank(9);
    ChooseProgram(0);
    Send(CommandTag::kDeleteProgram);
    EXPECT_EQ(Alerts(), std::vector<std::string>{"Mirovel iOS: Are you sure you want to delete this program?"});
    ASSERT_TRUE(UIAlertController::answerCurrentAlert("No"));
    EXPECT_EQ(library->GetNumberOfProgramsInMidiBank(9), 128);
    Send(CommandTag::kDeleteProgram);
    ASSERT_TRUE(UIAlertController::answerCurrentAlert("Yes"));
    // Deleting removes the slot instead of emptying it: Bravo moves from 1 to 0, Charlie from 2 to
    // 1, and 128 slots become 127. The selection stays on row 0, which now shows Bravo.
    EXPECT_EQ(library->GetNumberOfProgramsInMidiBank(9), 127);
    EXPECT_EQ(ProgramName(9, 0), "Bravo");
    EXPECT_EQ(ProgramName(9, 1), "Charlie");
    EXPECT_STREQ(programs->getItemTextAtIndex(0), "000-Bravo");
    EXPECT_STREQ(programs->getItemTextAtIndex(1), "001-Charlie");
    EXPECT_STREQ(programs->getItemTextAtIndex(127), "127-(Empty Program)");
    EXPECT_EQ(programs->getSelectedIndex(), 0);
    EXPECT_EQ(controller.midiBanks().currentProgram(), 0);
    // A row past the slots has nothing to delete.
    ChooseProgram(127);
    Send(CommandTag::kDeleteProgram);
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(MidiBanksTest, AnAssignmentWhoseFileCannotBeWrittenIsToldAndNotKept) {
    // A folder where the file belongs: the write fails.
    const std::string path = CPresetManager::GetMidiBanksPath();
    // A file left at this path would keep the folder from being created; removing a path that does
    // not exist is no error.
    std::filesystem::remove(path);
    std::filesystem::create_directories(path);
    // The item is the first assign item plus the bank's number, so 806 stands for bank 6. This
    // command assigns the listed presets and saves at once, and when the save fails the bank is
    // taken back.
    controller.onMenuSelected(CommandTag::kPageSelector, kFirstAssignItem + 6);
    EXPECT_EQ(Alerts(), std::vector<std::string>{"Mirovel iOS: Could not save the MIDI banks!"});
    EXPECT_EQ(library->GetMidiBankName(6), nullptr);
    EXPECT_EQ(library->GetNumberOfProgramsInMidiBank(6), 0);
    ASSERT_TRUE(UIAlertController::answerCurrentAlert("OK"));

    // This removes a folder only when it is empty, so it also relies on the failed save having
    // left nothing inside.
    std::filesystem::remove(path);
    controller.onMenuSelected(CommandTag::kPageSelector, kFirstAssignItem + 6);
    EXPECT_TRUE(Alerts().empty());
    // The bank has as many slots as there are listed presets, unlike one created by a drop, which
    // starts with 128.
    EXPECT_EQ(library->GetNumberOfProgramsInMidiBank(6), 3);
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    EXPECT_FALSE(library->GetMidiBanksChanged());
}

}  // namespace
