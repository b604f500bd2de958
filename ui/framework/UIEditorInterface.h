// What views and controls ask of the editor controller: its registries of looks and named
// views, the edits of a parameter, the editor lists of the parameters and the MIDI of the
// on-screen keyboard. The editor controller answers it; until it exists, a recording stand-in
// does.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIView.h"

class CChunkInstance;
class CComplexMidiSynthPreset;
class CLivePresetInterface;
class CPresetManager;
class DropPresetFile;
class PresetMetadata;
struct SPresetMetadata;
class UIColor;
class UIStyle;

class UIEditorInterface {
public:
    virtual ~UIEditorInterface() = default;

    // The registries of colours, images and styles (kind "color", "image", "style"): a name
    // registered again replaces the earlier entry; an empty result when none.
    virtual void addLook(const std::string& kind, const std::string& name, std::any look) = 0;
    virtual std::any getLook(const std::string& kind, const std::string& name) const = 0;
    // A registered look as the type it was registered as: null when there is none or it is of
    // another type. The colours and styles the views read by name.
    template <typename T>
    std::shared_ptr<T> getLookAs(const std::string& kind, const std::string& name) const {
        const std::any look = getLook(kind, name);
        const auto* typed = std::any_cast<std::shared_ptr<T>>(&look);
        return typed != nullptr ? *typed : nullptr;
    }
    std::shared_ptr<UIColor> getColorLook(const std::string& name) const { return getLookAs<UIColor>("color", name); }
    std::shared_ptr<UIStyle> getStyleLook(const std::string& name) const { return getLookAs<UIStyle>("style", name); }
    // addView:withName: and getViewWithName: (names begin with an underscore).
    virtual void addView(const UIViewPtr& view, const std::string& name) = 0;
    virtual UIViewPtr getViewWithName(const std::string& name) const = 0;

    // One gesture on a control is one edit.
    virtual void beginEdit(UIView* control) = 0;
    virtual void endEdit(UIView* control) = 0;
    virtual void cancelEdit(UIView* control) = 0;
    virtual void onControlValueChanged(UIView* control) = 0;
    // The open pop-up menu, or null; hideMenu: closes it.
    virtual UIView* getCurrentMenu() const = 0;
    virtual void hideMenu(UIView* menu) = 0;
    // closeDialog: the controller closes the dialog (its closeDialog) and forgets it.
    virtual void closeDialog(UIView* dialog) = 0;
    // The control whose edit is open, or null.
    virtual UIView* getEditControl() const = 0;
    // addEditor:forParameter: / removeEditor:forParameter: (negative indexes are ignored).
    virtual void addEditor(UIView* control, int parameterIndex) = 0;
    virtual void removeEditor(UIView* control, int parameterIndex) = 0;
    // addAnimatedControl: / removeAnimatedControl: (the views the animation tick steps).
    virtual void addAnimatedControl(UIView* view) = 0;
    virtual void removeAnimatedControl(UIView* view) = 0;
    // Three bytes: status, data1, data2.
    virtual void onMidiMessageReceivedFromUI(const uint8_t* message) = 0;

    // addMidiListener: the view hears the MIDI the engine plays (processMidiMessage) until it
    // leaves with removeMidiListener.
    virtual void addMidiListener(UIView* /*view*/) {}
    virtual void removeMidiListener(UIView* /*view*/) {}
    // Modulation by drag and drop and the control menu of knobs and sliders. The defaults
    // do nothing, so that a controller without these parts still stands.
    // showPopupMenuForControl: answers whether a menu is shown; hidePopupMenuForControl:
    // closes it when it belongs to that control.
    virtual bool showPopupMenuForControl(UIView* /*control*/) { return false; }
    virtual void hidePopupMenuForControl(UIView* /*control*/) {}
    // onModulationSourceDragged:ParameterId: (source number, parameter index).
    virtual void onModulationSourceDragged(int16_t /*source*/, int16_t /*parameterIndex*/) {}
    // onModulationAmountChanged:ModulationAmount: (matrix row, amount 0 to 1).
    virtual void onModulationAmountChanged(int16_t /*row*/, float /*amount*/) {}
    // The selected modulation source (0 none) and the views redrawn when it changes.
    virtual int getModulationSourceIndex() const { return 0; }
    virtual void setModulationSourceIndex(int /*source*/) {}
    virtual void addModulationSourceListener(UIView* /*view*/) {}
    virtual void removeModulationSourceListener(UIView* /*view*/) {}
    // The view drag pictures float in and drag locations are measured in (the controller's view).
    virtual UIView* editorView() const { return getTopView(); }

    // The channel's live preset, or null.
    virtual CComplexMidiSynthPreset* getPreset() const = 0;
    // What a view reads of the live preset's cells, texts and matrix, read as one instant holds
    // them: under the preset lock where a render, a restore or a load on another thread writes
    // the preset meanwhile. read copies what it needs and does nothing more (it may neither
    // call back into the editor nor take the lock): the render waits for it. Nothing without a
    // preset.
    virtual void readPreset(const std::function<void(const CLivePresetInterface&)>& read) const = 0;
    // What a view or a room changes of the live preset that the render or a save or a restore on
    // another thread reads meanwhile (the controller links, a group's values, the texts), changed
    // under the preset lock as one step. write changes what it must and does nothing more: no
    // dialog, file or drawing, no call back into the editor, never the lock. Nothing without a
    // preset.
    virtual void writePreset(const std::function<void(CLivePresetInterface&)>& write) = 0;
    // The controller the live preset links to the parameter (-1 none), read through readPreset:
    // the render binds a learned one meanwhile.
    int linkedController(int parameterIndex) const;
    // The live preset's link of the parameter goes, through writePreset.
    void removeControllerLink(int parameterIndex);
    // The root view of the editor.
    virtual UIView* getTopView() const = 0;

    // Asked by the pop-up dialog button and the list box; they do nothing until the controller
    // answers them.
    // showDialog:ParameterGroup:AtPoint:IsModal:PushButton:UseButtonCoordinates: the dialog of
    // that name, open already or new; null when the skin has none.
    virtual UIView* showDialog(const std::string& /*name*/, CChunkInstance* /*group*/, CGPoint /*point*/,
                               bool /*isModal*/, UIView* /*pushButton*/, bool /*useButtonCoordinates*/) {
        return nullptr;
    }
    // onPresetDragged:ToListbox:AtRow: a row of the preset list dropped on a list box's row.
    virtual void onPresetDragged(int /*presetIndex*/, UIView* /*listbox*/, int /*row*/) {}

    // What the on-screen keyboard reads of the engine. The channel's pitch-bend ranges in
    // semitones (the MIDI default of two until the controller answers); the key marks of the
    // engine's scale of that index, loaded, into SScaleKeyMarks: false when there is none.
    virtual void getPitchBendRange(int& up, int& down) const { up = down = 2; }
    struct SScaleKeyMarks {
        int numberOfDegrees = 0;
        const int32_t* pianoKeyDegrees = nullptr;  // 128 entries, -1 off the scale
        const int32_t* periodRoots = nullptr;      // 128 entries, -1 off the scale
    };
    virtual bool getScaleKeyMarks(int /*scaleIndex*/, SScaleKeyMarks& /*marks*/) { return false; }
    // The scale dropdown's commands: the document-picker import and export of scales, and the
    // import of Scala files saved in the folder; the latter answers the engine's list position
    // of the first scale placed, -1 when none.
    // The oscillator waveform menu's sources, by oscillator type (5 noise models, 6 single-cycle
    // waveforms outside wavetables, 8 wavetables), folder by folder: the name, the category path
    // of nested sub-menus ("A/B", empty for none) and the number the waveform parameter takes.
    struct SWaveformMenuEntry {
        std::string name, path;
        int value = 0;
    };
    virtual std::vector<SWaveformMenuEntry> getWaveformMenuEntries(int /*type*/) { return {}; }
    // Loads waveform (type 6) or wavetable (type 8) number index under the waveform manager's lock.
    virtual void loadWaveform(int /*type*/, int /*index*/) {}
    // Where the last played voice's LFO of that modulation source stands in its cycle (0 to 1),
    // -1 without a voice.
    virtual float getLastVoiceLfoPosition(int /*sourceIndex*/) const { return -1.0f; }
    // Imports WAV files saved in sourceFolder among the user's waveforms: YES with the type (6
    // waveform, 8 wavetable) and number of what was imported.
    virtual bool importWaveformFiles(const std::vector<std::string>& /*paths*/, const std::string& /*sourceFolder*/,
                                     int& /*index*/, int& /*type*/) {
        return false;
    }
    virtual void importWaveforms() {}
    virtual void exportWaveforms() {}
    virtual void importScales() {}
    virtual void exportScales() {}
    virtual int importScaleFiles(const std::vector<std::string>& /*paths*/, const std::string& /*folder*/) {
        return -1;
    }

    // ---- The preset browser's controls ----
    // What the preset list, the preset, save and edit menus ask; until the controller answers,
    // there is no library and the commands do nothing.
    // The preset library, or null; the engine's default preset name (empty: none).
    virtual CPresetManager* getPresetManager() const { return nullptr; }
    virtual std::string getDefaultPreset() const { return {}; }
    // onPresetMetadataChanged:ByControl: a favourite mark changed in the list or the dropdown.
    virtual void onPresetMetadataChanged(SPresetMetadata* /*record*/, UIView* /*control*/) {}
    // The files of the presets the editor shows looked at again, so that a control about to offer
    // one (SAVE's menu) offers no file that has gone.
    virtual void followPresetFiles() {}
    // loadDroppedPreset: the bytes of a preset file dropped on the preset dropdown.
    virtual void loadDroppedPreset(const std::shared_ptr<DropPresetFile>& /*file*/) {}
    // The partial preset at path onto the group (shown to the user as groupName), as the editor's
    // other loads run: off the calling thread, in its turn among the channel's loads, the busy
    // indicator up meanwhile. Once it has landed the editor shows the sound; one whose file does
    // not read or holds no settings of the group changes nothing, and the user is told by name.
    virtual void loadPartialPreset(const std::string& /*path*/, CChunkInstance* /*group*/,
                                   const std::string& /*groupName*/) {}
    // The preset menu's commands.
    virtual void downloadOnlineLibraryFromCloud() {}
    virtual void SaveSettings() {}
    virtual void importMidiLearnFile() {}
    virtual void exportMidiLearnFile() {}
    virtual void saveMidiLog() {}

    // ---- Pop-up menus and MIDI learn ----
    // showMenu:withValue: hides the current menu (its control is not told), makes this one
    // current and shows it with the row of that id marked (-1 none).
    virtual void showMenu(UIView* /*menu*/, int /*value*/) {}
    // onMenuSelected:NewValue: runs the command chosen in one of the editor's own menus.
    virtual void onMenuSelected(int /*tag*/, int /*id*/) {}
    // The channel maps the next controller that arrives to the parameter, in the preset or for
    // every preset.
    virtual void learnMidiController(int /*parameterIndex*/, bool /*global*/) {}
    // The engine forgets its global controller mapping of the parameter and saves its mappings
    // and settings.
    virtual void removeGlobalMidiMapping(int /*parameterIndex*/) {}

    // ---- What the editor's menus and imports lead into (browser, MIDI banks, upload) ----
    // Until the controller carries these out they do nothing: the browser's current list (null
    // for none), its filters and list rebuilt after an import, the MIDI-banks dialog refreshed,
    // the browser's presets sent to the public library.
    virtual const std::vector<PresetMetadata>* browserPresetsList() const { return nullptr; }
    virtual void initializeBrowserAuthorFilter() {}
    virtual void initializeBrowserStyleFilter() {}
    virtual void initializeBrowserAttributesFilter() {}
    virtual void initializeBrowserCategoryFilter() {}
    virtual void initializeBrowserBankFilter() {}
    virtual void initializePresetBrowser() {}
    virtual void initializeMIDIBanksDialog() {}

    // ---- Cloud synchronisation ----
    // The preset menu's synchronisation entry: false when no run was started.
    virtual bool syncUserFilesWithCloud() { return false; }

    // ---- The public online library and the catalogue page's product pictures ----
    // The save menu's (current preset) and the browser's (every listed preset) upload entries:
    // false when no upload was started.
    virtual bool uploadPresetToOnlineLibrary(bool /*currentOnly*/) { return false; }
    // The folder of installed (false) or downloaded (true) product pictures; empty when unknown.
    virtual std::string getProductPictureFolder(bool /*downloaded*/) const { return {}; }
    // Queues the download of a product picture onto path; finished runs on the main queue once
    // the transfer has ended (never when nothing was queued). False when not queued.
    virtual bool downloadProductPicture(const std::string& /*url*/, const std::string& /*path*/,
                                        std::function<void()> /*finished*/) {
        return false;
    }
};
