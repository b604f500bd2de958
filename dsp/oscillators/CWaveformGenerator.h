// Draws the four mathematical single-cycle shapes that the LFOs play: sine, square, sawtooth and triangle.
#pragma once

#include <cstdint>

// Each writes one cycle of n samples and repeats sample 0 at position n (n + 1 floats).
class CWaveformGenerator {
public:
    static void CreaveWaveformSine(float* output, int32_t n);
    static void CreaveWaveformSquare(float* output, int32_t n);
    static void CreateWaveformSawtooth(float* output, int32_t n);
    // Written only when n is 4 or more.
    static void CreateWaveformTriangle(float* output, int32_t n);
};
