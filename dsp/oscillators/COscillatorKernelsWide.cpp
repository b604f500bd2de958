// The oscillator's held-level read for processors with AVX2; this file alone is built for it.
#include "dsp/oscillators/COscillatorKernels.h"
#include "dsp/oscillators/HeldLevelRead.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

void COscillatorKernels::ReadHeldLevelWide(const float* storage, int32_t level, const uint32_t* phases, float* out,
                                           int32_t n) {
    ReadHeldLevel(storage, level, phases, out, n);
}
