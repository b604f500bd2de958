// The chorus's frames eight at a time in AVX2 registers; this file alone is built for AVX2.
#include "dsp/filters_effects/CChorus.h"
#include "dsp/filters_effects/ChorusFrames.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

void CChorus::ChorusEightFrames(const SChorusBlock& block, int k, int write, int count) {
    // A copy of its own, which no frame's writes can reach: what it holds stays in registers.
    const SChorusBlock b = block;
    for (int i = 0; i < count; ++i) ChorusFrames<F8>(b, k + 8 * i, write + 8 * i);
}
