// The polling worker thread: runs the jobs posted to its message queue and, while idle, lets the waveform manager drop released wave data.
#pragma once

#include <atomic>
#include <ctime>

#include "foundation/CMessageQueue.h"
#include "foundation/CThread.h"

class CWaveTableManager;

// Replaces the idle wait (tests drive the loop's clock through it). Runs on the worker's thread.
typedef void (*WorkerSleepFunction)(void* context, const timespec& interval);
// Runs on the worker's thread before each job (a test makes the worker slow with it).
typedef void (*WorkerJobHook)();

// The jobs reach the engine and the web service through CWorkerJobHandlers, so that every
// worker runs every kind of job whatever object owns it.
class CTarvexWorkerThread final : public CThread {
public:
    CTarvexWorkerThread();
    // Stops and joins a thread still running, so that it never reads a destroyed queue. The
    // string copies of messages still queued are freed with the queue.
    ~CTarvexWorkerThread();

    // The queue producers post jobs into.
    CMessageQueue* GetMessageQueue() { return &m_Queue; }
    // Whether the loop serves its queue: from its start until it has ended.
    bool IsServing() const { return m_Queue.IsServed(); }

    // The polling loop; returns the number of messages handled.
    int Run() override;

    // Null restores the idle wait: 25 ms, ended at once by a write to the queue. Set before Start.
    void SetSleepFunction(WorkerSleepFunction sleep, void* context);
    // The hook every worker runs before each job from now on; null for none.
    static void SetJobHook(WorkerJobHook hook);
    // The waveform manager the unload passes and the wave loads act on (the owner's, which must
    // outlive the loop or be taken back first); null for none, when they do nothing.
    void SetWaveTables(CWaveTableManager* manager) { m_pWaveTables.store(manager, std::memory_order_release); }

private:
    void HandleMessage(SMessageQueueSlot& message);
    void UnloadReleasedWaveforms();

    static std::atomic<WorkerJobHook> s_pJobHook;
    CMessageQueue m_Queue;
    std::atomic<CWaveTableManager*> m_pWaveTables{nullptr};
    WorkerSleepFunction m_pSleepFunction;
    void* m_pSleepContext;
};
