// A wavetable: a sequence of single-cycle frames, one band-limited table per frame, scanned by the
// oscillator.
#include "dsp/oscillators/CWavesequence.h"

#include <cstdio>

#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "dsp/oscillators/CWaveTableManager.h"

CWavesequence::CWavesequence()
    : m_szCategory(),
      m_nCategoryIndex(0),
      m_nChecksumA(0),
      m_nChecksumB(0),
      m_nIndex(-1),
      m_pFrameLevels(nullptr),
      m_bLastFrameRepeated(false),
      m_nFrameLevelCount(0) {}

CWavesequence::~CWavesequence() {
    Release(true);
    for (CPeriodicWaveTable* frame : m_Frames) delete frame;
}

void CWavesequence::SetCategory(const char* category) {
    snprintf(m_szCategory, sizeof(m_szCategory), "%s", category ? category : "");
}

int32_t CWavesequence::GetNumberOfFrames() const {
    return static_cast<int32_t>(m_Frames.size()) - (m_bLastFrameRepeated ? 1 : 0);
}

bool CWavesequence::Load(CWaveTableManager* manager) {
    const CLockScope<CWaveTableManager> lock(manager != nullptr ? manager->LockForLoad() : nullptr);
    if (IsLoaded()) return true;
    if (!m_bLastFrameRepeated && !m_Frames.empty()) {
        m_Frames.push_back(m_Frames.back());
        m_bLastFrameRepeated = true;
    }
    const int32_t count = static_cast<int32_t>(m_Frames.size());
    if (m_pFrameLevels == nullptr || m_nFrameLevelCount != count) {
        delete[] m_pFrameLevels;
        m_pFrameLevels = new float*[count > 0 ? count : 1]();
        m_nFrameLevelCount = count;
    }
    bool ok = true;
    for (int32_t i = 0; i < count; ++i) {
        if (!m_Frames[static_cast<size_t>(i)]->Load(manager)) ok = false;
        m_pFrameLevels[i] = m_Frames[static_cast<size_t>(i)]->m_pLevels;
    }
    if (ok) m_bLoaded.store(true, std::memory_order_release);
    return ok;
}

void CWavesequence::Unload() {
    // Under the claim, as a table's: a reader of the wavetable is refused until its frames and
    // their pointers are gone, and one that holds it keeps every frame.
    if (!BeginUnload()) return;
    Release(false);
    EndUnload();
}

void CWavesequence::Release(bool force) {
    if (!force && !IsLoaded() && m_pFrameLevels == nullptr) return;
    const size_t frames = m_Frames.size();
    for (size_t i = 0; i < frames; ++i) {
        if (i + 1 == frames && m_bLastFrameRepeated) break;
        if (force) continue;  // the destructor deletes the frames, which frees their storage
        // A frame is a table of its own too, which a reader may play alone: it is freed under a
        // claim of its own, and stays while that reader holds it.
        m_Frames[i]->Unload();
    }
    if (m_pFrameLevels != nullptr)
        for (int32_t i = 0; i < m_nFrameLevelCount; ++i) m_pFrameLevels[i] = nullptr;
    delete[] m_pFrameLevels;
    m_pFrameLevels = nullptr;
    m_nFrameLevelCount = 0;
    if (m_bLastFrameRepeated) {
        m_Frames.pop_back();
        m_bLastFrameRepeated = false;
    }
    m_bLoaded.store(false, std::memory_order_release);
}
