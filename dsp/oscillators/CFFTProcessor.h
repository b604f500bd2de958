// The radix-2 transform that band-limits wave resources: forward FFT of a real cycle and cached low-pass responses.
#pragma once

#include <cstdint>

#include "dsp/common/CAlignedBuffer.h"
#include "dsp/oscillators/SComplexNumber.h"

// One thread at a time: the work spectrum and the response cache are shared.
class CFFTProcessor {
public:
    static constexpr int kResponseSlots = 256;

    // length must be a power of two of at least 4; any other length leaves the processor
    // empty (length 0), and the transforms then do nothing.
    explicit CFFTProcessor(int32_t length);
    ~CFFTProcessor();
    CFFTProcessor(const CFFTProcessor&) = delete;
    CFFTProcessor& operator=(const CFFTProcessor&) = delete;

    // Rebuilds every table for a new length (the response cache is kept).
    void setFFTLength(int32_t length);
    int32_t GetLength() const { return m_nLength; }
    int32_t GetStages() const { return m_nStages; }

    // N real samples into N bins in natural order, scaled by 1/N.
    void FFT(const float* input, SComplexNumber* output);
    // Forward transform of a complex input, computed in place in input and scattered into
    // output in natural order; unscaled.
    void DecimationInFrequencyFFT(SComplexNumber* input, SComplexNumber* output);
    // Inverse transform computed in place in input; the real parts go to output in natural
    // order; unscaled.
    void DecimationInFrequencyIFFT(SComplexNumber* input, float* output);
    // The same with the imaginary parts too, into imaginary unless it is null.
    void DecimationInFrequencyIFFT(SComplexNumber* input, float* real, float* imaginary);

    // Multiplies bins 0 to N/2 of spectrum by the cached response for the cutoff (a fraction
    // of the Nyquist frequency) and writes N real samples. firstForm selects
    // CreateLowpassResponse, otherwise CreateLowpassResponseV26. A response, once cached for a
    // cutoff's slot, is reused whatever slope and floor later calls give.
    void LowpassFilter(const SComplexNumber* spectrum, float* output, float cutoff, float slope, float floor,
                       bool firstForm);
    // The cached response LowpassFilter uses for these arguments (N/2 + 1 gains), made on first use.
    const float* GetLowpassResponse(float cutoff, float slope, float floor, bool firstForm);
    // Multiplies bins 0 to N/2 of spectrum by gains (N/2 + 1 of them) and writes N real samples.
    void Filter(const SComplexNumber* spectrum, const float* gains, float* output);
    // Two such filters of one real spectrum (conjugate-symmetric) in one inverse transform.
    void Filter(const SComplexNumber* spectrum, const float* gainsA, const float* gainsB, float* outputA,
                float* outputB);
    // New arrays of N/2 + 1 gains (delete[] them).
    float* CreateLowpassResponse(float cutoff, float slope, float floor) const;
    float* CreateLowpassResponseV26(float cutoff, float slope, float floor) const;
    // The cache slot a cutoff uses (0 to 127; 128 is added for the second form).
    static int GetResponseSlot(float cutoff, bool firstForm);
    const float* GetCachedResponse(int slot) const { return m_pResponses[slot]; }

    const SComplexNumber* GetTwiddles() const { return m_pTwiddles; }
    const int32_t* GetBitReversal() const { return m_pBitReversal; }

private:
    void FreeTables();
    // Every stage but the last, in place.
    void Butterflies(SComplexNumber* data, bool forward) const;
    // Stage s (groups of 2^-s of the points); the wide form is built apart for AVX2.
    void ButterflyStage(SComplexNumber* data, int s, bool forward) const;
    void ButterflyStageWide(SComplexNumber* data, int s, bool forward) const;

    int32_t m_nLength;
    int32_t m_nStages;
    SComplexNumber* m_pTwiddles;
    float* m_pForwardQuads;
    CAlignedBuffer m_ForwardQuadsMemory;
    float* m_pInverseQuads;
    CAlignedBuffer m_InverseQuadsMemory;
    int32_t* m_pBitReversal;
    SComplexNumber* m_pWork;
    float* m_pResponses[kResponseSlots];
};
