// The eight-lane routines for processors with AVX-512: the state-variable's and the MS20 normal's with AVX2's gathers, the ladder's with AVX-512's 32 registers; built as the sixteen-lane file is, apart from it, so that neither changes how the other's routines are compiled.
#include "dsp/filters_effects/CZeroDelayFilterModels.h"
#include "dsp/filters_effects/FilterModelLanes.h"
#include "dsp/filters_effects/LadderLanes.h"

#ifndef __AVX512F__
#error "this file is built with AVX-512 enabled"
#endif

void CZeroDelayFilterModels::StateVariableNormalWideGathered(const SZeroDelayFilterBlock* const* blocks,
                                                             const bool* add, int count) {
    RenderStateVariableLanes<true, F8>(blocks, add, count);
}

void CZeroDelayFilterModels::MS20LPNormalWideGathered(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                      int count) {
    RenderMS20Lanes<kMS20LPNormal, F8>(blocks, add, count);
}

void CZeroDelayFilterModels::MS20HPNormalWideGathered(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                      int count) {
    RenderMS20Lanes<kMS20HPNormal, F8>(blocks, add, count);
}

void CZeroDelayFilterModels::LadderBasicWideGathered(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                     int count) {
    RenderLadderLanes<false, F8>(blocks, add, count);
}

void CZeroDelayFilterModels::LadderNormalWideGathered(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                      int count) {
    RenderLadderLanes<true, F8>(blocks, add, count);
}
