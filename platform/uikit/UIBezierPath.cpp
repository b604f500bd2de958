// A path of lines, arcs, ovals and rounded rectangles, filled or stroked in the current context.
#include "platform/uikit/UIBezierPath.h"

#include "platform/uikit/UIGraphics.h"

// Records a path as a list of closures and draws nothing until it is filled, stroked or clipped.
// The factories start the list with one shape or leave it empty, and the later calls append to it.
// Each drawing method takes the current context, begins a fresh path there and replays the list in
// order, so one object can be drawn again, even in another context.
std::shared_ptr<UIBezierPath> UIBezierPath::bezierPath() { return std::make_shared<UIBezierPath>(); }

std::shared_ptr<UIBezierPath> UIBezierPath::bezierPathWithRect(CGRect rect) {
    auto path = bezierPath();
    path->m_Steps.push_back([rect](CGContextRef c) { CGContextAddRect(c, rect); });
    return path;
}

std::shared_ptr<UIBezierPath> UIBezierPath::bezierPathWithOvalInRect(CGRect rect) {
    auto path = bezierPath();
    path->m_Steps.push_back([rect](CGContextRef c) { CGContextAddEllipseInRect(c, rect); });
    return path;
}

std::shared_ptr<UIBezierPath> UIBezierPath::bezierPathWithRoundedRect(CGRect rect, double cornerRadius) {
    auto path = bezierPath();
    path->m_Steps.push_back([rect, cornerRadius](CGContextRef c) { CGContextAddRoundedRect(c, rect, cornerRadius); });
    return path;
}

void UIBezierPath::moveToPoint(CGPoint p) {
    m_Steps.push_back([p](CGContextRef c) { CGContextMoveToPoint(c, p.x, p.y); });
}

void UIBezierPath::addLineToPoint(CGPoint p) {
    m_Steps.push_back([p](CGContextRef c) { CGContextAddLineToPoint(c, p.x, p.y); });
}

void UIBezierPath::addArcWithCenter(CGPoint center, double radius, double startAngle, double endAngle, bool clockwise) {
    // The context's flag 0 is the screen's clockwise turn.
    m_Steps.push_back([=](CGContextRef c) {
        // The flag is inverted here: clockwise true passes 0, false passes 1.
        CGContextAddArc(c, center.x, center.y, radius, startAngle, endAngle, clockwise ? 0 : 1);
    });
}

void UIBezierPath::closePath() {
    m_Steps.push_back([](CGContextRef c) { CGContextClosePath(c); });
}

// Begins no path of its own, so the steps extend whatever path the context already holds; the
// drawing methods below call CGContextBeginPath first for that reason.
void UIBezierPath::addToContext(CGContextRef context) const {
    for (const auto& step : m_Steps) step(context);
}

void UIBezierPath::fill() const {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr) return;
    CGContextBeginPath(c);
    addToContext(c);
    CGContextFillPath(c);
}

void UIBezierPath::stroke() const {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr) return;
    CGContextSaveGState(c);
    // The width is read now, not when the steps were recorded, and the saved state keeps it from
    // leaking into the caller's later strokes.
    CGContextSetLineWidth(c, m_dLineWidth);
    CGContextBeginPath(c);
    addToContext(c);
    CGContextStrokePath(c);
    CGContextRestoreGState(c);
}

// Saves no state, unlike stroke(): the clip has to outlive this call, and the caller ends it by
// restoring a state saved before.
void UIBezierPath::addClip() const {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr) return;
    CGContextBeginPath(c);
    addToContext(c);
    CGContextClip(c);
}
