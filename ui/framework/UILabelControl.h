// A text shown by the skin or the editor: one line in its style, a multi-line text wrapped to the
// label's width that a finger scrolls when it is taller than the label, or a shadow: a frame of
// a strip laid over other views at an opacity.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIStyle.h"

class UILabelControl : public UIBaseControl {
public:
    // A label of text; the text is laid out on the main queue as setText does.
    UILabelControl(CGRect frame, UIImageListPtr backgroundImage, UIStylePtr backgroundStyle, const std::string& text,
                   bool multiLine, UIEditorInterface* editor, std::string viewName = "");
    // A shadow: the strip at opacity percent, no text, no touches.
    UILabelControl(CGRect frame, int opacity, UIImageListPtr shadowImage, UIEditorInterface* editor,
                   std::string viewName = "");
    ~UILabelControl() override;

    const char* className() const override { return "UILabelControl"; }

    // From any thread: the text is laid out and drawn on the main queue.
    void setText(const std::string& text);
    // The first line; empty before the first layout.
    std::string getText() const;
    // From any thread; the redraw goes to the main queue.
    void setFirstLine(int line);
    void setTopOffset(int offset);
    int getTopOffset() const { return _topOffset; }
    int getFirstLine() const { return _firstLine; }
    bool getCanScroll() const { return _canScroll; }
    int getLineHeight() const { return _lineHeight; }
    const std::vector<std::string>& getLines() const { return _lines; }
    const UIStylePtr& backgroundStyle() const { return _backgroundStyle; }
    void setBackgroundStyle(UIStylePtr style) { _backgroundStyle = std::move(style); }

    void drawRect(CGRect rect) override;
    // A single-line label lets touches through to the views behind it.
    UIView* hitTest(CGPoint point, UIEvent* event) override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

private:
    // What a block posted to the main queue reaches: the label, or null once it has gone.
    struct SLink {
        UILabelControl* label;
    };
    void layoutText(const std::string& text);
    void postRedraw();
    // Where a single line is drawn: the bounds, or the part of them left shown when an edge of
    // the views around the label would cut the line.
    CGRect textRect() const;

    bool _multiLine;
    bool _canScroll = false;
    std::vector<std::string> _lines;
    int32_t _lineHeight = 0;
    int32_t _topOffset = 0;
    int32_t _initialTopOffset = 0;
    int32_t _firstLine = 0;
    int32_t _totalHeight = 0;
    int32_t _visibleHeight = 0;
    int32_t _numberOfLinesPerPage = 1;
    int32_t _totalNumberOfLines = 0;
    UIStylePtr _backgroundStyle;
    CGRect _innerRect{};
    CGPoint _initialTouchPoint{};
    CGPoint _lastTouchPoint{};
    double _initialTouchTime = 0.0;
    double _lastTouchTime = 0.0;
    std::shared_ptr<SLink> m_pLink;
};
