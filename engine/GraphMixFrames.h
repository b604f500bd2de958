// The graph's output under its gain ramp into the layer's mix, a vector of frames at a time, written once over the lane types.
#pragma once

#include "dsp/common/Simd.h"
#include "engine/CComplexMidiSynth.h"

// Internal linkage on purpose: each file that includes this compiles its own copy for its own
// instruction set.
namespace {

// CComplexMidiSynth::MixOutput over the whole tick from a sum of 0, V::kLanes frames a vector.
// Each lane does the base's arithmetic for its frame: the gain start + step * i, its products
// with the frame's left and right, their sums with the mix and the frame's l * l + r * r; those
// join the sum one frame after the other, as in the base. The frames past the last whole vector
// take the base's own loop.
template <class V, bool kMeasure>
float MixFrames(const float* out, float* mixLeft, float* mixRight, int tick, float start, float step, bool add) {
    constexpr int W = V::kLanes;
    // Each lane's frame number as a float, stepped on by W a vector: exact, as the frame numbers
    // stay far below 2^24.
    alignas(64) static constexpr float kCounting[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    static_assert(W <= 16);
    const V first(start), slope(step), width(static_cast<float>(W));
    V index = V::Lanes(kCounting);
    float sum = 0.0f;
    int i = 0;
    for (; i + W <= tick; i += W, index += width) {
        const V g = first + slope * index;
        V lefts, rights;
        LoadStereo(out + 2 * i, lefts, rights);
        const V l = g * lefts;
        const V r = g * rights;
        if (add) {
            (V::Lanes(mixLeft + i) + l).Store(mixLeft + i);
            (V::Lanes(mixRight + i) + r).Store(mixRight + i);
        } else {
            l.Store(mixLeft + i);
            r.Store(mixRight + i);
        }
        if constexpr (kMeasure) {
            alignas(64) float squares[W];
            (l * l + r * r).Store(squares);
            for (const float q : squares) sum += q;
        }
    }
    if (i == tick) return sum;
    return CComplexMidiSynth::MixOutput(out, mixLeft, mixRight, i, tick, start, step, add, kMeasure, sum);
}

// MixFrames in vectors of V, measured or not.
template <class V>
float MixFrames(const float* out, float* mixLeft, float* mixRight, int tick, float start, float step, bool add,
                bool measure) {
    return measure ? MixFrames<V, true>(out, mixLeft, mixRight, tick, start, step, add)
                   : MixFrames<V, false>(out, mixLeft, mixRight, tick, start, step, add);
}

}  // namespace
