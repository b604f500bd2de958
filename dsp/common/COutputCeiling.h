// The channel's last stage: a peak limiter without look-ahead that keeps both sides under a ceiling below full scale, and leaves every sample untouched while the signal stays under it.
#pragma once

#include <cmath>

#include "dsp/common/BlockPeak.h"

class COutputCeiling {
public:
    // 1.5 dB under full scale: the room a band-limited signal needs between its samples for its
    // true peak to stay under full scale.
    static constexpr float kCeiling = 0.8413951f;  // -1.5 dBFS

    COutputCeiling() = default;
    COutputCeiling(const COutputCeiling&) = delete;
    COutputCeiling& operator=(const COutputCeiling&) = delete;

    // The gain comes back to unity over about 80 ms once the peaks allow it.
    void SetSampleRate(int rate) { m_fKeep = rate > 0 ? std::exp(-1.0f / (0.08f * static_cast<float>(rate))) : 0.0f; }
    void Reset() { m_fReduction = 0.0f; }

    // A frame whose larger side would pass the ceiling at the gain lowers the gain at once to what
    // brings it onto the ceiling (both sides alike, so the image stays), so that the wave is
    // scaled, never clipped; then the gain recovers towards unity, no faster than the peaks allow.
    // The state is what the gain lies under unity, which decays in float where the gain itself
    // would stall a few ulps short of 1. peak is the block's largest magnitude on either side
    // (BlockPeak): at unity gain a block under the ceiling is left as it is without a look at its
    // frames. Returns whether it scaled any frame.
    bool Process(float* left, float* right, int n, float peak) {
        if (m_fReduction == 0.0f && !(peak > kCeiling)) return false;
        bool scaled = false;
        for (int i = 0; i < n; ++i) {
            const float framePeak = std::fmax(std::fabs(left[i]), std::fabs(right[i]));
            float d = m_fReduction * m_fKeep;
            if (d < 1e-6f) d = 0.0f;
            if (framePeak * (1.0f - d) > kCeiling) d = 1.0f - kCeiling / framePeak;
            m_fReduction = d;
            if (d == 0.0f) continue;
            left[i] *= 1.0f - d;
            right[i] *= 1.0f - d;
            scaled = true;
        }
        return scaled;
    }
    bool Process(float* left, float* right, int n) {
        const float peakLeft = BlockPeak(left, n, 0.0f), peakRight = BlockPeak(right, n, 0.0f);
        return Process(left, right, n, peakLeft > peakRight ? peakLeft : peakRight);
    }

    // A silent stretch: nothing is over, and the gain, inaudible there, is back at unity after it.
    void Rest() { m_fReduction = 0.0f; }

    float GetGain() const { return 1.0f - m_fReduction; }

private:
    float m_fReduction = 0.0f;  // 1 - the gain
    float m_fKeep = 0.0f;       // what a frame keeps of the reduction
};
