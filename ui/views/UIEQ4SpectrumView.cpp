// The four-band equaliser with its low and high cuts: the two shelves and the two peaks are handles
// (frequency, gain).
#include "ui/views/UIEQ4SpectrumView.h"

#include "ui/views/CDSPDisplayHelpers.h"

bool UIEQ4SpectrumView::render(float* out, int columns) const {
    const auto v = [this](int i) { return tagValue(i); };
    return CDSPDisplayHelpers::RenderEQ4Response(out, columns, v(1), v(0), v(3), v(2), v(5), v(4), v(6), v(8), v(7),
                                                 v(9), v(10), v(12), v(11), v(13), v(15), v(14));
}

void UIEQ4SpectrumView::handleTags(int i, int& x, int& y) const {
    static constexpr int kX[4] = {0, 2, 4, 7}, kY[4] = {1, 3, 5, 8};
    x = i >= 0 && i < 4 ? kX[i] : -1;
    y = i >= 0 && i < 4 ? kY[i] : -1;
}
