// One modulation source: its index, its current position and output range, and the slot that receives its value each tick.
#pragma once

#include <cstdint>

class CModulationSource {
public:
    CModulationSource() = default;
    CModulationSource(int32_t index, float* output) : m_nSourceIndex(index), m_pOutput(output) {}

    int32_t m_nSourceIndex = 0;
    // The position is read against this scale (the ADSR's section plus fraction against 3, the
    // LFO's phase against 2^27).
    float m_fPositionScale = 1.0f;
    float m_fPosition = 0.0f;
    float m_fRangeMinimum = 0.0f;
    float m_fRangeMaximum = 1.0f;
    float* m_pOutput = nullptr;
};
