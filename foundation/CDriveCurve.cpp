// The distortion's drawn transfer curve: an initial level and four shaped segments turned into a table of 512 straight pieces.
#include "foundation/CDriveCurve.h"

#include <cstring>

#include "dsp/core/CSynthTables.h"

namespace {

int32_t Limit(int32_t value) { return value < 0 ? 0 : (value > 16384 ? 16384 : value); }

// Maps 0 to -1, 8192 to 0 and 16384 to 1.
float ToLevel(int32_t value) { return static_cast<float>(Limit(value)) / 16384.0f * 2.0f - 1.0f; }

}  // namespace

// The table stays all zero until BuildCurveData runs; building from the zeroed segments gives a
// flat curve at level -1, not silence at 0.
CDriveCurve::CDriveCurve() : m_fStartLevel(0.0f), m_fEndLevel(0.0f) {
    std::memset(segments, 0, sizeof(segments));
    std::memset(m_fCurveData, 0, sizeof(m_fCurveData));
}

void CDriveCurve::BuildCurveData() {
    for (SDriveCurveSegment& segment : segments) {
        segment.length = 4096;
    }
    float y0 = ToLevel(segments[0].startValue);
    m_fStartLevel = y0;
    int p = 0;
    float x0 = 0.0f;
    for (int i = 0; i < kNumberOfSegments; ++i) {
        const float y1 = ToLevel(segments[i].finalValue);
        // 4096 / 16384 * 512 gives 128 points, so the four segments fill the table exactly.
        const float length = static_cast<float>(segments[i].length) / 16384.0f * kNumberOfPoints;
        float shape = static_cast<float>(Limit(segments[i].slope)) / 16384.0f;
        shape = shape < 0.0f ? 0.0f : (shape > 1.0f ? 1.0f : shape);
        // The bits above the low eight pick a pair of neighbouring curves and the low eight blend
        // them: slope 8192 gives 2047, so curves 7 and 8 at weight 255/256. Slope 16384 gives
        // 4095, which reads curve 16.
        const int c = static_cast<int>(shape * 4095.0f);
        const float* curveA = CSynthTables::EnvelopeCurves2[c >> 8];
        const float* curveB = CSynthTables::EnvelopeCurves2[(c >> 8) + 1];
        const float w = static_cast<float>(c & 255) / 256.0f;
        const int count = static_cast<int>(length);
        for (int k = 0; k < count && p <= kNumberOfPoints - 1; ++k) {
            float position = (static_cast<float>(p) - x0) / length;
            position = position < 0.0f ? 0.0f : (position > 1.0f ? 1.0f : position);
            // Position 1 would give index 1023, so j + 1 reaches at most entry 1024.
            const int t = static_cast<int>(position * 262143.0f);
            const int j = t >> 8;
            const float u = static_cast<float>(t & 255) / 256.0f;
            const float a = y0 + (curveA[j] + (curveA[j + 1] - curveA[j]) * u) * (y1 - y0);
            const float b = y0 + (curveB[j] + (curveB[j + 1] - curveB[j]) * u) * (y1 - y0);
            m_fCurveData[2 * p] = a + (b - a) * w;
            ++p;
        }
        x0 += length;
        // The next segment starts where this one ended, which keeps the curve continuous.
        y0 = y1;
    }
    m_fEndLevel = y0;
    // The last pair holds the final level twice.
    m_fCurveData[2 * kNumberOfPoints] = y0;
    m_fCurveData[2 * kNumberOfPoints + 1] = y0;
    // Needs the final pair already written: point 511 takes its end value from there.
    for (int k = 0; k < kNumberOfPoints; ++k) {
        m_fCurveData[2 * k + 1] = m_fCurveData[2 * k + 2];
    }
    // Scaling comes after the copying so each value is scaled once; m_fStartLevel and m_fEndLevel
    // stay in -1..1.
    for (float& value : m_fCurveData) {
        value *= 1.0f / 4096.0f;
    }
}
