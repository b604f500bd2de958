// The toolbox the controls share: tap, drag and long-press thresholds, menu placement, colour
// scaling, font lookup in a family, scaled images, text split into lines, and drawing primitives on
// the current context (rectangles, arrow symbols, scrollbars, value graphs, markers, lines).
#include "ui/framework/UIHelpers.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/foundation/PlatformEnvironment.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UIGraphics.h"

namespace {

// These helpers keep no state: they judge gestures from times and distances, work out rectangles
// for menus and scrollbars, and draw on the graphics context that is current. Placement comes back
// as plain geometry; a scrollbar's handle, for instance, is computed by one call and passed to
// another to be drawn. The drawing functions fetch the context themselves and paint nothing
// without one. Value graphs run from background to columns to curve, with values mapped to y by
// one linear transform. A null colour mostly leaves the context's current one in use, so earlier
// drawing can affect later drawing.
constexpr double kClickTime = 0.3;
constexpr double kLongPressTime = 0.5;
// Compared with a strict less-than, so a movement of exactly 2 points already rules out a click
// and a long press.
constexpr float kStillDistance = 2.0f;

float Distance(CGPoint a, CGPoint b) {
    const float dx = static_cast<float>(b.x - a.x), dy = static_cast<float>(b.y - a.y);
    return std::sqrt(dx * dx + dy * dy);
}

std::string Lower(std::string s) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The search is case-sensitive, so the name must have gone through Lower and the part must be
// written in lower case.
bool Has(const std::string& lowerName, const char* part) { return lowerName.find(part) != std::string::npos; }

// Where a menu of that extent starts along one side of the screen, at the place asked for where
// it lies inside the margins, else pushed in from the edge it would cross; one too long for the
// margins starts at the near margin, or at the screen's edge where it fills the screen.
float Inside(float start, float extent, float screen) {
    const float margin = UIHelpers::kScreenMargin;
    // On a 320-point screen with a margin of 10, an extent of 305 starts at 10, one of 316 at 4
    // and one of 330 at 0.
    if (extent > screen - 2.0f * margin) return std::max(0.0f, std::min(margin, screen - extent));
    // The test above ensures that the upper bound is not below the lower one, which std::clamp
    // requires.
    return std::clamp(start, margin, screen - margin - extent);
}

// Style 1 ignores the slant and style 2 ignores the weight, so a "BoldItalic" face matches 1, 2
// and 3. With several matches, the order of names in the family decides which face FindFont
// returns.
bool MatchesStyle(const std::string& name, int style) {
    const std::string n = Lower(name);
    const bool bold = Has(n, "bold"), slanted = Has(n, "italic") || Has(n, "oblique");
    switch (style) {
        case 0: return !bold && !slanted;
        case 1: return bold;
        case 2: return slanted;
        case 3: return bold && slanted;
        default: return false;
    }
}

// Only builds the path; the caller fills or strokes it afterwards. Beginning a new path discards
// whatever path the context still held.
void AddRectPath(CGContextRef c, CGRect rect, int radius) {
    CGContextBeginPath(c);
    if (radius == 0) {
        CGContextAddRect(c, rect);
    } else {
        CGContextAddRoundedRect(c, rect, radius);
    }
}

}  // namespace

// The start time must come from CACurrentMediaTime, since it is subtracted from that clock.
// Movement plays no part in this form.
bool UIHelpers::IsClick(double startTime) { return CACurrentMediaTime() - startTime < kClickTime; }

bool UIHelpers::IsClick(double duration, CGPoint initialPosition, CGPoint finalPosition) {
    return duration < kClickTime && Distance(initialPosition, finalPosition) < kStillDistance;
}

bool UIHelpers::IsDoubleClick(double previousTapTime) {
    const double elapsed = CACurrentMediaTime() - previousTapTime;
    // The lower bound keeps two events almost at the same moment from counting as a pair: 0.05
    // seconds fails, 0.3 passes and 0.6 fails. Both limits themselves pass.
    return elapsed >= 0.1 && elapsed <= 0.5;
}

bool UIHelpers::IsDragging(double startTime) {
    // A start time of 0 or less never counts as a drag. Without that test, a start of 0 would make
    // the whole clock reading look like elapsed time.
    return startTime > 0.0 && CACurrentMediaTime() - startTime >= kLongPressTime;
}

bool UIHelpers::IsLongPress(double duration, CGPoint initialPosition, CGPoint finalPosition) {
    // The duration limit is inclusive, so exactly 0.5 seconds is long enough, while the distance
    // is limited as for a click.
    return duration >= kLongPressTime && Distance(initialPosition, finalPosition) < kStillDistance;
}

namespace {

// Perceived brightness, 0 to 1.
double Brightness(const UIColor& color) {
    double r = 0, g = 0, b = 0, a = 0;
    color.getRed(&r, &g, &b, &a);
    // The weights add up to 1, with green counting most: pure green gives 0.587 and pure blue
    // 0.114. Alpha is read but does not enter the result.
    return 0.299 * r + 0.587 * g + 0.114 * b;
}

}  // namespace

UIColorPtr UIHelpers::ReadableColor(const UIColorPtr& text, const UIColorPtr& surface, const UIColorPtr& other) {
    constexpr double kLeast = 0.3;  // the brightness step below which a text blurs into its surface
    if (!text) return other;
    // With no surface there is nothing to compare against, and with no alternative there is
    // nothing to switch to.
    if (!surface || !other) return text;
    const double back = Brightness(*surface);
    if (std::fabs(Brightness(*text) - back) >= kLeast) return text;
    // The other colour wins only if it stands out strictly more. On a surface of 0.5, a text of
    // 0.6 gives way to one of 0.0 (steps of 0.1 and 0.5), but stays if the other is 0.45.
    return std::fabs(Brightness(*other) - back) > std::fabs(Brightness(*text) - back) ? other : text;
}

UIColorPtr UIHelpers::GetColor(const UIColorPtr& color, float intensity, float alpha) {
    double r = 0.0, g = 0.0, b = 0.0, a = 1.0;
    if (color) color->getRed(&r, &g, &b, &a);
    return UIColor::colorWithRed(r * intensity, g * intensity, b * intensity, a * alpha);
}

// Tries below, above and then beside, returning the first place that fits. On a 320 x 480 screen,
// a control at (250, 100) of 60 x 30 with a menu of 150 x 200 gets (160, 132, 150, 200): left
// alignment would end at 400, past 310, so the right edges are aligned, and 132 + 200 stays within
// 470.
CGRect UIHelpers::getPopupMenuRectForControl(CGRect control, CGSize menuSize, CGSize screenSize) {
    const float x = static_cast<float>(control.origin.x), y = static_cast<float>(control.origin.y);
    const float w = static_cast<float>(control.size.width), h = static_cast<float>(control.size.height);
    const float mh = static_cast<float>(menuSize.height);
    const float sw = static_cast<float>(screenSize.width), sh = static_cast<float>(screenSize.height);
    // The screen limit is applied last, so it wins over the control's width; the inner maximum
    // keeps the limit from going negative on a very narrow screen.
    const float width =
        std::min(std::max(static_cast<float>(menuSize.width), w), std::max(sw - 2.0f * kScreenMargin, 0.0f));
    // Left edges are aligned if the menu then fits, otherwise right edges; Inside corrects the
    // result when neither alignment stays within the margins.
    const float alignedLeft = Inside(x + width <= sw - kScreenMargin ? x : x + w - width, width, sw);
    const float below = y + h + 2.0f;
    if (below + mh <= sh - kScreenMargin) return CGRectMake(alignedLeft, below, width, mh);
    const float above = y - 2.0f - mh;
    if (above >= kScreenMargin) return CGRectMake(alignedLeft, above, width, mh);
    // Beside it: on the right, else on the left, where the menu has room; where neither side has,
    // on the side with more, pushed in over the control as far as the window's edge needs.
    const float right = x + w + 2.0f, left = x - 2.0f - width;
    float side = right;
    if (right + width > sw - kScreenMargin) {
        const bool leftFits = left >= kScreenMargin;
        // Compares the free width left of the control, x - 10, with the free width to its right.
        // On a tie the menu stays on the right.
        side = leftFits || x - kScreenMargin > sw - kScreenMargin - (x + w) ? left : right;
    }
    // Tops are aligned unless the menu would reach the bottom margin, in which case it moves up to
    // end there. For a tall menu that can give a start above the top margin, which Inside then
    // corrects; the height itself is never reduced.
    const float top = y + mh < sh - kScreenMargin ? y : sh - kScreenMargin - mh;
    return CGRectMake(Inside(side, width, sw), Inside(top, mh, sh), width, mh);
}

CGRect UIHelpers::getPopupSubMenuRectForMenu(CGRect row, CGSize menuSize, CGSize screenSize) {
    const double mw = menuSize.width, mh = menuSize.height;
    // A row at x 20, 150 wide and 30 high, puts the submenu at 140. If the submenu is 200 wide on
    // a 320-point screen it would end at 340, so the next line moves it to 110.
    double left = row.origin.x + row.size.width - row.size.height;
    if (!(left + mw < screenSize.width - kScreenMargin)) left = screenSize.width - kScreenMargin - mw;
    double top = row.origin.y;
    if (!(top + mh < screenSize.height - kScreenMargin)) top = screenSize.height - kScreenMargin - mh;
    // Moving back from the far edge can push a large submenu past the near one, so both starts go
    // through Inside. The size is returned as it was given.
    return CGRectMake(Inside(static_cast<float>(left), static_cast<float>(mw), static_cast<float>(screenSize.width)),
                      Inside(static_cast<float>(top), static_cast<float>(mh), static_cast<float>(screenSize.height)),
                      mw, mh);
}

UIImagePtr UIHelpers::getScaledImage(const UIImagePtr& image, CGSize size) {
    if (!image) return nullptr;
    // The new image keeps the source's scale, so a size in points yields the matching pixel
    // density, and the non-opaque context preserves transparency.
    UIGraphicsBeginImageContextWithOptions(size, false, image->scale());
    CGContextRef c = UIGraphicsGetCurrentContext();
    CGContextSetInterpolationQuality(c, kCGInterpolationHigh);
    CGContextSetShouldAntialias(c, true);
    image->drawInRect(CGRectMake(0, 0, size.width, size.height));
    // The image must be taken before the context ends, and the context must be ended so that the
    // previous one becomes current again for the caller.
    UIImagePtr scaled = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return scaled;
}

UIFontPtr UIHelpers::FindFont(const UIFontPtr& font, int style) {
    if (!font) return nullptr;
    for (const std::string& name : UIFont::fontNamesForFamilyName(font->familyName())) {
        if (MatchesStyle(name, style)) {
            // A matching name that yields no font does not end the search; the next matching face
            // is tried.
            if (UIFontPtr found = UIFont::fontWithName(name, font->pointSize())) return found;
        }
    }
    return font;
}

// Unlike FindFont, this returns null when the family has no bold name, so the caller has to handle
// that case. The first name containing "bold" is used, even if it is also italic.
UIFontPtr UIHelpers::FindBoldFontFromFont(const UIFontPtr& font) {
    if (!font) return nullptr;
    for (const std::string& name : UIFont::fontNamesForFamilyName(font->familyName())) {
        if (Has(Lower(name), "bold")) return UIFont::fontWithName(name, font->pointSize());
    }
    return nullptr;
}

std::vector<std::string> UIHelpers::SeparateTextIntoLines(const std::string& input,
                                                          const NSStringAttributes& attributes, int lineHeight,
                                                          int lineWidth) {
    std::vector<std::string> lines;
    // Text beyond the first 4095 bytes is dropped, which bounds the measuring work.
    const std::string text = input.substr(0, 4095);
    if (text.empty()) return lines;
    const CGSize bound = CGSizeMake(lineWidth, lineHeight);
    auto width = [&](const std::string& s) {
        return NSStringDrawing::boundingRectWithSize(s, bound, NSStringDrawingUsesFontLeading, attributes).size.width;
    };
    const double space = width(" ");
    // lineStart and wordStart are offsets of the current line and the current word; running is the
    // width of the words already placed on the line, each with one space after it.
    size_t lineStart = 0, wordStart = 0;
    double running = 0.0;
    // The word from wordStart to end stays on the line or, when it does not fit and is not the
    // line's first, starts the next one.
    auto placeWord = [&](size_t end) {
        // Consecutive spaces, or a break straight after a space, leave an empty word with nothing
        // to measure.
        if (end <= wordStart) return;
        const double w = width(text.substr(wordStart, end - wordStart));
        // With a width of 100, a space of 5 and words of 40, 50 and 30, the first two fit (45 + 50
        // = 95), making running 100; the third would reach 130 and starts a new line. The second
        // condition keeps an overlong first word in place and keeps the length computed below from
        // going negative.
        if (running + w > lineWidth && wordStart > lineStart) {
            // The line ends one character before the word, which leaves out the space that
            // separated them.
            lines.push_back(text.substr(lineStart, wordStart - 1 - lineStart));
            lineStart = wordStart;
            running = w + space;
        } else {
            running += w + space;
        }
    };
    size_t i = 0;
    while (i < text.size()) {
        // Length of the break at this position, 0 if there is none. A carriage return counts only
        // together with a following line feed, and the pair makes one break.
        size_t breakLength = 0;
        if (text[i] == '\n')
            breakLength = 1;
        else if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            breakLength = 2;
        else if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n')
            breakLength = 2;
        if (breakLength > 0 || text[i] == ' ') {
            // The last word before a break is measured like any other, so that it cannot run
            // past the width.
            placeWord(i);
        }
        if (breakLength > 0) {
            // Runs after placeWord because that may have moved lineStart to the last word. The
            // break characters are left out, and two breaks in a row give an empty line.
            lines.push_back(text.substr(lineStart, i - lineStart));
            i += breakLength;
            lineStart = wordStart = i;
            running = 0.0;
            continue;
        }
        // Changed only after placeWord, which still needs the old start to measure the word that
        // ends here.
        if (text[i] == ' ') wordStart = i + 1;
        ++i;
    }
    placeWord(text.size());
    // Whatever follows the last break becomes the final line, even if empty: "a" followed by a
    // line feed gives "a" and "".
    lines.push_back(text.substr(lineStart));
    return lines;
}

CGRect UIHelpers::getScrollbarHandle(CGRect scrollbar, int totalSize, int visibleSize, int position,
                                     int minimumHandleSize) {
    const CGRect inner = CGRectInset(scrollbar, 1, 1);
    // When everything is visible the handle fills the track. This also catches a total of 0 with a
    // visible size of 0, which would otherwise be a divisor below.
    if (visibleSize >= totalSize) return inner;
    // For a bar 102 high, the inner track is 100; with 400 in total and 100 visible the handle is
    // 25, unless the minimum is larger.
    const int handle = std::max(minimumHandleSize, static_cast<int>(inner.size.height * visibleSize / totalSize));
    const float travel = static_cast<float>(inner.size.height) - static_cast<float>(handle);
    // Content units per point of handle movement. In the same example, 300 hidden units over 75
    // points give 4, so position 200 moves the handle by 50 and the last position, 300, by the
    // full 75. The position is not clamped here.
    const float ratio = static_cast<float>(totalSize - visibleSize) / travel;
    const double x = scrollbar.origin.x, y = scrollbar.origin.y, w = scrollbar.size.width;
    const int left = static_cast<int>(x + 1);
    // A handle as tall as the track cannot move: it stays at the top.
    const double offset = travel > 0.0f ? position / ratio : 0.0;
    // Both side edges are truncated to whole points before the width is taken from them, so the
    // handle has whole-point sides.
    return CGRectMake(left, static_cast<int>(y + 1 + offset), static_cast<int>(x + w - 1) - left, handle);
}

void UIHelpers::drawScrollbar(CGRect scrollbar, CGRect handle, const UIColorPtr& backColor,
                              const UIColorPtr& handleBackColor, const UIColorPtr& handleFrameColor, int lineWidth,
                              int roundRectRadius) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr) return;
    if (backColor) CGContextSetFillColorWithColor(c, backColor->CGColor());
    // The track is painted first because the handle lies on top of it.
    CGContextFillRect(c, scrollbar);
    const CGRect inner = CGRectInset(handle, lineWidth / 2.0, lineWidth / 2.0);
    if (handleBackColor) CGContextSetFillColorWithColor(c, handleBackColor->CGColor());
    // Two corners of the radius need twice that length on each side. With a radius of 4, a handle
    // whose inner height is 7 is drawn with square corners instead.
    if (roundRectRadius == 0 || inner.size.width < 2.0 * roundRectRadius || inner.size.height < 2.0 * roundRectRadius) {
        CGContextFillRect(c, handle);
        if (handleFrameColor) {
            CGContextSetStrokeColorWithColor(c, handleFrameColor->CGColor());
            CGContextStrokeRect(c, inner);
        }
        return;
    }
    AddRectPath(c, inner, roundRectRadius);
    CGContextFillPath(c);
    if (handleFrameColor) {
        CGContextSetStrokeColorWithColor(c, handleFrameColor->CGColor());
        // Filling consumed the path, so the outline has to build it again.
        AddRectPath(c, inner, roundRectRadius);
        CGContextStrokePath(c);
    }
}

void UIHelpers::drawSymbol(CGRect rect, const std::string& symbolType, const UIColorPtr& fillColor,
                           const UIColorPtr& frameColor, int lineWidth) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr) return;
    if (frameColor) CGContextSetStrokeColorWithColor(c, frameColor->CGColor());
    if (fillColor) CGContextSetFillColorWithColor(c, fillColor->CGColor());
    CGContextSetLineWidth(c, lineWidth);
    const double l = CGRectGetMinX(rect), r = CGRectGetMaxX(rect), t = CGRectGetMinY(rect), b = CGRectGetMaxY(rect);
    const double cx = CGRectGetMidX(rect), my = CGRectGetMidY(rect);
    struct SShape {
        const char* name;
        bool filled;
        CGPoint p[3];
    };
    // The middle point of each entry is the arrow's tip. Since y grows downwards, t is the upper
    // edge, and "&^" runs from bottom left to top centre to bottom right.
    const SShape shapes[] = {
        {"&^", false, {{l, b}, {cx, t}, {r, b}}},  {"&v", false, {{l, t}, {cx, b}, {r, t}}},
        {"&fv|", true, {{l, t}, {cx, b}, {r, t}}}, {"&<", false, {{r, t}, {l, my}, {r, b}}},
        {"&<|", true, {{r, t}, {l, my}, {r, b}}},  {"&>", false, {{l, t}, {r, my}, {l, b}}},
        {"&|>", true, {{l, t}, {r, my}, {l, b}}},
    };
    for (const SShape& s : shapes) {
        if (symbolType != s.name) continue;
        CGContextBeginPath(c);
        CGContextMoveToPoint(c, s.p[0].x, s.p[0].y);
        CGContextAddLineToPoint(c, s.p[1].x, s.p[1].y);
        CGContextAddLineToPoint(c, s.p[2].x, s.p[2].y);
        if (s.filled) {
            // Closing adds the third side, so filled symbols are outlined triangles, while the
            // others stay open arrows of two strokes.
            CGContextClosePath(c);
            CGContextDrawPath(c, kCGPathFillStroke);
        } else {
            CGContextStrokePath(c);
        }
        return;
    }
}

void UIHelpers::drawRectangle(CGRect rect, int radius, const UIColorPtr& fillColor) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr) return;
    if (fillColor) CGContextSetFillColorWithColor(c, fillColor->CGColor());
    AddRectPath(c, rect, radius);
    // With a null fill colour this uses the fill colour already set in the context.
    CGContextFillPath(c);
}

void UIHelpers::drawRectangle(CGRect rect, int radius, const UIColorPtr& frameColor, int lineWidth) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr) return;
    if (frameColor) CGContextSetStrokeColorWithColor(c, frameColor->CGColor());
    CGContextSetLineWidth(c, lineWidth);
    // A stroke is centred on its path. With a line width of 2, a rounded frame is moved in by 1
    // and paints just up to the rectangle's edge; a square one follows the edge and extends 1
    // point beyond it.
    AddRectPath(c, radius == 0 ? rect : CGRectInset(rect, lineWidth / 2.0, lineWidth / 2.0), radius);
    CGContextStrokePath(c);
}

void UIHelpers::drawRectangle(CGRect rect, int radius, const UIColorPtr& fillColor, const UIColorPtr& frameColor,
                              int lineWidth) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr) return;
    if (fillColor) CGContextSetFillColorWithColor(c, fillColor->CGColor());
    if (frameColor) CGContextSetStrokeColorWithColor(c, frameColor->CGColor());
    CGContextSetLineWidth(c, lineWidth);
    AddRectPath(c, radius == 0 ? rect : CGRectInset(rect, lineWidth / 2.0, lineWidth / 2.0), radius);
    // Fill and outline are painted in one operation because painting consumes the path.
    CGContextDrawPath(c, kCGPathFillStroke);
}

void UIHelpers::drawGraph(const float* data, CGRect rect, float minValue, float maxValue, float axisValue,
                          const UIColorPtr& fillColor, const UIColorPtr& frameColor, int lineWidth,
                          const UIColorPtr& graphLineColor, const UIColorPtr& graphFillColor, int roundRectRadius,
                          bool fillBackground, bool drawFrame, bool dataContainsMinMax) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr) return;
    // A part is drawn only if it has both its colour and its flag, so a null colour here switches
    // the part off rather than using the context's colour.
    const bool fill = fillColor && fillBackground, frame = frameColor && drawFrame;
    CGContextSetLineWidth(c, lineWidth);
    CGContextSetShouldAntialias(c, true);
    if (fill) CGContextSetFillColorWithColor(c, fillColor->CGColor());
    if (frame) CGContextSetStrokeColorWithColor(c, frameColor->CGColor());
    if (fill || frame) {
        AddRectPath(c, roundRectRadius == 0 ? rect : CGRectInset(rect, 1, 1), roundRectRadius);
        CGContextDrawPath(c, fill && frame ? kCGPathFillStroke : (fill ? kCGPathFill : kCGPathStroke));
    }
    if (data != nullptr) {
        // Four points are left free on each side, so a rectangle 108 wide shows 100 columns. The
        // data must hold at least that many values, or 200 in min-max form.
        const CGRect g = CGRectInset(rect, 4, 4);
        drawGraphColumns(data, static_cast<int>(g.size.width), dataContainsMinMax, g, minValue, maxValue, axisValue,
                         graphFillColor, graphLineColor, lineWidth);
    }
    // Antialiasing is left off whatever it was before, so later drawing that wants it must switch
    // it on.
    CGContextSetShouldAntialias(c, false);
}

void UIHelpers::drawGraphColumns(const float* data, int columns, bool dataContainsMinMax, CGRect graph, float minValue,
                                 float maxValue, float axisValue, const UIColorPtr& columnColor,
                                 const UIColorPtr& curveColor, double curveWidth) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr || data == nullptr || columns < 1) return;
    const float top = static_cast<float>(graph.origin.y),
                bottom = static_cast<float>(graph.origin.y + graph.size.height);
    // The target range runs from bottom to top because y grows downwards. For values 0 to 1
    // between y 104 and 4, 0.25 lands at 79.
    auto yOf = [&](float v) { return UIHelpers::transformCoordinateFloat(v, minValue, maxValue, bottom, top); };
    const float axis = yOf(axisValue);
    const int x0 = static_cast<int>(graph.origin.x);
    std::vector<CGPoint> curve(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i) {
        // Min-max data is stored in pairs and the second of each is read. The clamp keeps columns
        // inside the graph and requires minValue not to exceed maxValue.
        const float v = std::clamp(data[dataContainsMinMax ? 2 * i + 1 : i], minValue, maxValue);
        curve[static_cast<size_t>(i)] = CGPointMake(x0 + i, yOf(v));
    }
    if (columnColor) CGContextSetStrokeColorWithColor(c, columnColor->CGColor());
    CGContextSetLineWidth(c, 1.0);
    CGContextBeginPath(c);
    for (const CGPoint& p : curve) {
        // Each column is a one-point-wide line from the axis to its value, so values below the
        // axis hang downwards.
        CGContextMoveToPoint(c, p.x, axis);
        CGContextAddLineToPoint(c, p.x, p.y);
    }
    CGContextStrokePath(c);
    // The curve reuses the computed points and comes last so that it lies over the columns. Its
    // width is truncated to a whole number: 1.5 becomes 1.
    drawLines(curve.data(), columns, curveColor, static_cast<int>(curveWidth));
}

CGRect UIHelpers::drawShapeAroundPoint(int index, const float* data, int dataLength, CGRect graphRect, float minValue,
                                       float maxValue, float shapeRadius, int shapeType, const UIColorPtr& backColor,
                                       const UIColorPtr& frameColor, float lineWidth) {
    // A marker on a value the data does not hold is not drawn (a length of 0 means unknown).
    if (data == nullptr || index < 0 || (dataLength > 0 && index >= dataLength)) return CGRectZero;
    CGContextRef c = UIGraphicsGetCurrentContext();
    const float top = static_cast<float>(graphRect.origin.y);
    const float bottom = static_cast<float>(graphRect.origin.y + graphRect.size.height);
    // The value is read one per index and not clamped, so a value outside the range puts the
    // marker outside the graph.
    const float y = UIHelpers::transformCoordinateFloat(data[index], minValue, maxValue, bottom, top);
    // One index is one point across, as in drawGraphColumns; the marker sits on the curve only if
    // given the same inner rectangle, not the outer one passed to drawGraph.
    const CGRect marker =
        CGRectMake(graphRect.origin.x + index - shapeRadius, y - shapeRadius, 2 * shapeRadius, 2 * shapeRadius);
    // The rectangle depends only on the arguments, so it is returned even when nothing can be
    // drawn.
    if (c == nullptr) return marker;
    CGContextSetShouldAntialias(c, true);
    if (backColor) CGContextSetFillColorWithColor(c, backColor->CGColor());
    if (shapeType != 0)
        CGContextFillEllipseInRect(c, marker);
    else
        CGContextFillRect(c, marker);
    if (frameColor) CGContextSetStrokeColorWithColor(c, frameColor->CGColor());
    CGContextSetLineWidth(c, lineWidth);
    const CGRect inset = CGRectInset(marker, lineWidth / 2.0, lineWidth / 2.0);
    if (shapeType != 0)
        CGContextStrokeEllipseInRect(c, inset);
    else
        CGContextStrokeRect(c, inset);
    return marker;
}

void UIHelpers::draw3DGraph(const float* data, const C3DTransform& t, float zValue, int lineWidth,
                            const UIColorPtr& graphLineColor, const UIColorPtr& graphFillColor) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    const int n = static_cast<int>(t.fSamples);
    if (c == nullptr || data == nullptr || n < 1) return;
    // Spreads a fractional sample count over whole points: 10.5 samples give 10 points, each 1.05
    // samples apart.
    const float step = t.fSamples / n;
    std::vector<CGPoint> top(static_cast<size_t>(n));
    CGContextSetShouldAntialias(c, true);
    if (graphFillColor) CGContextSetStrokeColorWithColor(c, graphFillColor->CGColor());
    CGContextSetLineWidth(c, 1.0);
    CGContextBeginPath(c);
    for (int i = 0; i < n; ++i) {
        const float x = t.iOriginX + step * i * t.fStepX + zValue * t.fDepthX;
        // With iOriginY 200, fStepY 1, fSamples 50 and no depth, the baseline starts at 150 and
        // has reached 160 by the tenth step. Depth shifts the whole graph without changing its
        // shape.
        const float base = t.iOriginY - t.fStepY * (t.fSamples - step * i) - zValue * t.fDepthY;
        // Reads the first value of each pair, so the data must be interleaved in twos. Subtracting
        // makes positive values rise for a positive scale; nothing is clamped.
        const float y = base - data[2 * i] * t.fScale;
        CGContextMoveToPoint(c, x, base);
        CGContextAddLineToPoint(c, x, y);
        top[static_cast<size_t>(i)] = CGPointMake(x, y);
    }
    CGContextStrokePath(c);
    drawLines(top.data(), n, graphLineColor, lineWidth);
    CGContextSetShouldAntialias(c, false);
}

void UIHelpers::drawLineFrom(CGPoint from, CGPoint to, const UIColorPtr& lineColor, int lineWidth) {
    const CGPoint points[2] = {from, to};
    drawLines(points, 2, lineColor, lineWidth);
}

void UIHelpers::drawLines(const CGPoint* points, int numberOfPoints, const UIColorPtr& lineColor, int lineWidth) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    // The array must hold numberOfPoints entries; a single point gives a path without a segment.
    if (c == nullptr || points == nullptr || numberOfPoints < 1) return;
    if (lineColor) CGContextSetStrokeColorWithColor(c, lineColor->CGColor());
    CGContextSetLineWidth(c, lineWidth);
    CGContextBeginPath(c);
    CGContextMoveToPoint(c, points[0].x, points[0].y);
    for (int i = 1; i < numberOfPoints; ++i) CGContextAddLineToPoint(c, points[i].x, points[i].y);
    CGContextStrokePath(c);
}

CGRect UIHelpers::GetRect(double left, double top, double right, double bottom) {
    return CGRectMake(left, top, right - left, bottom - top);
}

int UIHelpers::transformCoordinate(float v, float from0, float from1, int to0, int to1) {
    // An empty source range maps everything to the start, never through a division by zero.
    if (from1 == from0) return to0;
    // Only the offset is truncated, towards zero: 5 in 0 to 10 gives 7 on a target of 0 to 15, and
    // 93 on one of 100 to 85. Values outside the source range map outside the target.
    return to0 + static_cast<int>((v - from0) * static_cast<float>(to1 - to0) / (from1 - from0));
}

float UIHelpers::transformCoordinateFloat(float v, float from0, float from1, float to0, float to1) {
    if (from1 == from0) return to0;
    return to0 + (v - from0) * (to1 - to0) / (from1 - from0);
}

std::string UIHelpers::getSharedDocumentsFolder() {
    return platform::GetFolder(platform::FolderKind::AppGroupContainer);
}
