// What the editor needs of the audio side it sits on: the engine, the channel and its preset,
// the host's parameter path and the MIDI log. The Audio Unit answers it in the extension, the
// app's audio host in the app.
#pragma once

#include <string>

class CComplexMidiSynthPreset;
class CMidiChannel;
class CMidiSynthEngine;

class CEditorHost {
public:
    virtual ~CEditorHost() = default;

    virtual CComplexMidiSynthPreset* getPreset() const = 0;
    virtual CMidiSynthEngine* getEngine() const = 0;
    virtual CMidiChannel* getSynth() const = 0;
    // The editor's change of parameter i (internal index) to v: the preset, and the host's
    // parameter where the host sees one.
    virtual void setParameter(int index, float value) = 0;
    // The MIDI received since the last call, as text; reading empties the log.
    virtual std::string getMidiLog() = 0;
};
