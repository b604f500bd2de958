// The worker's polling loop: dispatch of every job type, idle counting and unloading, stopping.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/CTarvexWorkerThread.h"
#include "foundation/CWorkerJobHandlers.h"

namespace {

CWebService* FakeWebService(int n) { return reinterpret_cast<CWebService*>(0x1000 + 0x10 * n); }
CMidiChannel* FakeChannel(int n) { return reinterpret_cast<CMidiChannel*>(0x2000 + 0x10 * n); }
CWaveTableManager* FakeManager() { return reinterpret_cast<CWaveTableManager*>(0x3000); }

// What the fake engine and web service saw, in order, as readable lines.
std::vector<std::string> gLog;
int gEngineReferences = 1;
// Runs inside the fake preset load (to act from within a job).
std::function<void()> gDuringLoad;

std::string Text(const char* s) { return s == nullptr ? "null" : s; }
std::string Pointer(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }

const SEngineJobHandlers kEngine = {
    [] { return gEngineReferences; },
    [](CWaveTableManager* m) { gLog.push_back("unload wavetables " + Pointer(m)); },
    [](CWaveTableManager* m) { gLog.push_back("unload wavesequences " + Pointer(m)); },
    [](CMidiChannel* c, short bank, short program, uint32_t) {
        gLog.push_back("load " + Pointer(c) + " " + std::to_string(bank) + " " + std::to_string(program));
        if (gDuringLoad) gDuringLoad();
    },
    [] { gLog.push_back("save midi mappings"); },
    [](CWaveTableManager* m, int kind, int index) {
        gLog.push_back("load wave " + Pointer(m) + " " + std::to_string(kind) + " " + std::to_string(index));
    },
    [](CMidiChannel* c) { gLog.push_back("effect memory " + Pointer(c)); },
};

const SWebServiceJobHandlers kWebService = {
    [](CWebService* s, const char* remote, const char* local, const char* token) {
        gLog.push_back("download " + Pointer(s) + " " + Text(remote) + " " + Text(local) + " " + Text(token));
    },
    [](CWebService* s, const char* local, int64_t size, const char* remote, const char* token) {
        gLog.push_back("upload " + Pointer(s) + " " + Text(local) + " " + std::to_string(size) + " " + Text(remote) +
                       " " + Text(token));
    },
    [](CWebService* s, const char* path, const char* token) {
        gLog.push_back("delete " + Pointer(s) + " " + Text(path) + " " + Text(token));
    },
    [](CWebService*) { gLog.push_back("increase"); },
    [](CWebService* s) { gLog.push_back("decrease " + Pointer(s)); },
};

void Callback(void* context) { gLog.push_back("callback " + Pointer(context)); }

// Runs the loop on the test thread: every idle sleep is logged and handed to a script, which
// may post messages or stop the worker; without a script the worker stops after 100 sleeps.
class WorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        gLog.clear();
        gEngineReferences = 1;
        m_pWorker->SetWaveTables(FakeManager());
        gDuringLoad = nullptr;
        CWorkerJobHandlers::SetEngineHandlers(&kEngine);
        CWorkerJobHandlers::SetWebServiceHandlers(&kWebService);
        m_pWorker->SetSleepFunction(&WorkerTest::Sleep, this);
    }
    void TearDown() override {
        CWorkerJobHandlers::SetEngineHandlers(nullptr);
        CWorkerJobHandlers::SetWebServiceHandlers(nullptr);
        gDuringLoad = nullptr;
    }

    static void Sleep(void* context, const timespec& interval) {
        auto* test = static_cast<WorkerTest*>(context);
        EXPECT_EQ(interval.tv_sec, 0);
        EXPECT_EQ(interval.tv_nsec, 25000000);
        ++test->m_nSleeps;
        gLog.push_back("sleep " + std::to_string(test->m_nSleeps));
        if (test->m_Script)
            test->m_Script(test->m_nSleeps);
        else if (test->m_nSleeps >= 100)
            test->Stop();
    }

    // Sets the stop flag (no thread runs, so nothing is waited for).
    void Stop() { m_pWorker->Join(); }
    void StopAfterSleeps(int n) {
        m_Script = [this, n](int sleeps) {
            if (sleeps >= n) Stop();
        };
    }
    CMessageQueue& Queue() { return *m_pWorker->GetMessageQueue(); }
    int CountUnloads() const {
        int n = 0;
        for (const std::string& line : gLog) n += line.rfind("unload wavetables", 0) == 0;
        return n;
    }

    std::unique_ptr<CTarvexWorkerThread> m_pWorker = std::make_unique<CTarvexWorkerThread>();
    std::function<void(int)> m_Script;
    int m_nSleeps = 0;
};

TEST_F(WorkerTest, StopFlagSetBeforeRunReturnsAtOnceWithoutReading) {
    Queue().WriteProgramChangeMessage(FakeChannel(1), 0, 5);
    Stop();
    EXPECT_EQ(m_pWorker->Run(), 0);
    EXPECT_TRUE(gLog.empty());
    SMessageQueueSlot* slot = Queue().ReadNextMessage();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->type, eUIMessageProgramChange);
}

TEST_F(WorkerTest, MidiLearnSaveJobRunsTheEngineSave) {
    Queue().WriteMessage(eUIMessageSaveGlobalMidiMappings);
    Queue().WriteMessage(eUIMessageQuitWorker);
    EXPECT_EQ(m_pWorker->Run(), 2);
    EXPECT_EQ(gLog, (std::vector<std::string>{"save midi mappings"}));
}

// A waveform or wavetable chosen outside a preset load is loaded by the engine's worker, with
// the manager the engine has.
TEST_F(WorkerTest, ChosenWaveResourceIsLoadedByTheEngineJob) {
    Queue().WriteLoadWaveResourceMessage(8, 12);
    Queue().WriteLoadWaveResourceMessage(6, 40);
    Queue().WriteMessage(eUIMessageQuitWorker);
    EXPECT_EQ(m_pWorker->Run(), 3);
    const std::string m = Pointer(FakeManager());
    EXPECT_EQ(gLog, (std::vector<std::string>{"load wave " + m + " 8 12", "load wave " + m + " 6 40"}));
}

// The delay memory a channel's render asks for is made by the engine's job for that channel; a
// writer that waits for it returns once it is done.
TEST_F(WorkerTest, EffectMemoryAskedByARenderIsMadeByTheEngineJobForItsChannel) {
    gEngineReferences = 0;
    m_pWorker->SetSleepFunction(nullptr, nullptr);
    Queue().WriteEffectMemoryMessage(FakeChannel(3));
    ASSERT_EQ(m_pWorker->Start(), 0);
    while (!Queue().IsServed()) std::this_thread::yield();
    uint64_t sequence = 0;
    EXPECT_TRUE(Queue().WriteEffectMemoryMessageAndWait(FakeChannel(4), &sequence));
    EXPECT_EQ(sequence, 2u);
    EXPECT_EQ(gLog, (std::vector<std::string>{"effect memory " + Pointer(FakeChannel(3)),
                                              "effect memory " + Pointer(FakeChannel(4))}));
    m_pWorker->Join();
}

// A load whose writer waits for it (an offline render) returns once the worker has finished with
// it, whatever came before it, and returns false at once where no worker serves the queue.
TEST_F(WorkerTest, AWriterThatWaitsForItsLoadReturnsOnceTheWorkerHasLoadedIt) {
    EXPECT_FALSE(Queue().IsServed());
    EXPECT_FALSE(Queue().WriteLoadWaveResourceMessageAndWait(8, 3, nullptr)) << "nothing serves the queue";
    // The idle passes neither log nor unload while the worker runs on its own thread.
    gEngineReferences = 0;
    m_pWorker->SetSleepFunction(nullptr, nullptr);
    Queue().WriteProgramChangeMessage(FakeChannel(1), 0, 5);
    ASSERT_EQ(m_pWorker->Start(), 0);
    while (!Queue().IsServed()) std::this_thread::yield();
    EXPECT_TRUE(Queue().WriteLoadWaveResourceMessageAndWait(6, 40, FakeChannel(2)));
    const std::string m = Pointer(FakeManager());
    // The first load, the one that went unserved, was read first.
    EXPECT_EQ(gLog, (std::vector<std::string>{"load wave " + m + " 8 3", "load " + Pointer(FakeChannel(1)) + " 0 5",
                                              "load wave " + m + " 6 40"}));
    m_pWorker->Join();
    EXPECT_FALSE(Queue().IsServed());
}

// A render that waits for its load while the worker runs a program change of the same channel
// (which waits for the preset lock that render holds) stops waiting instead of waiting forever.
TEST_F(WorkerTest, AWriterStopsWaitingWhileTheWorkerRunsAProgramChangeOfItsOwn) {
    gEngineReferences = 0;
    m_pWorker->SetSleepFunction(nullptr, nullptr);
    std::atomic<bool> waiterReturned{false};
    // The program change holds on until the waiter has returned, as the lock would.
    gDuringLoad = [&] {
        while (!waiterReturned.load()) std::this_thread::yield();
    };
    Queue().WriteProgramChangeMessage(FakeChannel(1), 0, 5);
    ASSERT_EQ(m_pWorker->Start(), 0);
    while (!Queue().IsServed()) std::this_thread::yield();
    EXPECT_FALSE(Queue().WriteLoadWaveResourceMessageAndWait(6, 40, FakeChannel(1)));
    waiterReturned = true;
    // The load still comes, after the program change: the second message written.
    while (!Queue().FinishedThrough(2)) std::this_thread::yield();
    m_pWorker->Join();
    const std::string m = Pointer(FakeManager());
    EXPECT_EQ(gLog, (std::vector<std::string>{"load " + Pointer(FakeChannel(1)) + " 0 5", "load wave " + m + " 6 40"}));
}

TEST_F(WorkerTest, IdleQueueUnloadsOnEveryFourthPass) {
    StopAfterSleeps(12);
    EXPECT_EQ(m_pWorker->Run(), 0);
    const std::string m = Pointer(FakeManager());
    const std::vector<std::string> expected = {
        "sleep 1", "sleep 2",  "sleep 3",  "unload wavetables " + m, "unload wavesequences " + m, "sleep 4",
        "sleep 5", "sleep 6",  "sleep 7",  "unload wavetables " + m, "unload wavesequences " + m, "sleep 8",
        "sleep 9", "sleep 10", "sleep 11", "unload wavetables " + m, "unload wavesequences " + m, "sleep 12",
    };
    EXPECT_EQ(gLog, expected);
}

// The unload is skipped, and its pass still counted and slept, while the engine has no
// references, has no waveform manager, or has not registered at all.
TEST_F(WorkerTest, UnloadNeedsAReferencedEngineWithAWaveformManager) {
    struct Case {
        const char* name;
        int references;
        CWaveTableManager* manager;
        bool registered;
    };
    const Case cases[] = {
        {"no references", 0, FakeManager(), true},
        {"negative count", -1, FakeManager(), true},
        {"no waveform manager", 3, nullptr, true},
        {"no engine", 1, FakeManager(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gLog.clear();
        m_nSleeps = 0;
        gEngineReferences = c.references;
        CWorkerJobHandlers::SetEngineHandlers(c.registered ? &kEngine : nullptr);
        m_pWorker = std::make_unique<CTarvexWorkerThread>();
        m_pWorker->SetWaveTables(c.manager);
        m_pWorker->SetSleepFunction(&WorkerTest::Sleep, this);
        StopAfterSleeps(8);
        EXPECT_EQ(m_pWorker->Run(), 0);
        EXPECT_EQ(CountUnloads(), 0);
        EXPECT_EQ(m_nSleeps, 8);
    }
    // The same set-up with a referenced engine and its manager does unload.
    gLog.clear();
    m_nSleeps = 0;
    gEngineReferences = 2;
    CWorkerJobHandlers::SetEngineHandlers(&kEngine);
    m_pWorker = std::make_unique<CTarvexWorkerThread>();
    m_pWorker->SetWaveTables(FakeManager());
    m_pWorker->SetSleepFunction(&WorkerTest::Sleep, this);
    StopAfterSleeps(4);
    m_pWorker->Run();
    EXPECT_EQ(CountUnloads(), 1);
}

TEST_F(WorkerTest, HandledMessagesDoNotResetTheIdleCounter) {
    m_Script = [this](int sleeps) {
        if (sleeps == 3) {
            Queue().WriteProgramChangeMessage(FakeChannel(1), 1, 2);
            Queue().WriteProgramChangeMessage(FakeChannel(2), 3, 4);
        }
        if (sleeps == 4) Stop();
    };
    EXPECT_EQ(m_pWorker->Run(), 2);
    const std::string m = Pointer(FakeManager());
    const std::vector<std::string> expected = {
        "sleep 1",
        "sleep 2",
        "sleep 3",
        // Messages are taken one after the other without sleeping in between.
        "load " + Pointer(FakeChannel(1)) + " 1 2",
        "load " + Pointer(FakeChannel(2)) + " 3 4",
        // The first idle pass after them is the fourth.
        "unload wavetables " + m,
        "unload wavesequences " + m,
        "sleep 4",
    };
    EXPECT_EQ(gLog, expected);
}

TEST_F(WorkerTest, TransferJobsRunThenCountDownThenCallBackThenFreeTheirStrings) {
    int contextA = 0, contextB = 0;
    CMessageQueue& q = Queue();
    q.WriteDownloadFileMessage(FakeWebService(1), "https://r/d", "/l/d", "tok", &contextA, Callback);
    q.WriteUploadFileMessage(FakeWebService(2), "/l/u", 4096, "https://r/u", nullptr, &contextB, Callback);
    q.WriteDeleteFileMessage(FakeWebService(3), "/l/x", "tok", &contextA, Callback);
    // A callback without context, or a context without callback, is not called.
    q.WriteDownloadFileMessage(FakeWebService(4), "https://r/e", "/l/e", nullptr, nullptr, Callback);
    q.WriteDeleteFileMessage(FakeWebService(5), "https://r/f", nullptr, &contextB, nullptr);
    StopAfterSleeps(1);
    EXPECT_EQ(m_pWorker->Run(), 5);

    const std::vector<std::string> expected = {
        "increase",
        "increase",
        "increase",
        "increase",
        "increase",
        "download " + Pointer(FakeWebService(1)) + " https://r/d /l/d tok",
        "decrease " + Pointer(FakeWebService(1)),
        "callback " + Pointer(&contextA),
        "upload " + Pointer(FakeWebService(2)) + " /l/u 4096 https://r/u null",
        "decrease " + Pointer(FakeWebService(2)),
        "callback " + Pointer(&contextB),
        "delete " + Pointer(FakeWebService(3)) + " /l/x tok",
        "decrease " + Pointer(FakeWebService(3)),
        "callback " + Pointer(&contextA),
        "download " + Pointer(FakeWebService(4)) + " https://r/e /l/e null",
        "decrease " + Pointer(FakeWebService(4)),
        "delete " + Pointer(FakeWebService(5)) + " https://r/f null",
        "decrease " + Pointer(FakeWebService(5)),
        "sleep 1",
    };
    EXPECT_EQ(gLog, expected);
    // The strings were freed by the worker (the leak checker of the sanitizer build sees it).
}

TEST_F(WorkerTest, OtherTypesAreConsumedAndCountedWithoutEffect) {
    const int types[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 0, -1, 21, 1000};
    for (int type : types) Queue().WriteMessage(static_cast<eUIMessage>(type));
    StopAfterSleeps(1);
    EXPECT_EQ(m_pWorker->Run(), static_cast<int>(std::size(types)));
    EXPECT_EQ(gLog, std::vector<std::string>{"sleep 1"});
    EXPECT_EQ(Queue().ReadNextMessage(), nullptr);
}

TEST_F(WorkerTest, QuitMessageEndsTheLoopAndIsCounted) {
    Queue().WriteProgramChangeMessage(FakeChannel(1), 0, 1);
    Queue().WriteMessage(eUIMessageQuitWorker);
    Queue().WriteProgramChangeMessage(FakeChannel(1), 0, 2);
    EXPECT_EQ(m_pWorker->Run(), 2);
    EXPECT_EQ(gLog, std::vector<std::string>{"load " + Pointer(FakeChannel(1)) + " 0 1"});
    // The job after the quit message is still queued.
    SMessageQueueSlot* slot = Queue().ReadNextMessage();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->payload.programChange.program, 2);
}

TEST_F(WorkerTest, StopFlagIsTestedAfterEveryJob) {
    for (int program = 0; program < 3; ++program)
        Queue().WriteProgramChangeMessage(FakeChannel(1), 0, static_cast<short>(program));
    // The flag set while the first load runs ends the loop once that load is complete.
    gDuringLoad = [this] { Stop(); };
    EXPECT_EQ(m_pWorker->Run(), 1);
    EXPECT_EQ(gLog, std::vector<std::string>{"load " + Pointer(FakeChannel(1)) + " 0 0"});
    ASSERT_NE(Queue().ReadNextMessage(), nullptr);
}

// With the real 25 ms sleep on a real thread: a posted job is done promptly, and Join (or the
// destructor) ends the thread within one pass.
TEST(WorkerThreadTest, RunsPostedJobsAndStopsWhenJoined) {
    static std::atomic<int> loads{0};
    static const SEngineJobHandlers engine = {
        [] { return 0; }, nullptr, nullptr, [](CMidiChannel*, short, short, uint32_t) { ++loads; },
        nullptr,          nullptr, nullptr,
    };
    loads = 0;
    CWorkerJobHandlers::SetEngineHandlers(&engine);
    {
        auto worker = std::make_unique<CTarvexWorkerThread>();
        ASSERT_EQ(worker->Start(), 0);
        EXPECT_NE(worker->Start(), 0);  // already running
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        worker->GetMessageQueue()->WriteProgramChangeMessage(FakeChannel(1), 0, 1);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (loads.load() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(loads.load(), 1);

        auto before = std::chrono::steady_clock::now();
        worker->Join();
        // Prompt: the idle worker notices the request within its short sleep, not a long wait.
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
        EXPECT_TRUE(worker->IsStopRequested());

        // A worker destroyed while its thread runs stops and joins it first.
        auto running = std::make_unique<CTarvexWorkerThread>();
        ASSERT_EQ(running->Start(), 0);
        running->GetMessageQueue()->WriteProgramChangeMessage(FakeChannel(2), 0, 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        running.reset();
        // A thread left running would now wake up and read the freed queue.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    CWorkerJobHandlers::SetEngineHandlers(nullptr);
}

}  // namespace
