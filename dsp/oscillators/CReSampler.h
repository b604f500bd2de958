// Changes the length of one periodic cycle by windowed-sinc interpolation, with cached polyphase tables.
#pragma once

#include <cstdint>

#include "dsp/common/CAlignedBuffer.h"

// One thread at a time: the prototype and the cache are shared.
class CReSampler {
public:
    static constexpr int kMaxTables = 256;
    static constexpr int kPhases = 256;

    explicit CReSampler(int32_t taps);
    ~CReSampler();
    CReSampler(const CReSampler&) = delete;
    CReSampler& operator=(const CReSampler&) = delete;

    // The table (256 phases of taps weights) for an output-to-input length ratio, built and
    // cached on first use.
    float* GetSincTable(float ratio);
    // Resamples one periodic cycle of inLength samples to outLength samples, writing sample k
    // to output[k * stride]; returns the table used. input needs 16 floats of room after its
    // last sample: the first 16 samples are written there.
    float* ReSample(float* input, float* output, int32_t inLength, int32_t outLength, int32_t stride);

    int32_t GetTaps() const { return m_nTaps; }
    int32_t GetNumberOfTables() const { return m_nTables; }
    // The filter scale a ratio maps to.
    float GetScale(float ratio) const;

private:
    // The sums eight outputs at a time (ReSamplerSums.h), built apart for AVX2. Returns how many
    // it wrote (whole groups of eight).
    static int32_t SumEights(const float* input, float* output, int64_t length, int32_t outLength, int32_t stride,
                             const float* table, int32_t taps, int64_t step, int64_t end, int64_t& position);

    int32_t m_nTaps;
    int32_t m_nTables;
    float m_fMinimumScale;
    float m_fScales[kMaxTables];
    float* m_pTables[kMaxTables];
    CAlignedBuffer m_TablesMemory[kMaxTables];
    float* m_pPrototype;
    float* m_pWindow;
};
