// A rectangle of the screen: geometry with bounds and transform, subviews in z-order, drawing,
// redraw counts, hit testing, touches, gesture recognisers and animations.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/coregraphics/CGAffineTransform.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UITouch.h"

class UIView;
class UIWindow;
class UIGestureRecognizer;
class UIDropInteraction;
using UIViewPtr = std::shared_ptr<UIView>;

// The layer's look that views set on themselves: rounded corners and a border.
struct CALayer {
    double cornerRadius = 0.0;
    double borderWidth = 0.0;
    UIColorPtr borderColor;
    bool masksToBounds = false;
};

class UIView : public std::enable_shared_from_this<UIView> {
public:
    // initWithFrame:
    explicit UIView(CGRect frame = CGRect{});
    virtual ~UIView();
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    // The class name that dumps and the view builder show.
    virtual const char* className() const { return "UIView"; }

    // ---- Geometry ----
    // The frame is the transformed bounds around the centre, in the superview's coordinates.
    CGRect frame() const;
    void setFrame(CGRect frame);
    // The bounds' origin is the point of the view's own coordinates at its top-left corner:
    // moving it scrolls the contents.
    CGRect bounds() const { return m_Bounds; }
    void setBounds(CGRect bounds);
    CGPoint center() const { return m_Center; }
    void setCenter(CGPoint center);
    // Applied about the centre.
    CGAffineTransform transform() const { return m_Transform; }
    void setTransform(const CGAffineTransform& transform);

    // convertPoint:toView: and convertRect:toView: (null: the window); the FromView forms
    // are convertPoint:fromView: and convertRect:fromView:.
    CGPoint convertPoint(CGPoint point, const UIView* toView) const;
    CGPoint convertPointFromView(CGPoint point, const UIView* fromView) const;
    CGRect convertRect(CGRect rect, const UIView* toView) const;
    CGRect convertRectFromView(CGRect rect, const UIView* fromView) const;

    // ---- Hierarchy ----
    UIView* superview() const { return m_pSuperview; }
    // Back to front.
    const std::vector<UIViewPtr>& subviews() const { return m_Subviews; }
    // A view already elsewhere leaves its old superview first; added in front.
    void addSubview(const UIViewPtr& view);
    void insertSubview(const UIViewPtr& view, size_t index);
    void removeFromSuperview();
    void bringSubviewToFront(UIView* view);
    void sendSubviewToBack(UIView* view);
    bool isDescendantOfView(const UIView* view) const;
    // The window at the top of the hierarchy, or null.
    UIWindow* window() const;
    // Called before the view gets a new superview (null when it is removed).
    virtual void willMoveToSuperview(UIView* newSuperview);
    virtual void didMoveToSuperview();

    // ---- Appearance ----
    bool isOpaque() const { return m_bOpaque; }
    void setOpaque(bool opaque) { m_bOpaque = opaque; }
    double alpha() const { return m_dAlpha; }
    void setAlpha(double alpha);
    bool isHidden() const { return m_bHidden; }
    void setHidden(bool hidden);
    bool clipsToBounds() const { return m_bClipsToBounds; }
    void setClipsToBounds(bool clips);
    const UIColorPtr& backgroundColor() const { return m_pBackgroundColor; }
    void setBackgroundColor(UIColorPtr color);
    CALayer& layer() { return m_Layer; }
    const CALayer& layer() const { return m_Layer; }
    long tag() const { return m_nTag; }
    void setTag(long tag) { m_nTag = tag; }

    // ---- Drawing ----
    // Asks for a redraw; every call counts.
    void setNeedsDisplay();
    void setNeedsDisplayInRect(CGRect rect);
    int redrawCount() const { return m_nRedrawCount; }
    bool needsDisplay() const { return m_bNeedsDisplay; }
    // Counts the changes of any view's place, size, transform, alpha, visibility, background or
    // place in a hierarchy (a change to the same value counts nothing): a window whose count
    // moved is drawn whole, one whose views only ask for redraws is drawn where they are.
    static uint64_t layoutGeneration();
    // The rectangle, in the coordinates of the hierarchy's top view, that covers the visible
    // views of this view's tree that ask for a redraw (hidden or transparent ones draw nothing);
    // empty when none asks.
    CGRect rectNeedingDisplay() const;
    // drawRect: into the current context, in the view's coordinates, clipped to the bounds.
    virtual void drawRect(CGRect rect);
    // drawViewHierarchyInRect:afterScreenUpdates: the view and its subviews scaled into rect of
    // the current context.
    bool drawViewHierarchyInRect(CGRect rect, bool afterScreenUpdates);
    // Draws the view as its superview shows it: the context is in the superview's coordinates.
    void renderInContext(CGContextRef context);
    // Draws the view's contents and subviews, the context being in the view's coordinates.
    void renderContentInContext(CGContextRef context);

    // ---- Touches ----
    bool isUserInteractionEnabled() const { return m_bUserInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_bUserInteractionEnabled = enabled; }
    bool isMultipleTouchEnabled() const { return m_bMultipleTouchEnabled; }
    void setMultipleTouchEnabled(bool enabled) { m_bMultipleTouchEnabled = enabled; }
    bool isExclusiveTouch() const { return m_bExclusiveTouch; }
    void setExclusiveTouch(bool exclusive) { m_bExclusiveTouch = exclusive; }
    // hitTest:withEvent: the frontmost view under the point (in this view's coordinates) that
    // takes touches: not hidden, alpha at least 0.01, interaction enabled, pointInside: YES.
    virtual UIView* hitTest(CGPoint point, UIEvent* event);
    virtual bool pointInside(CGPoint point, UIEvent* event);
    // What a mouse wheel over the view does (the nearest view under the pointer that answers
    // other than None takes it): Scroll drags its content as a finger's swipe does, the wheel
    // turned away from the user as a finger moving down; ValueDrag moves its value as a vertical
    // drag does, the wheel turned away as a finger moving up.
    enum class WheelResponse { None, Scroll, ValueDrag };
    virtual WheelResponse wheelResponse() const { return WheelResponse::None; }
    // The defaults pass the touches on to the superview.
    virtual void touchesBegan(const UITouchSet& touches, UIEvent* event);
    virtual void touchesMoved(const UITouchSet& touches, UIEvent* event);
    virtual void touchesEnded(const UITouchSet& touches, UIEvent* event);
    virtual void touchesCancelled(const UITouchSet& touches, UIEvent* event);

    void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    void removeGestureRecognizer(UIGestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const { return m_Recognizers; }
    void addInteraction(const std::shared_ptr<UIDropInteraction>& interaction);
    const std::vector<std::shared_ptr<UIDropInteraction>>& interactions() const { return m_Interactions; }

    // ---- Layout ----
    // setNeedsLayout: a view with a layout hook gets one layout pass from the main queue, for
    // any number of requests before it; a change of its bounds' size and an added subview ask
    // for one. Views without a hook have no pass.
    void setNeedsLayout();
    void layoutIfNeeded();
    // The pass: runs the hook (the owning view controller's viewDidLayoutSubviews).
    virtual void layoutSubviews();
    void setLayoutHook(std::function<void()> hook) { m_LayoutHook = std::move(hook); }

    // ---- First responder ----
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    static UIView* currentFirstResponder();
    // endEditing: the first responder inside this view resigns.
    bool endEditing(bool force);

    // ---- Animation ----
    // animateWithDuration:animations:completion: the frames, centres, bounds, alphas and
    // transforms that the block sets move there linearly on the media clock; the completion
    // runs at the step that reaches the end (a duration of 0 or less: at the next drain of
    // the main queue).
    static void animateWithDuration(double duration, const std::function<void()>& animations,
                                    std::function<void(bool finished)> completion = nullptr);
    // The number of running animations (tests).
    static size_t runningAnimationCount();
    // Drops every running animation where its last step left its views, its completion not run:
    // for a view tree given up whole (the probe's next root, the end of a test), whose
    // completions would otherwise run on a later clock against what has gone.
    static void forgetRunningAnimations();

    // The geometry and look an animation moves.
    struct SAnimatable {
        CGPoint center;
        CGRect bounds;
        double alpha;
        CGAffineTransform transform;
    };
    SAnimatable animatable() const { return SAnimatable{m_Center, m_Bounds, m_dAlpha, m_Transform}; }
    void applyAnimatable(const SAnimatable& state);

private:
    // The transform from this view's coordinates to its superview's.
    CGAffineTransform toSuperview() const;
    // To the top of the hierarchy.
    CGAffineTransform toRoot() const;
    void detach();
    void willChangeAnimatable();
    void collectRectNeedingDisplay(CGRect& rect) const;

    CGPoint m_Center;
    CGRect m_Bounds;
    CGAffineTransform m_Transform = CGAffineTransformIdentity;
    UIView* m_pSuperview = nullptr;
    std::vector<UIViewPtr> m_Subviews;
    bool m_bOpaque = true;
    double m_dAlpha = 1.0;
    bool m_bHidden = false;
    bool m_bClipsToBounds = false;
    UIColorPtr m_pBackgroundColor;
    CALayer m_Layer;
    long m_nTag = 0;
    int m_nRedrawCount = 0;
    bool m_bNeedsDisplay = true;
    bool m_bUserInteractionEnabled = true;
    bool m_bMultipleTouchEnabled = false;
    bool m_bExclusiveTouch = false;
    std::vector<std::shared_ptr<UIGestureRecognizer>> m_Recognizers;
    std::vector<std::shared_ptr<UIDropInteraction>> m_Interactions;
    std::function<void()> m_LayoutHook;
    bool m_bLayoutPending = false;
};
