// The SIMD types of the vectorised DSP routines: four floats and two doubles over SSE2, eight floats where a file is built for AVX.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#ifdef __AVX__
#include <immintrin.h>
#endif

// A file built for AVX and one built for the SSE2 base must never share a compiled copy of an
// inline function (the linker keeps one copy of each, and a copy with AVX code would reach the
// base): these types and helpers, and the headers that build on them, live in a namespace named
// after the instruction set of the file that includes them.
#ifdef __AVX__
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
    void Store(float* x) const { _mm_storeu_ps(x, v); }

    friend F4 operator+(F4 a, F4 b) { return F4(_mm_add_ps(a.v, b.v)); }
    friend F4 operator-(F4 a, F4 b) { return F4(_mm_sub_ps(a.v, b.v)); }
    friend F4 operator*(F4 a, F4 b) { return F4(_mm_mul_ps(a.v, b.v)); }
    friend F4 operator/(F4 a, F4 b) { return F4(_mm_div_ps(a.v, b.v)); }
    F4& operator+=(F4 b) { return *this = *this + b; }
};

inline F4 Max(F4 v, F4 c) { return F4(_mm_max_ps(v.v, c.v)); }
inline F4 Min(F4 v, F4 c) { return F4(_mm_min_ps(v.v, c.v)); }
// std::fabs lane by lane (the sign bit cleared).
inline F4 Abs(F4 x) { return F4(_mm_andnot_ps(_mm_set1_ps(-0.0f), x.v)); }

// Lanes where mask is all ones take a, the others b.
inline F4 Select(__m128 mask, F4 a, F4 b) {
    return F4(_mm_or_ps(_mm_and_ps(mask, a.v), _mm_andnot_ps(mask, b.v)));
}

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

// Stereo frames: four (left, right) pairs, one from each of four interleaved buffers, split
// into a vector of lefts and one of rights, and back.
inline void LoadPairs(const float* p0, const float* p1, const float* p2, const float* p3, F4& left, F4& right) {
    const __m128 a = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p0)),
                                  reinterpret_cast<const __m64*>(p1));
    const __m128 b = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p2)),
                                  reinterpret_cast<const __m64*>(p3));
    left = F4(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    right = F4(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
}

inline void StorePairs(float* p0, float* p1, float* p2, float* p3, F4 left, F4 right) {
    const __m128 a = _mm_unpacklo_ps(left.v, right.v);
    const __m128 b = _mm_unpackhi_ps(left.v, right.v);
    _mm_storel_pi(reinterpret_cast<__m64*>(p0), a);
    _mm_storeh_pi(reinterpret_cast<__m64*>(p1), a);
    _mm_storel_pi(reinterpret_cast<__m64*>(p2), b);
    _mm_storeh_pi(reinterpret_cast<__m64*>(p3), b);
}

// Four rows of four values (row r of lane r) to four vectors (vector k holds value k of every
// row), and back.
inline void LoadColumns(const float* r0, const float* r1, const float* r2, const float* r3, F4* columns) {
    __m128 a = _mm_loadu_ps(r0), b = _mm_loadu_ps(r1), c = _mm_loadu_ps(r2), d = _mm_loadu_ps(r3);
    _MM_TRANSPOSE4_PS(a, b, c, d);
    columns[0] = F4(a);
    columns[1] = F4(b);
    columns[2] = F4(c);
    columns[3] = F4(d);
}

inline void StoreColumns(const F4* columns, float* r0, float* r1, float* r2, float* r3) {
    __m128 a = columns[0].v, b = columns[1].v, c = columns[2].v, d = columns[3].v;
    _MM_TRANSPOSE4_PS(a, b, c, d);
    _mm_storeu_ps(r0, a);
    _mm_storeu_ps(r1, b);
    _mm_storeu_ps(r2, c);
    _mm_storeu_ps(r3, d);
}

// Two doubles, for double-precision state kept side by side (left and right, say); the same
// lane-by-lane rule as F4.
struct D2 {
    __m128d v;

    D2() = default;
    explicit D2(__m128d x) : v(x) {}
    explicit D2(double x) : v(_mm_set1_pd(x)) {}
    static D2 Lanes(double a, double b) { return D2(_mm_setr_pd(a, b)); }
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

// The lane moves a routine written for any lane count uses (F4 and F8 alike): one value per
// lane from lane-count buffers at an offset, split into lefts and rights and back; four state
// values per lane from lane-count rows, as four vectors and back; a mask from lane flags.
struct F4Lanes {
    static void LoadPairs(const float* const* p, int offset, F4& left, F4& right) {
        ::LoadPairs(p[0] + offset, p[1] + offset, p[2] + offset, p[3] + offset, left, right);
    }
    static void StorePairs(float* const* p, int offset, F4 left, F4 right) {
        ::StorePairs(p[0] + offset, p[1] + offset, p[2] + offset, p[3] + offset, left, right);
    }
    static void LoadColumns(const float* const* rows, F4* columns) {
        ::LoadColumns(rows[0], rows[1], rows[2], rows[3], columns);
    }
    static void StoreColumns(const F4* columns, float* const* rows) {
        ::StoreColumns(columns, rows[0], rows[1], rows[2], rows[3]);
    }
    static F4 Mask(const bool* flags) { return F4(LaneMask(flags[0], flags[1], flags[2], flags[3])); }
};

inline F4 Select(F4 mask, F4 a, F4 b) { return Select(mask.v, a, b); }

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
    void Store(float* x) const { _mm256_storeu_ps(x, v); }
    F4 Low() const { return F4(_mm256_castps256_ps128(v)); }
    F4 High() const { return F4(_mm256_extractf128_ps(v, 1)); }

    friend F8 operator+(F8 a, F8 b) { return F8(_mm256_add_ps(a.v, b.v)); }
    friend F8 operator-(F8 a, F8 b) { return F8(_mm256_sub_ps(a.v, b.v)); }
    friend F8 operator*(F8 a, F8 b) { return F8(_mm256_mul_ps(a.v, b.v)); }
    friend F8 operator/(F8 a, F8 b) { return F8(_mm256_div_ps(a.v, b.v)); }
    F8& operator+=(F8 b) { return *this = *this + b; }
};

inline F8 Max(F8 v, F8 c) { return F8(_mm256_max_ps(v.v, c.v)); }
inline F8 Min(F8 v, F8 c) { return F8(_mm256_min_ps(v.v, c.v)); }
inline F8 Select(F8 mask, F8 a, F8 b) { return F8(_mm256_blendv_ps(b.v, a.v, mask.v)); }

struct F8Lanes {
    static void LoadPairs(const float* const* p, int offset, F8& left, F8& right) {
        F4 l0, r0, l1, r1;
        F4Lanes::LoadPairs(p, offset, l0, r0);
        F4Lanes::LoadPairs(p + 4, offset, l1, r1);
        left = F8(l0, l1);
        right = F8(r0, r1);
    }
    static void StorePairs(float* const* p, int offset, F8 left, F8 right) {
        F4Lanes::StorePairs(p, offset, left.Low(), right.Low());
        F4Lanes::StorePairs(p + 4, offset, left.High(), right.High());
    }
    static void LoadColumns(const float* const* rows, F8* columns) {
        F4 lo[4], hi[4];
        F4Lanes::LoadColumns(rows, lo);
        F4Lanes::LoadColumns(rows + 4, hi);
        for (int k = 0; k < 4; ++k) columns[k] = F8(lo[k], hi[k]);
    }
    static void StoreColumns(const F8* columns, float* const* rows) {
        F4 lo[4], hi[4];
        for (int k = 0; k < 4; ++k) {
            lo[k] = columns[k].Low();
            hi[k] = columns[k].High();
        }
        F4Lanes::StoreColumns(lo, rows);
        F4Lanes::StoreColumns(hi, rows + 4);
    }
    static F8 Mask(const bool* flags) { return F8(F4Lanes::Mask(flags), F4Lanes::Mask(flags + 4)); }
};
#endif

}  // namespace MIROVEL_SIMD_ISA
