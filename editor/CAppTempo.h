// The app's tempo: the box and label that show and take it, the channel it is handed to, and the
// tempos that Link and MIDI beat clock bring.
#pragma once

class IEditorContext;

class CAppTempo {
public:
    explicit CAppTempo(IEditorContext& context) : _context(context) {}
    CAppTempo(const CAppTempo&) = delete;
    CAppTempo& operator=(const CAppTempo&) = delete;

    double tempo() const { return _tempo; }
    // The tempo the engine starts with, also the last one handed over by the beat clock.
    void start(double bpm) { _tempo = _lastHandedTempo = bpm; }
    // The box disabled while Link or an inter-app host leads, showing the tempo with the label.
    void updateTextbox(bool interAppConnected);
    // The box's tempo taken and handed to the channel.
    void textboxChanged();
    // Tempo from Link (main queue): a change of more than 0.1 BPM is taken over.
    void updateSessionTempo(double bpm);
    // Tempo from MIDI beat clock, on the calling thread: false for one above 240 BPM or the one
    // handed over last; else it is the one handed over, for takeClockTempo on the main thread.
    bool handOver(double bpm);
    // Main thread: a handed-over tempo that differs from the shown one is taken over.
    void takeClockTempo(double bpm, bool interAppConnected);

private:
    // The tempo to the channel: song position -1, 4/4.
    void setChannelTempo(double bpm);
    void showInLabel();

    IEditorContext& _context;
    double _tempo = 120.0;
    // The beat-clock tempo last handed to the main thread (touched by the calling thread alone).
    double _lastHandedTempo = 0.0;
};
