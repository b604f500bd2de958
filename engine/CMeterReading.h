// A meter reading the render thread raises and the editor's timer takes, each on its own thread.
#pragma once

#include <atomic>

class CMeterReading {
public:
    // The render thread's side: keeps the highest value since the last take. A take that falls
    // between the load and the store can be followed by this value again, which a meter shows as
    // one more frame of the level it had.
    void Raise(float value) {
        if (value > m_fValue.load(std::memory_order_relaxed)) m_fValue.store(value, std::memory_order_relaxed);
    }
    float Get() const { return m_fValue.load(std::memory_order_relaxed); }
    // The reader's side: the value raised since the last take, and a fresh start.
    float Take() { return m_fValue.exchange(0.0f, std::memory_order_relaxed); }
    void Clear() { m_fValue.store(0.0f, std::memory_order_relaxed); }

private:
    std::atomic<float> m_fValue{0.0f};
};
