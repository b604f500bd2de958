// What the editor needs of the audio side it sits on: the engine, the channel and its preset,
// the host's parameter path and the MIDI log. The Audio Unit answers it in the extension, the
// app's audio host in the app.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "library/SLibraryServices.h"

class CChunkInstance;
class CComplexMidiSynthPreset;
class CChannelInterface;
class CEngineInterface;

// A record of the preset library as a load needs it, copied on the main thread: the record's own
// file, or its entry of a bank file (then name is the entry's name).
struct SPresetRecordLoad {
    std::string name, path, bankFile;
    // The loaded preset takes the record's name.
    bool setName = false;
};

class CEditorHost {
public:
    virtual ~CEditorHost() = default;

    virtual CComplexMidiSynthPreset* getPreset() const = 0;
    virtual CEngineInterface* getEngine() const = 0;
    virtual CChannelInterface* getSynth() const = 0;
    // The editor's change of parameter i (internal index) to v: the preset, and the host's
    // parameter where the host sees one.
    virtual void setParameter(int index, float value) = 0;
    // The MIDI received since the last call, as text; reading empties the log.
    virtual std::string getMidiLog() = 0;
    // One message played on the editor goes into the MIDI log; the log may be written by the
    // render thread at the same time.
    virtual void logMidiMessage(uint32_t /*status*/, uint32_t /*data1*/, uint32_t /*data2*/, uint32_t /*timeStamp*/) {}
    // Loads a record into the channel on the global queue, then calls finished(result) on that
    // queue (0: loaded). The preset posts its notices while it loads (to the main queue, or to the
    // unit's board, which the editor takes before it shows a load of its own), so a completion
    // that finished posts to the main queue finds them.
    void loadPresetRecord(const SPresetRecordLoad& load, std::function<void(int)> finished);
    // Loads the partial preset at path onto the group of the channel's preset in the same way,
    // then calls finished(result) on that queue (1: applied; 0: nothing changed, the file reads
    // as no partial preset of the group).
    void loadPartialPreset(const std::string& path, CChunkInstance* group, std::function<void(int)> finished);
    // The services of the library that the owner of the engine the host plays holds.
    virtual SLibraryServices getServices() const = 0;

protected:
    // What a load holds while it runs, so that the channel outlives it (the Audio Unit).
    virtual std::shared_ptr<const void> channelOwner() const { return nullptr; }

private:
    // Runs load on the global queue, the channel's owner held, then finished with its result.
    void runLoad(std::function<int()> load, std::function<void(int)> finished);
};
