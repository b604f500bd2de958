// The editor's command tags: the preset loads with their busy guard and the guard against a
// load that throws, the settings, help, links, transport, the file dialog and the MIDI banks
// dialog. The browser's and the catalogue's tags are carried out in their own files.
#include <functional>

#include "editor/BaseViewController.h"
#include "engine/CMidiChannel.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "ui/framework/UIRowList.h"

namespace {

constexpr int kPresetListTag = 879;
constexpr int kPresetMenuTag = 881;
constexpr int kSaveMenuTag = 884;
constexpr int kPreviousPresetTag = 886;
constexpr int kNextPresetTag = 887;
constexpr int kPresetScaleTag = 903;

// The global settings (the skin choice 918 and panic 928 lie between them).
bool IsGlobalSettingTag(int tag) {
    return (tag >= 907 && tag <= 917) || (tag >= 919 && tag <= 927) || (tag >= 929 && tag <= 933) ||
           (tag >= 949 && tag <= 954);
}

int SelectedRow(const UIView* view) {
    const auto* list = dynamic_cast<const UIRowList*>(view);
    return list != nullptr ? list->getSelectedIndex() : -1;
}

}  // namespace

void BaseViewController::runGuardedLoad(const std::function<void()>& load, bool clearsLoadingMark) {
    try {
        load();
    } catch (...) {
        if (clearsLoadingMark) synthpresetchanging = false;
        // Told from the main queue, once the control's own handling is over.
        displaySimpleAlert(kOpenPresetFailedTitle, kOpenPresetFailedMessage);
    }
}

bool BaseViewController::runEditorCommand(UIView* control, int tag, float value) {
    if (IsGlobalSettingTag(tag)) {
        globalParameterChanged(control);
        return true;
    }
    const int integer = wholeNumber(value);
    switch (tag) {
        case kPresetListTag:
        case kPreviousPresetTag:
        case kNextPresetTag:
            // A second tap while a load is under way does nothing.
            if (synthpresetchanging) return true;
            synthpresetchanging = true;
            runGuardedLoad(
                [this, tag] {
                    if (tag == kPresetListTag)
                        loadPresetFromPresetListbox(SelectedRow(_presetsListbox.get()));
                    else if (tag == kPreviousPresetTag)
                        loadPrevPreset();
                    else
                        loadNextPreset();
                },
                true);
            return true;
        case kPresetMenuTag:
            // Exactly -1 is the menu's new preset.
            if (value == -1.0f)
                initPreset();
            else
                runGuardedLoad([this] { loadPresetFromPresetDropdown(); }, false);
            return true;
        case kSaveMenuTag: onSaveButtonClicked(integer); return true;
        case kPresetScaleTag:
            if (CComplexMidiSynthPreset* preset = getPreset()) {
                CLockScope<CMidiChannel> lock(getSynth());
                preset->SetPresetScale(integer);
            }
            return true;
        // Help and links.
        case 977: showHelpPopupMenu(); return true;
        case 978: gotoLink(6); return true;
        case 979: gotoLink(8); return true;
        case 980: gotoLink(7); return true;
        case 981: gotoLink(9); return true;
        // Inter-app transport and tempo.
        case 982: gotoInterappHost(); return true;
        case 983: rewindInterappTransport(); return true;
        case 984: toggleInterappPlay(control); return true;
        case 985: toggleInterappRecord(control); return true;
        case 986: tempoTextboxChanged(); return true;
        // The file dialog.
        case 987: fileDialogNewFolder(); return true;
        case 988:
        case 989: onCloseSaveFileDialog(tag); return true;
        case 990: fileDialogFolderChanged(); return true;
        case 991: fileDialogFileSelected(); return true;
        // The MIDI banks dialog.
        case 993: setCurrentMIDIBank(SelectedRow(getViewWithName("_midiBanksListbox").get())); return true;
        case 994: setCurrentMIDIProgram(SelectedRow(getViewWithName("_midiProgramsListbox").get())); return true;
        case 995: moveCurrentMIDIProgramUp(); return true;
        case 996: moveCurrentMIDIProgramDown(); return true;
        case 997: deleteCurrentMIDIProgram(); return true;
        case 999: moveCurrentMIDIBankUp(); return true;
        case 1000: moveCurrentMIDIBankDown(); return true;
        case 1001: deleteCurrentMIDIBank(); return true;
        case 1002: updateCurrentMIDIBankName(); return true;
        default: return false;
    }
}
