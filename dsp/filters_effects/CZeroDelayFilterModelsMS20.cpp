// The MS20 and state-variable zero-delay models, one block at a time (their frames are the side-by-side routines' own).
#include "dsp/common/LadderPrologue.h"
#include "dsp/filters_effects/CZeroDelayFilterModels.h"
#include "dsp/filters_effects/FilterModelLanes.h"

// Filters one block with left and right side by side in one vector, as both share every
// coefficient; add picks adding to the output or overwriting it. The group routines fall back to
// these methods when tanh tables differ, so both paths must give the same bits.
void CZeroDelayFilterModels::MS20LPBasic(const SZeroDelayFilterBlock& block, bool add) {
    RenderMS20Block<kMS20LPBasic>(block, add);
}

void CZeroDelayFilterModels::MS20LPNormal(const SZeroDelayFilterBlock& block, bool add) {
    RenderMS20Block<kMS20LPNormal>(block, add);
}

void CZeroDelayFilterModels::MS20HPBasic(const SZeroDelayFilterBlock& block, bool add) {
    RenderMS20Block<kMS20HPBasic>(block, add);
}

// Only this shape passes BeginLadderBlock a fixed 1.8; at saturation 1 the other three pass 1.5.
void CZeroDelayFilterModels::MS20HPNormal(const SZeroDelayFilterBlock& block, bool add) {
    RenderMS20Block<kMS20HPNormal>(block, add);
}

// Multiplies by Cb, N and D even at zero saturation, where all are 1 and change nothing.
void CZeroDelayFilterModels::StateVariableBasic(const SZeroDelayFilterBlock& block, bool add) {
    RenderStateVariableBlock<false>(block, add);
}

void CZeroDelayFilterModels::StateVariableNormal(const SZeroDelayFilterBlock& block, bool add) {
    RenderStateVariableBlock<true>(block, add);
}
