// A dialog: a panel with an optional header of a title and a close box, a content colour, a grey
// cover when modal, slides in and out and an optional swipe that closes it.
#include "ui/framework/UIDialogContainer.h"

#include <algorithm>

#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UISwipeGestureRecognizer.h"
#include "platform/uikit/UITouch.h"
#include "ui/framework/UIBaseView.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIHelpers.h"
#include "ui/framework/UIPopupButton.h"
#include "ui/framework/UITextboxControl.h"

namespace {

// A swipe type and the direction that closes.
int SwipeDirection(int type) {
    // Types 1 and 4 close to the left, 3 closes upwards and all the others to the right. Type 0
    // does not get here, since the constructor adds no recogniser for it.
    switch (type) {
        case 1:
        case 4: return UISwipeGestureRecognizerDirectionLeft;
        case 3: return UISwipeGestureRecognizerDirectionUp;
        default: return UISwipeGestureRecognizerDirectionRight;
    }
}

// The keyboard's top keeps this far below the edited field.
constexpr double kKeyboardGap = 10.0;

// One flag shared by all dialogs. As a static inside a function it is initialised on first use, so
// it can be set even while other static objects are being built.
bool& KeyboardAvoidance() {
    static bool enabled = false;
    return enabled;
}

}  // namespace

// The constructor reads the flag once to decide whether to observe the keyboard, so a change
// affects only dialogs made afterwards.
void UIDialogContainer::setKeyboardAvoidance(bool enabled) { KeyboardAvoidance() = enabled; }

bool UIDialogContainer::keyboardAvoidance() { return KeyboardAvoidance(); }

UIDialogContainer::~UIDialogContainer() {
    // The observer callbacks capture this dialog's plain pointer, so they must be gone before the
    // dialog is.
    for (uint64_t token : m_KeyboardObservers) UIKeyboardNotifications::shared().removeObserver(token);
}

UITextField* UIDialogContainer::findTextField() const {
    // Looks only at the direct children, and answers the first text box whose field is being
    // edited.
    for (const UIViewPtr& view : subviews()) {
        auto* box = dynamic_cast<UITextboxControl*>(view.get());
        if (box != nullptr && box->getTextField() != nullptr && box->getTextField()->isEditing()) {
            return box->getTextField();
        }
    }
    return nullptr;
}

// Moves the dialog up just far enough for the edited field to clear the keyboard. With a main view
// 768 high and a keyboard of 300, the limit is 768 - 300 - 10 = 458; a field whose bottom is at
// 500 moves the dialog up by 42. A field already above the limit causes no move.
void UIDialogContainer::keyboardDidShow(const UIKeyboardNotification& notification) {
    UITextField* field = findTextField();
    UIView* main = _editor != nullptr ? _editor->getTopView() : nullptr;
    if (field == nullptr || main == nullptr) return;
    // A second notification without a hide in between, such as a change of keyboard height, must
    // not overwrite the original frame with one already shifted.
    if (!_keyboardShown) _oldFrame = frame();
    const double limit = main->bounds().size.height - notification.frameEnd.size.height - kKeyboardGap;
    const double bottom = CGRectGetMaxY(field->convertRect(field->bounds(), main));
    if (limit < bottom) {
        CGRect f = frame();
        f.origin.y -= bottom - limit;
        setFrame(f);
    }
    _keyboardShown = true;
}

void UIDialogContainer::keyboardDidHide(const UIKeyboardNotification&) {
    // A keyboard that did not concern this dialog leaves its frame alone, as _oldFrame holds
    // nothing to restore then.
    if (!_keyboardShown) return;
    setFrame(_oldFrame);
    _keyboardShown = false;
}

UIDialogContainer::UIDialogContainer(CGRect frame, UIImageListPtr backgroundImage, UIStylePtr backgroundStyle,
                                     SDialogLook look, UIEditorInterface* editor, bool isModal, int showAnimationType,
                                     int hideAnimationType, int closeSwipeType)
    : UIViewContainer(frame, std::move(backgroundImage), std::move(backgroundStyle), 0, 0),
      _look(std::move(look)),
      _isModal(isModal),
      _editor(editor),
      _showAnimationType(showAnimationType),
      _hideAnimationType(hideAnimationType),
      _closeSwipeType(closeSwipeType) {
    setUserInteractionEnabled(true);
    if (_closeSwipeType != 0) {
        // A plain pointer is captured because no shared pointer owns the dialog yet while its
        // constructor runs.
        auto* self = this;
        auto swipe = std::make_shared<UISwipeGestureRecognizer>([self](UIGestureRecognizer* g) {
            if (g->state() == UIGestureRecognizerStateRecognized) self->swipeHandler();
        });
        swipe->setDirection(SwipeDirection(_closeSwipeType));
        addGestureRecognizer(swipe);
    }
    // Only modal dialogs observe the keyboard, and only with the shared flag on. The tokens are
    // kept for the destructor.
    if (_isModal && keyboardAvoidance()) {
        UIKeyboardNotifications& keyboard = UIKeyboardNotifications::shared();
        m_KeyboardObservers.push_back(keyboard.addObserver(
            UIKeyboardDidShowNotification, [this](const UIKeyboardNotification& n) { keyboardDidShow(n); }));
        m_KeyboardObservers.push_back(keyboard.addObserver(
            UIKeyboardDidHideNotification, [this](const UIKeyboardNotification& n) { keyboardDidHide(n); }));
    }
}

CGSize UIDialogContainer::mainViewSize() const {
    UIView* top = _editor != nullptr ? _editor->getTopView() : nullptr;
    return top != nullptr ? top->bounds().size : CGSizeMake(0, 0);
}

void UIDialogContainer::setPushButton(UIView* button) {
    // The weak reference lets the button go away while the dialog is open. A null button clears
    // it.
    _pushButton = button != nullptr ? button->weak_from_this() : std::weak_ptr<UIView>();
    if (auto* popup = dynamic_cast<UIPopupButton*>(button)) {
        // The button keeps its pressed look for as long as the dialog is open; closeDialog
        // releases it.
        popup->setPressed(true);
        popup->setNeedsDisplay();
    }
}

// A coordinate of -1 centres the dialog on that axis: 300 wide in a main view of 1024, it lands at
// x = 362. With useButtonCoordinates and a living push button, the button's position replaces the
// point altogether.
void UIDialogContainer::showDialogAtPoint(CGPoint point, bool useButtonCoordinates) {
    UIView* top = _editor != nullptr ? _editor->getTopView() : nullptr;
    if (top == nullptr) return;
    const CGSize main = top->bounds().size;
    const double w = frame().size.width;
    const double h = frame().size.height;
    double x = point.x == -1 ? (main.width - w) / 2 : point.x;
    double y = point.y == -1 ? (main.height - h) / 2 : point.y;
    if (const std::shared_ptr<UIView> button = _pushButton.lock(); button && useButtonCoordinates) {
        const CGRect below = button->convertRect(button->bounds(), top);
        // Places the dialog under the button but keeps it inside the main view: for a button at x
        // = 900 and a dialog 300 wide in 1024, x becomes 724. The outer max puts a dialog larger
        // than the main view at 0, so its left and top edges stay visible.
        x = std::max(0.0, std::min(below.origin.x, main.width - w));
        y = std::max(0.0, std::min(CGRectGetMaxY(below), main.height - h));
    }
    const CGRect final = CGRectMake(x, y, w, h);
    CGRect start = final;
    switch (_showAnimationType) {
        case 3: start.origin = CGPointMake(x, -h); break;           // from above
        case 4: start.origin = CGPointMake(x, main.height); break;  // from below
        case 5: start.origin = CGPointMake(main.width, y); break;   // from the right
        case 6: start.origin = CGPointMake(-w, y); break;           // from the left
        default: break;
    }
    // The dialog takes its start position before it joins the view tree, so it does not flash at
    // its final place. For types other than 3 to 6 the start equals the end and nothing slides.
    setFrame(start);
    if (_isModal) {
        // The cover has the bounds of the top view, so the frame computed in the top view's
        // coordinates also holds inside the cover.
        auto cover = std::make_shared<UIView>(top->bounds());
        cover->setBackgroundColor(UIHelpers::GetColor(UIColor::grayColor(), 1.0f, 0.33f));
        cover->addSubview(shared_from_this());
        top->addSubview(cover);
        top->bringSubviewToFront(cover.get());
        // The view tree owns the cover; the dialog keeps only a weak reference, since the cover
        // already holds the dialog as its subview.
        _cover = cover;
    } else {
        top->addSubview(shared_from_this());
        top->bringSubviewToFront(this);
    }
    UIView::animateWithDuration(kShowSeconds, [this, final] { setFrame(final); });
}

void UIDialogContainer::closeDialog() {
    const CGSize main = mainViewSize();
    const CGRect f = frame();
    CGRect end = f;
    // Each type goes on in the direction in which the same show type came in: 3 enters from above
    // and leaves at the bottom, 5 enters from the right and leaves to the left. Other types keep
    // the frame, and the dialog is simply removed when the time is up.
    switch (_hideAnimationType) {
        case 3: end.origin = CGPointMake(f.origin.x, main.height); break;     // down out of view
        case 4: end.origin = CGPointMake(f.origin.x, -f.size.height); break;  // up
        case 5: end.origin = CGPointMake(-f.size.width, f.origin.y); break;   // to the left
        case 6: end.origin = CGPointMake(main.width, f.origin.y); break;      // to the right
        default: break;
    }
    if (auto* popup = dynamic_cast<UIPopupButton*>(_pushButton.lock().get())) {
        popup->setPressed(false);
        popup->setNeedsDisplay();
    }
    _pushButton.reset();
    // A list still flinging inside the dialog stops with it: the controller may release the
    // dialog before its slide ends.
    UIBaseView::StopAnimationsIn(*this);
    // The view tree keeps the dialog through its slide, whoever forgets it meanwhile; the slide
    // does not: a dialog whose tree goes (its editor closing) goes with it, while the controls
    // it holds can still tell that editor they leave.
    const std::weak_ptr<UIDialogContainer> weak = std::static_pointer_cast<UIDialogContainer>(shared_from_this());
    UIView::animateWithDuration(
        kHideSeconds,
        [weak, end] {
            if (auto self = weak.lock()) self->setFrame(end);
        },
        [weak](bool) {
            // This strong pointer keeps the dialog alive to the end of the block:
            // removeFromSuperview may drop the tree's last reference, and _cover is still used
            // after it.
            auto self = weak.lock();
            if (!self) return;
            self->_namedViews.clear();
            self->removeFromSuperview();
            if (auto cover = self->_cover.lock()) cover->removeFromSuperview();
            self->_cover.reset();
        });
}

void UIDialogContainer::swipeHandler() {
    // The swipe, like the close box, passes the request to the editor instead of calling
    // closeDialog on the dialog itself. Without an editor it has no effect.
    if (_editor != nullptr) _editor->closeDialog(this);
}

void UIDialogContainer::setDialogTitle(const std::string& title) {
    _look.title = title;
    setNeedsDisplay();
}

UIViewPtr UIDialogContainer::getViewWithName(const std::string& name) const {
    // An unknown name gives null, and so does every name once the closing slide has finished, as
    // the map is emptied then.
    auto it = _namedViews.find(name);
    return it != _namedViews.end() ? it->second : nullptr;
}

void UIDialogContainer::drawRect(CGRect rect) {
    UIViewContainer::drawRect(rect);
    const CGRect b = bounds();
    const double p = _look.padding;
    // Without a header the height counts as 0, so the content colour moves up into that space.
    const double h = _look.showHeader ? _look.headerHeight : 0;
    if (_look.showHeader) {
        if (_backgroundStyle) {
            _backgroundStyle->drawText(_look.title, CGRectMake(b.origin.x + p, b.origin.y + p, b.size.width - 2 * p, h),
                                       true);
        }
        if (_look.showCloseBox) {
            _closeBoxRect = closeBoxRect();
            const UIStylePtr& style = _closeBoxPressed ? _look.closeBoxOnStyle : _look.closeBoxOffStyle;
            if (style) style->drawText("X", _closeBoxRect, false);
        }
    }
    if (_look.backColor) {
        CGContextRef context = UIGraphicsGetCurrentContext();
        if (context != nullptr) {
            _look.backColor->setFill();
            // The fill begins one point below the header and stops at the padding. With bounds of
            // 300 by 200, padding 4 and a header of 24, it starts at y = 29 and is 167 high,
            // ending at 196.
            CGContextFillRect(context, CGRectMake(b.origin.x + p, b.origin.y + p + h + 1, b.size.width - 2 * p,
                                                  b.size.height - 2 * p - h - 1));
        }
    }
}

CGRect UIDialogContainer::closeBoxRect() const {
    // The empty rectangle contains no point, so the touch methods need no check of their own for a
    // dialog without a close box.
    if (!_look.showHeader || !_look.showCloseBox) return CGRect{};
    const CGRect b = bounds();
    const double p = _look.padding;
    const double h = _look.headerHeight;
    // A square as high as the header, against the inner right edge: with a width of 300, padding 4
    // and a header of 24, it starts at x = 272, y = 4.
    return CGRectMake(b.origin.x + b.size.width - p - h, b.origin.y + p, h, h);
}

bool UIDialogContainer::pointInside(CGPoint point, UIEvent* event) {
    // A child that reaches beyond the dialog's frame still gets its touches: a point inside any
    // visible, enabled child counts as inside the dialog. Each child tests the point in its own
    // coordinates.
    for (const UIViewPtr& view : subviews()) {
        if (!view->isUserInteractionEnabled() || view->isHidden()) continue;
        if (view->pointInside(view->convertPointFromView(point, this), event)) return true;
    }
    return UIViewContainer::pointInside(point, event);
}

UIView* UIDialogContainer::hitTest(CGPoint point, UIEvent* event) {
    // The close box takes its touch before the views of the dialog.
    if (!isHidden() && CGRectContainsPoint(closeBoxRect(), point)) return this;
    return UIViewContainer::hitTest(point, event);
}

void UIDialogContainer::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    // Only the first touch of the set is tested. A press on the box is remembered in
    // _closeBoxPressed, and the end or cancel of that touch is then handled here and not passed to
    // the container.
    if (!touches.empty() && CGRectContainsPoint(closeBoxRect(), touches.front()->locationInView(this))) {
        _closeBoxPressed = true;
        setNeedsDisplay();
        return;
    }
    UIViewContainer::touchesBegan(touches, event);
}

void UIDialogContainer::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    if (_closeBoxPressed) {
        // The pressed look is cleared before the editor is asked to close, so the box is not drawn
        // pressed while the dialog slides out.
        _closeBoxPressed = false;
        setNeedsDisplay();
        if (_editor != nullptr) _editor->closeDialog(this);
        return;
    }
    UIViewContainer::touchesEnded(touches, event);
}

void UIDialogContainer::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    // A cancelled touch releases the box but leaves the dialog open.
    if (_closeBoxPressed) {
        _closeBoxPressed = false;
        setNeedsDisplay();
        return;
    }
    UIViewContainer::touchesCancelled(touches, event);
}
