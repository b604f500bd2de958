// A panel of views with a background strip or style that clips what it holds; content wider
// than the panel scrolls sideways under a finger. It is the page of the tab views and the base
// of the root view and of the dialogs.
#pragma once

#include "platform/uikit/UIView.h"
#include "ui/framework/UIImageList.h"
#include "ui/framework/UIStyle.h"

class UILabelControl;

class UIViewContainer : public UIView {
public:
    // A frame of no width or height takes the strip's; the size is truncated to whole points.
    // The total size is that of the content.
    UIViewContainer(CGRect frame, UIImageListPtr backgroundImage, UIStylePtr backgroundStyle, int totalWidth,
                    int totalHeight);
    ~UIViewContainer() override;

    const char* className() const override { return "UIViewContainer"; }

    bool getScrollable() const { return _scrollHorizontal || _scrollVertical; }
    bool isScrolling() const { return _scrolling; }
    // The "<<" and ">>" hints beside the panel while a finger scrolls it, else null.
    UILabelControl* getScrollLabelLeft() const { return _scrollLabelLeft.get(); }
    UILabelControl* getScrollLabelRight() const { return _scrollLabelRight.get(); }
    const UIStylePtr& getBackgroundStyle() const { return _backgroundStyle; }
    const UIImageListPtr& getBackgroundImage() const { return _backgroundImage; }

    // The page this container is became visible or hidden: every base view directly inside
    // hears of it.
    void attachedToMultiview();
    void detachedFromMultiview();

    void drawRect(CGRect rect) override;
    UIView* hitTest(CGPoint point, UIEvent* event) override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

protected:
    void showScrollLabels();
    void hideScrollLabels();

    UIStylePtr _backgroundStyle;
    UIImageListPtr _backgroundImage;
    std::shared_ptr<UILabelControl> _scrollLabelLeft;
    std::shared_ptr<UILabelControl> _scrollLabelRight;
    bool _scrolling = false;
    bool _scrollVertical = false;
    bool _scrollHorizontal = false;
    int32_t _minLeft = 0;
    int32_t _maxLeft = 0;
};
