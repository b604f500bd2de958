// The zero-delay filter models' groups in the AVX2 form: the tanh-table models' eight lanes and sixteen in two vectors side by side, with gathers (the other models run the AVX form's); this file alone is built for AVX2, without the fused multiply-add.
#include "dsp/filters_effects/FilterGroupForms.h"
#include "dsp/filters_effects/FilterModelLanes.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

constinit const SFilterGroupForm g_FilterGroupsAvx2 = {
    8, TanHTableShapes<F8, TableGathers>(), TanHTableShapes<F8x2, TableGathers>(), {}};
