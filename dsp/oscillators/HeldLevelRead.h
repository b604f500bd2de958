// The oscillator's common read, one level held over the block, written once for the SSE2 base and for a file built for AVX2.
#pragma once

#include <cstdint>

#include "dsp/common/Simd.h"
#include "dsp/oscillators/COscillatorKernels.h"
#include "dsp/oscillators/CWaveTableManager.h"

// Internal linkage on purpose, as with the ladder's lanes: each file that includes this compiles
// its own copy for its own instruction set.
namespace {

// The common case in passes: point indexes and weights for the whole block (vector code), then
// four steps at a time their two points and the levels' blend (each step's four values loaded
// whole and turned into columns, as the targets have no gather), and the blend between the points.
// Every lane does the scalar expression's operations in its order.
inline void ReadHeldLevel(const float* storage, int32_t level, const uint32_t* __restrict phases,
                          float* __restrict out, int32_t n) {
    const int32_t j = level >> 16;
    const uint32_t length = static_cast<uint32_t>(CWaveTableManager::sWaveformLengths[j]);
    const float* base = storage + CWaveTableManager::sWaveformStarts[j];
    const float beta = static_cast<float>(level & 0xFFFF) * (1.0f / 65536.0f);
    alignas(32) int32_t offsets[COscillatorKernels::kMaxFrames];
    alignas(32) float weights[COscillatorKernels::kMaxFrames];
    for (int32_t q = 0; q < n; ++q) {
        const uint32_t x = length * (phases[q] >> 11);
        offsets[q] = 2 * static_cast<int32_t>(x >> 16);
        weights[q] = static_cast<float>(static_cast<int32_t>((x >> 8) & 255u)) * (1.0f / 256.0f);
    }
    const F4 beta4(beta);
    const F4 one(1.0f);
    int32_t q = 0;
    for (; q + 4 <= n; q += 4) {
        F4 points[4];
        LoadRows(base + offsets[q], base + offsets[q + 1], base + offsets[q + 2], base + offsets[q + 3], points);
        const F4 first = points[0] + beta4 * points[1];
        const F4 second = points[2] + beta4 * points[3];
        const F4 w = F4::Lanes(weights + q);
        ((one - w) * first + w * second).Store(out + q);
    }
    for (; q < n; ++q) {
        const float* p = base + offsets[q];
        const float first = p[0] + beta * p[1];
        const float second = p[2] + beta * p[3];
        out[q] = (1.0f - weights[q]) * first + weights[q] * second;
    }
}

}  // namespace
