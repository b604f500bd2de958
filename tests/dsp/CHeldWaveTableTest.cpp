// A table held between blocks goes back by the generation of the manager it was taken from: a reader whose manager has gone, and been made anew at the same address, neither reads the old table nor gives the new manager a reference it never took.
#include <gtest/gtest.h>

#include <new>

#include "dsp/oscillators/CHeldWaveTable.h"
#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "dsp/oscillators/CWaveTableManager.h"

namespace {

// A built-in table: loaded from the start, under the manager's own reference.
constexpr int kTable = 2;

// Managers with the built-in tables alone, made in storage of the fixture's own, so that the next
// one made there has the address of the last.
class HeldWaveTableTest : public ::testing::Test {
protected:
    void TearDown() override { Drop(); }

    CWaveTableManager& Make() {
        m_pManager = new (m_Storage) CWaveTableManager(nullptr);
        return *m_pManager;
    }
    void Drop() {
        if (m_pManager != nullptr) m_pManager->~CWaveTableManager();
        m_pManager = nullptr;
    }

    static int Count(const CWaveTableManager& manager) { return manager.GetWavetable(kTable)->GetReferenceCount(); }
    // One block's read of the table.
    static void Block(CHeldWaveTable& held, CWaveTableManager& manager) {
        ASSERT_NE(held.Begin(&manager, kTable, nullptr), nullptr);
        held.End();
    }

    alignas(CWaveTableManager) unsigned char m_Storage[sizeof(CWaveTableManager)] = {};
    CWaveTableManager* m_pManager = nullptr;
};

TEST_F(HeldWaveTableTest, AManagerMadeWhereAnotherWasHasAGenerationOfItsOwn) {
    const uint32_t first = Make().GetGeneration();
    const CWaveTableManager* at = m_pManager;
    EXPECT_TRUE(CWaveTableManager::IsLive(first));
    Drop();
    EXPECT_FALSE(CWaveTableManager::IsLive(first));
    const uint32_t second = Make().GetGeneration();
    EXPECT_EQ(m_pManager, at);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, first);
    EXPECT_TRUE(CWaveTableManager::IsLive(second));
    EXPECT_FALSE(CWaveTableManager::IsLive(0));
    EXPECT_EQ(CWaveTableManager::GenerationOf(nullptr), 0u);
}

// The reference held between blocks goes back to the manager it was taken from while that
// exists; once it has gone the release touches nothing, not even a manager made since at the
// same address, and nothing is given back twice.
TEST_F(HeldWaveTableTest, TheHeldReferenceGoesBackToItsManagerWhileThatExists) {
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "its manager has gone" : "its manager is there");
        CWaveTableManager& own = Make();
        const int base = Count(own);
        CHeldWaveTable held;
        Block(held, own);
        Block(held, own);
        EXPECT_EQ(Count(own), base + 1) << "held once between blocks";
        if (gone) {
            Drop();
            Make();
        }
        const int before = Count(*m_pManager);
        held.Release();
        EXPECT_EQ(Count(*m_pManager), gone ? before : base);
        held.Release();
        EXPECT_EQ(Count(*m_pManager), gone ? before : base) << "nothing is given back twice";
        Drop();
    }
}

TEST_F(HeldWaveTableTest, AManagerMadeAnewAtTheSameAddressIsNotTakenForTheOldOne) {
    CHeldWaveTable held;
    Block(held, Make());
    const CWaveTableManager* at = m_pManager;
    Drop();  // the old manager's tables and references go with it
    CWaveTableManager& fresh = Make();
    ASSERT_EQ(&fresh, at);
    const int base = Count(fresh);
    // The block reads the new manager's table under a reference of its own, not under the
    // reference held on the old one's.
    ASSERT_NE(held.Begin(&fresh, kTable, nullptr), nullptr);
    EXPECT_EQ(Count(fresh), base + 1);
    held.End();
    EXPECT_EQ(Count(fresh), base + 1) << "now held of the new manager";
    held.Release();
    EXPECT_EQ(Count(fresh), base);
}

}  // namespace
