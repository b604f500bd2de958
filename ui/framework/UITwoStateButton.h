// An on/off switch: a touch flips it between its off and on values, the strip or one of two
// texts shows which, and a tab view may follow it with one page for each state.
#pragma once

#include <string>

#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIStyle.h"

class UIMultiview;

class UITwoStateButton : public UIBaseControl {
public:
    UITwoStateButton(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                     UIEditorInterface* editor, std::string viewName, float offValue, float onValue,
                     UIStylePtr offStyle, UIStylePtr onStyle, std::string offText, std::string onText,
                     UIMultiview* multiView);
    UITwoStateButton(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                     UIEditorInterface* editor, std::string viewName, float offValue, float onValue,
                     UIMultiview* multiView);
    // Off 0, on 1.
    UITwoStateButton(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* tag,
                     UIEditorInterface* editor, std::string viewName = "");

    const char* className() const override { return "UITwoStateButton"; }
    bool isTypeOf(const std::string& name) const override { return name == "OnOffButton"; }

    // Registers the two pages with the tab view: off value with page 0, on value with page 1.
    void setMultiView(UIMultiview* multiView);
    UIMultiview* getMultiView() const { return _multiView; }
    float getOffValue() const { return _offValue; }
    float getOnValue() const { return _onValue; }

    // The tab view hears of every change.
    void setControlValue(float value) override;
    // Only the off value switches on: a value left between the two by automation goes off.
    bool beginTrackingWithTouch(UITouch* touch, UIEvent* event) override;
    void drawRect(CGRect rect) override;

private:
    float _offValue;
    float _onValue;
    UIStylePtr _offStyle;
    UIStylePtr _onStyle;
    std::string _onText;
    std::string _offText;
    UIMultiview* _multiView = nullptr;
};
