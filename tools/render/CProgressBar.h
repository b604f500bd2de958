// A one-line progress bar on a terminal, redrawn in place as a render advances.
#pragma once

#include <cstdio>

class CProgressBar {
public:
    // Draws only when enabled (the caller decides, e.g. when the stream is a terminal).
    CProgressBar(FILE* stream, bool enabled) : m_pStream(stream), m_bEnabled(enabled && stream != nullptr) {}
    // A bar still shown (a render that failed) is cleared, so a message starts a clean line.
    ~CProgressBar() { Finish(); }
    CProgressBar(const CProgressBar&) = delete;
    CProgressBar& operator=(const CProgressBar&) = delete;
    // fraction 0 to 1; redrawn when the shown percentage changes.
    void Update(double fraction);
    // Clears the line so that what follows starts on a clean line.
    void Finish();

private:
    FILE* m_pStream;
    bool m_bEnabled;
    int m_nShown = -1;
};
