// The text, font, colour and alignment that the text field and the text view both hold and
// redraw on change.
#pragma once

#include <string>

#include "platform/uikit/NSParagraphStyle.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

template <typename Base>
class UITextHolding : public Base {
public:
    UITextHolding(CGRect frame, double defaultFontSize)
        : Base(frame),
          m_dDefaultFontSize(defaultFontSize),
          m_pFont(UIFont::systemFontOfSize(defaultFontSize)),
          m_pTextColor(UIColor::blackColor()) {}

    const std::string& text() const { return m_strText; }
    void setText(const std::string& text) {
        m_strText = text;
        this->setNeedsDisplay();
    }
    // Null gives back the system font of the default size.
    const UIFontPtr& font() const { return m_pFont; }
    void setFont(UIFontPtr font) {
        m_pFont = font ? std::move(font) : UIFont::systemFontOfSize(m_dDefaultFontSize);
        this->setNeedsDisplay();
    }
    // Null gives back black.
    const UIColorPtr& textColor() const { return m_pTextColor; }
    void setTextColor(UIColorPtr color) {
        m_pTextColor = color ? std::move(color) : UIColor::blackColor();
        this->setNeedsDisplay();
    }
    NSTextAlignment textAlignment() const { return m_Alignment; }
    void setTextAlignment(NSTextAlignment alignment) {
        m_Alignment = alignment;
        this->setNeedsDisplay();
    }

protected:
    std::string& mutableText() { return m_strText; }

private:
    double m_dDefaultFontSize;
    std::string m_strText;
    UIFontPtr m_pFont;
    UIColorPtr m_pTextColor;
    NSTextAlignment m_Alignment = NSTextAlignmentLeft;
};
