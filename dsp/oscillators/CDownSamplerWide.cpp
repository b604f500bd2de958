// The down-sampler's four-frame sums two frames to an AVX2 register; this file alone is built for AVX2.
#include "dsp/oscillators/CDownSampler.h"
#include "dsp/oscillators/DownSamplerFrames.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

void CDownSampler::SumFourFramesWide(const float* c, const float* left, const float* right, int ratio, int taps,
                                     float* outLeft, float* outRight) {
    downsampling::SumFourFrames<F8>(c, left, right, ratio, taps, outLeft, outRight);
}
