// One drawn segment of a waveform: from an initial to a final value over a length, along a curve slope.
#pragma once

#include <cstdint>

struct SWaveformSegment {
    int32_t m_nInitialValue;  // -8191 to 8191 (full scale 8191)
    int32_t m_nFinalValue;
    int32_t m_nSlope;   // 0 to 8191; 4095 is a straight line
    int32_t m_nLength;  // samples
};
