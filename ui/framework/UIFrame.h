// The root view of a skin: a panel of the design size that knows the controller and closes an
// open pop-up menu when a finger comes down elsewhere than on the on-screen keyboard.
#pragma once

#include "ui/framework/UIViewContainer.h"

class UIEditorInterface;

class UIFrame : public UIViewContainer {
public:
    UIFrame(CGRect frame, UIImageListPtr backgroundImage, UIStylePtr backgroundStyle, int totalWidth, int totalHeight,
            UIEditorInterface* editor);

    const char* className() const override { return "UIFrame"; }
    UIEditorInterface* getEditor() const { return _editor; }

    void drawRect(CGRect rect) override;
    UIView* hitTest(CGPoint point, UIEvent* event) override;

private:
    UIEditorInterface* _editor;
};
