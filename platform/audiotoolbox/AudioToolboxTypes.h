// The scalar types, status codes, component description, time stamp and buffer lists of the Audio Unit interfaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/foundation/OSStatus.h"

using AUAudioUnitStatus = OSStatus;
using AUAudioFrameCount = uint32_t;
using AUAudioChannelCount = uint32_t;
using AVAudioFrameCount = uint32_t;
using AVAudioChannelCount = uint32_t;
using AUParameterAddress = uint64_t;
using AUValue = float;
using AUEventSampleTime = int64_t;
using AudioUnitRenderActionFlags = uint32_t;
using AudioUnitParameterOptions = uint32_t;
using NSInteger = long;

constexpr OSStatus kAudio_ParamError = -50;
constexpr OSStatus kAudioUnitErr_FormatNotSupported = -10868;
constexpr OSStatus kAudioUnitErr_Uninitialized = -10867;
constexpr OSStatus kAudioUnitErr_TooManyFramesToProcess = -10874;
constexpr OSStatus kAudioUnitErr_NoConnection = -10876;
constexpr OSStatus kAudioUnitErr_InvalidParameterValue = -10851;
constexpr OSStatus kAudioComponentErr_InstanceInvalidated = -66749;

constexpr uint32_t MakeComponentCode(const char (&code)[5]) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

constexpr uint32_t kAudioUnitType_MusicDevice = MakeComponentCode("aumu");
constexpr uint32_t kAudioUnitType_MusicEffect = MakeComponentCode("aumf");
constexpr uint32_t kAudioUnitType_Effect = MakeComponentCode("aufx");

// What a host asks the factory for.
struct AudioComponentDescription {
    uint32_t componentType = 0;
    uint32_t componentSubType = 0;
    uint32_t componentManufacturer = 0;
    uint32_t componentFlags = 0;
    uint32_t componentFlagsMask = 0;
};

constexpr uint32_t kAudioTimeStampSampleTimeValid = 1u << 0;
constexpr uint32_t kAudioTimeStampHostTimeValid = 1u << 1;

struct AudioTimeStamp {
    double mSampleTime = 0.0;
    uint64_t mHostTime = 0;
    double mRateScalar = 1.0;
    uint32_t mFlags = kAudioTimeStampSampleTimeValid;
};

// One buffer of a list: for the deinterleaved float format one channel of 4-byte samples.
struct AudioBuffer {
    uint32_t mNumberChannels = 0;
    uint32_t mDataByteSize = 0;
    void* mData = nullptr;
};

// A list of mNumberBuffers buffers stored one after another; lists of more than one buffer
// are allocated with room for the extra entries (AllocateAudioBufferList).
struct AudioBufferList {
    uint32_t mNumberBuffers = 0;
    AudioBuffer mBuffers[1];
};

struct AudioBufferListDeleter {
    void operator()(AudioBufferList* list) const { ::operator delete(static_cast<void*>(list)); }
};
using AudioBufferListPtr = std::unique_ptr<AudioBufferList, AudioBufferListDeleter>;

// A zeroed list with room for the given number of buffers (at least one) and that count set.
inline AudioBufferListPtr AllocateAudioBufferList(uint32_t numberOfBuffers) {
    const uint32_t room = numberOfBuffers > 0 ? numberOfBuffers : 1;
    const size_t bytes = offsetof(AudioBufferList, mBuffers) + sizeof(AudioBuffer) * room;
    void* memory = ::operator new(bytes);
    auto* list = static_cast<AudioBufferList*>(memory);
    list->mNumberBuffers = numberOfBuffers;
    for (uint32_t i = 0; i < room; ++i) list->mBuffers[i] = AudioBuffer{};
    return AudioBufferListPtr(list);
}

// Units of parameters.
enum AudioUnitParameterUnit : uint32_t {
    kAudioUnitParameterUnit_Generic = 0,
    kAudioUnitParameterUnit_Indexed = 1,
    kAudioUnitParameterUnit_Boolean = 2,
    kAudioUnitParameterUnit_Percent = 3,
};

// Flags of parameters.
constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_CanRamp = 1u << 25;
constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_IsReadable = 1u << 30;
constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_IsWritable = 1u << 31;

// Transport flags that a host's transport block reports.
using AUHostTransportStateFlags = uint32_t;
constexpr AUHostTransportStateFlags AUHostTransportStateChanged = 1u << 0;
constexpr AUHostTransportStateFlags AUHostTransportStateMoving = 1u << 1;
constexpr AUHostTransportStateFlags AUHostTransportStateRecording = 1u << 2;
constexpr AUHostTransportStateFlags AUHostTransportStateCycling = 1u << 3;

enum AUAudioUnitBusType : NSInteger {
    AUAudioUnitBusTypeInput = 1,
    AUAudioUnitBusTypeOutput = 2,
};
