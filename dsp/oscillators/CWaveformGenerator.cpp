// Draws the four mathematical single-cycle shapes that the LFOs play: sine, square, sawtooth and
// triangle.
#include "dsp/oscillators/CWaveformGenerator.h"

#include <cmath>

// Fills the caller's buffer in independent loops with no shared state; a length too small for a
// shape returns early, leaving the buffer untouched.
void CWaveformGenerator::CreaveWaveformSine(float* output, int32_t n) {
    if (n <= 0) return;
    const double twoPi = static_cast<double>(6.2831855f);
    for (int32_t i = 0; i < n; ++i) output[i] = static_cast<float>(sin(twoPi * i / n));
    // Lets an interpolating read past sample n - 1 meet the cycle's start without wrapping its
    // index.
    output[n] = output[0];
}

void CWaveformGenerator::CreaveWaveformSquare(float* output, int32_t n) {
    if (n <= 0) return;
    // An odd n gets its extra sample in the low half: 5 gives two highs, three lows.
    for (int32_t i = 0; i < n; ++i) output[i] = i < n / 2 ? 1.0f : -1.0f;
    output[n] = output[0];
}

void CWaveformGenerator::CreateWaveformSawtooth(float* output, int32_t n) {
    // At n = 1 the halved length below would be zero.
    if (n <= 1) return;
    const float step = 1.0f / static_cast<float>(n / 2);
    for (int32_t i = 0; i < n; ++i) output[i] = static_cast<float>(i) * step - 1.0f;
    output[n] = output[0];
}

void CWaveformGenerator::CreateWaveformTriangle(float* output, int32_t n) {
    // Below 4, q would be 0 and i / q would divide by zero.
    if (n < 4) return;
    const int32_t q = n / 4;
    const float d = 1.0f / static_cast<float>(q);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t quarter = i / q < 3 ? i / q : 3;
        // For n = 8, q is 2 and d 0.5: 0, 0.5, 1, 0.5, 0, -0.5, -1, -0.5.
        const int32_t k = i - quarter * q;
        float v;
        if (quarter == 0)
            v = d * static_cast<float>(k);
        else if (quarter == 1)
            v = 1.0f - d * static_cast<float>(k);
        else if (quarter == 2)
            v = -d * static_cast<float>(k);
        else
            v = d * static_cast<float>(k) - 1.0f;
        output[i] = v;
    }
    output[n] = output[0];
}
