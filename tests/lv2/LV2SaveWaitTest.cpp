// How long a host's save waits for the instance's run() to end: one period of the host's blocks at the most, and not at all when no run comes.
#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lv2/LV2Ports.h"
#include "tests/lv2/LilvHost.h"

namespace {

using lv2test::CInstance;
using lv2test::kInstrumentURI;

constexpr double kRate = 48000.0;

int64_t PeriodOf(uint32_t frames) { return static_cast<int64_t>(static_cast<double>(frames) * 1e9 / kRate); }

// Whether this thread is the host's render thread, on which the clock stands still: a run takes
// no time on it, unless the clock stalls it.
thread_local bool t_bRenders = false;

// The host's clock handed to the plug-in. Each read on another thread (the save's, while it waits)
// moves it a step on, up to the hold: the start of the next block a playing host runs, which the
// clock passes only once the host has run that block. While stall is up, a run() that reads it
// waits there, as a run the system holds up outlasts its period.
struct SSteppedClock {
    explicit SSteppedClock(int64_t stepNs) : step(stepNs) {}
    static int64_t Read(void* handle) {
        SSteppedClock& clock = *static_cast<SSteppedClock*>(handle);
        if (t_bRenders) {
            while (clock.stall.load()) {
                clock.stalled.store(true);
                std::this_thread::yield();
            }
            return clock.now.load();
        }
        int64_t now = clock.now.load();
        int64_t next = 0;
        do {
            next = std::max(now, std::min(now + clock.step, clock.hold.load()));
        } while (!clock.now.compare_exchange_weak(now, next));
        return next;
    }
    const int64_t step;
    std::atomic<int64_t> now{int64_t{1000} * 1000 * 1000 * 1000};
    std::atomic<int64_t> hold{std::numeric_limits<int64_t>::max()};
    std::atomic<bool> stall{false}, stalled{false};
    lv2ports::SClock clock{this, Read};
    LV2_Feature feature{lv2ports::kClockURI, &clock};
};

// How far the clock moved while the host saved the instance on this thread.
int64_t TimedSave(CInstance& host, SSteppedClock& clock) {
    const int64_t from = clock.now.load();
    LilvState* state = host.Save(false);
    EXPECT_NE(state, nullptr);
    lilv_state_free(state);
    return clock.now.load() - from;
}

// A host that played blocks a period apart and then runs none (it stopped, deactivated the
// instance, or holds its next block until the save returns), saving at an instant after the last
// block's start: the save does not wait where no run comes, nor where half a period or more is
// left before the next block, and never waits beyond the block that would be due. One read of
// the clock is no wait; the clock's step is a 32nd of the period.
TEST(LV2SaveWaitTest, ASaveWaitsNoLongerThanTheNextBlockWouldBeDue) {
    enum EStop { kRuns, kDeactivated, kActivatedAgain };
    const struct {
        const char* name;
        EStop stop;
        // The save's instant after the last block's start, in 32nds of the period.
        int64_t at;
        // On the thread that ran the blocks, after them.
        bool onRenderThread;
        bool waits;
    } cases[] = {
        {"deactivated", kDeactivated, 20, false, false},
        {"deactivated and activated again, no block since", kActivatedAgain, 20, false, false},
        {"no block for two periods", kRuns, 64, false, false},
        {"no block for a period and a quarter", kRuns, 40, false, false},
        {"saved on the thread that runs it", kRuns, 20, true, false},
        {"just after the last block", kRuns, 1, false, false},
        {"more than half a period before the next block", kRuns, 12, false, false},
        {"the next block due in half a period", kRuns, 16, false, true},
        {"the next block due at once", kRuns, 31, false, true},
    };
    for (const uint32_t frames : {256u, 1024u}) {
        const int64_t period = PeriodOf(frames);
        SSteppedClock clock(period / 32);
        CInstance host(kInstrumentURI, kRate, &clock.feature);
        ASSERT_NE(host.instance(), nullptr);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(frames));
            host.Activate();
            int64_t took = -1;
            int64_t lastStart = 0;
            std::thread renderer([&] {
                t_bRenders = true;
                for (int block = 0; block < 4; ++block) {
                    lastStart = clock.now.load() + (block > 0 ? period : 0);
                    clock.now.store(lastStart);
                    host.Render(frames, {frames});
                }
                clock.now.store(lastStart + c.at * period / 32);
                // The save's wait, were there one, moves the clock on this thread too.
                t_bRenders = false;
                if (c.onRenderThread) took = TimedSave(host, clock);
            });
            renderer.join();
            if (c.stop != kRuns) host.Deactivate();
            if (c.stop == kActivatedAgain) host.Activate();
            if (!c.onRenderThread) took = TimedSave(host, clock);
            if (!c.waits) {
                EXPECT_LE(took, clock.step);
                continue;
            }
            // Until the next block would have started at least, and no longer than a period.
            EXPECT_GE(took, period - c.at * period / 32);
            EXPECT_LE(took, period);
        }
    }
}

// A host that plays, a block a period apart on its own thread, and saves at instants of the
// period: with half a period or more before the next block the save copies at once, else after
// the next block's run() has ended (the clock passes that block's start only once it has run);
// it waits no longer than a period, also for a run that goes on beyond it.
TEST(LV2SaveWaitTest, ASaveBesideAPlayingHostWaitsForTheNextRunsEndWithinAPeriod) {
    for (const uint32_t frames : {256u, 1024u}) {
        const int64_t period = PeriodOf(frames);
        SSteppedClock clock(period / 32);
        CInstance host(kInstrumentURI, kRate, &clock.feature);
        ASSERT_NE(host.instance(), nullptr);
        // The blocks the host started, and those it ran and moved the hold on from.
        std::atomic<int> started{0};
        std::atomic<int> blocks{0};
        std::atomic<bool> playing{true};
        clock.hold.store(clock.now.load());
        std::thread renderer([&] {
            t_bRenders = true;
            int64_t next = clock.now.load();
            while (playing.load()) {
                if (clock.now.load() < next) {
                    std::this_thread::yield();
                    continue;
                }
                clock.now.store(next);
                started.fetch_add(1);
                host.Render(frames, {frames});
                next += period;
                // The next block's start first: a block counted has moved the hold on.
                clock.hold.store(next);
                blocks.fetch_add(1);
            }
        });
        // Reads of the clock on this thread move it on to the next block's start, which the host
        // then runs (after the one it may still be finishing, whose end a save saw); once that
        // block has started the clock is left alone until the host has counted it, so that it
        // stands at the block's start and no reads pass the hold the host moves on meanwhile.
        auto nextBlock = [&] {
            const int next = started.load() + 1;
            while (started.load() < next) SSteppedClock::Read(&clock);
            while (blocks.load() < next) std::this_thread::yield();
        };
        nextBlock();
        for (const auto& [at, waits] : {std::pair<int64_t, bool>{1, false}, {12, false}, {16, true}, {31, true}}) {
            SCOPED_TRACE("saved " + std::to_string(at) + "/32 of a period of " + std::to_string(frames) +
                         " frames after a block's start");
            // A block since the last save (whose copy came after the block it waited for), and the
            // save between it and the next, which the renderer waits for the clock to reach.
            nextBlock();
            const int before = started.load();
            const int64_t blockStart = clock.hold.load() - period;
            clock.now.store(blockStart + at * period / 32);
            const int64_t took = TimedSave(host, clock);
            EXPECT_EQ(started.load(), before + (waits ? 1 : 0));
            if (!waits) {
                EXPECT_LE(took, clock.step);
                continue;
            }
            EXPECT_GE(took, period - at * period / 32);
            EXPECT_LE(took, period);
        }
        {
            SCOPED_TRACE("saved in a run that outlasts its period of " + std::to_string(frames) + " frames");
            nextBlock();
            // The next block starts, and its run() stays in it.
            clock.stall.store(true);
            const int64_t blockStart = clock.hold.load();
            clock.hold.store(std::numeric_limits<int64_t>::max());
            clock.now.store(blockStart);
            while (!clock.stalled.load()) std::this_thread::yield();
            const int64_t took = TimedSave(host, clock);
            clock.stall.store(false);
            // A period from the save's first look at the clock, in whole steps.
            EXPECT_GE(took, period);
            EXPECT_LE(took, period + 2 * clock.step);
        }
        playing.store(false);
        renderer.join();
    }
}

// A save's time by the machine's clock, printed for a report (not a test: wall-clock figures),
// at 48 kHz: after deactivate(), after the runs stopped (50 ms before), beside a host that plays
// blocks of 256, 1024 and 2048 frames paced at their period, and beside one that holds its next
// block until the save returns (its cycle late by that much). MIROVEL_LV2_SAVES saves each (20).
TEST(DISABLED_LV2SaveWaitFigures, Print) {
    using Clock = std::chrono::steady_clock;
    const char* count = std::getenv("MIROVEL_LV2_SAVES");
    const int saves = count != nullptr ? std::max(1, std::atoi(count)) : 20;
    auto report = [](const char* what, std::vector<double> ms) {
        std::sort(ms.begin(), ms.end());
        std::printf("%-44s saves %3zu  min %7.3f  median %7.3f  max %7.3f ms\n", what, ms.size(), ms.front(),
                    ms[ms.size() / 2], ms.back());
    };
    auto timedSave = [](CInstance& host) {
        const auto from = Clock::now();
        LilvState* state = host.Save(false);
        const auto to = Clock::now();
        lilv_state_free(state);
        return std::chrono::duration<double, std::milli>(to - from).count();
    };
    CInstance host(kInstrumentURI, kRate);
    ASSERT_NE(host.instance(), nullptr);
    std::vector<double> deactivated, stopped;
    for (int i = 0; i < saves; ++i) {
        std::thread([&] { host.Render(8 * 256, {256}); }).join();
        host.Deactivate();
        deactivated.push_back(timedSave(host));
        host.Activate();
        std::thread([&] { host.Render(8 * 256, {256}); }).join();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stopped.push_back(timedSave(host));
    }
    report("after deactivate()", deactivated);
    report("after the runs stopped", stopped);
    for (const bool holds : {false, true}) {
        for (const uint32_t frames : {256u, 1024u, 2048u}) {
            std::mutex cycle;
            std::atomic<bool> playing{true};
            // The longest a block's run() started after its time, in microseconds.
            std::atomic<int64_t> late{0};
            std::thread renderer([&] {
                const auto period = std::chrono::nanoseconds(PeriodOf(frames));
                auto next = Clock::now();
                while (playing.load()) {
                    {
                        // A host that holds its cycle for a save takes this lock around both.
                        std::unique_lock<std::mutex> guard(cycle, std::defer_lock);
                        if (holds) guard.lock();
                        const int64_t us =
                            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - next).count();
                        late.store(std::max(late.load(), us));
                        host.Render(frames, {frames});
                    }
                    next += period;
                    std::this_thread::sleep_until(next);
                }
            });
            std::vector<double> ms;
            for (int i = 0; i < saves; ++i) {
                std::this_thread::sleep_for(std::chrono::microseconds(50000 + 7919 * i % 20000));
                std::unique_lock<std::mutex> guard(cycle, std::defer_lock);
                if (holds) guard.lock();
                ms.push_back(timedSave(host));
            }
            playing.store(false);
            renderer.join();
            char what[96];
            std::snprintf(what, sizeof what, "beside a host %s %u frames", holds ? "holding its cycle," : "playing",
                          frames);
            report(what, ms);
            std::printf("%-44s longest a block started late %7.3f ms\n", "", static_cast<double>(late.load()) / 1e3);
        }
    }
}

}  // namespace
