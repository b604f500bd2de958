// Root-mean-square level of a signal over a sliding window given in milliseconds.
#pragma once

class CRMSCalculator {
public:
    static constexpr int kRingSize = 8192;

    CRMSCalculator();
    ~CRMSCalculator() = default;
    CRMSCalculator(const CRMSCalculator&) = delete;
    CRMSCalculator& operator=(const CRMSCalculator&) = delete;

    void SetSampleRate(int rate) { m_nSampleRate = rate; }
    int GetSampleRate() const { return m_nSampleRate; }
    // Clears the running sum, the ring and the write position.
    void Reset();
    // Takes in count samples and returns the RMS over the last windowMs * rate / 1000 + 1
    // samples (at least 1 and at most the ring's 8192). Allocates nothing. silent: the caller
    // knows every sample lies below 1e-19, which the meter counts as silence, so they are not
    // looked at.
    float ProcessData(float* data, int count, int windowMs, bool silent = false);
    // True when the window holds only silence, so that ProcessData over known silence just
    // moves the ring on and returns the level it has: one call over several stretches of
    // silence then does what one call per stretch does, each giving that same level.
    bool HoldsSilence(int windowMs) const { return m_nSilentSquares >= WindowLength(windowMs); }

private:
    // The window's length in samples: windowMs at the rate, plus one, within the ring.
    int WindowLength(int windowMs) const {
        // The ring holds 8192 squares, so a longer window is measured over 8192 samples.
        long long window = static_cast<long long>(windowMs) * m_nSampleRate / 1000 + 1;
        if (window < 1) {
            window = 1;
        } else if (window > kRingSize) {
            window = kRingSize;
        }
        return static_cast<int>(window);
    }

    int m_nSampleRate;
    double m_dSum;
    float m_Squares[kRingSize];
    int m_nWritePosition;
    int m_nReadPosition;
    // How many of the newest squares are zero (at most the ring's size: then all of them are).
    int m_nSilentSquares;
};
