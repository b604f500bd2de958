// A wavetable: a sequence of single-cycle frames, one band-limited table per frame, scanned by the oscillator.
#pragma once

#include <cstdint>
#include <vector>

#include "dsp/oscillators/CResourceObject.h"

class CPeriodicWaveTable;

class CWavesequence : public CResourceObject {
public:
    CWavesequence();
    // Deletes the frame tables.
    ~CWavesequence() override;

    // Repeats the last frame once, loads every frame table and fills the frame level
    // pointers (one per frame plus one). False when a frame could not be loaded (the pointers
    // are then valid, the failed frames silent, and the next Load tries again).
    bool Load(CWaveTableManager* manager) override;
    // Unloads every frame that nothing else references, clears the pointers and drops the
    // repeated last frame, unless the wavetable is referenced: under the unload claim of the
    // wavetable and of each frame, so that no reader gains a reference to what is being freed.
    void Unload() override;

    int32_t GetNumberOfFrames() const;
    void SetCategory(const char* category);

    char m_szCategory[128];
    int32_t m_nCategoryIndex;
    int64_t m_nChecksumA;
    int64_t m_nChecksumB;
    int32_t m_nIndex;
    float** m_pFrameLevels;
    std::vector<CPeriodicWaveTable*> m_Frames;

private:
    void Release(bool force);
    bool m_bLastFrameRepeated;
    int32_t m_nFrameLevelCount;
};
