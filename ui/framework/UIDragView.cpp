// The picture that follows the finger while something is dragged from one control onto another: it
// floats above the editor's view, never takes touches itself, and tells the control under it when
// the picture enters, moves over, leaves and is dropped on it.
#include "ui/framework/UIDragView.h"

#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIEditorInterface.h"

// Keeps a dragged picture at a fixed offset from the finger and reports its progress to the
// control beneath. Each move repositions the picture, hit-tests the editor's view at the origin
// corner of its bounds, and hands that corner, in the control's own coordinates, to dragBegan.
// dragEnded with null means the picture left, with the dragged control that it was dropped. The
// drop does no hit test of its own: it uses the target the last move stored.
UIDragView::UIDragView(UIBaseControl* control, UIImagePtr image, CGSize size, int32_t modulationSource,
                       CGPoint initialTouchPoint)
    : UIView(CGRectMake(static_cast<int>(initialTouchPoint.x), static_cast<int>(initialTouchPoint.y - size.height),
                        size.width, size.height)),
      _editor(control != nullptr ? control->getEditor() : nullptr),
      _draggedControl(control),
      _controlImage(std::move(image)),
      _modulationSourceIndex(modulationSource),
      _initialTouchPoint(initialTouchPoint),
      _initialCenterPoint(center()) {
    setOpaque(false);
    setAlpha(0.8);
}

// The centre moves by the finger's total travel, so rounding does not add up. A 40 by 30 picture
// started at (100, 200) has its centre at (120, 185); a finger at (110, 190) puts it at (130,
// 175).
void UIDragView::viewDragged(CGPoint point) {
    setCenter(CGPointMake(static_cast<int>(point.x + _initialCenterPoint.x - _initialTouchPoint.x),
                          static_cast<int>(point.y + _initialCenterPoint.y - _initialTouchPoint.y)));
    setNeedsDisplay();
    UIView* root = _editor != nullptr ? _editor->editorView() : nullptr;
    if (root == nullptr) return;
    const CGPoint corner = convertPoint(bounds().origin, root);
    UIView* hit = root->hitTest(corner, nullptr);
    auto* control = hit != this ? dynamic_cast<UIBaseControl*>(hit) : nullptr;
    std::shared_ptr<UIBaseControl> target = _dragControl.lock();
    if (control == nullptr) {
        if (target) target->dragEnded(nullptr);
        _dragControl.reset();
        return;
    }
    const CGPoint local = control->convertPointFromView(corner, root);
    // The target was accepted on entry, so a further move over it repeats dragBegan without asking
    // canDragFrom again.
    if (control == target.get()) {
        control->dragBegan(_draggedControl, local);
        return;
    }
    if (!control->canDragFrom(_draggedControl)) return;
    if (target) target->dragEnded(nullptr);
    _dragControl = std::static_pointer_cast<UIBaseControl>(control->shared_from_this());
    control->dragBegan(_draggedControl, local);
}

void UIDragView::viewDropped() {
    if (std::shared_ptr<UIBaseControl> target = _dragControl.lock()) target->dragEnded(_draggedControl);
    _dragControl.reset();
    removeFromSuperview();
}

// Hit testing passes over a view that contains no point, so the search in viewDragged reaches the
// control below the picture.
bool UIDragView::pointInside(CGPoint, UIEvent*) { return false; }

void UIDragView::drawRect(CGRect) {
    if (_controlImage) _controlImage->drawInRect(bounds());
}
