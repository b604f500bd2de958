// The phaser's stages in AVX2's encoding, whose three operands spare the register copies; this file alone is built for AVX2.
#include "dsp/filters_effects/CPhaserEffect.h"
#include "dsp/filters_effects/PhaserStages.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

void CPhaserEffect::RunStagesWide(SStages& s, const float* inL, const float* inR, float* outL, float* outR, int n) {
    phaserstages::RunStages(s, inL, inR, outL, outR, n);
}
