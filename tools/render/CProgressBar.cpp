// A one-line progress bar on a terminal, redrawn in place as a render advances.
#include "tools/render/CProgressBar.h"

// Redraws one terminal line in place, using the last drawn percentage as shared state: updating
// skips an unchanged value, and finishing resets it.
void CProgressBar::Update(double fraction) {
    if (!m_bEnabled) return;
    // The negated test also catches NaN, which must not reach the integer cast.
    if (!(fraction >= 0.0)) fraction = 0.0;
    if (fraction > 1.0) fraction = 1.0;
    const int percent = static_cast<int>(fraction * 100.0);
    if (percent == m_nShown) return;
    m_nShown = percent;
    constexpr int kWidth = 40;
    char bar[kWidth + 1];
    const int filled = percent * kWidth / 100;
    for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kWidth] = '\0';
    std::fprintf(m_pStream, "\rrendering [%s] %3d%%", bar, percent);
    std::fflush(m_pStream);
}

void CProgressBar::Finish() {
    if (!m_bEnabled || m_nShown < 0) return;
    // Sixty blanks cover the 57 characters drawn.
    std::fprintf(m_pStream, "\r%60s\r", "");
    std::fflush(m_pStream);
    m_nShown = -1;
}
