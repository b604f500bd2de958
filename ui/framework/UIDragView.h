// The picture that follows the finger while something is dragged from one control onto
// another: it floats above the editor's view, never takes touches itself, and tells the
// control under it when the picture enters, moves over, leaves and is dropped on it.
#pragma once

#include <memory>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

class UIBaseControl;
class UIEditorInterface;

class UIDragView : public UIView {
public:
    // initWithControl:Image:Size:ModulationSource:InitialTouchPoint: the picture's lower left
    // corner sits at the touch (in the coordinates of the editor's view).
    UIDragView(UIBaseControl* control, UIImagePtr image, CGSize size, int32_t modulationSource,
               CGPoint initialTouchPoint);
    const char* className() const override { return "UIDragView"; }

    // The finger moved to point (same coordinates as the start).
    void viewDragged(CGPoint point);
    // Drops onto the control under the picture, if any, and leaves the view tree.
    void viewDropped();

    bool pointInside(CGPoint point, UIEvent* event) override;
    void drawRect(CGRect rect) override;

    int32_t getModulationSourceIndex() const { return _modulationSourceIndex; }
    UIBaseControl* getDraggedControl() const { return _draggedControl; }
    // The accepting control under the picture, or null.
    UIBaseControl* getDragControl() const { return _dragControl.lock().get(); }

private:
    UIEditorInterface* _editor;
    UIBaseControl* _draggedControl;
    // Weak: a target may leave the view tree while the finger is still down.
    std::weak_ptr<UIBaseControl> _dragControl;
    UIImagePtr _controlImage;
    int32_t _modulationSourceIndex;
    CGPoint _initialTouchPoint;
    CGPoint _initialCenterPoint;
};
