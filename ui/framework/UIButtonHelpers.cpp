// What the buttons share: the strip frame of a pressed state, a text in one of two styles and the
// wrapping of a stepped value.
#include "ui/framework/UIButtonHelpers.h"

#include <cmath>

int UIButtonHelpers::PressedFrame(const UIImageListPtr& strip, bool pressed) {
    return pressed && strip && strip->getNumberOfImages() > 1 ? 1 : 0;
}

void UIButtonHelpers::DrawText(const std::string& text, CGRect rect, const UIStylePtr& onStyle,
                               const UIStylePtr& offStyle, bool on) {
    if (!onStyle || !offStyle) return;
    (on ? onStyle : offStyle)->drawText(text, rect);
}

float UIButtonHelpers::WrapValue(float value, int minValue, int maxValue) {
    if (std::isnan(value) || value > static_cast<float>(maxValue)) return static_cast<float>(minValue);
    if (value < static_cast<float>(minValue)) return static_cast<float>(maxValue);
    return value;
}

int UIButtonHelpers::StateOf(float value, int maxValue) {
    if (!(value > 0.0f)) return 0;
    if (value >= static_cast<float>(maxValue)) return maxValue;
    return static_cast<int>(value);
}
