// The editor's popup menus: a control's menu (its default value, its modulations and its MIDI
// link), the preset list's menu (date filter, MIDI banks, upload, export and import) and the help
// menu, each with the menu tag CommandTag::kPageSelector, and the item ids their choices carry.
#pragma once

#include <memory>

class CModulateableParameter;
class CParameterValueList;
class IEditorContext;
class UIEditorInterface;
class UIKWMenu;
class UIView;
struct SMenuLooks;

class CPopupMenus {
public:
    // The item ids the choices arrive with in the controller's onMenuSelected.
    static constexpr int kAddModulationItem = 1000;     // plus the source
    static constexpr int kRemoveModulationItem = 2000;  // plus the modulation's row
    static constexpr int kClearModulations = 3000;
    static constexpr int kLearnInPreset = 3001;
    static constexpr int kLearnGlobally = 3002;
    static constexpr int kRemoveMidiLink = 3003;
    static constexpr int kSetToDefault = 3004;
    static constexpr int kFirstBankItem = 800;  // plus the bank
    static constexpr int kLastBankItem = 927;
    static constexpr int kFirstDateFilter = 950;  // plus the date filter
    static constexpr int kLastDateFilter = 959;
    static constexpr int kManageMidiBanks = 960;
    static constexpr int kUploadPresets = 961;
    static constexpr int kExportPresets = 962;
    static constexpr int kImportPresets = 963;
    static constexpr int kFirstLinkItem = 10;  // plus the help link
    static constexpr int kLastLinkItem = 29;

    // The menus are shown and hidden through the editor, the controller's side that views see.
    CPopupMenus(IEditorContext& context, UIEditorInterface& editor) : _context(context), _editor(editor) {}
    CPopupMenus(const CPopupMenus&) = delete;
    CPopupMenus& operator=(const CPopupMenus&) = delete;

    // The control's menu: "Set to default", the parameter's modulations (added from the source
    // list, removed, cleared) and its MIDI link; false for a control without a preset parameter.
    bool showForControl(UIView* control);
    // Hides the control's menu when it is the one shown.
    void hideForControl(UIView* control);
    // The preset list's menu (the list menu's tag only): date filter, MIDI banks, the management
    // of banks when one is named, upload and export when a listed preset may be uploaded, import.
    void showForListbox(UIView* listbox);
    // The help menu at the help button: the version, the manual, the videos and the two forms.
    bool showHelp(UIView* helpButton);
    // The menu last made, and the tag of the control it was made for (-1 before any).
    UIKWMenu* menu() const { return _menu.get(); }
    int controlTag() const { return _controlTag; }
    // The menu let go (the skin is torn down).
    void reset();
    // "Add modulation" of a parameter from the source list: the sources not modulating it yet.
    static void fillAddModulationMenu(UIKWMenu& menu, const SMenuLooks& looks, const CParameterValueList& list,
                                      const CModulateableParameter& parameter);

private:
    // The menus' looks: the registered menu styles, a 20-point scrollbar.
    SMenuLooks menuLooks();

    IEditorContext& _context;
    UIEditorInterface& _editor;
    std::shared_ptr<UIKWMenu> _menu;
    int _controlTag = -1;
};
