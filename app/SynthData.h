// The record through which the app's audio host reaches the engine: the library's services it runs with, the engine, its preset library, the host's channel and that channel's live preset; made and destroyed here.
#pragma once

#include <memory>

class CLibraryServices;
class CMidiSynthEngine;
class CPresetManager;
class CMidiChannel;
class CComplexMidiSynthPreset;

struct SynthData {
    // The library the engine runs with; the app owns it with the engine.
    std::shared_ptr<CLibraryServices> library;
    CMidiSynthEngine* synthEngine = nullptr;
    CPresetManager* presetManager = nullptr;
    CMidiChannel* midiChannel = nullptr;
    CComplexMidiSynthPreset* synthPreset = nullptr;
};

// The engine (its start-up on the first call of the process), a new channel and its preset
// reset to the parameter defaults. Without parameter definitions there is no channel.
SynthData* CreateSynthData(SynthData* data);
// Removes the channel, then deletes the engine whatever its count of GetInstance calls.
void DestroySynthData(SynthData* data);
