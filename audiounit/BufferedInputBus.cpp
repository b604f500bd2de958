// The input bus of an effect: pulls the host's input into the bus's own buffer.
#include "audiounit/BufferedInputBus.h"

void BufferedInputBus::prepareInputBufferList() {
    if (originalAudioBufferList == nullptr || mutableAudioBufferList == nullptr) return;
    const uint32_t count = originalAudioBufferList->mNumberBuffers;
    mutableAudioBufferList->mNumberBuffers = count;
    for (uint32_t i = 0; i < count; ++i) {
        mutableAudioBufferList->mBuffers[i].mNumberChannels = originalAudioBufferList->mBuffers[i].mNumberChannels;
        mutableAudioBufferList->mBuffers[i].mData = originalAudioBufferList->mBuffers[i].mData;
        // Four bytes a frame in each buffer: a maxFrames of 512 gives 2048. The size follows
        // maxFrames, not the frameCount of the current pull, so a shorter pull still offers the
        // full size.
        mutableAudioBufferList->mBuffers[i].mDataByteSize = maxFrames * 4;
    }
}

AUAudioUnitStatus BufferedInputBus::pullInput(AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp,
                                              AUAudioFrameCount frameCount, NSInteger inputBusNumber,
                                              const AURenderPullInputBlock* pullInputBlock) {
    if (pullInputBlock == nullptr || !*pullInputBlock || mutableAudioBufferList == nullptr)
        return kAudioUnitErr_NoConnection;
    // Needed before each pull: the block is lent the same list every time, so pointers or sizes
    // written into it during one pull would otherwise carry over to the next.
    prepareInputBufferList();
    return (*pullInputBlock)(actionFlags, timestamp, frameCount, inputBusNumber, mutableAudioBufferList);
}
