// The input bus of an effect: pulls the host's input into the bus's own buffer.
#pragma once

#include "audiounit/BufferedAudioBus.h"
#include "platform/audiotoolbox/AUHostBlocks.h"

class BufferedInputBus : public BufferedAudioBus {
public:
    // Points the lent list at the bus's own buffers again (the host may have replaced them).
    void prepareInputBufferList();
    // kAudioUnitErr_NoConnection without a pull block (or before allocation); otherwise what
    // the pull block returns for the lent list. Allocates nothing.
    AUAudioUnitStatus pullInput(AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp,
                                AUAudioFrameCount frameCount, NSInteger inputBusNumber,
                                const AURenderPullInputBlock* pullInputBlock);
};
