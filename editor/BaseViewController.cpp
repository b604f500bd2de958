// The editor controller: the extension's view controller and Audio Unit factory; its skins,
// registries, named views, editor lists, start-up in either order, alerts and busy indicator.
#include "editor/BaseViewController.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <thread>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "editor/CAppHostSettings.h"
#include "editor/CAppTempo.h"
#include "editor/CAudioUnitEditorHost.h"
#include "editor/CCataloguePage.h"
#include "editor/CCloudTransfers.h"
#include "editor/CDialogTable.h"
#include "editor/CEngineDisplayTables.h"
#include "editor/CGlobalSettings.h"
#include "editor/CHelpLinks.h"
#include "editor/CImportExport.h"
#include "editor/CMidiBanksDialog.h"
#include "editor/CModulationEditor.h"
#include "editor/CPopupMenus.h"
#include "editor/CPresetBrowser.h"
#include "editor/CPresetSaving.h"
#include "editor/ControllerContext.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineInterface.h"
#include "engine/CEventLetGo.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CLock.h"
#include "foundation/CMessageQueue.h"
#include "foundation/CPresetNotices.h"
#include "library/CLibraryServices.h"
#include "platform/foundation/CUIHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MainScreen.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NetworkReachability.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "platform/uikit/UIAlertController.h"
#include "skins/SkinRegistry.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIKWMenu.h"
#include "ui/framework/UILineHolding.h"
#include "ui/views/CDSPDisplayHelpers.h"
#include "ui/views/UIModulationAmountKnob.h"

namespace {

// The controllers alive now, each with a serial of its own: a task or a preset notice posted
// for a controller runs only while that same controller exists (an address can be reused).
std::mutex gLiveLock;
std::map<const void*, uint64_t> gLiveControllers;
// Serials start at 1 because SerialOf returns 0 for a controller that is not registered. They only
// grow, so a new controller at a reused address never takes the serial of the old one.
uint64_t gNextSerial = 1;

uint64_t SerialOf(const void* controller) {
    std::lock_guard<std::mutex> guard(gLiveLock);
    auto it = gLiveControllers.find(controller);
    return it != gLiveControllers.end() ? it->second : 0;
}

// Never dereferences the client before the main thread has found it alive.
void PostToClient(void* client, std::function<void(BaseViewController&)> task) {
    // The serial is taken when the task is posted and compared again when it runs. If a controller
    // with serial 4 is destroyed and a new one at the same address gets 5, a waiting task that
    // carries 4 is dropped. The lock is not held between that comparison and the task, so the
    // check relies on controllers being destroyed on the main thread.
    const uint64_t serial = SerialOf(client);
    if (serial == 0) return;
    DispatchQueue::main().async([client, serial, task = std::move(task)]() {
        if (SerialOf(client) == serial) task(*static_cast<BaseViewController*>(client));
    });
}

}  // namespace

// An empty factory makes the extension's controller and a filled one the app's; initialize and
// createSkins test the factory to tell the two apart.
std::unique_ptr<IEditorController> MakeEditorController(StandaloneHostFactory appHost) {
    return std::make_unique<BaseViewController>(std::move(appHost));
}

// The controller registers its serial before anything else, because PostToClient drops tasks of an
// unregistered address and the set-up below may already post.
BaseViewController::BaseViewController(StandaloneHostFactory appHost) : _appHostFactory(std::move(appHost)) {
    {
        std::lock_guard<std::mutex> guard(gLiveLock);
        gLiveControllers[this] = gNextSerial++;
    }
    makeCollaborators();
    initialize();
}

// Erasing the serial comes first: from then on every queued task for this controller is skipped,
// and a post made during the teardown below does nothing. The rest withdraws the controller from
// whatever could still call it, then lets the views go, and the display tables last.
BaseViewController::~BaseViewController() {
    {
        std::lock_guard<std::mutex> guard(gLiveLock);
        gLiveControllers.erase(this);
    }
    stopTimer();
    if (_reachabilityObserver != 0) NSNotificationCenter::defaultCenter().removeObserver(_reachabilityObserver);
    if (_isPresetClient && _presetClientUnit && _presetClientUnit->getPreset() != nullptr)
        _presetClientUnit->getPreset()->SetClient(nullptr, nullptr, nullptr, nullptr, nullptr);
    // An alert or picker left open must not answer into a controller that is gone.
    if (presentedViewController()) dismissViewControllerAnimated(false, nullptr);
    setEditorAttached(false);
    // The controls leave while the editor lists they remove themselves from still stand.
    releaseViews();
    // Only a unit that still names this controller is cleared, since another controller may have
    // taken the unit over in the meantime.
    if (_audioUnit && _audioUnit->viewController() == this) _audioUnit->setViewController(nullptr);
    releaseDisplayTables();
}

// The members below share ownership of views that also hang in the tree, as does _namedViews, so
// all of them are dropped along with _topView; one left set would keep its control alive past this
// call. A new bound member needs a reset here as well as a row in bindControlsToVariables.
void BaseViewController::releaseViews() {
    hideBusyIndicator();
    if (_topView) _topView->removeFromSuperview();
    _creditsLabel.reset();
    _multiViewHeader.reset();
    _tooltipParameterName.reset();
    _tooltipParameterValue.reset();
    _presetNameDropdown.reset();
    _saveButton.reset();
    _undoButton.reset();
    _redoButton.reset();
    _presetsListbox.reset();
    _cpuLabel.reset();
    _voicesLabel.reset();
    _pianoKeys.reset();
    _helpButton.reset();
    _routingView.reset();
    _multiViewRoutingFxArp.reset();
    _namedViews.clear();
    _dialogs->clearOpen();
    // The current menu is forgotten only when it is the shared popup menu that the next line
    // resets.
    if (getCurrentMenu() == _menus->menu()) _currentMenu.reset();
    _menus->reset();
    _topView.reset();
    _currentSkin = nullptr;
    if (isViewLoaded()) {
        while (!view()->subviews().empty()) view()->subviews().back()->removeFromSuperview();
    }
}

// The display tables are global to the renderers. They are emptied only while their waveform
// source is still this controller's, so a set that another controller installed later stays in
// place.
void BaseViewController::releaseDisplayTables() {
    // The renderers must not keep reading through a source that goes away.
    if (_displayTables && CDSPDisplayHelpers::GetTables().waveforms == _displayTables.get())
        CDSPDisplayHelpers::SetTables(SDisplayTables());
    _displayTables.reset();
}

void BaseViewController::initialize() {
    if (_appHostFactory) {
        // The app follows the connectivity monitor; the extension takes the network as there.
        _reachabilityObserver = NSNotificationCenter::defaultCenter().addObserverForName(
            kReachabilityChangedNotification,
            [this](const NSNotification&) { postToMain([](BaseViewController& c) { c.reachabilityChanged(); }); });
        _isinternetreachable = false;
        reachabilityChanged();
        NetworkReachability::startNotifier();
    } else {
        _isinternetreachable = true;
    }
    // The MIDI-learn files' folder; a failure is not reported.
    std::error_code ec;
    std::filesystem::create_directories(platform::GetFolder(platform::FolderKind::Documents) + "/MidiLearn", ec);
    // The settings must exist before createSkins, which reads the stored skin choice from them.
    _settings = std::make_unique<NSUserDefaults>(kAppGroupSuiteName);
    _dialogs->clearOpen();
    _skinSize = CGSizeMake(0, 0);
    // The index -1 means that no skin has been built yet: initializeView then builds the first
    // one, and viewDidLayoutSubviews does nothing until it has.
    _currentSkinIndex = -1;
    _transferInProgress = false;
    _currentPresetIndex = -1;
    _valueChangedCalled = false;
    _presetLoaded = false;
    _presetLoadingStarted = false;
    _browser->reset();
    // One list per editor index, created before any skin can add controls. addEditor, removeEditor
    // and editorList check their index against this same size.
    _controlEditors.assign(kNumberOfEditorLists, ParameterEditorList());
    clearSkinCollections();
    _parameterNoticeQueue = std::make_unique<CMessageQueue>();
    createSkins();
    initializeICloud();
    if (_appHostFactory) initializeStandaloneApp();
}

void BaseViewController::createSkins() {
    _skins.clear();
    _currentSkin = nullptr;
    CSkinTable table;
    std::string error;
    if (table.Load(CSkinTable::GetInstalledPath(), error)) {
        // A prefix test: rfind with position 0 can match only at the start, so a model such as
        // "iPad13,4" passes and "iPhone14,2" does not.
        const bool iPad = platform::GetDeviceModel().rfind("iPad", 0) == 0;
        // The app has a list of its own on each device; the extension's iPad list follows the
        // stored art choice.
        const std::vector<SSkinEntry> entries =
            _appHostFactory ? table.GetList(iPad ? "iPad" : "iPhone", CSkinTable::kAppList)
            : iPad          ? table.GetList("iPad", _settings->integerForKey("SkinIndex") == 0 ? "Blue" : "Metallic")
                            : table.GetList("iPhone", "Default");
        // A row naming a class this program does not have is left out of the list.
        for (const SSkinEntry& entry : entries) {
            // Skin indices count the skins that were made, not the rows of the table. With three
            // rows of which the second is left out, the third row becomes skin 1.
            if (std::unique_ptr<UISkin> skin = makeSkin(entry)) _skins.push_back(std::move(skin));
        }
    } else {
        // A broken install: the editor has no skin to show, and says why.
        CUIHelpers::DisplayMessage(nullptr, "Mirovel", error.c_str(), eMessageBoxButtonsOK, eMessageBoxTypeError);
    }
    _isAudioUnit = !_appHostFactory;
    _currentSkinIndex = -1;
}

void BaseViewController::postToMain(std::function<void(BaseViewController&)> task) {
    PostToClient(this, std::move(task));
}

// The poster keeps the address as a plain key and never reads through it, so a worker thread can
// hold and call it. The serial is looked up at each call, and the task itself runs later on the
// main thread. The const_cast is needed because tasks receive a mutable controller.
std::function<void(std::function<void(BaseViewController&)>)> BaseViewController::mainPoster() const {
    void* client = const_cast<BaseViewController*>(this);
    return [client](std::function<void(BaseViewController&)> task) { PostToClient(client, std::move(task)); };
}

// ---- The Audio Unit ----

std::shared_ptr<MirovelAUv3AudioUnit> BaseViewController::createAudioUnitWithComponentDescription(
    const AudioComponentDescription& description, NSError* error) {
    const bool isEffect = description.componentType == kAudioUnitType_MusicEffect;
    auto unit = std::make_shared<MirovelAUv3AudioUnit>();
    // A failed initialisation still goes through setAudioUnit, with null. This clears the unit,
    // the host and the display tables of an earlier unit, and the caller receives null.
    if (!unit->initWithComponentDescription(description, error, isEffect)) unit.reset();
    setAudioUnit(unit);
    return _audioUnit;
}

// The host wraps the new unit, and getEngine, getSynth and getPreset all answer through the host,
// so it has to be replaced before the display tables are built from getEngine.
void BaseViewController::setAudioUnit(std::shared_ptr<MirovelAUv3AudioUnit> unit) {
    if (_audioUnit && _audioUnit != unit && _audioUnit->viewController() == this)
        _audioUnit->setViewController(nullptr);
    _audioUnit = std::move(unit);
    _host = _audioUnit ? std::make_unique<CAudioUnitEditorHost>(_audioUnit) : nullptr;
    if (_audioUnit) _audioUnit->setViewController(this);
    releaseDisplayTables();
    if (getEngine() != nullptr) {
        _displayTables = std::make_unique<CEngineDisplayTables>(getEngine(), [this] { return services(); });
        _displayTables->Install();
    }
    if (_audioUnit) {
        // Unit and view can arrive in either order. If the view is not loaded when this task runs,
        // nothing happens here and viewDidLoad starts the editor later, as it then finds the unit
        // set.
        postToMain([](BaseViewController& c) {
            if (c.isViewLoaded()) c.initializeView();
        });
    }
}

CComplexMidiSynthPreset* BaseViewController::getPreset() const { return _host ? _host->getPreset() : nullptr; }

// Without a preset the callback is not called at all, so a caller must give its results a default
// beforehand. The callback runs with the channel's lock held, the one the render also takes, and
// should therefore be short.
void BaseViewController::readPreset(const std::function<void(const CLivePresetInterface&)>& read) const {
    const CLivePresetInterface* preset = LivePresetInterface(getPreset());
    if (preset == nullptr) return;
    CLockScope<CChannelInterface> lock(getSynth());
    read(*preset);
}

// The counterpart of readPreset for changes: the same lock, and again no call when there is no
// preset, so a write can be dropped without notice.
void BaseViewController::writePreset(const std::function<void(CLivePresetInterface&)>& write) {
    CLivePresetInterface* preset = LivePresetInterface(getPreset());
    if (preset == nullptr) return;
    CLockScope<CChannelInterface> lock(getSynth());
    write(*preset);
}

CEngineInterface* BaseViewController::getEngine() const { return _host ? _host->getEngine() : nullptr; }

CChannelInterface* BaseViewController::getSynth() const { return _host ? _host->getSynth() : nullptr; }

// ---- Start-up ----

void BaseViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    // The app's host is there from the start: the skin is built at once.
    if (_audioController != nullptr) {
        initializeView();
        return;
    }
    // Without a unit there is nothing to show yet; the task posted by setAudioUnit will find the
    // view loaded and start the editor.
    if (!_audioUnit) return;
    _audioUnit->setViewController(this);
    postToMain([](BaseViewController& c) { c.initializeView(); });
}

void BaseViewController::initializeView() {
    if (!_host) return;
    // The app's audio host registers the client itself: its parameter notices wait on its own
    // board (CStandaloneHost::presetNotices), its load notices come through the main queue. The
    // unit's preset posts into the unit's board. Either board is written on whatever thread
    // changes the preset (the render's too), without allocating or locking; the controller takes
    // it on the main thread.
    CComplexMidiSynthPreset* preset = getPreset();
    // Only the extension gets here, and only when the host's preset is the unit's own, so that the
    // preset and the board its notices go to belong to the same unit.
    if (_audioController == nullptr && preset != nullptr && _audioUnit && _audioUnit->getPreset() == preset) {
        // The unit is remembered separately from _audioUnit, so the destructor takes the client
        // off the preset it was set on even if setAudioUnit has switched units since.
        _presetClientUnit = _audioUnit;
        preset->SetClient(&_audioUnit->editorNotices(), CPresetNotices::ParameterChanged, CPresetNotices::Loaded,
                          CPresetNotices::Loaded, CPresetNotices::Loading);
        _isPresetClient = true;
    }
    // initializeView can run twice, once from the task of setAudioUnit and once from that of
    // viewDidLoad. The second run sets the same client again but finds an index of 0 or more here,
    // so the skin is not built twice.
    if (_currentSkinIndex == -1) setCurrentSkinIndex(0);
}

void BaseViewController::setEditorAttached(bool attached) {
    if (CChannelInterface* synth = getSynth()) synth->SetEditorAttached(attached);
}

void BaseViewController::initializeEditor() {
    // Every control shows the current preset.
    syncValuesFromPreset();
    // The browser's lists, then the preset's record and texts (BaseViewControllerPresets.cpp).
    initializePresetViews();
    loadGlobalParameters();
    onAfterPresetLoaded();
    if (!_isAudioUnit) automaticVersionCheck();
    // The news waits for a later turn of the main queue, so it loads after the editor has finished
    // its start-up.
    postToMain([](BaseViewController& c) { c.loadNews(); });
    initializeMIDIBanksDialog();
    updateEditButtons();
    // The channel hears of the editor only after the controls have been filled from the preset.
    // removeCurrentSkin and the destructor take this back.
    setEditorAttached(true);
    if (!_isAudioUnit) showRatingView();
    synthpresetchanging = false;
}

void BaseViewController::SaveSettings() {
    CLibraryServices::Start(static_cast<eHostTypes>(0), 1, 0, static_cast<ePlatformTypes>(0), 44100);
    // This goes through the shared engine instance, not the controller's host, so the settings can
    // be saved without a unit; with no engine nothing is written.
    if (CEngineInterface* engine = CEngineInterface::Instance()) engine->SaveSettings();
}

// ---- Skins ----

int BaseViewController::findSkinIndexForWidth(int width, int height) const {
    if (!_isAudioUnit) return findStandaloneSkinIndex(width, height);
    const CGRect screen = platform::GetMainScreenBounds();
    const int screenWidth = static_cast<int>(screen.size.width);
    const int screenHeight = static_cast<int>(screen.size.height);
    int found = -1;
    for (size_t i = 0; i < _skins.size(); ++i) {
        const int w = _skins[i]->width();
        const int h = _skins[i]->height();
        // A skin fits when it is no larger than the screen and the view offers at least nine
        // tenths of its size, in whole numbers. A skin of 1024 x 768 needs a view of 921 x 691.
        // The loop does not stop at the first fit, so of several the last in the list wins and the
        // order of the table is the order of preference.
        if (w <= screenWidth && h <= screenHeight && (9 * w) / 10 <= width && (9 * h) / 10 <= height)
            found = static_cast<int>(i);
    }
    if (found >= 0) return found;
    return nearestAspectSkinIndex(width, height);
}

int BaseViewController::nearestAspectSkinIndex(int width, int height) const {
    // No skin fits: the closest aspect ratio, when it comes within 1.
    if (height == 0) return 0;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    // The limit starts at 1 and the comparison is strict, so a skin whose ratio is off by 1 or
    // more never counts and skin 0 is the answer. A view of 1200 x 400 has ratio 3.0; a 4:3 skin
    // differs by about 1.67 and is passed over. On a tie the earlier skin stays.
    float best = 1.0f;
    int answer = 0;
    for (size_t i = 0; i < _skins.size(); ++i) {
        if (_skins[i]->height() == 0) continue;
        const float difference =
            std::fabs(aspect - static_cast<float>(_skins[i]->width()) / static_cast<float>(_skins[i]->height()));
        if (difference < best) {
            best = difference;
            answer = static_cast<int>(i);
        }
    }
    return answer;
}

void BaseViewController::selectSkinForSize(int width, int height) {
    setSkinSize(CGSizeMake(width, height));
    setCurrentSkinIndex(findSkinIndexForWidth(width, height));
}

void BaseViewController::setCurrentSkinIndex(int index) {
    const int count = static_cast<int>(_skins.size());
    // The order of the two limits matters for an empty list: the first turns 0 into -1, the second
    // brings it back to 0, and createCurrentSkin then refuses it as out of range. With three
    // skins, index 7 becomes 2.
    if (index >= count) index = count - 1;
    if (index < 0) index = 0;
    // Layout asks for a skin on every pass, and this return makes the repeated request cost
    // nothing.
    if (index == _currentSkinIndex) return;
    if (_currentSkinIndex >= 0) removeCurrentSkin();
    // The index is stored before the skin is built, so a skin that fails to build is not tried
    // again, with its message, at each layout pass.
    _currentSkinIndex = index;
    createCurrentSkin();
}

std::unique_ptr<UISkin> BaseViewController::makeSkin(const SSkinEntry& entry) { return CreateSkin(entry.name, this); }

// Whatever refers to the old controls is undone first: dialogs, menu, pending edit, timer and
// registries. The old root stays owned by _topView, and the bound views by their members, until
// the next skin replaces them.
void BaseViewController::removeCurrentSkin() {
    // A dialog left registered would be handed out again off-screen, and a gesture or a menu
    // left open would point into views that are going.
    closeAllDialogs();
    if (UIView* menu = getCurrentMenu()) hideMenu(menu);
    _parameterUpdateCommand.reset();
    _editControl = nullptr;
    setEditorAttached(false);
    stopTimer();
    clearSkinCollections();
    // In both builds: the app's root would otherwise stay under the next skin's.
    if (_topView) _topView->removeFromSuperview();
    _currentSkin = nullptr;
}

void BaseViewController::clearSkinCollections() {
    _midiListeners.clear();
    _modulationSourceListeners.clear();
    _looks.clear();
    _namedViews.clear();
    {
        std::lock_guard<std::mutex> guard(_animatedViewsLock);
        _animatedViews.clear();
    }
    // The lists are emptied but not removed, so their number stays kNumberOfEditorLists and the
    // pointers that editorList gave out remain valid.
    for (ParameterEditorList& list : _controlEditors) list.removeAllEditors();
}

void BaseViewController::createCurrentSkin() {
    if (_currentSkinIndex < 0 || _currentSkinIndex >= static_cast<int>(_skins.size())) return;
    UISkin* skin = _skins[static_cast<size_t>(_currentSkinIndex)].get();
    std::string error;
    std::shared_ptr<UIFrame> root = skin->createView(error);
    if (!root) {
        // A skin whose rows do not read shows nothing, and says why.
        _currentSkin = nullptr;
        CUIHelpers::DisplayMessage(nullptr, "Mirovel", error.c_str(), eMessageBoxButtonsOK, eMessageBoxTypeError);
        return;
    }
    const int viewWidth = isViewLoaded() ? static_cast<int>(view()->bounds().size.width) : 0;
    const int rootWidth = static_cast<int>(root->bounds().size.width);
    // The scale is view width over skin width: 512 over 1024 gives 0.5. Without a loaded view it
    // is 0 for now, and in the extension viewDidLayoutSubviews sets the real value.
    _scaleFactor = rootWidth > 0 ? static_cast<float>(viewWidth) / static_cast<float>(rootWidth) : 0.0f;
    _topView = root;
    _currentSkin = skin;
    if (!isViewLoaded()) {
        const CGRect screen = platform::GetMainScreenBounds();
        setView(std::make_shared<UIView>(
            CGRectMake(0, 0, static_cast<int>(screen.size.width), static_cast<int>(screen.size.height))));
    }
    view()->setBackgroundColor(UIColor::blackColor());
    view()->addSubview(root);
    view()->bringSubviewToFront(root.get());
    // The order is fixed: createView has registered the named views, binding finds them by name,
    // initializeEditor fills them from the preset, and only then does the timer start to update
    // them.
    bindControlsToVariables();
    initializeEditor();
    startTimer();
}

void BaseViewController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    if (_currentSkinIndex < 0) return;
    const int width = static_cast<int>(view()->bounds().size.width);
    const int height = static_cast<int>(view()->bounds().size.height);
    if (width == 0 || height == 0) return;
    if (!_isAudioUnit) {
        layoutStandaloneSkin(width, height);
        return;
    }
    // This may replace the whole view tree, so _topView and its size are read only afterwards.
    setCurrentSkinIndex(findSkinIndexForWidth(width, height));
    if (!_topView) return;
    const int w = static_cast<int>(_topView->bounds().size.width);
    const int h = static_cast<int>(_topView->bounds().size.height);
    if (w == 0 || h == 0) return;
    // The skin is first scaled to the view's width, and when it would then be too tall, to its
    // height. For a 1024 x 768 skin in a 1000 x 600 view, s starts at about 0.977, which gives a
    // height of 750; the correction makes it 600 / 768, or 0.78125.
    float s = static_cast<float>(width) / static_cast<float>(w);
    if (s * static_cast<float>(h) > static_cast<float>(height))
        s = (s * static_cast<float>(height)) / (s * static_cast<float>(h));
    _scaleFactor = s;
    _topView->setTransform(CGAffineTransformMakeScale(s, s));
    // A transform scales about the view's centre, which moves the top left corner, so the scaled
    // frame is put back at the origin.
    CGRect frame = _topView->frame();
    frame.origin = CGPointMake(0, 0);
    _topView->setFrame(frame);
}

// ---- Registries ----

void BaseViewController::addLook(const std::string& kind, const std::string& name, std::any look) {
    // A second look of the same kind and name replaces the first.
    _looks[kind][name] = std::move(look);
}

std::any BaseViewController::getLook(const std::string& kind, const std::string& name) const {
    auto registry = _looks.find(kind);
    if (registry == _looks.end()) return {};
    auto it = registry->second.find(name);
    return it != registry->second.end() ? it->second : std::any();
}

UIColorPtr BaseViewController::getColorWithName(const std::string& name) const {
    const std::any look = getLook("color", name);
    // The pointer form of any_cast gives null for an empty value or another type instead of
    // throwing. A colour is therefore found only if it was stored as exactly UIColorPtr; any other
    // pointer type reads as missing.
    const UIColorPtr* color = std::any_cast<UIColorPtr>(&look);
    return color != nullptr ? *color : nullptr;
}

void BaseViewController::addView(const UIViewPtr& view, const std::string& name) {
    if (view) _namedViews[name] = view;
}

UIViewPtr BaseViewController::getViewWithName(const std::string& name) const {
    auto it = _namedViews.find(name);
    return it != _namedViews.end() ? it->second : nullptr;
}

void BaseViewController::bindControlsToVariables() {
    const std::pair<const char*, UIViewPtr*> bindings[] = {
        {"_multiViewHeader", &_multiViewHeader},
        {"_tooltipParameterName", &_tooltipParameterName},
        {"_tooltipParameterValue", &_tooltipParameterValue},
        {"_presetNameDropdown", &_presetNameDropdown},
        {"_saveButton", &_saveButton},
        {"_undoButton", &_undoButton},
        {"_redoButton", &_redoButton},
        {"_presetsListbox", &_presetsListbox},
        {"_cpuLabel", &_cpuLabel},
        {"_voicesLabel", &_voicesLabel},
        {"_pianoKeys", &_pianoKeys},
        {"_helpButton", &_helpButton},
        {"_creditsLabel", &_creditsLabel},
        {"_routingView", &_routingView},
        {"_multiViewRoutingFxArp", &_multiViewRoutingFxArp},
    };
    // A name the skin does not have sets its member to null, so a view of the previous skin does
    // not stay bound. Code that uses these members must allow for null.
    for (const auto& binding : bindings) *binding.second = getViewWithName(binding.first);
    if (_creditsLabel) fillCredits(_creditsLabel.get());
}

void BaseViewController::fillCredits(UIView* label) const {
    auto* holder = dynamic_cast<UILineHolding*>(label);
    if (holder == nullptr) return;
    const NSBundle& bundle = NSBundle::mainBundle();
    std::vector<std::string> lines = holder->getLines();
    // The first two lines are written by index below, so a shorter text is lengthened first; lines
    // after the second are kept. A version 2.1 with bundle version 37 gives "v2.1-37".
    if (lines.size() < 2) lines.resize(2);
    lines[0] = bundle.objectForInfoDictionaryKey("CFBundleDisplayName");
    std::string version = "v";
    version += bundle.objectForInfoDictionaryKey("CFBundleShortVersionString");
    version += '-';
    version += bundle.objectForInfoDictionaryKey("CFBundleVersion");
    lines[1] = version;
    holder->setLines(lines);
    label->setNeedsDisplay();
}

void BaseViewController::addModulationSourceListener(UIView* view) {
    if (view != nullptr) _modulationSourceListeners.push_back(view);
}

void BaseViewController::removeModulationSourceListener(UIView* view) { std::erase(_modulationSourceListeners, view); }

void BaseViewController::addAnimatedControl(UIView* view) {
    if (view == nullptr) return;
    std::weak_ptr<UIView> owner = view->weak_from_this();
    // A view that no shared pointer owns, for instance one still in its constructor, has an
    // expired weak pointer from the start. The flag keeps animatedViews from taking it for a
    // destroyed view, and such a view must remove itself before it goes.
    const bool shared = !owner.expired();
    std::lock_guard<std::mutex> guard(_animatedViewsLock);
    _animatedViews.push_back({view, std::move(owner), shared});
}

void BaseViewController::removeAnimatedControl(UIView* view) {
    std::lock_guard<std::mutex> guard(_animatedViewsLock);
    std::erase_if(_animatedViews, [view](const SAnimatedView& entry) { return entry.view == view; });
}

// The result is a copy, so the caller walks it without the lock and views may be added or removed
// meanwhile. Shared views that have gone are left out, but the pointers own nothing and should be
// used at once, not kept.
std::vector<UIView*> BaseViewController::animatedViews() const {
    std::lock_guard<std::mutex> guard(_animatedViewsLock);
    std::vector<UIView*> views;
    for (const SAnimatedView& entry : _animatedViews)
        if (!entry.shared || !entry.owner.expired()) views.push_back(entry.view);
    return views;
}

// ---- Edits and editor lists ----

void BaseViewController::addEditor(UIView* control, int parameterIndex) {
    if (parameterIndex < 0 || parameterIndex >= kNumberOfEditorLists) return;
    _controlEditors[parameterIndex].addEditor(control);
    // The control is already in its list here; the rest concerns only amount knobs of the
    // modulation matrix. The slot is the matrix row, and the row's type is stored in steps of 128,
    // so a value of 256 shows type 2.
    const int slot = parameterIndex - ParameterIndex::kMatrixAmounts;
    auto* knob = dynamic_cast<UIModulationAmountKnob*>(control);
    if (knob == nullptr || slot < 0 || slot >= CModulationEditor::kMatrixRows || _modulation == nullptr) return;
    SModulationMatrixRow rows[CModulationEditor::kMatrixRows];
    if (_modulation->copyMatrix(rows)) knob->showModulationType(rows[slot].m_nType / 128);
}

void BaseViewController::removeEditor(UIView* control, int parameterIndex) {
    if (parameterIndex < 0 || parameterIndex >= kNumberOfEditorLists) return;
    _controlEditors[parameterIndex].removeEditor(control);
}

const ParameterEditorList* BaseViewController::editorList(int tag) const {
    if (tag < 0 || tag >= kNumberOfEditorLists) return nullptr;
    return &_controlEditors[tag];
}

// ---- Menus and dialogs ----

void BaseViewController::hideMenu(UIView* menu) {
    if (auto* kwMenu = dynamic_cast<UIKWMenu*>(menu)) {
        // The control may drop its menu when told: the menu stays alive through the call.
        const auto keep = kwMenu->shared_from_this();
        kwMenu->hideMenu();
        if (kwMenu->control() != nullptr) kwMenu->control()->menuClosing(kwMenu);
    }
    // The menu may be gone by now, because the reference that kept it alive ended with the block
    // above. It is only compared by address here. Hiding a menu other than the current one leaves
    // the current one registered.
    if (menu != nullptr && menu == getCurrentMenu()) _currentMenu.reset();
}

void BaseViewController::showMenu(UIView* menu, int value) {
    // The menu shown before goes without telling its control.
    if (auto* current = dynamic_cast<UIKWMenu*>(getCurrentMenu()); current != nullptr && current != menu)
        current->hideMenu();
    // Only a weak reference is kept: the menu belongs to its control, and one that is destroyed
    // stops being current by itself. A null menu just clears the entry.
    _currentMenu = menu != nullptr ? menu->weak_from_this() : std::weak_ptr<UIView>();
    if (auto* kwMenu = dynamic_cast<UIKWMenu*>(menu)) kwMenu->showMenu(value);
}

void BaseViewController::learnMidiController(int parameterIndex, bool global) {
    if (CChannelInterface* synth = getSynth()) synth->SetLearningTarget(parameterIndex, global);
}

void BaseViewController::removeGlobalMidiMapping(int parameterIndex) {
    CEngineInterface* engine = getEngine();
    if (engine == nullptr) return;
    // The lock is taken and released inside removeGlobalLink, so the two saves that follow do not
    // hold up the render.
    removeGlobalLink(parameterIndex);
    engine->SaveGlobalMidiMappings();
    SaveSettings();
}

void BaseViewController::removeGlobalLink(int parameterIndex) {
    CEngineInterface* engine = getEngine();
    if (engine == nullptr) return;
    // The render adds a learned global link to the table under the preset lock.
    CLockScope<CChannelInterface> lock(getSynth());
    engine->RemoveGlobalMidiMapping(parameterIndex);
}

// ---- Alerts and the busy indicator ----

void BaseViewController::displayAlertWithTitle(const std::string& title, const std::string& message, int buttons,
                                               std::function<void()> yesHandler, std::function<void()> noHandler,
                                               std::function<void()> cancelHandler) {
    auto alert = UIAlertController::alertControllerWithTitle(title, message, UIAlertControllerStyleAlert);
    auto add = [&alert](const char* text, std::function<void()> handler,
                        UIAlertActionStyle style = UIAlertActionStyleDefault) {
        // A handler may be empty; its button then only closes the alert.
        alert->addAction(UIAlertAction::actionWithTitle(text, style, [handler = std::move(handler)](UIAlertAction*) {
            if (handler) handler();
        }));
    };
    switch (buttons) {
        case 1:
            add("OK", std::move(yesHandler));
            // With two buttons Cancel answers through noHandler; cancelHandler is used only by the
            // form with Yes, No and Cancel.
            add("Cancel", std::move(noHandler));
            break;
        case 3:
            add("Yes", std::move(yesHandler));
            add("No", std::move(noHandler));
            add("Cancel", std::move(cancelHandler));
            break;
        case 4:
            // A question whose Yes deletes, overwrites or replaces: no key answers Yes for the
            // user (a stray Return would delete), Escape answers No.
            add("Yes", std::move(yesHandler), UIAlertActionStyleDestructive);
            add("No", std::move(noHandler));
            break;
        default: add("OK", std::move(yesHandler)); break;
    }
    presentViewController(alert, true, nullptr);
}

void BaseViewController::displaySimpleAlert(const std::string& title, const std::string& message) {
    // Showing and dismissing both go through the main queue in order, so a dismissal posted after
    // its alert finds it open. The title is the only key: dismissSimpleAlert closes every open
    // alert of this controller that bears it.
    postToMain([title, message](BaseViewController& c) { c.displayAlertWithTitle(title, message, 0, {}, {}, {}); });
}

void BaseViewController::dismissSimpleAlert(const std::string& title) {
    postToMain([title](BaseViewController& c) {
        for (const std::shared_ptr<UIAlertController>& alert : UIAlertController::openAlerts())
            if (alert->title() == title && alert->presentingViewController() == &c)
                alert->dismissViewControllerAnimated(false, nullptr);
    });
}

void BaseViewController::showBusyIndicator() {
    // There is one indicator and no count: a second call changes nothing, and a single
    // hideBusyIndicator ends it however often it was shown.
    if (_busyIndicatorView) return;
    UIView* parent = _topView ? static_cast<UIView*>(_topView.get()) : (isViewLoaded() ? view().get() : nullptr);
    if (parent == nullptr) return;
    _busyIndicatorView = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyleWhiteLarge);
    _busyIndicatorView->setFrame(CGRectMake(0, 0, 64, 64));
    _busyIndicatorView->setCenter(parent->center());
    _busyIndicatorView->setHidesWhenStopped(true);
    parent->addSubview(_busyIndicatorView);
    parent->bringSubviewToFront(_busyIndicatorView.get());
    _busyIndicatorView->startAnimating();
}

void BaseViewController::hideBusyIndicator() {
    if (!_busyIndicatorView) return;
    _busyIndicatorView->stopAnimating();
    _busyIndicatorView->removeFromSuperview();
    _busyIndicatorView.reset();
}

// The index is stored at once, so the next start shows the same skin.
void BaseViewController::changeSkinIndex(int index) {
    if (index == _currentSkinIndex) return;
    // On the extension's iPad createSkins reads this key at the next start: 0 selects the "Blue"
    // list, any other value "Metallic".
    _settings->setInteger(index, "SkinIndex");
    _settings->synchronize();
    setCurrentSkinIndex(index);
}
