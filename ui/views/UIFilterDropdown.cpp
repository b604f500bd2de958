// A compact picture of one filter setting: its magnitude response from five parameters, display
// only.
#include "ui/views/UIFilterDropdown.h"

#include "ui/views/CDSPDisplayHelpers.h"

UIFilterDropdown::UIFilterDropdown(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group,
                                   const char* const* tags, int numberOfTags, UIEditorInterface* editor,
                                   std::string viewName, UIStylePtr textStyle)
    : UIBaseControl(frame, std::move(backgroundImage), group, tags, numberOfTags, editor, std::move(viewName)),
      _backgroundStyle(std::move(textStyle)) {
    setOpaque(false);
    setUserInteractionEnabled(false);
}

void UIFilterDropdown::drawRect(CGRect rect) {
    if (_backgroundImage) drawBackgroundFrame(rect, _backgroundImage->getSelectedIndex());
    if (!_backgroundStyle) return;
    const auto v = [this](size_t i) { return i < _controlValues.size() ? _controlValues[i] : 0.0f; };
    const CGRect b = bounds();
    const double inset = 2.0 * _backgroundStyle->getLineWidth();
    const int points = static_cast<int>(b.size.width - 2.0 * inset) + 1;
    // (low, high) pairs: a view wider than the buffer holds shows its background only.
    const bool drawn = points > 0 && points <= 512 &&
                       CDSPDisplayHelpers::RenderFilterResponse(_renderBuffer, points, v(2), v(3), v(4),
                                                                static_cast<int>(v(0)), v(1) > 0.0f ? 1 : 0);
    _backgroundStyle->drawGraph(drawn ? _renderBuffer : nullptr, b, -60.0f, 20.0f, -60.0f, "");
}
