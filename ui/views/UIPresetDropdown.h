// The preset name field: the current preset's name, a star that marks it as a favourite, and
// on a tap the "Load Preset" menu of preset commands with the favourites, templates and recent
// presets. Its value asks the editor to load the current preset (-1: initialise one). A preset
// file dropped on it is handed to the editor, unless it cannot be read.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/uikit/UIDropInteraction.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIImageList.h"
#include "ui/framework/UIStyle.h"

class DropPresetFile;
class PresetMetadata;
class UIKWMenu;
struct SPresetMetadata;

class UIPresetDropdown : public UIBaseControl, public UIDropInteractionDelegate {
public:
    // The menu ids; the lists' rows are their base + their position.
    enum ECommand {
        kInitPreset = 0,
        kLoadDefault = 1,
        kLoadRandom = 2,
        kSyncWithCloud = 3,
        kDownloadPublicPresets = 4,
        kSaveSettings = 9,
        kImportMidiMappings = 13,
        kExportMidiMappings = 14,
        kSaveMidiLog = 15,
        kRecentPresets = 1000,
        kFavouritePresets = 2000,
        kTemplatePresets = 3000,
    };
    static constexpr int kListIdRange = 1000;

    UIPresetDropdown(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                     UIEditorInterface* editor, std::string viewName, UIStylePtr backgroundStyle,
                     UIImageListPtr favouriteImage);
    ~UIPresetDropdown() override;

    const char* className() const override { return "UIPresetDropdown"; }
    bool isTypeOf(const std::string& name) const override {
        return name == "PresetDropdown" || UIBaseControl::isTypeOf(name);
    }

    const std::string& getPresetName() const { return _presetName; }
    void setPresetName(std::string name);
    // The record's name, or "New Preset" for none.
    void setCurrentPreset(SPresetMetadata* record);
    SPresetMetadata* getCurrentPreset() const { return _pMetadata; }
    void setMenuItemNeedsRefresh(bool refresh) { _menuItemsNeedRefresh = refresh; }
    bool getMenuItemNeedsRefresh() const { return _menuItemsNeedRefresh; }
    // The browser's current result, which "Load Random" draws from.
    void setPresetsList(const std::vector<PresetMetadata>& presets);
    // "Load Random" draws from this source; one seed, one sequence of draws.
    void setRandomSeed(uint32_t seed) { _random.seed(seed); }
    UIKWMenu* getMenu() const { return _menu.get(); }
    CGRect getImageRect() const { return _imageRect; }
    CGRect getTextRect() const { return _textRect; }

    // Rebuilds the menu when marked.
    void populateMenuItems();
    // The star toggles the favourite; elsewhere the menu opens or closes.
    bool beginTrackingWithTouch(UITouch* touch, UIEvent* event) override;
    // Runs the command or chooses the preset; the menu stays open until the editor closes it.
    bool updateValueFromMenu(UIView* menu) override;
    void drawRect(CGRect rect) override;

    bool canHandleSession(const std::shared_ptr<UIDropSession>& session) override;
    void performDrop(const std::shared_ptr<UIDropSession>& session) override;
    // Hands the file to the editor; a file that is no readable preset is refused with a message.
    void loadDroppedPresets(const std::vector<std::shared_ptr<DropPresetFile>>& files);

private:
    // Makes the record current and asks for it by its index (-1 none).
    void choose(SPresetMetadata* record);
    void report(float value);

    UIStylePtr _backgroundStyle;
    std::string _presetName = "New Preset";
    std::shared_ptr<UIKWMenu> _menu;
    CGPoint _touchOrigin;
    bool _menuItemsNeedRefresh = true;
    std::vector<SPresetMetadata*> _recentList, _favouritesList, _templatesList;
    std::vector<SPresetMetadata*> _presetsList;
    SPresetMetadata* _pMetadata = nullptr;
    UIImageListPtr _favouriteImage;
    CGRect _imageRect;
    CGRect _textRect;
    std::mt19937 _random;
    std::shared_ptr<UIDropInteraction> _dropInteraction;
};
