// The vocoder's sixteen band levels as bars that a finger sets to its height.
#pragma once

#include "platform/uikit/UIColor.h"
#include "ui/framework/UIBaseControl.h"

class UIVocoderAnalysisView : public UIBaseControl {
public:
    static constexpr int kBands = 16;

    // Tags "vo0v" to "voFv".
    UIVocoderAnalysisView(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group, const char* const* tags,
                          int numberOfTags, UIEditorInterface* editor, std::string viewName, UIColorPtr foreColor,
                          UIColorPtr backColor, UIColorPtr frameColor);
    const char* className() const override { return "UIVocoderAnalysisView"; }
    bool isTypeOf(const std::string& name) const override { return name == "VocoderAnalysisView"; }

    void drawRect(CGRect rect) override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;

    // The bar rectangles of the view's bounds.
    void layoutBands();
    CGRect getBandRect(int i) const { return _bandRects[i]; }

private:
    void touchAt(CGPoint p);

    UIColorPtr _foreColor, _backColor, _frameColor;
    int32_t _roundRectRadius = 4;
    int32_t _lineWidth = 2;
    CGRect _bandRects[kBands] = {};
};
