// The radix-2 transform that band-limits wave resources: forward FFT of a real cycle and cached
// low-pass responses.
#include "dsp/oscillators/CFFTProcessor.h"

#include <cmath>
#include <initializer_list>

#include "dsp/common/Simd.h"
#include "dsp/common/SimdForms.h"
#include "dsp/oscillators/FFTButterflyStage.h"

namespace {

// 2 pi as the single-precision value the tables are defined with.
constexpr float kTwoPi = 6.2831855f;

}  // namespace

CFFTProcessor::CFFTProcessor(int32_t length)
    : m_nLength(0),
      m_nStages(0),
      m_pTwiddles(nullptr),
      m_pForwardQuads(nullptr),
      m_pInverseQuads(nullptr),
      m_pBitReversal(nullptr),
      m_pWork(nullptr) {
    for (auto& response : m_pResponses) response = nullptr;
    // The length is still 0 here, so a request for 0 returns at once with every table null, and
    // any other value goes through the same checks as a later change.
    setFFTLength(length);
}

CFFTProcessor::~CFFTProcessor() {
    FreeTables();
    // Cached curves are freed only here; FreeTables leaves them alone, so a pointer from
    // GetLowpassResponse lasts as long as the processor.
    for (auto& response : m_pResponses) {
        delete[] response;
        response = nullptr;
    }
}

void CFFTProcessor::FreeTables() {
    delete[] m_pTwiddles;
    m_ForwardQuadsMemory.Release();
    m_InverseQuadsMemory.Release();
    delete[] m_pBitReversal;
    delete[] m_pWork;
    m_pTwiddles = nullptr;
    m_pForwardQuads = m_pInverseQuads = nullptr;
    m_pBitReversal = nullptr;
    m_pWork = nullptr;
}

void CFFTProcessor::setFFTLength(int32_t length) {
    if (length == m_nLength) return;
    FreeTables();
    // Cleared before the checks below, so a rejected length leaves an empty processor and not the
    // old length over freed tables.
    m_nLength = 0;
    m_nStages = 0;
    if (length < 4 || (length & (length - 1)) != 0) return;

    // The exact base-2 logarithm of the power of two.
    int32_t stages = 0;
    while ((1 << stages) < length) ++stages;
    m_nLength = length;
    m_nStages = stages;

    const int n = length;
    m_pTwiddles = new SComplexNumber[n];
    m_pForwardQuads = m_ForwardQuadsMemory.Allocate(4 * n);
    m_pInverseQuads = m_InverseQuadsMemory.Allocate(4 * n);
    m_pBitReversal = new int32_t[n];
    m_pWork = new SComplexNumber[n];
    for (int i = 0; i < n; ++i) {
        const double angle = static_cast<double>(kTwoPi) * i / n;
        const float c = static_cast<float>(cos(angle));
        const float s = static_cast<float>(sin(angle));
        m_pTwiddles[i] = {c, s};
        float* f = m_pForwardQuads + 4 * i;
        f[0] = c;
        f[1] = s;
        f[2] = -s;
        f[3] = c;
        float* v = m_pInverseQuads + 4 * i;
        v[0] = c;
        v[1] = -s;
        v[2] = s;
        v[3] = c;
        // Mirrors the low bits of i: with 8 points (3 stages), 3 = 011 becomes 110 = 6.
        int32_t reversed = 0;
        for (int b = 0; b < stages; ++b)
            if (i & (1 << b)) reversed |= 1 << (stages - 1 - b);
        m_pBitReversal[i] = reversed;
    }
}

void CFFTProcessor::Butterflies(SComplexNumber* data, bool forward) const {
    const bool wide = simdforms::Runs(eKernelFamily::kTransform, eSimdForm::kAvx2);
    // Stops one stage short; the callers do the last one, whose butterflies are plain sums and
    // differences of neighbours, while scattering. With 16 points, stages 0 and 1 (groups of 16
    // and 8) may run wide, stage 2 (groups of 4) runs narrow, and stage 3 is left to the caller.
    for (int s = 0; s <= m_nStages - 2; ++s) {
        // A stage of four butterflies or more a group can go four at a time.
        if (wide && (m_nLength >> s) >= 8)
            ButterflyStageWide(data, s, forward);
        else
            ButterflyStage(data, s, forward);
    }
}

void CFFTProcessor::ButterflyStage(SComplexNumber* data, int s, bool forward) const {
    RunButterflyStage<F4>(m_pTwiddles, data, m_nLength, s, forward);
}

// Input is overwritten with intermediate values. Output must be a separate array, because the
// scatter writes to places whose input is still to be read: with 8 points the first pair lands in
// bins 0 and 4.
void CFFTProcessor::DecimationInFrequencyFFT(SComplexNumber* input, SComplexNumber* output) {
    if (m_nLength == 0) return;
    Butterflies(input, true);
    for (int i = 0; i < m_nLength; i += 2) {
        const SComplexNumber a = input[i];
        const SComplexNumber b = input[i + 1];
        output[m_pBitReversal[i]] = {a.re + b.re, a.im + b.im};
        output[m_pBitReversal[i + 1]] = {a.re - b.re, a.im - b.im};
    }
}

void CFFTProcessor::DecimationInFrequencyIFFT(SComplexNumber* input, float* output) {
    DecimationInFrequencyIFFT(input, output, nullptr);
}

void CFFTProcessor::DecimationInFrequencyIFFT(SComplexNumber* input, float* real, float* imaginary) {
    if (m_nLength == 0) return;
    Butterflies(input, false);
    for (int i = 0; i < m_nLength; i += 2) {
        const SComplexNumber a = input[i];
        const SComplexNumber b = input[i + 1];
        real[m_pBitReversal[i]] = a.re + b.re;
        real[m_pBitReversal[i + 1]] = a.re - b.re;
        if (imaginary == nullptr) continue;
        imaginary[m_pBitReversal[i]] = a.im + b.im;
        imaginary[m_pBitReversal[i + 1]] = a.im - b.im;
    }
}

void CFFTProcessor::FFT(const float* input, SComplexNumber* output) {
    if (m_nLength == 0) return;
    // Scaling here and not in the inverse makes FFT followed by the unscaled inverse return the
    // cycle at its original level.
    const float scale = 1.0f / static_cast<float>(m_nLength);
    for (int i = 0; i < m_nLength; ++i) m_pWork[i] = {input[i] * scale, 0.0f};
    DecimationInFrequencyFFT(m_pWork, output);
}

int CFFTProcessor::GetResponseSlot(float cutoff, bool firstForm) {
    // The cutoff's distance below the Nyquist frequency in semitones. A cutoff above the
    // Nyquist frequency (a negative distance) shares slot 0.
    int e = 0;
    if (cutoff > 0.0f) {
        // Twelve semitones an octave, and 0.49 with the truncating cast rounds to about the
        // nearest one: a cutoff of 0.5 gives 12.49, slot 12, and 1.0 gives 0.49, slot 0.
        const float semitones = -12.0f * logf(cutoff) / 0.6931472f + 0.49f;
        e = semitones > 0.0f ? static_cast<int>(semitones) : 0;
    } else {
        // A zero or negative cutoff has no usable logarithm and shares the lowest slot with the
        // cutoffs clamped below.
        e = 127;
    }
    if (e > 127) e = 127;
    return firstForm ? e : 128 + e;
}

// Cutoffs that round to the same semitone share one curve, built from whichever came first: after
// a call with 0.5, a call with 0.51 also finds slot 12 and gets the curve for 0.5.
const float* CFFTProcessor::GetLowpassResponse(float cutoff, float slope, float floor, bool firstForm) {
    const int slot = GetResponseSlot(cutoff, firstForm);
    if (m_pResponses[slot] == nullptr)
        m_pResponses[slot] =
            firstForm ? CreateLowpassResponse(cutoff, slope, floor) : CreateLowpassResponseV26(cutoff, slope, floor);
    return m_pResponses[slot];
}

void CFFTProcessor::LowpassFilter(const SComplexNumber* spectrum, float* output, float cutoff, float slope, float floor,
                                  bool firstForm) {
    // Leaves before the lookup, so an empty processor caches nothing on this path.
    if (m_nLength == 0) return;
    Filter(spectrum, GetLowpassResponse(cutoff, slope, floor, firstForm), output);
}

void CFFTProcessor::Filter(const SComplexNumber* spectrum, const float* r, float* output) {
    if (m_nLength == 0) return;
    const int n = m_nLength;
    const int half = n / 2;
    m_pWork[0] = {spectrum[0].re * r[0], spectrum[0].im * r[0]};
    m_pWork[half] = {spectrum[half].re * r[half], spectrum[half].im * r[half]};
    // Each upper bin is written as the conjugate of its lower partner, which makes the inverse
    // real; the spectrum's own bins above N/2 are never read. Bins 0 and N/2 are their own
    // partners and stay outside the loop.
    for (int k = 1; k < half; ++k) {
        m_pWork[k] = {spectrum[k].re * r[k], spectrum[k].im * r[k]};
        m_pWork[n - k] = {m_pWork[k].re, -m_pWork[k].im};
    }
    DecimationInFrequencyIFFT(m_pWork, output);
}

// The imaginary parts of bins 0 and N/2 have to be dropped here: the one-output filter discards
// what they produce, but in this packing they would leak into the other side's output.
void CFFTProcessor::Filter(const SComplexNumber* spectrum, const float* gainsA, const float* gainsB, float* outputA,
                           float* outputB) {
    if (m_nLength == 0) return;
    const int n = m_nLength;
    const int half = n / 2;
    // Bins k of a + i b, and n - k of conj(a) + i conj(b): the real part of the inverse is a's
    // output, the imaginary part b's. Bins 0 and N/2 take the real parts alone, as the one-output
    // filter's real output does.
    for (const int k : {0, half}) m_pWork[k] = {spectrum[k].re * gainsA[k], spectrum[k].re * gainsB[k]};
    for (int k = 1; k < half; ++k) {
        const SComplexNumber a = {spectrum[k].re * gainsA[k], spectrum[k].im * gainsA[k]};
        const SComplexNumber b = {spectrum[k].re * gainsB[k], spectrum[k].im * gainsB[k]};
        // With a = 1 + 2i and b = 3 + 4i, bin k gets -3 + 5i and bin n - k gets 5 + i.
        m_pWork[k] = {a.re - b.im, a.im + b.re};
        m_pWork[n - k] = {a.re + b.im, b.re - a.im};
    }
    DecimationInFrequencyIFFT(m_pWork, outputA, outputB);
}

float* CFFTProcessor::CreateLowpassResponse(float cutoff, float slope, float floor) const {
    const int half = m_nLength / 2;
    float* r = new float[half + 1];
    // The slope starts one bin before the cutoff. With N = 16 and cutoff 0.5, c is 3: bin 3 is
    // still at 0 dB and bin 4 is already one slope step down. At a cutoff of 1, no bin in the loop
    // lies above c and the curve is flat.
    const float c = cutoff * static_cast<float>(half) - 1.0f;
    r[0] = 1.0f;
    for (int k = 1; k < half; ++k) {
        float level = 0.0f;
        if (static_cast<float>(k) > c) level = (static_cast<float>(k) - c) * slope;
        // Slope and floor are in decibels, the slope per bin. Continuing that example with slope
        // -6 and floor -9, bin 4 gets -6 dB and bins 5 to 7 get -9.
        const float db = level > floor ? level : floor;
        r[k] = powf(10.0f, db / 20.0f);
    }
    // The loop ends before the Nyquist bin, which repeats its neighbour's gain.
    if (half >= 1) r[half] = half >= 2 ? r[half - 1] : 1.0f;
    return r;
}

// Builds the slope by repeated multiplication, not a power per bin, and starts it a bin earlier
// than CreateLowpassResponse: with N = 16 and cutoff 0.5, i0 is 4, bins 1 and 2 pass unchanged and
// bin 3 takes the first step.
float* CFFTProcessor::CreateLowpassResponseV26(float cutoff, float slope, float floor) const {
    const int half = m_nLength / 2;
    float* r = new float[half + 1];
    const float step = powf(10.0f, slope / 20.0f);
    const float floorGain = powf(10.0f, floor / 20.0f);
    const int i0 = static_cast<int>(static_cast<float>(half) * cutoff);
    r[0] = 1.0f;
    int bin = 1;
    // With i0 below 3 no bin is left to pass unchanged, and the slope begins at bin 1.
    if (i0 >= 3) {
        for (; bin <= i0 - 2 && bin <= half; ++bin) r[bin] = 1.0f;
        bin = i0 - 1;
    }
    float g = step;
    // The bin limit ends the loop when the gain does not reach the floor within the array, as with
    // a slope of 0.
    while (g > floorGain && bin <= half) {
        r[bin] = g;
        g *= step;
        ++bin;
    }
    // The tail holds the first gain at or below the floor, not the floor itself: slope -6 and
    // floor -9 leave it at -12 dB.
    for (; bin <= half; ++bin) r[bin] = g;
    return r;
}
