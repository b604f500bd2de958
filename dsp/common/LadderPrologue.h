// What every zero-delay ladder block shares: input drive, resonance split, gain ramp and the frame write.
#pragma once

#include "dsp/common/Simd.h"

// In the instruction set's namespace: the ladder's AVX file instantiates these too.
inline namespace MIROVEL_SIMD_ISA {

// Resonance up to limit acts directly; the part above it is shaped by the resonance scaling
// table. The block's gains are in tenths (the models scale them by 10), its drive by 0.1.
struct SLadderPrologue {
    float m_fDrive;
    float m_fDirect;  // min(resonance, limit)
    float m_fExcess;  // resonance - limit above the limit, otherwise 0
    float m_fGain;
    float m_fGainStep;
};

// A block's gain, or gain step, as the models apply it.
inline float LadderGain(float tenths) { return tenths * 10.0f; }

template <typename Block>
inline SLadderPrologue BeginLadderBlock(const Block& b, float resonance, float limit) {
    const bool within = resonance <= limit;
    return {b.m_fDrive * 0.1f, within ? resonance : limit, within ? 0.0f : resonance - limit,
            LadderGain(b.m_fGainStart), LadderGain(b.m_fGainStep)};
}

// Writes (or, with Add, adds) one interleaved stereo frame scaled by the frame's gain.
template <bool Add>
inline void WriteLadderFrame(float* out, int frame, float gain, float left, float right) {
    if constexpr (Add) {
        out[2 * frame] += gain * left;
        out[2 * frame + 1] += gain * right;
    } else {
        out[2 * frame] = gain * left;
        out[2 * frame + 1] = gain * right;
    }
}

}  // namespace MIROVEL_SIMD_ISA
