// The distortion's lanes in AVX2's encoding, whose three operands spare the register copies; this file alone is built for AVX2.
#include "dsp/filters_effects/CDistortionEffect.h"
#include "dsp/filters_effects/DistortionFrames.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

float CDistortionEffect::RunLanesWide(const SDistortionFrames& d, float* const* ins, float* const* outs, int n,
                                      float (&filters)[4][2], float (&dcState)[2], float e) {
    return distortionframes::RunFramesLanes(d, ins, outs, n, filters, dcState, e);
}
