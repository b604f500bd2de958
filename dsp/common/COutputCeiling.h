// The channel's last stage: a peak limiter without look-ahead that keeps both sides under a ceiling below full scale, and leaves every sample untouched while the signal stays under it.
#pragma once

#include <cmath>
#include <limits>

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
    // would stall a few ulps short of 1. A frame far over (more than twice the ceiling) is scaled
    // by the ceiling over its peak itself, since one minus the reduction keeps too few of its
    // digits there (a peak of 2^25 would be silenced, one of 2^24 let through at twice the
    // ceiling), and no frame leaves over the ceiling by a rounding. peak is the block's largest
    // magnitude on either side, or +Inf where a side holds a value that is not finite
    // (CheckedBlockPeak): at unity gain a block under the ceiling is left as it is without a look
    // at its frames, and a block that is not all numbers becomes silence, the gain back at unity,
    // since no gain makes an infinity or a NaN a sample. Returns whether it changed any frame.
    bool Process(float* left, float* right, int n, float peak) {
        if (m_fReduction == 0.0f && peak <= kCeiling) return false;
        if (!(peak <= kLargest)) {
            for (int i = 0; i < n; ++i) left[i] = right[i] = 0.0f;
            m_fReduction = 0.0f;
            return true;
        }
        bool scaled = false;
        for (int i = 0; i < n; ++i) {
            const float framePeak = std::fmax(std::fabs(left[i]), std::fabs(right[i]));
            float d = m_fReduction * m_fKeep;
            if (d < 1e-6f) d = 0.0f;
            float gain = 1.0f - d;
            if (framePeak * gain > kCeiling) {
                d = 1.0f - kCeiling / framePeak;
                m_fReduction = d;
                scaled = true;
                if (framePeak > 2.0f * kCeiling) {
                    // The larger side lands on the ceiling itself, the other under it in
                    // proportion, whatever the peak (the gain alone would flush to zero past 2^126).
                    left[i] = left[i] / framePeak * kCeiling;
                    right[i] = right[i] / framePeak * kCeiling;
                    continue;
                }
                gain = 1.0f - d;
                while (framePeak * gain > kCeiling) gain = std::nextafter(gain, 0.0f);
                left[i] *= gain;
                right[i] *= gain;
                continue;
            }
            m_fReduction = d;
            if (d == 0.0f) continue;
            left[i] *= gain;
            right[i] *= gain;
            scaled = true;
        }
        return scaled;
    }
    bool Process(float* left, float* right, int n) {
        return Process(left, right, n, CheckedBlockPeak(right, n, CheckedBlockPeak(left, n, 0.0f)));
    }

    // A silent stretch: nothing is over, and the gain, inaudible there, is back at unity after it.
    void Rest() { m_fReduction = 0.0f; }

    float GetGain() const { return 1.0f - m_fReduction; }

private:
    static constexpr float kLargest = std::numeric_limits<float>::max();

    float m_fReduction = 0.0f;  // 1 - the gain
    float m_fKeep = 0.0f;       // what a frame keeps of the reduction
};
