// A first- or second-order display filter: its coefficients and its complex response.
#include "ui/views/CBiquadFilterCoefficients.h"

#include <cmath>

namespace {

// Turns a mode, a frequency, a quality and a gain into the coefficients of a recursive filter and
// evaluates its response on the unit circle. The constructors and Morph store their parameters and
// then run CalculateCoefficients, so the filter they produce is ready for getComplexResponseAt. A
// later change to a parameter field has no effect until CalculateCoefficients runs again. Steeper
// slopes come from GenerateButterworth, which fills an array of second-order sections whose
// responses the caller multiplies.
constexpr float kPi = 3.14159265358979f;

// The standard Butterworth section qualities of orders 2, 4, 6 and 8.
constexpr float kButterworthQ[4][4] = {
    {0.7071f, 0.0f, 0.0f, 0.0f},
    {1.3065f, 0.5412f, 0.0f, 0.0f},
    {1.9319f, 0.7071f, 0.5176f, 0.0f},
    {2.5629f, 0.9000f, 0.6013f, 0.5098f},
};

// The array must have room for as many filters as there are sections. A count of 0 returns at
// once, so a caller can pass it for a cascade that is switched off.
void GenerateButterworth(int sections, float frequency, eFilterModes mode, CBiquadFilterCoefficients* out) {
    if (sections < 1 || sections > 4 || out == nullptr) return;
    for (int i = 0; i < sections; ++i) {
        // Row sections - 1 holds the qualities: two sections use 1.3065 and 0.5412, whose product
        // 0.7071 puts the cascade 3 dB down at the cutoff.
        out[i] = CBiquadFilterCoefficients(mode, frequency, kButterworthQ[sections - 1][i], 1.0f);
    }
}

}  // namespace

CBiquadFilterCoefficients::CBiquadFilterCoefficients(eFilterModes mode_, float frequency_, float gain_)
    : order(1), mode(mode_), frequency(frequency_), gain(gain_) {
    CalculateCoefficients();
}

CBiquadFilterCoefficients::CBiquadFilterCoefficients(eFilterModes mode_, float frequency_, float q_, float gain_)
    : order(2), mode(mode_), frequency(frequency_), q(q_), gain(gain_) {
    CalculateCoefficients();
}

CBiquadFilterCoefficients CBiquadFilterCoefficients::Morph(float frequency_, float q_, float gain_, float position) {
    CBiquadFilterCoefficients f;
    f.order = 2;
    f.mode = kFilterModeMorph;
    f.frequency = frequency_;
    f.q = q_;
    f.gain = gain_;
    f.morph = position;
    f.CalculateCoefficients();
    return f;
}

void CBiquadFilterCoefficients::CalculateCoefficients() {
    // Frequency is a fraction of half the sample rate, the same unit as x in getComplexResponseAt,
    // and must stay below 1, where the tangent has its pole.
    const float t = std::tan(frequency * kPi / 2.0f);
    if (order == 1) {
        // At frequency 0.5, t is 1 and k is 0.5: the low-pass gets a1 = 0 and b0 = b1 = 0.5 x
        // gain, which gives gain at x = 0 and nothing at x = 1.
        const float k = 1.0f / (1.0f + t);
        switch (mode) {
            case kFilterModeLowPass:
                a1 = (1.0f - t) * k;
                a2 = 0.0f;
                b0 = b1 = t * gain * k;
                b2 = 0.0f;
                break;
            case kFilterModeHighPass:
                a1 = (1.0f - t) * k;
                a2 = 0.0f;
                b0 = gain * k;
                b1 = -gain * k;
                b2 = 0.0f;
                break;
            case kFilterModeAllpass:
                a1 = (1.0f - t) * k;
                a2 = 0.0f;
                // The numerator mirrors the denominator, so the magnitude stays 1 and only the
                // phase turns; gain plays no part in this case.
                b0 = -a1;
                b1 = 1.0f;
                b2 = 0.0f;
                break;
            default: break;
        }
        return;
    }
    const float c = t * t * q;
    const float d = (1.0f + t * t) * q;
    // With t = 1, q = 1 and gain 1, e is 1/3: the low-pass gets b = 1/3, 2/3, 1/3 with a1 = 0 and
    // a2 = -1/3, so its response at x = 0 is (4/3) / (4/3) = 1.
    const float e = 1.0f / (t + d);
    const float lowB0 = c * e * gain, bandB0 = t * e * gain, highB0 = q * e * gain;
    switch (mode) {
        case kFilterModeLowPass:
            b0 = lowB0;
            b1 = 2.0f * b0;
            b2 = b0;
            break;
        case kFilterModeHighPass:
            b0 = highB0;
            b1 = -2.0f * b0;
            b2 = b0;
            break;
        case kFilterModeBandPass:
            b0 = bandB0;
            b1 = 0.0f;
            b2 = -b0;
            break;
        case kFilterModeNotch:
        // Both numerators are built from a1 and a2, so they have to wait until those are set
        // below.
        case kFilterModeAllpass: break;
        case kFilterModeMorph: {
            // Low-pass to band-pass over the first half, band-pass to high-pass over the second,
            // in steps of 1/16384.
            const float p = std::fmin(std::fmax(morph, 0.0f), 1.0f);
            // Position 0.25 gives step 4096 and w = 0.5, the mean of low-pass and band-pass;
            // position 1 gives step 16384 and w = 1, the pure high-pass.
            const int step = static_cast<int>(p * 16384.0f);
            const float w = (step < 8192 ? step : step - 8192) / 8192.0f;
            const float fromB0 = step < 8192 ? lowB0 : bandB0, toB0 = step < 8192 ? bandB0 : highB0;
            const float fromB1 = step < 8192 ? 2.0f * lowB0 : 0.0f, toB1 = step < 8192 ? 0.0f : -2.0f * highB0;
            const float fromB2 = step < 8192 ? lowB0 : -bandB0, toB2 = step < 8192 ? -bandB0 : highB0;
            b0 = fromB0 + w * (toB0 - fromB0);
            b1 = fromB1 + w * (toB1 - fromB1);
            b2 = fromB2 + w * (toB2 - fromB2);
            break;
        }
        default: return;
    }
    // The poles do not depend on the mode, which is why a morph only has to blend the numerators.
    a1 = (2.0f * q - 2.0f * c) * e;
    a2 = (t - d) * e;
    if (mode == kFilterModeNotch) {
        b0 = b2 = (q + c) * e * gain;
        b1 = -gain * a1;
    } else if (mode == kFilterModeAllpass) {
        b0 = -a2 * gain;
        b1 = -a1 * gain;
        b2 = gain;
    }
}

std::complex<float> CBiquadFilterCoefficients::getComplexResponseAt(float x) const {
    const float w = kPi * x;
    const std::complex<float> z1(std::cos(w), -std::sin(w));
    const std::complex<float> z2 = z1 * z1;
    return (b0 + b1 * z1 + b2 * z2) / (1.0f - a1 * z1 - a2 * z2);
}

void CBiquadFilterCoefficients::GenerateButterworthLPCoefficients(int sections, float frequency_,
                                                                  CBiquadFilterCoefficients* out) {
    GenerateButterworth(sections, frequency_, kFilterModeLowPass, out);
}

void CBiquadFilterCoefficients::GenerateButterworthHPCoefficients(int sections, float frequency_,
                                                                  CBiquadFilterCoefficients* out) {
    GenerateButterworth(sections, frequency_, kFilterModeHighPass, out);
}
