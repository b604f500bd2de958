// The settings of the whole synthesizer that the editor's command tags edit: a change is stored in
// the engine (and, in the app, handed to its audio host) and saved at once; show puts the stored
// values on the controls.
#include "editor/CGlobalSettings.h"

#include <algorithm>
#include <string>

#include "editor/CStandaloneHost.h"
#include "editor/EditorContext.h"
#include "engine/CEngineInterface.h"
#include "engine/CScalaTuneDefinition.h"
#include "foundation/generated/CommandTags.h"
#include "platform/foundation/CUIHelpers.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIListbox.h"

namespace {

// The A4 control's position 0 is 420 Hz, the root note's position 0 MIDI note 24.
constexpr int kA4Offset = 420;
// Both offsets are added in store and subtracted in show, so the two must change together: root
// note position 36 is stored as note 60 and shown as 36 again, and A4 position 20 stands for 440
// Hz.
constexpr int kRootNoteOffset = 24;
// The keyboard dialog offers at most these controller choices.
constexpr int kMaximumKeyboardXController = 3;
// The limits apply only to what show displays. An engine value of 7 for Y appears as choice 5
// while the engine keeps 7; store passes the chosen number on without a limit.
constexpr int kMaximumKeyboardYController = 5;
// The controls of this preset parameter show the middle whenever the settings are shown.
constexpr int kCentredPresetParameter = 128;

float Flag(bool on) { return on ? 1.0f : 0.0f; }

}  // namespace

// Changes the running engine, and the app's host where there is one, but writes nothing to disk;
// that takes a call of save afterwards. Without an engine even the keyboard hold stays unchanged.
void CGlobalSettings::store(int tag, float value) {
    CEngineInterface* engine = _context.engine();
    if (engine == nullptr) return;
    CStandaloneHost* app = _context.appHost();
    // The value is the control's position itself, not a 0 to 1 fraction, and the cast cuts towards
    // zero: 2.9 selects 2.
    const int integer = static_cast<int>(value);
    const bool notZero = value != 0.0f;
    // The two switch tests differ below zero: -1 counts as on for the cases using notZero and as
    // off for those using above.
    const bool above = value > 0.0f;
    switch (tag) {
        case CommandTag::kGlobalPolyphony: engine->SetGlobalNumberOfVoices(integer); break;
        case CommandTag::kGlobalOversampling: engine->SetEngineQuality(integer); break;
        case CommandTag::kGlobalBufferSize: engine->SetEngineBufferSize(integer); break;
        case CommandTag::kOfflineOversampling: engine->SetOfflineEngineQuality(integer); break;
        case CommandTag::kOfflineBufferSize: engine->SetOfflineEngineBufferSize(integer); break;
        case CommandTag::kGlobalScale:
            // Position 0 is the preset's own scale; a position beyond the loaded scales is
            // not offered by the dropdown and changes nothing.
            if (integer == 0) {
                // Index 0 needs no look-up or loading, since it stands for no scale of the
                // engine's list.
                engine->SetGlobalScaleIndex(0);
            } else if (CScalaTuneDefinition* scale = engine->GetScale(integer - 1)) {
                // The scale is loaded before its index takes effect, so the engine is not switched
                // to one still unloaded. Dropdown position 3 fetches GetScale(2) but stores 3,
                // because stored index 0 is taken by the preset's own scale.
                scale->LoadScale();
                engine->SetGlobalScaleIndex(integer);
            }
            break;
        case CommandTag::kA4Frequency:
            // The sum is cut to a whole number before it is narrowed to short, so position 20.7
            // gives 440.
            engine->SetA4ReferenceFrequency(static_cast<short>(static_cast<int>(value + kA4Offset)));
            break;
        case CommandTag::kScaleRootNote:
            engine->SetGlobalScaleRootNote(static_cast<int>(value + kRootNoteOffset));
            break;
        case CommandTag::kGlobalKeyboardMapping: engine->SetGlobalScaleKeyboardMapping(integer); break;
        case CommandTag::kGlobalPitchBendUp: engine->SetGlobalPitchBendRangeUp(integer); break;
        case CommandTag::kGlobalPitchBendDown: engine->SetGlobalPitchBendRangeDown(integer); break;
        case CommandTag::kMIDICCFilterLength: engine->SetMidiCCFilterSize(integer); break;
        case CommandTag::kParameterUpdate: engine->SetMouseFilterSize(integer); break;
        case CommandTag::kArpSyncToBeat: engine->SetArpLockToBeat(notZero); break;
        case CommandTag::kMapCC74ToCC1: engine->SetMapCC74ToCC1(notZero); break;
        case CommandTag::kMIDIOutput: engine->SetMidiOutputEnabled(above); break;
        case CommandTag::kMIDIInputDevices:
            // The control's value plays no part in this case: the selection is read from the list
            // view itself. If no view of that name exists, or it is no list box, nothing is
            // stored.
            if (auto* list = dynamic_cast<UIListbox*>(_context.namedView("_midiInputDevicesListbox"))) {
                const std::string names = list->getSelectedItems().substr(0, 255);
                // The previous off list has to be read before SetMidiInputDevicesOff replaces it,
                // or the names of unplugged inputs would be lost. The result is a string of its
                // own, and the engine and the app receive the same text, at most 255 characters.
                const std::string off = switchedOffMidiInputs(*list, engine->GetMidiInputDevicesOff()).substr(0, 255);
                engine->SetMidiInputDevices(names.c_str());
                engine->SetMidiInputDevicesOff(off.c_str());
                if (app != nullptr) {
                    app->setDisabledSourceNames(off);
                    app->setEnabledSourceNames(names);
                }
            }
            break;
        case CommandTag::kMIDIInputChannel:
            engine->SetMidiInputChannel(integer);
            if (app != nullptr) app->setInputChannelNumber(integer);
            break;
        case CommandTag::kMPE: engine->SetKeyboardMPEEnabled(notZero); break;
        case CommandTag::kBackgroundAudio: engine->SetBackgroundAudioEnabled(above); break;
        case CommandTag::kAudioInput: engine->SetRecordingAudioEnabled(above); break;
        // The position is not the stored value here or in the next case; the called method turns
        // it into frames or hertz and ignores a position outside its table.
        case CommandTag::kHardwareBufferSize: setHardwareBufferSize(integer); break;
        case CommandTag::kHardwareSampleRate: setHardwareSampleRate(integer); break;
        case CommandTag::kKeyboardOctave: engine->SetGlobalKeyboardOctave(integer); break;
        // Hold lives in this object rather than in the engine, so it does not pass through the
        // engine's configuration and starts switched off with each new object.
        case CommandTag::kKeyboardHold: _keyboardHold = above; break;
        case CommandTag::kKeyboardXController: engine->SetKeyboardXController(integer); break;
        case CommandTag::kKeyboardYController: engine->SetKeyboardYController(integer); break;
        case CommandTag::kVelocitySensitive: engine->SetKeyboardVelocitySensitivity(notZero); break;
        default: break;  // a tag of the range without a setting stores nothing
    }
}

// Nothing is rolled back on failure: the engine already has the new values from store, which is
// why the message can say that the change stays in effect. SaveConfig's result alone decides
// whether the message appears.
void CGlobalSettings::save() {
    CEngineInterface* engine = _context.engine();
    if (engine == nullptr) return;
    engine->SaveGlobalMidiMappings();
    if (!engine->SaveConfig())
        _context.alert(CUIHelpers::kMessageTitle,
                       "The settings could not be saved. The change stays in effect until the synthesizer is closed.",
                       0, {}, {});
}

void CGlobalSettings::show() {
    CEngineInterface* engine = _context.engine();
    if (engine == nullptr) return;
    // Every value is read before the first control is touched, so a control that reacts to being
    // shown cannot alter what the later rows display. A new setting needs a row here as well as a
    // case in store; the row must undo whatever offset the case applies.
    const std::pair<int, float> settings[] = {
        {CommandTag::kGlobalOversampling, static_cast<float>(engine->GetEngineQuality())},
        {CommandTag::kOfflineOversampling, static_cast<float>(engine->GetOfflineEngineQuality())},
        {CommandTag::kGlobalBufferSize, static_cast<float>(engine->GetEngineBufferSize())},
        {CommandTag::kOfflineBufferSize, static_cast<float>(engine->GetOfflineEngineBufferSize())},
        {CommandTag::kScaleRootNote, static_cast<float>(engine->GetGlobalScaleRootNote() - kRootNoteOffset)},
        {CommandTag::kA4Frequency, static_cast<float>(engine->GetA4ReferenceFrequency() - kA4Offset)},
        {CommandTag::kGlobalKeyboardMapping, static_cast<float>(engine->GetGlobalScaleKeyboardMapping())},
        {CommandTag::kGlobalScale, static_cast<float>(engine->GetGlobalScaleIndex())},
        {CommandTag::kGlobalPitchBendUp, static_cast<float>(engine->GetGlobalPitchBendRangeUp())},
        {CommandTag::kGlobalPitchBendDown, static_cast<float>(engine->GetGlobalPitchBendRangeDown())},
        {CommandTag::kMIDICCFilterLength, static_cast<float>(engine->GetMidiCCFilterSize())},
        {CommandTag::kMIDIOutput, Flag(engine->GetMidiOutputEnabled())},
        {CommandTag::kParameterUpdate, static_cast<float>(engine->GetMouseFilterSize())},
        {CommandTag::kArpSyncToBeat, Flag(engine->GetArpLockToBeat())},
        {CommandTag::kMapCC74ToCC1, Flag(engine->GetMapCC74ToCC1())},
        {CommandTag::kKeyboardOctave, static_cast<float>(engine->GetGlobalKeyboardOctave())},
        {CommandTag::kKeyboardXController,
         static_cast<float>(std::min(engine->GetKeyboardXController(), kMaximumKeyboardXController))},
        {CommandTag::kKeyboardYController,
         static_cast<float>(std::min(engine->GetKeyboardYController(), kMaximumKeyboardYController))},
        {CommandTag::kVelocitySensitive, Flag(engine->GetKeyboardVelocitySensitivity())},
        {CommandTag::kKeyboardHold, Flag(_keyboardHold)},
        {CommandTag::kMIDIInputChannel, static_cast<float>(engine->GetMidiInputChannel())},
        {CommandTag::kMPE, Flag(engine->GetKeyboardMPEEnabled())},
        {kCentredPresetParameter, 0.5f},
        {CommandTag::kGlobalPolyphony, static_cast<float>(engine->GetGlobalNumberOfVoices())},
    };
    // Rows are shown in the order of the array, by tag, so each value must already be in the units
    // of its control.
    for (const auto& [tag, value] : settings) _context.showParameterValue(tag, value);
}

// ---- The hardware choices: stored, and in the app handed to the audio host ----

void CGlobalSettings::setHardwareBufferSize(int index) {
    // The order is that of the control's choices: position 1 means 512 frames. Adding a size
    // widens the accepted range by itself, as the check uses the array's length.
    static constexpr int kFrames[] = {256, 512, 1024, 2048};
    CEngineInterface* engine = _context.engine();
    // The range is tested before the table is indexed. Without an engine the app's host is not
    // told either, so the two cannot drift apart through this method.
    if (engine == nullptr || index < 0 || index >= static_cast<int>(std::size(kFrames))) return;
    // The engine stores the frame count, not the position, so reordering the table would not
    // change the meaning of a saved setting.
    engine->SetHardwareBufferSize(kFrames[index]);
    if (CStandaloneHost* app = _context.appHost()) app->setPreferredBufferSize(kFrames[index]);
}

void CGlobalSettings::setHardwareSampleRate(int index) {
    // Position 0 is 44100 Hz and position 1 is 48000 Hz; the engine and the host both get the rate
    // itself.
    static constexpr int kRates[] = {44100, 48000};
    CEngineInterface* engine = _context.engine();
    if (engine == nullptr || index < 0 || index >= static_cast<int>(std::size(kRates))) return;
    engine->SetHardwareSampleRate(kRates[index]);
    if (CStandaloneHost* app = _context.appHost()) app->setPreferredSampleRate(kRates[index]);
}

// Example: the list shows Keys selected and Pads not, and previous is "Keys%Drum%". The first loop
// gives "Pads%"; the second skips Keys, which is listed, and adds Drum, which is not, so the
// result is "Pads%Drum%".
std::string CGlobalSettings::switchedOffMidiInputs(const UIListbox& list, const char* previous) {
    std::string off;
    // Listed inputs are judged by their present selection alone, so an input that was off and is
    // now selected drops out of the result.
    for (int i = 0; i < list.numberOfItems(); ++i)
        if (!list.isItemSelectedAtIndex(i)) off += std::string(list.getItemTextAtIndex(i)) + "%";
    // A null previous list counts as empty, and then only the listed inputs matter.
    const std::string before = previous != nullptr ? previous : "";
    // The last name may lack its '%': end then becomes the size, start goes one past it, and the
    // loop stops.
    for (size_t start = 0; start < before.size();) {
        size_t end = before.find('%', start);
        if (end == std::string::npos) end = before.size();
        const std::string name = before.substr(start, end - start);
        // Empty pieces, as between two '%' in a row, are skipped. A listed name is left to the
        // first loop; adding it here would duplicate it or switch a selected input off again.
        if (!name.empty() && list.getItemIndexByName(name.c_str()) < 0) off += name + "%";
        start = end + 1;
    }
    return off;
}
