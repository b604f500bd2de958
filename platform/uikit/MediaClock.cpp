// The one clock of the user interface: media time, timers and per-tick work, run by the system's
// time or advanced by a test or the probe.
#include "platform/uikit/MediaClock.h"

#include <chrono>
#include <limits>

namespace platform {

namespace {
// Media time is counted in seconds from the clock's construction, or is a number moved by hand in
// manual mode. advance and runDue both hand a limit to fireUntil, which runs the due one-shot
// callbacks one at a time with a pass of the tick callbacks after each, and both end with one more
// pass. An EventTimeScope overrides what now returns while it lives and leaves the time underneath
// alone.
double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

MediaClock& MediaClock::shared() {
    static MediaClock clock;
    return clock;
}

MediaClock::MediaClock() : m_dSystemStart(SteadySeconds()) {}

double MediaClock::currentTime() const { return m_bManual ? m_dManualNow : SteadySeconds() - m_dSystemStart; }

double MediaClock::now() const {
    // Zero is a valid event time, so only a negative value means that no scope is alive.
    const double event = m_dEventTime.load(std::memory_order_relaxed);
    return event >= 0.0 ? event : currentTime();
}

MediaClock::EventTimeScope::EventTimeScope(double time)
    : m_dPrevious(shared().m_dEventTime.load(std::memory_order_relaxed)) {
    MediaClock& clock = shared();
    const double current = clock.currentTime();
    // With the clock at 5.2, an event at 5.0 reads as 5.0, while 6.0 or a negative time reads as
    // 5.2.
    clock.m_dEventTime.store(time >= 0.0 && time < current ? time : current, std::memory_order_relaxed);
}

MediaClock::EventTimeScope::~EventTimeScope() { shared().m_dEventTime.store(m_dPrevious, std::memory_order_relaxed); }

void MediaClock::setManual(double start) {
    m_bManual = true;
    m_dManualNow = start;
    m_Events.clear();
}

void MediaClock::setSystem() {
    m_bManual = false;
    m_Events.clear();
}

void MediaClock::fireUntil(double time) {
    // The first entry is looked up afresh each round, so a callback scheduled by another for a
    // time within the limit still fires in this call.
    while (!m_Events.empty() && m_Events.begin()->first.first <= time) {
        auto first = m_Events.begin();
        const double at = first->first.first;
        std::function<void()> callback = std::move(first->second);
        // Taken out of the map before it runs, so the callback may schedule, cancel or switch the
        // clock's mode without invalidating anything used here.
        m_Events.erase(first);
        // From 10.0, advance(1.0) with a timer at 10.4 shows its callback 10.4; an overdue entry
        // never turns time back.
        if (m_bManual && at > m_dManualNow) m_dManualNow = at;
        callback();
        runTicks();
    }
}

void MediaClock::runTicks() {
    const double t = now();
    // A callback may add or remove callbacks: run over a copy of the ids.
    std::vector<Id> ids;
    for (const auto& entry : m_Ticks) ids.push_back(entry.first);
    for (Id id : ids) {
        auto it = m_Ticks.find(id);
        // An earlier callback of this pass may have removed this one.
        if (it == m_Ticks.end()) continue;
        // A copy, so that a callback removing itself does not destroy the function being run.
        std::function<void(double)> callback = it->second;
        callback(t);
    }
}

void MediaClock::advance(double seconds) {
    // The negated comparison turns away NaN as well as negative steps.
    if (!m_bManual || !(seconds >= 0.0)) return;
    const double target = m_dManualNow + seconds;
    fireUntil(target);
    m_dManualNow = target;
    runTicks();
}

double MediaClock::nextDueTime() const {
    return m_Events.empty() ? std::numeric_limits<double>::infinity() : m_Events.begin()->first.first;
}

void MediaClock::runDue() {
    fireUntil(now());
    runTicks();
}

MediaClock::Id MediaClock::schedule(double time, std::function<void()> callback) {
    const Id id = m_NextId++;
    m_Events.emplace(std::make_pair(time, id), std::move(callback));
    return id;
}

void MediaClock::cancel(Id id) {
    // The map is ordered by time, so an id has to be searched for; one that has already fired is
    // simply not found.
    for (auto it = m_Events.begin(); it != m_Events.end(); ++it) {
        if (it->first.second == id) {
            m_Events.erase(it);
            return;
        }
    }
}

MediaClock::Id MediaClock::addTickCallback(std::function<void(double)> callback) {
    const Id id = m_NextId++;
    m_Ticks.emplace(id, std::move(callback));
    return id;
}

void MediaClock::removeTickCallback(Id id) { m_Ticks.erase(id); }

}  // namespace platform

double CACurrentMediaTime() { return platform::MediaClock::shared().now(); }
