// The ladder and diode-ladder zero-delay models one block at a time, every model's groups through the table of forms, and the base form's row of routines.

#include <iterator>

#include "dsp/common/LadderPrologue.h"
#include "dsp/common/Simd.h"
#include "dsp/common/SimdForms.h"
#include "dsp/filters_effects/CZeroDelayFilterModels.h"
#include "dsp/filters_effects/FilterGroupForms.h"
#include "dsp/filters_effects/FilterModelLanes.h"
#include "dsp/filters_effects/LadderLanes.h"

namespace {

// The forms' group routines by eSimdForm, narrowest first.
const SFilterGroupForm* const kGroupForms[] = {&g_FilterGroupsSse2, &g_FilterGroupsAvx, &g_FilterGroupsAvx2,
                                               MIROVEL_AVX512_ROUTINE(&g_FilterGroupsAvx512)};
static_assert(std::size(kGroupForms) == simdforms::kForms);

// A group of blocks of one shape in the form the table of forms gives its family. A frame's steps
// wait on the frame before (each state is the last frame's output through the model), so a pass
// over the frames takes about its chain's latency a frame however few lanes it fills, and passes
// run one after another add their latencies: the blocks run in as few passes as the form allows.
// More than a vector's lanes run as one pass of two vectors side by side where the form (or a
// narrower one) has a routine for sixteen, whose two chains overlap; one block left over runs
// through the model's routine for one block (its left and right side by side), the others up to
// the form's lanes (four in the base, eight wider) at a time. Where a form has no routine of its
// own for the shape, the next narrower form's runs.
void RunFilterGroups(eFilterShape shape, eKernelFamily family, const SZeroDelayFilterBlock* const* blocks,
                     const bool* add, int count) {
    FilterGroupRoutine lanes = nullptr, sixteen = nullptr;
    FilterBlockRoutine alone = nullptr;
    int width = 1;
    for (int f = static_cast<int>(simdforms::FormOf(family)); f >= 0; --f) {
        const SFilterGroupForm* form = kGroupForms[f];
        if (form == nullptr) continue;
        if (lanes == nullptr && form->groups.of[shape] != nullptr) {
            lanes = form->groups.of[shape];
            width = form->lanes;
        }
        if (sixteen == nullptr) sixteen = form->sixteens.of[shape];
        if (alone == nullptr) alone = form->blocks.of[shape];
    }
    for (int first = 0; first < count;) {
        const int left = count - first;
        int n;
        if (left > width && sixteen != nullptr) {
            n = left < 16 ? left : 16;
            sixteen(blocks + first, add + first, n);
        } else if (left == 1) {
            n = 1;
            alone(*blocks[first], add[first]);
        } else {
            n = left < width ? left : width;
            lanes(blocks + first, add + first, n);
        }
        first += n;
    }
}

}  // namespace

void CZeroDelayFilterModels::LadderBasic(const SZeroDelayFilterBlock& block, bool add) {
    RenderLadderBlock<false>(block, add);
}

void CZeroDelayFilterModels::LadderNormal(const SZeroDelayFilterBlock& block, bool add) {
    RenderLadderBlock<true>(block, add);
}

void CZeroDelayFilterModels::DiodeLadderBasic(const SZeroDelayFilterBlock& block, bool add) {
    RenderDiodeLadderBlock(block, add);
}

constinit const SFilterGroupForm g_FilterGroupsSse2 = {4, EveryShape<F4, TableLoads>(), {}, EveryBlockShape()};

void CZeroDelayFilterModels::LadderBasicGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RunFilterGroups(kLadderBasicShape, eKernelFamily::kLadderGroups, blocks, add, count);
}

void CZeroDelayFilterModels::LadderNormalGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RunFilterGroups(kLadderNormalShape, eKernelFamily::kLadderGroups, blocks, add, count);
}

void CZeroDelayFilterModels::StateVariableBasicGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                     int count) {
    RunFilterGroups(kStateVariableBasicShape, eKernelFamily::kStateVariableGroups, blocks, add, count);
}

void CZeroDelayFilterModels::StateVariableNormalGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                      int count) {
    RunFilterGroups(kStateVariableNormalShape, eKernelFamily::kStateVariableGroups, blocks, add, count);
}

void CZeroDelayFilterModels::DiodeLadderBasicGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                   int count) {
    RunFilterGroups(kDiodeLadderShape, eKernelFamily::kDiodeLadderGroups, blocks, add, count);
}

void CZeroDelayFilterModels::MS20LPBasicGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RunFilterGroups(kMS20LPBasicShape, eKernelFamily::kMS20Groups, blocks, add, count);
}

void CZeroDelayFilterModels::MS20LPNormalGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RunFilterGroups(kMS20LPNormalShape, eKernelFamily::kMS20Groups, blocks, add, count);
}

void CZeroDelayFilterModels::MS20HPBasicGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RunFilterGroups(kMS20HPBasicShape, eKernelFamily::kMS20Groups, blocks, add, count);
}

void CZeroDelayFilterModels::MS20HPNormalGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RunFilterGroups(kMS20HPNormalShape, eKernelFamily::kMS20Groups, blocks, add, count);
}
