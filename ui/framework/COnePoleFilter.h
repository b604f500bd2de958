// Smooths the finger speed of a scrolling view: a one-pole low-pass run at a fixed step, whose
// input ramps from the last sample to the new one over the steps that elapsed between them.
#pragma once

struct COnePoleFilter {
    float m_samplesToDecay = 50.0f;  // steps after which a step response has decayed to a tenth
    float m_interval = 0.005f;       // seconds per step
    float m_coefficientX = 0.0450074f;
    float m_coefficientY = 0.9549926f;
    double m_lastTime = 0.0;
    float m_lastValue = 0.0f;
    float m_lastInput = 0.0f;

    // Back to rest at the given time.
    void Reset(double time);
    // The filtered value after the steps from the last input's time to `time`; at least one step
    // is taken, also when no time passed.
    float Process(float input, double time);
};
