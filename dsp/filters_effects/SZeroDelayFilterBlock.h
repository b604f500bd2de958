// What one block of a zero-delay filter model reads and writes: signal buffers, the swept cutoff, the gain ramp, the settings and the tables.
#pragma once

#include <cstdint>

// Buffers hold interleaved stereo frames (left, right). The cutoff index runs on the filters'
// cutoff scale, 0 to 8190 x 512 (768 steps per octave, times 512); the channel tables are read
// at index >> 8, the engine's resonance tables at index >> 9. Both channels share every
// coefficient and keep their own states.
struct SZeroDelayFilterBlock {
    const float* m_pInput = nullptr;  // nFrames interleaved frames
    float* m_pOutput = nullptr;       // nFrames interleaved frames, written or added
    // 2 x nFrames tiny positive values added to the model inputs so that no state decays into
    // denormal numbers (one per sample, left then right).
    const float* m_pDenormalNoise = nullptr;
    int m_nFrames = 0;  // even

    int32_t m_nCutoffStart = 0;  // index at frame 0
    int32_t m_nCutoffStep = 0;   // per-frame step (integer)
    float m_fGainStart = 0.0f;   // output gain at frame 0 (the models multiply it by 10)
    float m_fGainStep = 0.0f;    // per-frame change of the gain

    float m_fDrive = 1.0f;       // drive table value (1 to 100); the models scale it by 0.1
    float m_fSaturation = 0.0f;  // 0 to 1
    float m_fResonance = 0.0f;   // 0 to 1
    int32_t m_nSubMode = 0;      // 0 to 3
    int32_t m_nPoles = 3;        // ladder: 1 two poles, 3 four poles
    bool m_bCompensation = false;

    // Channel tables, positioned for the oversampling factor (1536 positions per octave).
    const float* m_pTangent = nullptr;    // tan(pi f / fs)
    const float* m_pTangent2 = nullptr;   // 1 / (1 + tan)
    const float* m_pTangentG2 = nullptr;  // diode-ladder stage factors
    const float* m_pTangentG3 = nullptr;
    const float* m_pTangentG4 = nullptr;
    const float* m_pResonanceScaling = nullptr;  // resonance factor by cutoff
    // Engine tables: resonance factor by index >> 9 (all 1, or a TT303 shape) and the tanh
    // pair tables (2048 pairs over -4 to 4, scaled by 1 / 4096).
    const float* m_pResonanceTable = nullptr;
    const float* m_pTanH = nullptr;
    const float* m_pTanHAsym = nullptr;

    // Four states per channel; the MS20 uses the first three, the state-variable the first two.
    float* m_pStateLeft = nullptr;
    float* m_pStateRight = nullptr;
};
