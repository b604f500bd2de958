// One 64-byte slot of a message queue: type, ready flag and the payload of every message type.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "foundation/SMidiMessage.h"

class CMidiChannel;
class CWebService;

// Message types. 1 to 8 are controller notices (entry n-1 of the channel's stored
// controller/value pairs); 10 is unused; 17 and 18 have no writer.
enum eUIMessage : int32_t {
    eUIMessageController1 = 1,
    eUIMessageController2 = 2,
    eUIMessageController3 = 3,
    eUIMessageController4 = 4,
    eUIMessageController5 = 5,
    eUIMessageController6 = 6,
    eUIMessageController7 = 7,
    eUIMessageController8 = 8,
    eUIMessageParameterUpdate = 9,
    eUIMessageMidi = 11,
    eUIMessageProgramChange = 12,
    eUIMessageDownloadFile = 13,
    eUIMessageUploadFile = 14,
    eUIMessageDeleteFile = 15,
    eUIMessageTransferFinished = 16,
    eUIMessageNone = 17,
    eUIMessageQuitWorker = 18,
    // 19 is the bare job that saves the global MIDI mappings (CWorkerJobHandlers.h).
    eUIMessageLoadWaveResource = 20,
    eUIMessageEffectMemory = 21,
};

// Defined with the web service; carried as 32-bit values.
enum eTransferStatus : int32_t;
enum eTransferType : int32_t;

// Called by the worker with its context when a transfer job is done.
typedef void (*TransferCompletionCallback)(void* context);

// Type 9.
struct SParameterUpdatePayload {
    int32_t parameterIndex;
    float value;  // normalised 0 to 1
};

// Type 12.
struct SProgramChangePayload {
    CMidiChannel* channel;
    int16_t bank;
    int16_t program;
    // The channel's number for the change among those it took (0: none), which tells its load
    // whether a later one asked of the channel has taken its place.
    uint32_t change;
};

// Type 20: a waveform (kind 6) or wavetable (kind 8) chosen outside a preset load, to be
// loaded by the engine's worker.
struct SWaveResourcePayload {
    int32_t kind;
    int32_t index;
};

// Type 21: the delay memory a channel's render asks for, made (and what it let go freed) by the
// engine's worker.
struct SEffectMemoryPayload {
    CMidiChannel* channel;
};

// Type 13. The strings are owned copies, freed by the worker after the job.
struct SDownloadFilePayload {
    CWebService* webService;
    char* remoteAddress;
    char* localPath;
    char* accessToken;  // or null
    TransferCompletionCallback callback;
    void* context;
};

// Type 14.
struct SUploadFilePayload {
    CWebService* webService;
    char* remoteAddress;
    char* localPath;
    char* accessToken;  // or null
    int64_t size;
    TransferCompletionCallback callback;
    void* context;
};

// Type 15.
struct SDeleteFilePayload {
    CWebService* webService;
    char* path;
    char* accessToken;  // or null
    TransferCompletionCallback callback;
    void* context;
};

// Type 16. The first path is the local file; both are owned copies (or null) that the
// editor takes over.
struct STransferFinishedPayload {
    char* firstPath;
    char* secondPath;
    int32_t status;  // eTransferStatus
    int32_t type;    // eTransferType
};

struct alignas(8) SMessageQueueSlot {
    int32_t type;
    // 1 while the slot holds a message the reader has not taken. Stored with release
    // ordering after the payload, loaded with acquire ordering before it.
    std::atomic<uint8_t> ready;
    uint8_t spare[3];
    union {
        uint8_t bytes[56];
        SParameterUpdatePayload parameterUpdate;
        SMidiMessage midi;  // type 11
        SProgramChangePayload programChange;
        SWaveResourcePayload waveResource;
        SEffectMemoryPayload effectMemory;
        SDownloadFilePayload downloadFile;
        SUploadFilePayload uploadFile;
        SDeleteFilePayload deleteFile;
        STransferFinishedPayload transferFinished;
    } payload;
};

static_assert(sizeof(std::atomic<uint8_t>) == 1 && std::atomic<uint8_t>::is_always_lock_free);
static_assert(sizeof(SMessageQueueSlot) == 64, "a slot is 64 bytes");
static_assert(offsetof(SMessageQueueSlot, ready) == 4 && offsetof(SMessageQueueSlot, payload) == 8,
              "type at byte 0, ready flag at byte 4, payload from byte 8");
static_assert(sizeof(SUploadFilePayload) == 56, "the largest payload fills the slot");
