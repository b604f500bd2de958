// The standalone app's build of the editor controller: its audio host made, its skin lists, fit
// rule and scale, connectivity, tempo from the box, Link and beat clock, the rating prompt and the
// state an inter-app host keeps.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "editor/BaseViewController.h"
#include "editor/CAppHostSettings.h"
#include "editor/CAppTempo.h"
#include "editor/CEngineDisplayTables.h"
#include "engine/CChannelInterface.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MainScreen.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NetworkReachability.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "platform/uikit/UIApplication.h"

namespace {

constexpr int kRatingInterval = 604800;  // seven days in seconds
// The key audiobusStateDictionaryForCurrentState writes the preset chunk under and
// loadStateFromAudiobusStateDictionary looks it up by. Changing it makes every state a host has
// already stored fail to load.
constexpr const char* kStateKey = "Preset Settings";

// Holds for the life of the process, so showStandaloneRatingView counts one use per run however
// often it is called.
bool gRatingPromptShown = false;

// rfind with position 0 can match only at the start, so this is a prefix test: a model such as
// "iPad13,4" passes, "iPhone14,2" does not.
bool IsIPad() { return platform::GetDeviceModel().rfind("iPad", 0) == 0; }

}  // namespace

// ---- Start-up ----

void BaseViewController::initializeStandaloneApp() {
    _interAppConnected = false;
    // _host owns the audio host and _audioController is a plain pointer to the same object. The
    // static_cast is unchecked, so the factory must return a CStandaloneHost or null; on null
    // neither the display tables nor the app settings are started.
    _host = _appHostFactory(*this);
    _audioController = static_cast<CStandaloneHost*>(_host.get());
    if (_audioController == nullptr) return;
    if (getEngine() != nullptr) {
        // services() is called through the lambda when the tables ask for it, not once here, so
        // they get what it returns at that moment.
        _displayTables = std::make_unique<CEngineDisplayTables>(getEngine(), [this] { return services(); });
        _displayTables->Install();
    }
    _appSettings->start();
}

void BaseViewController::reachabilityChanged() {
    // A status outside these three cases leaves the flag as it was.
    switch (NetworkReachability::currentStatus()) {
        case eNetworkReachability::None: _isinternetreachable = false; break;
        case eNetworkReachability::Wifi:
        case eNetworkReachability::Cellular: _isinternetreachable = true; break;
    }
}

// ---- Skin choice and scale ----

int BaseViewController::findStandaloneSkinIndex(int width, int height) const {
    const CGRect screen = platform::GetMainScreenBounds();
    const int screenWidth = static_cast<int>(screen.size.width);
    const int screenHeight = static_cast<int>(screen.size.height);
    // The loop runs on after a match, so of several skins with the asked size that also fit the
    // screen, the last one wins.
    int found = -1;
    for (size_t i = 0; i < _skins.size(); ++i) {
        const int w = _skins[i]->width();
        const int h = _skins[i]->height();
        if (w == width && h == height && w <= screenWidth && h <= screenHeight) found = static_cast<int>(i);
    }
    // On an iPad the stored choice replaces whatever the loop found. A negative stored value
    // counts as no choice and falls through to the nearest aspect ratio, as a failed search does
    // elsewhere.
    if (IsIPad()) found = static_cast<int>(_settings->integerForKey("SkinIndex"));
    if (found >= 0) return found;
    return nearestAspectSkinIndex(width, height);
}

void BaseViewController::layoutStandaloneSkin(int width, int height) {
    // The skin is chosen first because the scale below is measured from the top view.
    setCurrentSkinIndex(findSkinIndexForWidth(width, height));
    if (!_topView) return;
    // The bounds are in the view's own coordinates and don't change with its transform, so a
    // second layout starts from the unscaled size and scales don't pile up. A zero side would
    // divide by zero below.
    const int rootWidth = static_cast<int>(_topView->bounds().size.width);
    const int rootHeight = static_cast<int>(_topView->bounds().size.height);
    if (rootWidth == 0 || rootHeight == 0) return;
    // A window of any shape shows the whole editor: the scale that fits both sides, the editor
    // centred and the rest of the window left to the view's black.
    const float s = std::min(static_cast<float>(width) / static_cast<float>(rootWidth),
                             static_cast<float>(height) / static_cast<float>(rootHeight));
    // For a 1000 by 500 editor in a 1200 by 800 window the ratios are 1.2 and 1.6. The smaller is
    // taken, giving 1200 by 600, while 1.6 would run off the sides.
    _scaleFactor = s;
    _topView->setTransform(CGAffineTransformMakeScale(s, s));
    CGRect frame = _topView->frame();
    // The frame, unlike the bounds, includes the new scale, so it must be read after setTransform.
    // In the example above the origin becomes (0, 100); rounding keeps it on whole points.
    frame.origin =
        CGPointMake(std::round((width - frame.size.width) / 2.0), std::round((height - frame.size.height) / 2.0));
    _topView->setFrame(frame);
}

// ---- Rating prompt ----

void BaseViewController::showStandaloneRatingView() {
    if (gRatingPromptShown) return;
    gRatingPromptShown = true;
    NSUserDefaults defaults = NSUserDefaults::standardUserDefaults();
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const int32_t now = static_cast<int32_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
    // The first counted use stores FirstRunTime, which the seven-day test below measures from.
    // Later uses only raise the count.
    int64_t uses = 1;
    if (defaults.hasValueForKey("UseCount")) {
        uses = defaults.integerForKey("UseCount") + 1;
    } else {
        defaults.setInteger(now, "FirstRunTime");
    }
    defaults.setInteger(uses, "UseCount");
    const int64_t firstRun = defaults.integerForKey("FirstRunTime");
    // Both conditions must hold: twelve uses within five days ask nothing, nor do nine uses over a
    // month.
    if (uses >= 10 && now - firstRun >= kRatingInterval) {
        const bool rated = defaults.hasValueForKey("NumberOfRatings");
        int64_t count = defaults.integerForKey("NumberOfRatings");
        bool ask = false;
        // Up to three requests are made, each on its own threshold: the first at 10 uses, the
        // second at 20 and the third at 30, with at least seven days since the previous one. At a
        // count of 3 no branch matches, so no further request follows.
        if (!rated) {
            count = 1;
            defaults.setInteger(now, "Rating1Time");
            ask = true;
        } else if (count == 1 && now - defaults.integerForKey("Rating1Time") >= kRatingInterval && uses >= 20) {
            count = 2;
            defaults.setInteger(now, "Rating2Time");
            ask = true;
        } else if (count == 2 && now - defaults.integerForKey("Rating2Time") >= kRatingInterval && uses >= 30) {
            count = 3;
            defaults.setInteger(now, "Rating3Time");
            ask = true;
        }
        if (ask) UIApplication::sharedApplication().requestReview();
        // Written even when nothing was asked, in which case the count is unchanged.
        defaults.setInteger(count, "NumberOfRatings");
    }
    defaults.synchronize();
}

// Lets the next showStandaloneRatingView in this process count a use and perhaps ask again; the
// stored counts and times stay.
void IEditorController::forgetRatingPrompt() { gRatingPromptShown = false; }

// ---- State for an inter-app host ----

std::map<std::string, std::vector<uint8_t>> BaseViewController::audiobusStateDictionaryForCurrentState() const {
    // The map stays empty when there is no synth, the save fails or the chunk has no bytes, so a
    // host never receives an empty entry.
    std::map<std::string, std::vector<uint8_t>> state;
    CChannelInterface* synth = getSynth();
    std::vector<unsigned char> chunk;
    if (synth != nullptr && synth->SavePreset(chunk) && !chunk.empty()) state[kStateKey] = std::move(chunk);
    return state;
}

void BaseViewController::loadStateFromAudiobusStateDictionary(const std::map<std::string, std::vector<uint8_t>>& state,
                                                              std::string& responseMessage) {
    // The failure text is set first, so each early return reports it. Only a LoadPreset result of
    // 0 clears it, and an empty message means success.
    responseMessage = "Could not load preset settings";
    auto entry = state.find(kStateKey);
    CChannelInterface* synth = getSynth();
    if (entry == state.end() || entry->second.empty() || synth == nullptr) return;
    showBusyIndicator();
    const int result = synth->LoadPreset(entry->second.data(), static_cast<int>(entry->second.size()));
    hideBusyIndicator();
    if (result == 0) responseMessage.clear();
}

// ---- Life ----

void BaseViewController::isAboutToTerminate() {
    // Takes down what initializeStandaloneApp set up, the display tables before the host.
    // _audioController is cleared before _host.reset() because it points at the object being
    // destroyed. A negative index means no skin is in place to remove.
    if (_currentSkinIndex >= 0) removeCurrentSkin();
    releaseDisplayTables();
    _audioController = nullptr;
    _host.reset();
}

void BaseViewController::interAppConnected() {
    // The flag is set before updateTempoTextbox, which passes it on to the tempo box.
    _interAppConnected = true;
    // The cast gives null when the dialog could not be opened, and interAppDisconnected then has
    // nothing to close.
    _interAppDialog = dynamic_cast<UIDialogContainer*>(
        showDialog("InterappDialog", nullptr, CGPointMake(60, 40), false, nullptr, false));
    updateTempoTextbox();
}

void BaseViewController::interAppDisconnected() {
    if (_interAppDialog != nullptr) closeDialog(_interAppDialog);
    // Cleared after the close so that a second disconnect can't reach a closed dialog.
    _interAppDialog = nullptr;
    _interAppConnected = false;
    updateTempoTextbox();
}

void BaseViewController::tellInterAppUnavailable() {
    if (isStandaloneApp()) displaySimpleAlert("Inter-App Audio", kInterAppUnavailable);
}

// ---- Tempo (CAppTempo) ----

void BaseViewController::updateTempoTextbox() { _appTempo->updateTextbox(_interAppConnected); }
void BaseViewController::tempoTextboxChanged() { _appTempo->textboxChanged(); }

void BaseViewController::tempoChanged(double bpm) {
    // The calling thread only compares and posts.
    if (!_appTempo->handOver(bpm)) return;
    // bpm is copied into the posted work, while the connection flag is read when that work runs,
    // so a connect or disconnect in between is taken into account.
    postToMain([bpm](BaseViewController& c) { c._appTempo->takeClockTempo(bpm, c._interAppConnected); });
}
