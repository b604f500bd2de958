// What hosts, the app, the probe and their tests make and ask of the editor controller without
// including its class: the unit it makes, the skins it shows, the views it is, the app's drops
// and end, and the notices the app's host sends it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "editor/CStandaloneHost.h"
#include "platform/foundation/CGGeometry.h"

struct AudioComponentDescription;
struct NSError;
class CChannelInterface;
class CComplexMidiSynthPreset;
class CEngineInterface;
class CSkinFitter;
class DropPresetFile;
class MirovelAUv3AudioUnit;
class UIEditorInterface;
class UISkin;
class UIViewController;

// The editor controller (BaseViewController) answers it; each call behaves as the controller's
// method of that name.
class IEditorController {
public:
    virtual ~IEditorController() = default;

    // The controller as the window's root view controller, as the controller its views answer
    // to, and as the unit's skin fitter.
    virtual UIViewController& viewController() = 0;
    virtual UIEditorInterface& editor() = 0;
    virtual CSkinFitter& skinFitter() = 0;

    // ---- The Audio Unit and the engine ----
    virtual std::shared_ptr<MirovelAUv3AudioUnit> createAudioUnitWithComponentDescription(
        const AudioComponentDescription& description, NSError* error) = 0;
    virtual void setAudioUnit(std::shared_ptr<MirovelAUv3AudioUnit> unit) = 0;
    virtual const std::shared_ptr<MirovelAUv3AudioUnit>& audioUnit() const = 0;
    // Null while there is no unit.
    virtual CComplexMidiSynthPreset* getPreset() const = 0;
    virtual CEngineInterface* getEngine() const = 0;
    virtual CChannelInterface* getSynth() const = 0;
    // The library's services that the unit or the app's audio host holds; empty while there is
    // neither.
    virtual SLibraryServices services() const = 0;

    // ---- Skins ----
    virtual const std::vector<std::unique_ptr<UISkin>>& skins() const = 0;
    virtual UISkin* getCurrentSkin() const = 0;
    virtual int getCurrentSkinIndex() const = 0;
    virtual CGSize skinSize() const = 0;
    virtual float getScaleFactor() const = 0;

    // ---- The app ----
    // The app's audio and MIDI host; null in a unit's editor.
    virtual CStandaloneHost* audioController() const = 0;
    virtual void loadDroppedPreset(const std::shared_ptr<DropPresetFile>& file, const std::string& fileName) = 0;
    // A bank file opened with the app or dropped on its window joins the library, or is refused
    // with its reason; told in an alert either way. True when the library lists its presets.
    virtual bool importBankFile(const std::string& path) = 0;
    virtual void isAboutToTerminate() = 0;
    // The app is going: a cloud run's open question is answered as its dismissal would be (No,
    // nothing deleted) and the run queues nothing more, so that it ends at once.
    virtual void endCloudQuestions() = 0;
    // The rating prompt's process-wide flag, back to unasked (tests).
    static void forgetRatingPrompt();

    // ---- The app's host's notices ----
    virtual void displaySimpleAlert(const std::string& title, const std::string& message) = 0;
    // An alert of that title this controller shows goes unanswered, as what it told is over (the
    // output it said had stopped plays again); after the alerts displayed before this call.
    virtual void dismissSimpleAlert(const std::string& title) = 0;
    virtual void synthParameterChanged(int index) = 0;
    virtual void synthPresetLoaded() = 0;
    virtual void synthPresetLoading() = 0;
    virtual void tempoChanged(double bpm) = 0;
    virtual void midiProgChange(int program) = 0;
    virtual void resetTick() = 0;
};

// A new editor controller: the extension's, or with an app host factory the app's.
std::unique_ptr<IEditorController> MakeEditorController(StandaloneHostFactory appHost = {});
