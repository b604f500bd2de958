// A path of lines, arcs, ovals and rounded rectangles, filled or stroked in the current context.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/coregraphics/CGContext.h"

class UIBezierPath {
public:
    static std::shared_ptr<UIBezierPath> bezierPath();
    static std::shared_ptr<UIBezierPath> bezierPathWithRect(CGRect rect);
    static std::shared_ptr<UIBezierPath> bezierPathWithOvalInRect(CGRect rect);
    static std::shared_ptr<UIBezierPath> bezierPathWithRoundedRect(CGRect rect, double cornerRadius);

    void moveToPoint(CGPoint point);
    void addLineToPoint(CGPoint point);
    // addArcWithCenter:radius:startAngle:endAngle:clockwise: YES turns clockwise on the screen.
    void addArcWithCenter(CGPoint center, double radius, double startAngle, double endAngle, bool clockwise);
    void closePath();

    double lineWidth() const { return m_dLineWidth; }
    void setLineWidth(double width) { m_dLineWidth = width; }
    // With the current context's fill or stroke colour.
    void fill() const;
    void stroke() const;
    void addClip() const;
    // Adds the path to a context's current path.
    void addToContext(CGContextRef context) const;

private:
    std::vector<std::function<void(CGContextRef)>> m_Steps;
    double m_dLineWidth = 1.0;
};
