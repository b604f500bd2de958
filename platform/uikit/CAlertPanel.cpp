// An open alert drawn over a window of the view tree: its title, its message, its text fields and a
// button per action; a tap on a button answers the alert as the system's alert would.
#include "platform/uikit/CAlertPanel.h"

#include <algorithm>

#include "platform/coregraphics/CGContext.h"
#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/PanelText.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/WindowPanel.h"

namespace {

constexpr double kBoxWidth = 320;
constexpr double kPadding = 14;
constexpr double kTitleHeight = 22;
constexpr double kFieldHeight = 26;
constexpr double kButtonHeight = 36;

}  // namespace

void CAlertPanel::Follow(UIWindow& window, std::shared_ptr<CAlertPanel>& shown) {
    Follow(window, UIAlertController::currentAlert(), shown);
}

void CAlertPanel::Follow(UIWindow& window, const std::shared_ptr<UIAlertController>& alert,
                         std::shared_ptr<CAlertPanel>& shown) {
    FollowOverWindow(window, shown, alert, &CAlertPanel::alert,
                     [&] { return std::make_shared<CAlertPanel>(window.bounds(), alert); });
}

CAlertPanel::CAlertPanel(CGRect frame, std::shared_ptr<UIAlertController> alert)
    : UIView(frame), m_pAlert(std::move(alert)) {
    setOpaque(false);
    const NSStringAttributes message = PanelText(13, false, UIColor::blackColor(), NSTextAlignmentCenter);
    const double textWidth = kBoxWidth - 2 * kPadding;
    const double messageHeight = m_pAlert->message().empty() ? 0
                                                             : NSStringDrawing::boundingRectWithSize(
                                                                   m_pAlert->message(), CGSizeMake(textWidth, 400),
                                                                   NSStringDrawingUsesLineFragmentOrigin, message)
                                                                   .size.height;
    const size_t fields = m_pAlert->textFields().size();
    const size_t actions = std::max<size_t>(m_pAlert->actions().size(), 1);
    const double height = kPadding + kTitleHeight + messageHeight + kPadding +
                          static_cast<double>(fields) * (kFieldHeight + 6) + kButtonHeight;
    m_Box = CGRectMake(std::max(0.0, (frame.size.width - kBoxWidth) / 2),
                       std::max(0.0, (frame.size.height - height) / 2), kBoxWidth, height);
    m_Text = CGRectMake(m_Box.origin.x + kPadding, m_Box.origin.y + kPadding + kTitleHeight, textWidth, messageHeight);
    double y = m_Text.origin.y + messageHeight + kPadding;
    // The alert's own text fields, in the box, so typing reaches them.
    for (const std::shared_ptr<UITextField>& field : m_pAlert->textFields()) {
        field->setFrame(CGRectMake(m_Box.origin.x + kPadding, y, textWidth, kFieldHeight));
        addSubview(field);
        y += kFieldHeight + 6;
    }
    const double width = kBoxWidth / static_cast<double>(actions);
    for (size_t i = 0; i < m_pAlert->actions().size(); ++i)
        m_Buttons.push_back(CGRectMake(m_Box.origin.x + width * static_cast<double>(i), y, width, kButtonHeight));
}

void CAlertPanel::drawRect(CGRect /*rect*/) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr) return;
    CGContextSetRGBFillColor(c, 0, 0, 0, 0.4);
    CGContextFillRect(c, bounds());
    CGContextSetRGBFillColor(c, 0.95, 0.95, 0.95, 1);
    CGContextFillRect(c, m_Box);
    NSStringDrawing::drawInRect(m_pAlert->title(),
                                CGRectMake(m_Text.origin.x, m_Box.origin.y + kPadding, m_Text.size.width, kTitleHeight),
                                PanelText(15, true, UIColor::blackColor(), NSTextAlignmentCenter));
    NSStringDrawing::drawInRect(m_pAlert->message(), m_Text,
                                PanelText(13, false, UIColor::blackColor(), NSTextAlignmentCenter));
    const NSStringAttributes button =
        PanelText(15, false, UIColor::colorWithRed(0.0, 0.48, 1.0, 1.0), NSTextAlignmentCenter);
    CGContextSetRGBStrokeColor(c, 0.75, 0.75, 0.75, 1);
    for (size_t i = 0; i < m_Buttons.size(); ++i) {
        const CGRect& frame = m_Buttons[i];
        CGContextStrokeRectWithWidth(c, frame, 0.5);
        NSStringDrawing::drawInRect(
            m_pAlert->actions()[i]->title(),
            CGRectMake(frame.origin.x, frame.origin.y + 9, frame.size.width, frame.size.height - 9), button);
    }
}

void CAlertPanel::touchesEnded(const UITouchSet& touches, UIEvent* /*event*/) {
    if (touches.empty()) return;
    const CGPoint at = touches.front()->locationInView(this);
    for (size_t i = 0; i < m_Buttons.size(); ++i) {
        const CGRect& frame = m_Buttons[i];
        if (at.x >= frame.origin.x && at.x < frame.origin.x + frame.size.width && at.y >= frame.origin.y &&
            at.y < frame.origin.y + frame.size.height) {
            // Answering may open the next alert; the loop's next pass shows it.
            const std::shared_ptr<UIAlertController> alert = m_pAlert;
            UIAlertController::answerAlert(alert, alert->actions()[i]->title());
            return;
        }
    }
}
