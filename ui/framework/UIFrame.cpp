// The root view of a skin: a panel of the design size that knows the controller and closes an open
// pop-up menu when a finger comes down elsewhere than on the on-screen keyboard.
#include "ui/framework/UIFrame.h"

#include "platform/coregraphics/CGContext.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIGraphics.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIKWMenu.h"

UIFrame::UIFrame(CGRect frame, UIImageListPtr backgroundImage, UIStylePtr backgroundStyle, int totalWidth,
                 int totalHeight, UIEditorInterface* editor)
    : UIViewContainer(frame, std::move(backgroundImage), std::move(backgroundStyle), totalWidth, totalHeight),
      _editor(editor) {
    setOpaque(true);
}

void UIFrame::drawRect(CGRect rect) {
    // The design is drawn at whole points: the background is not smoothed.
    CGContextRef context = UIGraphicsGetCurrentContext();
    if (_backgroundImage && _backgroundImage->getNumberOfImages() > 0 && context != nullptr) {
        const CGInterpolationQuality quality = CGContextGetInterpolationQuality(context);
        CGContextSetInterpolationQuality(context, kCGInterpolationNone);
        CGContextSetShouldAntialias(context, false);
        UIViewContainer::drawRect(rect);
        CGContextSetShouldAntialias(context, true);
        CGContextSetInterpolationQuality(context, quality);
        return;
    }
    UIViewContainer::drawRect(rect);
}

UIView* UIFrame::hitTest(CGPoint point, UIEvent* event) {
    UIView* hit = UIViewContainer::hitTest(point, event);
    UIView* menu = _editor != nullptr ? _editor->getCurrentMenu() : nullptr;
    if (hit == nullptr || menu == nullptr) return hit;
    const bool onContainer = dynamic_cast<UIViewContainer*>(hit) != nullptr;
    const auto* control = dynamic_cast<UIBaseControl*>(hit);
    const bool menuControl = control != nullptr && control->getPopupMenuShown();
    // Sub-menus lie beside their menu in the root view: a touch in any of them is in the menu.
    bool inMenu = hit == menu || hit->isDescendantOfView(menu);
    for (UIView* v = hit; v != nullptr && !inMenu; v = v->superview()) {
        if (auto* kwMenu = dynamic_cast<UIKWMenu*>(v)) inMenu = kwMenu->getTopmostMenu() == menu;
    }
    // The keyboard plays under an open menu: a chosen sound can be tried before it closes.
    const bool onPiano = control != nullptr && control->isTypeOf("PianoView");
    if (!onPiano && (onContainer || (!menuControl && !inMenu))) {
        // After the current event, so that the touch still reaches the view it hit.
        UIEditorInterface* editor = _editor;
        std::weak_ptr<UIView> weakMenu = menu->weak_from_this();
        DispatchQueue::main().async([editor, weakMenu] {
            if (auto m = weakMenu.lock()) editor->hideMenu(m.get());
        });
    }
    return hit;
}
