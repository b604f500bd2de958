// A first- or second-order display filter: its coefficients and its complex response.
#pragma once

#include <complex>

enum eFilterModes {
    kFilterModeLowPass = 0,
    kFilterModeHighPass = 1,
    kFilterModeBandPass = 2,
    kFilterModeNotch = 3,
    kFilterModeAllpass = 6,
    kFilterModeMorph = 9,
};

class CBiquadFilterCoefficients {
public:
    CBiquadFilterCoefficients() = default;
    // First order.
    CBiquadFilterCoefficients(eFilterModes mode, float frequency, float gain);
    // Second order.
    CBiquadFilterCoefficients(eFilterModes mode, float frequency, float q, float gain);
    // Second order, morphing low-pass (0) over band-pass (0.5) to high-pass (1).
    static CBiquadFilterCoefficients Morph(float frequency, float q, float gain, float position);

    // t = tan(frequency x pi / 2); modes an order does not know leave the coefficients as they are.
    void CalculateCoefficients();
    // (b0 + b1 z^-1 + b2 z^-2) / (1 - a1 z^-1 - a2 z^-2) at z = e^(j pi x).
    std::complex<float> getComplexResponseAt(float x) const;

    // Sections 1 to 4 of a Butterworth cascade of order 2 x sections (others write nothing).
    static void GenerateButterworthLPCoefficients(int sections, float frequency, CBiquadFilterCoefficients* out);
    static void GenerateButterworthHPCoefficients(int sections, float frequency, CBiquadFilterCoefficients* out);

    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float morph = 0.0f;
    int order = 2;
    eFilterModes mode = kFilterModeLowPass;
    float frequency = 0.0f;
    float q = 0.0f;
    float gain = 1.0f;
};
