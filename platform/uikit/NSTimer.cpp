// A timer on the media clock that calls its block once or at a fixed interval until invalidated.
#include "platform/uikit/NSTimer.h"

#include <algorithm>

std::shared_ptr<NSTimer> NSTimer::scheduledTimerWithTimeInterval(double interval, bool repeats, Block block) {
    auto timer = std::make_shared<NSTimer>(interval, repeats, std::move(block));
    timer->scheduleNext(CACurrentMediaTime() + timer->m_dInterval);
    return timer;
}

// A repeating timer of no interval would fire for ever within one step: the device takes a
// tenth of a millisecond as the least interval.
NSTimer::NSTimer(double interval, bool repeats, Block block)
    : m_dInterval(std::max(interval, 0.0001)), m_bRepeats(repeats), m_Block(std::move(block)) {}

NSTimer::~NSTimer() {
    if (m_Pending != 0) platform::MediaClock::shared().cancel(m_Pending);
}

void NSTimer::scheduleNext(double at) {
    // The clock keeps a scheduled timer alive until it is invalidated or has fired its last.
    std::shared_ptr<NSTimer> self = shared_from_this();
    m_Pending = platform::MediaClock::shared().schedule(at, [self, at]() {
        NSTimer* timer = self.get();
        if (!timer->m_bValid) return;
        timer->m_Pending = 0;
        if (timer->m_bRepeats)
            timer->scheduleNext(at + timer->m_dInterval);
        else
            timer->m_bValid = false;
        timer->m_Block(timer);
    });
}

void NSTimer::invalidate() {
    m_bValid = false;
    if (m_Pending != 0) {
        platform::MediaClock::shared().cancel(m_Pending);
        m_Pending = 0;
    }
}

void NSTimer::fire() {
    if (!m_bValid) return;
    std::shared_ptr<NSTimer> keep = shared_from_this();
    if (!m_bRepeats) invalidate();
    m_Block(this);
}
