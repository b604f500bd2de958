// The standalone app's host settings and screens: its audio host started with the stored audio
// settings and MIDI inputs, the app's rows of the settings page shown, background audio and the
// audio input switched, and the Bluetooth MIDI and Link screens presented over the editor.
#include "editor/CAppHostSettings.h"

#include "editor/CAppTempo.h"
#include "editor/CStandaloneHost.h"
#include "editor/EditorContext.h"
#include "engine/CEngineGlobals.h"
#include "engine/CEngineInterface.h"
#include "foundation/CStringHelpers.h"
#include "foundation/generated/CommandTags.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UINavigationController.h"
#include "ui/framework/UIListbox.h"
#include "ui/framework/UITempoTextboxControl.h"

// Links the engine's stored settings to the app's audio host, and shows the host's state in the
// editor. Starting hands over the audio settings first, then starts the host, then passes the MIDI
// inputs and channel, and last starts the tempo. Showing the settings reads back what the output
// really runs with. The Bluetooth and Link screens share one popover path, and closing the Link
// screen brings the Link switch and the tempo box up to date. Without an app host these methods do
// nothing.
void CAppHostSettings::start() {
    CStandaloneHost* host = _context.appHost();
    if (host == nullptr) return;
    _linkSettings = host->linkSettingsScreen();
    // Link delivers its session tempo on the main queue; the host lives as long as the controller.
    host->setSessionTempoCallback([this](double bpm) { _tempo.updateSessionTempo(bpm); });
    // A missing engine does not stop the start: the host then runs without stored settings handed
    // to it.
    CEngineInterface* engine = _context.engine();
    if (engine != nullptr) {
        // These four go in before the host starts, so that it starts with the stored choices.
        host->setBackgroundAudioEnabled(engine->GetBackgroundAudioEnabled());
        host->setRecordingAudioEnabled(engine->GetRecordingAudioEnabled());
        host->setPreferredSampleRate(engine->GetHardwareSampleRate());
        host->setPreferredBufferSize(engine->GetHardwareBufferSize());
    }
    host->start();
    if (engine != nullptr) {
        if (const char* off = engine->GetMidiInputDevicesOff()) host->setDisabledSourceNames(off);
        host->setEnabledSourceNames(engine->GetMidiInputDevices());
        // The filter passes what the settings show from the start, not only after a change.
        host->setInputChannelNumber(engine->GetMidiInputChannel());
    }
    // Runs with or without an engine, since the tempo comes from the engine globals.
    _tempo.start(CEngineGlobals::GetBeatsPerMinuteTempo());
}

void CAppHostSettings::loadMidiInputDevices() {
    auto* list = dynamic_cast<UIListbox*>(_context.namedView("_midiInputDevicesListbox"));
    CStandaloneHost* host = _context.appHost();
    if (list == nullptr || host == nullptr) return;
    // The list is rebuilt from nothing at each call; otherwise a second call would add every
    // source again and the row numbers below would no longer match.
    list->clearItems();
    int row = 0;
    for (const CStandaloneHost::SMidiSource& source : host->midiSources()) {
        // The item's number is a hash of the lower-case name, so names that differ only in case
        // get the same one.
        list->addItem(source.name.c_str(),
                      static_cast<int64_t>(CStringHelpers::GetHashCodeLowercase64(source.name.c_str())));
        // The row counts along with the items just added, so the selection lands on the source it
        // belongs to.
        list->setItemSelectedAtIndex(row++, source.enabled);
    }
}

void CAppHostSettings::showSettings() {
    CStandaloneHost* host = _context.appHost();
    if (host == nullptr) return;
    CEngineInterface* engine = _context.engine();
    loadMidiInputDevices();
    _context.showParameterValue(CommandTag::kLink, host->isLinkEnabled() ? 1.0f : 0.0f);
    if (engine != nullptr) {
        _context.showParameterValue(CommandTag::kBackgroundAudio, engine->GetBackgroundAudioEnabled() ? 1.0f : 0.0f);
        _context.showParameterValue(CommandTag::kAudioInput, engine->GetRecordingAudioEnabled() ? 1.0f : 0.0f);
        // The output's own buffer and rate where one runs: a server may hold others than the ones
        // asked for. A buffer the list does not have shows as the nearest it has.
        const int framesInUse = host->bufferSizeInUse();
        // Zero or less means the host reports no buffer in use, and the stored size is shown
        // instead.
        const int frames = framesInUse > 0 ? framesInUse : engine->GetHardwareBufferSize();
        // The limits lie at the geometric means of neighbouring sizes, so nearest is meant by
        // ratio: 480 frames show as 512, and 384, halfway by difference, also shows as 512.
        // Anything above 1448 shows as 2048.
        _context.showParameterValue(CommandTag::kHardwareBufferSize, frames <= 362    ? 0.0f
                                                                     : frames <= 724  ? 1.0f
                                                                     : frames <= 1448 ? 2.0f
                                                                                      : 3.0f);
        const int inUse = host->sampleRateInUse();
        const int rate = inUse > 0 ? inUse : engine->GetHardwareSampleRate();
        // Any rate other than 48000 shows as position 0, so an output running at 96000 reads as
        // 44100.
        _context.showParameterValue(CommandTag::kHardwareSampleRate, rate == 48000 ? 1.0f : 0.0f);
    }
}

// Only the host is switched; storing the choice in the engine is left to the caller.
void CAppHostSettings::enableBackgroundAudio(bool enabled) {
    if (CStandaloneHost* host = _context.appHost()) host->setBackgroundAudioEnabled(enabled);
}

void CAppHostSettings::enableRecordingAudio(bool enabled) {
    if (CStandaloneHost* host = _context.appHost()) host->setRecordingAudioEnabled(enabled);
}

// Anchors the popover to the control that opened it. The style is set before the popover
// controller is asked for, and the anchor before presenting.
void CAppHostSettings::present(const std::shared_ptr<UIViewController>& navigation, UIView* control) {
    navigation->setModalPresentationStyle(UIModalPresentationPopover);
    if (UIPopoverPresentationController* popover = navigation->popoverPresentationController()) {
        popover->sourceView = _owner.view().get();
        // The rectangle must be in the coordinates of sourceView, hence the conversion from the
        // control's own bounds. Without a control the popover keeps its default rectangle.
        if (control != nullptr) popover->sourceRect = control->convertRect(control->bounds(), _owner.view().get());
        // All bits set allows an arrow in any direction.
        popover->permittedArrowDirections = ~0u;
    }
    _owner.presentViewController(navigation, true, nullptr);
}

void CAppHostSettings::showBluetoothMidi(UIView* control) {
    CStandaloneHost* host = _context.appHost();
    if (host == nullptr) return;
    // Each showing gets a new screen from the host, unlike the Link screen, which is made once.
    auto navigation = std::make_shared<UINavigationController>(host->makeBluetoothMidiScreen());
    navigation->setDoneItemAction([this]() { hideBluetoothMidi(); });
    present(navigation, control);
}

void CAppHostSettings::hideBluetoothMidi() {
    // The check makes a second close harmless when the screen has already gone.
    if (_owner.presentedViewController()) _owner.dismissViewControllerAnimated(true, nullptr);
}

void CAppHostSettings::showLinkSettings(UIView* control) {
    if (_context.appHost() == nullptr || !_linkSettings) return;
    // The screen kept by start is wrapped in a new navigation controller each time, so nothing can
    // be shown before start has run.
    auto navigation = std::make_shared<UINavigationController>(_linkSettings);
    navigation->setDoneItemAction([this]() { hideLinkSettings(); });
    navigation->setPreferredContentSize(CGSizeMake(320, 400));
    _linkSettings->view()->setBackgroundColor(UIColor::whiteColor());
    present(navigation, control);
}

void CAppHostSettings::hideLinkSettings() {
    CStandaloneHost* host = _context.appHost();
    if (host == nullptr) return;
    // Read once, so that the switch, the tempo and the box below all follow the same state.
    const bool enabled = host->isLinkEnabled();
    if (_owner.presentedViewController()) _owner.dismissViewControllerAnimated(true, nullptr);
    _context.showParameterValue(CommandTag::kLink, enabled ? 1.0f : 0.0f);
    // With Link on, the session's tempo is taken over at once instead of waiting for the next
    // callback. With Link off the tempo stays as it is, and the box is opened for editing again.
    if (enabled) _tempo.updateSessionTempo(host->bpm());
    if (auto* box = dynamic_cast<UITempoTextboxControl*>(_context.namedView("_tempoTextbox")))
        box->setDisabled(enabled);
}
