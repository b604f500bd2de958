// The vocoder's sixteen band levels as bars that a finger sets to its height.
#include "ui/views/UIVocoderAnalysisView.h"

#include "platform/coregraphics/CGContext.h"
#include "platform/uikit/UIGraphics.h"
#include "ui/framework/UIHelpers.h"
#include "ui/framework/UIValueDrag.h"
#include "ui/views/UIGraphTags.h"

// Maps each control value to the height of one bar, and a finger's height back to the value of the
// bar under it. Drawing and touching both call layoutBands first, so they agree on _bandRects even
// after the bounds change. Band, value and tag belong together by their position in the arrays.
UIVocoderAnalysisView::UIVocoderAnalysisView(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group,
                                             const char* const* tags, int numberOfTags, UIEditorInterface* editor,
                                             std::string viewName, UIColorPtr foreColor, UIColorPtr backColor,
                                             UIColorPtr frameColor)
    : UIBaseControl(frame, std::move(backgroundImage), group, tags, numberOfTags, editor, std::move(viewName)),
      _foreColor(std::move(foreColor)),
      _backColor(std::move(backColor)),
      _frameColor(std::move(frameColor)) {
    setOpaque(false);
    layoutBands();
}

// Splits the width inside the 4 point margins into 16 equal steps and leaves 2 points free on both
// sides of a bar. A view 328 points wide has steps of 20: bars 16 wide starting at x 6, 26, 46.
// Bars have a width only in views wider than 72 points.
void UIVocoderAnalysisView::layoutBands() {
    const CGRect b = bounds();
    const auto m = static_cast<float>(_roundRectRadius);
    const float step = (static_cast<float>(b.size.width) - 2.0f * m) / kBands;
    const float h = static_cast<float>(b.size.height) - 2.0f * m;
    for (int i = 0; i < kBands; ++i) {
        _bandRects[i] = CGRectMake(static_cast<float>(b.origin.x) + m + static_cast<float>(i) * step + 2.0f,
                                   static_cast<float>(b.origin.y) + m, step - 4.0f, h);
    }
}

void UIVocoderAnalysisView::drawRect(CGRect) {
    UIHelpers::drawRectangle(bounds(), _roundRectRadius, _backColor, _frameColor, _lineWidth);
    layoutBands();
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr || !_foreColor) return;
    CGContextSetFillColorWithColor(c, _foreColor->CGColor());
    for (int i = 0; i < kBands && i < static_cast<int>(_controlValues.size()); ++i) {
        const CGRect& band = _bandRects[i];
        // Bars grow from the bottom: at height 100 a value of 0.25 gives level 25, and the fill
        // starts 75 below the band's top.
        const double level = band.size.height * UIValueDrag::Clamp(_controlValues[static_cast<size_t>(i)]);
        if (level <= 0.0) continue;
        CGContextFillRect(c,
                          CGRectMake(band.origin.x, band.origin.y + band.size.height - level, band.size.width, level));
    }
}

void UIVocoderAnalysisView::touchAt(CGPoint p) {
    layoutBands();
    const double top = _bandRects[0].origin.y, bottom = top + _bandRects[0].size.height;
    // Both differences are negative inside a bar, so up counts as more: with top 4 and bottom 104,
    // a finger at 29 gives -75 / -100 = 0.75.
    const float v = UIValueDrag::Clamp(static_cast<float>((p.y - bottom) / (top - bottom)));
    for (int i = 0; i < kBands && i < static_cast<int>(_controlTags.size()); ++i) {
        // The bar's own edges count: a finger at its very top sets it to 1.
        const CGRect& band = _bandRects[i];
        // A finger in a gap, or above or below the bars, changes nothing; the bar it left keeps
        // its last value.
        if (p.x < band.origin.x || p.x > band.origin.x + band.size.width || p.y < top || p.y > bottom) continue;
        graphtags::Set(*this, _controlTags[static_cast<size_t>(i)], v);
        setNeedsDisplay();
        return;
    }
}

void UIVocoderAnalysisView::touchesBegan(const UITouchSet& touches, UIEvent*) {
    if (UITouch* touch = touches.anyObject()) touchAt(touch->locationInView(this));
}

// The bar is looked up afresh on each move, so one sideways stroke sets several bars. A bar jumped
// over between two events stays as it was.
void UIVocoderAnalysisView::touchesMoved(const UITouchSet& touches, UIEvent*) {
    if (UITouch* touch = touches.anyObject()) touchAt(touch->locationInView(this));
}
