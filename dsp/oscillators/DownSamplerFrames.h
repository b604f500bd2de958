// The down-sampler's last step of an output frame, shared by its base and its AVX2 form.
#pragma once

#include "dsp/common/Simd.h"

namespace downsampling {

// A frame's four lanes of products on each side, summed pairwise into its output samples.
inline void FinishFrame(F4 left, F4 right, float* outLeft, float* outRight) {
    alignas(16) float x[4], y[4];
    left.Store(x);
    right.Store(y);
    *outLeft = (x[0] + x[1]) + (x[2] + x[3]);
    *outRight = (y[0] + y[1]) + (y[2] + y[3]);
}

}  // namespace downsampling
