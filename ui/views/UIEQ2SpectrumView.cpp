// The echo's two-band equaliser: a low and a high band, each a handle (frequency, gain).
#include "ui/views/UIEQ2SpectrumView.h"

#include "ui/views/CDSPDisplayHelpers.h"

bool UIEQ2SpectrumView::render(float* out, int columns) const {
    return CDSPDisplayHelpers::RenderEQ2Response(out, columns, tagValue(1), tagValue(0), tagValue(2), tagValue(4),
                                                 tagValue(3), tagValue(5));
}

void UIEQ2SpectrumView::handleTags(int i, int& x, int& y) const {
    static constexpr int kX[2] = {0, 3}, kY[2] = {1, 4};
    x = i >= 0 && i < 2 ? kX[i] : -1;
    y = i >= 0 && i < 2 ? kY[i] : -1;
}
