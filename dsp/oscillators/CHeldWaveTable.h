// A single-cycle table a render-thread reader plays (a sub-oscillator, an LFO): read under a reference of each block's own, held between blocks, and asked of the engine's worker while it is not loaded.
#pragma once

#include <cstdint>

class IVoiceServices;
class CPeriodicWaveTable;
class CWaveTableManager;

class CHeldWaveTable {
public:
    CHeldWaveTable() = default;
    CHeldWaveTable(const CHeldWaveTable&) = delete;
    CHeldWaveTable& operator=(const CHeldWaveTable&) = delete;
    ~CHeldWaveTable() { Release(); }

    // The block's read of table `number` of the manager (the first table for a number outside
    // the list): the table with a reference of the block's own, which End gives back, or null
    // while it is not loaded (or being freed). A table that is not loaded is asked of the
    // engine's worker through the channel's services, until the worker's queue takes the
    // request, and kept under a reference of the reader's own until a block reads it or another
    // is chosen, so that the unload pass cannot free it before the reader's next block takes it;
    // once it is there, a later need of it asks again.
    // A table's number is its place in the manager's list, which only grows: the number of the
    // table held is that table for good, so a block that asks for it again reads it without
    // asking the manager (inline, as every LFO and sub-oscillator block asks).
    const CPeriodicWaveTable* Begin(CWaveTableManager* manager, int number, IVoiceServices* services) {
        if (number == m_nHeld && manager == m_pManager && m_pHeldTable != nullptr &&
            GenerationOf(manager) == m_nGeneration) {
            m_pBlockManager = manager;
            m_bBlockIsHeld = true;
            m_pBlock = m_pHeldTable;
            if (m_nRequested >= 0) ReleaseRequested();
            return m_pBlock;
        }
        return BeginOther(manager, number, services);
    }
    // Ends the block Begin opened: the table it read is held between blocks (the reference on
    // the one held before goes), then the block's reference is given back. Nothing when Begin
    // gave null, or gave the table already held (whose held reference the block read under).
    void End() {
        if (m_pBlock == nullptr) return;
        if (m_bBlockIsHeld) {
            m_pBlock = nullptr;
            return;
        }
        EndOther();
    }
    // Lets go of the table held between blocks and the one asked for: their references go back
    // to the manager they were taken from while it exists (by its generation); those of a
    // manager that has gone went with it.
    void Release();

private:
    // Begin where the number asked is not the held table's (it may still choose that table),
    // End for a block that read its table under a reference of its own.
    const CPeriodicWaveTable* BeginOther(CWaveTableManager* manager, int number, IVoiceServices* services);
    void EndOther();
    void ReleaseRequested();
    // The manager's generation (CWaveTableManager::GenerationOf), 0 for none.
    static uint32_t GenerationOf(const CWaveTableManager* manager);

    CWaveTableManager* m_pManager = nullptr;  // of the held table, while it had m_nGeneration
    uint32_t m_nGeneration = 0;
    int32_t m_nHeld = -1;
    CPeriodicWaveTable* m_pHeldTable = nullptr;        // table m_nHeld, while held
    int32_t m_nRequested = -1;                         // the table the worker's queue last took a load of
    CWaveTableManager* m_pRequestedManager = nullptr;  // of table m_nRequested, referenced while asked
    uint32_t m_nRequestedGeneration = 0;
    CPeriodicWaveTable* m_pBlock = nullptr;  // the block's table, under its reference
    CWaveTableManager* m_pBlockManager = nullptr;
    bool m_bBlockIsHeld = false;  // the block reads the held table under the held reference
};
