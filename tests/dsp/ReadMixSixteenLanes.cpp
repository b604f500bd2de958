// The oscillator's read-and-mix frames at sixteen lanes over pairs of AVX2 registers; this file alone is built for AVX2.
#include "tests/dsp/ReadMixSixteenLanes.h"

#include "dsp/oscillators/ReadMixFrames.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

namespace {

// Widens the shared frame templates by running each vector operation twice, on a lower half with
// lanes 0 to 7 and an upper half with lanes 8 to 15. SLanesOf ties F8x2 to the unsigned lanes and
// row loader defined here, and the functions in sixteenlanes then instantiate the templates on
// F8x2. Lane order has to stay the same in every helper, or phases and samples would no longer
// match.
struct U8x2 {
    U8 lo, hi;
    static constexpr int kLanes = 16;

    U8x2() = default;
    U8x2(U8 l, U8 h) : lo(l), hi(h) {}
    explicit U8x2(uint32_t x) : lo(x), hi(x) {}
    static U8x2 Lanes(const uint32_t* x) { return {U8::Lanes(x), U8::Lanes(x + 8)}; }
    uint32_t Lane0() const { return lo.Lane0(); }
    void Pairs(uint64_t* two) const {
        lo.Pairs(two);
        hi.Pairs(two + 4);
    }
    friend U8x2 operator+(U8x2 a, U8x2 b) { return {a.lo + b.lo, a.hi + b.hi}; }
    friend U8x2 operator*(U8x2 a, U8x2 b) { return {a.lo * b.lo, a.hi * b.hi}; }
    friend U8x2 operator&(U8x2 a, U8x2 b) { return {a.lo & b.lo, a.hi & b.hi}; }
    U8x2& operator+=(U8x2 b) { return *this = *this + b; }
};

template <int kBits>
inline U8x2 ShiftRight(U8x2 x) {
    return {ShiftRight<kBits>(x.lo), ShiftRight<kBits>(x.hi)};
}
inline F8x2 ToFloat(U8x2 x) { return {ToFloat(x.lo), ToFloat(x.hi)}; }

struct F8x2Rows {
    // Reads sixteen row pointers: p[0] to p[7] fill the lower lanes of all four columns, p[8] to
    // p[15] the upper ones.
    static void LoadRows(const float* const* p, int offset, F8x2* columns) {
        F8 lo[4], hi[4];
        F8Lanes::LoadRows(p, offset, lo);
        F8Lanes::LoadRows(p + 8, offset, hi);
        for (int k = 0; k < 4; ++k) columns[k] = {lo[k], hi[k]};
    }
};

}  // namespace

// Must stand before anything instantiates SLanesOf<F8x2>, as C++ requires of an explicit
// specialization.
template <>
struct SLanesOf<F8x2> {
    using Unsigned = U8x2;
    using Rows = F8x2Rows;
};

template <>
inline F8x2 LoadFirst<F8x2>(const float* x, int count) {
    // The count is passed on unclamped: 11 gives the halves 11 and 3, while 5 gives them 5 and -3.
    return {LoadFirst<F8>(x, count), LoadFirst<F8>(x + 8, count - 8)};
}

namespace sixteenlanes {

void HeldMix(const float* storage, int32_t level, uint32_t phase, int32_t increment, int32_t incrementStep, float& held,
             float* out, int32_t n, float gainL, float stepL, float gainR, float stepR, bool add) {
    ::HeldMix<F8x2>(storage, level, phase, increment, incrementStep, held, out, n, gainL, stepL, gainR, stepR, add);
}

void LevelsMix(const SLevelsRead& read, uint32_t phase, int32_t increment, int32_t incrementStep, float& held,
               float* out, int32_t n, float gainL, float stepL, float gainR, float stepR, bool add) {
    // Needs no leading :: because the template's name differs from this function's; in the other
    // two, the function would hide the global template.
    WeighedLevelsMix<F8x2>(read, phase, increment, incrementStep, held, out, n, gainL, stepL, gainR, stepR, add);
}

void FramesMix(const SFramesRead& read, uint32_t phase, int32_t increment, int32_t incrementStep, float& held,
               float* out, int32_t n, float gainL, float stepL, float gainR, float stepR, bool add) {
    ::FramesMix<F8x2>(read, phase, increment, incrementStep, held, out, n, gainL, stepL, gainR, stepR, add);
}

}  // namespace sixteenlanes
