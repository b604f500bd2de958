// The popover that the editor presents (Link's settings, the Bluetooth MIDI screen) drawn over
// the app's window: a box of the size it asks for with a bar of its title and its done item, the
// presented screen's own view below the bar. A tap on Done, or beside the box, sends the done
// item's action, which dismisses it as on the device.
#pragma once

#include <memory>

#include "platform/uikit/UIView.h"

class UINavigationController;
class UIViewController;
class UIWindow;

class CPopoverPanel : public UIView {
public:
    // Keeps the window's panel on the popover the root controller presents: a new panel when it
    // changed, none when it presents none.
    static void Follow(UIWindow& window, UIViewController& root, std::shared_ptr<CPopoverPanel>& shown);

    CPopoverPanel(CGRect frame, std::shared_ptr<UINavigationController> navigation);
    ~CPopoverPanel() override;
    const char* className() const override { return "CPopoverPanel"; }
    const std::shared_ptr<UINavigationController>& navigation() const { return m_pNavigation; }
    // In the panel's coordinates: the box, and the done item in its bar.
    CGRect box() const { return m_Box; }
    CGRect doneItem() const { return m_Done; }

    void drawRect(CGRect rect) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

private:
    std::shared_ptr<UINavigationController> m_pNavigation;
    CGRect m_Box{};
    CGRect m_Done{};
};
