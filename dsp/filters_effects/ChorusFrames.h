// The chorus's frames a vector at a time, written once over the vector's width.
#pragma once

#include <cstdint>

#include "dsp/common/CBlockRamp.h"
#include "dsp/common/Simd.h"
#include "dsp/common/SincRingReader.h"

// What a block's frames read: both lines and their mask, each side's delay ramp in 16.16 frames,
// the inputs, the feedback, the kernel table, the five gain ramps (dry, left to left, left to
// right, right to left, right to right) and the outputs.
struct SChorusBlock {
    float* lines[2];
    int mask;
    int32_t start[2], step[2];
    const float* ins[2];
    float feedback;
    const float* sinc;
    CBlockRamp<float>::SSpan ramp[5];
    float* outL;
    float* outR;
};

inline namespace MIROVEL_SIMD_ISA {

// V::kLanes frames from frame k on, a frame in each lane, written from write on: the lines'
// reads, the inputs with the feedback written (a tail that has died away let go before it turns
// denormal) and the outputs, each lane the arithmetic of the frame alone. The reads come before
// the writes, so the newest point they read must lie before write (the shortest delay at least
// V::kLanes + 8 frames), and no frame may wrap the line or write its guard copies.
template <typename V>
inline void ChorusFrames(const SChorusBlock& b, int k, int write) {
    constexpr int kLanes = V::kLanes;
    V d[2];
    for (int side = 0; side < 2; ++side) {
        float* line = b.lines[side];
        // Frame k + j reads at (write + j) x 65536 - (start + (k + j) x step), which in 32-bit
        // arithmetic is the frame before's read plus 65536 - step.
        const uint32_t step = 65536u - static_cast<uint32_t>(b.step[side]);
        const uint32_t position =
            static_cast<uint32_t>(write) * 65536u - static_cast<uint32_t>(b.start[side] + k * b.step[side]);
        const V sum = ReadRingSinc8Steps<16, V>(line, b.mask, position, step, b.sinc);
        const V stored = V::Lanes(b.ins[side] + k) + V(b.feedback) * sum;
        Select(Below(Abs(stored), V(1e-20f)), V(0.0f), stored).Store(line + write);
        d[side] = sum;
    }
    float frames[kLanes];
    for (int j = 0; j < kLanes; ++j) frames[j] = static_cast<float>(k + j);
    const V at = V::Lanes(frames);
    const auto ramped = [&](int g) { return V(b.ramp[g].m_Start) + at * V(b.ramp[g].m_Step); };
    const V dry = ramped(0);
    (dry * V::Lanes(b.ins[0] + k) + ramped(1) * d[0] + ramped(3) * d[1]).Store(b.outL + k);
    (dry * V::Lanes(b.ins[1] + k) + ramped(2) * d[0] + ramped(4) * d[1]).Store(b.outR + k);
}

}  // namespace MIROVEL_SIMD_ISA
