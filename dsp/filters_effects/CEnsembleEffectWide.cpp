// The ensemble's frames eight at a time in AVX2 registers; this file alone is built for AVX2.
#include "dsp/filters_effects/CEnsembleEffect.h"
#include "dsp/filters_effects/EnsembleFrames.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

void CEnsembleEffect::EightFrameRuns(const SEnsembleFrames& frames, float (&state)[2][2], int k, int write, int count) {
    // A copy of its own, which no frame's writes can reach: what it holds stays in registers.
    const SEnsembleFrames b = frames;
    ensembleframes::VectorRuns<F8>(b, state, k, write, count);
}
