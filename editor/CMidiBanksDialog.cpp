// The MIDI banks and programs dialog: the bank list, the chosen bank's programs, their moves,
// deletions and renames, and presets dropped onto program rows.
#include "editor/CMidiBanksDialog.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "editor/CUserFileName.h"
#include "editor/EditorContext.h"
#include "engine/CChannelInterface.h"
#include "library/CPresetManager.h"
#include "library/PresetMetadata.h"
#include "library/SPresetMetadata.h"
#include "platform/foundation/CUIHelpers.h"
#include "ui/framework/UIListbox.h"
#include "ui/framework/UITextboxControl.h"

namespace {

// Keeps two list boxes and a name box in step with the preset manager's MIDI banks. The shared
// state is a pair of indexes, the chosen bank and the chosen program, while views, synth and
// library are looked up through the context when needed. initialize fills the bank list and hands
// over to setCurrentBank, which sets both indexes and the name box, then refills the program list.
// An edit changes the library first and rereads the affected rows afterwards. Deletions, and drops
// onto an occupied slot, run only from the callback of a question.
constexpr int kNumberOfBanks = CPresetManager::kNumberOfMidiBanks;
// The program list offers at least the programs a program change can reach.
constexpr int kProgramRows = 128;
// Names are stored in 64-byte fields.
constexpr size_t kMaxNameLength = 63;

// Three digits are the least width: 5 gives "005", 1000 gives "1000". The 16 bytes hold a 32-bit
// int with its sign and terminator.
std::string ThreeDigits(int number) {
    char text[16];
    snprintf(text, sizeof text, "%03d", number);
    return text;
}

// The name must not be null, so callers test it first. The cut counts bytes and leaves the 64th
// for the terminator.
std::string Shortened(const char* name) { return std::string(name).substr(0, kMaxNameLength); }

// Null when the view is absent or is not a list box, so callers test the result.
UIListbox* ListNamed(const IEditorContext& context, const char* name) {
    return dynamic_cast<UIListbox*>(context.namedView(name));
}

// Rows of a bank's program list: every slot, and never fewer than a program change reaches.
int ProgramRows(int slots) { return std::max(kProgramRows, slots); }

}  // namespace

std::string CMidiBanksDialog::bankRowText(int bank, const char* name) {
    return ThreeDigits(bank) + "-" + (name != nullptr ? Shortened(name) : std::string("(Empty Bank)"));
}

// The form depends on slots, not on row, so the rows of one list look alike. Past 128 slots the
// row is split into a group and a program within it: row 300 of 384 slots gives 300 / 128 = 2 and
// 300 % 128 = 44, hence "002-044-".
std::string CMidiBanksDialog::programRowText(int row, int slots, const char* name) {
    std::string text = slots <= kProgramRows ? ThreeDigits(row)
                                             : ThreeDigits(row / kProgramRows) + "-" + ThreeDigits(row % kProgramRows);
    return text + "-" + (name != nullptr ? Shortened(name) : std::string("(Empty Program)"));
}

void CMidiBanksDialog::initialize() {
    UIListbox* banks = ListNamed(_context, "_midiBanksListbox");
    CPresetManager* library = _context.presetManager();
    if (banks == nullptr) return;
    banks->clearItems();
    for (int bank = 0; bank < kNumberOfBanks; ++bank) {
        const char* name = library != nullptr ? library->GetMidiBankName(bank) : nullptr;
        banks->addItem(bankRowText(bank, name).c_str(), bank);
    }
    // The bank that MIDI bank select chose last.
    CChannelInterface* synth = _context.synth();
    // The clamp keeps the index on an existing row whatever the synth reports: 200 becomes 127.
    const int current = synth != nullptr ? std::clamp(synth->GetBankSelectLSB(), 0, kNumberOfBanks - 1) : 0;
    banks->setSelectedIndex(current);
    setCurrentBank(current);
}

void CMidiBanksDialog::setCurrentBank(int bank) {
    if (bank < 0 || bank >= kNumberOfBanks) return;
    _currentMIDIBankIndex = bank;
    CChannelInterface* synth = _context.synth();
    // The synth's program counts only while the synth is on this bank. With the synth on bank 3,
    // program 12, choosing bank 3 selects row 12 and choosing bank 4 selects row 0.
    _currentMIDIProgramIndex =
        synth != nullptr && synth->GetBankSelectLSB() == bank ? std::max(0, synth->GetMidiProgram()) : 0;
    CPresetManager* library = _context.presetManager();
    if (auto* box = dynamic_cast<UITextboxControl*>(_context.namedView("_midiBankNameTextbox"))) {
        const char* name = library != nullptr ? library->GetMidiBankName(bank) : nullptr;
        box->setText(name != nullptr ? Shortened(name) : std::string());
    }
    fillProgramsList();
}

void CMidiBanksDialog::fillProgramsList() {
    UIListbox* programs = ListNamed(_context, "_midiProgramsListbox");
    if (programs == nullptr) return;
    CPresetManager* library = _context.presetManager();
    const int bank = _currentMIDIBankIndex;
    const int slots = library != nullptr ? library->GetNumberOfProgramsInMidiBank(bank) : 0;
    programs->clearItems();
    for (int row = 0; row < ProgramRows(slots); ++row) {
        SPresetMetadata record;
        // The library fills the record, whose name is used only when the call reports a program;
        // otherwise the null name gives the empty text.
        const bool held = library != nullptr && library->GetProgramInMidiBank(bank, row, &record);
        programs->addItem(programRowText(row, slots, held ? record.m_szName : nullptr).c_str(), row);
    }
    programs->setSelectedIndex(_currentMIDIProgramIndex);
}

void CMidiBanksDialog::refreshBankRow(int bank) {
    UIListbox* banks = ListNamed(_context, "_midiBanksListbox");
    CPresetManager* library = _context.presetManager();
    // The row is rewritten in place, so it must already be in the list.
    if (banks == nullptr || bank < 0 || bank >= banks->numberOfItems()) return;
    banks->updateItemAtIndex(
        bank, bankRowText(bank, library != nullptr ? library->GetMidiBankName(bank) : nullptr).c_str(), bank);
}

// ---- Banks ----

void CMidiBanksDialog::moveCurrentBankUp() {
    CPresetManager* library = _context.presetManager();
    const int bank = _currentMIDIBankIndex;
    if (library == nullptr || bank <= 0 || bank >= kNumberOfBanks) return;
    library->MoveMidiBankUp(bank);
    // The move changes what both places hold, so both rows are reread before the selection follows
    // the bank.
    refreshBankRow(bank);
    refreshBankRow(bank - 1);
    if (UIListbox* banks = ListNamed(_context, "_midiBanksListbox")) banks->setSelectedIndex(bank - 1);
    setCurrentBank(bank - 1);
}

void CMidiBanksDialog::moveCurrentBankDown() {
    CPresetManager* library = _context.presetManager();
    const int bank = _currentMIDIBankIndex;
    // Bank 126 is the last that can move down, to 127.
    if (library == nullptr || bank < 0 || bank >= kNumberOfBanks - 1) return;
    library->MoveMidiBankDown(bank);
    refreshBankRow(bank);
    refreshBankRow(bank + 1);
    if (UIListbox* banks = ListNamed(_context, "_midiBanksListbox")) banks->setSelectedIndex(bank + 1);
    setCurrentBank(bank + 1);
}

void CMidiBanksDialog::deleteCurrentBank() {
    CPresetManager* library = _context.presetManager();
    const int bank = _currentMIDIBankIndex;
    // An empty slot has nothing to lose.
    if (library == nullptr || bank < 0 || library->GetMidiBankName(bank) == nullptr) return;
    // The bank is captured by value, so the answer applies to the bank the question was about,
    // even when another has been chosen since.
    _context.alert(CUIHelpers::kMessageTitle, "Are you sure you want to delete this bank?", 4,
                   [this, bank] {
                       CPresetManager* presets = _context.presetManager();
                       if (presets == nullptr) return;
                       presets->DeleteMidiBank(bank);
                       refreshBankRow(bank);
                       if (_currentMIDIBankIndex == bank) setCurrentBank(bank);
                   },
                   {});
}

void CMidiBanksDialog::updateCurrentBankName() {
    CPresetManager* library = _context.presetManager();
    auto* box = dynamic_cast<UITextboxControl*>(_context.namedView("_midiBankNameTextbox"));
    const int bank = _currentMIDIBankIndex;
    // An empty bank has no name to change, and typing one does not create the bank.
    if (library == nullptr || box == nullptr || library->GetMidiBankName(bank) == nullptr) return;
    // Shortened before the check, so that the name tested is the name stored.
    const std::string name = Shortened(box->getText().c_str());
    if (!CUserFileName::IsAcceptable(name)) {
        _context.alert(CUIHelpers::kMessageTitle, "The bank name \"" + name + "\" can not be used!", 0, {}, {});
        box->setText(Shortened(library->GetMidiBankName(bank)));
        return;
    }
    library->SetMidiBankName(bank, name.c_str());
    refreshBankRow(bank);
}

// ---- Programs ----

void CMidiBanksDialog::moveCurrentProgramUp() {
    CPresetManager* library = _context.presetManager();
    const int row = _currentMIDIProgramIndex;
    // Rows past the bank's slots hold nothing to move.
    if (library == nullptr || row <= 0 || row >= library->GetNumberOfProgramsInMidiBank(_currentMIDIBankIndex)) return;
    library->MoveMidiProgramUp(_currentMIDIBankIndex, row);
    // Set before the refill, which selects this index: the selection goes along with the moved
    // program.
    _currentMIDIProgramIndex = row - 1;
    fillProgramsList();
}

void CMidiBanksDialog::moveCurrentProgramDown() {
    CPresetManager* library = _context.presetManager();
    const int row = _currentMIDIProgramIndex;
    // The last slot has nothing below it: with 10 slots row 8 can still move and row 9 cannot,
    // although the list shows 128 rows.
    if (library == nullptr || row < 0 || row >= library->GetNumberOfProgramsInMidiBank(_currentMIDIBankIndex) - 1)
        return;
    library->MoveMidiProgramDown(_currentMIDIBankIndex, row);
    _currentMIDIProgramIndex = row + 1;
    fillProgramsList();
}

void CMidiBanksDialog::deleteCurrentProgram() {
    CPresetManager* library = _context.presetManager();
    const int bank = _currentMIDIBankIndex;
    const int row = _currentMIDIProgramIndex;
    if (library == nullptr || row < 0 || row >= library->GetNumberOfProgramsInMidiBank(bank)) return;
    _context.alert(CUIHelpers::kMessageTitle, "Are you sure you want to delete this program?", 4,
                   [this, bank, row] {
                       CPresetManager* presets = _context.presetManager();
                       if (presets == nullptr) return;
                       // Counted before the deletion, which may change the number of slots. With
                       // 200 slots, deleting row 199 selects 198; with 10 slots the list still has
                       // 128 rows, so deleting row 9 keeps row 9 chosen.
                       const int rowsBefore = ProgramRows(presets->GetNumberOfProgramsInMidiBank(bank));
                       presets->DeleteMidiProgram(bank, row);
                       if (_currentMIDIBankIndex != bank) return;
                       // The last row gone, the one before it is chosen.
                       _currentMIDIProgramIndex = row == rowsBefore - 1 ? row - 1 : row;
                       fillProgramsList();
                   },
                   {});
}

void CMidiBanksDialog::onPresetDragged(SPresetMetadata* record, UIView* listbox, int row) {
    CPresetManager* library = _context.presetManager();
    if (library == nullptr || listbox == nullptr || listbox != _context.namedView("_midiProgramsListbox")) return;
    if (row < 0) return;
    const int bank = _currentMIDIBankIndex;
    if (record == nullptr || bank < 0 || bank >= kNumberOfBanks) return;
    // Runs at once for a free slot and as the answer to the question for an occupied one; bank and
    // row stay those of the drop.
    auto assign = [this, bank, row, record] {
        CPresetManager* presets = _context.presetManager();
        if (presets == nullptr) return;
        // Creates "New Bank" in an empty slot and grows a bank to the row.
        presets->SetProgramInMidiBank(bank, row, record);
        refreshBankRow(bank);
        if (_currentMIDIBankIndex != bank) return;
        // setCurrentBank refills the list, which may have grown, and sets the program index from
        // the synth or to 0, so the dropped row has to be chosen after it.
        setCurrentBank(bank);
        setCurrentProgram(row);
        if (UIListbox* programs = ListNamed(_context, "_midiProgramsListbox")) programs->setSelectedIndex(row);
    };
    if (library->GetProgramInMidiBank(bank, row) == nullptr) {
        assign();
        return;
    }
    _context.alert(CUIHelpers::kMessageTitle, "Are you sure you want to replace this program?", 4, assign, {});
}
