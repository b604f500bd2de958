// An open alert drawn over a window of the view tree (the app's, an editor's in a host's window):
// its title, its message, its text fields and a button per action; a tap on a button answers the
// alert as the system's alert would. The box stays inside the window whatever the message holds:
// a message taller than the room left scrolls within the box (a drag, the mouse wheel), and the
// buttons stay at the box's foot. Return and Escape answer as a desktop's default and cancel
// buttons do.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIView.h"

class UIWindow;

class CAlertPanel : public UIView {
public:
    // The least room kept between the box and the window's edges.
    static constexpr double kWindowMargin = 12;

    // Keeps the window's panel on the newest open alert: a new panel when it changed, none when
    // no alert is open. The window's size is the cover's, and the panel follows it when it changes.
    static void Follow(UIWindow& window, std::shared_ptr<CAlertPanel>& shown);
    // The same for the alert a window of its own shows (none: null), as an editor shows the one
    // its controller presented.
    static void Follow(UIWindow& window, const std::shared_ptr<UIAlertController>& alert,
                       std::shared_ptr<CAlertPanel>& shown);
    // The open alert panel of the window, the frontmost; null when none is shown.
    static CAlertPanel* Shown(UIWindow& window);

    CAlertPanel(CGRect frame, std::shared_ptr<UIAlertController> alert);
    const char* className() const override { return "CAlertPanel"; }
    const std::shared_ptr<UIAlertController>& alert() const { return m_pAlert; }
    // The box, in the panel's coordinates.
    CGRect boxFrame() const { return m_Box; }
    // The buttons' frames, in the panel's coordinates, in the order of the actions.
    const std::vector<CGRect>& buttonFrames() const { return m_Buttons; }
    // The part of the box that shows the message, the message's whole height and how far it is
    // scrolled (0: from its first line; at most the height less the part shown).
    CGRect messageFrame() const { return m_Text; }
    double messageHeight() const { return m_dMessageHeight; }
    double messageScroll() const { return m_dScroll; }
    // The actions Return and Escape answer with (-1: none). The cancel button is the action of
    // the cancel style, else the one called "Cancel", else "No", else a lone button; the default
    // is the first other action that destroys nothing. The default's title is drawn in bold.
    int defaultAction() const { return m_nDefault; }
    int cancelAction() const { return m_nCancel; }
    // Return and Escape: the alert answered by that button; false when it has none (or is no
    // longer open).
    bool answerDefault() { return answer(m_nDefault); }
    bool answerCancel() { return answer(m_nCancel); }

    void drawRect(CGRect rect) override;
    WheelResponse wheelResponse() const override { return WheelResponse::Scroll; }
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

private:
    // The box, the message's part, the fields and the buttons for a cover of that frame.
    void layOut(CGRect frame);
    void scrollTo(double offset);
    bool answer(int action);

    std::shared_ptr<UIAlertController> m_pAlert;
    CGRect m_Box{};
    CGRect m_Text{};
    double m_dMessageHeight = 0;
    double m_dScroll = 0;
    std::vector<CGRect> m_Buttons;
    int m_nDefault = -1;
    int m_nCancel = -1;
    // The finger on the panel: where it came down, the scroll then, and whether it has moved
    // far enough to be a drag rather than a tap.
    CGPoint m_TouchStart{};
    double m_dTouchScroll = 0;
    bool m_bDragging = false;
};
