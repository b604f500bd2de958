// The cycle resampler's sums eight outputs at a time, one AVX2 lane an output; this file alone is built for AVX2.
#include "dsp/oscillators/CReSampler.h"
#include "dsp/oscillators/ReSamplerSums.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

int32_t CReSampler::SumEights(const float* input, float* output, int64_t length, int32_t outLength, int32_t stride,
                              const float* table, int32_t taps, int64_t step, int64_t end, int64_t& position) {
    return resampling::SumOutputs<F8>(input, output, length, outLength, stride, table, taps, step, end, position);
}
