// The editor's popup menus: a control's menu (its default value, its modulations and its MIDI
// link), the preset list's menu (date filter, MIDI banks, upload, export and import) and the help
// menu, each with the menu tag CommandTag::kPageSelector, and the item ids their choices carry.
#include "editor/CPopupMenus.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>

#include "editor/EditorContext.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CModulateableParameter.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/CParameterValueList.h"
#include "foundation/generated/CommandTags.h"
#include "foundation/generated/ParameterNames.h"
#include "library/CPresetManager.h"
#include "library/PresetMetadata.h"
#include "platform/foundation/CUIHelpers.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIKWMenu.h"

namespace {

// A modulation-amount slot's control edits the matrix, not a parameter with modulations.
// Each field of the matrix takes one index per row.
constexpr int kMatrixRows = ParameterIndex::kMatrixSources - ParameterIndex::kMatrixTargets;
// Inclusive: with 36 rows it is the first amount index plus 35.
constexpr int kLastAmountSlotTag = ParameterIndex::kMatrixAmounts + kMatrixRows - 1;
// Source numbers are stored shifted left by 7 bits.
constexpr int kNumberShift = 7;
// Sub-menus of source groups; the elements of later groups become items of their own.
constexpr int kMaxGroupSubMenus = 16;
// The group names are compared on their first 31 characters.
constexpr size_t kGroupNameLength = 31;
// Covers the whole item text, the "Bank 5: " in front of the name included.
constexpr size_t kMaxBankItemLength = 63;
constexpr int kLastMidiBank = 127;
// The bank sub-menu ends once this many unnamed banks are in it: with no bank named it lists 0 to
// 16, with banks 0 to 2 named it lists 0 to 19.
constexpr int kUnnamedBanksListed = 17;

// The sources a parameter may be modulated by, by source number, each in its menu group.
const CParameterValueList* ModulationSourceList() {
    // The result can be null, and showForControl then leaves the "Add" menu without items and the
    // names in "Remove" blank.
    CParameterMetadata* metadata = CParameterMetadata::GetInstance();
    return metadata != nullptr ? metadata->GetValueList("VoiceModulationSources") : nullptr;
}

// The length is bounded, so a field with no terminator in its first 31 characters is not read
// further. An empty result marks an ungrouped source.
std::string GroupName(const SParameterValueListElement& element) {
    return std::string(element.menu, strnlen(element.menu, kGroupNameLength));
}

// A list ordered by group holds a source's element anywhere: it is found by its value.
std::string SourceName(const CParameterValueList& list, int source) {
    for (int e = 0; e < list.GetNumberOfElements(); ++e)
        if (list.GetElement(e)->value == source) return list.GetElement(e)->displayText;
    // A source that the list does not hold gets an empty name rather than an error.
    return {};
}

}  // namespace

// Ungrouped sources are items; each group gets one sub-menu, made where its first element
// stands, holding all of its sources; past the sixteenth group the sources of further groups
// are plain items in list order.
void CPopupMenus::fillAddModulationMenu(UIKWMenu& menu, const SMenuLooks& looks, const CParameterValueList& list,
                                        const CModulateableParameter& parameter) {
    // Leaves out values of 0 and below, and sources for which the parameter already reports an
    // index, so a source in use is not offered twice.
    auto offered = [&parameter](const SParameterValueListElement& e) {
        return e.value > 0 && parameter.GetModutionSourceIndex(e.value) < 0;
    };
    // The item id carries the source number: the chosen id less kAddModulationItem gives it back.
    // A source that is not offered takes its separator with it.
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
        // The group's first element already collected all its members, so later ones are passed
        // over. For groups A, B, A, the first element makes A's sub-menu with elements 0 and 2,
        // and element 2 is skipped here.
        if (groupsMade.count(group) != 0) continue;
        if (static_cast<int>(groupsMade.size()) >= kMaxGroupSubMenus) {
            addItem(menu, element);
            continue;
        }
        groupsMade.insert(group);
        auto sub = UIKWMenu::initWithParent(&menu, looks, group);
        // Starting at i misses nothing, since element i is the first of its group.
        for (int j = i; j < count; ++j) {
            const SParameterValueListElement& member = *list.GetElement(j);
            if (GroupName(member) == group) addItem(*sub, member);
        }
        menu.addSubMenu(std::move(sub), group);
    }
}

SMenuLooks CPopupMenus::menuLooks() {
    SMenuLooks looks = SMenuLooks::ofEditor(&_editor, nullptr);
    looks.scrollbarWidth = 20;
    return looks;
}

// The checks come before anything is changed: on false, the menu already open and _controlTag stay
// as they were.
bool CPopupMenus::showForControl(UIView* view) {
    auto* control = dynamic_cast<UIBaseControl*>(view);
    CLivePresetInterface* preset = LivePresetInterface(_context.preset());
    if (control == nullptr || preset == nullptr) return false;
    const int tag = control->getControlTag();
    if (tag < 0 || tag >= ParameterIndex::kNumberOfPresetParameters) return false;
    const bool amountSlot = tag >= ParameterIndex::kMatrixAmounts && tag <= kLastAmountSlotTag;
    // Null for an amount slot, and also when the preset has no modulateable parameter for the tag;
    // the menu then goes without its modulation items.
    CModulateableParameter* parameter = amountSlot ? nullptr : preset->GetModulateableParameter(tag);
    const int count = parameter != nullptr ? parameter->GetNumberOfModulations() : 0;

    _controlTag = tag;
    // The editor is handed a plain pointer while _menu owns the menu, so the menu is hidden before
    // it is freed.
    if (_menu) _editor.hideMenu(_menu.get());
    _menu.reset();

    const SMenuLooks looks = menuLooks();
    const char* title = preset->GetParameterName(tag);
    _menu = UIKWMenu::initWithTag(CommandTag::kPageSelector, control, &_editor, looks,
                                  std::string(title != nullptr ? title : ""));
    _menu->addMenuItem("Set to default", kSetToDefault);
    _menu->addMenuSeparator();

    if (parameter != nullptr) {
        const CParameterValueList* sources = ModulationSourceList();
        auto add = UIKWMenu::initWithParent(_menu.get(), looks, std::string("Add"));
        if (sources != nullptr) fillAddModulationMenu(*add, looks, *sources, *parameter);
        _menu->addSubMenu(std::move(add), "Add modulation");
        if (count > 0) {
            auto remove = UIKWMenu::initWithParent(_menu.get(), looks, std::string("Remove"));
            for (int i = 0; i < count; ++i) {
                // Undoes the stored form: 640 >> 7 is source 5.
                const int source = parameter->GetModulationSource(i) >> kNumberShift;
                // The id carries the modulation's position in the parameter, not its source
                // number, so it fits only the order of modulations found when the menu was built.
                remove->addMenuItem(sources != nullptr ? SourceName(*sources, source) : std::string(),
                                    kRemoveModulationItem + i);
            }
            _menu->addSubMenu(std::move(remove), "Remove modulation");
            _menu->addMenuItem("Clear modulations", kClearModulations);
        }
        _menu->addMenuSeparator();
    }

    // A negative controller means that the tag has no link. Removing and learning exclude each
    // other: a linked control has to lose its link before the learn items appear.
    if (const int controller = _editor.linkedController(tag); controller >= 0) {
        _menu->addMenuItem("Remove MIDI Link with CC " + std::to_string(controller), kRemoveMidiLink);
    } else {
        _menu->addMenuItem("MIDI Learn (Preset)", kLearnInPreset);
        _menu->addMenuItem("MIDI Learn (Global)", kLearnGlobally);
    }
    _editor.showMenu(_menu.get(), -1);
    return true;
}

// Closes the menu only for the tag it was opened with, so hiding one control leaves another
// control's menu open. Tags are compared, not views, so a second control with the same tag closes
// it too.
void CPopupMenus::hideForControl(UIView* view) {
    auto* control = dynamic_cast<UIBaseControl*>(view);
    if (!_menu || control == nullptr || _controlTag != control->getControlTag()) return;
    _editor.hideMenu(_menu.get());
    _menu.reset();
}

// Only frees the menu; the editor is not told to hide it, as hideForControl does first.
void CPopupMenus::reset() { _menu.reset(); }

void CPopupMenus::showForListbox(UIView* view) {
    auto* listbox = dynamic_cast<UIBaseControl*>(view);
    if (listbox == nullptr) return;
    _controlTag = listbox->getControlTag();
    // Done before the tag test below: a control with another tag still closes the open menu, but
    // gets none of its own. The tag is kept so that hideForControl can match it later.
    if (_menu) _editor.hideMenu(_menu.get());
    _menu.reset();
    if (_controlTag != CommandTag::kListMenu) return;

    const SMenuLooks looks = menuLooks();
    _menu = UIKWMenu::initWithTag(CommandTag::kPageSelector, listbox, &_editor, looks, std::nullopt);
    auto dates = UIKWMenu::initWithParent(_menu.get(), looks, std::string("Last Modified"));
    // The four filters take consecutive ids from kFirstDateFilter, so their order is part of what
    // a choice means.
    dates->addMenuItem("Show All", kFirstDateFilter);
    dates->addMenuItem("Last 24 hours", kFirstDateFilter + 1);
    dates->addMenuItem("Last 7 days", kFirstDateFilter + 2);
    dates->addMenuItem("Last 30 days", kFirstDateFilter + 3);
    _menu->addSubMenu(std::move(dates), "Filter by Last Modified");
    _menu->addMenuSeparator();

    CPresetManager* presets = _context.services().presets;
    auto banks = UIKWMenu::initWithParent(_menu.get(), looks, std::string("MIDI Banks"));
    bool anyNamed = false;
    int unnamed = 0;
    for (int bank = 0; bank <= kLastMidiBank && unnamed < kUnnamedBanksListed; ++bank) {
        const char* name = presets != nullptr ? presets->GetMidiBankName(bank) : nullptr;
        // A bank with an empty name counts as unnamed, just like one without a name. Without a
        // preset manager each bank is unnamed and the list stops at bank 16.
        const bool named = name != nullptr && name[0] != '\0';
        anyNamed = anyNamed || named;
        if (!named) ++unnamed;
        std::string text = "Bank " + std::to_string(bank) + ": " + (named ? std::string(name) : "(Empty)");
        if (text.size() > kMaxBankItemLength) text.resize(kMaxBankItemLength);
        // The id is the first bank id plus the bank number, so it does not depend on how many
        // banks are listed.
        banks->addMenuItem(text, kFirstBankItem + bank);
    }
    _menu->addSubMenu(std::move(banks), "Assign presets to MIDI bank");
    if (anyNamed) {
        _menu->addMenuItem("Manage MIDI Banks and Programs", kManageMidiBanks);
        _menu->addMenuSeparator();
    }

    bool uploadable = false;
    if (const std::vector<PresetMetadata>* list = _editor.browserPresetsList(); list != nullptr && presets != nullptr) {
        for (const PresetMetadata& entry : *list) {
            // A result of 0 is taken as permission. One such preset is enough, so the search ends
            // there.
            if (entry.metadata() != nullptr && presets->CanUploadPreset(entry.metadata()) == 0) {
                uploadable = true;
                break;
            }
        }
    }
    // Upload and export share this condition, while import is offered in either case.
    if (uploadable) {
        _menu->addMenuItem("Upload to Public User Library", kUploadPresets);
        _menu->addMenuItem("Export presets", kExportPresets);
    }
    _menu->addMenuItem("Import presets", kImportPresets);
    _editor.showMenu(_menu.get(), -1);
}

bool CPopupMenus::showHelp(UIView* helpButton) {
    auto* button = dynamic_cast<UIBaseControl*>(helpButton);
    _menu = UIKWMenu::initWithTag(CommandTag::kPageSelector, button, &_editor, menuLooks(), "Help");
    // Zeroed, so that a buffer left unfilled reads as an empty text.
    char platformName[64] = {}, applicationName[256] = {}, pluginName[256] = {}, unused[64] = {}, version[64] = {};
    CUIHelpers::GetPluginDetails(platformName, applicationName, pluginName, unused, version, 63);
    _menu->addMenuLabel(std::string("Mirovel iOS v") + std::string(version, strnlen(version, 63)));
    _menu->addMenuLabel("Revision 12883, built on 12/08/2022");
    _menu->addMenuSeparator();
    // The help choices carry plain numbers as ids, so the code that handles a choice has to use
    // the same ones.
    _menu->addMenuItem("Mirovel iOS User Manual", 10);
    _menu->addMenuItem("Mirovel iOS Tutorial Videos", 12);
    _menu->addMenuSeparator();
    _menu->addMenuItem("Report an issue", 14);
    _menu->addMenuItem("Request a new feature", 15);
    _editor.showMenu(_menu.get(), -1);
    return true;
}
