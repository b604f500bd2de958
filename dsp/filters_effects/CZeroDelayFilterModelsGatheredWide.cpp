// The tanh-table models' eight- and sixteen-lane routines (the state-variable's and the MS20 normal's) for processors with AVX2 but not AVX-512: their table reads with AVX2's gathers, sixteen lanes as two AVX vectors side by side; built for AVX2 alone, without the fused multiply-add.
#include "dsp/filters_effects/CZeroDelayFilterModels.h"
#include "dsp/filters_effects/FilterModelLanes.h"
#include "dsp/filters_effects/LadderLanes.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

namespace {

// Sixteen lanes as two AVX vectors, each operation done on both halves: a frame's steps wait on
// each other, so the two halves' chains overlap where one vector's chain alone leaves the
// processor idle. Each lane is F8's (and so F4's) lane.
struct F8x2 {
    F8 lo, hi;
    static constexpr int kLanes = 16;

    F8x2() = default;
    F8x2(F8 l, F8 h) : lo(l), hi(h) {}
    explicit F8x2(float x) : lo(x), hi(x) {}
    static F8x2 Lanes(const float* x) { return {F8::Lanes(x), F8::Lanes(x + 8)}; }
    F8 Low() const { return lo; }
    F8 High() const { return hi; }

    friend F8x2 operator+(F8x2 a, F8x2 b) { return {a.lo + b.lo, a.hi + b.hi}; }
    friend F8x2 operator-(F8x2 a, F8x2 b) { return {a.lo - b.lo, a.hi - b.hi}; }
    friend F8x2 operator*(F8x2 a, F8x2 b) { return {a.lo * b.lo, a.hi * b.hi}; }
    friend F8x2 operator/(F8x2 a, F8x2 b) { return {a.lo / b.lo, a.hi / b.hi}; }
    F8x2& operator+=(F8x2 b) { return *this = *this + b; }
};

inline F8x2 Max(F8x2 v, F8x2 c) { return {Max(v.lo, c.lo), Max(v.hi, c.hi)}; }
inline F8x2 Min(F8x2 v, F8x2 c) { return {Min(v.lo, c.lo), Min(v.hi, c.hi)}; }
inline F8x2 Select(F8x2 mask, F8x2 a, F8x2 b) { return {Select(mask.lo, a.lo, b.lo), Select(mask.hi, a.hi, b.hi)}; }
// Each half reads its eight pairs with two gathers, as F8's read does, but takes lanes 0, 1, 4
// and 5 in the first and 2, 3, 6 and 7 in the second: parting each half's first and second
// values then leaves them in lane order, one permutation of the indices in place of two of the
// values.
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

[[gnu::always_inline]] inline F8x2 TanHTableRead(const float* table, F8x2 p) {
    return {TanHTableReadInOrder(table, p.lo), TanHTableReadInOrder(table, p.hi)};
}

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

// Each half reads as eight lanes do: with gathers where its lanes share the tables.
template <int N>
class SCutoffReads<F8x2, N> {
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
    SCutoffReads<F8, N> m_Low, m_High;
};

}  // namespace

void CZeroDelayFilterModels::StateVariableNormalWideGathers(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                            int count) {
    RenderStateVariableLanes<true, F8>(blocks, add, count);
}

void CZeroDelayFilterModels::MS20LPNormalWideGathers(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                     int count) {
    RenderMS20Lanes<kMS20LPNormal, F8>(blocks, add, count);
}

void CZeroDelayFilterModels::MS20HPNormalWideGathers(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                     int count) {
    RenderMS20Lanes<kMS20HPNormal, F8>(blocks, add, count);
}

void CZeroDelayFilterModels::StateVariableNormalPairedGathers(const SZeroDelayFilterBlock* const* blocks,
                                                              const bool* add, int count) {
    RenderStateVariableLanes<true, F8x2>(blocks, add, count);
}

void CZeroDelayFilterModels::MS20LPNormalPairedGathers(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                       int count) {
    RenderMS20Lanes<kMS20LPNormal, F8x2>(blocks, add, count);
}

void CZeroDelayFilterModels::MS20HPNormalPairedGathers(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                       int count) {
    RenderMS20Lanes<kMS20HPNormal, F8x2>(blocks, add, count);
}
