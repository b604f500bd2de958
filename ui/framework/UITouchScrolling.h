// The finger scrolling the pop-up menu, the list box and the tree view share: rows dragged by
// the finger, a swipe that flings them on with a constant deceleration, the scrollbar handle
// dragged along its track. A view derives from UITouchScrolling<its base> and supplies its
// variant, setTopOffset (clamp, lay out, redraw) and handleSingleTap (its reaction to a tap).
// Offsets are in points (0 = top, negative = scrolled down), times in seconds of the media clock.
#pragma once

#include <memory>

#include "platform/uikit/UIGestureRecognizer.h"
#include "ui/framework/COnePoleFilter.h"
#include "ui/framework/UIBaseControl.h"

// Where the three scrolling views differ.
struct STouchScrollVariant {
    enum ETapDuringFling {
        kTapIgnored,          // the tap is dropped, the fling runs on
        kTapClearsAnimating,  // the fling stops at the next tick of the controller's timer
        kTapStopsAnimation,   // the fling stops at once
    };
    float meanSpeedLimit;   // points per second; 0 = none
    bool stopsAtEnds;       // the fling ends at the ends of the offset range
    bool animateNeedsFlag;  // a fling step also needs the animating flag still set
    ETapDuringFling tapDuringFling;
    // Minimum handle size = fixed + lines x the line height; the handle's grab area is the
    // handle grown by half of it on every side.
    int minimumHandleSize;
    int minimumHandleLines;

    static const STouchScrollVariant kMenu;
    static const STouchScrollVariant kListBox;
    static const STouchScrollVariant kTreeView;
    static const STouchScrollVariant kPresetListBox;
};

template <typename Base>
class UITouchScrolling : public Base {
public:
    using Base::Base;

    // The swipe type a recognised swipe leaves (0: none).
    static constexpr int kSwipeUp = 3;
    static constexpr int kSwipeDown = 4;
    // Flings shorter than this are not started; longer ones are cut to the maximum.
    static constexpr float kMinimumFlingSeconds = 1.0f;
    static constexpr float kMaximumFlingSeconds = 1.5f;

    virtual const STouchScrollVariant& scrollVariant() const = 0;
    // Clamps to the offset range, lays the rows out and redraws.
    virtual void setTopOffset(int offset) = 0;
    int getTopOffset() const { return _topOffset; }
    // A touch that was a click (short and still), in the view's coordinates.
    virtual void handleSingleTap(CGPoint point) = 0;

    // The wheel scrolls the rows as a finger's swipe does.
    UIView::WheelResponse wheelResponse() const override { return UIView::WheelResponse::Scroll; }
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    // The handle is let go; nothing else changes.
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    // One fling step; answers whether the fling goes on.
    bool animate() override;

    // The long press (0.1 s) that stops a fling and the up/down swipe that allows one; neither
    // keeps the touches from the view.
    void createGestureHandlers();
    void handleSwipe(UIGestureRecognizer* recognizer);
    void handleLongPress(UIGestureRecognizer* recognizer);

    // The variant's minimum handle size for the current line height.
    int minimumHandleSize() const;
    // Stores the track and handle drawn and the grab area around the handle.
    void setScrollbarRects(CGRect track, CGRect handle);
    // The lowest offset: the shown height less the content height while the scrollbar shows.
    int lowestTopOffset() const;
    bool isFlinging() const { return this->_isAnimating; }

protected:
    int32_t _topOffset = 0;
    int32_t _totalHeight = 0;
    int32_t _visibleHeight = 0;
    int32_t _lineHeight = 0;
    CGRect _innerRect;
    bool _scrollbarVisible = false;
    bool _scrollbarMoving = false;
    CGRect _scrollbarRect, _scrollbarHandleRect, _scrollbarHandleRectBigger;
    double _initialTouchTime = 0.0;
    double _lastTouchTime = 0.0;
    CGPoint _initialTouchPoint, _lastTouchPoint;
    float _initialTopOffsetY = 0.0f;
    float _initialScrollbarHandleY = 0.0f;
    float _velocities[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    COnePoleFilter _touchFilter;
    int32_t _swipeType = 0;
    float _animationSpeed = 0.0f;
    float _animationDeceleration = 0.0f;
    float _animationDuration = 0.0f;

private:
    void endFling();
};

extern template class UITouchScrolling<UIBaseView>;
extern template class UITouchScrolling<UIBaseControl>;
