// Drawing and measuring plain text in a font, a colour and a paragraph style.
#pragma once

#include <string>

#include "platform/foundation/CGGeometry.h"
#include "platform/uikit/NSParagraphStyle.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

// The attributes of a text: missing entries draw in 12-point Helvetica, black, left-aligned
// and word-wrapped.
struct NSStringAttributes {
    UIFontPtr font;
    UIColorPtr foregroundColor;
    NSParagraphStylePtr paragraphStyle;
};

enum NSStringDrawingOptions {
    // Lines wrap within the width and stack from the top; without it the text is one line.
    NSStringDrawingUsesLineFragmentOrigin = 1 << 0,
    NSStringDrawingUsesFontLeading = 1 << 1,
    // The last line that fits the height is truncated with an ellipsis.
    NSStringDrawingTruncatesLastVisibleLine = 1 << 5,
};

class NSStringDrawing {
public:
    // drawInRect:withAttributes: from the rectangle's top, clipped to it. Wrapping modes wrap
    // within the width; clipping and truncating modes keep each paragraph on one line and cut
    // it at the edge or shorten it with an ellipsis.
    static void drawInRect(const std::string& text, CGRect rect, const NSStringAttributes& attributes);
    // drawAtPoint:withAttributes: one line per paragraph from the point, no clipping.
    static void drawAtPoint(const std::string& text, CGPoint point, const NSStringAttributes& attributes);
    // boundingRectWithSize:options:attributes:context: the size the text takes, at the origin.
    static CGRect boundingRectWithSize(const std::string& text, CGSize size, int options,
                                       const NSStringAttributes& attributes);
    // sizeWithAttributes: the size of the text on one line per paragraph.
    static CGSize sizeWithAttributes(const std::string& text, const NSStringAttributes& attributes);
};
