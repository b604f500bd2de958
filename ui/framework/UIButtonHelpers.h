// What the buttons share: the strip frame of a pressed state, a text in one of two styles and
// the wrapping of a stepped value.
#pragma once

#include <string>

#include "ui/framework/UIImageList.h"
#include "ui/framework/UIStyle.h"

class UIButtonHelpers {
public:
    // Frame 1 while pressed when the strip has more than one frame, else frame 0.
    static int PressedFrame(const UIImageListPtr& strip, bool pressed);
    // The text in the on style when on, else in the off style; drawn only when both styles exist.
    static void DrawText(const std::string& text, CGRect rect, const UIStylePtr& onStyle, const UIStylePtr& offStyle,
                         bool on);
    // A value above the range becomes its minimum, one below it its maximum.
    // Not a number becomes the minimum.
    static float WrapValue(float value, int minValue, int maxValue);
    // The whole state 0 to maxValue a value shows, whatever the value is.
    static int StateOf(float value, int maxValue);
};
