// Drawing and measuring plain text in a font, a colour and a paragraph style.
#include "platform/uikit/NSStringDrawing.h"

#include "platform/uikit/CTextLayout.h"
#include "platform/uikit/NSAttributedString.h"

// A plain text is an attributed text of one run.
void NSStringDrawing::drawInRect(const std::string& text, CGRect rect, const NSStringAttributes& attributes) {
    NSAttributedString(text, attributes).drawInRect(rect);
}

void NSStringDrawing::drawAtPoint(const std::string& text, CGPoint point, const NSStringAttributes& attributes) {
    platform::DrawText(NSAttributedString(text, attributes).runs(), CGRectMake(point.x, point.y, 0.0, 0.0),
                       platform::TextLayoutMode::SingleLine, false, false);
}

CGRect NSStringDrawing::boundingRectWithSize(const std::string& text, CGSize size, int options,
                                             const NSStringAttributes& attributes) {
    return NSAttributedString(text, attributes).boundingRectWithSize(size, options);
}

CGSize NSStringDrawing::sizeWithAttributes(const std::string& text, const NSStringAttributes& attributes) {
    return NSAttributedString(text, attributes).size();
}
