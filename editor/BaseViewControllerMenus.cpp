// The controller's own popup menus: a control's menu (its default value, its modulations and its
// MIDI link) and the preset list's menu (date filter, MIDI banks, upload, export and import), and
// the commands their choices carry out.
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>

#include "editor/BaseViewController.h"
#include "editor/CMidiBanksDialog.h"
#include "engine/CMidiChannel.h"
#include "engine/CMidiSynthEngine.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CLock.h"
#include "foundation/CModulateableParameter.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/CParameterValueList.h"
#include "foundation/generated/CommandTags.h"
#include "foundation/generated/ParameterNames.h"
#include "library/CPresetManager.h"
#include "library/PresetMetadata.h"
#include "platform/foundation/CUIHelpers.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIKWMenu.h"
#include "ui/framework/UIMultiview.h"

namespace {

// A modulation-amount slot's control edits the matrix, not a parameter with modulations.
constexpr int kLastAmountSlotTag = ParameterIndex::kMatrixAmounts + CComplexMidiSynthPreset::kMatrixRows - 1;
// Source numbers are stored shifted left by 7 bits.
constexpr int kNumberShift = 7;
// Sub-menus of source groups; the elements of later groups become items of their own.
constexpr int kMaxGroupSubMenus = 16;
// The group names are compared on their first 31 characters.
constexpr size_t kGroupNameLength = 31;
constexpr size_t kMaxBankItemLength = 63;
constexpr int kLastMidiBank = 127;
constexpr int kUnnamedBanksListed = 17;

// Item ids of the menus.
constexpr int kAddModulationItem = 1000;
constexpr int kRemoveModulationItem = 2000;
constexpr int kClearModulations = 3000;
constexpr int kLearnInPreset = 3001;
constexpr int kLearnGlobally = 3002;
constexpr int kRemoveMidiLink = 3003;
constexpr int kSetToDefault = 3004;
constexpr int kFirstBankItem = 800;
constexpr int kLastBankItem = 927;
constexpr int kFirstDateFilter = 950;
constexpr int kLastDateFilter = 959;
constexpr int kManageMidiBanks = 960;
constexpr int kUploadPresets = 961;
constexpr int kExportPresets = 962;
constexpr int kImportPresets = 963;
constexpr int kFirstLinkItem = 10;
constexpr int kLastLinkItem = 29;

// The sources a parameter may be modulated by, by source number, each in its menu group.
const CParameterValueList* ModulationSourceList() {
    CParameterMetadata* metadata = CParameterMetadata::GetInstance();
    return metadata != nullptr ? metadata->GetValueList("VoiceModulationSources") : nullptr;
}

std::string GroupName(const SParameterValueListElement& element) {
    return std::string(element.menu, strnlen(element.menu, kGroupNameLength));
}

// A list ordered by group holds a source's element anywhere: it is found by its value.
std::string SourceName(const CParameterValueList& list, int source) {
    for (int e = 0; e < list.GetNumberOfElements(); ++e)
        if (list.GetElement(e)->value == source) return list.GetElement(e)->displayText;
    return {};
}

}  // namespace

// Ungrouped sources are items; each group gets one sub-menu, made where its first element
// stands, holding all of its sources; past the sixteenth group the sources of further groups
// are plain items in list order.
void BaseViewController::fillAddModulationMenu(UIKWMenu& menu, const SMenuLooks& looks, const CParameterValueList& list,
                                               const CModulateableParameter& parameter) {
    auto offered = [&parameter](const SParameterValueListElement& e) {
        return e.value > 0 && parameter.GetModutionSourceIndex(e.value) < 0;
    };
    auto addItem = [&offered](UIKWMenu& into, const SParameterValueListElement& e) {
        if (!offered(e)) return;
        into.addMenuItem(e.displayText, kAddModulationItem + e.value);
        if (e.separatorAfter) into.addMenuSeparator();
    };
    std::unordered_set<std::string> groupsMade;
    const int count = list.GetNumberOfElements();
    for (int i = 0; i < count; ++i) {
        const SParameterValueListElement& element = *list.GetElement(i);
        const std::string group = GroupName(element);
        if (group.empty()) {
            addItem(menu, element);
            continue;
        }
        if (groupsMade.count(group) != 0) continue;
        if (static_cast<int>(groupsMade.size()) >= kMaxGroupSubMenus) {
            addItem(menu, element);
            continue;
        }
        groupsMade.insert(group);
        auto sub = UIKWMenu::initWithParent(&menu, looks, group);
        for (int j = i; j < count; ++j) {
            const SParameterValueListElement& member = *list.GetElement(j);
            if (GroupName(member) == group) addItem(*sub, member);
        }
        menu.addSubMenu(std::move(sub), group);
    }
}

SMenuLooks BaseViewController::popupMenuLooks() {
    SMenuLooks looks = SMenuLooks::ofEditor(this, nullptr);
    looks.scrollbarWidth = 20;
    return looks;
}

void BaseViewController::invalidateEditors(int index, bool clearSourceMark) {
    if (index < 0 || index >= kNumberOfEditorLists) return;
    for (UIView* editor : _controlEditors[static_cast<size_t>(index)].editors()) {
        if (clearSourceMark) {
            if (auto* control = dynamic_cast<UIBaseControl*>(editor)) control->setModulationSource(-1);
        }
        editor->setNeedsDisplay();
    }
}

bool BaseViewController::showPopupMenuForControl(UIView* view) {
    auto* control = dynamic_cast<UIBaseControl*>(view);
    CComplexMidiSynthPreset* preset = getPreset();
    if (control == nullptr || preset == nullptr) return false;
    const int tag = control->getControlTag();
    if (tag < 0 || tag >= CComplexMidiSynthPreset::m_cstNumberOfParameters) return false;
    const bool amountSlot = tag >= ParameterIndex::kMatrixAmounts && tag <= kLastAmountSlotTag;
    CModulateableParameter* parameter = amountSlot ? nullptr : preset->GetModulateableParameter(tag);
    const int count = parameter != nullptr ? parameter->GetNumberOfModulations() : 0;

    _popupMenuControlTag = tag;
    if (_popupMenu) hideMenu(_popupMenu.get());
    _popupMenu.reset();

    const SMenuLooks looks = popupMenuLooks();
    const char* title = preset->GetParameterName(tag);
    _popupMenu = UIKWMenu::initWithTag(CommandTag::kPageSelector, control, this, looks,
                                       std::string(title != nullptr ? title : ""));
    _popupMenu->addMenuItem("Set to default", kSetToDefault);
    _popupMenu->addMenuSeparator();

    if (parameter != nullptr) {
        const CParameterValueList* sources = ModulationSourceList();
        auto add = UIKWMenu::initWithParent(_popupMenu.get(), looks, std::string("Add"));
        if (sources != nullptr) fillAddModulationMenu(*add, looks, *sources, *parameter);
        _popupMenu->addSubMenu(std::move(add), "Add modulation");
        if (count > 0) {
            auto remove = UIKWMenu::initWithParent(_popupMenu.get(), looks, std::string("Remove"));
            for (int i = 0; i < count; ++i) {
                const int source = parameter->GetModulationSource(i) >> kNumberShift;
                remove->addMenuItem(sources != nullptr ? SourceName(*sources, source) : std::string(),
                                    kRemoveModulationItem + i);
            }
            _popupMenu->addSubMenu(std::move(remove), "Remove modulation");
            _popupMenu->addMenuItem("Clear modulations", kClearModulations);
        }
        _popupMenu->addMenuSeparator();
    }

    int16_t controller = -1, channel = 0, position = -1;
    if (preset->GetControllerMappingForParameter(tag, controller, channel, position) != 0) {
        _popupMenu->addMenuItem("Remove MIDI Link with CC " + std::to_string(controller), kRemoveMidiLink);
    } else {
        _popupMenu->addMenuItem("MIDI Learn (Preset)", kLearnInPreset);
        _popupMenu->addMenuItem("MIDI Learn (Global)", kLearnGlobally);
    }
    showMenu(_popupMenu.get(), -1);
    return true;
}

void BaseViewController::hidePopupMenuForControl(UIView* view) {
    auto* control = dynamic_cast<UIBaseControl*>(view);
    if (!_popupMenu || control == nullptr || _popupMenuControlTag != control->getControlTag()) return;
    hideMenu(_popupMenu.get());
    _popupMenu.reset();
}

void BaseViewController::showPopupMenuForListbox(UIView* view) {
    auto* listbox = dynamic_cast<UIBaseControl*>(view);
    if (listbox == nullptr) return;
    _popupMenuControlTag = listbox->getControlTag();
    if (_popupMenu) hideMenu(_popupMenu.get());
    _popupMenu.reset();
    if (_popupMenuControlTag != CommandTag::kListMenu) return;

    const SMenuLooks looks = popupMenuLooks();
    _popupMenu = UIKWMenu::initWithTag(CommandTag::kPageSelector, listbox, this, looks, std::nullopt);
    auto dates = UIKWMenu::initWithParent(_popupMenu.get(), looks, std::string("Last Modified"));
    dates->addMenuItem("Show All", 950);
    dates->addMenuItem("Last 24 hours", 951);
    dates->addMenuItem("Last 7 days", 952);
    dates->addMenuItem("Last 30 days", 953);
    _popupMenu->addSubMenu(std::move(dates), "Filter by Last Modified");
    _popupMenu->addMenuSeparator();

    CPresetManager* presets = services().presets;
    auto banks = UIKWMenu::initWithParent(_popupMenu.get(), looks, std::string("MIDI Banks"));
    bool anyNamed = false;
    int unnamed = 0;
    for (int bank = 0; bank <= kLastMidiBank && unnamed < kUnnamedBanksListed; ++bank) {
        const char* name = presets != nullptr ? presets->GetMidiBankName(bank) : nullptr;
        const bool named = name != nullptr && name[0] != '\0';
        anyNamed = anyNamed || named;
        if (!named) ++unnamed;
        std::string text = "Bank " + std::to_string(bank) + ": " + (named ? std::string(name) : "(Empty)");
        if (text.size() > kMaxBankItemLength) text.resize(kMaxBankItemLength);
        banks->addMenuItem(text, kFirstBankItem + bank);
    }
    _popupMenu->addSubMenu(std::move(banks), "Assign presets to MIDI bank");
    if (anyNamed) {
        _popupMenu->addMenuItem("Manage MIDI Banks and Programs", kManageMidiBanks);
        _popupMenu->addMenuSeparator();
    }

    bool uploadable = false;
    if (const std::vector<PresetMetadata>* list = browserPresetsList(); list != nullptr && presets != nullptr) {
        for (const PresetMetadata& entry : *list) {
            if (entry.metadata() != nullptr && presets->CanUploadPreset(entry.metadata()) == 0) {
                uploadable = true;
                break;
            }
        }
    }
    if (uploadable) {
        _popupMenu->addMenuItem("Upload to Public User Library", kUploadPresets);
        _popupMenu->addMenuItem("Export presets", kExportPresets);
    }
    _popupMenu->addMenuItem("Import presets", kImportPresets);
    showMenu(_popupMenu.get(), -1);
}

void BaseViewController::onMenuSelected(int tag, int id) {
    if (tag != CommandTag::kPageSelector) return;
    const int index = _popupMenuControlTag;
    CComplexMidiSynthPreset* preset = getPreset();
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

    if (id == kImportPresets) {
        importPresets();
    } else if (id == kExportPresets) {
        exportPresets();
    } else if (id == kUploadPresets) {
        uploadPresetToOnlineLibrary(false);
    } else if (id >= kFirstDateFilter && id <= kLastDateFilter) {
        _presetDateFilter = id - kFirstDateFilter;
        initializePresetBrowser();
    } else if (id == kManageMidiBanks) {
        _midiBanks->chooseBank(0);
        showDialog("MIDIBanksDialog", nullptr, CGPointMake(-1, -1), true, nullptr, false);
        midiBanksPage();
    } else if (id >= kFirstBankItem && id <= kLastBankItem) {
        const int bank = id - kFirstBankItem;
        _midiBanks->chooseBank(bank);
        if (CPresetManager* presets = services().presets) {
            static const std::vector<PresetMetadata> kNone;
            const std::vector<PresetMetadata>* list = browserPresetsList();
            const bool wasEmpty = presets->GetMidiBankName(bank) == nullptr;
            const bool assigned = presets->AssignPresetsToMidiBank(
                list != nullptr ? *list : kNone, _presetCategoryFilter.c_str(), _presetStyleFilter.c_str(),
                _presetAttributesFilter.c_str(), _presetAuthorFilter.c_str(), _presetBankFilter.c_str(), bank);
            // What could not be written is not kept.
            if (assigned && !presets->SaveMidiBanks()) {
                if (wasEmpty) presets->DeleteMidiBank(bank);
                alertSaveFailed("the MIDI banks");
            }
        }
        midiBanksPage();
    } else if (id == kClearModulations) {
        if (!onParameter) return;
        {
            CLockScope<CMidiChannel> lock(getSynth());
            preset->ClearModulations(static_cast<int16_t>(index));
            preset->UpdateModulationSources();
        }
        initializeModulationMatrix();
        invalidateEditors(index, true);
    } else if (id == kLearnInPreset || id == kLearnGlobally) {
        if (onParameter) learnMidiController(index, id == kLearnGlobally);
    } else if (id == kRemoveMidiLink) {
        if (!onParameter) return;
        int16_t controller = -1, channel = 0, position = -1;
        if (preset->GetControllerMappingForParameter(index, controller, channel, position) != 0)
            preset->RemoveControllerParameterMapping(controller, static_cast<int16_t>(index), channel);
        if (CMidiSynthEngine* engine = getEngine()) engine->RemoveGlobalMidiMapping(index);
        saveGlobalSettings();
        invalidateEditors(index, false);
    } else if (id == kSetToDefault) {
        if (!onParameter) return;
        const float value = preset->GetParameterDefaultFloatValue(index);
        // As a gesture of the control: the host hears the value and undo can take it back.
        auto* control = _popupMenu ? _popupMenu->control() : nullptr;
        if (control != nullptr && control->getControlTag() == index) {
            beginEdit(control);
            control->setControlValue(value);
            onControlValueChanged(control, true);
            endEdit(control);
        } else {
            if (_host) _host->setParameter(index, value);
            setParameter(index, value);
        }
    } else if (id >= kFirstLinkItem && id <= kLastLinkItem) {
        gotoLink(id - kFirstLinkItem);
    } else if (id > kAddModulationItem && id < kRemoveModulationItem) {
        if (!onParameter) return;
        onModulationSourceDragged(static_cast<int16_t>(id - kAddModulationItem), static_cast<int16_t>(index));
        invalidateEditors(index, false);
    } else if (id >= kRemoveModulationItem) {
        if (!onParameter) return;
        int removed = 0;
        {
            CLockScope<CMidiChannel> lock(getSynth());
            removed =
                preset->RemoveModulation(static_cast<int16_t>(index), static_cast<int16_t>(id - kRemoveModulationItem));
            if (removed != 0) preset->UpdateModulationSources();
        }
        if (removed == 0) return;
        initializeModulationMatrix();
        invalidateEditors(index, true);
    }
}

bool BaseViewController::showHelpPopupMenu() {
    auto* button = dynamic_cast<UIBaseControl*>(_helpButton.get());
    _popupMenu = UIKWMenu::initWithTag(CommandTag::kPageSelector, button, this, popupMenuLooks(), "Help");
    char platformName[64] = {}, applicationName[256] = {}, pluginName[256] = {}, unused[64] = {}, version[64] = {};
    CUIHelpers::GetPluginDetails(platformName, applicationName, pluginName, unused, version, 63);
    _popupMenu->addMenuLabel(std::string("Mirovel iOS v") + std::string(version, strnlen(version, 63)));
    _popupMenu->addMenuLabel("Revision 12883, built on 12/08/2022");
    _popupMenu->addMenuSeparator();
    _popupMenu->addMenuItem("Mirovel iOS User Manual", 10);
    _popupMenu->addMenuItem("Mirovel iOS Tutorial Videos", 12);
    _popupMenu->addMenuSeparator();
    _popupMenu->addMenuItem("Report an issue", 14);
    _popupMenu->addMenuItem("Request a new feature", 15);
    showMenu(_popupMenu.get(), -1);
    return true;
}
