// The chorus's frames eight at a time in AVX2 registers; this file alone is built for AVX2.
#include "dsp/filters_effects/CChorus.h"
#include "dsp/filters_effects/ChorusFrames.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

void CChorus::ChorusEightFrames(const SChorusBlock& block, int k, int write) { ChorusFrames<F8>(block, k, write); }
