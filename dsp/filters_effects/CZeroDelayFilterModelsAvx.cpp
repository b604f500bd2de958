// The zero-delay filter models' groups in the AVX form: every model's eight lanes with loads and sixteen in two vectors side by side, and every model's one block alone in AVX's three-operand encoding; this file alone is built for AVX.
#include "dsp/filters_effects/FilterGroupForms.h"
#include "dsp/filters_effects/FilterModelLanes.h"

#ifndef __AVX__
#error "this file is built with AVX enabled"
#endif

constinit const SFilterGroupForm g_FilterGroupsAvx = {8, EveryShape<F8, TableLoads>(), EveryShape<F8x2, TableLoads>(),
                                                      EveryBlockShape()};
