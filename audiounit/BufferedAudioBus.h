// A bus of the unit with its own PCM buffer, allocated with the render resources.
#pragma once

#include <memory>

#include "platform/audiotoolbox/AUAudioUnitBus.h"
#include "platform/audiotoolbox/AVAudioPCMBuffer.h"

class BufferedAudioBus {
public:
    BufferedAudioBus() = default;
    BufferedAudioBus(const BufferedAudioBus&) = delete;
    BufferedAudioBus& operator=(const BufferedAudioBus&) = delete;

    // Creates the bus on the format with the given maximum channel count.
    void init(std::shared_ptr<AVAudioFormat> format, AVAudioChannelCount maxChannels);
    // A PCM buffer of that many frames on the bus's current format.
    void allocateRenderResources(AUAudioFrameCount maxFrames);
    void deallocateRenderResources();

    std::shared_ptr<AUAudioUnitBus> bus;
    AUAudioFrameCount maxFrames = 0;
    std::shared_ptr<AVAudioPCMBuffer> pcmBuffer;
    int channels = 0;
    const AudioBufferList* originalAudioBufferList = nullptr;
    AudioBufferList* mutableAudioBufferList = nullptr;
};
