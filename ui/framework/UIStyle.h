// A named look shared by the controls that use it: font, text colours, alignment, background,
// frame, corner radius and graph colours, and the drawing of text, backgrounds and value graphs
// in that look.
#pragma once

#include <memory>
#include <string>

#include "platform/coregraphics/CGGeometryHelpers.h"
#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

class UIStyle;
using UIStylePtr = std::shared_ptr<UIStyle>;

class UIStyle {
public:
    // fontStyle 0 regular, 1 bold, 2 italic, 3 bold italic; alignment 0 left, 1 centre, 2 right.
    UIStyle(const std::string& fontName, int fontStyle, int fontSize, int64_t alignment, float lineWidth,
            UIColorPtr fillColor, UIColorPtr lineColor, UIColorPtr textColor, UIColorPtr shadowTextColor,
            UIColorPtr graphFillColor, UIColorPtr graphLineColor, int roundRectRadius, bool transparent, bool hasFrame,
            bool drawShadowText, int symbolLineWidth);

    void drawText(const std::string& text, CGRect rect) const;
    void drawText(const std::string& text, CGRect rect, bool transparentBackground) const;
    // The short text replaces a text at least as wide as the rectangle's inner width.
    void drawText(const std::string& text, const std::string& shortText, CGRect rect, bool transparentBackground) const;
    // Over a transparent background in another text colour (null: the style's own).
    void drawText(const std::string& text, CGRect rect, const UIColorPtr& textColor) const;
    // In the font of the given style (0 to 3).
    void drawTextWithStyle(const std::string& text, CGRect rect, int style) const;
    // Min-max pairs, of which the maxima are read: (int)(width - 4 x line width) + 1 pairs.
    void drawGraph(const float* data, CGRect rect, float minValue, float maxValue, float axisValue,
                   const std::string& graphText) const;
    void drawLineFromPoint(CGPoint from, CGPoint to) const;

    const UIFontPtr& getFont() const { return _font; }
    const UIFontPtr& getFont(int style) const { return _fonts[style & 3]; }
    const NSStringAttributes& getTextAttributes() const { return _textAttributes; }
    const UIColorPtr& getTextColor() const { return _textColor; }
    const UIColorPtr& getLineColor() const { return _lineColor; }
    const UIColorPtr& getBackColor() const { return _fillColor; }
    const UIColorPtr& getGraphLineColor() const { return _graphLineColor; }
    const UIColorPtr& getGraphFillColor() const { return _graphFillColor; }
    float getLineWidth() const { return static_cast<float>(_lineWidth); }
    float getSymbolLineWidth() const { return static_cast<float>(_symbolLineWidth); }
    int getRoundedRectRadius() const { return _roundRectRadius; }

private:
    void drawBackground(CGRect rect) const;
    CGRect innerRect(CGRect rect) const;
    void drawGraphText(const std::string& text, CGRect graph) const;
    // The text's attributes, the font made smaller when the line is wider than the width.
    NSStringAttributes fittingAttributes(const std::string& text, double width) const;
    // The text centred vertically in the inner rectangle, after its shadow copy when asked.
    void drawCentredText(const std::string& text, CGRect inner, const NSStringAttributes& attributes) const;

    UIFontPtr _font;
    UIFontPtr _fonts[4];
    NSParagraphStylePtr _paragraphStyle;
    NSStringAttributes _textAttributes;
    NSStringAttributes _shadowTextAttributes;
    NSStringAttributes _graphTextAttributes;
    int64_t _alignment;
    int32_t _lineWidth;
    int32_t _symbolLineWidth;
    int32_t _roundRectRadius;
    UIColorPtr _textColor;
    UIColorPtr _shadowTextColor;
    UIColorPtr _lineColor;
    UIColorPtr _fillColor;
    UIColorPtr _graphLineColor;
    UIColorPtr _graphFillColor;
    UIColorPtr _graphTextColor;
    bool _fillBackground;
    bool _drawFrame;
    bool _drawShadowText;
    int32_t _style;
};
