// The app's editor host: owns the audio and MIDI host, answers the editor's seam from it and hands
// the host's notices to the editor controller.
#include "app/CAppEditorHost.h"

#include "app/ABLLinkSettingsViewController.h"
#include "app/AppNotifications.h"
#include "app/CABTMIDICentralViewController.h"
#include "app/QXMidi.h"
#include "app/QXMidiSource.h"
#include "editor/EditorController.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineInterface.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CLock.h"
#include "library/CLibraryServices.h"

// Passes calls both ways between the editor controller and the audio host. Editor calls go down to
// m_pAudio, and the AudioIOv2Delegate calls go up to m_Controller on whatever thread raised them:
// main, audio or MIDI receive. The getters look the synth data up anew at each call and give null,
// or empty services, when there is none. Only the tempo callback and the Link settings screen are
// kept here.
CAppEditorHost::CAppEditorHost(IEditorController& controller)
    : m_Controller(controller), m_pAudio(std::make_unique<AudioIOv2>()) {
    m_pAudio->setDelegate(this);
}

CAppEditorHost::~CAppEditorHost() {
    // Link holds this object as a bare context pointer, so the callback is cleared while both the
    // object and the audio host's Link reference still exist.
    if (m_pAudio->linkRef() != nullptr) ABLLinkSetSessionTempoCallback(m_pAudio->linkRef(), nullptr, nullptr);
    // Cleared before the reset below, so nothing the teardown reports comes back to an object that
    // is being destroyed.
    m_pAudio->setDelegate(nullptr);
    // The audio host's teardown stops the output and ends the engine.
    m_pAudio.reset();
}

StandaloneHostFactory CAppEditorHost::Factory() {
    return [](IEditorController& controller) -> std::unique_ptr<CStandaloneHost> {
        return std::make_unique<CAppEditorHost>(controller);
    };
}

CComplexMidiSynthPreset* CAppEditorHost::getPreset() const {
    return m_pAudio->synthData() ? m_pAudio->synthData()->synthPreset : nullptr;
}

CEngineInterface* CAppEditorHost::getEngine() const {
    return m_pAudio->synthData() ? EngineInterface(m_pAudio->synthData()->synthEngine) : nullptr;
}

CChannelInterface* CAppEditorHost::getSynth() const {
    return m_pAudio->synthData() ? ChannelInterface(m_pAudio->synthData()->midiChannel) : nullptr;
}

SLibraryServices CAppEditorHost::getServices() const {
    const SynthData* data = m_pAudio->synthData();
    return data != nullptr && data->library != nullptr ? data->library->Services() : SLibraryServices{};
}

void CAppEditorHost::setParameter(int index, float value) {
    // Under the preset lock, as a host's value is set: the render thread writes the cells and
    // moves the wave choices' references too.
    const CLockScope<CChannelInterface> lock(getSynth());
    if (CLivePresetInterface* preset = LivePresetInterface(getPreset()))
        preset->SetParameterFloatValue(index, value, false);
}

void CAppEditorHost::setEnabledSourceNames(const std::string& names) {
    if (QXMidi* midi = m_pAudio->midiController()) midi->setEnabledSourceNames(names);
}

void CAppEditorHost::setDisabledSourceNames(const std::string& names) {
    if (QXMidi* midi = m_pAudio->midiController()) midi->setDisabledSourceNames(names);
}

// A negative channel becomes 0 before the cast to unsigned, where -1 would turn into
// 18446744073709551615.
void CAppEditorHost::setInputChannelNumber(int channel) {
    if (QXMidi* midi = m_pAudio->midiController())
        midi->setInputChannelNumber(static_cast<uint64_t>(channel < 0 ? 0 : channel));
}

bool CAppEditorHost::getSourcesChanged() {
    QXMidi* midi = m_pAudio->midiController();
    return midi != nullptr && midi->sourcesChanged();
}

std::vector<CStandaloneHost::SMidiSource> CAppEditorHost::midiSources() const {
    std::vector<SMidiSource> list;
    if (QXMidi* midi = m_pAudio->midiController())
        for (QXMidiSource* source : midi->sources()) list.push_back({source->name(), source->isEnabled()});
    return list;
}

void CAppEditorHost::SessionTempoChanged(double bpm, void* context) {
    auto* host = static_cast<CAppEditorHost*>(context);
    // setSessionTempoCallback empties the function before it takes the registration away, so a
    // call may still find it empty.
    if (host->m_SessionTempo) host->m_SessionTempo(bpm);
}

void CAppEditorHost::setSessionTempoCallback(std::function<void(double)> callback) {
    // Stored before it is registered, so the first tempo reported already finds the new function.
    // An empty function takes the registration away; without a Link reference the function is kept
    // but not called.
    m_SessionTempo = std::move(callback);
    if (m_pAudio->linkRef() != nullptr)
        ABLLinkSetSessionTempoCallback(m_pAudio->linkRef(), m_SessionTempo ? &SessionTempoChanged : nullptr, this);
}

std::shared_ptr<UIViewController> CAppEditorHost::linkSettingsScreen() {
    // Made at the first call and kept, so each later call shows the same screen; the Bluetooth
    // screen below is made anew each time.
    if (!m_pLinkSettings) m_pLinkSettings = ABLLinkSettingsViewController::instance(m_pAudio->linkRef());
    return m_pLinkSettings;
}

std::shared_ptr<UIViewController> CAppEditorHost::makeBluetoothMidiScreen() {
    return std::make_shared<CABTMIDICentralViewController>();
}

std::vector<std::string> CAppEditorHost::notificationHistory() const { return AppNotifications::HistoryItems(); }

void CAppEditorHost::displaySimpleAlert(const std::string& title, const std::string& message) {
    m_Controller.displaySimpleAlert(title, message);
}

void CAppEditorHost::dismissSimpleAlert(const std::string& title) { m_Controller.dismissSimpleAlert(title); }

void CAppEditorHost::synthPresetLoaded() { m_Controller.synthPresetLoaded(); }

void CAppEditorHost::synthPresetLoading() { m_Controller.synthPresetLoading(); }

// Runs within the render block: time the controller spends here is taken from the buffer being
// rendered.
void CAppEditorHost::tempoChanged(double bpm) { m_Controller.tempoChanged(bpm); }

// Arrives on the MIDI receive thread, so the controller can't treat it as a main-thread call.
void CAppEditorHost::midiProgChange(uint8_t program) { m_Controller.midiProgChange(program); }

void CAppEditorHost::resetTick() { m_Controller.resetTick(); }
