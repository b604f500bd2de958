// A rectangle of the screen: geometry with bounds and transform, subviews in z-order, drawing,
// redraw counts, hit testing, touches, gesture recognisers and animations.
#include "platform/uikit/UIView.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <iterator>

#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIDropInteraction.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIWindow.h"

namespace platform {
// The animation block being run records the views it changes (UIViewAnimation.cpp).
void RecordAnimatedView(UIView* view);
}  // namespace platform

namespace {
// Keeps a view's place as centre, bounds and transform, and derives from these three the frame,
// point conversion, drawing and hit testing. Setters that change how a view looks or sits raise
// one shared counter, and those for animatable values first report the view to the running
// animation block. Superviews own their subviews through shared pointers, while the link upwards
// is a raw pointer that detach and the destructor clear. Drawing walks the tree back to front and
// hit testing front to back. The first responder is a single weak reference for the whole program,
// so a destroyed view simply stops being it.
std::weak_ptr<UIView>& FirstResponder() {
    static std::weak_ptr<UIView> responder;
    return responder;
}

// Read by the window's loop on the main thread; a view built elsewhere (a picture drawn off the
// main thread) counts too, so the count is atomic.
std::atomic<uint64_t> g_nLayoutGeneration{0};
// Relaxed order is enough for a bare count; it does not publish the changed view's fields to
// another thread.
void NoteLayoutChange() { g_nLayoutGeneration.fetch_add(1, std::memory_order_relaxed); }

// Exact comparison with no tolerance: however small a move is, it counts as a change.
bool SameRect(const CGRect& a, const CGRect& b) {
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
           a.size.height == b.size.height;
}
bool SameTransform(const CGAffineTransform& a, const CGAffineTransform& b) {
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty;
}
}  // namespace

uint64_t UIView::layoutGeneration() { return g_nLayoutGeneration.load(std::memory_order_relaxed); }

// A negative size is turned round first: (10, 10, -20, 30) becomes (-10, 10, 20, 30), giving
// bounds of 20 by 30 and a centre of (0, 25).
UIView::UIView(CGRect frame) {
    const CGRect f = CGRectStandardize(frame);
    m_Bounds = CGRectMake(0.0, 0.0, f.size.width, f.size.height);
    m_Center = CGPointMake(CGRectGetMidX(f), CGRectGetMidY(f));
}

UIView::~UIView() {
    // Subviews, recognisers and interactions are shared and may outlive this view, so their plain
    // pointers back to it must be cleared here.
    for (const UIViewPtr& sub : m_Subviews) sub->m_pSuperview = nullptr;
    for (const auto& r : m_Recognizers) r->setView(nullptr);
    for (const auto& i : m_Interactions) i->setView(nullptr);
}

// ---- Geometry ----

CGRect UIView::frame() const {
    // The rectangle is laid around zero so that the transform acts about the centre; the bounds'
    // origin plays no part. Bounds of 100 by 50, a scale of 2 and a centre of (60, 40) give (-100,
    // -50, 200, 100), then the frame (-40, -10, 200, 100).
    const CGRect local =
        CGRectMake(-m_Bounds.size.width / 2.0, -m_Bounds.size.height / 2.0, m_Bounds.size.width, m_Bounds.size.height);
    return CGRectOffset(CGRectApplyAffineTransform(local, m_Transform), m_Center.x, m_Center.y);
}

// Must run before the setter stores anything, because the recorder takes the view's present state
// as the animation's starting point.
void UIView::willChangeAnimatable() { platform::RecordAnimatedView(this); }

void UIView::setFrame(CGRect frame) {
    willChangeAnimatable();
    // Only the centre and the bounds' size are derived from the frame; the bounds' origin, and
    // with it any scrolling, stays. Under a scale of 2, a frame of 200 by 100 stores bounds of 100
    // by 50.
    const CGRect f = CGRectStandardize(frame);
    // Under a transform the frame's size is the transformed size: undo the scale part.
    const CGSize size = CGAffineTransformIsIdentity(m_Transform)
                            ? f.size
                            : CGRectApplyAffineTransform(CGRectMake(0, 0, f.size.width, f.size.height),
                                                         CGAffineTransformInvert(m_Transform))
                                  .size;
    const bool resized = size.width != m_Bounds.size.width || size.height != m_Bounds.size.height;
    const CGPoint center = CGPointMake(CGRectGetMidX(f), CGRectGetMidY(f));
    if (resized || center.x != m_Center.x || center.y != m_Center.y) NoteLayoutChange();
    m_Center = center;
    m_Bounds.size = size;
    if (resized) setNeedsLayout();
}

// The centre stays put, so a new size grows or shrinks the view evenly on both sides. A moved
// origin alone counts as a change for redrawing but asks for no layout pass.
void UIView::setBounds(CGRect bounds) {
    willChangeAnimatable();
    const CGRect b = CGRectStandardize(bounds);
    const bool resized = b.size.width != m_Bounds.size.width || b.size.height != m_Bounds.size.height;
    if (!SameRect(b, m_Bounds)) NoteLayoutChange();
    m_Bounds = b;
    if (resized) setNeedsLayout();
}

void UIView::setNeedsLayout() {
    // The pending flag folds repeated requests into one queued block.
    if (!m_LayoutHook || m_bLayoutPending) return;
    m_bLayoutPending = true;
    // The queued block holds only a weak reference, so a waiting pass does not keep a discarded
    // view alive.
    std::weak_ptr<UIView> self = weak_from_this();
    DispatchQueue::main().async([self]() {
        if (UIViewPtr view = self.lock()) view->layoutIfNeeded();
    });
}

void UIView::layoutIfNeeded() {
    if (!m_bLayoutPending) return;
    // Cleared before the pass, so a request made by the hook itself queues another one. When a
    // caller runs the pass early, the block still in the queue finds the flag down and does
    // nothing.
    m_bLayoutPending = false;
    layoutSubviews();
}

void UIView::layoutSubviews() {
    if (m_LayoutHook) m_LayoutHook();
}

void UIView::setCenter(CGPoint center) {
    willChangeAnimatable();
    if (center.x != m_Center.x || center.y != m_Center.y) NoteLayoutChange();
    m_Center = center;
}

void UIView::setTransform(const CGAffineTransform& transform) {
    willChangeAnimatable();
    if (!SameTransform(transform, m_Transform)) NoteLayoutChange();
    m_Transform = transform;
}

void UIView::setAlpha(double alpha) {
    willChangeAnimatable();
    // Clamped before the comparison: setting 1.5 on a view already at 1.0 counts as no change.
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha != m_dAlpha) NoteLayoutChange();
    m_dAlpha = alpha;
}

// Not reported to the animation recorder, since visibility is not part of SAnimatable: inside an
// animation block it takes effect at once.
void UIView::setHidden(bool hidden) {
    if (hidden != m_bHidden) NoteLayoutChange();
    m_bHidden = hidden;
}

void UIView::setClipsToBounds(bool clips) {
    if (clips != m_bClipsToBounds) NoteLayoutChange();
    m_bClipsToBounds = clips;
}

void UIView::setBackgroundColor(UIColorPtr color) {
    // Compares the pointers, not the colours: a new object with the same colour still counts as a
    // change.
    if (color != m_pBackgroundColor) NoteLayoutChange();
    m_pBackgroundColor = std::move(color);
}

// Writes the fields directly instead of calling the setters, so an animation step is neither
// recorded as a new change nor asks for a layout pass.
void UIView::applyAnimatable(const SAnimatable& state) {
    NoteLayoutChange();
    m_Center = state.center;
    m_Bounds = state.bounds;
    m_dAlpha = state.alpha;
    m_Transform = state.transform;
}

CGAffineTransform UIView::toSuperview() const {
    // Moves the centre of the bounds to zero, applies the transform there, then moves to the
    // centre in the superview. With bounds (0, 30, 100, 200), no transform and a centre of (50,
    // 100), the point (0, 30) goes to (-50, -100) and lands on (0, 0): the contents are scrolled
    // by 30.
    const CGPoint boundsCenter =
        CGPointMake(m_Bounds.origin.x + m_Bounds.size.width / 2.0, m_Bounds.origin.y + m_Bounds.size.height / 2.0);
    return CGAffineTransformConcat(
        CGAffineTransformConcat(CGAffineTransformMakeTranslation(-boundsCenter.x, -boundsCenter.y), m_Transform),
        CGAffineTransformMakeTranslation(m_Center.x, m_Center.y));
}

// The top view's own coordinates are the coordinates of the whole hierarchy.
CGAffineTransform UIView::toRoot() const {
    CGAffineTransform t = CGAffineTransformIdentity;
    // Stops before the top view's own transform is applied. The order of concatenation matters:
    // the inner view's step comes first, then each superview's.
    for (const UIView* v = this; v->m_pSuperview != nullptr; v = v->m_pSuperview) {
        t = CGAffineTransformConcat(t, v->toSuperview());
    }
    return t;
}

CGPoint UIView::convertPoint(CGPoint point, const UIView* toView) const {
    const CGPoint inRoot = CGPointApplyAffineTransform(point, toRoot());
    if (toView == nullptr) return inRoot;
    // Goes up to the root and back down, which is meaningful only when both views share the same
    // top view.
    return CGPointApplyAffineTransform(inRoot, CGAffineTransformInvert(toView->toRoot()));
}

CGPoint UIView::convertPointFromView(CGPoint point, const UIView* fromView) const {
    const CGPoint inRoot = fromView != nullptr ? CGPointApplyAffineTransform(point, fromView->toRoot()) : point;
    return CGPointApplyAffineTransform(inRoot, CGAffineTransformInvert(toRoot()));
}

CGRect UIView::convertRect(CGRect rect, const UIView* toView) const {
    CGAffineTransform t = toRoot();
    if (toView != nullptr) t = CGAffineTransformConcat(t, CGAffineTransformInvert(toView->toRoot()));
    return CGRectApplyAffineTransform(rect, t);
}

CGRect UIView::convertRectFromView(CGRect rect, const UIView* fromView) const {
    CGAffineTransform t = fromView != nullptr ? fromView->toRoot() : CGAffineTransformIdentity;
    t = CGAffineTransformConcat(t, CGAffineTransformInvert(toRoot()));
    return CGRectApplyAffineTransform(rect, t);
}

// ---- Hierarchy ----

void UIView::willMoveToSuperview(UIView*) {}
void UIView::didMoveToSuperview() {}

// Calls no move hooks; the callers do. Erasing may release the superview's reference, yet a member
// is written afterwards, so a caller must hold its own reference to this view.
void UIView::detach() {
    if (m_pSuperview == nullptr) return;
    auto& siblings = m_pSuperview->m_Subviews;
    siblings.erase(
        std::remove_if(siblings.begin(), siblings.end(), [this](const UIViewPtr& v) { return v.get() == this; }),
        siblings.end());
    m_pSuperview = nullptr;
    NoteLayoutChange();
}

void UIView::insertSubview(const UIViewPtr& view, size_t index) {
    // Refusing an ancestor keeps the tree free of cycles; with one, the walks up to the top view
    // would not end.
    if (!view || view.get() == this || isDescendantOfView(view.get())) return;
    UIViewPtr keep = view;  // the old superview may hold the last reference
    if (view->m_pSuperview != this) view->willMoveToSuperview(this);
    view->detach();
    // Clamped after detaching, because taking out a view that was already here shortens the list.
    // With A, B, C, putting A at 3 leaves two views, so the index becomes 2 and A ends in front.
    index = std::min(index, m_Subviews.size());
    m_Subviews.insert(m_Subviews.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->m_pSuperview = this;
    NoteLayoutChange();
    view->didMoveToSuperview();
    setNeedsLayout();
}

void UIView::addSubview(const UIViewPtr& view) { insertSubview(view, m_Subviews.size()); }

void UIView::removeFromSuperview() {
    if (m_pSuperview == nullptr) return;
    // The superview's list may hold the last reference; this one keeps the view alive until
    // didMoveToSuperview has returned.
    UIViewPtr keep = shared_from_this();
    // The first responder gives up its role while the view is still in the hierarchy, whether it
    // is this view or one below it.
    if (isFirstResponder() ||
        (currentFirstResponder() != nullptr && currentFirstResponder()->isDescendantOfView(this))) {
        currentFirstResponder()->resignFirstResponder();
    }
    willMoveToSuperview(nullptr);
    detach();
    didMoveToSuperview();
}

void UIView::bringSubviewToFront(UIView* view) {
    auto it =
        std::find_if(m_Subviews.begin(), m_Subviews.end(), [view](const UIViewPtr& v) { return v.get() == view; });
    // One already in front changes nothing, and counts as no change: a panel the window's loop
    // keeps in front each pass must not have the window drawn whole each pass.
    if (it == m_Subviews.end() || std::next(it) == m_Subviews.end()) return;
    // Erasing the slot drops the list's reference, so the view is held here until it is back in.
    UIViewPtr keep = *it;
    m_Subviews.erase(it);
    m_Subviews.push_back(keep);
    NoteLayoutChange();
}

void UIView::sendSubviewToBack(UIView* view) {
    auto it =
        std::find_if(m_Subviews.begin(), m_Subviews.end(), [view](const UIViewPtr& v) { return v.get() == view; });
    // A view already at the back, or not a subview at all, leaves the order and the change count
    // alone.
    if (it == m_Subviews.end() || it == m_Subviews.begin()) return;
    UIViewPtr keep = *it;
    m_Subviews.erase(it);
    m_Subviews.insert(m_Subviews.begin(), keep);
    NoteLayoutChange();
}

bool UIView::isDescendantOfView(const UIView* view) const {
    // The walk starts at the view itself, so a view counts as its own descendant; insertSubview
    // and endEditing rely on that. Null gives false.
    for (const UIView* v = this; v != nullptr; v = v->m_pSuperview) {
        if (v == view) return true;
    }
    return false;
}

UIWindow* UIView::window() const {
    const UIView* top = this;
    while (top->m_pSuperview != nullptr) top = top->m_pSuperview;
    // Null when the topmost view is not a window, as in a tree not yet attached to one.
    return dynamic_cast<UIWindow*>(const_cast<UIView*>(top));
}

// ---- Drawing ----

void UIView::setNeedsDisplay() {
    // The count only grows, while the flag is lowered again by drawing.
    ++m_nRedrawCount;
    m_bNeedsDisplay = true;
}

void UIView::setNeedsDisplayInRect(CGRect) { setNeedsDisplay(); }

void UIView::collectRectNeedingDisplay(CGRect& rect) const {
    // Leaves out the whole subtree, as renderInContext does, so hidden views add nothing to the
    // area.
    if (m_bHidden || m_dAlpha <= 0.0) return;
    if (m_bNeedsDisplay) {
        const CGRect mine = convertRect(m_Bounds, nullptr);
        // The first view's rectangle replaces the empty start value, so the zero rectangle at the
        // origin never enters the union. Views at (10, 10, 20, 20) and (50, 10, 20, 20) give (10,
        // 10, 60, 20).
        rect = CGRectIsEmpty(rect) ? mine : CGRectUnion(rect, mine);
    }
    for (const UIViewPtr& sub : m_Subviews) sub->collectRectNeedingDisplay(rect);
}

CGRect UIView::rectNeedingDisplay() const {
    CGRect rect = CGRectZero;
    collectRectNeedingDisplay(rect);
    return rect;
}

void UIView::drawRect(CGRect) {}

// Paints in a fixed order: background, drawRect, subviews, border. The saved states are nested so
// that each clip ends before the next stage that must not have it.
void UIView::renderContentInContext(CGContextRef context) {
    const CGRect b = m_Bounds;
    const double radius = m_Layer.cornerRadius;
    // A view wholly outside the area being drawn (a window's changed region, an ancestor's clip)
    // skips its own drawing; its subviews may reach beyond it and are asked in turn.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Cairo reports the clip in the context's present user coordinates, here the view's own, so it
    // can be compared with the bounds directly.
    cairo_clip_extents(context->cairo(), &x1, &y1, &x2, &y2);
    const bool visible =
        x1 < CGRectGetMaxX(b) && x2 > CGRectGetMinX(b) && y1 < CGRectGetMaxY(b) && y2 > CGRectGetMinY(b);
    if (!visible) {
        // Lowered though nothing was painted, so that a view out of sight does not go on asking
        // for a redraw.
        m_bNeedsDisplay = false;
        // Subviews of a clipping view cannot show outside it, so none needs asking.
        if (m_bClipsToBounds || m_Layer.masksToBounds) return;
        const std::vector<UIViewPtr> subviews = m_Subviews;
        for (const UIViewPtr& sub : subviews) sub->renderInContext(context);
        return;
    }
    CGContextSaveGState(context);
    if (m_pBackgroundColor) {
        CGContextSetFillColorWithColor(context, m_pBackgroundColor->CGColor());
        CGContextBeginPath(context);
        CGContextAddRoundedRect(context, b, radius);
        CGContextFillPath(context);
    }
    // This inner state holds the clip for drawRect alone; subviews may draw beyond the bounds
    // unless the view clips.
    CGContextSaveGState(context);
    CGContextClipToRect(context, b);
    // Makes this the current context that drawRect finds through UIGraphicsGetCurrentContext; each
    // push needs its pop.
    UIGraphicsPushContext(context);
    drawRect(b);
    UIGraphicsPopContext();
    m_bNeedsDisplay = false;
    CGContextRestoreGState(context);
    CGContextSaveGState(context);
    if (m_bClipsToBounds || m_Layer.masksToBounds) {
        CGContextBeginPath(context);
        CGContextAddRoundedRect(context, b, radius);
        CGContextClip(context);
    }
    // A subview may be removed while its siblings draw: draw from a copy of the list.
    const std::vector<UIViewPtr> subviews = m_Subviews;
    for (const UIViewPtr& sub : subviews) sub->renderInContext(context);
    CGContextRestoreGState(context);
    if (m_Layer.borderWidth > 0.0 && m_Layer.borderColor) {
        const double w = m_Layer.borderWidth;
        CGContextSetStrokeColorWithColor(context, m_Layer.borderColor->CGColor());
        CGContextSetLineWidth(context, w);
        CGContextBeginPath(context);
        // A stroke lies half on each side of its path, so the path moves in by half the width. A
        // width of 4 and a radius of 10 give an inset of 2 and a radius of 8, and the line covers
        // the outermost 4 units.
        CGContextAddRoundedRect(context, CGRectInset(b, w / 2.0, w / 2.0), std::max(0.0, radius - w / 2.0));
        CGContextStrokePath(context);
    }
    CGContextRestoreGState(context);
}

void UIView::renderInContext(CGContextRef context) {
    if (m_bHidden || m_dAlpha <= 0.0) return;
    CGContextSaveGState(context);
    CGContextConcatCTM(context, toSuperview());
    const bool group = m_dAlpha < 1.0;
    // The view and its subviews are drawn opaque into a group and faded once as one picture.
    // Fading each separately would let the background show through an opaque subview. The group
    // must be popped before the outer state is restored.
    if (group) cairo_push_group(context->cairo());
    renderContentInContext(context);
    if (group) {
        cairo_pop_group_to_source(context->cairo());
        cairo_paint_with_alpha(context->cairo(), m_dAlpha);
    }
    CGContextRestoreGState(context);
}

bool UIView::drawViewHierarchyInRect(CGRect rect, bool) {
    CGContextRef context = UIGraphicsGetCurrentContext();
    // The size check also guards the divisions in the scale below.
    if (context == nullptr || m_Bounds.size.width <= 0.0 || m_Bounds.size.height <= 0.0) return false;
    if (m_bHidden) return true;
    CGContextSaveGState(context);
    // Maps the bounds' origin to the rectangle's origin: a view of 200 by 100 drawn into 100 by 50
    // is scaled by 0.5. The view's own alpha and transform are not applied here, as they belong to
    // renderInContext.
    CGContextTranslateCTM(context, rect.origin.x, rect.origin.y);
    CGContextScaleCTM(context, rect.size.width / m_Bounds.size.width, rect.size.height / m_Bounds.size.height);
    CGContextTranslateCTM(context, -m_Bounds.origin.x, -m_Bounds.origin.y);
    renderContentInContext(context);
    CGContextRestoreGState(context);
    return true;
}

// ---- Touches ----

bool UIView::pointInside(CGPoint point, UIEvent*) { return CGRectContainsPoint(m_Bounds, point); }

UIView* UIView::hitTest(CGPoint point, UIEvent* event) {
    if (m_bHidden || !m_bUserInteractionEnabled || m_dAlpha < 0.01) return nullptr;
    // A point outside ends the search for the whole subtree, even where an unclipped subview is
    // drawn there.
    if (!pointInside(point, event)) return nullptr;
    // The list runs back to front, so going through it in reverse lets the frontmost subview
    // answer first.
    for (auto it = m_Subviews.rbegin(); it != m_Subviews.rend(); ++it) {
        UIView* sub = it->get();
        const CGPoint inSub = CGPointApplyAffineTransform(point, CGAffineTransformInvert(sub->toSuperview()));
        if (UIView* hit = sub->hitTest(inSub, event)) return hit;
    }
    return this;
}

// The four touch handlers climb one superview at a time until an override keeps the touches or the
// top view is reached.
void UIView::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    if (m_pSuperview != nullptr) m_pSuperview->touchesBegan(touches, event);
}
void UIView::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    if (m_pSuperview != nullptr) m_pSuperview->touchesMoved(touches, event);
}
void UIView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    if (m_pSuperview != nullptr) m_pSuperview->touchesEnded(touches, event);
}
void UIView::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    if (m_pSuperview != nullptr) m_pSuperview->touchesCancelled(touches, event);
}

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    if (!recognizer) return;
    // A recogniser serves one view at a time. Leaving the old one clears its view pointer, so the
    // new view is set last.
    if (recognizer->view() != nullptr && recognizer->view() != this)
        recognizer->view()->removeGestureRecognizer(recognizer.get());
    if (std::find(m_Recognizers.begin(), m_Recognizers.end(), recognizer) == m_Recognizers.end()) {
        m_Recognizers.push_back(recognizer);
    }
    recognizer->setView(this);
}

void UIView::removeGestureRecognizer(UIGestureRecognizer* recognizer) {
    auto it = std::find_if(m_Recognizers.begin(), m_Recognizers.end(),
                           [recognizer](const auto& r) { return r.get() == recognizer; });
    if (it == m_Recognizers.end()) return;
    (*it)->setView(nullptr);
    // Comes after the view pointer is cleared, as erasing may destroy the recogniser.
    m_Recognizers.erase(it);
}

void UIView::addInteraction(const std::shared_ptr<UIDropInteraction>& interaction) {
    if (!interaction) return;
    m_Interactions.push_back(interaction);
    interaction->setView(this);
}

// ---- First responder ----

UIView* UIView::currentFirstResponder() { return FirstResponder().lock().get(); }

bool UIView::isFirstResponder() const { return currentFirstResponder() == this; }

bool UIView::becomeFirstResponder() {
    if (!canBecomeFirstResponder()) return false;
    if (isFirstResponder()) return true;
    // The present responder must give way first; if it refuses, it keeps the role and this view
    // gets false.
    if (UIView* current = currentFirstResponder()) {
        if (!current->resignFirstResponder()) return false;
    }
    FirstResponder() = weak_from_this();
    return true;
}

bool UIView::resignFirstResponder() {
    // Resigning a view that does not hold the role leaves the real holder in place.
    if (isFirstResponder()) FirstResponder().reset();
    return true;
}

// The force argument is not used: the answer is the responder's own, and false when none is inside
// this view.
bool UIView::endEditing(bool) {
    UIView* current = currentFirstResponder();
    if (current == nullptr || !current->isDescendantOfView(this)) return false;
    return current->resignFirstResponder();
}
