// The pass-through of a bypassed stereo effect: the input copied to the output unchanged.
#pragma once

#include <cstddef>
#include <cstring>

inline void CopyStereo(const float* inL, const float* inR, float* outL, float* outR, int frames) {
    std::memcpy(outL, inL, sizeof(float) * static_cast<size_t>(frames));
    std::memcpy(outR, inR, sizeof(float) * static_cast<size_t>(frames));
}

// The start of a block of an LFO-driven effect: the LFO learns the block's length, and while the
// effect is bypassed the LFO still advances (it stays in step) and the input passes unchanged.
// True when the block was passed through.
template <typename Lfo>
inline bool PassBypassedBlock(Lfo& lfo, bool bypassed, const float* inL, const float* inR, float* outL, float* outR,
                              int frames) {
    lfo.SetPlaybackBufferSize(static_cast<short>(frames));
    if (!bypassed) return false;
    lfo.ReSampleStereo();
    CopyStereo(inL, inR, outL, outR, frames);
    return true;
}
