// A load's apply handed to the live render, which does it at the start of its next block under the preset lock it holds for the block anyway.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

// While a render takes blocks live, a load on another thread (a program change on the engine's
// worker, a host's restore, the editor's choice, a partial preset, the defaults) never holds the
// preset lock for its apply: it hands the apply over and waits, and the render runs it at its
// next block's start. Where no block comes within a bound, the loader takes the apply back and
// runs it under the preset lock itself. Exactly one of the two runs it: the hand-over's state
// goes from handed to taken (the render) or back to idle (the loader) in one step.
//
// One hand-over at a time: the loader holds the preset's load lock, which every load takes.
class CRenderHandOver {
public:
    // The apply, run under the preset lock, on the render (onRender) or by the loader itself;
    // false, on the render, where it would need what the render may not do (allocate, free,
    // post), with nothing changed: the loader then applies itself.
    using ApplyFunction = bool (*)(void* context, bool onRender);
    // A monotonic clock in nanoseconds.
    using ClockFunction = int64_t (*)(void* handle);

    CRenderHandOver() = default;
    CRenderHandOver(const CRenderHandOver&) = delete;
    CRenderHandOver& operator=(const CRenderHandOver&) = delete;

    // How long after a block's start a loader waits for the next block, for blocks of period
    // nanoseconds: two periods, since a host's call that needs no new block of the channel's
    // (its frames carried from a longer block before) comes between two that do, and an eighth
    // more for a thread woken late.
    static constexpr int64_t Bound(int64_t period) { return 2 * period + period / 8; }

    // ---- The render's side, under the preset lock ----

    // At a block's start, before its MIDI: the block's start on the clock and its length, then
    // the apply handed over, where one waits.
    void StartBlock(int64_t period);
    // The apply handed over, where one waits: the render's block at its start, or a load inside
    // an offline render before it waits for the load lock the loader holds.
    void Serve();

    // ---- Any thread ----

    // No block comes until the host runs the next one (a deactivation, a stop, a call the host
    // runs no block beside, the channel going): a load meanwhile applies itself at once, and one
    // that waits stops waiting.
    void Pause() { m_nPeriod.store(0, std::memory_order_seq_cst); }
    // The clock the blocks' starts and the loaders' waits are read on, in place of the system's
    // monotonic one (a host's, a test's); set before the first block.
    void SetClock(void* handle, ClockFunction nanoseconds) {
        m_pClockHandle = handle;
        m_pClock = nanoseconds;
    }
    int64_t Now() const;
    // Whether an apply waits for the render's next block (for a test that drives the blocks).
    bool IsHandedOver() const { return m_State.load(std::memory_order_acquire) == kHanded; }

    // ---- The loader's side, the load lock held and not the preset lock ----

    // True once the render has run apply. False, with apply not run, where the caller applies
    // under the preset lock itself: no block came yet, the host paused them, none started within
    // the bound, the caller's own thread runs them (between two blocks), the render refused, or
    // the next block did not come within the bound after the last one's start.
    bool HandOver(ApplyFunction apply, void* context);

private:
    enum : int { kIdle, kHanded, kTaken, kApplied, kRefused };

    bool IsLate(int64_t now) const;

    std::atomic<int> m_State{kIdle};
    ApplyFunction m_pApply = nullptr;
    void* m_pContext = nullptr;
    // The last block's start on the clock and its length (0 before the first and while paused),
    // and the thread that ran it; written by the render at the block's start.
    std::atomic<int64_t> m_nLastStart{0};
    std::atomic<int64_t> m_nPeriod{0};
    std::atomic<std::thread::id> m_RenderThread{};
    void* m_pClockHandle = nullptr;
    ClockFunction m_pClock = nullptr;
};
