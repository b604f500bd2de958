// One button of a radio group, also a tab view's page button: a tap gives the group's
// parameter this button's value; it shows itself selected while the value is its own.
#pragma once

#include <string>

#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIStyle.h"

class UIMultiview;

class UIGroupButton : public UIBaseControl {
public:
    // A strip of exactly two frames shows the state alone (no text).
    UIGroupButton(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                  UIEditorInterface* editor, std::string viewName, float buttonValue, UIStylePtr offStyle,
                  UIStylePtr onStyle, std::string buttonText, UIMultiview* multiView, int multiViewIndex);
    // The strip alone shows the state.
    UIGroupButton(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                  UIEditorInterface* editor, std::string viewName, float buttonValue, UIMultiview* multiView,
                  int multiViewIndex);
    // No tab view; the page is the button value.
    UIGroupButton(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                  UIEditorInterface* editor, std::string viewName, float buttonValue, UIStylePtr offStyle,
                  UIStylePtr onStyle, std::string buttonText);
    UIGroupButton(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                  UIEditorInterface* editor, std::string viewName, float buttonValue);

    const char* className() const override { return "UIGroupButton"; }
    bool isTypeOf(const std::string& name) const override { return name == "GroupButton"; }

    // Registers this button's value with its page.
    void setMultiView(UIMultiview* multiView);
    UIMultiview* getMultiView() const { return _multiView; }
    const std::string& getButtonText() const { return _buttonText; }
    float getButtonValue() const { return _buttonValue; }
    bool isSelectedButton() const { return _controlValue == _buttonValue; }

    // The tab view hears only of a change to this button's own value.
    void setControlValue(float value) override;
    void handleSingleTap(CGPoint point);
    void drawRect(CGRect rect) override;

private:
    void createGestureHandlers();

    float _buttonValue;
    UIStylePtr _offStyle;
    UIStylePtr _onStyle;
    UIMultiview* _multiView = nullptr;
    int32_t _multiViewIndex;
    std::string _buttonText;
    bool _noText;
};
