// A single-cycle table a render-thread reader plays: read under a reference of each block's own, held between blocks, and asked of the engine's worker while it is not loaded.
#include "dsp/oscillators/CHeldWaveTable.h"

#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/oscillators/eBasicOscWaveTypes.h"
#include "dsp/voice/IVoiceServices.h"

uint32_t CHeldWaveTable::GenerationOf(const CWaveTableManager* manager) {
    return CWaveTableManager::GenerationOf(manager);
}

const CPeriodicWaveTable* CHeldWaveTable::BeginOther(CWaveTableManager* manager, int number, IVoiceServices* services) {
    m_pBlock = nullptr;
    m_bBlockIsHeld = false;
    m_pBlockManager = manager;
    const CPeriodicWaveTable* chosen = manager != nullptr ? manager->GetWavetable(number) : nullptr;
    const int index = chosen != nullptr ? chosen->m_nIndex : -1;
    if (index < 0) return nullptr;
    const uint32_t generation = manager->GetGeneration();
    if (manager == m_pManager && generation == m_nGeneration && index == m_nHeld) {
        // The reference held between blocks was taken while the table was loaded, and the
        // unload pass frees no table with a reference, so the block reads it under that one.
        m_bBlockIsHeld = true;
        m_pBlock = m_pHeldTable;
        ReleaseRequested();
        return m_pBlock;
    }
    m_pBlock = static_cast<CPeriodicWaveTable*>(manager->AcquireLoaded(false, index));
    if (m_pBlock != nullptr) {
        ReleaseRequested();
    } else if ((index != m_nRequested || manager != m_pRequestedManager || generation != m_nRequestedGeneration) &&
               services != nullptr) {
        ReleaseRequested();
        // The request's reference is taken even while the unload pass frees the table (the load
        // queued behind the pass builds it again); a full queue refuses it, and it is asked again
        // next block.
        CPeriodicWaveTable* table = manager->GetWavetable(index);
        table->AddKeepingReference();
        if (services->RequestWaveResourceLoad(eBasicOscWaveWaveform, index)) {
            m_nRequested = index;
            m_pRequestedManager = manager;
            m_nRequestedGeneration = generation;
            // Offline the request returns with the load done: the block reads it at once.
            m_pBlock = static_cast<CPeriodicWaveTable*>(manager->AcquireLoaded(false, index));
            if (m_pBlock != nullptr) ReleaseRequested();
        } else {
            table->RemoveReference();
        }
    }
    return m_pBlock;
}

void CHeldWaveTable::ReleaseRequested() {
    if (m_nRequested >= 0)
        CWaveTableManager::ReleaseKept(m_pRequestedManager, m_nRequestedGeneration, false, m_nRequested);
    m_nRequested = -1;
    m_pRequestedManager = nullptr;
    m_nRequestedGeneration = 0;
}

void CHeldWaveTable::EndOther() {
    // The block's reference keeps the table from the unload pass while the hold is claimed.
    const uint32_t generation = m_pBlockManager->GetGeneration();
    if (m_pBlockManager != m_pManager || generation != m_nGeneration || m_pBlock->m_nIndex != m_nHeld) {
        Release();
        if (m_pBlock->TryAddReference()) {
            m_pManager = m_pBlockManager;
            m_nGeneration = generation;
            m_nHeld = m_pBlock->m_nIndex;
            m_pHeldTable = m_pBlock;
        }
    }
    m_pBlock->RemoveReaderReference();
    m_pBlock = nullptr;
}

void CHeldWaveTable::Release() {
    if (m_nHeld >= 0) CWaveTableManager::ReleaseHeld(m_pManager, m_nGeneration, false, m_nHeld);
    m_pManager = nullptr;
    m_nGeneration = 0;
    m_nHeld = -1;
    m_pHeldTable = nullptr;
    ReleaseRequested();
}
