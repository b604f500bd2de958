// The tanh-table models' eight-lane routines (the state-variable's and the MS20 normal's) for processors with AVX2 but not AVX-512: their table reads with AVX2's gathers; built for AVX2 alone, without the fused multiply-add.
#include "dsp/filters_effects/CZeroDelayFilterModels.h"
#include "dsp/filters_effects/FilterModelLanes.h"
#include "dsp/filters_effects/LadderLanes.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

void CZeroDelayFilterModels::StateVariableNormalWideGathers(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                            int count) {
    RenderStateVariableLanes<true, F8>(blocks, add, count);
}

void CZeroDelayFilterModels::MS20LPNormalWideGathers(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                     int count) {
    RenderMS20Lanes<kMS20LPNormal, F8>(blocks, add, count);
}

void CZeroDelayFilterModels::MS20HPNormalWideGathers(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                     int count) {
    RenderMS20Lanes<kMS20HPNormal, F8>(blocks, add, count);
}
