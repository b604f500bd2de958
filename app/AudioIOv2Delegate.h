// What the app's audio host tells the editor controller: alerts, the preset's load notices, tempo from beat clock, program changes and note ticks.
#pragma once

#include <cstdint>
#include <string>

// Every method has a harmless default, so the editor overrides only what it shows.
class AudioIOv2Delegate {
public:
    virtual ~AudioIOv2Delegate() = default;
    // displaySimpleAlert:Message: (called on the thread that failed; the editor presents it on the
    // main thread).
    virtual void displaySimpleAlert(const std::string& /*title*/, const std::string& /*message*/) {}
    // The alert of that title shown before is over: it goes unanswered (main thread).
    virtual void dismissSimpleAlert(const std::string& /*title*/) {}
    // On the main thread, through the main queue (the parameters' notices wait on the host's
    // board, AudioIOv2::editorNotices).
    virtual void synthPresetLoaded() {}
    virtual void synthPresetLoading() {}
    // On the audio thread, once per call while beat clock is on: takes the value and nothing more.
    virtual void tempoChanged(double /*bpm*/) {}
    // On the MIDI receive thread.
    virtual void midiProgChange(uint8_t /*program*/) {}
    virtual void resetTick() {}
};
