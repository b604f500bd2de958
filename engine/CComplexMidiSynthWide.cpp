// The graph's output under its gain ramp into the layer's mix, eight frames a vector; this file alone is built for AVX2.
#include "engine/CComplexMidiSynth.h"
#include "engine/GraphMixFrames.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

float CComplexMidiSynth::MixOutputWide(const float* out, float* mixLeft, float* mixRight, int tick, float start,
                                       float step, bool add, bool measure) {
    return MixFrames<F8>(out, mixLeft, mixRight, tick, start, step, add, measure);
}
