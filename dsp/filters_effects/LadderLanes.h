// The ladder's frame and its side-by-side group routine, and what every model's groups share (the ways to read the tables, the lane moves, the outputs, the cutoff readers), written once over the lane type: float, F4 and, in files built for AVX and AVX-512, F8, F8x2 and F16.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "dsp/common/LadderPrologue.h"
#include "dsp/common/Simd.h"
#include "dsp/filters_effects/CZeroDelayFilterModels.h"

// Internal linkage on purpose: the file built for AVX instantiates these templates with its own
// instruction set, and no copy of them may be shared with code that runs without it.
namespace {

using Models = CZeroDelayFilterModels;

// The resonance factor table is read this many positions higher as saturation rises.
inline int SaturationShift(float C) { return static_cast<int>((C - 1.0f) * 128.0f); }

// Output mix of the ladder taps: the feedback node u, the first stage's input and the four
// stages.
template <typename T>
struct STaps {
    T a, b0, b1, b2, b3, b4;
};

// The high-passes take the binomial mix (1 − LP)^n of the first stage's input and the stages,
// so they fall at 6 dB per octave per pole below the cutoff, and the input's shaping cancels
// with the stages'. The mix is scaled back by the small-signal gain in front of the stages
// (Q × C into the basic ladder, whose tanh lookup's weights sum to 4095/4096; C into the normal
// ladder, which puts its Q in front of the last stage).
inline STaps<float> LadderTaps(const SZeroDelayFilterBlock& blk, bool normal, float Q, float R, float C) {
    const float t = blk.m_bCompensation ? R + 1.0f : 1.0f;
    const float q = normal ? Q : 1.0f;
    const bool twoPoles = blk.m_nPoles == 1;
    const float n = normal ? 1.0f / C : 4096.0f / (4095.0f * Q * C);
    const float n4 = normal ? 1.0f / (Q * C) : n;
    switch (blk.m_nSubMode & 3) {
        case 0:
            return twoPoles ? STaps<float>{0.0f, 0.0f, 0.0f, t * q, 0.0f, 0.0f}
                            : STaps<float>{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, t};
        case 1:
            return twoPoles ? STaps<float>{0.0f, n, -2.0f * n, n, 0.0f, 0.0f}
                            : STaps<float>{0.0f, n, -4.0f * n, 6.0f * n, -4.0f * n, n4};
        case 2: return STaps<float>{0.0f, 0.0f, 0.0f, -q, 0.0f, 1.0f};
        default: return STaps<float>{1.0f, 0.0f, 0.0f, q, 0.0f, -1.0f};
    }
}

template <typename T>
struct SLadderChannel {
    T s1, s2, s3, s4;
};

// The shaping stages, once per sample type: the scalar ones are the models' own, the vector ones
// repeat their operations lane by lane.
inline float AsymmetricCubic(float v) { return Models::AsymmetricCubic(v); }
inline float SymmetricCubic(float v) { return Models::SymmetricCubic(v); }
template <typename Reads>
inline float TanHLookup(const float* table, float x) {
    return Models::TanHLookup(table, x);
}

template <typename V, int = V::kLanes>
[[gnu::always_inline]] inline V AsymmetricCubic(V v) {
    v = Max(v, V(-1.01005f));
    v = Min(v, V(0.99005f));
    return v * (V(1.0f) - v * v * V(1.0f / 3.0f) - V(0.01f) * v);
}

template <typename V, int = V::kLanes>
[[gnu::always_inline]] inline V SymmetricCubic(V v) {
    v = Max(v, V(-1.0f));
    v = Min(v, V(1.0f));
    return v * (V(1.0f) - v * v * V(1.0f / 3.0f));
}

// How a group reads its tables (the tanh table its frames shape with, the coefficient tables at
// its cutoffs): each lane's value loaded on its own, in every form; or one gather a table for all
// lanes, only in routines built for AVX2 or wider. Both read the same values.
struct TableLoads {};
struct TableGathers {};

// The tanh table read of a position already clamped to 0 to 8388607.
[[gnu::always_inline]] inline F4 TanHTableRead(TableLoads, const float* table, F4 p) {
    const __m128i ip = TruncateToInt(p);
    alignas(16) int32_t pair[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(pair), _mm_srli_epi32(ip, 12));
    const F4 f = ToFloat(_mm_and_si128(ip, _mm_set1_epi32(4095)));
    const F4 lo = F4::Lanes(table[2 * pair[0]], table[2 * pair[1]], table[2 * pair[2]], table[2 * pair[3]]);
    const F4 hi =
        F4::Lanes(table[2 * pair[0] + 1], table[2 * pair[1] + 1], table[2 * pair[2] + 1], table[2 * pair[3] + 1]);
    return lo * (F4(4095.0f) - f) + hi * f;
}

#ifdef __AVX__
[[gnu::always_inline]] inline F8 TanHTableRead(TableLoads loads, const float* table, F8 p) {
    return F8(TanHTableRead(loads, table, p.Low()), TanHTableRead(loads, table, p.High()));
}
[[gnu::always_inline]] inline F8x2 TanHTableRead(TableLoads loads, const float* table, F8x2 p) {
    return {TanHTableRead(loads, table, p.lo), TanHTableRead(loads, table, p.hi)};
}
#endif
#ifdef __AVX2__
// Eight lanes read their pairs with two gathers of four pairs each, then part the pairs' first
// and second values.
[[gnu::always_inline]] inline F8 TanHTableRead(TableGathers, const float* table, F8 p) {
    const __m256i ip = _mm256_cvttps_epi32(p.v);
    const __m256i pair = _mm256_srli_epi32(ip, 12);
    const F8 f(_mm256_cvtepi32_ps(_mm256_and_si256(ip, _mm256_set1_epi32(4095))));
    const double* pairs = reinterpret_cast<const double*>(table);
    // The masked form over zeros (every lane taken): the plain one starts from an undefined
    // vector, which GCC takes for one read before it is written.
    const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    const __m256 a =
        _mm256_castpd_ps(_mm256_mask_i32gather_pd(_mm256_setzero_pd(), pairs, _mm256_castsi256_si128(pair), all, 8));
    const __m256 b = _mm256_castpd_ps(
        _mm256_mask_i32gather_pd(_mm256_setzero_pd(), pairs, _mm256_extracti128_si256(pair, 1), all, 8));
    // Within each half: a's two pairs, then b's; the halves' middle quarters change places.
    const __m256 lo = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    const __m256 hi = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    constexpr int kOrder = _MM_SHUFFLE(3, 1, 2, 0);
    const F8 l(_mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(lo), kOrder)));
    const F8 h(_mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(hi), kOrder)));
    return l * (F8(4095.0f) - f) + h * f;
}

// Each half of two vectors reads its eight pairs with two gathers, as F8's read does, but takes
// lanes 0, 1, 4 and 5 in the first and 2, 3, 6 and 7 in the second: parting each half's first
// and second values then leaves them in lane order, one permutation of the indices in place of
// two of the values.
[[gnu::always_inline]] inline F8 TanHTableReadInOrder(const float* table, F8 p) {
    const __m256i ip = _mm256_cvttps_epi32(p.v);
    const __m256i pair = _mm256_permute4x64_epi64(_mm256_srli_epi32(ip, 12), _MM_SHUFFLE(3, 1, 2, 0));
    const F8 f(_mm256_cvtepi32_ps(_mm256_and_si256(ip, _mm256_set1_epi32(4095))));
    const double* pairs = reinterpret_cast<const double*>(table);
    const __m256d every = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    const __m256d zero = _mm256_setzero_pd();
    const __m256 a = _mm256_castpd_ps(_mm256_mask_i32gather_pd(zero, pairs, _mm256_castsi256_si128(pair), every, 8));
    const __m256 b =
        _mm256_castpd_ps(_mm256_mask_i32gather_pd(zero, pairs, _mm256_extracti128_si256(pair, 1), every, 8));
    return F8(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))) * (F8(4095.0f) - f) +
           F8(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))) * f;
}

[[gnu::always_inline]] inline F8x2 TanHTableRead(TableGathers, const float* table, F8x2 p) {
    return {TanHTableReadInOrder(table, p.lo), TanHTableReadInOrder(table, p.hi)};
}
#endif
#ifdef MIROVEL_SIMD_AVX512
// Sixteen lanes read their pairs with two gathers of eight pairs each, then part the pairs'
// first and second values.
[[gnu::always_inline]] inline F16 TanHTableRead(TableGathers, const float* table, F16 p) {
    const __m512i ip = _mm512_cvttps_epi32(p.v);
    const __m512i pair = _mm512_srli_epi32(ip, 12);
    const F16 f(_mm512_cvtepi32_ps(_mm512_and_si512(ip, _mm512_set1_epi32(4095))));
    const double* pairs = reinterpret_cast<const double*>(table);
    const __m512 a = _mm512_castpd_ps(_mm512_i32gather_pd(_mm512_castsi512_si256(pair), pairs, 8));
    const __m512 b = _mm512_castpd_ps(_mm512_i32gather_pd(_mm512_extracti64x4_epi64(pair, 1), pairs, 8));
    const __m512i even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i odd = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    const F16 lo(_mm512_permutex2var_ps(a, even, b));
    const F16 hi(_mm512_permutex2var_ps(a, odd, b));
    return lo * (F16(4095.0f) - f) + hi * f;
}
#endif

template <typename Reads, typename V, int = V::kLanes>
[[gnu::always_inline]] inline V TanHLookup(const float* table, V x) {
    V p = x * V(1048576.0f) + V(4194304.0f);
    p = Max(p, V(0.0f));
    p = Min(p, V(8388607.0f));
    return TanHTableRead(Reads{}, table, p);
}

// Whether the output takes the last stage alone (the four-pole low-pass): the other products
// would all be zeros added in front of it.
inline bool OnlyLastTap(const STaps<float>& t) {
    return t.a == 0.0f && t.b0 == 0.0f && t.b1 == 0.0f && t.b2 == 0.0f && t.b3 == 0.0f;
}

template <bool Normal, bool OnlyLast, typename Reads, typename T>
[[gnu::always_inline]] inline T LadderFrame(SLadderChannel<T>& s, T x, T z, T g, T g2, T g3, T F, T invDen, T C, T Q,
                                            const STaps<T>& taps, const float* tanh) {
    x = x + z;
    const T sigma = s.s4 + g * s.s3 + g2 * s.s2 + g3 * s.s1;
    const T u = (x - sigma * F) * invDen;
    T in1;
    if constexpr (Normal) {
        in1 = AsymmetricCubic(C * u);
    } else {
        // The table quantises tiny values to 0, so the noise goes in again behind it.
        in1 = Q * TanHLookup<Reads>(tanh, C * u) + z;
    }
    const T v1 = (in1 - s.s1) * g;
    const T y1 = s.s1 + v1;
    s.s1 = v1 + y1;
    const T in2 = Normal ? SymmetricCubic(y1) : y1;
    const T v2 = (in2 - s.s2) * g;
    const T y2 = s.s2 + v2;
    s.s2 = v2 + y2;
    const T in3 = Normal ? SymmetricCubic(y2) : y2;
    const T v3 = (in3 - s.s3) * g;
    const T y3 = s.s3 + v3;
    s.s3 = v3 + y3;
    const T in4 = Normal ? Q * SymmetricCubic(y3) : y3;
    const T v4 = (in4 - s.s4) * g;
    const T y4 = s.s4 + v4;
    s.s4 = v4 + y4;
    if constexpr (OnlyLast) {
        return taps.b4 * y4;
    } else {
        return taps.a * u + taps.b0 * in1 + taps.b1 * y1 + taps.b2 * y2 + taps.b3 * y3 + taps.b4 * y4;
    }
}

// A pair of frames' coefficients, from the resonance factor rx, the scaled resonance rs and the
// two tangents at the pair's cutoff.
template <typename T>
struct SLadderCoefficients {
    T g, g2, g3, F, invDen, outScale;
};

template <typename T>
inline SLadderCoefficients<T> LadderCoefficients(T rx, T rs, T t1, T t2, T H, T X) {
    const T k = rx * (H + rs * X);
    const T g = t1 * t2;
    const T F = k * t2;
    const T g2 = g * g;
    const T g3 = g2 * g;
    const T invDen = T(1.0f) / (T(1.0f) + g2 * g2 * k);
    return {g, g2, g3, F, invDen, k + T(1.0f)};
}

// Whether blocks' ladders set up alike but for their gains (the settings' bits compared).
inline bool SharesLadderSetup(const SZeroDelayFilterBlock* const* b, int lanes) {
    for (int l = 1; l < lanes; ++l) {
        const SZeroDelayFilterBlock& x = *b[l];
        const SZeroDelayFilterBlock& y = *b[0];
        if (std::bit_cast<uint32_t>(x.m_fDrive) != std::bit_cast<uint32_t>(y.m_fDrive) ||
            std::bit_cast<uint32_t>(x.m_fSaturation) != std::bit_cast<uint32_t>(y.m_fSaturation) ||
            std::bit_cast<uint32_t>(x.m_fResonance) != std::bit_cast<uint32_t>(y.m_fResonance) ||
            x.m_nSubMode != y.m_nSubMode || x.m_nPoles != y.m_nPoles || x.m_bCompensation != y.m_bCompensation ||
            x.m_pResonanceScaling != y.m_pResonanceScaling) {
            return false;
        }
    }
    return true;
}

// What a ladder block fixes before its first frame.
struct SLadderSetup {
    float d, H, X, C, Q, gain, gainStep;
    STaps<float> taps;
    const float* RSc;
};

template <bool Normal>
inline SLadderSetup BeginLadder(const SZeroDelayFilterBlock& b) {
    const float C = 3.0f * b.m_fSaturation + 1.0f;
    const float R = 5.0f * b.m_fResonance;
    const float E = 3.0f - (C - 1.0f) / 3.0f;
    const SLadderPrologue pro = BeginLadderBlock(b, R, E);
    const float Q = R >= 2.5f ? (1.0f + ((R - 2.5f) * 0.125f / 2.5f + 0.125f) * (C - 1.0f) / 3.0f) / C
                              : (1.0f + (C - 1.0f) / 24.0f) / C;
    return {pro.m_fDrive,
            pro.m_fDirect,
            pro.m_fExcess,
            C,
            Q,
            pro.m_fGain,
            pro.m_fGainStep,
            LadderTaps(b, Normal, Q, R, C),
            b.m_pResonanceScaling + SaturationShift(C)};
}

template <typename V>
struct SLaneMoves;
template <>
struct SLaneMoves<F4> : F4Lanes {};
#ifdef __AVX__
template <>
struct SLaneMoves<F8> : F8Lanes {};
template <>
struct SLaneMoves<F8x2> {
    [[gnu::always_inline]] static void LoadRows(const float* const* p, int offset, F8x2* columns) {
        F8 lo[4], hi[4];
        F8Lanes::LoadRows(p, offset, lo);
        F8Lanes::LoadRows(p + 8, offset, hi);
        for (int k = 0; k < 4; ++k) columns[k] = {lo[k], hi[k]};
    }
    [[gnu::always_inline]] static void StoreRows(float* const* p, int offset, const F8x2* columns) {
        F8 lo[4], hi[4];
        for (int k = 0; k < 4; ++k) lo[k] = columns[k].lo, hi[k] = columns[k].hi;
        F8Lanes::StoreRows(p, offset, lo);
        F8Lanes::StoreRows(p + 8, offset, hi);
    }
    static F8x2 Mask(const bool* flags) { return {F8Lanes::Mask(flags), F8Lanes::Mask(flags + 8)}; }
};
#endif
#ifdef MIROVEL_SIMD_AVX512
template <>
struct SLaneMoves<F16> : F16Lanes {};
#endif

// A vector's two halves, where it has them (Low and High), and how rows move in and out of a
// half.
template <typename V>
struct SLaneHalves {
    static constexpr bool kHas = false;
    using Half = V;
};
template <typename V>
requires requires(V v) { v.Low(); }
struct SLaneHalves<V> {
    static constexpr bool kHas = true;
    using Half = decltype(std::declval<V>().Low());
    using Moves = SLaneMoves<Half>;
};

// Where a group's pairs of frames go: each lane's output, written or added. Blocks of a group
// may share an output (a voice's second filter adding into its first's): then the lanes write
// one after another in lane order, each add reading what the lanes before it left, as the blocks
// would rendered one by one. Otherwise every lane reads before any writes, so a repeated block
// (the lanes beyond count) adds what block 0 adds.
template <typename V>
class SLaneOutputs {
public:
    static constexpr int W = V::kLanes;
    using Moves = SLaneMoves<V>;
    using Halves = SLaneHalves<V>;
    SLaneOutputs(const SZeroDelayFilterBlock* const* b, const bool* adds, int count) : m_nCount(count) {
        for (int l = 0; l < W; ++l) {
            m_pOutput[l] = b[l]->m_pOutput;
            m_bAdd[l] = adds[l];
            m_bAnyAdd = m_bAnyAdd || adds[l];
        }
        for (int l = 1; l < count && !m_bInOrder; ++l)
            for (int m = 0; m < l && !m_bInOrder; ++m) m_bInOrder = m_pOutput[l] == m_pOutput[m];
        m_AddMask = Moves::Mask(m_bAdd);
        if constexpr (Halves::kHas) {
            // A full group of first filters in the low half, each voice's second adding into its
            // output from the same lane of the high half: the high half's adds come after the
            // low half's writes, as in lane order.
            constexpr int kHalf = W / 2;
            m_bPaired = m_bInOrder && count == W;
            for (int l = 0; l < kHalf && m_bPaired; ++l) {
                m_bPaired = m_bAdd[kHalf + l] && m_pOutput[kHalf + l] == m_pOutput[l];
                for (int m = 0; m < l && m_bPaired; ++m) m_bPaired = m_pOutput[l] != m_pOutput[m];
            }
            for (int l = 0; l < kHalf; ++l) m_bAnyLowAdd = m_bAnyLowAdd || m_bAdd[l];
            m_LowAddMask = Halves::Moves::Mask(m_bAdd);
        }
    }
    bool InOrder() const { return m_bInOrder; }
    // Frames offset / 2 and the next: left and right of the first, then of the second.
    void Write(int offset, V (&out)[4]) const { m_bInOrder ? WriteAs<true>(offset, out) : WriteAs<false>(offset, out); }
    // The same, told whether the lanes write in order.
    template <bool InOrder>
    void WriteAs(int offset, V (&out)[4]) const {
        if constexpr (InOrder && Halves::kHas) {
            if (m_bPaired) {
                typename Halves::Half sum[4];
                if (m_bAnyLowAdd) {
                    Halves::Moves::LoadRows(m_pOutput, offset, sum);
                    for (int k = 0; k < 4; ++k) sum[k] = Select(m_LowAddMask, sum[k] + out[k].Low(), out[k].Low());
                } else {
                    for (int k = 0; k < 4; ++k) sum[k] = out[k].Low();
                }
                for (int k = 0; k < 4; ++k) sum[k] = sum[k] + out[k].High();
                Halves::Moves::StoreRows(m_pOutput, offset, sum);
                return;
            }
        }
        if constexpr (InOrder) {
            alignas(64) float rows[W][4];
            float* to[W];
            for (int l = 0; l < W; ++l) to[l] = rows[l];
            Moves::StoreRows(to, 0, out);
            for (int l = 0; l < m_nCount; ++l) {
                float* o = m_pOutput[l] + offset;
                F4 r(_mm_load_ps(rows[l]));
                if (m_bAdd[l]) r = F4(_mm_loadu_ps(o)) + r;
                _mm_storeu_ps(o, r.v);
            }
            return;
        }
        if (m_bAnyAdd) {
            V o[4];
            Moves::LoadRows(m_pOutput, offset, o);
            for (int k = 0; k < 4; ++k) out[k] = Select(m_AddMask, o[k] + out[k], out[k]);
        }
        Moves::StoreRows(m_pOutput, offset, out);
    }

private:
    float* m_pOutput[W];
    bool m_bAdd[W];
    bool m_bAnyAdd = false;
    bool m_bInOrder = false;
    bool m_bPaired = false;
    bool m_bAnyLowAdd = false;
    int m_nCount;
    V m_AddMask;
    // The low half's adds, where the vector has halves.
    typename Halves::Half m_LowAddMask;
};

// Whether no lane's cutoff moves in its block: then every frame has the first frame's
// coefficients.
inline bool HoldsCutoff(const SZeroDelayFilterBlock* const* b, int lanes) {
    for (int l = 0; l < lanes; ++l)
        if (b[l]->m_nCutoffStep != 0) return false;
    return true;
}

// A vector of one value a lane, read(l) for lane l, put together in registers where the vector
// has four or eight lanes: a vector loaded from lanes just stored waits until the stores are
// written out, which is not before every older instruction (the previous pair's chain) is done.
template <typename V, typename Read>
[[gnu::always_inline]] inline V LaneValues(Read read) {
    if constexpr (V::kLanes == 4) {
        return V::Lanes(read(0), read(1), read(2), read(3));
    } else if constexpr (V::kLanes == 8) {
        return V(F4::Lanes(read(0), read(1), read(2), read(3)), F4::Lanes(read(4), read(5), read(6), read(7)));
    } else {
        float x[V::kLanes];
        for (int l = 0; l < V::kLanes; ++l) x[l] = read(l);
        return V::Lanes(x);
    }
}

// The position in table t of a model's cutoff tables at a cutoff index: the engine's resonance
// table (table 0) at index >> 9, the channel's tables at index >> 8.
constexpr int CutoffPosition(int t, int32_t index) { return t == 0 ? index >> 9 : index >> 8; }

// The tables a model reads at each lane's cutoff index, N of them, table t of lane l at
// CutoffPosition(t, index) + offset[t][l]. Read gives the values at the current indices (and,
// where asked, the index >> 8 as a float) and steps each lane's index on by stepScale times its
// step. This reader loads each lane's values on its own.
template <typename V, int N>
class SCutoffLanes {
public:
    static constexpr int W = V::kLanes;
    SCutoffLanes(const SZeroDelayFilterBlock* const* b, int stepScale, const float* const (&tables)[N][W],
                 const int32_t (&offsets)[N][W]) {
        Begin(b, stepScale, tables, offsets);
    }
    // Unset, for a reader that takes these loads only where its own reads do not serve: Begin
    // sets it before the first Read.
    SCutoffLanes() = default;
    void Begin(const SZeroDelayFilterBlock* const* b, int stepScale, const float* const (&tables)[N][W],
               const int32_t (&offsets)[N][W]) {
        for (int l = 0; l < W; ++l) {
            m_nIndex[l] = b[l]->m_nCutoffStart;
            m_nStep[l] = stepScale * b[l]->m_nCutoffStep;
        }
        for (int t = 0; t < N; ++t)
            for (int l = 0; l < W; ++l) m_pTable[t][l] = tables[t][l] + offsets[t][l];
    }
    void Read(V (&values)[N], V* index = nullptr) {
        for (int t = 0; t < N; ++t)
            values[t] = LaneValues<V>([this, t](int l) { return m_pTable[t][l][CutoffPosition(t, m_nIndex[l])]; });
        if (index != nullptr) *index = LaneValues<V>([this](int l) { return static_cast<float>(m_nIndex[l] >> 8); });
        for (int l = 0; l < W; ++l) m_nIndex[l] += m_nStep[l];
    }

private:
    const float* m_pTable[N][W];
    int32_t m_nIndex[W], m_nStep[W];
};

// The cutoff reader of lanes V reading by Reads: the lanes' own loads where no form has a
// better one.
template <typename V, int N, typename Reads>
class SCutoffReads : public SCutoffLanes<V, N> {
    using SCutoffLanes<V, N>::SCutoffLanes;
};

// Each of W lanes' first cutoff index and its step, and whether every lane reads lane 0's
// tables (the voices of one layer do): then the reads below take each table once for all lanes.
template <int W, int N>
inline bool CutoffStarts(const SZeroDelayFilterBlock* const* b, int stepScale, const float* const (&tables)[N][W],
                         int32_t (&index)[W], int32_t (&step)[W]) {
    bool shared = true;
    for (int l = 0; l < W; ++l) {
        index[l] = b[l]->m_nCutoffStart;
        step[l] = stepScale * b[l]->m_nCutoffStep;
        for (int t = 0; t < N; ++t) shared = shared && tables[t][l] == tables[t][0];
    }
    return shared;
}

#ifdef MIROVEL_SIMD_AVX512
// Sixteen lanes that read the same tables (the voices of one layer do) read each with one
// gather.
template <int N>
class SCutoffReads<F16, N, TableGathers> {
public:
    SCutoffReads(const SZeroDelayFilterBlock* const* b, int stepScale, const float* const (&tables)[N][16],
                 const int32_t (&offsets)[N][16]) {
        int32_t index[16], step[16];
        m_bGather = CutoffStarts(b, stepScale, tables, index, step);
        if (!m_bGather) m_Lanes.Begin(b, stepScale, tables, offsets);
        m_Index = _mm512_loadu_si512(index);
        m_Step = _mm512_loadu_si512(step);
        for (int t = 0; t < N; ++t) {
            m_pTable[t] = tables[t][0];
            m_Offset[t] = _mm512_loadu_si512(offsets[t]);
        }
    }
    void Read(F16 (&values)[N], F16* index = nullptr) {
        if (!m_bGather) {
            m_Lanes.Read(values, index);
            return;
        }
        const __m512i i = _mm512_srai_epi32(m_Index, 8);
        const __m512i half = _mm512_srai_epi32(m_Index, 9);
        for (int t = 0; t < N; ++t) {
            values[t] = F16(_mm512_i32gather_ps(_mm512_add_epi32(t == 0 ? half : i, m_Offset[t]), m_pTable[t], 4));
        }
        if (index != nullptr) *index = F16(_mm512_cvtepi32_ps(i));
        m_Index = _mm512_add_epi32(m_Index, m_Step);
    }

private:
    SCutoffLanes<F16, N> m_Lanes;
    bool m_bGather;
    const float* m_pTable[N];
    __m512i m_Index, m_Step, m_Offset[N];
};
#endif

#ifdef __AVX__
// Eight lanes that read the same tables read each with one gather (TableGathers, built for
// AVX2), or step and shift their indices four to a vector, then load each lane's value from the
// one table, keeping neither a table pointer nor an index of their own (TableLoads).
template <int N, typename Reads>
class SCutoffReads<F8, N, Reads> {
public:
    SCutoffReads(const SZeroDelayFilterBlock* const* b, int stepScale, const float* const (&tables)[N][8],
                 const int32_t (&offsets)[N][8]) {
        int32_t index[8], step[8];
        m_bGather = CutoffStarts(b, stepScale, tables, index, step);
        if (!m_bGather) m_Lanes.Begin(b, stepScale, tables, offsets);
        m_Index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(index));
        m_Step = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(step));
        for (int t = 0; t < N; ++t) {
            m_pTable[t] = tables[t][0];
            m_Offset[t] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets[t]));
        }
    }
    void Read(F8 (&values)[N], F8* index = nullptr) {
        if (!m_bGather) {
            m_Lanes.Read(values, index);
            return;
        }
        if constexpr (std::is_same_v<Reads, TableGathers>) {
#ifdef __AVX2__
            const __m256i i = _mm256_srai_epi32(m_Index, 8);
            const __m256i half = _mm256_srai_epi32(m_Index, 9);
            for (int t = 0; t < N; ++t) {
                values[t] = F8(_mm256_i32gather_ps(m_pTable[t], _mm256_add_epi32(t == 0 ? half : i, m_Offset[t]), 4));
            }
            m_Index = _mm256_add_epi32(m_Index, m_Step);
            if (index != nullptr) *index = F8(_mm256_cvtepi32_ps(i));
#else
            static_assert(!std::is_same_v<Reads, TableGathers>, "gathers are built for AVX2");
#endif
        } else {
            alignas(32) int32_t at[N][8];
            __m128i quarter[2];
            for (int h = 0; h < 2; ++h) {
                const __m128i x = Half(m_Index, h);
                quarter[h] = _mm_srai_epi32(x, 8);
                const __m128i half = _mm_srai_epi32(x, 9);
                for (int t = 0; t < N; ++t) {
                    _mm_store_si128(reinterpret_cast<__m128i*>(at[t] + 4 * h),
                                    _mm_add_epi32(t == 0 ? half : quarter[h], Half(m_Offset[t], h)));
                }
            }
            m_Index = _mm256_setr_m128i(_mm_add_epi32(Half(m_Index, 0), Half(m_Step, 0)),
                                        _mm_add_epi32(Half(m_Index, 1), Half(m_Step, 1)));
            for (int t = 0; t < N; ++t) {
                const float* table = m_pTable[t];
                const int32_t* row = at[t];
                values[t] = F8(_mm256_setr_ps(table[row[0]], table[row[1]], table[row[2]], table[row[3]], table[row[4]],
                                              table[row[5]], table[row[6]], table[row[7]]));
            }
            if (index != nullptr) *index = F8(_mm256_cvtepi32_ps(_mm256_setr_m128i(quarter[0], quarter[1])));
        }
    }

private:
    [[gnu::always_inline]] static __m128i Half(__m256i x, int h) {
        return h == 0 ? _mm256_castsi256_si128(x) : _mm256_extractf128_si256(x, 1);
    }
    SCutoffLanes<F8, N> m_Lanes;
    bool m_bGather;
    const float* m_pTable[N];
    __m256i m_Index, m_Step, m_Offset[N];
};

// Each half of two vectors reads as eight lanes do.
template <int N, typename Reads>
class SCutoffReads<F8x2, N, Reads> {
public:
    SCutoffReads(const SZeroDelayFilterBlock* const* b, int stepScale, const float* const (&tables)[N][16],
                 const int32_t (&offsets)[N][16])
        : m_Halves(tables, offsets),
          m_Low(b, stepScale, m_Halves.tables[0], m_Halves.offsets[0]),
          m_High(b + 8, stepScale, m_Halves.tables[1], m_Halves.offsets[1]) {}
    void Read(F8x2 (&values)[N], F8x2* index = nullptr) {
        F8 lo[N], hi[N], loIndex, hiIndex;
        m_Low.Read(lo, index != nullptr ? &loIndex : nullptr);
        m_High.Read(hi, index != nullptr ? &hiIndex : nullptr);
        for (int t = 0; t < N; ++t) values[t] = {lo[t], hi[t]};
        if (index != nullptr) *index = {loIndex, hiIndex};
    }

private:
    // The tables and offsets of lanes 0 to 7 and 8 to 15.
    struct SHalves {
        const float* tables[2][N][8];
        int32_t offsets[2][N][8];
        SHalves(const float* const (&t)[N][16], const int32_t (&o)[N][16]) {
            for (int h = 0; h < 2; ++h)
                for (int k = 0; k < N; ++k)
                    for (int l = 0; l < 8; ++l) {
                        tables[h][k][l] = t[k][8 * h + l];
                        offsets[h][k][l] = o[k][8 * h + l];
                    }
        }
    };
    SHalves m_Halves;
    SCutoffReads<F8, N, Reads> m_Low, m_High;
};
#endif

// What the ladder's coefficients read at its cutoff, for lane l of W, in LadderCoefficients'
// order: the resonance factor, the resonance scaling shifted by the saturation, and the two
// tangents.
constexpr int kLadderTables = 4;
template <int W>
inline void LadderTables(const SZeroDelayFilterBlock& b, const SLadderSetup& su, int l,
                         const float* (&tables)[kLadderTables][W], int32_t (&offsets)[kLadderTables][W]) {
    tables[0][l] = b.m_pResonanceTable;
    tables[1][l] = b.m_pResonanceScaling;
    tables[2][l] = b.m_pTangent;
    tables[3][l] = b.m_pTangent2;
    offsets[0][l] = offsets[2][l] = offsets[3][l] = 0;
    offsets[1][l] = static_cast<int32_t>(su.RSc - b.m_pResonanceScaling);
}

// f(0) to f(N - 1) in one run of code, not a loop.
template <int N, typename F>
[[gnu::always_inline]] inline void Unrolled(F&& f) {
    [&]<int... k>(std::integer_sequence<int, k...>) __attribute__((always_inline)) { (f(k), ...); }
    (std::make_integer_sequence<int, N>{});
}

// One side's states back to the first count blocks.
template <typename V>
[[gnu::always_inline]] inline void StoreLadderStates(const SLadderChannel<V>& s, const SZeroDelayFilterBlock* const* b,
                                                     int count, float* SZeroDelayFilterBlock::*side) {
    constexpr int W = V::kLanes;
    float states[W][4];
    float* rows[W];
    for (int l = 0; l < W; ++l) rows[l] = states[l];
    const V out[4] = {s.s1, s.s2, s.s3, s.s4};
    SLaneMoves<V>::StoreRows(rows, 0, out);
    for (int l = 0; l < count; ++l)
        for (int k = 0; k < 4; ++k) (b[l]->*side)[k] = states[l][k];
}

// A lane type as vectors of a group routine: one of its own, or two of its halves' (F8x2) that
// the ladder runs as two groups of lanes.
template <typename Lanes>
struct SLaneGroups {
    using V = Lanes;
    static constexpr int kGroups = 1;
};
#ifdef __AVX__
template <>
struct SLaneGroups<F8x2> {
    using V = F8;
    static constexpr int kGroups = 2;
};
#endif

// One to Lanes::kLanes ladder blocks side by side, a block in each lane, each with its own
// output (every lane is written at once: the frames' pace depends on it), reading their tables
// by Reads. Lanes beyond count run block 0 again, writing what it writes where it writes, so they
// change nothing; their states are dropped. Two vectors' lanes (F8x2) run as two groups through
// each frame together: a frame's steps wait on each other, so the second vector's chains fill the
// time the first's leave idle.
template <bool Normal, typename Lanes, typename Reads>
void RenderLadderLanes(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    using V = typename SLaneGroups<Lanes>::V;
    constexpr int Groups = SLaneGroups<Lanes>::kGroups;
    using Moves = SLaneMoves<V>;
    constexpr int L = V::kLanes;
    constexpr int W = L * Groups;
    const SZeroDelayFilterBlock* b[W];
    bool adds[W];
    bool anyAdd = false;
    for (int l = 0; l < W; ++l) {
        b[l] = blocks[l < count ? l : 0];
        adds[l] = add[l < count ? l : 0];
        anyAdd = anyAdd || adds[l];
    }
    SLadderSetup su[W];
    // The voices of a layer mostly share the filter's settings: then one lane's set-up serves
    // every lane, each with its own gain ramp.
    const bool shared = SharesLadderSetup(b, W);
    if (shared) {
        su[0] = BeginLadder<Normal>(*b[0]);
        for (int l = 1; l < W; ++l) {
            su[l] = su[0];
            su[l].gain = LadderGain(b[l]->m_fGainStart);
            su[l].gainStep = LadderGain(b[l]->m_fGainStep);
        }
    } else {
        for (int l = 0; l < W; ++l) su[l] = BeginLadder<Normal>(*b[l]);
    }
    // The lambdas name the lane count through V: some compilers refuse the local constant
    // there without a capture.
    auto lanes = [&su, shared](float SLadderSetup::*m, int g) {
        if (shared && m != &SLadderSetup::gain && m != &SLadderSetup::gainStep) return V(su[0].*m);
        float x[V::kLanes];
        for (int l = 0; l < V::kLanes; ++l) x[l] = su[g * V::kLanes + l].*m;
        return V::Lanes(x);
    };
    auto tapLanes = [&su, shared](float STaps<float>::*m, int g) {
        if (shared) return V(su[0].taps.*m);
        float x[V::kLanes];
        for (int l = 0; l < V::kLanes; ++l) x[l] = su[g * V::kLanes + l].taps.*m;
        return V::Lanes(x);
    };
    // Each group's lanes: their set-up, their rows and their states.
    struct SGroup {
        V d, H, X, C, Q, addMask, gain, gainStep;
        STaps<V> taps;
        const float* inputs[V::kLanes];
        const float* noises[V::kLanes];
        float* outputs[V::kLanes];
        SLadderChannel<V> left, right;
    };
    SGroup groups[Groups];
    for (int g = 0; g < Groups; ++g) {
        SGroup& gr = groups[g];
        const SZeroDelayFilterBlock* const* bg = b + g * L;
        gr.d = lanes(&SLadderSetup::d, g);
        gr.H = lanes(&SLadderSetup::H, g);
        gr.X = lanes(&SLadderSetup::X, g);
        gr.C = lanes(&SLadderSetup::C, g);
        gr.Q = lanes(&SLadderSetup::Q, g);
        gr.taps = {tapLanes(&STaps<float>::a, g),  tapLanes(&STaps<float>::b0, g), tapLanes(&STaps<float>::b1, g),
                   tapLanes(&STaps<float>::b2, g), tapLanes(&STaps<float>::b3, g), tapLanes(&STaps<float>::b4, g)};
        gr.addMask = Moves::Mask(adds + g * L);
        gr.gain = lanes(&SLadderSetup::gain, g);
        gr.gainStep = lanes(&SLadderSetup::gainStep, g);
        const float* rows[L];
        for (int l = 0; l < L; ++l) {
            gr.inputs[l] = bg[l]->m_pInput;
            gr.noises[l] = bg[l]->m_pDenormalNoise;
            gr.outputs[l] = bg[l]->m_pOutput;
        }
        V columns[4];
        for (int l = 0; l < L; ++l) rows[l] = bg[l]->m_pStateLeft;
        Moves::LoadRows(rows, 0, columns);
        gr.left = {columns[0], columns[1], columns[2], columns[3]};
        for (int l = 0; l < L; ++l) rows[l] = bg[l]->m_pStateRight;
        Moves::LoadRows(rows, 0, columns);
        gr.right = {columns[0], columns[1], columns[2], columns[3]};
    }

    // Each group's reads of what the ladder's coefficients read, by pair of frames.
    const auto reads = [&b, &su](int g) {
        constexpr int kLanes = V::kLanes;
        const float* tables[kLadderTables][kLanes];
        int32_t offsets[kLadderTables][kLanes];
        for (int l = 0; l < kLanes; ++l) LadderTables(*b[g * kLanes + l], su[g * kLanes + l], l, tables, offsets);
        return SCutoffReads<V, kLadderTables, Reads>(b + g * kLanes, 2, tables, offsets);
    };
    using SReads = SCutoffReads<V, kLadderTables, Reads>;
    std::array<SReads, Groups> tables = [&]<int... g>(std::integer_sequence<int, g...>) {
        return std::array<SReads, Groups>{reads(g)...};
    }
    (std::make_integer_sequence<int, Groups>{});
    const float* tanh = b[0]->m_pTanH;
    const int frames = b[0]->m_nFrames;

    bool onlyLast = true;
    for (int l = 0; l < W; ++l) onlyLast = onlyLast && OnlyLastTap(su[l].taps);
    struct SPair {
        SLadderCoefficients<V> c[Groups];
    };
    auto next = [&]() __attribute__((always_inline)) {
        SPair p;
        Unrolled<Groups>([&](int g) __attribute__((always_inline)) {
            V t[kLadderTables];
            tables[g].Read(t);
            p.c[g] = LadderCoefficients(t[0], t[1], t[2], t[3], groups[g].H, groups[g].X);
        });
        return p;
    };
    // Where no lane's cutoff moves, every pair has the first pair's coefficients.
    const bool held = HoldsCutoff(b, W);
    auto run = [&](auto onlyLastTag, auto coefficients) __attribute__((always_inline)) {
        constexpr bool OnlyLast = decltype(onlyLastTag)::value;
        for (int j = 0; j < frames; j += 2) {
            // Held coefficients are read where they were worked out, not copied every pair.
            const SPair& pair = coefficients();
            // The pair's two frames move in and out together: left and right of the first, then
            // of the second.
            V x[Groups][4], z[Groups][4], out[Groups][4];
            for (int g = 0; g < Groups; ++g) {
                Moves::LoadRows(groups[g].inputs, 2 * j, x[g]);
                Moves::LoadRows(groups[g].noises, 2 * j, z[g]);
            }
            // Unrolled: as loops, the frames' states would pass through memory.
            auto frame = [&](int h) __attribute__((always_inline)) {
                Unrolled<Groups>([&](int g) __attribute__((always_inline)) {
                    SGroup& gr = groups[g];
                    const SLadderCoefficients<V>& c = pair.c[g];
                    const V yl = LadderFrame<Normal, OnlyLast, Reads>(gr.left, x[g][h] * gr.d, z[g][h], c.g, c.g2, c.g3,
                                                                      c.F, c.invDen, gr.C, gr.Q, gr.taps, tanh);
                    const V yr =
                        LadderFrame<Normal, OnlyLast, Reads>(gr.right, x[g][h + 1] * gr.d, z[g][h + 1], c.g, c.g2, c.g3,
                                                             c.F, c.invDen, gr.C, gr.Q, gr.taps, tanh);
                    const V G = c.outScale * gr.gain;
                    out[g][h] = G * yl;
                    out[g][h + 1] = G * yr;
                    gr.gain += gr.gainStep;
                });
            };
            frame(0);
            frame(2);
            if (anyAdd) {
                // Every lane reads before any writes, so a repeated block adds what block 0 adds.
                V o[Groups][4];
                for (int g = 0; g < Groups; ++g) Moves::LoadRows(groups[g].outputs, 2 * j, o[g]);
                for (int g = 0; g < Groups; ++g)
                    for (int k = 0; k < 4; ++k) out[g][k] = Select(groups[g].addMask, o[g][k] + out[g][k], out[g][k]);
            }
            for (int g = 0; g < Groups; ++g) Moves::StoreRows(groups[g].outputs, 2 * j, out[g]);
        }
    };
    auto runTaps = [&](auto coefficients) __attribute__((always_inline)) {
        onlyLast ? run(std::true_type{}, coefficients) : run(std::false_type{}, coefficients);
    };
    if (held) {
        const SPair c = next();
        runTaps([&c]() -> const SPair& { return c; });
    } else {
        runTaps(next);
    }
    // Each side's states by name: through a pointer to either side, the loop would keep both
    // sides' states in memory too, storing them every pair.
    for (int g = 0; g < Groups; ++g) {
        const int n = count - g * L < L ? count - g * L : L;
        StoreLadderStates<V>(groups[g].left, b + g * L, n, &SZeroDelayFilterBlock::m_pStateLeft);
        StoreLadderStates<V>(groups[g].right, b + g * L, n, &SZeroDelayFilterBlock::m_pStateRight);
    }
}

}  // namespace
