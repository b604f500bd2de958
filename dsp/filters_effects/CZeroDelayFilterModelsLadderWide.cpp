// The ladder's, the state-variable's, the diode ladder's and the MS20's side-by-side routines eight blocks to a vector, and the ladder's sixteen to a pair of vectors; this file alone is built for AVX.
#include "dsp/filters_effects/CZeroDelayFilterModels.h"
#include "dsp/filters_effects/FilterModelLanes.h"
#include "dsp/filters_effects/LadderLanes.h"

#ifndef __AVX__
#error "this file is built with AVX enabled"
#endif

// Fixes the quality or shape and the F8 lane type for each model's group routine; the filtering
// itself happens in the templates of the two lane headers. Those of FilterModelLanes.h sit in an
// unnamed namespace, so the copies made here keep their AVX instructions to this file. They need
// count from 1 to 8, since unused lanes repeat block 0, and they run every lane for block 0's
// frame count.
void CZeroDelayFilterModels::LadderBasicWide(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RenderLadderLanes<false, F8>(blocks, add, count);
}

void CZeroDelayFilterModels::LadderNormalWide(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RenderLadderLanes<true, F8>(blocks, add, count);
}

// The 2 sets two F8 vectors side by side, so one call takes up to sixteen blocks rather than
// eight.
void CZeroDelayFilterModels::LadderBasicPaired(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RenderLadderLanes<false, F8, 2>(blocks, add, count);
}

void CZeroDelayFilterModels::LadderNormalPaired(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                int count) {
    RenderLadderLanes<true, F8, 2>(blocks, add, count);
}

// Shapes with cubics, yet a group whose tanh table pointers differ still goes block by block
// through StateVariableBasic.
void CZeroDelayFilterModels::StateVariableBasicWide(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                    int count) {
    RenderStateVariableLanes<false, F8>(blocks, add, count);
}

void CZeroDelayFilterModels::StateVariableNormalWide(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                     int count) {
    RenderStateVariableLanes<true, F8>(blocks, add, count);
}

// Needs no check for shared tanh tables: the shaper is a cubic, and each lane keeps its own
// resonance, scaling and tangent pointers.
void CZeroDelayFilterModels::DiodeLadderBasicWide(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                  int count) {
    RenderDiodeLadderLanes<F8>(blocks, add, count);
}

// Saturation sets the shaper's drive C and its make-up Q: a saturation of 1 gives C = 4 and Q =
// 1.3 / 4 = 0.325.
void CZeroDelayFilterModels::MS20LPBasicWide(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RenderMS20Lanes<kMS20LPBasic, F8>(blocks, add, count);
}

void CZeroDelayFilterModels::MS20LPNormalWide(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RenderMS20Lanes<kMS20LPNormal, F8>(blocks, add, count);
}

void CZeroDelayFilterModels::MS20HPBasicWide(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RenderMS20Lanes<kMS20HPBasic, F8>(blocks, add, count);
}

void CZeroDelayFilterModels::MS20HPNormalWide(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RenderMS20Lanes<kMS20HPNormal, F8>(blocks, add, count);
}
