// The pass-through of a bypassed stereo effect: the input copied to the output unchanged.
#pragma once

#include <cstddef>
#include <cstring>

inline void CopyStereo(const float* inL, const float* inR, float* outL, float* outR, int frames) {
    std::memcpy(outL, inL, sizeof(float) * static_cast<size_t>(frames));
    std::memcpy(outR, inR, sizeof(float) * static_cast<size_t>(frames));
}
