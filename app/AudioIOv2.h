// The standalone app's audio and MIDI host: the audio session and output, the engine's synth data, the MIDI device manager and input lists, the render path, the last-used preset and the session's notices.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/AudioIOChannel.h"
#include "app/AudioIOMidiBuffer.h"
#include "app/AudioIORenderPath.h"
#include "app/AudioIOv2Delegate.h"
#include "app/QXMidiDelegate.h"
#include "app/QXMidiSourceDelegate.h"
#include "app/SynthData.h"
#include "foundation/CPresetNotices.h"
#include "platform/avfoundation/AVAudioEngine.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/link/ABLLink.h"

class QXMidi;
struct NSError;

// Threads: the main thread creates the host and calls its setters, start, stop and restart; the
// session's notices arrive on its own thread and are only posted to the main queue, so those
// calls never overlap. The render block runs on the audio thread, the MIDI input on the receive
// thread. start, stop and restart stop the output before they change what the render path uses.
class AudioIOv2 : public QXMidiDelegate, public QXMidiSourceDelegate {
public:
    static constexpr const char* kOutputLostTitle = "The audio output has stopped";
    static constexpr const char* kOutputLostMessage = "The sound comes back by itself once the output is there again.";
    static constexpr const char* kBackgroundNotice =
        "Setting background audio to on. The app will run at the background and use CPU power. Later you can "
        "change this from the settings.";

    // initWithAudioComponentDescription:name: (neither is used): synth data, preset client,
    // MIDI manager, Link, then setup.
    AudioIOv2();
    // Removes the host's registrations, then teardown.
    ~AudioIOv2() override;
    AudioIOv2(const AudioIOv2&) = delete;
    AudioIOv2& operator=(const AudioIOv2&) = delete;

    // ---- Life ----
    void setup();
    // The first call loads the last-used preset (else the default one), whether or not the output
    // opens; no later one loads a preset.
    bool start();
    void stop();
    void restart();
    // Stops the output when running (else saves the last-used preset as stop would), lets go of
    // the MIDI manager and the delegate, and destroys the synth data (so the engine) in every case.
    void teardown();
    bool running() const { return m_bPlaying; }
    void startSynth(int sampleRate);

    // ---- Settings ----
    int getPreferredBufferSize() const { return m_nPreferredBufferSize; }
    void setPreferredBufferSize(int frames);
    int getPreferredSampleRate() const { return m_nPreferredSampleRate; }
    void setPreferredSampleRate(int hertz);
    static bool getBackgroundAudioEnabled();
    void setBackgroundAudioEnabled(bool enabled);
    static bool getRecordingAudioEnabled();
    void setRecordingAudioEnabled(bool enabled);
    static std::string getAudioSessionCategory();
    static uint64_t getAudioSessionOptions();
    int actualBufferSize() const { return m_nActualBufferSize; }
    int actualSampleRate() const { return m_nActualSampleRate; }
    void startRecordingInput() { m_bRecording = true; }
    void stopRecordingInput();
    bool isRecording() const { return m_bRecording; }
    // The process-wide flags back to off (tests).
    static void ResetProcessFlags();

    // ---- Link (off until the user enables it in its settings screen) ----
    void initLinkData(double bpm);
    ABLLinkRef linkRef() const { return m_pLink; }
    bool isLinkEnabled() const { return m_pLink != nullptr && ABLLinkIsEnabled(m_pLink); }
    // The tempo and quantum to propose to the session; the host passes neither on.
    void setBpm(double bpm) { m_fProposedBpm = bpm; }
    void setQuantum(double quantum) { m_fProposedQuantum = quantum; }
    double proposedBpm() const { return m_fProposedBpm; }
    double proposedQuantum() const { return m_fProposedQuantum; }
    // The session's tempo, which the editor takes over when the user switches Link on.
    double bpm() const { return m_pLink != nullptr ? ABLLinkGetSessionTempo(m_pLink) : m_fProposedBpm; }

    // ---- Members ----
    AudioIOv2Delegate* delegate() const { return m_pDelegate.load(); }
    void setDelegate(AudioIOv2Delegate* delegate);
    SynthData* synthData() const { return m_pSynthData.get(); }
    QXMidi* midiController() const { return m_pMidi.get(); }
    AudioIOMidiBuffer& midiBuffer() { return m_Midi; }
    // The preset's parameter notices, from any thread the render's among them, kept for the
    // editor, which takes them on its main thread; the host keeps it as it keeps the preset.
    CPresetNotices& editorNotices() { return m_EditorNotices; }
    const AudioIORenderPath& renderPath() const { return m_RenderPath; }
    // getMidiLog (main thread).
    std::string getMidiLog() { return m_Midi.getMidiLog(); }

    // ---- Render (audio thread) ----
    // SourceNodeRenderBlock: the beat-clock tempo to the delegate, then the channel through the
    // carry path into the two outputs.
    OSStatus renderBlock(uint32_t frames, AudioBufferList* output);
    // InputTapBlock: the first channel is copied into the host's own buffer, which stays valid
    // however many frames the engine reads.
    void inputTap(const AVAudioPCMBuffer& buffer);
    // round(2 x tempo) / 2, halves away from zero.
    static double RoundedTempo(double tempo);

    // ---- Input side ----
    void midiSource(QXMidiSource* source, const MIDIPacketList* list) override;
    void midiSourceAdded(QXMidi* midi, QXMidiSource* source) override;
    void midiSourceRemoved(QXMidi* midi, QXMidiSource* source) override;
    void midiDestinationAdded(QXMidi*, QXMidiDestination*) override {}
    void midiDestinationRemoved(QXMidi*, QXMidiDestination*) override {}

    // ---- Notices (run on the main queue) ----
    void handleInterruption(int type);
    void handleRouteChange(int reason);
    void handleMediaServicesReset();
    // The output's device went away: the output stops and the alert tells why; the reset notice
    // that follows once the device is back starts it again.
    void handleMediaServicesLost(const std::string& reason);

private:
    void alert(const char* title, const NSError* error);
    // An alert that tells the output does not play: it closes by itself once the output plays.
    void outputAlert(const char* title, const std::string& message);
    void closeOutputAlerts();
    // Category and options of the current flags; false (after the alert) on failure.
    bool applyCategory(const char* title, NSError* error = nullptr);
    void readActualValues();
    // The first start's: the last-used preset, else the engine's default one.
    void loadStartingPreset();
    // Step 7 of start: a new engine, the tap when recording, the synth at the mixer's rate.
    bool startEngine();
    void stopEngine();
    void registerObservers();
    void removeObservers();
    void postToMain(void (*handler)(AudioIOv2*, int), int value);
    void showBackgroundNotice(const NSError* categoryError);

    static void SynthParameterChanged(void* context, int index);
    static void SynthPresetLoaded(void* context);
    static void SynthPresetLoading(void* context);

    // Tasks posted to the main queue run only while the host that posted them exists.
    std::shared_ptr<AudioIOv2*> m_pAlive;
    std::atomic<AudioIOv2Delegate*> m_pDelegate{nullptr};
    CPresetNotices m_EditorNotices;
    std::unique_ptr<SynthData> m_pSynthData;
    std::unique_ptr<AudioIOEngineChannel> m_pChannel;
    std::unique_ptr<QXMidi> m_pMidi;
    AudioIOMidiBuffer m_Midi;
    AudioIORenderPath m_RenderPath;
    std::vector<float> m_Input;
    std::atomic<bool> m_bInputReady{false};
    std::unique_ptr<AVAudioEngine> m_pAudioEngine;
    std::shared_ptr<AVAudioSourceNode> m_pSourceNode;
    int m_nPreferredBufferSize = 512;
    int m_nPreferredSampleRate = 44100;
    int m_nActualBufferSize = 0;
    int m_nActualSampleRate = 0;
    std::atomic<bool> m_bPlaying{false};
    // The first start has put the last run's sound in place; no later start loads over the user's.
    bool m_bStartingPresetLoaded = false;
    bool m_bRecording = false;
    ABLLinkRef m_pLink = nullptr;
    double m_fProposedBpm = 120.0;
    double m_fProposedQuantum = 4.0;
    std::vector<NSNotificationCenter::Observer> m_Observers;
    NSNotificationCenter::Observer m_ObserverToken = 0;
    // The titles of the output's alerts shown since it last played (main thread).
    std::vector<std::string> m_OutputAlerts;
};
