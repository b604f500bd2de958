// A control value ramped linearly across each block from the previous block's value to the new one.
#pragma once

// The previous value starts as -1, meaning "no block yet": the first block then starts at its
// own target instead of sweeping up from nothing. For values that are never negative (gains,
// delays, cutoffs) any negative previous value counts as "no block yet"; a value that may be
// negative (kSigned) treats only -1 itself that way.
template <typename T, bool kSigned = false>
class CBlockRamp {
public:
    static constexpr T kNone = T(-1);

    // The start and per-frame step of one block.
    struct SSpan {
        T m_Start;
        T m_Step;
        T At(int frame) const { return m_Start + static_cast<T>(frame) * m_Step; }
    };

    // The next block starts at its own target.
    void Reset() { m_Previous = kNone; }
    bool IsFirst() const {
        if constexpr (kSigned) {
            return m_Previous == kNone;
        } else {
            return m_Previous < T(0);
        }
    }
    // Where a block towards target starts: the previous block's target, or target on the first.
    T StartFor(T target) const { return IsFirst() ? target : m_Previous; }
    // Starts a block towards target: its start value; target becomes the next block's start.
    T Advance(T target) {
        const T start = StartFor(target);
        m_Previous = target;
        return start;
    }
    // The same with the per-frame step (target - start) / frames.
    SSpan Advance(T target, T frames) {
        const T start = Advance(target);
        return {start, (target - start) / frames};
    }
    // The value the next block starts from (kNone before the first block).
    T Previous() const { return m_Previous; }
    void SetPrevious(T value) { m_Previous = value; }

private:
    T m_Previous = kNone;
};
