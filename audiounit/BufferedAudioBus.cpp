// A bus of the unit with its own PCM buffer, allocated with the render resources.
#include "audiounit/BufferedAudioBus.h"

// Drops the earlier buffer and both list pointers, so a repeated init leaves nothing allocated
// until allocateRenderResources runs again.
void BufferedAudioBus::init(std::shared_ptr<AVAudioFormat> format, AVAudioChannelCount maxChannels) {
    maxFrames = 0;
    pcmBuffer.reset();
    originalAudioBufferList = nullptr;
    mutableAudioBufferList = nullptr;
    bus = AUAudioUnitBus::initWithFormat(std::move(format), nullptr);
    if (bus) bus->setMaximumChannelCount(maxChannels);
    channels = static_cast<int>(maxChannels);
}

void BufferedAudioBus::allocateRenderResources(AUAudioFrameCount frames) {
    maxFrames = frames;
    pcmBuffer = bus ? AVAudioPCMBuffer::initWithPCMFormat(bus->format(), maxFrames) : nullptr;
    // Null when there is no bus or no buffer; pullInput then answers kAudioUnitErr_NoConnection.
    originalAudioBufferList = pcmBuffer ? pcmBuffer->audioBufferList() : nullptr;
    mutableAudioBufferList = pcmBuffer ? pcmBuffer->mutableAudioBufferList() : nullptr;
}

// The bus, channels and maxFrames stay, so allocateRenderResources can follow without another
// init.
void BufferedAudioBus::deallocateRenderResources() {
    pcmBuffer.reset();
    originalAudioBufferList = nullptr;
    mutableAudioBufferList = nullptr;
}
