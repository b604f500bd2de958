// Raises the side-chain input to the engine rate by linear interpolation, lagging one host-rate sample.
#pragma once

#include "dsp/common/CAlignedBuffer.h"

// For each input sample b with the previous sample a, ratio R writes a + (b - a) k / R for
// k = 0 .. R - 1; ratio 1 copies. The tap counts are kept for the interface only: they do not
// change the output.
class CUpSampler {
public:
    CUpSampler(int ratio, int capacity, int taps);
    ~CUpSampler();
    CUpSampler(const CUpSampler&) = delete;
    CUpSampler& operator=(const CUpSampler&) = delete;

    void SetUpSampleRatio(int ratio, int tapsPerPhase);
    // History cleared: the previous sample becomes 0.
    void Reset();
    // Consumes n host-rate samples and writes n x ratio engine-rate samples; ratios other than
    // 1 to 4 write nothing.
    void Upsample(const float* input, float* output, int n);

    int GetRatio() const { return m_nRatio; }

private:
    int m_nRatio;
    int m_nCapacity;
    int m_nTaps;
    float* m_pHistory;
    CAlignedBuffer m_HistoryMemory;
};
