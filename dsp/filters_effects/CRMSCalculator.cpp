// Root-mean-square level of a signal over a sliding window given in milliseconds.
#include "dsp/filters_effects/CRMSCalculator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "dsp/common/AllBelow.h"

CRMSCalculator::CRMSCalculator()
    : m_nSampleRate(44100), m_dSum(0.0), m_nWritePosition(0), m_nReadPosition(0), m_nSilentSquares(kRingSize) {
    std::memset(m_Squares, 0, sizeof(m_Squares));
}

void CRMSCalculator::Reset() {
    m_dSum = 0.0;
    std::memset(m_Squares, 0, sizeof(m_Squares));
    m_nWritePosition = 0;
    m_nSilentSquares = kRingSize;
}

float CRMSCalculator::ProcessData(float* data, int count, int windowMs, bool knownSilent) {
    const int n = WindowLength(windowMs);
    int write = m_nWritePosition;
    int read = (write - n) & (kRingSize - 1);
    // Silence in and silence out of the window leave the sum as it is: only the ring moves on.
    // Below 1e-19 a square is below the smallest normal float, so it counts as silence.
    const bool silent = knownSilent || AllBelow(data, count, 1e-19f);
    if (silent && m_nSilentSquares >= n && count > 0) {
        const int first = std::min(count, kRingSize);
        const int tail = std::min(first, kRingSize - write);
        if (m_nSilentSquares < kRingSize) {
            std::memset(m_Squares + write, 0, sizeof(float) * static_cast<size_t>(tail));
            std::memset(m_Squares, 0, sizeof(float) * static_cast<size_t>(first - tail));
        }
        m_nWritePosition = (write + count) & (kRingSize - 1);
        m_nReadPosition = (read + count) & (kRingSize - 1);
        m_nSilentSquares = std::min(m_nSilentSquares + count, kRingSize);
        return static_cast<float>(std::sqrt(m_dSum > 0.0 ? m_dSum / n : 0.0));
    }
    m_nSilentSquares = silent ? std::min(m_nSilentSquares + count, kRingSize) : 0;
    double sum = m_dSum;
    for (int i = 0; i < count; ++i) {
        float square = data[i] * data[i];
        // Squares of the engine's anti-denormal floor would be denormal; they count as silence.
        if (square < FLT_MIN) {
            square = 0.0f;
        }
        sum += static_cast<double>(square) - m_Squares[read];
        m_Squares[write] = square;
        write = (write + 1) & (kRingSize - 1);
        read = (read + 1) & (kRingSize - 1);
    }
    m_dSum = sum;
    m_nWritePosition = write;
    m_nReadPosition = read;
    // Rounding can leave the running sum a hair below zero after loud passages end.
    return static_cast<float>(std::sqrt(sum > 0.0 ? sum / n : 0.0));
}
