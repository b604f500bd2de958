// The settings of the whole synthesizer that the editor's command tags edit: a change is stored
// in the engine and saved at once; loadGlobalParameters shows the stored values.
#include <algorithm>
#include <string>

#include "editor/BaseViewController.h"
#include "engine/CMidiSynthEngine.h"
#include "engine/CScalaTuneDefinition.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIListbox.h"

namespace {

// The A4 control's position 0 is 420 Hz, the root note's position 0 MIDI note 24.
constexpr int kA4Offset = 420;
// Setter and loader use the same offset in opposite directions: position 36 stores note 60, and
// note 60 shows as position 36.
constexpr int kRootNoteOffset = 24;
// The keyboard dialog offers at most these controller choices.
constexpr int kMaximumKeyboardXController = 3;
constexpr int kMaximumKeyboardYController = 5;
// The controls of this preset parameter show the middle whenever the settings are shown.
constexpr int kCentredPresetParameter = 128;

float Flag(bool on) { return on ? 1.0f : 0.0f; }

}  // namespace

// Turns one control's tag and value into one engine setting, then saves the whole configuration.
// The tags are the same numbers loadGlobalParameters uses, so a setting added here needs its row
// there to be shown again. A null view fails the cast and returns before anything is stored or
// saved.
void BaseViewController::globalParameterChanged(UIView* view) {
    auto* control = dynamic_cast<UIBaseControl*>(view);
    CMidiSynthEngine* engine = getEngine();
    if (control == nullptr || engine == nullptr) return;
    const int tag = control->getControlTag();
    const float value = control->getControlValue();
    // The cast cuts toward zero, so 2.9 becomes 2; list positions are expected to arrive as whole
    // numbers.
    const int integer = static_cast<int>(value);
    const bool notZero = value != 0.0f;
    // The two switch readings differ only below zero: -1 counts as on for notZero and as off for
    // above.
    const bool above = value > 0.0f;
    switch (tag) {
        case 907: engine->SetGlobalNumberOfVoices(integer); break;
        case 908: engine->SetEngineQuality(integer); break;
        case 909: engine->SetEngineBufferSize(integer); break;
        case 910: engine->SetOfflineEngineQuality(integer); break;
        case 911: engine->SetOfflineEngineBufferSize(integer); break;
        case 912:
            // Position 0 is the preset's own scale; a position beyond the loaded scales is
            // not offered by the dropdown and changes nothing.
            if (integer == 0) {
                // Position 0 needs no scale loaded.
                engine->SetGlobalScaleIndex(0);
            } else if (CScalaTuneDefinition* scale = engine->GetScale(integer - 1)) {
                // The engine's scales count from 0 while the stored index counts from 1: position
                // 3 loads GetScale(2) and stores 3. The scale is loaded before its index is made
                // the current one.
                scale->LoadScale();
                engine->SetGlobalScaleIndex(integer);
            }
            break;
        // The offset is added before the fraction is cut: position 20 gives 440 Hz, and 20.7 also
        // gives 440.
        case 913: engine->SetA4ReferenceFrequency(static_cast<short>(static_cast<int>(value + kA4Offset))); break;
        case 914: engine->SetGlobalScaleRootNote(static_cast<int>(value + kRootNoteOffset)); break;
        case 915: engine->SetGlobalScaleKeyboardMapping(integer); break;
        case 916: engine->SetGlobalPitchBendRangeUp(integer); break;
        case 917: engine->SetGlobalPitchBendRangeDown(integer); break;
        case 919: engine->SetMidiCCFilterSize(integer); break;
        case 920: engine->SetMouseFilterSize(integer); break;
        case 921: engine->SetArpLockToBeat(notZero); break;
        case 922: engine->SetMapCC74ToCC1(notZero); break;
        case 923: engine->SetMidiOutputEnabled(above); break;
        case 924:
            // The list is found by name rather than taken from the view that sent the change.
            // Without it the stored names stay as they were.
            if (auto* list = dynamic_cast<UIListbox*>(getViewWithName("_midiInputDevicesListbox").get())) {
                const std::string names = list->getSelectedItems().substr(0, 255);
                // The new off list is worked out from the previous one, so it has to be read
                // before SetMidiInputDevicesOff replaces it below. Both lists are cut to 255
                // characters, and the engine and the audio host get the same cut text.
                const std::string off = switchedOffMidiInputs(*list, engine->GetMidiInputDevicesOff()).substr(0, 255);
                engine->SetMidiInputDevices(names.c_str());
                engine->SetMidiInputDevicesOff(off.c_str());
                if (_audioController != nullptr) {
                    // The disabled names go to the host before the enabled ones, the order
                    // CAppHostSettings::start uses too.
                    _audioController->setDisabledSourceNames(off);
                    _audioController->setEnabledSourceNames(names);
                }
            }
            break;
        case 925:
            engine->SetMidiInputChannel(integer);
            if (_audioController != nullptr) _audioController->setInputChannelNumber(integer);
            break;
        case 926: engine->SetKeyboardMPEEnabled(notZero); break;
        case 927: enableBluetoothMIDI(view); break;
        case 929: enableAbletonLink(view); break;
        case 930:
            engine->SetBackgroundAudioEnabled(above);
            enableBackgroundAudio(above);
            break;
        case 931:
            engine->SetRecordingAudioEnabled(above);
            enableRecordingAudio(above);
            break;
        // The setter checks the position itself; one outside its table changes nothing, though the
        // save below still runs.
        case 932: setHardwareBufferSize(integer); break;
        case 933: setHardwareSampleRate(integer); break;
        case 949: engine->SetGlobalKeyboardOctave(integer); break;
        // The hold is kept in the controller alone, not in the engine, and loadGlobalParameters
        // shows it from this member.
        case 951: _keyboardHold = above; break;
        // The position is stored as it comes; the limit to the dialog's choices is applied only
        // when the value is shown.
        case 952: engine->SetKeyboardXController(integer); break;
        case 953: engine->SetKeyboardYController(integer); break;
        case 954: engine->SetKeyboardVelocitySensitivity(notZero); break;
        default: break;  // a tag of the range without a setting stores nothing
    }
    // Saved in every case, so that the file always holds what the editor shows.
    saveGlobalSettings();
}

// Writes the MIDI mappings first and then the configuration. The alert depends on the result of
// SaveConfig alone, and a failed save does not undo the change in the engine.
void BaseViewController::saveGlobalSettings() {
    CMidiSynthEngine* engine = getEngine();
    if (engine == nullptr) return;
    engine->SaveGlobalMidiMappings();
    if (!engine->SaveConfig())
        displayAlertWithTitle("Mirovel iOS",
                              "The settings could not be saved. The change stays in effect until the "
                              "synthesizer is closed.",
                              0, {}, {}, {});
}

// Shows the stored settings in their controls by undoing the offsets globalParameterChanged adds.
// A stored 440 Hz becomes position 20 of tag 913. Keyboard controller choices above the dialog's
// last one show as that last one, so a stored X controller of 7 shows as 3 while the engine keeps
// 7.
void BaseViewController::loadGlobalParameters() {
    CMidiSynthEngine* engine = getEngine();
    if (engine == nullptr) return;
    // The table is filled completely before the first control is set, so each value shown is the
    // one held when the call began.
    const std::pair<int, float> settings[] = {
        {908, static_cast<float>(engine->GetEngineQuality())},
        {910, static_cast<float>(engine->GetOfflineEngineQuality())},
        {909, static_cast<float>(engine->GetEngineBufferSize())},
        {911, static_cast<float>(engine->GetOfflineEngineBufferSize())},
        {914, static_cast<float>(engine->GetGlobalScaleRootNote() - kRootNoteOffset)},
        {913, static_cast<float>(engine->GetA4ReferenceFrequency() - kA4Offset)},
        {915, static_cast<float>(engine->GetGlobalScaleKeyboardMapping())},
        {912, static_cast<float>(engine->GetGlobalScaleIndex())},
        {916, static_cast<float>(engine->GetGlobalPitchBendRangeUp())},
        {917, static_cast<float>(engine->GetGlobalPitchBendRangeDown())},
        {919, static_cast<float>(engine->GetMidiCCFilterSize())},
        {923, Flag(engine->GetMidiOutputEnabled())},
        {920, static_cast<float>(engine->GetMouseFilterSize())},
        {921, Flag(engine->GetArpLockToBeat())},
        {922, Flag(engine->GetMapCC74ToCC1())},
        {949, static_cast<float>(engine->GetGlobalKeyboardOctave())},
        {952, static_cast<float>(std::min(engine->GetKeyboardXController(), kMaximumKeyboardXController))},
        {953, static_cast<float>(std::min(engine->GetKeyboardYController(), kMaximumKeyboardYController))},
        {954, Flag(engine->GetKeyboardVelocitySensitivity())},
        {951, Flag(_keyboardHold)},
        {925, static_cast<float>(engine->GetMidiInputChannel())},
        {926, Flag(engine->GetKeyboardMPEEnabled())},
        {kCentredPresetParameter, 0.5f},
        {907, static_cast<float>(engine->GetGlobalNumberOfVoices())},
        {1010, static_cast<float>(_nProductGroupFilter)},
        {962, static_cast<float>(_nProductFilter)},
        {975, static_cast<float>(_nProductPlatformFilter)},
        {976, static_cast<float>(_nProductTypeFilter)},
    };
    // showParameterValue ignores a tag outside the editor lists, so such a row is passed over
    // without harm to the rest.
    for (const auto& [tag, value] : settings) showParameterValue(tag, value);
    loadStandaloneGlobalParameters();
}

// ---- The hardware choices: stored, and in the app handed to the audio host ----

void BaseViewController::setHardwareBufferSize(int index) {
    // The list position picks the frame count: position 1 is 512. CAppHostSettings::showSettings
    // turns frames back into positions 0 to 3 in this order, so a change here has to be matched by
    // its thresholds.
    static constexpr int kFrames[] = {256, 512, 1024, 2048};
    CMidiSynthEngine* engine = getEngine();
    // The upper bound comes from the table's own size, so it follows when an entry is added. A
    // negative position is refused as well.
    if (engine == nullptr || index < 0 || index >= static_cast<int>(std::size(kFrames))) return;
    // The engine stores the frames, not the position, and CAppHostSettings::start can hand them to
    // the host as they are.
    engine->SetHardwareBufferSize(kFrames[index]);
    if (_audioController != nullptr) _audioController->setPreferredBufferSize(kFrames[index]);
}

void BaseViewController::setHardwareSampleRate(int index) {
    // Position 0 is 44100 and position 1 is 48000; showSettings relies on the same two places.
    static constexpr int kRates[] = {44100, 48000};
    CMidiSynthEngine* engine = getEngine();
    if (engine == nullptr || index < 0 || index >= static_cast<int>(std::size(kRates))) return;
    engine->SetHardwareSampleRate(kRates[index]);
    // Without an audio host the choice is only stored.
    if (_audioController != nullptr) _audioController->setPreferredSampleRate(kRates[index]);
}
