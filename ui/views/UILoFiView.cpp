// The lo-fi effect's waveform after bit reduction and sample-and-hold, display only.
#include "ui/views/UILoFiView.h"

#include "ui/framework/UIHelpers.h"
#include "ui/views/CDSPDisplayHelpers.h"

// Computes the curve from three control values on each draw and paints it in the colours given at
// construction, taking no touches.
UILoFiView::UILoFiView(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* const* tags,
                       int numberOfTags, UIEditorInterface* editor, std::string viewName, UIColorPtr backColor,
                       UIColorPtr frameColor, UIColorPtr lineColor, UIColorPtr lineColor2)
    : UIBaseControl(frame, std::move(backgroundImage), group, tags, numberOfTags, editor, std::move(viewName)),
      _lineColor(std::move(lineColor)),
      _lineColor2(std::move(lineColor2)),
      _backColor(std::move(backColor)),
      _frameColor(std::move(frameColor)) {
    setOpaque(false);
    setUserInteractionEnabled(false);
}

void UILoFiView::drawRect(CGRect) {
    const CGRect r = bounds();
    // A position without a value reads as 0, so a short tag list still draws. The renderer takes
    // the values in the order 2, 0, 1, not in tag order.
    const auto v = [this](size_t i) { return i < _controlValues.size() ? _controlValues[i] : 0.0f; };
    // One line width is left free on each side: 100 wide with a line of 2 gives 96 columns. Each
    // column is one float here, so _buffer holds 1024 of them.
    const int columns = static_cast<int>(r.size.width - 2.0 * _lineWidth);
    // A view wider than the buffer holds shows its background only.
    const bool drawn =
        columns > 0 && columns <= 1024 && CDSPDisplayHelpers::RenderLoFiResponse(_buffer, columns, v(2), v(0), v(1));
    UIHelpers::drawGraph(drawn ? _buffer : nullptr, r, -1.0f, 1.0f, 0.0f, _backColor, _frameColor, _lineWidth,
                         _lineColor, _lineColor2, _roundRectRadius, true, true, false);
}
