// A timer on the media clock that calls its block once or at a fixed interval until invalidated.
#pragma once

#include <functional>
#include <memory>

#include "platform/uikit/MediaClock.h"

class NSTimer : public std::enable_shared_from_this<NSTimer> {
public:
    using Block = std::function<void(NSTimer*)>;
    // scheduledTimerWithTimeInterval:repeats:block: the first call comes one interval from now.
    static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(double interval, bool repeats, Block block);

    NSTimer(double interval, bool repeats, Block block);
    ~NSTimer();
    NSTimer(const NSTimer&) = delete;
    NSTimer& operator=(const NSTimer&) = delete;

    void invalidate();
    bool isValid() const { return m_bValid; }
    // Calls the block now; a one-shot timer is then invalid.
    void fire();
    double timeInterval() const { return m_dInterval; }

private:
    void scheduleNext(double at);

    double m_dInterval;
    bool m_bRepeats;
    Block m_Block;
    bool m_bValid = true;
    platform::MediaClock::Id m_Pending = 0;
};
