// The library's services of a running engine: the preset library, the web service, the product
// catalogue and the waveform manager, each null until the start-up makes it. Their owner is the
// engine's library (CLibraryServices); the editor and the hosts are handed this record.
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
