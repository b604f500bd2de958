// An open alert drawn over a window of the view tree: its title, its message, its text fields and a
// button per action; a tap on a button answers the alert as the system's alert would. The box is
// bounded by the window, the message scrolls within it and the buttons stay on the window.
#include "platform/uikit/CAlertPanel.h"

#include <algorithm>
#include <cmath>

#include "platform/coregraphics/CGContext.h"
#include "platform/coregraphics/CGGeometryHelpers.h"
#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/PanelText.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITouch.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/WindowPanel.h"

namespace {

constexpr double kBoxWidth = 320;
constexpr double kPadding = 14;
constexpr double kTitleHeight = 22;
constexpr double kFieldHeight = 26;
constexpr double kFieldGap = 6;
constexpr double kButtonHeight = 36;
// How far a finger moves before its touch is a drag of the message rather than a tap.
constexpr double kDragDistance = 8;
// The scroll bar beside a message that does not fit.
constexpr double kBarWidth = 3;

NSStringAttributes MessageText() { return PanelText(13, false, UIColor::blackColor(), NSTextAlignmentCenter); }

// The buttons Escape and Return stand for, as a desktop's dialog marks them.
int CancelAction(const std::vector<std::shared_ptr<UIAlertAction>>& actions) {
    const auto find = [&actions](auto is) {
        for (size_t i = 0; i < actions.size(); ++i)
            if (is(*actions[i])) return static_cast<int>(i);
        return -1;
    };
    int found = find([](const UIAlertAction& a) { return a.style() == UIAlertActionStyleCancel; });
    if (found < 0) found = find([](const UIAlertAction& a) { return a.title() == "Cancel"; });
    if (found < 0 && actions.size() > 1) found = find([](const UIAlertAction& a) { return a.title() == "No"; });
    if (found < 0 && actions.size() == 1) found = 0;
    return found;
}

int DefaultAction(const std::vector<std::shared_ptr<UIAlertAction>>& actions, int cancel) {
    if (actions.size() == 1) return 0;
    for (size_t i = 0; i < actions.size(); ++i)
        if (static_cast<int>(i) != cancel && actions[i]->style() == UIAlertActionStyleDefault)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

void CAlertPanel::Follow(UIWindow& window, std::shared_ptr<CAlertPanel>& shown) {
    Follow(window, UIAlertController::currentAlert(), shown);
}

void CAlertPanel::Follow(UIWindow& window, const std::shared_ptr<UIAlertController>& alert,
                         std::shared_ptr<CAlertPanel>& shown) {
    FollowOverWindow(window, shown, alert, &CAlertPanel::alert,
                     [&] { return std::make_shared<CAlertPanel>(window.bounds(), alert); });
    // A window resized under an open alert keeps its buttons on it.
    const CGRect bounds = window.bounds();
    if (shown && (shown->frame().size.width != bounds.size.width || shown->frame().size.height != bounds.size.height))
        shown->layOut(bounds);
}

CAlertPanel* CAlertPanel::Shown(UIWindow& window) {
    const std::vector<UIViewPtr>& views = window.subviews();
    for (auto view = views.rbegin(); view != views.rend(); ++view)
        if (auto* panel = dynamic_cast<CAlertPanel*>(view->get()); panel != nullptr && !panel->isHidden()) return panel;
    return nullptr;
}

CAlertPanel::CAlertPanel(CGRect frame, std::shared_ptr<UIAlertController> alert)
    : UIView(frame), m_pAlert(std::move(alert)) {
    setOpaque(false);
    m_nCancel = CancelAction(m_pAlert->actions());
    m_nDefault = DefaultAction(m_pAlert->actions(), m_nCancel);
    layOut(frame);
}

void CAlertPanel::layOut(CGRect frame) {
    setFrame(frame);
    const CGSize window = frame.size;
    const double boxWidth = std::max(0.0, std::min(kBoxWidth, window.width - 2 * kWindowMargin));
    const double textWidth = std::max(1.0, boxWidth - 2 * kPadding);
    // The whole message, however long: what does not fit in the box scrolls.
    m_dMessageHeight =
        m_pAlert->message().empty()
            ? 0
            : std::ceil(NSStringDrawing::boundingRectWithSize(m_pAlert->message(), CGSizeMake(textWidth, 1e7),
                                                              NSStringDrawingUsesLineFragmentOrigin, MessageText())
                            .size.height);
    const size_t fields = m_pAlert->textFields().size();
    const double rest =
        kPadding + kTitleHeight + kPadding + static_cast<double>(fields) * (kFieldHeight + kFieldGap) + kButtonHeight;
    const double room = std::max(0.0, window.height - 2 * kWindowMargin - rest);
    const double shown = std::min(m_dMessageHeight, room);
    const double height = rest + shown;
    m_Box = CGRectMake(std::floor(std::max(0.0, (window.width - boxWidth) / 2)),
                       std::floor(std::max(0.0, (window.height - height) / 2)), boxWidth, height);
    m_Text = CGRectMake(m_Box.origin.x + kPadding, m_Box.origin.y + kPadding + kTitleHeight, textWidth, shown);
    double y = m_Text.origin.y + shown + kPadding;
    // The alert's own text fields, in the box, so typing reaches them.
    for (const std::shared_ptr<UITextField>& field : m_pAlert->textFields()) {
        field->setFrame(CGRectMake(m_Box.origin.x + kPadding, y, textWidth, kFieldHeight));
        if (field->superview() != this) addSubview(field);
        y += kFieldHeight + kFieldGap;
    }
    m_Buttons.clear();
    const size_t actions = std::max<size_t>(m_pAlert->actions().size(), 1);
    const double width = boxWidth / static_cast<double>(actions);
    for (size_t i = 0; i < m_pAlert->actions().size(); ++i)
        m_Buttons.push_back(CGRectMake(m_Box.origin.x + width * static_cast<double>(i), y, width, kButtonHeight));
    scrollTo(m_dScroll);
    setNeedsDisplay();
}

void CAlertPanel::scrollTo(double offset) {
    const double most = std::max(0.0, m_dMessageHeight - m_Text.size.height);
    const double scroll = std::clamp(offset, 0.0, most);
    if (scroll == m_dScroll) return;
    m_dScroll = scroll;
    setNeedsDisplay();
}

bool CAlertPanel::answer(int action) {
    if (action < 0 || static_cast<size_t>(action) >= m_pAlert->actions().size()) return false;
    // Answering may open the next alert; the loop's next pass shows it.
    const std::shared_ptr<UIAlertController> alert = m_pAlert;
    return UIAlertController::answerAlert(alert, alert->actions()[static_cast<size_t>(action)]->title());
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
    if (m_Text.size.height > 0) {
        // The message from its scrolled line, cut to its part of the box.
        CGContextSaveGState(c);
        CGContextClipToRect(c, m_Text);
        NSStringDrawing::drawInRect(
            m_pAlert->message(),
            CGRectMake(m_Text.origin.x, m_Text.origin.y - m_dScroll, m_Text.size.width, m_dMessageHeight),
            MessageText());
        CGContextRestoreGState(c);
    }
    if (m_dMessageHeight > m_Text.size.height && m_Text.size.height > 0) {
        // Where the part shown lies in the whole message.
        const double track = m_Text.size.height;
        const double length = std::max(12.0, track * m_Text.size.height / m_dMessageHeight);
        const double most = m_dMessageHeight - m_Text.size.height;
        const double top = m_Text.origin.y + (track - length) * (m_dScroll / most);
        CGContextSetRGBFillColor(c, 0.55, 0.55, 0.55, 1);
        CGContextFillRect(
            c, CGRectMake(m_Box.origin.x + m_Box.size.width - kPadding / 2 - kBarWidth / 2, top, kBarWidth, length));
        // The edge between the message and what stays below it.
        CGContextSetRGBFillColor(c, 0.8, 0.8, 0.8, 1);
        CGContextFillRect(c, CGRectMake(m_Box.origin.x, m_Text.origin.y + m_Text.size.height + kPadding / 2 - 0.5,
                                        m_Box.size.width, 0.5));
    }
    CGContextSetRGBStrokeColor(c, 0.75, 0.75, 0.75, 1);
    for (size_t i = 0; i < m_Buttons.size(); ++i) {
        const CGRect& frame = m_Buttons[i];
        CGContextStrokeRectWithWidth(c, frame, 0.5);
        NSStringDrawing::drawInRect(
            m_pAlert->actions()[i]->title(),
            CGRectMake(frame.origin.x, frame.origin.y + 9, frame.size.width, frame.size.height - 9),
            PanelText(15, static_cast<int>(i) == m_nDefault, UIColor::colorWithRed(0.0, 0.48, 1.0, 1.0),
                      NSTextAlignmentCenter));
    }
}

void CAlertPanel::touchesBegan(const UITouchSet& touches, UIEvent* /*event*/) {
    if (touches.empty()) return;
    m_TouchStart = touches.front()->locationInView(this);
    m_dTouchScroll = m_dScroll;
    m_bDragging = false;
}

void CAlertPanel::touchesMoved(const UITouchSet& touches, UIEvent* /*event*/) {
    if (touches.empty()) return;
    const CGPoint at = touches.front()->locationInView(this);
    if (!m_bDragging && std::hypot(at.x - m_TouchStart.x, at.y - m_TouchStart.y) < kDragDistance) return;
    // The message follows the finger: moved up, it shows its later lines.
    m_bDragging = true;
    scrollTo(m_dTouchScroll - (at.y - m_TouchStart.y));
}

void CAlertPanel::touchesEnded(const UITouchSet& touches, UIEvent* /*event*/) {
    if (touches.empty()) return;
    const bool dragged = m_bDragging;
    m_bDragging = false;
    // A drag of the message (or the wheel's) answers nothing where it ends.
    if (dragged) return;
    const CGPoint at = touches.front()->locationInView(this);
    for (size_t i = 0; i < m_Buttons.size(); ++i) {
        if (CGRectContainsPoint(m_Buttons[i], at)) {
            answer(static_cast<int>(i));
            return;
        }
    }
}

void CAlertPanel::touchesCancelled(const UITouchSet& /*touches*/, UIEvent* /*event*/) { m_bDragging = false; }
