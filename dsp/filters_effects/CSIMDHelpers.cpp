// Block copy and gain-ramped mix routines for stereo buffers.
#include "dsp/filters_effects/CSIMDHelpers.h"

#include <cstring>

// Copies stereo blocks and mixes them under a linear gain ramp, keeping no state between calls and
// leaving the outputs alone when count is zero or negative.
void CSIMDHelpers::CopyMemorySIMD(float* srcL, float* srcR, float* dstL, float* dstR, int count) {
    if (count <= 0) {
        return;
    }
    std::memmove(dstL, srcL, sizeof(float) * static_cast<size_t>(count));
    std::memmove(dstR, srcR, sizeof(float) * static_cast<size_t>(count));
}

void CSIMDHelpers::MixInputsIntoOutput(const float* inL, const float* inR, float gainStart, float gainEnd, float* outL,
                                       float* outR, int count, bool add, int first) {
    if (count <= 0) {
        return;
    }
    // The ramp stops one step short of gainEnd, so a next block starting there continues evenly: 0
    // to 1 over four frames gives 0, 0.25, 0.5, 0.75.
    const float step = (gainEnd - gainStart) / static_cast<float>(count);
    const int frames = count & ~3;
    if (add) {
        for (int k = first; k < frames; ++k) {
            // Working the gain out from k keeps it right when first skips frames.
            const float g = gainStart + static_cast<float>(k) * step;
            outL[k] += g * inL[k];
            outR[k] += g * inR[k];
        }
    } else {
        for (int k = first; k < frames; ++k) {
            const float g = gainStart + static_cast<float>(k) * step;
            outL[k] = g * inL[k];
            outR[k] = g * inR[k];
        }
    }
}
