// What the editor controller's collaborators reach it through: its named views and editor lists,
// the preset, the engine, its channel and preset library, the app's host, the main queue while the
// controller lives, alerts, the busy indicator, the menu shown, the header's and the tooltip's
// views, the network's state and the saving of the settings.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/SLibraryServices.h"

class CComplexMidiSynthPreset;
class CChannelInterface;
class CEngineInterface;
class CPresetManager;
class CStandaloneHost;
class ParameterEditorList;
class UIView;
class UIViewController;

class IEditorContext {
public:
    using Task = std::function<void()>;
    // Callable from any thread; the task runs on the main queue, and only while the controller lives.
    using MainPoster = std::function<void(Task)>;

    virtual ~IEditorContext() = default;
    // The view registered under the name in the shown skin or an open dialog, or null.
    virtual UIView* namedView(const char* name) const = 0;
    // The controls of a tag; null outside 0 to 1023.
    virtual const ParameterEditorList* editorList(int tag) const = 0;
    // The value reaches the tag's controls only; nothing is stored.
    virtual void showParameterValue(int tag, float value) = 0;
    // The views that draw the selected modulation source, told to redraw when it changes.
    virtual const std::vector<UIView*>& modulationSourceListeners() const = 0;
    // The controls of a parameter redrawn (a mapping mark changed); the whole editor redrawn.
    virtual void redrawParameter(int index) = 0;
    virtual void redrawAll() = 0;
    // The browser's filter lists and its result read again from the library.
    virtual void refreshPresetBrowser() = 0;
    // The current record and the header's and SAVE's followed after records left the library's
    // lists: a file no longer listed is no longer offered (BaseViewController::followPresetLibrary).
    virtual void followPresetLibrary() = 0;
    // The picked files registered through the controller's own import (which a build of the
    // controller may do its own way).
    virtual bool importWaveformFiles(const std::vector<std::string>& paths, const std::string& sourceFolder, int& index,
                                     int& type) = 0;
    virtual int importScaleFiles(const std::vector<std::string>& paths, const std::string& folder) = 0;
    // The MIDI log the host keeps; empty without a unit.
    virtual std::string midiLog() const = 0;
    // The live preset; null while there is no unit.
    virtual CComplexMidiSynthPreset* preset() const = 0;
    // Null while there is no unit.
    virtual CEngineInterface* engine() const = 0;
    // The channel the editor plays; null while there is no unit.
    virtual CChannelInterface* synth() const = 0;
    // The engine's preset library, or null.
    virtual CPresetManager* presetManager() const = 0;
    // The library's services: the preset library, web service, catalogue and waveform manager.
    virtual SLibraryServices services() const = 0;
    // The app's audio and MIDI host; null in the extension.
    virtual CStandaloneHost* appHost() const = 0;
    virtual bool isAudioUnit() const = 0;
    virtual MainPoster mainPoster() const = 0;
    // Main thread. Button kinds and handlers as the controller's displayAlertWithTitle.
    virtual void alert(const std::string& title, const std::string& message, int buttons, Task yes, Task no) = 0;
    // The global MIDI mappings and the configuration saved; a failure is told to the user.
    virtual void saveGlobalSettings() = 0;
    // What the controller presents (an alert, a picker), or null; dismissPresented takes it away.
    virtual std::shared_ptr<UIViewController> presentedController() const = 0;
    virtual void dismissPresented() = 0;
    // The busy indicator shown (never stacked) or hidden.
    virtual void showBusy(bool shown) = 0;
    // The menu shown, if any, hidden and its control told.
    virtual void hideMenu() = 0;
    // The header's page (0 the preset's controls, 1 the transfer's progress).
    virtual void selectHeaderPage(int page) = 0;
    // The two tooltip labels' texts.
    virtual void showTooltipTexts(const std::string& name, const std::string& value) = 0;
    // The browser's filters cleared and its result read again from the library.
    virtual void clearBrowserFilters() = 0;
    // The device's network as the app's connectivity monitor last told it.
    virtual bool internetReachable() const = 0;
};

// The view registered under the name, as the class the caller needs; null when none has the name
// or it is of another class.
template <typename T>
T* Named(const IEditorContext& context, const char* name) {
    return dynamic_cast<T*>(context.namedView(name));
}
