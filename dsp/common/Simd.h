// The SIMD types of the vectorised DSP routines: four floats and two doubles over SSE2, eight floats where a file is built for AVX, sixteen where it is built for AVX-512.
#pragma once

#include <emmintrin.h>

#include <cstdint>

// The sixteen-lane types only in the AVX-512 forms' files, built with MIROVEL_AVX512.
#if defined(__AVX512F__) && defined(MIROVEL_AVX512)
#define MIROVEL_SIMD_AVX512 1
#endif

#if defined(MIROVEL_SIMD_AVX512) && defined(__GNUC__) && !defined(__clang__)
// GCC's AVX-512 header leaves some of its own results undefined on purpose (`__Y = __Y`), which
// its uninitialised-use warnings then report at every inlined call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#elif defined(__AVX__)
#include <immintrin.h>
#endif

// A file built for AVX and one built for the SSE2 base must never share a compiled copy of an
// inline function (the linker keeps one copy of each, and a copy with AVX code would reach the
// base): these types and helpers, and the headers that build on them, live in a namespace named
// after the instruction set of the file that includes them.
#if defined(MIROVEL_SIMD_AVX512)
#define MIROVEL_SIMD_ISA simd_avx512
#elif defined(__AVX__)
#define MIROVEL_SIMD_ISA simd_avx
#else
#define MIROVEL_SIMD_ISA simd_sse2
#endif

inline namespace MIROVEL_SIMD_ISA {

// Every operation acts lane by lane with the IEEE single-precision result of the scalar
// operator, so a routine written once over F4 gives, in each lane, the bits the same scalar
// expression gives. Min and Max follow the scalar clamps `v < c ? v : c` and `v > c ? v : c`,
// NaN included (the constant wins).
struct F4 {
    __m128 v;
    static constexpr int kLanes = 4;

    F4() = default;
    explicit F4(__m128 x) : v(x) {}
    explicit F4(float x) : v(_mm_set1_ps(x)) {}
    // Lanes 0 to 3 from four values.
    static F4 Lanes(const float* x) { return F4(_mm_loadu_ps(x)); }
    static F4 Lanes(float a, float b, float c, float d) { return F4(_mm_setr_ps(a, b, c, d)); }
    // Four floats in every four lanes; four floats from x, then from x + stride, ..., a four each
    // (one four here).
    static F4 RepeatFour(const float* x) { return Lanes(x); }
    static F4 Fours(const float* x, int /*stride*/) { return Lanes(x); }
    // Two floats from x, then two from x + stride, ..., in lanes 0 and 1, 2 and 3, ...
    static F4 Pairs(const float* x, int stride) {
        return F4(_mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(x)),
                               reinterpret_cast<const __m64*>(x + stride)));
    }
    void Store(float* x) const { _mm_storeu_ps(x, v); }

    friend F4 operator+(F4 a, F4 b) { return F4(_mm_add_ps(a.v, b.v)); }
    friend F4 operator-(F4 a, F4 b) { return F4(_mm_sub_ps(a.v, b.v)); }
    friend F4 operator*(F4 a, F4 b) { return F4(_mm_mul_ps(a.v, b.v)); }
    friend F4 operator/(F4 a, F4 b) { return F4(_mm_div_ps(a.v, b.v)); }
    F4& operator+=(F4 b) { return *this = *this + b; }
};

// Lanes 4h to 4h + 3.
inline F4 FourAt(F4 x, int /*h*/) { return x; }
// Each pair of lanes (0 and 1, 2 and 3, ...): its first lane in both, its second in both, the
// two swapped.
inline F4 DuplicateFirsts(F4 x) { return F4(_mm_shuffle_ps(x.v, x.v, _MM_SHUFFLE(2, 2, 0, 0))); }
inline F4 DuplicateSeconds(F4 x) { return F4(_mm_shuffle_ps(x.v, x.v, _MM_SHUFFLE(3, 3, 1, 1))); }
inline F4 SwapPairs(F4 x) { return F4(_mm_shuffle_ps(x.v, x.v, _MM_SHUFFLE(2, 3, 0, 1))); }
// x with its sign bits flipped where signs has them set.
inline F4 FlipSigns(F4 x, F4 signs) { return F4(_mm_xor_ps(x.v, signs.v)); }

inline F4 Max(F4 v, F4 c) { return F4(_mm_max_ps(v.v, c.v)); }
inline F4 Min(F4 v, F4 c) { return F4(_mm_min_ps(v.v, c.v)); }
// std::fabs lane by lane (the sign bit cleared).
inline F4 Abs(F4 x) { return F4(_mm_andnot_ps(_mm_set1_ps(-0.0f), x.v)); }

// All ones in the lanes where a < b (none where either is not a number).
inline F4 Below(F4 a, F4 b) { return F4(_mm_cmplt_ps(a.v, b.v)); }
// All ones in the lanes where a is not at most b: above it, or either is not a number.
inline F4 NotAtMost(F4 a, F4 b) { return F4(_mm_cmpnle_ps(a.v, b.v)); }
// The lanes set in either mask, and whether a mask sets any.
inline F4 Either(F4 a, F4 b) { return F4(_mm_or_ps(a.v, b.v)); }
inline bool AnyLane(F4 mask) { return _mm_movemask_ps(mask.v) != 0; }

// Lanes where mask is all ones take a, the others b.
inline F4 Select(__m128 mask, F4 a, F4 b) { return F4(_mm_or_ps(_mm_and_ps(mask, a.v), _mm_andnot_ps(mask, b.v))); }

// Lanes 2 and 3 moved to lanes 0 and 1.
inline F4 UpperHalf(F4 x) { return F4(_mm_movehl_ps(x.v, x.v)); }
// Lanes 0 and 1 of a, then lanes 0 and 1 of b.
inline F4 JoinLowHalves(F4 a, F4 b) { return F4(_mm_movelh_ps(a.v, b.v)); }

// A lane mask from four flags.
inline __m128 LaneMask(bool a, bool b, bool c, bool d) {
    return _mm_castsi128_ps(_mm_setr_epi32(a ? -1 : 0, b ? -1 : 0, c ? -1 : 0, d ? -1 : 0));
}

// Truncation toward zero, as static_cast<int>.
inline __m128i TruncateToInt(F4 x) { return _mm_cvttps_epi32(x.v); }
inline F4 ToFloat(__m128i x) { return F4(_mm_cvtepi32_ps(x)); }

// Lanes 0 and 1 of a and b interleaved (a0 b0 a1 b1), and lanes 2 and 3 (a2 b2 a3 b3): a left and
// a right vector as stereo frames.
inline F4 InterleaveLow(F4 a, F4 b) { return F4(_mm_unpacklo_ps(a.v, b.v)); }
inline F4 InterleaveHigh(F4 a, F4 b) { return F4(_mm_unpackhi_ps(a.v, b.v)); }
// The even lanes of a then of b (a0 a2 b0 b2), and the odd ones (a1 a3 b1 b3): stereo frames in
// two vectors as their lefts and their rights.
inline F4 Evens(F4 a, F4 b) { return F4(_mm_shuffle_ps(a.v, b.v, _MM_SHUFFLE(2, 0, 2, 0))); }
inline F4 Odds(F4 a, F4 b) { return F4(_mm_shuffle_ps(a.v, b.v, _MM_SHUFFLE(3, 1, 3, 1))); }

// Four stereo frames from x (left and right alternating): their lefts and their rights, in order.
inline void LoadStereo(const float* x, F4& lefts, F4& rights) {
    const F4 a = F4::Lanes(x), b = F4::Lanes(x + 4);
    lefts = Evens(a, b);
    rights = Odds(a, b);
}

// Four consecutive values from each of four buffers (one buffer a lane) as four vectors, vector
// k holding value k of every lane, and back: two interleaved stereo frames (left and right of
// the first, then of the second) or a row of state values. Transpose4 is the 4 × 4 transpose.
inline void Transpose4(__m128& a, __m128& b, __m128& c, __m128& d) { _MM_TRANSPOSE4_PS(a, b, c, d); }

inline void LoadRows(const float* p0, const float* p1, const float* p2, const float* p3, F4* columns) {
    __m128 a = _mm_loadu_ps(p0), b = _mm_loadu_ps(p1), c = _mm_loadu_ps(p2), d = _mm_loadu_ps(p3);
    Transpose4(a, b, c, d);
    columns[0] = F4(a);
    columns[1] = F4(b);
    columns[2] = F4(c);
    columns[3] = F4(d);
}

inline void StoreRows(const F4* columns, float* p0, float* p1, float* p2, float* p3) {
    __m128 a = columns[0].v, b = columns[1].v, c = columns[2].v, d = columns[3].v;
    Transpose4(a, b, c, d);
    _mm_storeu_ps(p0, a);
    _mm_storeu_ps(p1, b);
    _mm_storeu_ps(p2, c);
    _mm_storeu_ps(p3, d);
}

// Two doubles, for double-precision state kept side by side (left and right, say); the same
// lane-by-lane rule as F4.
struct D2 {
    __m128d v;
    static constexpr int kLanes = 2;

    D2() = default;
    explicit D2(__m128d x) : v(x) {}
    explicit D2(double x) : v(_mm_set1_pd(x)) {}
    static D2 Lanes(double a, double b) { return D2(_mm_setr_pd(a, b)); }
    static D2 Lanes(const double* x) { return D2(_mm_loadu_pd(x)); }
    void Store(double* x) const { _mm_storeu_pd(x, v); }
    // Two floats, widened; and back to two floats (rounded as static_cast<float>).
    static D2 WidenFloats(const float* x) {
        return D2(_mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(x)))));
    }
    void NarrowInto(float* x) const { _mm_store_sd(reinterpret_cast<double*>(x), _mm_castps_pd(_mm_cvtpd_ps(v))); }
    // Lanes 0 and 1 of a float vector, widened.
    static D2 Widen(F4 x) { return D2(_mm_cvtps_pd(x.v)); }
    // To floats in lanes 0 and 1 (rounded as static_cast<float>).
    F4 Narrow() const { return F4(_mm_cvtpd_ps(v)); }
    double Lane0() const { return _mm_cvtsd_f64(v); }
    double Lane1() const { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }

    friend D2 operator+(D2 a, D2 b) { return D2(_mm_add_pd(a.v, b.v)); }
    friend D2 operator-(D2 a, D2 b) { return D2(_mm_sub_pd(a.v, b.v)); }
    friend D2 operator*(D2 a, D2 b) { return D2(_mm_mul_pd(a.v, b.v)); }
};

inline float Lane0(F4 x) { return _mm_cvtss_f32(x.v); }
inline float Lane1(F4 x) { return _mm_cvtss_f32(_mm_shuffle_ps(x.v, x.v, _MM_SHUFFLE(1, 1, 1, 1))); }

// Lane 0 of x in both lanes, lane 1 in both.
inline D2 DuplicateFirsts(D2 x) { return D2(_mm_unpacklo_pd(x.v, x.v)); }
inline D2 DuplicateSeconds(D2 x) { return D2(_mm_unpackhi_pd(x.v, x.v)); }

// The lane moves a routine written for any lane count uses (F4, F8 and F16 alike): four
// consecutive values per lane from lane-count buffers at an offset, as four vectors, and back
// (LoadRows above); a mask from lane flags.
struct F4Lanes {
    static void LoadRows(const float* const* p, int offset, F4* columns) {
        ::LoadRows(p[0] + offset, p[1] + offset, p[2] + offset, p[3] + offset, columns);
    }
    static void StoreRows(float* const* p, int offset, const F4* columns) {
        ::StoreRows(columns, p[0] + offset, p[1] + offset, p[2] + offset, p[3] + offset);
    }
    static F4 Mask(const bool* flags) { return F4(LaneMask(flags[0], flags[1], flags[2], flags[3])); }
};

inline F4 Select(F4 mask, F4 a, F4 b) { return Select(mask.v, a, b); }

// Four 32-bit integers, wrapping as unsigned arithmetic does: positions in 16.16, their steps,
// and lane masks (all ones or none) from the comparisons.
struct I4 {
    __m128i v;
    static constexpr int kLanes = 4;

    I4() = default;
    explicit I4(__m128i x) : v(x) {}
    explicit I4(int32_t x) : v(_mm_set1_epi32(x)) {}
    static I4 Lanes(const uint32_t* x) { return I4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x))); }
    // 0, 1, 2, 3.
    static I4 Counting() { return I4(_mm_setr_epi32(0, 1, 2, 3)); }
    // The low halves of four 64-bit values.
    static I4 LowHalves(const int64_t* x) {
        const __m128 a = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x)));
        const __m128 b = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 2)));
        return I4(_mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))));
    }
    void Store(uint32_t* x) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(x), v); }
    int32_t Lane0() const { return _mm_cvtsi128_si32(v); }

    friend I4 operator+(I4 a, I4 b) { return I4(_mm_add_epi32(a.v, b.v)); }
    friend I4 operator-(I4 a, I4 b) { return I4(_mm_sub_epi32(a.v, b.v)); }
    friend I4 operator&(I4 a, I4 b) { return I4(_mm_and_si128(a.v, b.v)); }
    friend I4 operator|(I4 a, I4 b) { return I4(_mm_or_si128(a.v, b.v)); }
    // The low 32 bits of each product.
    friend I4 operator*(I4 a, I4 b) {
#ifdef __AVX__
        return I4(_mm_mullo_epi32(a.v, b.v));
#else
        const __m128i even = _mm_mul_epu32(a.v, b.v);
        const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a.v, 32), _mm_srli_epi64(b.v, 32));
        return I4(_mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                     _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0))));
#endif
    }
};

// b without a's bits.
inline I4 AndNot(I4 a, I4 b) { return I4(_mm_andnot_si128(a.v, b.v)); }
// Shifts, the right one arithmetic (the sign bit shifted in).
inline I4 ShiftLeft(I4 x, int bits) { return I4(_mm_slli_epi32(x.v, bits)); }
inline I4 ShiftRight(I4 x, int bits) { return I4(_mm_srai_epi32(x.v, bits)); }
// Each lane shifted right with zeros shifted in, as uint32_t's shift.
inline I4 ShiftRightUnsigned(I4 x, int bits) { return I4(_mm_srli_epi32(x.v, bits)); }
// Lanes 0 and 1, and lanes 2 and 3, as doubles (exact).
inline D2 LowToDouble(I4 x) { return D2(_mm_cvtepi32_pd(x.v)); }
inline D2 HighToDouble(I4 x) { return D2(_mm_cvtepi32_pd(_mm_unpackhi_epi64(x.v, x.v))); }
// All ones in the lanes where a == b, where a > b (signed).
inline I4 Equal(I4 a, I4 b) { return I4(_mm_cmpeq_epi32(a.v, b.v)); }
inline I4 Greater(I4 a, I4 b) { return I4(_mm_cmpgt_epi32(a.v, b.v)); }
// One bit a lane, lane 0 lowest, set where the lane's top bit is.
inline int LaneBits(I4 mask) { return _mm_movemask_ps(_mm_castsi128_ps(mask.v)); }
// Whether every lane is zero; whether every lane of a mask is all ones.
inline bool AllZero(I4 x) {
#ifdef __AVX__
    return _mm_testz_si128(x.v, x.v) != 0;
#else
    return _mm_movemask_epi8(_mm_cmpeq_epi32(x.v, _mm_setzero_si128())) == 0xFFFF;
#endif
}
inline bool AllSet(I4 mask) { return _mm_movemask_epi8(mask.v) == 0xFFFF; }
inline F4 ToFloat(I4 x) { return F4(_mm_cvtepi32_ps(x.v)); }
inline F4 Select(I4 mask, F4 a, F4 b) { return Select(_mm_castsi128_ps(mask.v), a, b); }

// Truncation toward zero lane by lane, as static_cast<int32_t>.
inline I4 Truncate(F4 x) { return I4(_mm_cvttps_epi32(x.v)); }

// For each lane k the floats at base + at[k] and the one after it: the firsts and the seconds.
inline void GatherPairs(const float* base, const uint32_t* at, F4& firsts, F4& seconds) {
    const auto pair = [base](const uint32_t* a) {
        const __m128 low = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + a[0])));
        return _mm_loadh_pi(low, reinterpret_cast<const __m64*>(base + a[1]));
    };
    const __m128 p01 = pair(at), p23 = pair(at + 2);
    firsts = F4(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0)));
    seconds = F4(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1)));
}

// A vector of V from as many fours as it holds, and back: fours[0] in lanes 0 to 3, fours[1] in
// lanes 4 to 7, ...
template <class V>
V JoinFours(const F4* fours);
template <>
inline F4 JoinFours<F4>(const F4* fours) {
    return fours[0];
}
inline void SplitFours(F4 x, F4* fours) { fours[0] = x; }

// The floats at four indices from base, one gather instruction where AVX2 has it (the AVX files
// without AVX2 have none, so that no copy of it with gathers can reach them).
#if defined(__AVX2__)
inline F4 Gather(const float* base, I4 index) { return F4(_mm_i32gather_ps(base, index.v, 4)); }
// Two sets of four in one gather.
inline void Gather(const float* base, I4 first, I4 second, F4& a, F4& b) {
    const __m256 both = _mm256_i32gather_ps(base, _mm256_setr_m128i(first.v, second.v), 4);
    a = F4(_mm256_castps256_ps128(both));
    b = F4(_mm256_extractf128_ps(both, 1));
}
#elif !defined(__AVX__)
inline F4 Gather(const float* base, I4 index) {
    alignas(16) int32_t at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), index.v);
    return F4::Lanes(base[at[0]], base[at[1]], base[at[2]], base[at[3]]);
}
inline void Gather(const float* base, I4 first, I4 second, F4& a, F4& b) {
    a = Gather(base, first);
    b = Gather(base, second);
}
#endif

// A square of rows transposed in place: row k comes to hold value k of every row.
inline void TransposeSquare(F4* rows) {
    __m128 a = rows[0].v, b = rows[1].v, c = rows[2].v, d = rows[3].v;
    Transpose4(a, b, c, d);
    rows[0] = F4(a);
    rows[1] = F4(b);
    rows[2] = F4(c);
    rows[3] = F4(d);
}

#ifdef __AVX__
// Eight floats in one AVX register, with F4's lane-by-lane rule (no fused multiply-add: each
// product is rounded before its sum, as in the scalar code).
struct F8 {
    __m256 v;
    static constexpr int kLanes = 8;

    F8() = default;
    explicit F8(__m256 x) : v(x) {}
    explicit F8(float x) : v(_mm256_set1_ps(x)) {}
    F8(F4 lo, F4 hi) : v(_mm256_insertf128_ps(_mm256_castps128_ps256(lo.v), hi.v, 1)) {}
    static F8 Lanes(const float* x) { return F8(_mm256_loadu_ps(x)); }
    static F8 RepeatFour(const float* x) { return F8(_mm256_broadcast_ps(reinterpret_cast<const __m128*>(x))); }
    static F8 Fours(const float* x, int stride) { return F8(_mm256_loadu2_m128(x + stride, x)); }
    static F8 Pairs(const float* x, int stride) { return F8(F4::Pairs(x, stride), F4::Pairs(x + 2 * stride, stride)); }
    void Store(float* x) const { _mm256_storeu_ps(x, v); }
    F4 Low() const { return F4(_mm256_castps256_ps128(v)); }
    F4 High() const { return F4(_mm256_extractf128_ps(v, 1)); }

    friend F8 operator+(F8 a, F8 b) { return F8(_mm256_add_ps(a.v, b.v)); }
    friend F8 operator-(F8 a, F8 b) { return F8(_mm256_sub_ps(a.v, b.v)); }
    friend F8 operator*(F8 a, F8 b) { return F8(_mm256_mul_ps(a.v, b.v)); }
    friend F8 operator/(F8 a, F8 b) { return F8(_mm256_div_ps(a.v, b.v)); }
    F8& operator+=(F8 b) { return *this = *this + b; }
};

inline F4 FourAt(F8 x, int h) { return h == 0 ? x.Low() : x.High(); }
inline F8 DuplicateFirsts(F8 x) { return F8(_mm256_moveldup_ps(x.v)); }
inline F8 DuplicateSeconds(F8 x) { return F8(_mm256_movehdup_ps(x.v)); }
inline F8 SwapPairs(F8 x) { return F8(_mm256_permute_ps(x.v, _MM_SHUFFLE(2, 3, 0, 1))); }
inline F8 FlipSigns(F8 x, F8 signs) { return F8(_mm256_xor_ps(x.v, signs.v)); }

inline F8 Max(F8 v, F8 c) { return F8(_mm256_max_ps(v.v, c.v)); }
inline F8 Min(F8 v, F8 c) { return F8(_mm256_min_ps(v.v, c.v)); }
inline F8 Select(F8 mask, F8 a, F8 b) { return F8(_mm256_blendv_ps(b.v, a.v, mask.v)); }
inline F8 Abs(F8 x) { return F8(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), x.v)); }
inline F8 Below(F8 a, F8 b) { return F8(_mm256_cmp_ps(a.v, b.v, _CMP_LT_OS)); }

// Sixteen lanes as two AVX vectors, each operation done on both halves: where a frame's steps
// wait on each other, the two halves' chains overlap where one vector's chain alone leaves the
// processor idle; and a routine written for sixteen lanes runs on a processor without AVX-512.
// Each lane is F8's (and so F4's) lane.
struct F8x2 {
    F8 lo, hi;
    static constexpr int kLanes = 16;

    F8x2() = default;
    F8x2(F8 l, F8 h) : lo(l), hi(h) {}
    explicit F8x2(float x) : lo(x), hi(x) {}
    static F8x2 Lanes(const float* x) { return {F8::Lanes(x), F8::Lanes(x + 8)}; }
    void Store(float* x) const {
        lo.Store(x);
        hi.Store(x + 8);
    }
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

// A 4 × 4 transpose within each 128-bit half: half h of row k holds lane 4h + k's four values.
inline void Transpose4(__m256& a, __m256& b, __m256& c, __m256& d) {
    const __m256 t0 = _mm256_unpacklo_ps(a, b), t1 = _mm256_unpackhi_ps(a, b);
    const __m256 t2 = _mm256_unpacklo_ps(c, d), t3 = _mm256_unpackhi_ps(c, d);
    a = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(t0), _mm256_castps_pd(t2)));
    b = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(t0), _mm256_castps_pd(t2)));
    c = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(t1), _mm256_castps_pd(t3)));
    d = _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(t1), _mm256_castps_pd(t3)));
}

struct F8Lanes {
    // Kept inline in every routine (a routine waits on its rows every pair of frames).
    [[gnu::always_inline]] static void LoadRows(const float* const* p, int offset, F8* columns) {
        __m256 r[4];
        for (int k = 0; k < 4; ++k) {
            r[k] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p[k] + offset)),
                                        _mm_loadu_ps(p[k + 4] + offset), 1);
        }
        Transpose4(r[0], r[1], r[2], r[3]);
        for (int k = 0; k < 4; ++k) columns[k] = F8(r[k]);
    }
    [[gnu::always_inline]] static void StoreRows(float* const* p, int offset, const F8* columns) {
        __m256 r[4] = {columns[0].v, columns[1].v, columns[2].v, columns[3].v};
        Transpose4(r[0], r[1], r[2], r[3]);
        for (int k = 0; k < 4; ++k) {
            _mm_storeu_ps(p[k] + offset, _mm256_castps256_ps128(r[k]));
            _mm_storeu_ps(p[k + 4] + offset, _mm256_extractf128_ps(r[k], 1));
        }
    }
    static F8 Mask(const bool* flags) { return F8(F4Lanes::Mask(flags), F4Lanes::Mask(flags + 4)); }
};

// An 8 × 8 transpose: row k comes to hold value k of every row (written out, so that the rows
// stay in registers).
[[gnu::always_inline]] inline void Transpose8(__m256* rows) {
    const __m256 t0 = _mm256_unpacklo_ps(rows[0], rows[1]), t1 = _mm256_unpackhi_ps(rows[0], rows[1]);
    const __m256 t2 = _mm256_unpacklo_ps(rows[2], rows[3]), t3 = _mm256_unpackhi_ps(rows[2], rows[3]);
    const __m256 t4 = _mm256_unpacklo_ps(rows[4], rows[5]), t5 = _mm256_unpackhi_ps(rows[4], rows[5]);
    const __m256 t6 = _mm256_unpacklo_ps(rows[6], rows[7]), t7 = _mm256_unpackhi_ps(rows[6], rows[7]);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44), u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44), u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44), u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44), u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
    rows[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
    rows[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
    rows[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
    rows[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
    rows[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
    rows[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
    rows[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
    rows[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

// Four doubles in one AVX register, with D2's rule.
struct D4 {
    __m256d v;
    static constexpr int kLanes = 4;

    D4() = default;
    explicit D4(__m256d x) : v(x) {}
    explicit D4(double x) : v(_mm256_set1_pd(x)) {}
    static D4 Lanes(double a, double b, double c, double d) { return D4(_mm256_setr_pd(a, b, c, d)); }
    static D4 Lanes(const double* x) { return D4(_mm256_loadu_pd(x)); }
    // Four floats, widened; and back to four floats (rounded as static_cast<float>).
    static D4 WidenFloats(const float* x) { return D4(_mm256_cvtps_pd(_mm_loadu_ps(x))); }
    void NarrowInto(float* x) const { _mm_storeu_ps(x, _mm256_cvtpd_ps(v)); }
    // Four floats, widened.
    static D4 Widen(F4 x) { return D4(_mm256_cvtps_pd(x.v)); }
    // To four floats (rounded as static_cast<float>).
    F4 Narrow() const { return F4(_mm256_cvtpd_ps(v)); }
    void Store(double* x) const { _mm256_storeu_pd(x, v); }

    friend D4 operator+(D4 a, D4 b) { return D4(_mm256_add_pd(a.v, b.v)); }
    friend D4 operator-(D4 a, D4 b) { return D4(_mm256_sub_pd(a.v, b.v)); }
    friend D4 operator*(D4 a, D4 b) { return D4(_mm256_mul_pd(a.v, b.v)); }
};

[[gnu::always_inline]] inline void TransposeSquare(F8* rows) {
    __m256 r[8];
    for (int k = 0; k < 8; ++k) r[k] = rows[k].v;
    Transpose8(r);
    for (int k = 0; k < 8; ++k) rows[k] = F8(r[k]);
}
#endif

#ifdef __AVX2__
// Eight 32-bit integers in one AVX2 register, with I4's rule.
struct I8 {
    __m256i v;
    static constexpr int kLanes = 8;

    I8() = default;
    explicit I8(__m256i x) : v(x) {}
    explicit I8(int32_t x) : v(_mm256_set1_epi32(x)) {}
    static I8 Lanes(const uint32_t* x) { return I8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x))); }
    // 0 to 7.
    static I8 Counting() { return I8(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)); }
    // The low halves of eight 64-bit values.
    static I8 LowHalves(const int64_t* x) {
        const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
        const __m256i a = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x)), order);
        const __m256i b =
            _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + 4)), order);
        return I8(_mm256_permute2x128_si256(a, b, 0x20));
    }
    void Store(uint32_t* x) const { _mm256_storeu_si256(reinterpret_cast<__m256i*>(x), v); }
    int32_t Lane0() const { return _mm256_cvtsi256_si32(v); }

    friend I8 operator+(I8 a, I8 b) { return I8(_mm256_add_epi32(a.v, b.v)); }
    friend I8 operator-(I8 a, I8 b) { return I8(_mm256_sub_epi32(a.v, b.v)); }
    friend I8 operator&(I8 a, I8 b) { return I8(_mm256_and_si256(a.v, b.v)); }
    friend I8 operator|(I8 a, I8 b) { return I8(_mm256_or_si256(a.v, b.v)); }
    friend I8 operator*(I8 a, I8 b) { return I8(_mm256_mullo_epi32(a.v, b.v)); }
};

inline I8 AndNot(I8 a, I8 b) { return I8(_mm256_andnot_si256(a.v, b.v)); }
inline I8 ShiftLeft(I8 x, int bits) { return I8(_mm256_slli_epi32(x.v, bits)); }
inline I8 ShiftRight(I8 x, int bits) { return I8(_mm256_srai_epi32(x.v, bits)); }
inline I8 Equal(I8 a, I8 b) { return I8(_mm256_cmpeq_epi32(a.v, b.v)); }
inline I8 Greater(I8 a, I8 b) { return I8(_mm256_cmpgt_epi32(a.v, b.v)); }
inline int LaneBits(I8 mask) { return _mm256_movemask_ps(_mm256_castsi256_ps(mask.v)); }
inline bool AllZero(I8 x) { return _mm256_testz_si256(x.v, x.v) != 0; }
inline bool AllSet(I8 mask) { return _mm256_movemask_epi8(mask.v) == -1; }
inline F8 ToFloat(I8 x) { return F8(_mm256_cvtepi32_ps(x.v)); }
inline F8 Select(I8 mask, F8 a, F8 b) { return F8(_mm256_blendv_ps(b.v, a.v, _mm256_castsi256_ps(mask.v))); }
inline F8 Gather(const float* base, I8 index) { return F8(_mm256_i32gather_ps(base, index.v, 4)); }

inline I8 Truncate(F8 x) { return I8(_mm256_cvttps_epi32(x.v)); }

// GatherPairs over eight lanes: lanes 0 to 3 from the first four pairs, 4 to 7 from the last four.
inline void GatherPairs(const float* base, const uint32_t* at, F8& firsts, F8& seconds) {
    const auto pair = [base](const uint32_t* a) {
        const __m128 low = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + a[0])));
        return F4(_mm_loadh_pi(low, reinterpret_cast<const __m64*>(base + a[1])));
    };
    const __m256 first = F8(pair(at), pair(at + 4)).v, second = F8(pair(at + 2), pair(at + 6)).v;
    firsts = F8(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
    seconds = F8(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
}

template <>
inline F8 JoinFours<F8>(const F4* fours) {
    return F8(fours[0], fours[1]);
}
inline void SplitFours(F8 x, F4* fours) {
    fours[0] = x.Low();
    fours[1] = x.High();
}

// Eight stereo frames from x, as LoadStereo's four: the shuffle gathers the lefts (rights) as
// frames 0 1 4 5 | 2 3 6 7, the permute puts them in order.
inline void LoadStereo(const float* x, F8& lefts, F8& rights) {
    const __m256 a = _mm256_loadu_ps(x), b = _mm256_loadu_ps(x + 8);
    lefts = F8(_mm256_castpd_ps(_mm256_permute4x64_pd(
        _mm256_castps_pd(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))), _MM_SHUFFLE(3, 1, 2, 0))));
    rights = F8(_mm256_castpd_ps(_mm256_permute4x64_pd(
        _mm256_castps_pd(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))), _MM_SHUFFLE(3, 1, 2, 0))));
}
#endif

#ifdef __AVX2__
// Eight unsigned 32-bit integers in one AVX2 register, each lane wrapping as uint32_t arithmetic
// does (a product keeps its low 32 bits): phases, positions and point indexes side by side.
struct U8 {
    __m256i v;
    static constexpr int kLanes = 8;

    U8() = default;
    explicit U8(__m256i x) : v(x) {}
    explicit U8(uint32_t x) : v(_mm256_set1_epi32(static_cast<int32_t>(x))) {}
    static U8 Lanes(const uint32_t* x) { return U8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x))); }
    uint32_t Lane0() const { return static_cast<uint32_t>(_mm256_cvtsi256_si32(v)); }
    // Lanes 2 k and 2 k + 1 as two[k], lane 2 k in its low half: four moves out, not eight.
    void Pairs(uint64_t* two) const {
        const __m128i low = _mm256_castsi256_si128(v), high = _mm256_extracti128_si256(v, 1);
        two[0] = static_cast<uint64_t>(_mm_cvtsi128_si64(low));
        two[1] = static_cast<uint64_t>(_mm_extract_epi64(low, 1));
        two[2] = static_cast<uint64_t>(_mm_cvtsi128_si64(high));
        two[3] = static_cast<uint64_t>(_mm_extract_epi64(high, 1));
    }

    friend U8 operator+(U8 a, U8 b) { return U8(_mm256_add_epi32(a.v, b.v)); }
    friend U8 operator*(U8 a, U8 b) { return U8(_mm256_mullo_epi32(a.v, b.v)); }
    friend U8 operator&(U8 a, U8 b) { return U8(_mm256_and_si256(a.v, b.v)); }
    U8& operator+=(U8 b) { return *this = *this + b; }
};

// Each lane shifted right by kBits, zeros shifted in.
template <int kBits>
inline U8 ShiftRight(U8 x) {
    return U8(_mm256_srli_epi32(x.v, kBits));
}
// Each lane (below 2^31) as a float, rounded as static_cast<float>.
inline F8 ToFloat(U8 x) { return F8(_mm256_cvtepi32_ps(x.v)); }

// Within each four lanes, lanes 0 and 1 of a and b interleaved (a0 b0 a1 b1), and lanes 2 and 3
// (a2 b2 a3 b3): the pairs of a left and a right vector as stereo frames.
inline F8 InterleaveLow(F8 a, F8 b) { return F8(_mm256_unpacklo_ps(a.v, b.v)); }
inline F8 InterleaveHigh(F8 a, F8 b) { return F8(_mm256_unpackhi_ps(a.v, b.v)); }
// x with lane 0 replaced by a.
inline F8 WithLane0(F8 x, float a) { return F8(_mm256_blend_ps(x.v, _mm256_set1_ps(a), 0x01)); }

// Lanes 0 .. count - 1 from x, the others zero, and lanes 0 .. count - 1 of v to x, the floats past
// them untouched; nothing past them is read or written (a count of 0 or less is none, of 8 or
// more all).
inline __m256i FirstLanes8(int count) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}
template <class V>
V LoadFirst(const float* x, int count);
template <>
inline F8 LoadFirst<F8>(const float* x, int count) {
    return F8(_mm256_maskload_ps(x, FirstLanes8(count)));
}
inline void StoreFirst(F8 v, float* x, int count) { _mm256_maskstore_ps(x, FirstLanes8(count), v.v); }

// The same moves for F8x2: each keeps to groups of four lanes (or to lane 0, or to the first
// lanes), which lie within a half, so lane by lane they are the moves of sixteen lanes in one
// register.
inline F8x2 InterleaveLow(F8x2 a, F8x2 b) { return {InterleaveLow(a.lo, b.lo), InterleaveLow(a.hi, b.hi)}; }
inline F8x2 InterleaveHigh(F8x2 a, F8x2 b) { return {InterleaveHigh(a.lo, b.lo), InterleaveHigh(a.hi, b.hi)}; }
inline F8x2 WithLane0(F8x2 x, float a) { return {WithLane0(x.lo, a), x.hi}; }
inline void StoreFirst(F8x2 v, float* x, int count) {
    StoreFirst(v.lo, x, count);
    StoreFirst(v.hi, x + 8, count - 8);
}
#endif

#ifdef MIROVEL_SIMD_AVX512
// Sixteen floats in one AVX-512 register, with F4's rule. A file built for it must also be
// built without contraction (-ffp-contract=off): AVX-512 brings fused multiply-add with it.
struct F16 {
    __m512 v;
    static constexpr int kLanes = 16;

    F16() = default;
    explicit F16(__m512 x) : v(x) {}
    explicit F16(float x) : v(_mm512_set1_ps(x)) {}
    F16(F8 lo, F8 hi)
        : v(_mm512_castpd_ps(
              _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_castps_pd(lo.v)), _mm256_castps_pd(hi.v), 1))) {}
    static F16 Lanes(const float* x) { return F16(_mm512_loadu_ps(x)); }
    void Store(float* x) const { _mm512_storeu_ps(x, v); }
    F8 Low() const { return F8(_mm512_castps512_ps256(v)); }
    F8 High() const { return F8(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(v), 1))); }

    friend F16 operator+(F16 a, F16 b) { return F16(_mm512_add_ps(a.v, b.v)); }
    friend F16 operator-(F16 a, F16 b) { return F16(_mm512_sub_ps(a.v, b.v)); }
    friend F16 operator*(F16 a, F16 b) { return F16(_mm512_mul_ps(a.v, b.v)); }
    friend F16 operator/(F16 a, F16 b) { return F16(_mm512_div_ps(a.v, b.v)); }
    F16& operator+=(F16 b) { return *this = *this + b; }
};

inline F16 Max(F16 v, F16 c) { return F16(_mm512_max_ps(v.v, c.v)); }
inline F16 Min(F16 v, F16 c) { return F16(_mm512_min_ps(v.v, c.v)); }
// Lanes whose mask lane has any bit set take a, the others b.
inline F16 Select(F16 mask, F16 a, F16 b) {
    const __m512i m = _mm512_castps_si512(mask.v);
    return F16(_mm512_mask_blend_ps(_mm512_test_epi32_mask(m, m), b.v, a.v));
}

// A 4 × 4 transpose within each 128-bit quarter: quarter q of row k holds lane 4q + k's values.
inline void Transpose4(__m512& a, __m512& b, __m512& c, __m512& d) {
    const __m512 t0 = _mm512_unpacklo_ps(a, b), t1 = _mm512_unpackhi_ps(a, b);
    const __m512 t2 = _mm512_unpacklo_ps(c, d), t3 = _mm512_unpackhi_ps(c, d);
    a = _mm512_castpd_ps(_mm512_unpacklo_pd(_mm512_castps_pd(t0), _mm512_castps_pd(t2)));
    b = _mm512_castpd_ps(_mm512_unpackhi_pd(_mm512_castps_pd(t0), _mm512_castps_pd(t2)));
    c = _mm512_castpd_ps(_mm512_unpacklo_pd(_mm512_castps_pd(t1), _mm512_castps_pd(t3)));
    d = _mm512_castpd_ps(_mm512_unpackhi_pd(_mm512_castps_pd(t1), _mm512_castps_pd(t3)));
}

struct F16Lanes {
    // Kept inline in every routine (a routine waits on its rows every pair of frames).
    [[gnu::always_inline]] static void LoadRows(const float* const* p, int offset, F16* columns) {
        __m512 r[4];
        for (int k = 0; k < 4; ++k) {
            __m512 x = _mm512_castps128_ps512(_mm_loadu_ps(p[k] + offset));
            x = _mm512_insertf32x4(x, _mm_loadu_ps(p[k + 4] + offset), 1);
            x = _mm512_insertf32x4(x, _mm_loadu_ps(p[k + 8] + offset), 2);
            r[k] = _mm512_insertf32x4(x, _mm_loadu_ps(p[k + 12] + offset), 3);
        }
        Transpose4(r[0], r[1], r[2], r[3]);
        for (int k = 0; k < 4; ++k) columns[k] = F16(r[k]);
    }
    [[gnu::always_inline]] static void StoreRows(float* const* p, int offset, const F16* columns) {
        __m512 r[4] = {columns[0].v, columns[1].v, columns[2].v, columns[3].v};
        Transpose4(r[0], r[1], r[2], r[3]);
        for (int k = 0; k < 4; ++k) {
            _mm_storeu_ps(p[k] + offset, _mm512_castps512_ps128(r[k]));
            _mm_storeu_ps(p[k + 4] + offset, _mm512_extractf32x4_ps(r[k], 1));
            _mm_storeu_ps(p[k + 8] + offset, _mm512_extractf32x4_ps(r[k], 2));
            _mm_storeu_ps(p[k + 12] + offset, _mm512_extractf32x4_ps(r[k], 3));
        }
    }
    static F16 Mask(const bool* flags) { return F16(F8Lanes::Mask(flags), F8Lanes::Mask(flags + 8)); }
};
#endif

#ifdef MIROVEL_SIMD_AVX512
// Sixteen unsigned 32-bit integers, with U8's rule.
struct U16 {
    __m512i v;
    static constexpr int kLanes = 16;

    U16() = default;
    explicit U16(__m512i x) : v(x) {}
    explicit U16(uint32_t x) : v(_mm512_set1_epi32(static_cast<int32_t>(x))) {}
    static U16 Lanes(const uint32_t* x) { return U16(_mm512_loadu_si512(x)); }
    uint32_t Lane0() const { return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm512_castsi512_si128(v))); }
    void Pairs(uint64_t* two) const {
        const __m128i quarters[4] = {_mm512_castsi512_si128(v), _mm512_extracti32x4_epi32(v, 1),
                                     _mm512_extracti32x4_epi32(v, 2), _mm512_extracti32x4_epi32(v, 3)};
        for (int k = 0; k < 4; ++k) {
            two[2 * k] = static_cast<uint64_t>(_mm_cvtsi128_si64(quarters[k]));
            two[2 * k + 1] = static_cast<uint64_t>(_mm_extract_epi64(quarters[k], 1));
        }
    }

    friend U16 operator+(U16 a, U16 b) { return U16(_mm512_add_epi32(a.v, b.v)); }
    friend U16 operator*(U16 a, U16 b) { return U16(_mm512_mullo_epi32(a.v, b.v)); }
    friend U16 operator&(U16 a, U16 b) { return U16(_mm512_and_si512(a.v, b.v)); }
    U16& operator+=(U16 b) { return *this = *this + b; }
};

template <int kBits>
inline U16 ShiftRight(U16 x) {
    return U16(_mm512_srli_epi32(x.v, kBits));
}
inline F16 ToFloat(U16 x) { return F16(_mm512_cvtepi32_ps(x.v)); }

// F8's moves, within each four lanes of sixteen.
inline F16 InterleaveLow(F16 a, F16 b) { return F16(_mm512_unpacklo_ps(a.v, b.v)); }
inline F16 InterleaveHigh(F16 a, F16 b) { return F16(_mm512_unpackhi_ps(a.v, b.v)); }
inline F16 WithLane0(F16 x, float a) { return F16(_mm512_mask_blend_ps(__mmask16(1), x.v, _mm512_set1_ps(a))); }

inline __mmask16 FirstLanes16(int count) {
    return count >= 16 ? __mmask16(0xFFFF) : (count <= 0 ? __mmask16(0) : __mmask16((1u << count) - 1u));
}
template <>
inline F16 LoadFirst<F16>(const float* x, int count) {
    return F16(_mm512_maskz_loadu_ps(FirstLanes16(count), x));
}
inline void StoreFirst(F16 v, float* x, int count) { _mm512_mask_storeu_ps(x, FirstLanes16(count), v.v); }
#endif

// The lane types that go with a float vector: signed integers (Int), unsigned integers that wrap
// (Unsigned: phases, ramps and point indexes), doubles (as many as the floats of a half, so that
// one float vector's lines widen into two) and the vector's row loads (Rows), where its width has
// them.
template <typename V>
struct SLanesOf;
template <>
struct SLanesOf<F4> {
    using Int = I4;
    using Double = D2;
    using Rows = F4Lanes;
};
#ifdef __AVX2__
template <>
struct SLanesOf<F8> {
    using Int = I8;
    using Unsigned = U8;
    using Double = D4;
    using Rows = F8Lanes;
};
#endif
#ifdef MIROVEL_SIMD_AVX512
template <>
struct SLanesOf<F16> {
    using Unsigned = U16;
    using Rows = F16Lanes;
};
#endif

}  // namespace MIROVEL_SIMD_ISA
