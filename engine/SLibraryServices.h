// The library's services a running engine holds: the preset library, the web service, the product
// catalogue and the waveform manager, each null until the start-up makes it.
#pragma once

class CPresetManager;
class CProductMetadata;
class CWaveTableManager;
class CWebService;

struct SLibraryServices {
    CPresetManager* presets = nullptr;
    CWebService* webService = nullptr;
    CProductMetadata* catalogue = nullptr;
    CWaveTableManager* waveforms = nullptr;
};
