// A fixed list of text lines in a framed box that a finger scrolls up and down, with a flick
// that keeps it moving and slowing down for up to five seconds.
#pragma once

#include <string>
#include <vector>

#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UILineHolding.h"
#include "ui/framework/UIStyle.h"

class UIMultilineLabel : public UIBaseControl, public UILineHolding {
public:
    static constexpr float kMaximumFlickSeconds = 5.0f;

    // The line count, line height and box are fixed here: later lines or heights change what is
    // drawn, not how far it scrolls.
    UIMultilineLabel(CGRect frame, UIImageListPtr backgroundImage, const char* controlId, UIEditorInterface* editor,
                     std::string viewName, UIStylePtr backgroundStyle, std::vector<std::string> lines, int lineHeight);

    const char* className() const override { return "UIMultilineLabel"; }

    // The label's own picture, drawn instead of the base's.
    const UIImageListPtr& getBackgroundImage() const { return m_pOwnImage; }
    void setBackgroundImage(UIImageListPtr image) { m_pOwnImage = std::move(image); }
    const UIStylePtr& backgroundStyle() const { return _backgroundStyle; }
    void setBackgroundStyle(UIStylePtr style) { _backgroundStyle = std::move(style); }
    const std::vector<std::string>& lines() const { return _lines; }
    std::vector<std::string> getLines() const override { return _lines; }
    void setLines(const std::vector<std::string>& lines) override {
        _lines = lines;
        setNeedsDisplay();
    }
    int lineHeight() const { return _lineHeight; }
    void setLineHeight(int lineHeight) { _lineHeight = lineHeight; }
    int getTopOffset() const { return _topOffset; }
    // Held between the lowest offset that still shows the last line and 0.
    void setTopOffset(int offset);
    bool getCanScroll() const { return _canScroll; }
    float getAnimationSpeed() const { return _animationSpeed; }
    float getAnimationDuration() const { return _animationDuration; }

    void drawRect(CGRect rect) override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    bool animate() override;

private:
    std::vector<std::string> _lines;
    UIStylePtr _backgroundStyle;
    UIImageListPtr m_pOwnImage;
    int32_t _lineHeight;
    int32_t _visibleHeight = 0;
    int32_t _totalHeight = 0;
    int32_t _topOffset = 0;
    int32_t _initialTopOffset = 0;
    CGPoint _initialTouchPoint{};
    CGPoint _lastTouchPoint{};
    double _initialTouchTime = 0.0;
    double _lastTouchTime = 0.0;
    CGRect _innerRect{};
    bool _canScroll = false;
    float _animationDuration = 0.0f;
    float _animationSpeed = 0.0f;
    float _animationDeceleration = 0.0f;
};
