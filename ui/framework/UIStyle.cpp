// A named look shared by the controls that use it: font, text colours, alignment, background,
// frame, corner radius and graph colours, and the drawing of text, backgrounds and value graphs in
// that look.
#include "ui/framework/UIStyle.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/UIGraphics.h"
#include "ui/framework/UIHelpers.h"

namespace {

// Turns a font family name, colours and measures into ready fonts and text attributes, then draws
// boxes, labels, symbols and value graphs with them. The constructor does the lookups: it sorts
// the family's faces into four slots, regular to bold italic, and turns to system fonts when the
// regular slot stays empty. The drawing methods are const and share what it prepared. A label box
// is painted background first, then its rectangle is reduced by border and corner, and the text is
// centred vertically in what remains. A label beginning with & is handed to the symbol drawing
// instead.
bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// The class of a face name by its case-sensitive parts: 0 regular, 1 bold, 2 italic, 3 bold italic.
int FaceClass(const std::string& name) {
    // The sum gives the same numbering as the constructor's fontStyle, so it can index the font
    // slots directly: a face named Arial-BoldItalicMT gives 1 + 2 = 3.
    const bool bold = Contains(name, "Bold"), slanted = Contains(name, "Italic") || Contains(name, "Oblique");
    return (bold ? 1 : 0) + (slanted ? 2 : 0);
}

// The system font's weight named by a face of the system family; NaN for any other name.
double SystemWeight(const std::string& name) {
    struct SWeight {
        const char* name;
        double weight;
    };
    static const SWeight kWeights[] = {
        {"SF UI Display Bd", UIFontWeightBold},          {"SF UI Display ExtBd", UIFontWeightHeavy},
        {"SF UI Display ExtLt", UIFontWeightUltraLight}, {"SF UI Display UltrLt", UIFontWeightUltraLight},
        {"SF UI Display Light", UIFontWeightLight},      {"SF UI Display Med", UIFontWeightMedium},
        {"SF UI Display SemBd", UIFontWeightSemibold},
    };
    // The whole name must match. A plain SF UI Display finds nothing here, and the requested font
    // style then decides the system font.
    for (const SWeight& w : kWeights) {
        if (name == w.name) return w.weight;
    }
    // No ordinary number can mean "not found", since the regular weight is 0 and the lighter ones
    // are negative. Callers have to test with isnan, as NaN compares unequal even to itself.
    return std::nan("");
}

}  // namespace

// Line width is cut to whole points, so 1.5 becomes 1 and 0.5 becomes 0. The font style is clamped
// to 0 to 3 because it indexes the four font slots.
UIStyle::UIStyle(const std::string& fontName, int fontStyle, int fontSize, int64_t alignment, float lineWidth,
                 UIColorPtr fillColor, UIColorPtr lineColor, UIColorPtr textColor, UIColorPtr shadowTextColor,
                 UIColorPtr graphFillColor, UIColorPtr graphLineColor, int roundRectRadius, bool transparent,
                 bool hasFrame, bool drawShadowText, int symbolLineWidth)
    : _alignment(alignment),
      _lineWidth(static_cast<int32_t>(lineWidth)),
      _symbolLineWidth(symbolLineWidth),
      _roundRectRadius(roundRectRadius),
      _textColor(std::move(textColor)),
      _shadowTextColor(std::move(shadowTextColor)),
      _lineColor(std::move(lineColor)),
      _fillColor(std::move(fillColor)),
      _graphLineColor(std::move(graphLineColor)),
      _graphFillColor(std::move(graphFillColor)),
      _fillBackground(!transparent),
      _drawFrame(hasFrame),
      _drawShadowText(drawShadowText),
      _style(std::clamp(fontStyle, 0, 3)) {
    const std::string family = fontName == "Normal Font" ? "Arial" : fontName;
    const std::vector<std::string> faces = UIFont::fontNamesForFamilyName(family);
    if (!faces.empty()) {
        std::string chosen[4];
        // When several faces fall in one class, the last one listed wins, so the order of the
        // family's list matters.
        for (const std::string& face : faces) chosen[FaceClass(face)] = face;
        // A class the family lacks takes the regular face, else the first face listed.
        const std::string fallback = chosen[0].empty() ? faces.front() : chosen[0];
        for (int i = 0; i < 4; ++i) {
            _fonts[i] = UIFont::fontWithName(chosen[i].empty() ? fallback : chosen[i], fontSize);
        }
    }
    // Reached with an empty slot when the family has no faces or its regular font could not be
    // made. A weight found in the name takes precedence over the requested style for the main
    // font. The four slots still get plain system fonts, with bold italic sharing the italic one,
    // so drawTextWithStyle can show another weight than drawText.
    if (!_fonts[0]) {
        const double weight = SystemWeight(family);
        UIFontPtr system;
        if (!std::isnan(weight))
            system = UIFont::systemFontOfSize(fontSize, weight);
        else if (_style >= 2)
            system = UIFont::italicSystemFontOfSize(fontSize);
        else if (_style == 1)
            system = UIFont::boldSystemFontOfSize(fontSize);
        else
            system = UIFont::systemFontOfSize(fontSize);
        _fonts[0] = UIFont::systemFontOfSize(fontSize);
        _fonts[1] = UIFont::boldSystemFontOfSize(fontSize);
        _fonts[2] = _fonts[3] = UIFont::italicSystemFontOfSize(fontSize);
        _font = system;
    } else {
        _font = _fonts[_style];
    }
    _paragraphStyle = std::make_shared<NSParagraphStyle>();
    _paragraphStyle->alignment = static_cast<NSTextAlignment>(std::clamp<int64_t>(alignment, 0, 2));
    _paragraphStyle->lineBreakMode = NSLineBreakByClipping;
    _graphTextColor = UIHelpers::GetColor(_textColor, 1.0f, 0.5f);
    // The three attribute sets copy the font, colour and paragraph pointers, so they have to be
    // built after all of these are settled. Replacing one of those members later would not reach
    // them.
    _textAttributes = {_font, _textColor, _paragraphStyle};
    _shadowTextAttributes = {_font, _shadowTextColor, _paragraphStyle};
    _graphTextAttributes = {_font, _graphTextColor, _paragraphStyle};
}

void UIStyle::drawBackground(CGRect rect) const {
    CGContextRef c = UIGraphicsGetCurrentContext();
    // Past this test at least one of fill and frame is wanted, which is why the last choice of
    // path mode below can be the stroke without a further check.
    if (c == nullptr || (!_fillBackground && !_drawFrame)) return;
    if (_fillColor) CGContextSetFillColorWithColor(c, _fillColor->CGColor());
    if (_lineColor) CGContextSetStrokeColorWithColor(c, _lineColor->CGColor());
    CGContextSetLineWidth(c, _lineWidth);
    CGContextBeginPath(c);
    if (_roundRectRadius != 0) {
        // A stroke lies half on each side of its path. Moving the path in by half the line width
        // keeps the whole frame inside the rectangle: with a width of 2 the path runs 1 point in.
        CGContextAddRoundedRect(c, CGRectInset(rect, _lineWidth / 2.0, _lineWidth / 2.0), _roundRectRadius);
    } else {
        CGContextAddRect(c, rect);
    }
    CGContextDrawPath(
        c, _fillBackground && _drawFrame ? kCGPathFillStroke : (_fillBackground ? kCGPathFill : kCGPathStroke));
}

CGRect UIStyle::innerRect(CGRect rect) const {
    // Keeps text clear of the frame and the corner curve. Line width 1 and radius 3 give an inset
    // of 2, so a 100 by 20 box leaves 96 by 16 for text. Dividing by 2.0 keeps the half point of
    // an odd sum.
    const double inset = (_lineWidth + _roundRectRadius) / 2.0;
    return CGRectInset(rect, inset, inset);
}

void UIStyle::drawCentredText(const std::string& text, CGRect inner, const NSStringAttributes& attributes) const {
    const double height =
        NSStringDrawing::boundingRectWithSize(
            text, inner.size, NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingTruncatesLastVisibleLine,
            _textAttributes)
            .size.height;
    // The paragraph style handles horizontal placement, so just the height has to be worked out:
    // text 12 high in an inner box 16 high starting at 2 is drawn from 4.
    const double y = inner.origin.y + (inner.size.height - height) / 2.0;
    if (_drawShadowText) {
        // The shadow copies the attributes passed in, so a reduced font applies to it as well, and
        // it is drawn first so that the letters cover it. It sits 1 point right and 1 down.
        NSStringAttributes shadow = attributes;
        shadow.foregroundColor = _shadowTextColor;
        NSStringDrawing::drawInRect(text, CGRectMake(inner.origin.x + 1, y + 1, inner.size.width, height), shadow);
    }
    NSStringDrawing::drawInRect(text, CGRectMake(inner.origin.x, y, inner.size.width, height), attributes);
}

void UIStyle::drawText(const std::string& text, CGRect rect) const { drawText(text, "", rect, false); }

void UIStyle::drawText(const std::string& text, CGRect rect, bool transparentBackground) const {
    drawText(text, "", rect, transparentBackground);
}

void UIStyle::drawText(const std::string& text, const std::string& shortText, CGRect rect,
                       bool transparentBackground) const {
    // Comes before the test for empty text, so an empty string still paints the box; the tempo
    // control relies on this while its typing field is open.
    if (!transparentBackground) drawBackground(rect);
    if (text.empty()) return;
    const CGRect inner = innerRect(rect);
    if (text[0] == '&') {
        // The symbol's box follows the font and not the rectangle: a line height of 20 gives 18
        // high and 16 wide, centred. Without a font 12 stands in, giving 10 by 8.
        const double h = (_font ? _font->lineHeight() : 12.0) - 2.0;
        const double w = h - 2.0;
        const CGRect box = CGRectMake(CGRectGetMidX(rect) - w / 2.0, CGRectGetMidY(rect) - h / 2.0, w, h);
        UIHelpers::drawSymbol(box, text, _textColor, _lineColor, _symbolLineWidth);
        return;
    }
    // The full text is measured at its normal size, before any shrinking. A short text is
    // therefore preferred to a smaller font, and shrinking then applies to whichever text was
    // chosen.
    const bool useShort =
        !shortText.empty() && NSStringDrawing::sizeWithAttributes(text, _textAttributes).width >= inner.size.width;
    const std::string& shown = useShort ? shortText : text;
    drawCentredText(shown, inner, fittingAttributes(shown, inner.size.width));
}

NSStringAttributes UIStyle::fittingAttributes(const std::string& text, double width) const {
    // A line a little wider than its place is set in a smaller size rather than cut at the edge;
    // far too wide a line keeps the smallest size that still reads, and is cut.
    constexpr double kSmallest = 0.7;
    if (!_font || text.find('\n') != std::string::npos) return _textAttributes;
    const double needed = NSStringDrawing::sizeWithAttributes(text, _textAttributes).width;
    if (needed <= width || needed <= 0 || width <= 0) return _textAttributes;
    NSStringAttributes fitted = _textAttributes;
    // Sizes go down to the next half point, so rounding never makes the line wider again. At 12
    // points, a line needing 100 in a width of 80 gets 12 x 0.8 = 9.6, hence 9.5; in a width of 50
    // the limit of 0.7 gives 8.4, hence 8.
    fitted.font = _font->fontWithSize(std::floor(_font->pointSize() * std::max(kSmallest, width / needed) * 2) / 2);
    return fitted;
}

void UIStyle::drawText(const std::string& text, CGRect rect, const UIColorPtr& textColor) const {
    // A symbol keeps the style's own colours here; the given text colour is used for ordinary text
    // alone. That text also stays at full size, without the fitting step.
    if (text.empty() || text[0] == '&') return drawText(text, "", rect, true);
    NSStringAttributes attributes = _textAttributes;
    if (textColor) attributes.foregroundColor = textColor;
    drawCentredText(text, innerRect(rect), attributes);
}

void UIStyle::drawTextWithStyle(const std::string& text, CGRect rect, int style) const {
    drawBackground(rect);
    if (text.empty()) return;
    const CGRect inner = innerRect(rect);
    if (text[0] == '&') {
        UIHelpers::drawSymbol(inner, text, _lineColor, _textColor, _symbolLineWidth);
        return;
    }
    NSStringAttributes attributes = _textAttributes;
    // The mask keeps the index within the four slots by wrapping, so 4 means regular again. An
    // empty slot leaves the main font in place.
    if (_fonts[style & 3]) attributes.font = _fonts[style & 3];
    drawCentredText(text, inner, attributes);
}

void UIStyle::drawGraph(const float* data, CGRect rect, float minValue, float maxValue, float axisValue,
                        const std::string& graphText) const {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr) return;
    CGContextSetShouldAntialias(c, true);
    drawBackground(rect);
    const CGRect g = CGRectInset(rect, 2.0 * _lineWidth, 2.0 * _lineWidth);
    // One column per whole point plus one: a box 100 wide with line width 1 leaves 96, so data
    // must hold 97 pairs. A caller that fills the array has to use the same sum.
    UIHelpers::drawGraphColumns(data, static_cast<int>(g.size.width) + 1, true, g, minValue, maxValue, axisValue,
                                _graphLineColor, _graphFillColor, 2.0);
    if (!graphText.empty()) drawGraphText(graphText, g);
    CGContextSetShouldAntialias(c, false);
}

void UIStyle::drawGraphText(const std::string& text, CGRect g) const {
    // The caption stands on a plate of the box's colour over the curve, so that neither the
    // curve's line nor its fill runs through it, in a colour that stands out from the plate.
    const CGSize size = NSStringDrawing::sizeWithAttributes(text, _graphTextAttributes);
    const double w = std::min(size.width, g.size.width);
    const NSTextAlignment alignment = _paragraphStyle ? _paragraphStyle->alignment : NSTextAlignmentLeft;
    // The text itself is drawn across the whole graph by its paragraph alignment, so the plate
    // must repeat that alignment to land behind it. Centred text 40 wide in a graph from 2 to 98
    // starts at 30, and its plate runs from 28 to 72.
    const double x = alignment == NSTextAlignmentCenter  ? CGRectGetMidX(g) - w / 2
                     : alignment == NSTextAlignmentRight ? CGRectGetMaxX(g) - w
                                                         : g.origin.x;
    NSStringAttributes attributes = _graphTextAttributes;
    if (_fillColor && _fillBackground) {
        double r = 0, gr = 0, b = 0, a = 0;
        _fillColor->getRed(&r, &gr, &b, &a);
        // Brightness is weighted by channel, green counting most: pure green gives 0.587 and
        // counts as light, so black is offered as the contrasting colour, while pure red gives
        // 0.299 and gets white.
        const bool light = 0.299 * r + 0.587 * gr + 0.114 * b > 0.5;
        UIHelpers::drawRectangle(CGRectMake(x - 2, g.origin.y, w + 4, std::min(size.height, g.size.height)), 2,
                                 _fillColor);
        attributes.foregroundColor =
            UIHelpers::ReadableColor(_textColor, _fillColor, light ? UIColor::blackColor() : UIColor::whiteColor());
    }
    NSStringDrawing::drawInRect(text, g, attributes);
}

void UIStyle::drawLineFromPoint(CGPoint from, CGPoint to) const {
    UIHelpers::drawLineFrom(from, to, _lineColor, _lineWidth);
}
