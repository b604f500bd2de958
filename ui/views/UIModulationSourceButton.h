// One modulation source in a layout: a tap makes it the editor's selected source, a press of
// 0.2 s lifts a picture of it that can be dropped on a knob or slider to modulate that
// control's parameter. Its picture frame and caption style show whether its source is the
// selected one and whether it is being dragged.
#pragma once

#include <memory>
#include <string>

#include "ui/framework/IModulationSource.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIStyle.h"

class UIDragView;
class UIGestureRecognizer;

class UIModulationSourceButton : public UIBaseControl, public IModulationSource {
public:
    // initWithFrame:BackgroundImage:ParameterGroup:Tag:Editor:ViewName:OffStyle:OnStyle:
    // DragStyle:Text:ModulationSource: the strip, when given, has frame 0 for a source that is
    // not selected and frame 1 for the selected one; source numbers start at 1.
    UIModulationSourceButton(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                             UIEditorInterface* editor, std::string viewName, UIStylePtr offStyle, UIStylePtr onStyle,
                             UIStylePtr dragStyle, std::string text, int32_t modulationSource);
    ~UIModulationSourceButton() override;

    const char* className() const override { return "UIModulationSourceButton"; }
    bool isTypeOf(const std::string& name) const override { return name == "ModulationSourceButton"; }
    int32_t getModulationSourceIndex() const override { return _modulationSourceIndex; }
    bool isDragging() const { return _bDragging; }
    UIDragView* getDragView() const { return _dragView.get(); }

    // Refuses touches while its own picture is dragged, so that the picture never finds it.
    bool pointInside(CGPoint point, UIEvent* event) override;
    void drawRect(CGRect rect) override;
    void handleSingleTap(UIGestureRecognizer* recognizer);
    void handleLongPress(UIGestureRecognizer* recognizer);

    std::optional<int> inspectedImageFrame() const override;

private:
    bool isSelectedSource() const;

    UIStylePtr _offStyle;
    UIStylePtr _onStyle;
    UIStylePtr _dragStyle;
    int32_t _modulationSourceIndex;
    std::string _buttonText;
    bool _bDragging = false;
    std::shared_ptr<UIDragView> _dragView;
};
