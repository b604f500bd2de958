// The stereo LFO an insert effect sweeps with: one left/right pair of values per block. The
// layer's effect chain makes it (it reads the channel's tempo and modulators) and the effect owns it.
#pragma once

struct SLFOChunk;

class IEffectLFO {
public:
    virtual ~IEffectLFO() = default;
    // Binds the block, clears its off flag and sets its depth to full depth.
    virtual void SetChunk(SLFOChunk* chunk) = 0;
    virtual void SetSamplingRate(long rate) = 0;
    virtual void SetPlaybackBufferSize(short frames) = 0;
    virtual void Reset() = 0;
    // out[0] left, out[1] right; the phases advance by one block.
    virtual void ReSampleStereo(float* out) = 0;
    // Advances the phases by one block without output.
    virtual void ReSampleStereo() = 0;
};
