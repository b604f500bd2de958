// The oscillator's read-and-mix frames instantiated at sixteen lanes, each vector a pair of AVX2 registers.
#pragma once

#include <cstdint>

#include "dsp/oscillators/COscillatorKernels.h"

// The frames' sixteen-lane walk, lane order, masks and ramps (the AVX-512 form's width), on a
// processor with AVX2 alone: the same signatures as COscillatorKernels' read-and-mix forms. Only
// where the processor has AVX2.
namespace sixteenlanes {

void HeldMix(const float* storage, int32_t level, uint32_t phase, int32_t increment, int32_t incrementStep, float& held,
             float* out, int32_t n, float gainL, float stepL, float gainR, float stepR, bool add);
void LevelsMix(const SLevelsRead& read, uint32_t phase, int32_t increment, int32_t incrementStep, float& held,
               float* out, int32_t n, float gainL, float stepL, float gainR, float stepR, bool add);
void FramesMix(const SFramesRead& read, uint32_t phase, int32_t increment, int32_t incrementStep, float& held,
               float* out, int32_t n, float gainL, float stepL, float gainR, float stepR, bool add);

}  // namespace sixteenlanes
