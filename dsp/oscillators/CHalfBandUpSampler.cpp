// Doubles the rate of a stereo signal with a windowed-sinc half-band interpolator.
#include "dsp/oscillators/CHalfBandUpSampler.h"

#include <cmath>
#include <cstring>

#include "dsp/common/Simd.h"

CHalfBandUpSampler::CHalfBandUpSampler(int capacity) : m_nCapacity(capacity < 4 ? 4 : capacity) {
    // The gain-2 half-band sinc at the odd offsets m = 2j + 1 of its 4 kPairs - 1 taps, under a
    // Blackman window that spans them.
    constexpr int kTaps = 4 * kPairs - 1;
    constexpr double kPi = 3.14159265358979323846;
    for (int j = 0; j < kPairs; ++j) {
        const double m = 2.0 * j + 1.0;
        const double x = (m + (kTaps + 1) / 2.0) / (kTaps + 1);
        const double window = 0.42 - 0.5 * std::cos(2.0 * kPi * x) + 0.08 * std::cos(4.0 * kPi * x);
        m_Coefficients[j] = static_cast<float>(window * std::sin(kPi * m / 2.0) / (kPi * m / 2.0));
    }
    const int length = 2 * kPairs + m_nCapacity;
    float* memory = m_HistoryMemory.Allocate(2 * length);
    m_pHistory[0] = memory;
    m_pHistory[1] = memory + length;
}

void CHalfBandUpSampler::Reset() {
    std::memset(m_pHistory[0], 0, sizeof(float) * static_cast<size_t>(2 * (2 * kPairs + m_nCapacity)));
}

void CHalfBandUpSampler::Interpolate(const float* x, float* out, int n) const {
    const float* c = m_Coefficients;
    // Frame k's newest input is x[k + 2 kPairs - 1]; its even output x[k + kPairs].
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const float* at = x + k + kPairs;
        F4 sum(0.0f);
        for (int j = 0; j < kPairs; ++j) sum = sum + F4(c[j]) * (F4::Lanes(at + 1 + j) + F4::Lanes(at - j));
        const F4 even = F4::Lanes(at);
        InterleaveLow(even, sum).Store(out + 2 * k);
        InterleaveHigh(even, sum).Store(out + 2 * k + 4);
    }
    for (; k < n; ++k) {
        const float* at = x + k + kPairs;
        float sum = 0.0f;
        for (int j = 0; j < kPairs; ++j) sum = sum + c[j] * (at[1 + j] + at[-j]);
        out[2 * k] = at[0];
        out[2 * k + 1] = sum;
    }
}

void CHalfBandUpSampler::Upsample(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n) {
    if (n <= 0) return;
    if (n > m_nCapacity) n = m_nCapacity;
    const float* in[2] = {inLeft, inRight};
    float* out[2] = {outLeft, outRight};
    for (int s = 0; s < 2; ++s) {
        float* h = m_pHistory[s];
        std::memcpy(h + 2 * kPairs, in[s], sizeof(float) * static_cast<size_t>(n));
        Interpolate(h, out[s], n);
        std::memmove(h, h + n, sizeof(float) * static_cast<size_t>(2 * kPairs));
    }
}
