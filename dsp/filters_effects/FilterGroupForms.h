// The zero-delay filter models' group routines in each vector form: the table each form's instantiation file fills.
#pragma once

#include "dsp/filters_effects/SZeroDelayFilterBlock.h"

// The models and qualities whose blocks run in groups, in the order a form lists their routines.
enum eFilterShape : int {
    kLadderBasicShape,
    kLadderNormalShape,
    kStateVariableBasicShape,
    kStateVariableNormalShape,
    kDiodeLadderShape,
    kMS20LPBasicShape,
    kMS20LPNormalShape,
    kMS20HPBasicShape,
    kMS20HPNormalShape,
    kFilterShapes
};

typedef void (*FilterGroupRoutine)(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
typedef void (*FilterBlockRoutine)(const SZeroDelayFilterBlock& block, bool add);

// A routine for each shape; null where a form leaves the shape to its next narrower form.
struct SFilterShapeRoutines {
    FilterGroupRoutine of[kFilterShapes];
};
struct SFilterBlockRoutines {
    FilterBlockRoutine of[kFilterShapes];
};

// One form's routines: one block alone (its left and right side by side), up to `lanes` blocks
// at a time, and (where it has them) up to sixteen at once in two vectors side by side. Each block
// gives the bits it gives filtered alone in the base.
struct SFilterGroupForm {
    int lanes;
    SFilterShapeRoutines groups;
    SFilterShapeRoutines sixteens;
    SFilterBlockRoutines blocks;
};

// By eSimdForm; each is constant data, defined in the file built for its form.
extern const SFilterGroupForm g_FilterGroupsSse2;  // four lanes, loads (the base)
extern const SFilterGroupForm g_FilterGroupsAvx;   // eight lanes, loads; sixteen in two vectors; one block
extern const SFilterGroupForm g_FilterGroupsAvx2;  // the tanh-table models' eight and sixteen, gathers
#ifdef MIROVEL_AVX512
extern const SFilterGroupForm g_FilterGroupsAvx512;  // sixteen lanes, gathers; the ladder's and tanh-table eights
#endif
