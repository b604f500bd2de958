// The one clock of the user interface: media time, timers and per-tick work, run by the system's
// time or advanced by a test or the probe.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace platform {

class MediaClock {
public:
    static MediaClock& shared();

    MediaClock();
    MediaClock(const MediaClock&) = delete;
    MediaClock& operator=(const MediaClock&) = delete;

    // Seconds of media time.
    double now() const;

    // While one is alive, media time reads as the moment an input event happened (never later
    // than now): what handles the event measures it by that moment, not by how late the pass
    // that carried it came. Scopes nest.
    class EventTimeScope {
    public:
        explicit EventTimeScope(double time);
        ~EventTimeScope();
        EventTimeScope(const EventTimeScope&) = delete;
        EventTimeScope& operator=(const EventTimeScope&) = delete;

    private:
        double m_dPrevious;
    };
    // Driven by hand from the given time on: time stands still until advance. Both switches
    // drop the scheduled callbacks; the tick callbacks stay.
    void setManual(double start);
    // Back to the system's steady clock (the default).
    void setSystem();
    bool isManual() const { return m_bManual; }

    // Moves a hand-driven clock forward: each timer due on the way fires at its own time, in
    // time order, and the tick callbacks run after each of those moments and at the end.
    void advance(double seconds);
    // With the system's clock: fires what is due now and runs the tick callbacks once.
    void runDue();

    using Id = uint64_t;
    // A one-shot callback at the given media time (at once, at the next advance or run, when
    // that time has passed).
    Id schedule(double time, std::function<void()> callback);
    void cancel(Id id);
    // Work done at every step of the clock (animations); it may remove itself.
    Id addTickCallback(std::function<void(double now)> callback);
    void removeTickCallback(Id id);
    size_t pendingCount() const { return m_Events.size(); }
    // The media time of the first scheduled callback; infinity when none waits.
    double nextDueTime() const;
    // True while tick callbacks (animations) want every step.
    bool hasTickCallbacks() const { return !m_Ticks.empty(); }

private:
    void fireUntil(double time);
    void runTicks();

    double currentTime() const;

    bool m_bManual = false;
    // The event's moment while an EventTimeScope is alive; below 0 otherwise. Set on the main
    // thread; atomic so that a reader elsewhere never sees half of it.
    std::atomic<double> m_dEventTime{-1.0};
    double m_dManualNow = 0.0;
    double m_dSystemStart = 0.0;
    Id m_NextId = 1;
    // Ordered by time, then by the order scheduled.
    std::multimap<std::pair<double, Id>, std::function<void()>> m_Events;
    std::map<Id, std::function<void(double)>> m_Ticks;
};

}  // namespace platform

// Seconds of the shared media clock.
double CACurrentMediaTime();
