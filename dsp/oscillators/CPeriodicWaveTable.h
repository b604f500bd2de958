// A band-limited single-cycle table: the mip levels made from one or more source waveforms (or one frame of them).
#pragma once

#include <cstdint>

#include "dsp/common/CAlignedBuffer.h"
#include "dsp/oscillators/CResourceObject.h"

struct SPeriodicWaveform;
class CWavesequence;

// Level storage: level j holds sWaveformLengths[j] interleaved pairs (v, d) from
// sWaveformStarts[j], v the level's sample and d the difference to the same sample of level
// j + 1 (0 for the last level), after a pair repeating pair length - 1 and followed by 4 pairs
// repeating pairs 0 to 3.
class CPeriodicWaveTable : public CResourceObject {
public:
    static constexpr int kMaxSources = 128;
    // Tables 0 to 4 are the built-in waveforms, which stay loaded.
    static constexpr int kBuiltInTables = 5;

    CPeriodicWaveTable();
    ~CPeriodicWaveTable() override;

    // Builds the level storage when not loaded. False when a source's samples could not be
    // loaded: the storage then exists (silent where the source was missing), the table is
    // not marked loaded and the next Load tries again.
    bool Load(CWaveTableManager* manager) override;
    // The same, with the level storage copied from copy (what a build of these sources made)
    // instead of made again; null makes it.
    bool Load(CWaveTableManager* manager, const float* copy);
    // Frees the level storage, except for the built-in tables and for tables that are
    // referenced, under the unload claim (BeginUnload), so that no reader gains a reference to
    // levels being freed.
    void Unload() override;
    // Whether level storage exists (loaded, or left silent by a failed load).
    bool HasStorage() const { return m_pLevels != nullptr; }

    int32_t m_nIndex;
    int32_t m_nCycleLength;
    float m_fBaseFrequency;
    float m_fBasePeriod;
    float m_fLevelInterval;
    float m_fLastLevel;
    int32_t m_nLastLevel;
    float m_fInverseInterval;
    float m_fSamplingRate;
    float m_fInverseSamplingRate;
    int16_t m_nBaseNote;
    int16_t m_nBaseNoteFraction;
    char m_szCategory[128];
    int32_t m_nCategoryIndex;
    int32_t m_nSourceCount;
    SPeriodicWaveform* m_pSources[kMaxSources];
    int32_t m_nSourceRanges[kMaxSources];
    int64_t m_nChecksumA;
    int64_t m_nChecksumB;
    float* m_pLevels;
    CWavesequence* m_pParent;
    int32_t m_nFrameIndex;

    // Sets the interval and the last levels derived from it (132 / interval).
    void SetLevelInterval(int32_t interval);
    void SetCategory(const char* category);

private:
    void FreeLevels();
    CAlignedBuffer m_LevelsMemory;
};
