// The oscillator's point reads and read-and-mix for processors with AVX2; this file alone is built for it.
#include "dsp/oscillators/COscillatorKernels.h"
#include "dsp/oscillators/HeldLevelRead.h"
#include "dsp/oscillators/ReadMixFrames.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

void COscillatorKernels::ReadHeldLevelWide(const float* storage, int32_t level, const uint32_t* phases, float* out,
                                           int32_t n) {
    ReadHeldLevel(storage, level, phases, out, n);
}

void COscillatorKernels::ReadMovingLevelWide(const float* storage, int32_t level, int32_t levelStep,
                                             const uint32_t* phases, float* out, int32_t n) {
    ReadMovingLevel(storage, level, levelStep, phases, out, n);
}

void COscillatorKernels::ReadFramesWide(const float* const* frames, int32_t level, int32_t levelStep, int32_t position,
                                        int32_t positionStep, const uint32_t* phases, float* out, int32_t n) {
    ReadFrames(frames, level, levelStep, position, positionStep, phases, out, n);
}

// Step q plays in frame q + 1: frame 0 takes held, and the last step is held for the next block;
// each vector of eight frames reads the steps they play (WalkByFrames).
void COscillatorKernels::RenderHeldMixStereoWide(const float* storage, int32_t level, uint32_t phase, int32_t increment,
                                                 int32_t incrementStep, float& held, float* out, int32_t n, float gainL,
                                                 float stepL, float gainR, float stepR, bool add) {
    HeldMix<F8>(storage, level, phase, increment, incrementStep, held, out, n, gainL, stepL, gainR, stepR, add);
}

void COscillatorKernels::RenderFramesMixStereoWide(const SFramesRead& read, uint32_t phase, int32_t increment,
                                                   int32_t incrementStep, float& held, float* out, int32_t n,
                                                   float gainL, float stepL, float gainR, float stepR, bool add) {
    FramesMix<F8>(read, phase, increment, incrementStep, held, out, n, gainL, stepL, gainR, stepR, add);
}

void COscillatorKernels::RenderLevelsMixStereoWide(const SLevelsRead& read, uint32_t phase, int32_t increment,
                                                   int32_t incrementStep, float& held, float* out, int32_t n,
                                                   float gainL, float stepL, float gainR, float stepR, bool add) {
    WeighedLevelsMix<F8>(read, phase, increment, incrementStep, held, out, n, gainL, stepL, gainR, stepR, add);
}
