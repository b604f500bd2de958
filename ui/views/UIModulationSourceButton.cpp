// One modulation source in a layout: a tap makes it the editor's selected source, a press of 0.2 s
// lifts a picture of it that can be dropped on a knob or slider to modulate that control's
// parameter.
#include "ui/views/UIModulationSourceButton.h"

#include <cmath>

#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UILongPressGestureRecognizer.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "ui/framework/UIDragView.h"
#include "ui/framework/UIEditorInterface.h"

// A tap stores this button's source number in the editor, and drawing compares the two numbers
// afresh, so the button keeps no selected flag of its own. A long press moves through the
// recognizer's states: began takes a picture and hangs a drag view under the editor's root view,
// changed moves it, and the remaining states drop it. While that drag view lives, _bDragging
// switches the caption style and makes the button refuse touches. The button is registered with
// the editor as a source listener from construction to destruction.
UIModulationSourceButton::UIModulationSourceButton(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group,
                                                   const char* tag, UIEditorInterface* editor, std::string viewName,
                                                   UIStylePtr offStyle, UIStylePtr onStyle, UIStylePtr dragStyle,
                                                   std::string text, int32_t modulationSource)
    : UIBaseControl(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName)),
      _offStyle(std::move(offStyle)),
      _onStyle(std::move(onStyle)),
      _dragStyle(std::move(dragStyle)),
      _modulationSourceIndex(modulationSource),
      _buttonText(std::move(text)) {
    if (_controller != nullptr) _controller->addModulationSourceListener(this);
    setOpaque(false);
    auto tap = std::make_shared<UITapGestureRecognizer>([this](UIGestureRecognizer* r) { handleSingleTap(r); });
    tap->setNumberOfTapsRequired(1);
    addGestureRecognizer(tap);
    auto press = std::make_shared<UILongPressGestureRecognizer>([this](UIGestureRecognizer* r) { handleLongPress(r); });
    press->setMinimumPressDuration(0.2);
    addGestureRecognizer(press);
}

// The drag view hangs under the editor's root view and was built with a pointer to this button, so
// a button destroyed in mid-drag has to take it down itself. Leaving the listener list then keeps
// the editor from calling a destroyed object.
UIModulationSourceButton::~UIModulationSourceButton() {
    if (_dragView) _dragView->removeFromSuperview();
    if (_controller != nullptr) _controller->removeModulationSourceListener(this);
}

bool UIModulationSourceButton::isSelectedSource() const {
    return _controller != nullptr && _controller->getModulationSourceIndex() == _modulationSourceIndex;
}

bool UIModulationSourceButton::pointInside(CGPoint point, UIEvent* event) {
    return !_bDragging && UIBaseControl::pointInside(point, event);
}

void UIModulationSourceButton::drawRect(CGRect) {
    const CGRect b = bounds();
    const bool selected = isSelectedSource();
    // Stays 0 without a strip, so the caption then starts 1 point from the left edge. With a
    // picture 20 points wide it starts at 21 and is 21 points narrower than the bounds.
    double pictureWidth = 0.0;
    if (_backgroundImage) {
        _backgroundImage->setSelectedIndex(selected ? 1 : 0);
        pictureWidth = _backgroundImage->getImageWidth();
        if (UIImagePtr image = _backgroundImage->getSelectedImage()) {
            image->drawInRect(CGRectMake(std::floor(b.origin.x), std::floor(b.origin.y), pictureWidth,
                                         _backgroundImage->getImageHeight()));
        }
    }
    // Dragging takes precedence over selection, so a selected source also shows the drag style
    // while its picture is out.
    const UIStylePtr& style = _bDragging ? _dragStyle : (selected ? _onStyle : _offStyle);
    if (style && !_buttonText.empty()) {
        style->drawText(_buttonText, CGRectMake(std::floor(b.origin.x) + pictureWidth + 1, std::floor(b.origin.y),
                                                b.size.width - pictureWidth - 1, b.size.height));
    }
}

std::optional<int> UIModulationSourceButton::inspectedImageFrame() const {
    if (!_backgroundImage) return std::nullopt;
    return isSelectedSource() ? 1 : 0;
}

void UIModulationSourceButton::handleSingleTap(UIGestureRecognizer*) {
    if (_controller != nullptr) _controller->setModulationSourceIndex(_modulationSourceIndex);
    setNeedsDisplay();
}

void UIModulationSourceButton::handleLongPress(UIGestureRecognizer* recognizer) {
    UIView* root = _controller != nullptr ? _controller->editorView() : nullptr;
    const CGPoint p = recognizer->locationInView(root);
    switch (recognizer->state()) {
        case UIGestureRecognizerStateBegan: {
            // Without a root view no drag view is made, and the later states of the same press
            // then find _dragView empty and do nothing.
            if (root == nullptr) return;
            const CGRect b = bounds();
            // The picture is taken once, before the caption changes to the drag style.
            UIGraphicsBeginImageContextWithOptions(b.size, isOpaque(), 0.0);
            drawViewHierarchyInRect(CGRectMake(0, 0, b.size.width, b.size.height), false);
            UIImagePtr picture = UIGraphicsGetImageFromCurrentImageContext();
            UIGraphicsEndImageContext();
            // The drag view gets twice the button's width and height: a button of 40 by 20 gives
            // 80 by 40. Its start point p is in root coordinates, like the points passed on later,
            // because the root is its parent.
            _dragView = std::make_shared<UIDragView>(this, picture, CGSizeMake(2 * b.size.width, 2 * b.size.height),
                                                     _modulationSourceIndex, p);
            root->addSubview(_dragView);
            _bDragging = true;
            setNeedsDisplay();
            break;
        }
        case UIGestureRecognizerStateChanged:
            if (_dragView) _dragView->viewDragged(p);
            break;
        default:
            // Ended, cancelled or failed: a press that never began has no picture to drop.
            if (!_dragView) return;
            // The drop runs before _bDragging is cleared, so this button still refuses touches
            // while the drop looks for its target.
            _dragView->viewDropped();
            _dragView.reset();
            _bDragging = false;
            setNeedsDisplay();
            break;
    }
}
