// The oscillator's read-and-mix frames at sixteen lanes over pairs of AVX2 registers; this file alone is built for AVX2.
#include "tests/dsp/ReadMixSixteenLanes.h"

#include "dsp/oscillators/ReadMixFrames.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

namespace {

// Sixteen floats as two eight-lane halves. Every move the frames make keeps to groups of four
// lanes (or to lane 0, or to the first lanes), which lie within a half: lane by lane the moves of
// sixteen lanes in one register.
struct F8Pair {
    F8 lo, hi;
    static constexpr int kLanes = 16;

    F8Pair() = default;
    F8Pair(F8 l, F8 h) : lo(l), hi(h) {}
    explicit F8Pair(float x) : lo(x), hi(x) {}
    static F8Pair Lanes(const float* x) { return {F8::Lanes(x), F8::Lanes(x + 8)}; }
    void Store(float* x) const {
        lo.Store(x);
        hi.Store(x + 8);
    }
    friend F8Pair operator+(F8Pair a, F8Pair b) { return {a.lo + b.lo, a.hi + b.hi}; }
    friend F8Pair operator-(F8Pair a, F8Pair b) { return {a.lo - b.lo, a.hi - b.hi}; }
    friend F8Pair operator*(F8Pair a, F8Pair b) { return {a.lo * b.lo, a.hi * b.hi}; }
    F8Pair& operator+=(F8Pair b) { return *this = *this + b; }
};

inline F8Pair InterleaveLow(F8Pair a, F8Pair b) { return {InterleaveLow(a.lo, b.lo), InterleaveLow(a.hi, b.hi)}; }
inline F8Pair InterleaveHigh(F8Pair a, F8Pair b) { return {InterleaveHigh(a.lo, b.lo), InterleaveHigh(a.hi, b.hi)}; }
inline F8Pair WithLane0(F8Pair x, float a) { return {WithLane0(x.lo, a), x.hi}; }
inline void StoreFirst(F8Pair v, float* x, int count) {
    StoreFirst(v.lo, x, count);
    StoreFirst(v.hi, x + 8, count - 8);
}

struct U8Pair {
    U8 lo, hi;
    static constexpr int kLanes = 16;

    U8Pair() = default;
    U8Pair(U8 l, U8 h) : lo(l), hi(h) {}
    explicit U8Pair(uint32_t x) : lo(x), hi(x) {}
    static U8Pair Lanes(const uint32_t* x) { return {U8::Lanes(x), U8::Lanes(x + 8)}; }
    uint32_t Lane0() const { return lo.Lane0(); }
    void Pairs(uint64_t* two) const {
        lo.Pairs(two);
        hi.Pairs(two + 4);
    }
    friend U8Pair operator+(U8Pair a, U8Pair b) { return {a.lo + b.lo, a.hi + b.hi}; }
    friend U8Pair operator*(U8Pair a, U8Pair b) { return {a.lo * b.lo, a.hi * b.hi}; }
    friend U8Pair operator&(U8Pair a, U8Pair b) { return {a.lo & b.lo, a.hi & b.hi}; }
    U8Pair& operator+=(U8Pair b) { return *this = *this + b; }
};

template <int kBits>
inline U8Pair ShiftRight(U8Pair x) {
    return {ShiftRight<kBits>(x.lo), ShiftRight<kBits>(x.hi)};
}
inline F8Pair ToFloat(U8Pair x) { return {ToFloat(x.lo), ToFloat(x.hi)}; }

struct F8PairRows {
    static void LoadRows(const float* const* p, int offset, F8Pair* columns) {
        F8 lo[4], hi[4];
        F8Lanes::LoadRows(p, offset, lo);
        F8Lanes::LoadRows(p + 8, offset, hi);
        for (int k = 0; k < 4; ++k) columns[k] = {lo[k], hi[k]};
    }
};

template <>
struct SMixLanes<F8Pair> {
    using Ints = U8Pair;
    using Rows = F8PairRows;
};

}  // namespace

template <>
inline F8Pair LoadFirst<F8Pair>(const float* x, int count) {
    return {LoadFirst<F8>(x, count), LoadFirst<F8>(x + 8, count - 8)};
}

namespace sixteenlanes {

void HeldMix(const float* storage, int32_t level, uint32_t phase, int32_t increment, int32_t incrementStep, float& held,
             float* out, int32_t n, float gainL, float stepL, float gainR, float stepR, bool add) {
    ::HeldMix<F8Pair>(storage, level, phase, increment, incrementStep, held, out, n, gainL, stepL, gainR, stepR, add);
}

void LevelsMix(const SLevelsRead& read, uint32_t phase, int32_t increment, int32_t incrementStep, float& held,
               float* out, int32_t n, float gainL, float stepL, float gainR, float stepR, bool add) {
    WeighedLevelsMix<F8Pair>(read, phase, increment, incrementStep, held, out, n, gainL, stepL, gainR, stepR, add);
}

void FramesMix(const SFramesRead& read, uint32_t phase, int32_t increment, int32_t incrementStep, float& held,
               float* out, int32_t n, float gainL, float stepL, float gainR, float stepR, bool add) {
    ::FramesMix<F8Pair>(read, phase, increment, incrementStep, held, out, n, gainL, stepL, gainR, stepR, add);
}

}  // namespace sixteenlanes
