// The output bus: readies the host's output list, lending the bus's own buffers where the host gave none.
#pragma once

#include "audiounit/BufferedAudioBus.h"

class BufferedOutputBus : public BufferedAudioBus {
public:
    // For every buffer of the host's list: one channel, frameCount * 4 bytes, the bus's own
    // buffer where the host's pointer is null (a buffer beyond the bus's own stays null), and
    // with zeroFill the samples cleared.
    void prepareOutputBufferList(AudioBufferList* outBufferList, AUAudioFrameCount frameCount, bool zeroFill);
};
