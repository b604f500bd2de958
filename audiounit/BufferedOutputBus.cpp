// The output bus: readies the host's output list, lending the bus's own buffers where the host gave
// none.
#include "audiounit/BufferedOutputBus.h"

#include <cstring>

void BufferedOutputBus::prepareOutputBufferList(AudioBufferList* outBufferList, AUAudioFrameCount frameCount,
                                                bool zeroFill) {
    if (outBufferList == nullptr) return;
    const uint32_t own = originalAudioBufferList != nullptr ? originalAudioBufferList->mNumberBuffers : 0;
    const uint32_t byteSize = frameCount * 4;
    for (uint32_t i = 0; i < outBufferList->mNumberBuffers; ++i) {
        AudioBuffer& buffer = outBufferList->mBuffers[i];
        buffer.mNumberChannels = i < own ? originalAudioBufferList->mBuffers[i].mNumberChannels : 1;
        buffer.mDataByteSize = byteSize;
        if (buffer.mData == nullptr && i < own) buffer.mData = originalAudioBufferList->mBuffers[i].mData;
        if (zeroFill && buffer.mData != nullptr) std::memset(buffer.mData, 0, byteSize);
    }
}
