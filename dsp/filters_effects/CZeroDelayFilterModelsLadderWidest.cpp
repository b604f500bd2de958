// The ladder's, the state-variable's, the diode ladder's and the MS20's side-by-side routines sixteen blocks to a vector; this file alone is built for AVX-512.
#include "dsp/filters_effects/CZeroDelayFilterModels.h"
#include "dsp/filters_effects/FilterModelLanes.h"
#include "dsp/filters_effects/LadderLanes.h"

#ifndef __AVX512F__
#error "this file is built with AVX-512 enabled"
#endif

// Does the same binding with F16, so a single vector carries up to sixteen blocks. In the
// state-variable, diode and MS20 templates a partly filled group costs as much as a full one: with
// count = 5, lanes 5 to 15 refilter block 0, and states go back to the first five blocks only.
void CZeroDelayFilterModels::LadderBasicWidest(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RenderLadderLanes<false, F16>(blocks, add, count);
}

void CZeroDelayFilterModels::LadderNormalWidest(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                int count) {
    RenderLadderLanes<true, F16>(blocks, add, count);
}

void CZeroDelayFilterModels::StateVariableBasicWidest(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                      int count) {
    RenderStateVariableLanes<false, F16>(blocks, add, count);
}

// Every lane looks up block 0's tanh tables, so one block with different pointers sends the whole
// group through StateVariableNormal one at a time.
void CZeroDelayFilterModels::StateVariableNormalWidest(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                       int count) {
    RenderStateVariableLanes<true, F16>(blocks, add, count);
}

// The stage scale falls as resonance rises: 0 gives 8.6, while 0.5 gives R = 9 and about 1.77.
void CZeroDelayFilterModels::DiodeLadderBasicWidest(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                    int count) {
    RenderDiodeLadderLanes<F16>(blocks, add, count);
}

void CZeroDelayFilterModels::MS20LPBasicWidest(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RenderMS20Lanes<kMS20LPBasic, F16>(blocks, add, count);
}

void CZeroDelayFilterModels::MS20LPNormalWidest(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                int count) {
    RenderMS20Lanes<kMS20LPNormal, F16>(blocks, add, count);
}

// Shapes with the symmetric cubic, where the low-pass uses the asymmetric one, and outputs the
// shaped signal minus its low-passed part.
void CZeroDelayFilterModels::MS20HPBasicWidest(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RenderMS20Lanes<kMS20HPBasic, F16>(blocks, add, count);
}

void CZeroDelayFilterModels::MS20HPNormalWidest(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                int count) {
    RenderMS20Lanes<kMS20HPNormal, F16>(blocks, add, count);
}
