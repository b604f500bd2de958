// The state-variable's and the MS20 normal's eight-lane routines with AVX2's gathers, for processors with AVX-512; built as the sixteen-lane file is, apart from it, so that neither changes how the other's routines are compiled.
#include "dsp/filters_effects/CZeroDelayFilterModels.h"
#include "dsp/filters_effects/FilterModelLanes.h"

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
