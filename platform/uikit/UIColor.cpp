// A colour of red, green, blue and alpha, with the named colours the views use.
#include "platform/uikit/UIColor.h"

#include <algorithm>

#include "platform/uikit/UIGraphics.h"

namespace {
// Keeps a colour as four components held to 0 through 1 and hands it to the current drawing
// context. The named colours and the grey factory go through colorWithRed, which builds a new
// shared object on each call, and the constructor clamps there, so a red of 1.2 is stored as 1.0.
// The setters affect only the context that is current when they run.
double Clamp(double v) { return std::clamp(v, 0.0, 1.0); }
}  // namespace

UIColor::UIColor(double red, double green, double blue, double alpha)
    : m_Color{Clamp(red), Clamp(green), Clamp(blue), Clamp(alpha)} {}

UIColorPtr UIColor::colorWithRed(double red, double green, double blue, double alpha) {
    return std::make_shared<UIColor>(red, green, blue, alpha);
}
UIColorPtr UIColor::colorWithWhite(double white, double alpha) { return colorWithRed(white, white, white, alpha); }
UIColorPtr UIColor::blackColor() { return colorWithWhite(0.0, 1.0); }
UIColorPtr UIColor::whiteColor() { return colorWithWhite(1.0, 1.0); }
// Black with no alpha: giving it an alpha of 0.5 through colorWithAlphaComponent yields
// half-transparent black.
UIColorPtr UIColor::clearColor() { return colorWithWhite(0.0, 0.0); }
UIColorPtr UIColor::grayColor() { return colorWithWhite(0.5, 1.0); }
UIColorPtr UIColor::lightGrayColor() { return colorWithWhite(2.0 / 3.0, 1.0); }
UIColorPtr UIColor::darkGrayColor() { return colorWithWhite(1.0 / 3.0, 1.0); }
UIColorPtr UIColor::redColor() { return colorWithRed(1.0, 0.0, 0.0, 1.0); }
UIColorPtr UIColor::greenColor() { return colorWithRed(0.0, 1.0, 0.0, 1.0); }
UIColorPtr UIColor::blueColor() { return colorWithRed(0.0, 0.0, 1.0, 1.0); }
UIColorPtr UIColor::yellowColor() { return colorWithRed(1.0, 1.0, 0.0, 1.0); }
UIColorPtr UIColor::orangeColor() { return colorWithRed(1.0, 0.5, 0.0, 1.0); }

// A null pointer skips that component, so a caller may ask for just the ones it needs; the answer
// is true in every case.
bool UIColor::getRed(double* red, double* green, double* blue, double* alpha) const {
    if (red != nullptr) *red = m_Color.r;
    if (green != nullptr) *green = m_Color.g;
    if (blue != nullptr) *blue = m_Color.b;
    if (alpha != nullptr) *alpha = m_Color.a;
    return true;
}

// The luminance of the device's grey conversion.
bool UIColor::getWhite(double* white, double* alpha) const {
    // The weights add up to 1, so a grey keeps its own value, while orange (1, 0.5, 0) gives 0.299
    // + 0.2935 = 0.5925.
    if (white != nullptr) *white = 0.299 * m_Color.r + 0.587 * m_Color.g + 0.114 * m_Color.b;
    if (alpha != nullptr) *alpha = m_Color.a;
    return true;
}

// Replaces the alpha rather than multiplying it, and leaves this colour as it was.
UIColorPtr UIColor::colorWithAlphaComponent(double alpha) const {
    return colorWithRed(m_Color.r, m_Color.g, m_Color.b, alpha);
}

void UIColor::setFill() const {
    // Without a current context the call does nothing and is not remembered for a later one.
    if (CGContextRef c = UIGraphicsGetCurrentContext()) CGContextSetFillColorWithColor(c, m_Color);
}
void UIColor::setStroke() const {
    if (CGContextRef c = UIGraphicsGetCurrentContext()) CGContextSetStrokeColorWithColor(c, m_Color);
}
void UIColor::set() const {
    setFill();
    setStroke();
}
