// The editor's command tags: the preset loads with their busy guard and the guard against a
// load that throws, the settings, help, links, transport, the file dialog and the MIDI banks
// dialog. The browser's and the catalogue's tags are carried out in their own files.
#include <functional>

#include "editor/BaseViewController.h"
#include "engine/CChannelInterface.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/generated/CommandTags.h"
#include "ui/framework/UIRowList.h"

namespace {

// The global settings (the skin choice and panic lie between them).
bool IsGlobalSettingTag(int tag) {
    using namespace CommandTag;
    return (tag >= kGlobalPolyphony && tag <= kGlobalPitchBendDown) ||
           (tag >= kMIDICCFilterLength && tag <= kBluetoothMIDI) || (tag >= kLink && tag <= kHardwareSampleRate) ||
           (tag >= kKeyboardOctave && tag <= kVelocitySensitive);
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
        // The load that threw is not under way.
        hideBusyIndicator();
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
        case CommandTag::kPresetList:
        case CommandTag::kPreviousPreset:
        case CommandTag::kNextPreset:
            // A second tap while a load is under way does nothing.
            if (synthpresetchanging) return true;
            synthpresetchanging = true;
            runGuardedLoad(
                [this, tag] {
                    if (tag == CommandTag::kPresetList)
                        loadPresetFromPresetListbox(SelectedRow(_presetsListbox.get()));
                    else if (tag == CommandTag::kPreviousPreset)
                        loadPrevPreset();
                    else
                        loadNextPreset();
                },
                true);
            return true;
        case CommandTag::kPresetMenu:
            // Exactly -1 is the menu's new preset.
            if (value == -1.0f)
                initPreset();
            else
                runGuardedLoad([this] { loadPresetFromPresetDropdown(); }, false);
            return true;
        case CommandTag::kSaveMenu: onSaveButtonClicked(integer); return true;
        case CommandTag::kPresetScale:
            if (CComplexMidiSynthPreset* preset = getPreset()) {
                CLockScope<CChannelInterface> lock(getSynth());
                preset->SetPresetScale(integer);
            }
            return true;
        // Help and links.
        case CommandTag::kHelp: showHelpPopupMenu(); return true;
        case CommandTag::kLink6: gotoLink(6); return true;
        case CommandTag::kLink8: gotoLink(8); return true;
        case CommandTag::kLink7: gotoLink(7); return true;
        case CommandTag::kLink9: gotoLink(9); return true;
        // Inter-app transport and tempo.
        case CommandTag::kHost: gotoInterappHost(); return true;
        case CommandTag::kRewind: rewindInterappTransport(); return true;
        case CommandTag::kPlay: toggleInterappPlay(control); return true;
        case CommandTag::kRecord: toggleInterappRecord(control); return true;
        case CommandTag::kTempo: tempoTextboxChanged(); return true;
        // The file dialog.
        case CommandTag::kNewBank: fileDialogNewFolder(); return true;
        case CommandTag::kAccept:
        case CommandTag::kCancel: onCloseSaveFileDialog(tag); return true;
        case CommandTag::kFolder: fileDialogFolderChanged(); return true;
        case CommandTag::kFiles: fileDialogFileSelected(); return true;
        // The MIDI banks dialog.
        case CommandTag::kMIDIBanks:
            setCurrentMIDIBank(SelectedRow(getViewWithName("_midiBanksListbox").get()));
            return true;
        case CommandTag::kMIDIPrograms:
            setCurrentMIDIProgram(SelectedRow(getViewWithName("_midiProgramsListbox").get()));
            return true;
        case CommandTag::kProgramUp: moveCurrentMIDIProgramUp(); return true;
        case CommandTag::kProgramDown: moveCurrentMIDIProgramDown(); return true;
        case CommandTag::kDeleteProgram: deleteCurrentMIDIProgram(); return true;
        case CommandTag::kBankUp: moveCurrentMIDIBankUp(); return true;
        case CommandTag::kBankDown: moveCurrentMIDIBankDown(); return true;
        case CommandTag::kDeleteBank: deleteCurrentMIDIBank(); return true;
        case CommandTag::kSaveBankName: updateCurrentMIDIBankName(); return true;
        default: return false;
    }
}
