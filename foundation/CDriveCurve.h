// The distortion's drawn transfer curve: an initial level and four shaped segments turned into a table of 512 straight pieces.
#pragma once

#include <cstdint>

// One segment of the curve. Levels and the shape run from 0 to 16384; a level maps to -1..1 as
// level / 16384 * 2 - 1.
struct SDriveCurveSegment {
    int32_t startValue;  // only the first segment's is used: the curve's initial level
    int32_t finalValue;
    int32_t length;  // always treated as 4096 (128 points)
    int32_t slope;   // blends between neighbouring engine envelope curves
};

// Lives inside the distortion's parameter record; the live preset binds its leading sixteen
// ints to distortion parameters and rebuilds the table whenever it refreshes its modulation
// sources. The distortion reads the table directly.
class CDriveCurve {
public:
    static constexpr int kNumberOfSegments = 4;
    static constexpr int kNumberOfPoints = 512;
    static constexpr int kCurveDataSize = 2 * (kNumberOfPoints + 1);

    CDriveCurve();
    ~CDriveCurve() = default;
    CDriveCurve(const CDriveCurve&) = delete;
    CDriveCurve& operator=(const CDriveCurve&) = delete;

    // Recomputes the table from the segments: 513 pairs (value at point k, value at point
    // k + 1), each multiplied by 1/4096. Levels and shapes outside 0..16384 are taken at the
    // nearest end of that range.
    void BuildCurveData();

    SDriveCurveSegment segments[kNumberOfSegments];
    float m_fStartLevel;
    float m_fEndLevel;
    float m_fCurveData[kCurveDataSize];
};
