// The ladder's side-by-side routine sixteen blocks to a vector; this file alone is built for AVX-512.
#include "dsp/filters_effects/CZeroDelayFilterModels.h"
#include "dsp/filters_effects/LadderLanes.h"

#ifndef __AVX512F__
#error "this file is built with AVX-512 enabled"
#endif

void CZeroDelayFilterModels::LadderBasicWidest(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RenderLadderLanes<false, F16>(blocks, add, count);
}

void CZeroDelayFilterModels::LadderNormalWidest(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                int count) {
    RenderLadderLanes<true, F16>(blocks, add, count);
}
