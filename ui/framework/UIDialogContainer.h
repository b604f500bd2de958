// A dialog: a panel with an optional header of a title and a close box, a content colour, a
// grey cover when modal, slides in and out and an optional swipe that closes it.
#pragma once

#include <map>
#include <string>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIKeyboardNotifications.h"
#include "platform/uikit/UITextField.h"
#include "ui/framework/UIViewContainer.h"

class CChunkInstance;
class UIEditorInterface;

struct SDialogLook {
    UIColorPtr backColor;  // fill of the content area, or none
    bool showHeader = false;
    int headerHeight = 0;  // also the close box's side
    std::string title;
    int padding = 0;
    bool showCloseBox = false;
    UIStylePtr closeBoxOnStyle;   // pressed
    UIStylePtr closeBoxOffStyle;  // released
};

class UIDialogContainer : public UIViewContainer {
public:
    static constexpr double kShowSeconds = 0.4;
    static constexpr double kHideSeconds = 0.5;

    // Show types: 3 in from above, 4 from below, 5 from the right, 6 from the left. Hide types:
    // 3 down out of view, 4 up, 5 to the left, 6 to the right. 0 neither slides. A close swipe
    // type of 1 or 4 is leftward, 3 upward, any other non-zero type rightward.
    UIDialogContainer(CGRect frame, UIImageListPtr backgroundImage, UIStylePtr backgroundStyle, SDialogLook look,
                      UIEditorInterface* editor, bool isModal, int showAnimationType = 0, int hideAnimationType = 0,
                      int closeSwipeType = 0);
    ~UIDialogContainer() override;

    // The standalone app's host turns this on at start-up: its modal dialogs made from then on
    // move out of the on-screen keyboard's way. The extension leaves it off.
    static void setKeyboardAvoidance(bool enabled);
    static bool keyboardAvoidance();

    const char* className() const override { return "UIDialogContainer"; }

    // -1 for a coordinate centres the dialog in the controller's main view. With
    // useButtonCoordinates and a push button, the dialog goes just below the button instead,
    // kept inside the main view.
    void showDialogAtPoint(CGPoint point, bool useButtonCoordinates = false);
    // Slides out and leaves the view tree, with its cover; the push button is released.
    void closeDialog();
    // The button that opened the dialog, or null; a pop-up button is shown pressed while the
    // dialog is open.
    void setPushButton(UIView* button);
    UIView* getPushButton() const { return _pushButton.lock().get(); }
    void swipeHandler();

    bool isModal() const { return _isModal; }
    const std::string& getDialogTitle() const { return _look.title; }
    void setDialogTitle(const std::string& title);
    const std::string& getDialogId() const { return _dialogId; }
    void setDialogId(const std::string& id) { _dialogId = id; }
    void addView(const UIViewPtr& view, const std::string& name) { _namedViews[name] = view; }
    UIViewPtr getViewWithName(const std::string& name) const;
    // The grey cover of a modal dialog while it is shown.
    UIView* getCover() const { return _cover.lock().get(); }
    bool isCloseBoxPressed() const { return _closeBoxPressed; }
    // The field of the first text box directly inside that is being edited, else null.
    UITextField* findTextField() const;
    // A text box being edited that the keyboard would cover moves the dialog up to 10 points
    // above the keyboard; the hide puts it back.
    void keyboardDidShow(const UIKeyboardNotification& notification);
    void keyboardDidHide(const UIKeyboardNotification& notification);
    bool isKeyboardShown() const { return _keyboardShown; }

    void drawRect(CGRect rect) override;
    bool pointInside(CGPoint point, UIEvent* event) override;
    UIView* hitTest(CGPoint point, UIEvent* event) override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

private:
    CGSize mainViewSize() const;
    // Where the close box is over the current bounds; empty without one.
    CGRect closeBoxRect() const;

    SDialogLook _look;
    std::string _dialogId;
    CGRect _closeBoxRect{};  // where it was drawn last
    bool _closeBoxPressed = false;
    bool _isModal;
    bool _keyboardShown = false;
    CGRect _oldFrame{};
    std::vector<uint64_t> m_KeyboardObservers;
    std::map<std::string, UIViewPtr> _namedViews;
    UIEditorInterface* _editor;
    // The root view holds the cover and the cover the dialog, so the dialog does not hold it:
    // a dialog still open when its root goes leaves with it.
    std::weak_ptr<UIView> _cover;
    // Weak: the button belongs to the view tree the dialog opens over.
    std::weak_ptr<UIView> _pushButton;
    int32_t _showAnimationType;
    int32_t _hideAnimationType;
    int32_t _closeSwipeType;
};
