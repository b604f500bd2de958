// The record through which the app's audio host reaches the engine: the engine, its preset library,
// the host's channel and that channel's live preset; made and destroyed here.
#include "app/SynthData.h"

#include "engine/CMidiChannel.h"
#include "engine/CMidiSynthEngine.h"
#include "library/CLibraryServices.h"

SynthData* CreateSynthData(SynthData* data) {
    data->library = CLibraryServices::Start(static_cast<eHostTypes>(0), 1, 0, static_cast<ePlatformTypes>(0), 44100);
    data->synthEngine = CMidiSynthEngine::m_pInstance;
    data->presetManager = data->library != nullptr ? data->library->Services().presets : nullptr;
    data->midiChannel = data->synthEngine->NewEffect(static_cast<ePluginFormats>(0));
    data->synthPreset = data->midiChannel != nullptr ? data->midiChannel->GetPreset() : nullptr;
    if (data->midiChannel != nullptr) data->midiChannel->ResetPresetToParameterDefaults();
    return data;
}

void DestroySynthData(SynthData* data) {
    if (data->synthEngine != nullptr && data->midiChannel != nullptr) {
        // The channel's voices hold the managers' resources: it goes before the engine.
        data->synthEngine->RemoveMidiChannel(data->midiChannel);
    }
    if (data->synthEngine != nullptr) CMidiSynthEngine::ReleaseInstance();
    data->synthEngine = nullptr;
    data->library.reset();
    data->presetManager = nullptr;
    data->midiChannel = nullptr;
    data->synthPreset = nullptr;
}
