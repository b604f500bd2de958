// Raises the side-chain input to the engine rate by linear interpolation, lagging one host-rate
// sample.
#include "dsp/oscillators/CUpSampler.h"

#include <cstring>

CUpSampler::CUpSampler(int ratio, int capacity, int taps)
    : m_nRatio(ratio), m_nCapacity(capacity < 1 ? 1 : capacity), m_nTaps(taps), m_pHistory(nullptr) {
    m_pHistory = m_HistoryMemory.Allocate(m_nCapacity);
    Reset();
}

CUpSampler::~CUpSampler() = default;

void CUpSampler::SetUpSampleRatio(int ratio, int tapsPerPhase) {
    m_nRatio = ratio;
    m_nTaps = tapsPerPhase;
}

void CUpSampler::Reset() { std::memset(m_pHistory, 0, sizeof(float) * static_cast<size_t>(m_nCapacity)); }

void CUpSampler::Upsample(const float* input, float* output, int n) {
    const int ratio = m_nRatio;
    if (n <= 0 || ratio < 1 || ratio > 4) return;
    if (ratio == 1) {
        std::memcpy(output, input, sizeof(float) * static_cast<size_t>(n));
        return;
    }
    float a = m_pHistory[0];
    switch (ratio) {
        case 2:
            for (int i = 0; i < n; ++i) {
                const float b = input[i];
                output[0] = a;
                output[1] = 0.5f * a + 0.5f * b;
                output += 2;
                a = b;
            }
            break;
        case 3: {
            const float third = 1.0f / 3.0f;
            const float twoThirds = 2.0f / 3.0f;
            for (int i = 0; i < n; ++i) {
                const float b = input[i];
                output[0] = a;
                output[1] = twoThirds * a + third * b;
                output[2] = third * a + twoThirds * b;
                output += 3;
                a = b;
            }
            break;
        }
        default:
            for (int i = 0; i < n; ++i) {
                const float b = input[i];
                output[0] = a;
                output[1] = 0.75f * a + 0.25f * b;
                output[2] = 0.5f * a + 0.5f * b;
                output[3] = 0.25f * a + 0.75f * b;
                output += 4;
                a = b;
            }
            break;
    }
    m_pHistory[0] = a;
}
