// The MIDI banks and programs dialog: the bank list, the chosen bank's programs, their moves,
// deletions and renames, and presets dropped onto program rows.
#pragma once

#include <string>

class IEditorContext;
class UIView;
struct SPresetMetadata;

class CMidiBanksDialog {
public:
    explicit CMidiBanksDialog(IEditorContext& context) : _context(context) {}
    CMidiBanksDialog(const CMidiBanksDialog&) = delete;
    CMidiBanksDialog& operator=(const CMidiBanksDialog&) = delete;

    // The bank list's 128 rows, the synth instance's current bank chosen.
    void initialize();
    // A bank outside 0 to 127 (nothing selected) does nothing.
    void setCurrentBank(int bank);
    int currentBank() const { return _currentMIDIBankIndex; }
    void setCurrentProgram(int row) { _currentMIDIProgramIndex = row; }
    int currentProgram() const { return _currentMIDIProgramIndex; }
    // The bank and program chosen before the dialog shows them (its first program).
    void chooseBank(int bank) {
        _currentMIDIBankIndex = bank;
        _currentMIDIProgramIndex = 0;
    }
    void moveCurrentBankUp();
    void moveCurrentBankDown();
    // Both ask first ("Yes" and "No").
    void deleteCurrentBank();
    void deleteCurrentProgram();
    // The name box's text, when it is an acceptable name, becomes the chosen bank's.
    void updateCurrentBankName();
    // Moves inside the chosen bank's slots only.
    void moveCurrentProgramUp();
    void moveCurrentProgramDown();
    // A browser record dropped on a program row; a slot that holds a program is replaced after a
    // question. Nothing for no record or another list.
    void onPresetDragged(SPresetMetadata* record, UIView* listbox, int row);
    // Row texts: "005-Strings" or "005-(Empty Bank)"; "010-Name", or "001-071-Name" in a bank of
    // more than 128 slots, or "-(Empty Program)".
    static std::string bankRowText(int bank, const char* name);
    static std::string programRowText(int row, int slots, const char* name);

private:
    // The chosen bank's row and the program list show the library's present state.
    void refreshBankRow(int bank);
    void fillProgramsList();

    IEditorContext& _context;
    int _currentMIDIBankIndex = 0, _currentMIDIProgramIndex = 0;
};
