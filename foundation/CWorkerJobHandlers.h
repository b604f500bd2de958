// The operations of the engine and the web service that worker jobs and transfer writers call.
#pragma once

#include <cstdint>

#include "foundation/SMessageQueueSlot.h"

class CMidiChannel;
class CWaveTableManager;
class CWebService;

// A bare job for the engine's worker: save the global MIDI mappings and the configuration. MIDI
// learn completes on the render thread, which must not write files, so it posts this instead.
constexpr eUIMessage eUIMessageSaveGlobalMidiMappings = static_cast<eUIMessage>(19);

// Registered by the engine at start-up, before its worker starts. A null entry is skipped.
struct SEngineJobHandlers {
    // The engine's count of GetInstance calls (CMidiSynthEngine::m_nReferences).
    int (*pGetEngineReferences)();
    void (*pUnloadReleasedWavetables)(CWaveTableManager* manager);
    void (*pUnloadReleasedWavesequences)(CWaveTableManager* manager);
    // CMidiChannel::LoadPostedProgramChange(bank, program, change): the program change posted by
    // the render thread, resolved against the MIDI bank and loaded to completion on the worker.
    void (*pLoadPreset)(CMidiChannel* channel, short bank, short program, uint32_t change);
    // CMidiSynthEngine::SaveGlobalMidiMappings and SaveConfig, run on the worker.
    void (*pSaveGlobalMidiMappings)();
    // Loads a waveform (kind 6) or wavetable (kind 8) chosen outside a preset load, without
    // keeping a reference of its own: whoever chose it holds one.
    void (*pLoadWaveResource)(CWaveTableManager* manager, int kind, int index);
    // CMidiChannel::MakeEffectMemory: the delay memory the channel's render asked for, made, and
    // what it let go freed.
    void (*pMakeEffectMemory)(CMidiChannel* channel);
};

// Registered by the web service before it starts its worker. A null entry is skipped.
struct SWebServiceJobHandlers {
    void (*pDownloadFile)(CWebService* service, const char* remoteAddress, const char* localPath,
                          const char* accessToken);
    void (*pUploadFile)(CWebService* service, const char* localPath, int64_t size, const char* remoteAddress,
                        const char* accessToken);
    void (*pDeleteRemoteFile)(CWebService* service, const char* path, const char* accessToken);
    void (*pIncreaseNumberOfFilesInTransferQueue)(CWebService* service);
    void (*pDecreaseNumberOfFilesInTransferQueue)(CWebService* service);
};

// Process-wide, because every worker runs every kind of job whatever object owns it. The
// tables are the caller's and must outlive every worker and queue (a static table is meant).
// Registration may happen while workers run: the pointers are published atomically.
class CWorkerJobHandlers {
public:
    static void SetEngineHandlers(const SEngineJobHandlers* handlers);
    static const SEngineJobHandlers* GetEngineHandlers();
    static void SetWebServiceHandlers(const SWebServiceJobHandlers* handlers);
    static const SWebServiceJobHandlers* GetWebServiceHandlers();
};
