// The transform's butterfly stages four butterflies at a time in AVX2 registers; this file alone is built for AVX2.
#include <immintrin.h>

#include "dsp/oscillators/CFFTProcessor.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

// The base's two-at-a-time lanes, twice as wide: each lane computes the scalar expressions in
// their order (no fused multiply-add), so the bits are the base's.
void CFFTProcessor::ButterflyStageWide(SComplexNumber* data, int s, bool forward) const {
    const __m256 sign = forward ? _mm256_setr_ps(0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f)
                                : _mm256_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f);
    const int groups = 1 << s;
    const int span = m_nLength >> s;
    const int half = span / 2;
    const auto pair = [&](int k) {
        return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&m_pTwiddles[k * groups])));
    };
    for (int g = 0; g < groups; ++g) {
        float* x = &data[g * span].re;
        float* y = x + 2 * half;
        for (int k = 0; k < half; k += 4) {
            const __m256 a = _mm256_loadu_ps(x + 2 * k);
            const __m256 b = _mm256_loadu_ps(y + 2 * k);
            // The four twiddles, every groups-th of the table.
            const __m128 low = _mm_movelh_ps(pair(k), pair(k + 1));
            const __m128 high = _mm_movelh_ps(pair(k + 2), pair(k + 3));
            const __m256 w = _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
            const __m256 c = _mm256_moveldup_ps(w);
            const __m256 si = _mm256_xor_ps(_mm256_movehdup_ps(w), sign);
            const __m256 d = _mm256_sub_ps(a, b);
            const __m256 swapped = _mm256_permute_ps(d, _MM_SHUFFLE(2, 3, 0, 1));
            _mm256_storeu_ps(x + 2 * k, _mm256_add_ps(a, b));
            _mm256_storeu_ps(y + 2 * k, _mm256_add_ps(_mm256_mul_ps(d, c), _mm256_mul_ps(swapped, si)));
        }
    }
}
