// The popover that the editor presents (Link's settings, the Bluetooth MIDI screen) drawn over the
// app's window: a box of the size it asks for with a bar of its title and its done item, the
// presented screen's own view below the bar.
#include "app/CPopoverPanel.h"

#include <algorithm>

#include "platform/coregraphics/CGContext.h"
#include "platform/coregraphics/CGGeometryHelpers.h"
#include "platform/uikit/PanelText.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITouch.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/WindowPanel.h"

namespace {

constexpr double kBarHeight = 44;
constexpr double kDoneWidth = 72;
// The size of a popover that asks for none.
constexpr double kDefaultWidth = 320;
constexpr double kDefaultHeight = 240;

}  // namespace

void CPopoverPanel::Follow(UIWindow& window, UIViewController& root, std::shared_ptr<CPopoverPanel>& shown) {
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(root.presentedViewController());
    if (navigation && navigation->modalPresentationStyle() != UIModalPresentationPopover) navigation.reset();
    if (navigation && !navigation->topViewController()) navigation.reset();
    FollowOverWindow(window, shown, navigation, &CPopoverPanel::navigation,
                     [&] { return std::make_shared<CPopoverPanel>(window.bounds(), navigation); });
}

CPopoverPanel::CPopoverPanel(CGRect frame, std::shared_ptr<UINavigationController> navigation)
    : UIView(frame), m_pNavigation(std::move(navigation)) {
    setOpaque(false);
    const CGSize asked = m_pNavigation->preferredContentSize();
    const double width = std::min(asked.width > 0 ? asked.width : kDefaultWidth, frame.size.width);
    const double height = std::min(asked.height > 0 ? asked.height : kDefaultHeight, frame.size.height);
    m_Box = CGRectMake(std::max(0.0, (frame.size.width - width) / 2), std::max(0.0, (frame.size.height - height) / 2),
                       width, height);
    m_Done = CGRectMake(m_Box.origin.x + width - kDoneWidth, m_Box.origin.y, kDoneWidth, kBarHeight);
    // The screen's own view, which lives as long as its controller and is lent to the panel.
    const UIViewPtr& content = m_pNavigation->topViewController()->view();
    content->removeFromSuperview();
    content->setFrame(
        CGRectMake(m_Box.origin.x, m_Box.origin.y + kBarHeight, width, std::max(0.0, height - kBarHeight)));
    addSubview(content);
}

CPopoverPanel::~CPopoverPanel() {
    if (UIView* content = m_pNavigation->topViewController()->viewIfLoaded()) {
        if (content->superview() == this) content->removeFromSuperview();
    }
}

void CPopoverPanel::drawRect(CGRect /*rect*/) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr) return;
    CGContextSetRGBFillColor(c, 0, 0, 0, 0.3);
    CGContextFillRect(c, bounds());
    CGContextSetRGBFillColor(c, 0.97, 0.97, 0.97, 1);
    CGContextFillRect(c, CGRectMake(m_Box.origin.x, m_Box.origin.y, m_Box.size.width, kBarHeight));
    CGContextSetRGBStrokeColor(c, 0.75, 0.75, 0.75, 1);
    CGContextStrokeRectWithWidth(c, m_Box, 0.5);
    const CGRect title = CGRectMake(m_Box.origin.x + kDoneWidth, m_Box.origin.y + 12, m_Box.size.width - 2 * kDoneWidth,
                                    kBarHeight - 12);
    NSStringDrawing::drawInRect(m_pNavigation->topViewController()->title(), title,
                                PanelText(16, true, UIColor::blackColor(), NSTextAlignmentCenter));
    NSStringDrawing::drawInRect(
        "Done", CGRectMake(m_Done.origin.x, m_Done.origin.y + 12, m_Done.size.width - 12, m_Done.size.height - 12),
        PanelText(16, true, UIColor::colorWithRed(0.0, 0.48, 1.0, 1.0), NSTextAlignmentRight));
}

void CPopoverPanel::touchesEnded(const UITouchSet& touches, UIEvent* /*event*/) {
    if (touches.empty()) return;
    const CGPoint at = touches.front()->locationInView(this);
    if (!CGRectContainsPoint(m_Done, at) && CGRectContainsPoint(m_Box, at)) return;
    // The action dismisses the popover; the loop's next pass takes the panel away.
    const std::shared_ptr<UINavigationController> keep = m_pNavigation;
    keep->tapDoneItem();
}
