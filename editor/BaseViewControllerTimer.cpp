// The editor's 30 Hz refresh: the engine's queued values and MIDI, a finished preset load, the
// header's transfer page, finished transfers, the shown presets' files, the level meters, the
// counters and the animations; the preset's notices that feed it, and MIDI between the engine
// and the views.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "editor/BaseViewController.h"
#include "editor/CModulationEditor.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineInterface.h"
#include "engine/CEventLetGo.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CMessageQueue.h"
#include "foundation/CPresetNotices.h"
#include "foundation/CStringHelpers.h"
#include "foundation/EngineStructures.h"
#include "library/CWebService.h"
#include "platform/uikit/MediaClock.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultiview.h"
#include "ui/views/CDSPDisplayHelpers.h"
#include "ui/views/UIModulationAmountKnob.h"

namespace {

// The meters' followers: a rise reaches nine tenths of a step in one pass, silence falls by
// the factor 0.8 per pass.
constexpr float kMeterAttack = 0.1f;
constexpr float kMeterRelease = 0.8f;
// The counters are written at most twice a second.
constexpr double kCounterInterval = 0.5;
// The shown presets' files are looked at once a second: a stat or three, however large the
// library.
constexpr double kPresetFileLookInterval = 1.0;
constexpr int kCounterTextLength = 63;

}  // namespace

// ---- Preset client notices ----

void BaseViewController::synthPresetLoading() {
    _presetLoaded = false;
    _presetLoadingStarted = true;
    synthpresetchanging = true;
}

void BaseViewController::synthPresetLoaded() {
    _presetLoaded = true;
    synthpresetchanging = false;
}

void BaseViewController::synthParameterChanged(int index) {
    // A change the dispatch is making shows already.
    if (_valueChangedCalled || index < 0 || getPreset() == nullptr) return;
    _parameterNoticeQueue->WriteParameterUpdateMessage(index, presetValue(index));
}

// ---- The timer ----

void BaseViewController::startTimer() {
    if (_msgQueueTimer) return;
    // Invalidated before the controller goes (stopTimer in the destructor).
    _msgQueueTimer = NSTimer::scheduledTimerWithTimeInterval(1.0 / 30.0, true, [this](NSTimer*) { onTimer(); });
}

void BaseViewController::stopTimer() {
    if (!_msgQueueTimer) return;
    _msgQueueTimer->invalidate();
    _msgQueueTimer.reset();
}

void BaseViewController::onTimer() {
    sendPlayedMidi();
    // The app's MIDI input list follows sources that come and go.
    if (_audioController != nullptr && _audioController->getSourcesChanged()) loadMidiInputDevices();
    if (!showLoadedPreset()) drainEngineQueues();
    onTransferTimer();
    // After the transfers' batch, whose rebuild of the library this pass shows.
    const double now = CACurrentMediaTime();
    if (now - _lastPresetFileLook >= kPresetFileLookInterval) {
        _lastPresetFileLook = now;
        followPresetFiles();
    } else {
        followPresetLibrary();
    }
    updateLevelMeters();
    updateCounters();
    animateViews();
}

void BaseViewController::takePresetNotices() {
    // The app's host's board, which its preset posts to from the start; the unit's while the
    // controller is its preset's client.
    CPresetNotices* notices = nullptr;
    if (_audioController != nullptr)
        notices = &_audioController->presetNotices();
    else if (_isPresetClient && _presetClientUnit)
        notices = &_presetClientUnit->editorNotices();
    if (notices == nullptr) return;
    notices->Take([this] { synthPresetLoading(); }, [this](int index) { synthParameterChanged(index); },
                  [this] { synthPresetLoaded(); });
}

bool BaseViewController::showLoadedPreset() {
    takePresetNotices();
    // A load of the editor's still running writes the preset: it is shown after that one.
    if (!_presetLoaded || _recordLoadsRunning != 0) return false;
    // This pass shows the whole preset; what queued meanwhile is shown by the next one.
    _presetLoaded = false;
    const CComplexMidiSynthPreset* preset = getPreset();
    const bool shown = _soundShown && preset != nullptr && preset->GetSoundChangeCount() == _shownSoundChanges;
    if (!shown) {
        // The whole preset shown covers the notices taken before it: they go now, since waiting
        // for the next pass beside that pass's own take they would leave it less room than it
        // may need (a notice of every parameter).
        while (_parameterNoticeQueue->ReadNextMessage() != nullptr) {
        }
        syncValuesFromPreset();
        onAfterPresetLoaded();
        if (isViewLoaded()) view()->setNeedsDisplay();
    }
    _presetLoadingStarted = false;
    return !shown;
}

void BaseViewController::showParameterValue(int tag, float value) {
    if (tag < 0 || tag >= kNumberOfEditorLists) return;
    _controlEditors[tag].setValue(tag, value, nullptr, true);
}

void BaseViewController::drainEngineQueues() {
    // Every message is read, so that no queue fills with kinds shown nowhere.
    auto drain = [this](CMessageQueue* queue) {
        while (SMessageQueueSlot* slot = queue->ReadNextMessage()) {
            if (slot->type == eUIMessageParameterUpdate) {
                showParameterValue(slot->payload.parameterUpdate.parameterIndex, slot->payload.parameterUpdate.value);
            } else if (slot->type == eUIMessageMidi) {
                SMidiMessage message;
                std::memcpy(&message, &slot->payload.midi, sizeof(message));
                onMidiMessageReceivedFromPlugin(message);
            }
        }
    };
    if (CChannelInterface* synth = getSynth()) drain(synth->GetOutputMessageQueue());
    drain(_parameterNoticeQueue.get());
}

void BaseViewController::updateLevelMeters() {
    UIViewPtr leftMeter = getViewWithName("_volumeMeterLeft");
    UIViewPtr rightMeter = getViewWithName("_volumeMeterRight");
    auto* left = dynamic_cast<UIBaseControl*>(leftMeter.get());
    auto* right = dynamic_cast<UIBaseControl*>(rightMeter.get());
    if (left == nullptr || right == nullptr) return;
    float peakLeft = 0.0f, peakRight = 0.0f;
    readOutputPeaks(peakLeft, peakRight);
    left->setControlValue(CDSPDisplayHelpers::EnvelopeFollower(peakLeft, lastVUEnvelopel, kMeterAttack, kMeterRelease));
    right->setControlValue(
        CDSPDisplayHelpers::EnvelopeFollower(peakRight, lastVUEnveloper, kMeterAttack, kMeterRelease));
}

void BaseViewController::updateCounters() {
    auto* cpu = dynamic_cast<UILabelControl*>(_cpuLabel.get());
    auto* voices = dynamic_cast<UILabelControl*>(_voicesLabel.get());
    if (cpu == nullptr || voices == nullptr) return;
    const double now = CACurrentMediaTime();
    if (now - _lastCPUTime <= kCounterInterval) return;
    char number[kCounterTextLength + 1] = {};
    CStringHelpers::ConvertFloatToString(readAverageCPUPercentage(), number, nullptr, 2, 0, kCounterTextLength - 8,
                                         false, false);
    char text[kCounterTextLength + 1];
    // A counter that reads as before is left as it is drawn: a still window draws nothing.
    std::snprintf(text, sizeof text, "CPU: %s %%", number);
    if (cpu->getText() != text) {
        cpu->setText(text);
        cpu->setNeedsDisplay();
    }
    std::snprintf(text, sizeof text, "Voices: %d", readNumberOfVoices());
    if (voices->getText() != text) {
        voices->setText(text);
        voices->setNeedsDisplay();
    }
    _lastCPUTime = now;
}

void BaseViewController::animateViews() {
    // What the walk held goes after the lock: a view whose last owner was the walk may leave
    // through the controller.
    const std::vector<UIViewPtr> held = stepAnimatedViews();
}

std::vector<UIViewPtr> BaseViewController::stepAnimatedViews() {
    std::lock_guard<std::mutex> guard(_animatedViewsLock);
    // The controls of every parameter an active route modulates take a step with it, unless
    // they are animating on their own already.
    // A copy: a load on a worker rewrites the matrix under the preset lock meanwhile.
    SModulationMatrixRow rows[CModulationEditor::kMatrixRows];
    const int routed = _modulation->copyMatrix(rows) ? CModulationEditor::kMatrixRows : 0;
    showModulationTypes(rows, routed);
    for (int row = 0; row < routed; ++row) {
        const SModulationMatrixRow* entry = &rows[row];
        if (entry->m_nTarget < 1 || entry->m_nSource < 1 || entry->m_nTarget >= kNumberOfEditorLists) continue;
        for (UIView* editor : _controlEditors[entry->m_nTarget].editors()) {
            auto* view = dynamic_cast<UIBaseView*>(editor);
            if (view != nullptr && !view->getAnimating()) view->animate();
        }
    }
    // A shared view is held through its step; one already released is dropped unstepped.
    std::vector<SAnimatedView> still;
    std::vector<UIViewPtr> held;
    still.reserve(_animatedViews.size());
    held.reserve(_animatedViews.size());
    for (SAnimatedView& entry : _animatedViews) {
        UIViewPtr view = entry.owner.lock();
        if (entry.shared && !view) continue;
        auto* animated = dynamic_cast<UIBaseView*>(entry.view);
        if (animated != nullptr && animated->animate()) still.push_back(std::move(entry));
        if (view) held.push_back(std::move(view));
    }
    _animatedViews.swap(still);
    return held;
}

void BaseViewController::showModulationTypes(const SModulationMatrixRow* rows, int count) {
    for (int row = 0; row < count; ++row) {
        const int tag = ParameterIndex::kMatrixAmounts + row;
        if (tag >= kNumberOfEditorLists) break;
        for (UIView* editor : _controlEditors[tag].editors()) {
            if (auto* knob = dynamic_cast<UIModulationAmountKnob*>(editor))
                knob->showModulationType(rows[row].m_nType / 128);
        }
    }
}

// ---- What the timer reads of the engine ----

void BaseViewController::readOutputPeaks(float& left, float& right) {
    left = right = 0.0f;
    if (CChannelInterface* synth = getSynth()) synth->GetLastPeakValues(left, right);
}

float BaseViewController::readAverageCPUPercentage() const {
    CChannelInterface* synth = getSynth();
    return synth != nullptr ? synth->GetAverageCPUPercentage() : 0.0f;
}

int BaseViewController::readNumberOfVoices() const {
    CChannelInterface* synth = getSynth();
    return synth != nullptr ? synth->GetNumberOfVoices() : 0;
}

int BaseViewController::readNumberOfFilesInTransferQueue() const {
    CWebService* service = services().webService;
    return service != nullptr ? service->GetNumberOfFilesInTransferQueue() : 0;
}

// ---- MIDI between the engine and the views ----

void BaseViewController::addMidiListener(UIView* view) {
    if (view == nullptr) return;
    std::lock_guard<std::mutex> guard(_midiLock);
    _midiListeners.push_back(view);
}

void BaseViewController::removeMidiListener(UIView* view) {
    std::lock_guard<std::mutex> guard(_midiLock);
    std::erase(_midiListeners, view);
}

void BaseViewController::onMidiMessageReceivedFromPlugin(const SMidiMessage& message) {
    std::lock_guard<std::mutex> guard(_midiLock);
    CEngineInterface* engine = getEngine();
    CChannelInterface* synth = getSynth();
    // The time stamp in beats: samples over samples per beat.
    float songPosition = 0.0f;
    if (engine != nullptr && synth != nullptr && engine->GetPlaybackRate() > 0 && synth->GetSamplesPerBeat() > 0.0f)
        songPosition = static_cast<float>(static_cast<double>(static_cast<int32_t>(message.timeStamp)) /
                                          static_cast<double>(synth->GetSamplesPerBeat()));
    const int16_t kind = static_cast<int16_t>(message.status >> 4);
    const int16_t channel = static_cast<int16_t>(message.status & 15);
    for (UIView* view : _midiListeners) {
        if (auto* listener = dynamic_cast<UIBaseView*>(view))
            listener->processMidiMessage(kind, channel, message.data.data.data1, message.data.data.data2, 0,
                                         message.arpeggiatorStep, songPosition);
    }
}

void BaseViewController::onMidiMessageReceivedFromUI(const uint8_t* message) {
    CChannelInterface* synth = getSynth();
    if (message == nullptr || synth == nullptr) return;
    SMidiMessage midi{};
    midi.status = message[0];
    midi.data.data.data1 = message[1];
    midi.data.data.data2 = message[2];
    midi.arpeggiatorStep = -1;
    // The log's slots are claimed atomically: the render thread may be logging at this moment.
    if (_host) _host->logMidiMessage(message[0], message[1], message[2], 0);
    // Behind what waits, the message waits too: the channel takes them in the order played.
    _playedMidi.push_back(midi);
    if (_playedMidi.size() > kPlayedMidiRoom) {
        if (!_playedLetGo) _playedLetGo = std::make_unique<CEventLetGo>();
        CEventLetGo& letGo = *_playedLetGo;
        letGo.Start(synth->GetRemoteControllers());
        const auto packet = [](const SMidiMessage& m) {
            return MakeMidiPacket(0, m.status, m.data.data.data1, m.data.data.data2);
        };
        for (const SMidiMessage& m : _playedMidi) letGo.Count(packet(m));
        letGo.Plan(kPlayedMidiRoom);
        size_t kept = 0;
        for (const SMidiMessage& m : _playedMidi)
            if (letGo.Keeps(packet(m))) _playedMidi[kept++] = m;
        _playedMidi.resize(kept);
        if (letGo.LosesEnds()) synth->TurnOffVoices(false);
    }
    sendPlayedMidi();
}

void BaseViewController::sendPlayedMidi() {
    CChannelInterface* synth = getSynth();
    if (synth == nullptr) return;
    CMessageQueue* queue = synth->GetInputMessageQueue();
    while (!_playedMidi.empty() && queue->WriteMidiMessage(_playedMidi.front())) _playedMidi.pop_front();
}
