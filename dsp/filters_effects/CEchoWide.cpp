// The echo's stereo lanes in AVX2's encoding, whose three operands spare the register copies; this file alone is built for AVX2.
#include "dsp/filters_effects/CEcho.h"
#include "dsp/filters_effects/EchoFrames.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

void CEcho::RunStereoLanesWide(SEchoFrames& d, float (&filters)[2][2], float (&dcState)[2]) {
    echoframes::RunStereoLanes(d, filters, dcState);
}
