// The oscillator's read-and-mix sixteen steps to a vector; this file alone is built for AVX-512.
#include "dsp/oscillators/COscillatorKernels.h"
#include "dsp/oscillators/ReadMixFrames.h"

#ifndef MIROVEL_SIMD_AVX512
#error "this file is built with AVX-512 enabled and MIROVEL_AVX512"
#endif

// As the AVX2 forms, sixteen steps to a vector; every lane does the scalar expression's operations
// in its order.
void COscillatorKernels::RenderHeldMixStereoWidest(const float* storage, int32_t level, uint32_t phase,
                                                   int32_t increment, int32_t incrementStep, float& held, float* out,
                                                   int32_t n, float gainL, float stepL, float gainR, float stepR,
                                                   bool add) {
    HeldMix<F16>(storage, level, phase, increment, incrementStep, held, out, n, gainL, stepL, gainR, stepR, add);
}

void COscillatorKernels::RenderFramesMixStereoWidest(const SFramesRead& read, uint32_t phase, int32_t increment,
                                                     int32_t incrementStep, float& held, float* out, int32_t n,
                                                     float gainL, float stepL, float gainR, float stepR, bool add) {
    FramesMix<F16>(read, phase, increment, incrementStep, held, out, n, gainL, stepL, gainR, stepR, add);
}

void COscillatorKernels::RenderLevelsMixStereoWidest(const SLevelsRead& read, uint32_t phase, int32_t increment,
                                                     int32_t incrementStep, float& held, float* out, int32_t n,
                                                     float gainL, float stepL, float gainR, float stepR, bool add) {
    WeighedLevelsMix<F16>(read, phase, increment, incrementStep, held, out, n, gainL, stepL, gainR, stepR, add);
}
