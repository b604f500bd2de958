// The vocoder's bands eight to an AVX2 register; this file alone is built for AVX2.
#include "dsp/filters_effects/CVocoder.h"
#include "dsp/filters_effects/VocoderBands.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

void CVocoder::VocodeEightBands(const vocoderbands::SBandState& state, const float* carrier, const float* modulator,
                                float* out, const float* const* noise, const float* P, float ca, float cr, float dry,
                                int n) {
    vocoderlanes::VocodeAcross<F8>(state, carrier, modulator, out, noise, P, ca, cr, dry, n);
}
