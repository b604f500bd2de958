// The app's editor host: owns the audio and MIDI host, answers the editor's seam from it and
// hands the host's notices to the editor controller.
#pragma once

#include <functional>
#include <memory>

#include "app/AudioIOv2.h"
#include "app/AudioIOv2Delegate.h"
#include "editor/CStandaloneHost.h"

class IEditorController;

class CAppEditorHost : public CStandaloneHost, public AudioIOv2Delegate {
public:
    // The audio host is made here (which starts the engine); the controller becomes its delegate.
    explicit CAppEditorHost(IEditorController& controller);
    ~CAppEditorHost() override;
    CAppEditorHost(const CAppEditorHost&) = delete;
    CAppEditorHost& operator=(const CAppEditorHost&) = delete;

    // The factory the app's controller is made with.
    static StandaloneHostFactory Factory();

    AudioIOv2& audio() { return *m_pAudio; }

    // ---- CEditorHost ----
    CComplexMidiSynthPreset* getPreset() const override;
    CEngineInterface* getEngine() const override;
    CChannelInterface* getSynth() const override;
    // The services of the library the audio host started the engine with.
    SLibraryServices getServices() const override;
    // The app writes the preset directly: there is no host that sees parameters.
    void setParameter(int index, float value) override;
    std::string getMidiLog() override { return m_pAudio->getMidiLog(); }
    void logMidiMessage(uint32_t status, uint32_t data1, uint32_t data2, uint32_t timeStamp) override {
        m_pAudio->midiBuffer().logMidiMessage(status, data1, data2, timeStamp);
    }

    // ---- CStandaloneHost ----
    void setBackgroundAudioEnabled(bool enabled) override { m_pAudio->setBackgroundAudioEnabled(enabled); }
    void setRecordingAudioEnabled(bool enabled) override { m_pAudio->setRecordingAudioEnabled(enabled); }
    void setPreferredSampleRate(int hertz) override { m_pAudio->setPreferredSampleRate(hertz); }
    void setPreferredBufferSize(int frames) override { m_pAudio->setPreferredBufferSize(frames); }
    int sampleRateInUse() const override { return m_pAudio->running() ? m_pAudio->actualSampleRate() : 0; }
    int bufferSizeInUse() const override { return m_pAudio->running() ? m_pAudio->actualBufferSize() : 0; }
    bool start() override { return m_pAudio->start(); }
    void setEnabledSourceNames(const std::string& names) override;
    void setDisabledSourceNames(const std::string& names) override;
    void setInputChannelNumber(int channel) override;
    bool getSourcesChanged() override;
    std::vector<SMidiSource> midiSources() const override;
    bool isLinkEnabled() const override { return m_pAudio->isLinkEnabled(); }
    double bpm() const override { return m_pAudio->bpm(); }
    void setBpm(double bpm) override { m_pAudio->setBpm(bpm); }
    void setSessionTempoCallback(std::function<void(double)> callback) override;
    std::shared_ptr<UIViewController> linkSettingsScreen() override;
    std::shared_ptr<UIViewController> makeBluetoothMidiScreen() override;
    std::vector<std::string> notificationHistory() const override;
    CPresetNotices& presetNotices() override { return m_pAudio->editorNotices(); }

    // ---- AudioIOv2Delegate: to the controller ----
    void displaySimpleAlert(const std::string& title, const std::string& message) override;
    void dismissSimpleAlert(const std::string& title) override;
    void synthPresetLoaded() override;
    void synthPresetLoading() override;
    void tempoChanged(double bpm) override;
    void midiProgChange(uint8_t program) override;
    void resetTick() override;

private:
    static void SessionTempoChanged(double bpm, void* context);

    IEditorController& m_Controller;
    std::unique_ptr<AudioIOv2> m_pAudio;
    std::function<void(double)> m_SessionTempo;
    std::shared_ptr<UIViewController> m_pLinkSettings;
};
