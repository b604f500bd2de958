// The reverb's taps, diffusers and late loops eight frames (or lines) a vector; this file alone is built for AVX2.
#include "dsp/filters_effects/CReverb.h"
#include "dsp/filters_effects/ReverbLateLoops.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

void CReverb::ReadTapsWide(float* outL, float* outR, const float* noise, float direct, const float* gains, int n) {
    ReadTapsIn<F8>(outL, outR, noise, direct, gains, n);
}

void CReverb::DoAllpassEchoesWide(const float* lateL, const float* lateR, float* diffused, const float* noise, int n) {
    DiffuseIn<F8>(lateL, lateR, diffused, noise, n);
}

bool CReverb::DoCombAllpassEchoesWide(const float* diffused, float* outL, float* outR, const float* noise, int n) {
    return LateLoopsIn<F8>(diffused, outL, outR, noise, n);
}
