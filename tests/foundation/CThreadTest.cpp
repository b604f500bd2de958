// The mutex object and the thread object under real threads.
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "foundation/CLock.h"
#include "foundation/CThread.h"

namespace {

class CountingThread : public CThread {
public:
    // Counts under the lock until stopped; returns the number of rounds.
    int Run() override {
        m_RunThread = std::this_thread::get_id();
        int rounds = 0;
        while (!IsStopRequested()) {
            m_pLock->Lock();
            for (int i = 0; i < 1000; ++i) ++*m_pCounter;
            m_pLock->Unlock();
            ++rounds;
        }
        m_nRounds = rounds;
        return rounds;
    }
    CLock* m_pLock = nullptr;
    long* m_pCounter = nullptr;
    std::thread::id m_RunThread;
    int m_nRounds = 0;
};

TEST(ThreadTest, StartRunsOnANewThreadUntilJoined) {
    CLock lock;
    long counter = 0;
    CountingThread a, b;
    a.m_pLock = b.m_pLock = &lock;
    a.m_pCounter = b.m_pCounter = &counter;
    ASSERT_EQ(a.Start(), 0);
    ASSERT_EQ(b.Start(), 0);
    EXPECT_EQ(a.Start(), EBUSY);

    // Counting here under the same lock; every increment survives.
    long mine = 0;
    for (int round = 0; round < 2000; ++round) {
        lock.Lock();
        for (int i = 0; i < 1000; ++i) {
            ++counter;
            ++mine;
        }
        lock.Unlock();
    }
    a.Join();
    b.Join();
    EXPECT_NE(a.m_RunThread, std::this_thread::get_id());
    EXPECT_NE(a.m_RunThread, b.m_RunThread);
    EXPECT_EQ(counter, mine + 1000L * (a.m_nRounds + b.m_nRounds));

    // Joined threads can be joined again and a stopped object starts a thread that ends at once.
    a.Join();
    long before = counter;
    ASSERT_EQ(a.Start(), 0);
    a.Join();
    EXPECT_EQ(counter, before);
}

}  // namespace
