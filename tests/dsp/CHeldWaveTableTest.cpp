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
    Drop();
    const uint32_t second = Make().GetGeneration();
    EXPECT_EQ(m_pManager, at);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_EQ(CWaveTableManager::GenerationOf(nullptr), 0u);
}

// The reference held between blocks goes back to the manager it came from and to no other; where
// the reader reaches none, or another, it is only forgotten, and a later release gives nothing.
TEST_F(HeldWaveTableTest, TheHeldReferenceGoesBackOnlyToItsOwnManager) {
    CWaveTableManager& own = Make();
    CWaveTableManager other(nullptr);
    const int otherBase = Count(other);
    struct Case {
        const char* name;
        CWaveTableManager* reached;
        int kept;  // the references left on the own manager's table
    };
    const Case cases[] = {
        {"its own manager", &own, 0},
        {"no manager", nullptr, 1},
        {"another manager", &other, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = Count(own);
        CHeldWaveTable held;
        Block(held, own);
        Block(held, own);
        EXPECT_EQ(Count(own), before + 1) << "held once between blocks";
        held.Release(c.reached);
        EXPECT_EQ(Count(own), before + c.kept);
        EXPECT_EQ(Count(other), otherBase);
        held.Release(&own);
        EXPECT_EQ(Count(own), before + c.kept) << "nothing is given back twice";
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
    held.Release(&fresh);
    EXPECT_EQ(Count(fresh), base);
}

}  // namespace
