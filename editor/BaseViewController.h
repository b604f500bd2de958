// The editor controller: the extension's view controller and Audio Unit factory; its skins,
// registries, named views, editor lists, start-up in either order, alerts and busy indicator.
#pragma once

#include <any>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audiounit/CSkinFitter.h"
#include "editor/AppGroupSuite.h"
#include "editor/CEditorHost.h"
#include "editor/CStandaloneHost.h"
#include "editor/CommandManager.h"
#include "editor/EditorController.h"
#include "editor/ParameterEditorList.h"
#include "foundation/SMidiMessage.h"
#include "library/CSkinTable.h"
#include "library/CUserManager.h"
#include "library/CWebService.h"
#include "library/PresetMetadata.h"
#include "platform/audiotoolbox/AudioToolboxTypes.h"
#include "platform/foundation/CGGeometry.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/NSTimer.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIViewController.h"
#include "ui/framework/UIDialogContainer.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIFrame.h"
#include "ui/framework/UISkin.h"

class CEventLetGo;
class CCataloguePage;
class CCloudTransfers;
class CDialogTable;
class CMidiBanksDialog;
struct SPresetMetadata;
class CComplexMidiSynthPreset;
class CEngineDisplayTables;
class CMessageQueue;
class CMyStringList;
class DropPresetFile;
class CModulationEditor;
class CHelpLinks;
class CGlobalSettings;
class CAppTempo;
class CAppHostSettings;
class CImportExport;
class CPopupMenus;
class CPresetBrowser;
class CPresetSaving;
struct SMidiMessage;
struct SModulationMatrixRow;
class CChannelInterface;
class CEngineInterface;
class MirovelAUv3AudioUnit;

class BaseViewController : public UIViewController,
                           public CSkinFitter,
                           public UIEditorInterface,
                           public IEditorController {
public:
    // The suite of user defaults that the app and the extension share.
    static constexpr const char* kAppGroupSuiteName = ::kAppGroupSuiteName;
    // One editor list per tag number 0 to 1023; higher tags are refused.
    static constexpr int kNumberOfEditorLists = 1024;
    // The browser filters' "everything" entry.
    static constexpr const char* kAllFilter = "(All)";

    // initWithNibName:bundle: with the editor state of initialize. With an app host factory the
    // controller is the standalone app's: it makes its audio host with the factory at start-up
    // and behaves as the app's build throughout.
    explicit BaseViewController(StandaloneHostFactory appHost = {});
    ~BaseViewController() override;
    BaseViewController(const BaseViewController&) = delete;
    BaseViewController& operator=(const BaseViewController&) = delete;

    // The controller is the window's root view controller, its views' editor and the unit's
    // skin fitter.
    UIViewController& viewController() override { return *this; }
    UIEditorInterface& editor() override { return *this; }
    CSkinFitter& skinFitter() override { return *this; }

    // ---- The Audio Unit and the host seam ----
    // The Audio Unit factory: type 'aumf' makes the effect, any other type the instrument.
    // Null (error filled) when the unit cannot be created.
    std::shared_ptr<MirovelAUv3AudioUnit> createAudioUnitWithComponentDescription(
        const AudioComponentDescription& description, NSError* error) override;
    // Keeps the unit and, when one is given, posts initializeView for when the view is loaded.
    void setAudioUnit(std::shared_ptr<MirovelAUv3AudioUnit> unit) override;
    const std::shared_ptr<MirovelAUv3AudioUnit>& audioUnit() const override { return _audioUnit; }
    // What the editor reaches the engine through; null while there is no unit.
    CEditorHost* host() const { return _host.get(); }
    // Null while there is no unit.
    CComplexMidiSynthPreset* getPreset() const override;
    // Under the preset lock.
    void readPreset(const std::function<void(const CLivePresetInterface&)>& read) const override;
    void writePreset(const std::function<void(CLivePresetInterface&)>& write) override;
    CEngineInterface* getEngine() const override;
    CChannelInterface* getSynth() const override;
    // The library's services, through the host; while there is no unit, those lent by
    // lendServices, else none.
    SLibraryServices services() const override {
        return _host ? _host->getServices() : (_lentServices ? *_lentServices : SLibraryServices{});
    }
    // Services of the caller's own for a controller without a unit (read at each use; null: none).
    void lendServices(const SLibraryServices* services) { _lentServices = services; }

    // ---- Start-up ----
    // After the base class: with a unit, posts initializeView.
    void viewDidLoad() override;
    // Registers the controller as the preset's client (the extension) and builds the first
    // skin when none is shown.
    void initializeView();
    // Refreshes the views from the engine after a skin build and switches the channel's
    // feed to the editor on.
    void initializeEditor();
    // The engine's configuration and library files are written.
    void SaveSettings();

    // ---- Skins ----
    // The device's list of the installed skin table: the iPad's Blue list (settings key
    // "SkinIndex" 0) or its Metallic one, every other device the iPhone's; empty when the table
    // cannot be read (a message says why).
    // The fit rule: the last skin that fits the main screen and whose size the view reaches
    // to nine tenths; else the closest aspect ratio (below a difference of 1); else 0.
    int findSkinIndexForWidth(int width, int height) const override;
    // Keeps the size and shows the skin the fit rule picks for it.
    void selectSkinForSize(int width, int height) override;
    int getCurrentSkinIndex() const override { return _currentSkinIndex; }
    // Clamps to the list; an equal index does nothing; otherwise the shown skin is removed and
    // the new one created.
    void setCurrentSkinIndex(int index);
    CGSize skinSize() const override { return _skinSize; }
    void setSkinSize(CGSize size) { _skinSize = size; }
    // Every skin of the device's list, as light objects: only the shown one has views.
    const std::vector<std::unique_ptr<UISkin>>& skins() const override { return _skins; }
    // The shown skin, or null.
    UISkin* getCurrentSkin() const override { return _currentSkin; }
    float getScaleFactor() const override { return _scaleFactor; }
    // Re-chooses the skin for the view's size and scales the root view into its top left corner.
    void viewDidLayoutSubviews() override;

    // ---- Registries ----
    void addLook(const std::string& kind, const std::string& name, std::any look) override;
    std::any getLook(const std::string& kind, const std::string& name) const override;
    void addColor(UIColorPtr color, const std::string& name) { addLook("color", name, std::move(color)); }
    // Null when no colour has the name.
    UIColorPtr getColorWithName(const std::string& name) const;
    void addView(const UIViewPtr& view, const std::string& name) override;
    UIViewPtr getViewWithName(const std::string& name) const override;
    void removeView(const std::string& name) { _namedViews.erase(name); }
    // Binds the main skin's views to the members named like them and fills the credits.
    void bindControlsToVariables();
    // The credits label's first two lines become the display name and "v<version>-<build>".
    void fillCredits(UIView* label) const;
    void addModulationSourceListener(UIView* view) override;
    // A source button that leaves takes itself off the list, so nothing calls it afterwards.
    void removeModulationSourceListener(UIView* view) override;
    const std::vector<UIView*>& modulationSourceListeners() const { return _modulationSourceListeners; }
    // addAnimatedControl: and removeAnimatedControl: take the animation lock; the timer holds it
    // for its whole walk.
    void addAnimatedControl(UIView* view) override;
    void removeAnimatedControl(UIView* view) override;
    std::vector<UIView*> animatedViews() const;

    // ---- Edits and editor lists ----
    void beginEdit(UIView* control) override;
    void endEdit(UIView* control) override;
    void cancelEdit(UIView* control) override;
    UIView* getEditControl() const override { return _editControl; }
    // The dispatch below without a forced redraw. Tags of 1024 or more are ignored too.
    void onControlValueChanged(UIView* control) override;
    // Negative tags and tags of 1024 or more are refused.
    void addEditor(UIView* control, int parameterIndex) override;
    void removeEditor(UIView* control, int parameterIndex) override;
    // The list of a tag; null outside 0 to 1023.
    const ParameterEditorList* editorList(int tag) const;
    // Three bytes: status, data1, data2; they go into the channel's input queue, behind those it
    // could not take yet (playedMidiWaiting).
    void onMidiMessageReceivedFromUI(const uint8_t* message) override;
    // The messages played on the editor that the channel's input queue could not take yet (an
    // output that renders no blocks meanwhile): each timer pass hands them on, in order.
    size_t playedMidiWaiting() const { return _playedMidi.size(); }
    // What waits so at most: past it, the values a later one overrides go first, then what only
    // shapes the sound, then notes struck and released within it, then note-ons, never a note's
    // end (with a turn-off where only ends are left), as a host's list does.
    static constexpr size_t kPlayedMidiRoom = 4096;

    // ---- Menus and dialogs ----
    UIView* getCurrentMenu() const override { return _currentMenu.lock().get(); }
    // hideMenu: hides the menu and tells its control; showMenu:withValue: hides the menu shown
    // before (its control is not told) and shows this one with the row of that id marked.
    void hideMenu(UIView* menu) override;
    void showMenu(UIView* menu, int value) override;
    // MIDI learn from the dropdowns' learn rows.
    void learnMidiController(int parameterIndex, bool global) override;
    void removeGlobalMidiMapping(int parameterIndex) override;
    void closeDialog(UIView* dialog) override;
    UIView* getTopView() const override { return _topView.get(); }
    UIView* editorView() const override { return viewIfLoaded(); }

    // ---- Alerts and the busy indicator ----
    // Main thread only. Button kinds: 1 "OK" (yes) and "Cancel" (no); 3 "Yes", "No", "Cancel";
    // 4 "Yes" and "No"; any other "OK" (yes). Handlers may be empty; they run when answered.
    void displayAlertWithTitle(const std::string& title, const std::string& message, int buttons,
                               std::function<void()> yesHandler, std::function<void()> noHandler,
                               std::function<void()> cancelHandler);
    // From any thread: one "OK", presented from the main queue.
    void displaySimpleAlert(const std::string& title, const std::string& message) override;
    void dismissSimpleAlert(const std::string& title) override;
    // One 64 by 64 indicator centred on the top view, never stacked.
    void showBusyIndicator();
    void hideBusyIndicator();
    UIActivityIndicatorView* busyIndicator() const { return _busyIndicatorView.get(); }

    // ---- Preset client notices (taken from the unit's board on the main thread) ----
    // The notices the preset posted since the last take, in turn (at each timer pass, and before
    // a load of the editor's own shows what it loaded).
    void takePresetNotices();
    // A load has started: the next values belong to a preset change.
    void synthPresetLoading() override;
    // The next timer pass shows the loaded preset.
    void synthPresetLoaded() override;
    // The refresh a loaded notice asks for, once no load of the editor's own still writes the
    // preset: every control's value, the record, the texts and the header's first page; none
    // where the controls show the sound as it stands already (the start's own load, which the
    // views were built over, is told only after they show it), so that a menu opened, a page
    // turned or an edit made on that sound since stays. False where it showed nothing: no
    // notice waits, a load of the editor's runs, or the controls show the sound already.
    bool showLoadedPreset();
    // The preset's current value of the index waits in the parameter-notice queue for the
    // timer; nothing for a negative index or while a dispatch is showing the change itself.
    void synthParameterChanged(int index) override;
    bool isPresetClient() const { return _isPresetClient; }
    bool presetLoaded() const { return _presetLoaded; }
    bool presetLoadingStarted() const { return _presetLoadingStarted; }
    bool isPresetChanging() const { return synthpresetchanging; }

    // ---- The 30 Hz timer ----
    // startTimer runs onTimer every 1/30 s on the main run loop; stopTimer ends it.
    void startTimer();
    void stopTimer();
    bool isTimerRunning() const { return _msgQueueTimer != nullptr; }
    // One refresh pass: a loaded preset or the engine's queued values and MIDI, the header's
    // transfer page, finished transfers, the level meters, the CPU and voice counters (at most
    // twice a second) and the animations.
    void onTimer();

    // ---- Skin switching, tag dispatch, edit gestures and undo ----
    // Stores the index as "SkinIndex" at once and shows that skin; the shown index does nothing.
    void changeSkinIndex(int index);
    // Every open dialog closed and forgotten, the modal one included.
    void closeAllDialogs();
    // The dispatch: the change is recorded in the open undo step, shown on the tag's other
    // controls (redrawn even when equal with forceRedraw) and routed by tag to the host, the
    // insert chain, the modulation matrix or a command. A negative tag changes nothing.
    void onControlValueChanged(UIView* control, bool forceRedraw);
    // Puts the effect into insert slot 0 to 5, taking it out of the slot it held before; the
    // layer is ignored (a channel has one).
    void setLayerInsertFX(int layer, int slot, int effect);
    void updateTooltip();
    // Every voice off and every key shown pressed released.
    void onPanicButtonPressed();
    // Shows a value on every editor of the index, redrawn; the preset is not touched.
    void setParameter(int index, float value);
    // Every control shows the preset's values as one instant holds them, and the sound they show
    // is the one of the preset's count of sound changes at that instant.
    void syncValuesFromPreset();
    void undoLastEdit();
    void redoLastEdit();
    void updateEditButtons();
    void showRoutingView();
    const CommandManager& commandManager() const { return _commandManager; }
    // ---- Dialogs (BaseViewControllerDialogs.cpp) ----
    // The open dialog of the id, else a new one from the current skin, prepared, shown at the
    // point (-1 centres) and, when modal, the modal one; null when the skin has none of the id.
    UIView* showDialog(const std::string& name, CChunkInstance* group, CGPoint point, bool isModal, UIView* pushButton,
                       bool useButtonCoordinates) override;
    // Binds the controller's members for the dialog's id and fills what they show.
    virtual void initializeDialog(UIDialogContainer* dialog);
    // The settings dialog: the skin chooser, the MIDI inputs and every stored setting.
    void initializeSettingsDialog();
    // Forgets the dialog at once: the names its views took in the named-view registry go back
    // to the views they replaced, and the members bound for it, and the main skin's members
    // under those names, are bound again from the registry.
    void terminateDialog(UIDialogContainer* dialog);
    // The view a member bound for a dialog, or one of the main skin's that dialogs share
    // ("_pianoKeys2", "_helpButton"), holds; null when none or for another name.
    UIView* boundDialogView(const std::string& name) const;
    // ---- Engine feedback ----
    // Engine MIDI to the listening views: kind, channel, data, layer 0, arpeggiator step and
    // the song position in beats. The listener list is guarded by the MIDI lock.
    void addMidiListener(UIView* view) override;
    void removeMidiListener(UIView* view) override;
    void onMidiMessageReceivedFromPlugin(const SMidiMessage& message);
    // Written and read on the main thread only.
    CMessageQueue& parameterNoticeQueue() { return *_parameterNoticeQueue; }
    // The menus' choices (the popup menus' tag, CommandTag::kPageSelector).
    void onMenuSelected(int tag, int id) override;

    // The inter-app transport moves nothing; no inter-app host connects on this system, which
    // the app tells when its rows are used (the extension stays silent).
    static constexpr const char* kInterAppUnavailable = "Inter-app audio is not available on this system.";
    void gotoInterappHost() { tellInterAppUnavailable(); }
    void rewindInterappTransport() { tellInterAppUnavailable(); }
    void toggleInterappPlay(UIView* /*sender*/) { tellInterAppUnavailable(); }
    void toggleInterappRecord(UIView* /*sender*/) { tellInterAppUnavailable(); }
    void tellInterAppUnavailable();

    // ---- The standalone app's build (BaseViewControllerApp.cpp) ----
    bool isStandaloneApp() const { return _audioController != nullptr || static_cast<bool>(_appHostFactory); }
    // The app's audio and MIDI host; null in the extension.
    CStandaloneHost* audioController() const override { return _audioController; }
    // The connectivity monitor's notice: reachable by Wi-Fi or cellular sets the flag, not
    // reachable clears it.
    void reachabilityChanged();
    bool isInternetReachable() const { return _isinternetreachable; }
    // Tempo from MIDI beat clock, from any thread: above 240 BPM or unchanged is ignored; the
    // rest is taken over on the main thread.
    void tempoChanged(double bpm) override;
    // The host's notices that the app's controller takes without effect.
    void midiProgChange(int /*program*/) override {}
    void resetTick() override {}
    void interAppTransportChanged() {}
    // An inter-app host connected or gone: its dialog shown or closed, the tempo box updated.
    void interAppConnected();
    void interAppDisconnected();
    bool isInterAppConnected() const { return _interAppConnected; }
    // The state an inter-app host keeps: the preset's chunk under "Preset Settings"; empty
    // when the chunk cannot be made.
    std::map<std::string, std::vector<uint8_t>> audiobusStateDictionaryForCurrentState() const;
    // Loads the chunk under "Preset Settings": the response message is empty after a good load
    // and "Could not load preset settings" otherwise (a missing entry loads nothing).
    void loadStateFromAudiobusStateDictionary(const std::map<std::string, std::vector<uint8_t>>& state,
                                              std::string& responseMessage);
    // Removes the skin and lets go of the audio host, which ends the engine.
    void isAboutToTerminate() override;

    // ==== What the rooms do, by the names the system calls the controller by ====
    // These stay on the controller and forward to its rooms (BaseViewControllerRooms.cpp), each
    // room saying what its methods do, because the system calls the controller by these names:
    // the views and skins through UIEditorInterface (marked override), the app and the hosts
    // through IEditorController, and the controller's own command tags, menus, timer, start-up
    // and editor context, through which a control's tag reaches its room. Whatever else a room
    // does is asked of the room itself, through the rooms' accessors below.

    // The settings of tags 907 to 954: a change is stored in the engine and saved at once (a
    // failed save is told to the user); loadGlobalParameters shows the stored values.
    void globalParameterChanged(UIView* control);
    void loadGlobalParameters();
    // What only the app fills with work (the app's settings room, CAppHostSettings, and the app's
    // tempo); in the extension they do nothing.
    void loadMidiInputDevices();
    void tempoTextboxChanged();
    void updateTempoTextbox();

    // Modulation editing (CModulationEditor): a dropped route that takes a row is shown as a
    // source change of that row and the matrix.
    int getModulationSourceIndex() const override;
    void setModulationSourceIndex(int source) override;
    void onModulationSourceDragged(int16_t source, int16_t parameterIndex) override;
    virtual void onModulationSourceChanged(int16_t row, int source);
    virtual void onModulationSourceViaChanged(int16_t row, int via);
    virtual void onModulationParameterChanged(int16_t row, int parameterIndex);
    virtual void onModulationTypeChanged(int16_t row, int type);
    void onModulationAmountChanged(int16_t row, float amount) override;
    void initializeModulationMatrix();

    // The help menu and links (CPopupMenus, CHelpLinks); the app asks for ratings on its own
    // schedule, the extension counts one use per process run in the standard defaults
    // ("UseCount", and "FirstRunTime" with the first).
    bool showHelpPopupMenu();
    void gotoLink(int index);
    void showRatingView();

    // The popup menus (CPopupMenus). The control menu: "Set to default", the parameter's
    // modulations and its MIDI link; the preset list's menu: date filter, MIDI banks, upload,
    // export and import. Both carry the menu tag CommandTag::kPageSelector and their choices
    // arrive in onMenuSelected.
    bool showPopupMenuForControl(UIView* control) override;
    void hidePopupMenuForControl(UIView* control) override;
    void showPopupMenuForListbox(UIView* listbox);

    // Files in and out through the document picker and the MIDI-learn and MIDI log files
    // (CImportExport).
    void importPresets();
    void importWaveforms() override;
    void importScales() override;
    void importMidiLearnFile() override;
    void exportPresets();
    // The save menu's "Export Preset".
    void exportCurrentPreset();
    void exportWaveforms() override;
    void exportScales() override;
    void exportMidiLearnFile() override;
    void saveMidiLog() override;
    bool importWaveformFiles(const std::vector<std::string>& paths, const std::string& sourceFolder, int& index,
                             int& type) override;
    int importScaleFiles(const std::vector<std::string>& paths, const std::string& folder) override;
    // The waveform menus' entries and the load a choice asks of the engine's worker, so that it
    // is on its way before the parameter selects it (CWaveformChoices).
    std::vector<SWaveformMenuEntry> getWaveformMenuEntries(int type) override;
    void loadWaveform(int type, int index) override;

    // Saving, managing the current preset and the file dialog (CPresetSaving). The save button's
    // items 0 to 8: save, save as, rename, favourite on and off, delete, default, share, upload
    // (the upload goes to the cloud room).
    void onSaveButtonClicked(int item);
    void fileDialogNewFolder();
    void onCloseSaveFileDialog(int command);
    void fileDialogFolderChanged();
    void fileDialogFileSelected();

    // The MIDI banks dialog (CMidiBanksDialog); a dragged row is the browser's record of that row.
    void initializeMIDIBanksDialog() override;
    void setCurrentMIDIBank(int bank);
    void setCurrentMIDIProgram(int row);
    void moveCurrentMIDIBankUp();
    void moveCurrentMIDIBankDown();
    void deleteCurrentMIDIBank();
    void deleteCurrentMIDIProgram();
    void updateCurrentMIDIBankName();
    void moveCurrentMIDIProgramUp();
    void moveCurrentMIDIProgramDown();
    void onPresetDragged(int presetIndex, UIView* listbox, int row) override;

    // The preset browser (CPresetBrowser): its result from the filters, in the list, the MIDI
    // list and the preset menu; the filter lists; the local or online library, the search and
    // the edit lists' new names.
    void initializePresetBrowser() override;
    void initializeBrowserCategoryFilter() override;
    void initializeBrowserStyleFilter() override;
    void initializeBrowserAttributesFilter() override;
    void initializeBrowserAuthorFilter() override;
    void initializeBrowserBankFilter() override;
    void setPresetLocalFilter(bool local);
    void searchPreset();
    void clearSearchFilters();
    void addNewPresetAttribute();
    void addNewPresetStyle();
    // The browser's list, for the menus' exports.
    const std::vector<PresetMetadata>* browserPresetsList() const override;

    // The open dialogs (CDialogTable): the modal one, or null.
    UIDialogContainer* modalDialog() const;

    // Cloud synchronisation and the public online library (CCloudTransfers). The menu's entry:
    // one two-way run, false when refused.
    bool syncUserFilesWithCloud() override;
    void endCloudQuestions() override;
    // At start-up: the cloud identity read (no iCloud folder is made or used).
    void initializeICloud();
    // The timer's share: the header shows the transfer's page while files are queued (or a
    // control is edited), and the cloud room takes the rest.
    void onTransferTimer();
    // The presets an upload considers are the browser's: the current preset, or those the
    // browser shows.
    bool uploadPresetToOnlineLibrary(bool currentOnly) override;
    void downloadOnlineLibraryFromCloud() override;

    // The catalogue page, news links and the version check (CCataloguePage).
    void loadNews();
    bool automaticVersionCheck();
    std::string getProductPictureFolder(bool downloaded) const override;
    bool downloadProductPicture(const std::string& url, const std::string& path,
                                std::function<void()> finished) override;

    // ---- The rooms, by their own names ----
    // What a room does beyond the methods above is asked of the room itself, here, as the tests
    // drive it; each room lives as long as the controller.
    CCataloguePage& catalogue() const;
    CMidiBanksDialog& midiBanks() const;
    CModulationEditor& modulation() const;
    CHelpLinks& helpLinks() const;
    CGlobalSettings& globalSettings() const;
    CAppTempo& appTempo() const;
    CImportExport& files() const;
    CCloudTransfers& cloud() const;
    CPopupMenus& popupMenus() const;
    CPresetBrowser& browser() const;
    CPresetSaving& saving() const;
    CDialogTable& dialogs() const;

    // ---- The command tags (BaseViewControllerCommands.cpp) ----
    // A control's value as a whole number, toward zero; NaN is 0, what no int holds the nearest end.
    static int wholeNumber(float value);

    // ---- Browser state ----
    int64_t currentPresetIndex() const { return _currentPresetIndex; }

    // Posts a task to the main queue that runs only while this controller still exists.
    void postToMain(std::function<void(BaseViewController&)> task);

    // The network as the connectivity monitor last told it (tests set it).
    void setInternetReachable(bool reachable) { _isinternetreachable = reachable; }
    // The engine setting of the user's registered name, which an uploaded preset's author carries.
    static constexpr const char* kOnlineUserNameSetting = "Default Preset Author";

protected:
    // What the timer reads of the engine: the output peaks since the last read (then reset),
    // the mean CPU load in percent, the voices in use and the files waiting for transfer.
    virtual void readOutputPeaks(float& left, float& right);
    virtual float readAverageCPUPercentage() const;
    virtual int readNumberOfVoices() const;
    virtual int readNumberOfFilesInTransferQueue() const;

    // The skin object of a list entry, null for a class the program does not have; the views
    // come with its createView.
    virtual std::unique_ptr<UISkin> makeSkin(const SSkinEntry& entry);
    // Tears the shown skin down: feed off, timer stopped, lists and registries emptied, the root
    // view off the screen.
    virtual void removeCurrentSkin();
    // Builds the skin at the current index, shows and binds it, starts the timer.
    virtual void createCurrentSkin();

    // Enters a shown dialog into the table of open dialogs under its id, and as the modal one.
    void registerOpenDialog(const std::shared_ptr<UIDialogContainer>& dialog, bool isModal);
    // Builds the device's list of skin objects through makeSkin. A subclass with skins of its
    // own calls it again from its constructor (makeSkin is not its own during the base's).
    void createSkins();

private:
    // Restores the values of an undo step: old ones, or new ones for redo.
    void restoreParameters(const std::vector<SParameterChange>& changes, bool useNewValues);
    // The open undo step records a change of the tag; an insert slot records all six, so that
    // a moved effect comes back to where it was.
    void recordChange(int tag, float value);
    bool isDriveCurveTag(int tag) const;
    // The action of a command tag the dispatch carries out itself.
    void runCommand(int tag, float value);
    // The command tags of the editor's settings, help, links, transport, file and MIDI banks
    // dialogs; false for any other tag.
    bool runEditorCommand(UIView* control, int tag, float value);
    // A preset load started by a command: an exception that escapes it clears the loading mark
    // (when set) and is told once on the main queue.
    void runGuardedLoad(const std::function<void()>& load, bool clearsLoadingMark);
    // The six insert slots shown, written without a notice under the preset lock, and the chain
    // marked changed.
    void writeInsertSlots(const float (&slots)[6]);
    // The engine's global link of the parameter goes, under the preset lock; nothing is saved.
    void removeGlobalLink(int parameterIndex);
    // The six insert slots as one instant holds them.
    void readInsertSlots(float (&slots)[6]) const;
    // The live preset's value at the index, read under the preset lock (0 without a preset).
    float presetValue(int index) const;
    // The preset's modulation sources rebuilt under the preset lock (the render thread reads them).
    void updateModulationSources();

    CommandManager _commandManager;
    std::unique_ptr<ParameterUpdateCommand> _parameterUpdateCommand;
    UIViewPtr _routingView, _multiViewRoutingFxArp;

    void initialize();
    void releaseDisplayTables();
    void releaseViews();
    // What lives for one skin: the listener and animated lists, the registries and the editor lists.
    void clearSkinCollections();
    void setEditorAttached(bool attached);

    // Timer feedback, settings, modulation and help (their own files).
    // The value reaches the tag's controls only; nothing is stored.
    void showParameterValue(int tag, float value);
    void drainEngineQueues();
    // The messages played on the editor that wait, into the channel's input queue as it takes them.
    void sendPlayedMidi();
    void updateLevelMeters();
    void updateCounters();
    void animateViews();
    // The tick's walk under the animation lock; answers the views it held through their steps.
    std::vector<UIViewPtr> stepAnimatedViews();
    // The matrix amount knobs draw their slot's type from a copy the timer takes under the
    // preset lock, never from the preset a load may be writing.
    void showModulationTypes(const SModulationMatrixRow* rows, int count);
    // Saves the global MIDI mappings and the configuration; a failure is told to the user.
    void saveGlobalSettings();

    std::shared_ptr<MirovelAUv3AudioUnit> _audioUnit;
    std::unique_ptr<CEditorHost> _host;
    const SLibraryServices* _lentServices = nullptr;
    bool _isAudioUnit = false;
    // The app's build: the factory of its host, and the host once made (also held in _host).
    StandaloneHostFactory _appHostFactory;
    CStandaloneHost* _audioController = nullptr;
    void initializeStandaloneApp();
    // The app's settings after the shared ones: MIDI inputs, Link, audio and tempo.
    void loadStandaloneGlobalParameters();
    // The app's fit rule: an exact design size, the stored choice on iPad, else the aspect ratio.
    int findStandaloneSkinIndex(int width, int height) const;
    // The skin whose design aspect ratio is closest to the view's, when within 1; else 0.
    int nearestAspectSkinIndex(int width, int height) const;
    void layoutStandaloneSkin(int width, int height);
    void showStandaloneRatingView();
    bool _interAppConnected = false;
    UIDialogContainer* _interAppDialog = nullptr;
    uint64_t _reachabilityObserver = 0;
    bool _isPresetClient = false;
    // The unit whose preset's notices the controller takes (kept while it takes them).
    std::shared_ptr<MirovelAUv3AudioUnit> _presetClientUnit;
    // What the views' curves and shapes read of the engine; handed over while a unit is set.
    std::unique_ptr<CEngineDisplayTables> _displayTables;
    bool _isinternetreachable = false;
    std::unique_ptr<NSUserDefaults> _settings;

    // Skins and geometry.
    std::vector<std::unique_ptr<UISkin>> _skins;
    int _currentSkinIndex = -1;
    UISkin* _currentSkin = nullptr;  // the list's entry once its views are built
    std::shared_ptr<UIFrame> _topView;
    float _scaleFactor = 0.0f;
    CGSize _skinSize;

    // Registries by kind ("color", "image", "style") and name; the named views.
    std::map<std::string, std::map<std::string, std::any>> _looks;
    std::map<std::string, UIViewPtr> _namedViews;
    std::vector<UIView*> _midiListeners;
    std::deque<SMidiMessage> _playedMidi;
    // Made when the played messages first fill their room.
    std::unique_ptr<CEventLetGo> _playedLetGo;
    std::vector<UIView*> _modulationSourceListeners;
    mutable std::mutex _animatedViewsLock;  // not re-entrant
    // Each with a weak hold on its view where the view is shared: one released while it is still
    // listed is dropped by the next tick, never stepped.
    struct SAnimatedView {
        UIView* view;
        std::weak_ptr<UIView> owner;
        bool shared;
    };
    std::vector<SAnimatedView> _animatedViews;
    std::vector<ParameterEditorList> _controlEditors;

    // Dialogs and menus.
    // The open dialogs, the modal one and the names they lend (a room of its own, CDialogTable).
    std::unique_ptr<CDialogTable> _dialogs;
    // The menu shown, by a weak reference: its control owns it and may let it go at any time (an
    // import rebuilds the menu), and a menu that is gone is no longer the one shown.
    std::weak_ptr<UIView> _currentMenu;

    // Editing.
    UIView* _editControl = nullptr;
    bool _valueChangedCalled = false;

    // Timer and engine feedback.
    std::shared_ptr<NSTimer> _msgQueueTimer;
    bool _presetLoaded = false;
    bool _presetLoadingStarted = false;
    // The preset's count of sound changes when the controls last took its values (none yet while
    // _soundShown is false).
    uint32_t _shownSoundChanges = 0;
    bool _soundShown = false;
    // The editor's loads of records and dropped files not finished yet: while one runs on the
    // global queue it rewrites the preset, so the whole preset is read again only once the last
    // has finished.
    int _recordLoadsRunning = 0;
    bool synthpresetchanging = false;

    // The current record's key as the list rows carry it.
    int64_t _currentPresetIndex = -1;
    // The library's count of changes of its lists when the current record was last followed.
    uint64_t _presetListChanges = 0;
    // The current record while the library no longer lists its file (gone for now): should the
    // file stand again while no other record has become current, the header and SAVE follow it
    // once more, as long as the sound playing still carries its name.
    SPresetMetadata* _goneCurrentPreset = nullptr;
    // The media clock's time of the timer's last look at the shown presets' files (none yet).
    double _lastPresetFileLook = -1.0e9;

    // Whether the engine has files queued for transfer (the tooltip waits meanwhile).
    bool _transferInProgress = false;

    std::shared_ptr<UIActivityIndicatorView> _busyIndicatorView;

    // Posts to the main queue from any thread; the task runs only while this controller lives.
    std::function<void(std::function<void(BaseViewController&)>)> mainPoster() const;
    // What the cloud room shows through the controller: the header's page and the tooltip's texts.
    void selectHeaderPage(int page);
    void showTooltipTexts(const std::string& name, const std::string& value);
    // Engine feedback, modulation selection and help.
    std::unique_ptr<CMessageQueue> _parameterNoticeQueue;
    std::mutex _midiLock;
    float lastVUEnvelopel = 0.0f, lastVUEnveloper = 0.0f;
    double _lastCPUTime = 0.0;
    // Menus, imports and exports.
    // Editors of the parameter drop their mark of the selected source (mark -1) and redraw.
    void invalidateEditors(int index, bool clearSourceMark);
    // The alert of a write that failed: what could not be saved.
    void alertSaveFailed(const std::string& what);

    // The members bound for dialogs.
    UIViewPtr _pianoKeys2, _pianoKeys3, _fileNameTextbox, _fileFolderListbox, _fileFolderDropdown, _midiBanksListbox,
        _midiProgramsListbox, _midiBankNameTextbox, _attributeTextbox, _styleTextbox;
    struct SDialogBinding;
    static const std::vector<SDialogBinding>& dialogBindings();

    // Views bound by name (bindControlsToVariables).
    UIViewPtr _creditsLabel, _multiViewHeader, _tooltipParameterName, _tooltipParameterValue, _presetNameDropdown,
        _saveButton, _undoButton, _redoButton, _presetsListbox, _cpuLabel, _voicesLabel, _pianoKeys, _helpButton;

    // The collaborators the controller owns (BaseViewControllerRooms.cpp), each with the state it
    // alone uses, reaching the controller through the context.
    class CControllerContext;
    friend class CControllerContext;
    std::unique_ptr<CControllerContext> _context;
    std::unique_ptr<CCataloguePage> _catalogue;
    std::unique_ptr<CMidiBanksDialog> _midiBanks;
    std::unique_ptr<CModulationEditor> _modulation;
    std::unique_ptr<CHelpLinks> _help;
    std::unique_ptr<CGlobalSettings> _globalSettings;
    std::unique_ptr<CAppTempo> _appTempo;
    std::unique_ptr<CAppHostSettings> _appSettings;
    std::unique_ptr<CImportExport> _files;
    std::unique_ptr<CCloudTransfers> _cloud;
    std::unique_ptr<CPopupMenus> _menus;
    void makeCollaborators();

    // ---- Preset loading (BaseViewControllerPresets.cpp) ----
public:
    // The alert of a load that could not be carried out.
    static constexpr const char* kOpenPresetFailedTitle = "Error";
    static constexpr const char* kOpenPresetFailedMessage = "Could not open the preset!";
    // The engine's library, or null; the engine's default preset name.
    CPresetManager* getPresetManager() const override;
    std::string getDefaultPreset() const override;
    // Every load hands the channel's work to the host's loader and finishes on the main queue
    // after the preset's notices. A negative row does nothing.
    virtual void loadPresetFromPresetListbox(int row);
    virtual void loadPresetFromPresetDropdown();
    virtual void loadPrevPreset();
    virtual void loadNextPreset();
    // The position of the current record in the browser's result, -1 when it is not there.
    int findCurrentPresetIndex() const;
    // Each drop's bytes belong to its own load, however many drops follow.
    void loadDroppedPreset(const std::shared_ptr<DropPresetFile>& file) override;
    // The partial preset on the global queue, as a drop's load; the completion runs on the main
    // queue after the preset's notices: the sound shown, or the refusal told.
    void loadPartialPreset(const std::string& path, CChunkInstance* group, const std::string& groupName) override;
    // The partial preset of that name (its file's name without extension) could not be read or
    // holds no settings of the group: nothing was changed, and the user is told.
    void partialPresetNotLoaded(const std::string& name, const std::string& group);
    bool importBankFile(const std::string& path) override;
    // The same for a file of that name (the alert a damaged one gives names it); the sound
    // stays as it was when the file cannot be loaded.
    void loadDroppedPreset(const std::shared_ptr<DropPresetFile>& file, const std::string& fileName) override;
    // The current record, its key and the preset menu's name put back as they were before a
    // refused drop.
    void restoreCurrentPreset(SPresetMetadata* record, int64_t key, const std::string& name);
    // Every parameter, controller and route to its default under the preset lock, then the
    // texts of a new preset.
    void initPreset();
    // The editor shows the live preset: undo history cleared, its record, texts, highlights,
    // scale, matrix, the header's first page and the MIDI bank.
    void onAfterPresetLoaded();
    void onPresetMetadataChanged(SPresetMetadata* record, UIView* control) override;
    SPresetMetadata* currentPresetMetadata() const { return _currentPresetMetadata; }
    // The files of the current record, the header's and SAVE's looked at: one that nothing stands
    // at any more (deleted, moved or renamed by another process's editor or another program)
    // leaves the library, and the records are followed (followPresetLibrary), so that the editor
    // shows a file gone however it went as after SAVE's Delete; a factory sound stays. The files
    // gone before that stand again (restored, or moved into another bank folder) come back into
    // the library (CPresetManager::TakeBackReturnedPresets), and with them into the browser and,
    // for the sound the header named, the header and SAVE. Once a second by the timer, and as
    // SAVE is touched, before its menu is built.
    void followPresetFiles() override;

private:
    // Once records have left the library's lists or come back into them (a deletion, a sync's or
    // an import's rebuild, a file gone or back, whichever editor of the process made it): the
    // current record, the header's and SAVE's each stand as the one the library lists now for its
    // file, or, for a file no longer listed, as none: the sound plays on as it is, the header names
    // it as a new sound and SAVE offers what it offers a sound of no file; a current record whose
    // file is listed again is current again (_goneCurrentPreset). The browser's lists are read
    // again. Run by the timer, and at once after a deletion.
    void followPresetLibrary();
    // The browser's and the loads' command tags; false for any other tag.
    bool runPresetCommand(int tag, float value);
    // A record's load on the global queue; the completion runs on the main queue with the
    // channel's result (0 loaded).
    void startPresetLoad(const SPresetMetadata& record, bool setName,
                         std::function<void(BaseViewController&, int)> done);
    // The end of a list, menu, previous or next load of the record; a failure is told and the
    // loading mark cleared.
    void finishPresetLoad(int result, bool refresh, const SPresetMetadata* record);
    // A load that failed (of the record, where there is one) is told, the file named where it is
    // missing; the sound playing stays.
    void failPresetLoad(const SPresetMetadata* record = nullptr);
    void loadNeighbourPreset(int step);
    // The edit lists, the filter lists and the result, for a skin just built.
    void initializePresetViews();
    // A dialog that brings the browser's lists or the preset's fields shows them filled, as the
    // pages that hold them are.
    void initializePresetDialog();
    // What a background load posts its completion through (mainPoster).
    using MainPoster = std::function<void(std::function<void(BaseViewController&)>)>;
    std::mutex _loadLock;  // held on the main thread while a load is handed over
    SPresetMetadata* _currentPresetMetadata = nullptr;
    // The browser's filters and result (a room of its own, CPresetBrowser).
    std::unique_ptr<CPresetBrowser> _browser;
    // Saving and the file dialog (a room of its own, CPresetSaving).
    std::unique_ptr<CPresetSaving> _saving;
};
