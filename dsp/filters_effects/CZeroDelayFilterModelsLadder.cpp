// The ladder and diode-ladder zero-delay models one block at a time, every model's groups through the table of forms, and the base form's groups.

#include <iterator>

#include "dsp/common/LadderPrologue.h"
#include "dsp/common/Simd.h"
#include "dsp/common/SimdForms.h"
#include "dsp/filters_effects/CZeroDelayFilterModels.h"
#include "dsp/filters_effects/FilterGroupForms.h"
#include "dsp/filters_effects/FilterModelLanes.h"
#include "dsp/filters_effects/LadderLanes.h"

namespace {

// Left and right side by side (see LoadFramePair).
template <bool Normal, bool Add, bool OnlyLast>
void RenderLadder(const SZeroDelayFilterBlock& b, const SLadderSetup& su) {
    const F4 d(su.d), H(su.H), X(su.X), C(su.C), Q(su.Q);
    const STaps<float>& t = su.taps;
    const STaps<F4> taps{F4(t.a), F4(t.b0), F4(t.b1), F4(t.b2), F4(t.b3), F4(t.b4)};

    const float* tables[kLadderTables][1];
    int32_t offsets[kLadderTables][1];
    LadderTables(b, su, 0, tables, offsets);
    const float* T[kLadderTables];
    for (int t = 0; t < kLadderTables; ++t) T[t] = tables[t][0] + offsets[t][0];
    const float* in = b.m_pInput;
    const float* z = b.m_pDenormalNoise;
    float* out = b.m_pOutput;

    F4 states[4];
    LoadStatePairs(b, states);
    SLadderChannel<F4> s{states[0], states[1], states[2], states[3]};
    int32_t index = b.m_nCutoffStart;
    const int32_t pairStep = 2 * b.m_nCutoffStep;
    float gain = su.gain;
    const float gainStep = su.gainStep;

    auto next = [&]() __attribute__((always_inline)) {
        const int32_t at = index;
        index += pairStep;
        return LadderCoefficients(F4(T[0][CutoffPosition(0, at)]), F4(T[1][CutoffPosition(1, at)]),
                                  F4(T[2][CutoffPosition(2, at)]), F4(T[3][CutoffPosition(3, at)]), H, X);
    };
    const auto run = [&](auto coefficients) __attribute__((always_inline)) {
        for (int j = 0; j < b.m_nFrames; j += 2) {
            const SLadderCoefficients<F4>& c = coefficients();
            for (int f = j; f < j + 2; ++f) {
                const F4 y = LadderFrame<Normal, OnlyLast, TableLoads>(s, LoadFramePair(in + 2 * f) * d,
                                                                       LoadFramePair(z + 2 * f), c.g, c.g2, c.g3, c.F,
                                                                       c.invDen, C, Q, taps, b.m_pTanH);
                WriteFramePair<Add>(out + 2 * f, c.outScale * F4(gain), y);
                gain += gainStep;
            }
        }
    };
    // Where the cutoff does not move, every pair has the first pair's coefficients (handed out
    // by reference: a copy of them every pair would go through memory).
    if (pairStep == 0) {
        const SLadderCoefficients<F4> c = next();
        run([&c]() -> const SLadderCoefficients<F4>& { return c; });
    } else {
        run(next);
    }
    const F4 after[4] = {s.s1, s.s2, s.s3, s.s4};
    StoreStatePairs(b, after);
}

// The forms' group routines by eSimdForm, narrowest first.
const SFilterGroupForm* const kGroupForms[] = {&g_FilterGroupsSse2, &g_FilterGroupsAvx, &g_FilterGroupsAvx2,
                                               MIROVEL_AVX512_ROUTINE(&g_FilterGroupsAvx512)};
static_assert(std::size(kGroupForms) == simdforms::kForms);

// A group of blocks of one shape in the form the table of forms gives its family: blocks beyond
// twelve sixteen at once where the form (or a narrower one) has a routine for sixteen, the others
// up to the form's lanes (four in the base, eight wider) at a time; a block left over alone runs
// through the model's routine for one block (alone: its left and right side by side). Where a
// form has no routine of its own for the shape, the next narrower form's runs. The frames' steps
// wait on each other, so one vector of more lanes takes about the time of a narrower one, but a
// form costs all its lanes' instructions whether it uses them or not.
void RunGroups(eFilterShape shape, eKernelFamily family, void (*alone)(const SZeroDelayFilterBlock&, bool),
               const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    FilterGroupRoutine lanes = nullptr, sixteen = nullptr;
    int width = 1;
    for (int f = static_cast<int>(simdforms::FormOf(family)); f >= 0; --f) {
        const SFilterGroupForm* form = kGroupForms[f];
        if (form == nullptr) continue;
        if (lanes == nullptr && form->groups.of[shape] != nullptr) {
            lanes = form->groups.of[shape];
            width = form->lanes;
        }
        if (sixteen == nullptr) sixteen = form->sixteens.of[shape];
    }
    for (int first = 0; first < count;) {
        const int left = count - first;
        int n;
        if (left > 12 && sixteen != nullptr) {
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

// Left and right side by side (see LoadFramePair).
template <bool Add, bool Unsaturated>
void RenderDiodeLadder(const SZeroDelayFilterBlock& b, const SDiodeSetup& su) {
    const float* RX = b.m_pResonanceTable;
    const float* in = b.m_pInput;
    const float* z = b.m_pDenormalNoise;
    float* out = b.m_pOutput;

    F4 states[4];
    LoadStatePairs(b, states);
    SLadderChannel<F4> s{states[0], states[1], states[2], states[3]};
    const F4 C(su.C), Q(su.Q), d(su.d), H(su.H), X(su.X), scale(su.scale);
    int32_t index = b.m_nCutoffStart;
    const int32_t pairStep = 2 * b.m_nCutoffStep;
    float gain = su.gain;
    const float gainStep = su.gainStep;

    SDiodePair<F4> p;
    const auto read = [&]() __attribute__((always_inline)) {
        const int i = index >> 8;
        SetDiodePair(p, F4(RX[index >> 9]), F4(su.RSc[i]), F4(b.m_pTangent[i]), H, X, scale);
    };
    read();
    for (int j = 0; j < b.m_nFrames; j += 2) {
        // The tables are read again only where the pair's step moves the table position (index >> 8;
        // the resonance table's, index >> 9, moves only with it): a slow sweep's pairs keep the
        // last pair's coefficients.
        if (j != 0) {
            const int32_t was = index;
            index += pairStep;
            if (((index ^ was) >> 8) != 0) read();
        }
        for (int f = j; f < j + 2; ++f) {
            const F4 y =
                DiodeFrame<Unsaturated>(s, LoadFramePair(in + 2 * f) * d + LoadFramePair(z + 2 * f), p.c, C, Q);
            WriteFramePair<Add>(out + 2 * f, p.outScale * F4(gain), y);
            gain += gainStep;
        }
    }
    const F4 after[4] = {s.s1, s.s2, s.s3, s.s4};
    StoreStatePairs(b, after);
}

}  // namespace

template <bool Normal>
void RenderLadderBlock(const SZeroDelayFilterBlock& block, bool add) {
    const SLadderSetup su = BeginLadder<Normal>(block);
    if (OnlyLastTap(su.taps)) {
        add ? RenderLadder<Normal, true, true>(block, su) : RenderLadder<Normal, false, true>(block, su);
    } else {
        add ? RenderLadder<Normal, true, false>(block, su) : RenderLadder<Normal, false, false>(block, su);
    }
}

void CZeroDelayFilterModels::LadderBasic(const SZeroDelayFilterBlock& block, bool add) {
    RenderLadderBlock<false>(block, add);
}

void CZeroDelayFilterModels::LadderNormal(const SZeroDelayFilterBlock& block, bool add) {
    RenderLadderBlock<true>(block, add);
}

void CZeroDelayFilterModels::DiodeLadderBasic(const SZeroDelayFilterBlock& block, bool add) {
    const SDiodeSetup su = BeginDiodeLadder(block);
    if (UnsaturatedDiode(su)) {
        add ? RenderDiodeLadder<true, true>(block, su) : RenderDiodeLadder<false, true>(block, su);
    } else {
        add ? RenderDiodeLadder<true, false>(block, su) : RenderDiodeLadder<false, false>(block, su);
    }
}

constinit const SFilterGroupForm g_FilterGroupsSse2 = {4, EveryShape<F4, TableLoads>(), {}};

void CZeroDelayFilterModels::LadderBasicGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RunGroups(kLadderBasicShape, eKernelFamily::kLadderGroups, LadderBasic, blocks, add, count);
}

void CZeroDelayFilterModels::LadderNormalGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RunGroups(kLadderNormalShape, eKernelFamily::kLadderGroups, LadderNormal, blocks, add, count);
}

void CZeroDelayFilterModels::StateVariableBasicGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                     int count) {
    RunGroups(kStateVariableBasicShape, eKernelFamily::kStateVariableGroups, StateVariableBasic, blocks, add, count);
}

void CZeroDelayFilterModels::StateVariableNormalGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                      int count) {
    RunGroups(kStateVariableNormalShape, eKernelFamily::kStateVariableGroups, StateVariableNormal, blocks, add, count);
}

void CZeroDelayFilterModels::DiodeLadderBasicGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                   int count) {
    RunGroups(kDiodeLadderShape, eKernelFamily::kDiodeLadderGroups, DiodeLadderBasic, blocks, add, count);
}

void CZeroDelayFilterModels::MS20LPBasicGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RunGroups(kMS20LPBasicShape, eKernelFamily::kMS20Groups, MS20LPBasic, blocks, add, count);
}

void CZeroDelayFilterModels::MS20LPNormalGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RunGroups(kMS20LPNormalShape, eKernelFamily::kMS20Groups, MS20LPNormal, blocks, add, count);
}

void CZeroDelayFilterModels::MS20HPBasicGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RunGroups(kMS20HPBasicShape, eKernelFamily::kMS20Groups, MS20HPBasic, blocks, add, count);
}

void CZeroDelayFilterModels::MS20HPNormalGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RunGroups(kMS20HPNormalShape, eKernelFamily::kMS20Groups, MS20HPNormal, blocks, add, count);
}
