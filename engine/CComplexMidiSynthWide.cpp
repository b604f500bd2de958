// The graph's output under its gain ramp into the layer's mix, eight frames a vector; this file alone is built for AVX2.
#include <immintrin.h>

#include "engine/CComplexMidiSynth.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

namespace {

// Each lane does the base's arithmetic for its frame: the gain start + step * i, its products
// with the frame's left and right, their sums with the mix and the frame's l * l + r * r; those
// join the sum one frame after the other, as in the base.
template <bool kMeasure>
float MixFrames(const float* out, float* mixLeft, float* mixRight, int tick, float start, float step, bool add) {
    const __m256 first = _mm256_set1_ps(start);
    const __m256 slope = _mm256_set1_ps(step);
    // Each lane's frame number as a float, stepped on by 8 a vector: exact, as the frame
    // numbers stay far below 2^24.
    __m256 index = _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
    const __m256 eight = _mm256_set1_ps(8.0f);
    float sum = 0.0f;
    int i = 0;
    for (; i + 8 <= tick; i += 8, index = _mm256_add_ps(index, eight)) {
        const __m256 g = _mm256_add_ps(first, _mm256_mul_ps(slope, index));
        // Frames 0 to 3 and 4 to 7, left and right alternating; the shuffle gathers the lefts
        // (rights) as frames 0 1 4 5 | 2 3 6 7, the permute puts them in order.
        const __m256 a = _mm256_loadu_ps(out + 2 * i);
        const __m256 b = _mm256_loadu_ps(out + 2 * i + 8);
        const __m256 lefts = _mm256_castpd_ps(_mm256_permute4x64_pd(
            _mm256_castps_pd(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))), _MM_SHUFFLE(3, 1, 2, 0)));
        const __m256 rights = _mm256_castpd_ps(_mm256_permute4x64_pd(
            _mm256_castps_pd(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))), _MM_SHUFFLE(3, 1, 2, 0)));
        const __m256 l = _mm256_mul_ps(g, lefts);
        const __m256 r = _mm256_mul_ps(g, rights);
        if (add) {
            _mm256_storeu_ps(mixLeft + i, _mm256_add_ps(_mm256_loadu_ps(mixLeft + i), l));
            _mm256_storeu_ps(mixRight + i, _mm256_add_ps(_mm256_loadu_ps(mixRight + i), r));
        } else {
            _mm256_storeu_ps(mixLeft + i, l);
            _mm256_storeu_ps(mixRight + i, r);
        }
        if constexpr (kMeasure) {
            alignas(32) float squares[8];
            _mm256_store_ps(squares, _mm256_add_ps(_mm256_mul_ps(l, l), _mm256_mul_ps(r, r)));
            for (const float q : squares) sum += q;
        }
    }
    if (i == tick) return sum;
    return CComplexMidiSynth::MixOutput(out, mixLeft, mixRight, i, tick, start, step, add, kMeasure, sum);
}

}  // namespace

float CComplexMidiSynth::MixOutputWide(const float* out, float* mixLeft, float* mixRight, int tick, float start,
                                       float step, bool add, bool measure) {
    return measure ? MixFrames<true>(out, mixLeft, mixRight, tick, start, step, add)
                   : MixFrames<false>(out, mixLeft, mixRight, tick, start, step, add);
}
