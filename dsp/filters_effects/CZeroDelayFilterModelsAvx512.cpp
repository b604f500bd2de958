// The zero-delay filter models' groups in the AVX-512 form: every model's sixteen lanes with gathers, and eight lanes in AVX-512's 32 registers for the ladder (loads) and the tanh-table models (gathers); this file alone is built for AVX-512 (with MIROVEL_AVX512), without contraction into its fused multiply-add.
#include "dsp/filters_effects/FilterGroupForms.h"
#include "dsp/filters_effects/FilterModelLanes.h"

#ifndef __AVX512F__
#error "this file is built with AVX-512 enabled"
#endif

constinit const SFilterGroupForm g_FilterGroupsAvx512 = {
    8,
    Either(LadderShapes<F8, TableLoads>(), TanHTableShapes<F8, TableGathers>()),
    EveryShape<F16, TableGathers>(),
    {}};
