// A compact picture of one filter setting: its magnitude response from five parameters,
// display only.
#pragma once

#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIStyle.h"

class UIFilterDropdown : public UIBaseControl {
public:
    // Five tags: the filter type, its flag, and the three values the response takes.
    UIFilterDropdown(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* const* tags,
                     int numberOfTags, UIEditorInterface* editor, std::string viewName, UIStylePtr textStyle);
    const char* className() const override { return "UIFilterDropdown"; }
    bool isTypeOf(const std::string& name) const override { return name == "FilterDropdown"; }
    void drawRect(CGRect rect) override;

private:
    UIStylePtr _backgroundStyle;
    float _renderBuffer[1024] = {};
};
