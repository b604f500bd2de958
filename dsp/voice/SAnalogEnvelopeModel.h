// An analog envelope model: how an analog instrument's envelope maps knob positions to times and levels, and how its curve overshoots.
#pragma once

#include <cstdint>

struct SAnalogEnvelopeModel {
    static constexpr int kTableSize = 256;  // every table has kTableSize + 1 entries
    static constexpr int kMaxTimes = 16;
    static constexpr int kMaxLevels = 32;

    char m_szName[64];
    int32_t m_nTableSize;
    int32_t m_nAttackCount;
    int32_t m_nDecayCount;
    int32_t m_nReleaseCount;
    int32_t m_nLevelCount;
    float m_fTimeFactor;
    float m_fAttackFraction;
    float m_fAttackValues[kMaxTimes];  // seconds
    float m_fDecayFraction;
    float m_fDecayValues[kMaxTimes];
    float m_fReleaseFraction;
    float m_fReleaseValues[kMaxTimes];
    float m_fLevelValues[kMaxLevels];  // linear gain
    float m_fAttackTimeTable[kTableSize + 1];
    float m_fDecayTimeTable[kTableSize + 1];
    float m_fReleaseTimeTable[kTableSize + 1];
    float m_fLevelTable[kTableSize + 1];
    float m_fOvershootTable[kTableSize + 1];
    float m_fLogRatioTable[kTableSize + 1];
};
