// What the app's build of the editor asks of the app's audio and MIDI host beyond the shared
// seam: the audio settings and the start of audio, the MIDI inputs, Link and its screens, and the
// preset's notices that the host forwards.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/CEditorHost.h"

class CPresetNotices;
class IEditorController;
class UIViewController;

class CStandaloneHost : public CEditorHost {
public:
    // One system MIDI source as the input list shows it.
    struct SMidiSource {
        std::string name;
        bool enabled = false;
    };

    // ---- Audio ----
    virtual void setBackgroundAudioEnabled(bool enabled) = 0;
    virtual void setRecordingAudioEnabled(bool enabled) = 0;
    virtual void setPreferredSampleRate(int hertz) = 0;
    virtual void setPreferredBufferSize(int frames) = 0;
    // The rate the running output plays at (a JACK server's own, say); 0 while none runs.
    virtual int sampleRateInUse() const = 0;
    // The buffer the running output plays in (a JACK server's period, say); 0 while none runs.
    virtual int bufferSizeInUse() const = 0;
    // Starts audio; this also loads the last-used preset.
    virtual bool start() = 0;

    // ---- MIDI ----
    virtual void setEnabledSourceNames(const std::string& names) = 0;
    // The sources the user switched off ("A%B%"); every other source plays once it is set.
    virtual void setDisabledSourceNames(const std::string& names) = 0;
    // 0 to 15 one channel, 16 or more every channel.
    virtual void setInputChannelNumber(int channel) = 0;
    // True when the number of MIDI sources differs from the number seen at the previous call.
    virtual bool getSourcesChanged() = 0;
    virtual std::vector<SMidiSource> midiSources() const = 0;

    // ---- Link ----
    virtual bool isLinkEnabled() const = 0;
    // The session's tempo (the last one Link reported).
    virtual double bpm() const = 0;
    // The tempo to propose to the session.
    virtual void setBpm(double bpm) = 0;
    // Link calls this with the session tempo, on the main queue.
    virtual void setSessionTempoCallback(std::function<void(double)> callback) = 0;
    // Link's settings screen: one for the whole run.
    virtual std::shared_ptr<UIViewController> linkSettingsScreen() = 0;
    // A new screen of the system's Bluetooth MIDI devices.
    virtual std::shared_ptr<UIViewController> makeBluetoothMidiScreen() = 0;

    // ---- Preset notices ----
    // The board the host's preset posts its parameter notices to, from any thread (the render's
    // too), which the editor takes on its main thread; it lives as long as the host.
    virtual CPresetNotices& presetNotices() = 0;

    // ---- News ----
    // The received notifications as the news list shows them ("Title. Body"), oldest first.
    virtual std::vector<std::string> notificationHistory() const = 0;
};

// Makes the app's host for the controller, which becomes its delegate: the host sends the
// controller its alerts, preset notices and beat-clock tempo.
using StandaloneHostFactory = std::function<std::unique_ptr<CStandaloneHost>(IEditorController& controller)>;
