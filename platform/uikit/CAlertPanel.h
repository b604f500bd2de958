// An open alert drawn over a window of the view tree (the app's, an editor's in a host's window):
// its title, its message, its text fields and a button per action; a tap on a button answers the
// alert as the system's alert would.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIView.h"

class UIWindow;

class CAlertPanel : public UIView {
public:
    // Keeps the window's panel on the newest open alert: a new panel when it changed, none when
    // no alert is open. The window's size is the cover's.
    static void Follow(UIWindow& window, std::shared_ptr<CAlertPanel>& shown);
    // The same for the alert a window of its own shows (none: null), as an editor shows the one
    // its controller presented.
    static void Follow(UIWindow& window, const std::shared_ptr<UIAlertController>& alert,
                       std::shared_ptr<CAlertPanel>& shown);

    CAlertPanel(CGRect frame, std::shared_ptr<UIAlertController> alert);
    const char* className() const override { return "CAlertPanel"; }
    const std::shared_ptr<UIAlertController>& alert() const { return m_pAlert; }
    // The buttons' frames, in the panel's coordinates, in the order of the actions.
    const std::vector<CGRect>& buttonFrames() const { return m_Buttons; }

    void drawRect(CGRect rect) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

private:
    std::shared_ptr<UIAlertController> m_pAlert;
    CGRect m_Box{};
    CGRect m_Text{};
    std::vector<CGRect> m_Buttons;
};
