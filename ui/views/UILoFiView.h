// The lo-fi effect's waveform after bit reduction and sample-and-hold, display only.
#pragma once

#include "platform/uikit/UIColor.h"
#include "ui/framework/UIBaseControl.h"

class UILoFiView : public UIBaseControl {
public:
    // Tags "lfbd", "lfsh", "lfam".
    UILoFiView(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* const* tags,
               int numberOfTags, UIEditorInterface* editor, std::string viewName, UIColorPtr backColor,
               UIColorPtr frameColor, UIColorPtr lineColor, UIColorPtr lineColor2);
    const char* className() const override { return "UILoFiView"; }
    void drawRect(CGRect rect) override;

private:
    UIColorPtr _lineColor, _lineColor2, _backColor, _frameColor;
    int32_t _lineWidth = 2;
    int32_t _roundRectRadius = 3;
    float _buffer[1024] = {};
};
