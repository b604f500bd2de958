// The ladder and diode-ladder zero-delay models.

#include "dsp/common/LadderPrologue.h"
#include "dsp/common/Simd.h"
#include "dsp/common/SimdForms.h"
#include "dsp/filters_effects/CZeroDelayFilterModels.h"
#include "dsp/filters_effects/FilterModelLanes.h"
#include "dsp/filters_effects/LadderLanes.h"

namespace {

// Left and right side by side (see LoadFramePair).
template <bool Normal, bool Add, bool OnlyLast>
void RenderLadder(const SZeroDelayFilterBlock& b, const SLadderSetup& su) {
    const F4 d(su.d), H(su.H), X(su.X), C(su.C), Q(su.Q);
    const STaps<float>& t = su.taps;
    const STaps<F4> taps{F4(t.a), F4(t.b0), F4(t.b1), F4(t.b2), F4(t.b3), F4(t.b4)};

    const float* T1 = b.m_pTangent;
    const float* T2 = b.m_pTangent2;
    const float* RSc = su.RSc;
    const float* RX = b.m_pResonanceTable;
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
        const int i = index >> 8;
        const int q = index >> 9;
        index += pairStep;
        return LadderCoefficients(F4(RX[q]), F4(RSc[i]), F4(T1[i]), F4(T2[i]), H, X);
    };
    const auto run = [&](auto coefficients) __attribute__((always_inline)) {
        for (int j = 0; j < b.m_nFrames; j += 2) {
            const SLadderCoefficients<F4>& c = coefficients();
            for (int f = j; f < j + 2; ++f) {
                const F4 y = LadderFrame<Normal, OnlyLast>(s, LoadFramePair(in + 2 * f) * d, LoadFramePair(z + 2 * f),
                                                           c.g, c.g2, c.g3, c.F, c.invDen, C, Q, taps, b.m_pTanH);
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

typedef void (*LaneRoutine)(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);

// Blocks beyond twelve run sixteen to an AVX-512 vector (or a pair of AVX vectors) where the
// model's form in the table of forms is AVX-512 and the model has that routine (widest not null),
// two to eight to an AVX vector, and without AVX four at a time; a block left over alone runs
// through the model's routine for one block (alone: its left and right side by side). The frames'
// steps wait on each other, so one vector of more lanes takes about the time of a narrower one,
// but a form costs all its lanes' instructions whether it uses them or not: a batch costs by the
// blocks it holds.
void RenderGroups(eKernelFamily family, void (*alone)(const SZeroDelayFilterBlock&, bool),
                  const SZeroDelayFilterBlock* const* blocks, const bool* add, int count, LaneRoutine widest,
                  LaneRoutine wide, LaneRoutine narrow, LaneRoutine gathered = nullptr, LaneRoutine gathers = nullptr,
                  LaneRoutine paired = nullptr, LaneRoutine pairedWide = nullptr) {
    const eSimdForm form = simdforms::FormOf(family);
    bool hasWidest = widest != nullptr && form >= eSimdForm::kAvx512;
    const bool hasWide = form >= eSimdForm::kAvx;
    // Without the AVX-512 lanes, a model with a pair-of-vectors routine built for AVX alone runs
    // its blocks beyond eight sixteen to it.
    if (!hasWidest && hasWide && pairedWide != nullptr) {
        widest = pairedWide;
        hasWidest = true;
    }
    // A processor with AVX-512 has AVX2's gathers for the eight lanes too; one with AVX2 alone
    // takes them where the model's table reads are the frames' own.
    if (gathered != nullptr && form >= eSimdForm::kAvx512) {
        wide = gathered;
    } else if (gathers != nullptr && form >= eSimdForm::kAvx2) {
        wide = gathers;
        // Without AVX-512, blocks beyond eight run sixteen to a pair of AVX vectors.
        if (paired != nullptr) {
            widest = paired;
            hasWidest = true;
        }
    }
    // The eight lanes (with the AVX2 reads) cost less than four lanes of the base.
    for (int first = 0; first < count;) {
        const int left = count - first;
        int n;
        if (left > 12 && hasWidest) {
            n = left < 16 ? left : 16;
            widest(blocks + first, add + first, n);
        } else if (left > 1 && hasWide) {
            n = left < 8 ? left : 8;
            wide(blocks + first, add + first, n);
        } else if (left == 1) {
            n = 1;
            alone(*blocks[first], add[first]);
        } else {
            n = left < 4 ? left : 4;
            narrow(blocks + first, add + first, n);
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

void CZeroDelayFilterModels::LadderBasicGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RenderGroups(eKernelFamily::kLadderGroups, &CZeroDelayFilterModels::LadderBasic, blocks, add, count,
                 MIROVEL_AVX512_ROUTINE(LadderBasicWidest), LadderBasicWide, RenderLadderLanes<false, F4>,
                 MIROVEL_AVX512_ROUTINE(LadderBasicWideGathered), nullptr, nullptr, LadderBasicPaired);
}

void CZeroDelayFilterModels::LadderNormalGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RenderGroups(eKernelFamily::kLadderGroups, &CZeroDelayFilterModels::LadderNormal, blocks, add, count,
                 MIROVEL_AVX512_ROUTINE(LadderNormalWidest), LadderNormalWide, RenderLadderLanes<true, F4>,
                 MIROVEL_AVX512_ROUTINE(LadderNormalWideGathered), nullptr, nullptr, LadderNormalPaired);
}

void CZeroDelayFilterModels::StateVariableBasicGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                     int count) {
    RenderGroups(eKernelFamily::kStateVariableGroups, &CZeroDelayFilterModels::StateVariableBasic, blocks, add, count,
                 MIROVEL_AVX512_ROUTINE(StateVariableBasicWidest), StateVariableBasicWide,
                 RenderStateVariableLanes<false, F4>);
}

void CZeroDelayFilterModels::StateVariableNormalGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                      int count) {
    RenderGroups(eKernelFamily::kStateVariableGroups, &CZeroDelayFilterModels::StateVariableNormal, blocks, add, count,
                 MIROVEL_AVX512_ROUTINE(StateVariableNormalWidest), StateVariableNormalWide,
                 RenderStateVariableLanes<true, F4>, MIROVEL_AVX512_ROUTINE(StateVariableNormalWideGathered),
                 StateVariableNormalWideGathers, StateVariableNormalPairedGathers);
}

void CZeroDelayFilterModels::DiodeLadderBasicGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                   int count) {
    RenderGroups(eKernelFamily::kDiodeLadderGroups, &CZeroDelayFilterModels::DiodeLadderBasic, blocks, add, count,
                 MIROVEL_AVX512_ROUTINE(DiodeLadderBasicWidest), DiodeLadderBasicWide, RenderDiodeLadderLanes<F4>);
}

void CZeroDelayFilterModels::DiodeLadderBasic(const SZeroDelayFilterBlock& block, bool add) {
    const SDiodeSetup su = BeginDiodeLadder(block);
    if (UnsaturatedDiode(su)) {
        add ? RenderDiodeLadder<true, true>(block, su) : RenderDiodeLadder<false, true>(block, su);
    } else {
        add ? RenderDiodeLadder<true, false>(block, su) : RenderDiodeLadder<false, false>(block, su);
    }
}

void CZeroDelayFilterModels::MS20LPBasicGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RenderGroups(eKernelFamily::kMS20Groups, &CZeroDelayFilterModels::MS20LPBasic, blocks, add, count,
                 MIROVEL_AVX512_ROUTINE(MS20LPBasicWidest), MS20LPBasicWide, RenderMS20Lanes<kMS20LPBasic, F4>);
}

void CZeroDelayFilterModels::MS20LPNormalGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RenderGroups(eKernelFamily::kMS20Groups, &CZeroDelayFilterModels::MS20LPNormal, blocks, add, count,
                 MIROVEL_AVX512_ROUTINE(MS20LPNormalWidest), MS20LPNormalWide, RenderMS20Lanes<kMS20LPNormal, F4>,
                 MIROVEL_AVX512_ROUTINE(MS20LPNormalWideGathered), MS20LPNormalWideGathers, MS20LPNormalPairedGathers);
}

void CZeroDelayFilterModels::MS20HPBasicGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RenderGroups(eKernelFamily::kMS20Groups, &CZeroDelayFilterModels::MS20HPBasic, blocks, add, count,
                 MIROVEL_AVX512_ROUTINE(MS20HPBasicWidest), MS20HPBasicWide, RenderMS20Lanes<kMS20HPBasic, F4>);
}

void CZeroDelayFilterModels::MS20HPNormalGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RenderGroups(eKernelFamily::kMS20Groups, &CZeroDelayFilterModels::MS20HPNormal, blocks, add, count,
                 MIROVEL_AVX512_ROUTINE(MS20HPNormalWidest), MS20HPNormalWide, RenderMS20Lanes<kMS20HPNormal, F4>,
                 MIROVEL_AVX512_ROUTINE(MS20HPNormalWideGathered), MS20HPNormalWideGathers, MS20HPNormalPairedGathers);
}
