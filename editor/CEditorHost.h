// What the editor needs of the audio side it sits on: the engine, the channel and its preset,
// the host's parameter path and the MIDI log. The Audio Unit answers it in the extension, the
// app's audio host in the app.
#pragma once

#include <cstdint>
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
    // One message played on the editor goes into the MIDI log; the log may be written by the
    // render thread at the same time.
    virtual void logMidiMessage(uint32_t /*status*/, uint32_t /*data1*/, uint32_t /*data2*/, uint32_t /*timeStamp*/) {}
};
