// Doubles the rate of a stereo signal with a windowed-sinc half-band interpolator, lagging kPairs input frames.
#pragma once

#include "dsp/common/CAlignedBuffer.h"

// Output sample 2k is input frame k - kPairs itself; output 2k + 1 lies halfway to the next
// frame, the sum over j of c_j (x[k - kPairs + 1 + j] + x[k - kPairs - j]) with the
// Blackman-windowed sinc's taps at the half-sample offsets. Content up to 20 kHz at 48 kHz
// passes within 0.005 dB and its images (28 kHz and above) lie at least 69 dB down, so a curve
// applied at the doubled rate meets little but the signal itself. Four frames at a time with
// the bits of the frame-by-frame sums.
class CHalfBandUpSampler {
public:
    static constexpr int kPairs = 16;

    // At most capacity frames a call.
    explicit CHalfBandUpSampler(int capacity);
    CHalfBandUpSampler(const CHalfBandUpSampler&) = delete;
    CHalfBandUpSampler& operator=(const CHalfBandUpSampler&) = delete;

    // The history cleared: the frames before the next call are silence.
    void Reset();
    // n frames of each side (at most the capacity; more are not read) into 2n samples of each.
    void Upsample(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n);

    const float* GetCoefficients() const { return m_Coefficients; }

private:
    // One side: the history followed by the new frames in x, 2n samples out.
    void Interpolate(const float* x, float* out, int n) const;

    float m_Coefficients[kPairs];
    int m_nCapacity;
    // Each side: the last 2 kPairs frames, then room for a call's frames.
    float* m_pHistory[2];
    CAlignedBuffer m_HistoryMemory;
};
