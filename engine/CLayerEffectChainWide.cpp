// The layer's output stage in AVX2's encoding, whose three operands spare the register copies; this file alone is built for AVX2.
#include "engine/CLayerEffectChain.h"
#include "engine/LayerShaping.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

void CLayerEffectChain::ShapeWide(float* left, float* right, int n, SShaping& s) {
    layershaping::Shape<F8>(left, right, n, s);
}

void CLayerEffectChain::SaturatePairsWide(float* left, float* right, int n, SShaping& s) {
    layershaping::SaturatePairs<F8>(left, right, n, s);
}

void CLayerEffectChain::FinishWide(float* left, float* right, int n, SShaping& s) {
    layershaping::Finish<F8>(left, right, n, s);
}
