// The ensemble's voices read eight frames at a time in AVX2 registers; this file alone is built for AVX2.
#include "dsp/filters_effects/CEnsembleEffect.h"
#include "dsp/filters_effects/EnsembleFrames.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

void CEnsembleEffect::WetEightFrames(const float* line, int write, const int64_t* delay, const int64_t* step,
                                     const float* pan, int voices, const float* sinc, float* wetL, float* wetR) {
    ensembleframes::WetFrames<F8>(line, write, delay, step, pan, voices, sinc, wetL, wetR);
}
