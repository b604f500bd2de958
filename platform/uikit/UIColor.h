// A colour of red, green, blue and alpha, with the named colours the views use.
#pragma once

#include <memory>

#include "platform/coregraphics/CGContext.h"

class UIColor;
using UIColorPtr = std::shared_ptr<UIColor>;

class UIColor {
public:
    // Components outside 0 to 1 are clamped.
    static UIColorPtr colorWithRed(double red, double green, double blue, double alpha);
    static UIColorPtr colorWithWhite(double white, double alpha);
    static UIColorPtr blackColor();
    static UIColorPtr whiteColor();
    static UIColorPtr clearColor();
    static UIColorPtr grayColor();       // white 0.5
    static UIColorPtr lightGrayColor();  // white 2/3
    static UIColorPtr darkGrayColor();   // white 1/3
    static UIColorPtr redColor();
    static UIColorPtr greenColor();
    static UIColorPtr blueColor();
    static UIColorPtr yellowColor();
    static UIColorPtr orangeColor();  // 1, 0.5, 0

    UIColor(double red, double green, double blue, double alpha);

    // getRed:green:blue:alpha: always succeeds for these colours.
    bool getRed(double* red, double* green, double* blue, double* alpha) const;
    bool getWhite(double* white, double* alpha) const;
    UIColorPtr colorWithAlphaComponent(double alpha) const;
    const struct CGColor& CGColor() const { return m_Color; }

    // setFill / setStroke / set: the colour of the current drawing context.
    void setFill() const;
    void setStroke() const;
    void set() const;

    bool operator==(const UIColor& other) const {
        return m_Color.r == other.m_Color.r && m_Color.g == other.m_Color.g && m_Color.b == other.m_Color.b &&
               m_Color.a == other.m_Color.a;
    }

private:
    struct CGColor m_Color;
};
