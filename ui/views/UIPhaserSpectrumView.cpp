// The phaser's frequency response, display only.
#include "ui/views/UIPhaserSpectrumView.h"

#include "ui/views/CDSPDisplayHelpers.h"

// Fills out through the shared phaser helper, passing the tag values last to first, tag 4 cut to
// an integer.
bool UIPhaserSpectrumView::render(float* out, int columns) const {
    return CDSPDisplayHelpers::RenderPhaserResponse(out, columns, static_cast<int>(tagValue(4)), tagValue(3),
                                                    tagValue(2), tagValue(1), tagValue(0));
}
