// Smooths the finger speed of a scrolling view: a one-pole low-pass run at a fixed step, whose
// input ramps from the last sample to the new one over the steps that elapsed between them.
#include "ui/framework/COnePoleFilter.h"

#include <cmath>

namespace {
// Far beyond the point where the filter has settled; keeps a clock jump from looping for ages.
constexpr int kMaximumSteps = 1 << 16;
}  // namespace

void COnePoleFilter::Reset(double time) {
    *this = COnePoleFilter();
    m_lastTime = time;
}

float COnePoleFilter::Process(float input, double time) {
    const float steps = static_cast<float>((time - m_lastTime) / m_interval);
    int n = 1;
    if (steps >= 1.0f)
        n = steps + 0.5f >= static_cast<float>(kMaximumSteps) ? kMaximumSteps
                                                              : static_cast<int>(std::floor(steps + 0.5f));
    const float d = (input - m_lastInput) / static_cast<float>(n);
    float y = m_lastValue;
    float u = m_lastInput;
    for (int i = 0; i < n; ++i) {
        y = m_coefficientX * u + m_coefficientY * y;
        u += d;
    }
    m_lastValue = y;
    m_lastInput = input;
    m_lastTime = time;
    return y;
}
