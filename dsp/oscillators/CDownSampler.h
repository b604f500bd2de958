// Brings the channel's oversampled stereo output back to the host rate: a windowed-sinc low-pass and decimation.
#pragma once

#include "dsp/common/CAlignedBuffer.h"

class CRenderContext;

// Each history holds 2N values and every input sample is stored twice, at p and p + N, so the
// N most recent samples always lie contiguously at p .. p + N - 1 (p is the next write position
// and the oldest sample). Every stored sample carries the channel's anti-denormal noise, so the
// filter never runs into denormal numbers on silence.
//
// A window that holds nothing but values below kSilenceLevel (the noise and the tails of silence)
// gives an output far below any sample format's resolution; such frames are written as zeros
// without filtering. The history is kept either way, so the first frame that sees signal again
// is computed from exactly the values it would have seen.
class CDownSampler {
public:
    // The coefficients are computed by SetDownSampleRatio; until then they are those of the
    // given ratio and length. A null context adds no noise (for tools and tests).
    CDownSampler(CRenderContext* context, int ratio, int capacity, int filterLength);
    ~CDownSampler();
    CDownSampler(const CDownSampler&) = delete;
    CDownSampler& operator=(const CDownSampler&) = delete;

    // Recomputes the cutoff, mask and coefficients. The length must be a power of two, a
    // multiple of 16 and at most half the capacity; otherwise nothing changes and the result
    // is false.
    bool SetDownSampleRatio(int ratio, int filterLength);
    // Write position 0, both histories cleared.
    void Reset();
    // Consumes n engine-rate frames and writes n / ratio host-rate frames. Only ratios 2, 3 and
    // 4 produce output; other ratios (or n below the ratio) leave the outputs untouched.
    void Downsample(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n);

    // For a tick whose input, on both sides, is in scaled by the ramp from gainStart to gainEnd
    // that CSIMDHelpers::MixInputsIntoOutput makes over n frames, which the caller knows lies
    // below kSilenceLevel throughout: while the history holds only such silence too, does what
    // Downsample would (zeros out) and returns true, keeping the tick to store its newest window
    // once something needs the history; otherwise changes nothing and returns false. in must
    // stay unchanged until then (the anti-denormal noise does).
    bool DownsampleQuietRamp(const float* in, float gainStart, float gainEnd, float* outLeft, float* outRight, int n);
    // True when DownsampleQuietRamp would take any number of quiet ticks of n frames in a row,
    // each of which leaves a whole window of its own behind.
    bool PassesQuietRamps(int n) const;
    // Does what count calls of DownsampleQuietRamp over ticks of n frames do (count times n /
    // ratio zeros written to each output), once PassesQuietRamps said true, except that the
    // last of them is not kept to store its window: the caller follows them with a quiet tick
    // through DownsampleQuietRamp, whose window replaces theirs.
    void PassQuietRamps(int n, int count, float* outLeft, float* outRight);
    // The first of n input frames whose value a quiet tick keeps in the history.
    int GetQuietWindowStart(int n) const;

    // The host-rate frames by which the output lags the input at the ratio and length: the sinc's
    // centre lies half the length behind the newest engine sample a frame reads.
    static constexpr double Delay(int ratio, int filterLength) { return filterLength / (2.0 * ratio); }

    int GetRatio() const { return m_nRatio; }
    int GetFilterLength() const { return m_nFilterLength; }
    float GetCutoff() const { return m_fCutoff; }
    const float* GetCoefficients() const { return m_pCoefficients; }
    // The sum of the coefficients: the gain at DC (they are not normalised).
    float GetDCGain() const;

private:
    // The four-frame sums (DownSamplerFrames.h) two frames a vector, built apart for AVX2.
    static void SumFourFramesWide(const float* c, const float* left, const float* right, int ratio, int taps,
                                  float* outLeft, float* outRight);
    // Stores count input frames from first on, each with its noise, and advances p.
    void Store(const float* inLeft, const float* inRight, const float* noise, int first, int count, int& p);
    // Stores the kept quiet tick's newest window, if one is kept.
    void StorePending();

    // A quiet tick whose window is not stored yet, and what its stored values are made of.
    struct SPendingTick {
        const float* input;
        const float* noise;
        float gainStart;
        float gainEnd;
        int count;
        int position;
    };

    float* m_pCoefficients;
    float* m_pHistoryLeft;
    float* m_pHistoryRight;
    float m_fCutoff;
    int m_nCapacity;
    int m_nInitialFilterLength;
    int m_nWritePosition;
    // How many of the newest stored samples, on both sides, are below kSilenceLevel (saturates).
    int m_nQuietSamples;
    int m_nPositionMask;
    int m_nRatio;
    int m_nFilterLength;
    CRenderContext* m_pContext;
    CAlignedBuffer m_CoefficientsMemory;
    CAlignedBuffer m_HistoryLeftMemory;
    CAlignedBuffer m_HistoryRightMemory;
    SPendingTick m_Pending{};
    bool m_bPending = false;
    float* m_pScratchLeft = nullptr;
    float* m_pScratchRight = nullptr;
    CAlignedBuffer m_ScratchMemory;
};
