// The commands the choices of the editor's popup menus carry out (the menus themselves are
// CPopupMenus): filters, MIDI banks, upload, export and import, modulations, MIDI links, a
// parameter's default and the help links.
#include <cstdint>
#include <string>
#include <vector>

#include "editor/BaseViewController.h"
#include "editor/CMidiBanksDialog.h"
#include "editor/CPopupMenus.h"
#include "editor/CPresetBrowser.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineInterface.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CLock.h"
#include "foundation/generated/CommandTags.h"
#include "library/CPresetManager.h"
#include "library/PresetMetadata.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIKWMenu.h"
#include "ui/framework/UIMultiview.h"

// An index outside the editor lists is ignored, so a caller may pass a parameter index unchecked.
// The editors listed for it are redrawn, and with clearSourceMark those that are a UIBaseControl
// first have their modulation source set to -1.
void BaseViewController::invalidateEditors(int index, bool clearSourceMark) {
    if (index < 0 || index >= kNumberOfEditorLists) return;
    for (UIView* editor : _controlEditors[static_cast<size_t>(index)].editors()) {
        if (clearSourceMark) {
            if (auto* control = dynamic_cast<UIBaseControl*>(editor)) control->setModulationSource(-1);
        }
        editor->setNeedsDisplay();
    }
}

// Ids are told apart by range, and the offset from a range's start carries the argument: a bank, a
// date filter, a link or a modulation source. The tests run in order and the last has no upper
// bound, so a new id above kRemoveModulationItem would be taken as a removal unless it is tested
// earlier.
void BaseViewController::onMenuSelected(int tag, int id) {
    if (tag != CommandTag::kPageSelector) return;
    const int index = _menus->controlTag();
    CComplexMidiSynthPreset* preset = getPreset();
    // Page 2 is selected in the view and stored as the page parameter too, so the two agree before
    // the dialog is filled. Without the view nothing happens.
    auto midiBanksPage = [this]() {
        if (auto* pages = dynamic_cast<UIMultiview*>(getViewWithName("_multiViewPopupBrowser").get())) {
            pages->setSelectedIndex(2);
            setParameter(CommandTag::kMIDIBanksPage, 2.0f);
            initializeMIDIBanksDialog();
        }
    };
    // The commands on a parameter need one the preset has.
    const bool onParameter =
        preset != nullptr && index >= 0 && index < CComplexMidiSynthPreset::m_cstNumberOfParameters;

    if (id == CPopupMenus::kImportPresets) {
        importPresets();
    } else if (id == CPopupMenus::kExportPresets) {
        exportPresets();
    } else if (id == CPopupMenus::kUploadPresets) {
        uploadPresetToOnlineLibrary(false);
    } else if (id >= CPopupMenus::kFirstDateFilter && id <= CPopupMenus::kLastDateFilter) {
        _browser->setDateFilter(id - CPopupMenus::kFirstDateFilter);
        initializePresetBrowser();
    } else if (id == CPopupMenus::kManageMidiBanks) {
        _midiBanks->chooseBank(0);
        showDialog("MIDIBanksDialog", nullptr, CGPointMake(-1, -1), true, nullptr, false);
        midiBanksPage();
    } else if (id >= CPopupMenus::kFirstBankItem && id <= CPopupMenus::kLastBankItem) {
        const int bank = id - CPopupMenus::kFirstBankItem;
        _midiBanks->chooseBank(bank);
        if (CPresetManager* presets = services().presets) {
            // An empty list that outlives the call: the choice below then refers to one of two
            // existing vectors and copies neither.
            static const std::vector<PresetMetadata> kNone;
            const std::vector<PresetMetadata>* list = browserPresetsList();
            // Asked before the assignment, which may give the bank its name: afterwards a bank
            // made just now could not be told from one that was there before.
            const bool wasEmpty = presets->GetMidiBankName(bank) == nullptr;
            const bool assigned = presets->AssignPresetsToMidiBank(
                list != nullptr ? *list : kNone, _browser->categoryFilter().c_str(), _browser->styleFilter().c_str(),
                _browser->attributesFilter().c_str(), _browser->authorFilter().c_str(), _browser->bankFilter().c_str(),
                bank);
            // What could not be written is not kept.
            if (assigned && !presets->SaveMidiBanks()) {
                if (wasEmpty) presets->DeleteMidiBank(bank);
                alertSaveFailed("the MIDI banks");
            }
        }
        midiBanksPage();
    } else if (id == CPopupMenus::kClearModulations) {
        if (!onParameter) return;
        {
            // The channel's lock covers the removal and the update of the sources together, so no
            // other holder of the lock sees one without the other. It is released before the views
            // are refreshed.
            CLockScope<CChannelInterface> lock(getSynth());
            preset->ClearModulations(static_cast<int16_t>(index));
            preset->UpdateModulationSources();
        }
        initializeModulationMatrix();
        invalidateEditors(index, true);
    } else if (id == CPopupMenus::kLearnInPreset || id == CPopupMenus::kLearnGlobally) {
        if (onParameter) learnMidiController(index, id == CPopupMenus::kLearnGlobally);
    } else if (id == CPopupMenus::kRemoveMidiLink) {
        if (!onParameter) return;
        // Both kinds of link go, as the menu item does not say which one the parameter has; the
        // settings are saved once the global one is out.
        removeControllerLink(index);
        removeGlobalLink(index);
        saveGlobalSettings();
        invalidateEditors(index, false);
    } else if (id == CPopupMenus::kSetToDefault) {
        if (!onParameter) return;
        const float value = preset->GetParameterDefaultFloatValue(index);
        // As a gesture of the control: the host hears the value and undo can take it back.
        auto* control = _menus->menu() != nullptr ? _menus->menu()->control() : nullptr;
        // The menu's control is used only if it carries this parameter's tag; otherwise the
        // default would be entered on a control of something else.
        if (control != nullptr && control->getControlTag() == index) {
            beginEdit(control);
            control->setControlValue(value);
            onControlValueChanged(control, true);
            endEdit(control);
        } else {
            // Without a matching control there is no gesture: the host, if there is one, is given
            // the value and the editor then sets it itself.
            if (_host) _host->setParameter(index, value);
            setParameter(index, value);
        }
    } else if (id >= CPopupMenus::kFirstLinkItem && id <= CPopupMenus::kLastLinkItem) {
        gotoLink(id - CPopupMenus::kFirstLinkItem);
    } else if (id > CPopupMenus::kAddModulationItem && id < CPopupMenus::kRemoveModulationItem) {
        if (!onParameter) return;
        // Both ends of the range are excluded, so sources start at 1: kAddModulationItem + 3 adds
        // source 3, through the handler of a dragged source.
        onModulationSourceDragged(static_cast<int16_t>(id - CPopupMenus::kAddModulationItem),
                                  static_cast<int16_t>(index));
        invalidateEditors(index, false);
    } else if (id >= CPopupMenus::kRemoveModulationItem) {
        if (!onParameter) return;
        int removed = 0;
        {
            CLockScope<CChannelInterface> lock(getSynth());
            // The offset starts at 0 here, unlike when adding: kRemoveModulationItem itself passes
            // 0.
            removed = preset->RemoveModulation(static_cast<int16_t>(index),
                                               static_cast<int16_t>(id - CPopupMenus::kRemoveModulationItem));
            if (removed != 0) preset->UpdateModulationSources();
        }
        // Nothing was removed, so the matrix and the source marks need no refresh.
        if (removed == 0) return;
        initializeModulationMatrix();
        invalidateEditors(index, true);
    }
}
