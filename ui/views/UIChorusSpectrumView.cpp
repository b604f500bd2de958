// The chorus's frequency response, display only.
#include "ui/views/UIChorusSpectrumView.h"

#include "ui/views/CDSPDisplayHelpers.h"

bool UIChorusSpectrumView::render(float* out, int columns) const {
    return CDSPDisplayHelpers::RenderChorusResponse(out, columns, tagValue(2), tagValue(1), tagValue(0));
}
