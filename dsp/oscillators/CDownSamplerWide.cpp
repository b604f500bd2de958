// The down-sampler's four-frame sums two frames to an AVX2 register; this file alone is built for AVX2.
#include "dsp/common/Simd.h"
#include "dsp/oscillators/CDownSampler.h"
#include "dsp/oscillators/DownSamplerFrames.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

// Each half of a register holds one frame's four lanes and does the base's products and sums in
// the base's order (no fused multiply-add), so the bits are the base's.
void CDownSampler::SumFourFramesWide(const float* c, const float* left, const float* right, int ratio, int taps,
                                     float* outLeft, float* outRight) {
    F8 l[2] = {F8(0.0f), F8(0.0f)}, r[2] = {F8(0.0f), F8(0.0f)};
    for (int k = 0; k < taps; k += 4) {
        const F8 ck(_mm256_broadcast_ps(reinterpret_cast<const __m128*>(c + k)));
        for (int h = 0; h < 2; ++h) {
            const int first = 2 * h * ratio + k;
            l[h] += ck * F8(_mm256_loadu2_m128(left + first + ratio, left + first));
            r[h] += ck * F8(_mm256_loadu2_m128(right + first + ratio, right + first));
        }
    }
    for (int h = 0; h < 2; ++h) {
        downsampling::FinishFrame(l[h].Low(), r[h].Low(), outLeft + 2 * h, outRight + 2 * h);
        downsampling::FinishFrame(l[h].High(), r[h].High(), outLeft + 2 * h + 1, outRight + 2 * h + 1);
    }
}
