// The rectangle, point and size helpers that drawing and layout code calls on geometry in points.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/foundation/CGGeometry.h"

inline constexpr CGRect CGRectZero{};
inline constexpr CGPoint CGPointZero{};

inline CGPoint CGPointMake(double x, double y) { return CGPoint{x, y}; }

inline double CGRectGetMinX(const CGRect& r) { return std::min(r.origin.x, r.origin.x + r.size.width); }
inline double CGRectGetMaxX(const CGRect& r) { return std::max(r.origin.x, r.origin.x + r.size.width); }
inline double CGRectGetMinY(const CGRect& r) { return std::min(r.origin.y, r.origin.y + r.size.height); }
inline double CGRectGetMaxY(const CGRect& r) { return std::max(r.origin.y, r.origin.y + r.size.height); }
inline double CGRectGetMidX(const CGRect& r) { return r.origin.x + r.size.width / 2.0; }
inline double CGRectGetMidY(const CGRect& r) { return r.origin.y + r.size.height / 2.0; }
inline double CGRectGetWidth(const CGRect& r) { return std::fabs(r.size.width); }
inline double CGRectGetHeight(const CGRect& r) { return std::fabs(r.size.height); }

// The same rectangle with a non-negative width and height.
inline CGRect CGRectStandardize(const CGRect& r) {
    return CGRectMake(CGRectGetMinX(r), CGRectGetMinY(r), CGRectGetWidth(r), CGRectGetHeight(r));
}
inline bool CGRectIsEmpty(const CGRect& r) { return r.size.width == 0.0 || r.size.height == 0.0; }
inline bool CGRectEqualToRect(const CGRect& a, const CGRect& b) {
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
           a.size.height == b.size.height;
}
inline bool CGPointEqualToPoint(const CGPoint& a, const CGPoint& b) { return a.x == b.x && a.y == b.y; }
inline bool CGSizeEqualToSize(const CGSize& a, const CGSize& b) { return a.width == b.width && a.height == b.height; }
// Inset on every side; a rectangle inset past its middle is empty at its centre.
inline CGRect CGRectInset(const CGRect& r, double dx, double dy) {
    const CGRect s = CGRectStandardize(r);
    const double w = s.size.width - 2.0 * dx;
    const double h = s.size.height - 2.0 * dy;
    if (w < 0.0 || h < 0.0) return CGRectMake(CGRectGetMidX(s), CGRectGetMidY(s), 0.0, 0.0);
    return CGRectMake(s.origin.x + dx, s.origin.y + dy, w, h);
}
inline CGRect CGRectOffset(const CGRect& r, double dx, double dy) {
    return CGRectMake(r.origin.x + dx, r.origin.y + dy, r.size.width, r.size.height);
}
// The left and top edges are inside, the right and bottom edges outside.
inline bool CGRectContainsPoint(const CGRect& r, const CGPoint& p) {
    return p.x >= CGRectGetMinX(r) && p.x < CGRectGetMaxX(r) && p.y >= CGRectGetMinY(r) && p.y < CGRectGetMaxY(r);
}
inline bool CGRectIntersectsRect(const CGRect& a, const CGRect& b) {
    return CGRectGetMinX(a) < CGRectGetMaxX(b) && CGRectGetMinX(b) < CGRectGetMaxX(a) &&
           CGRectGetMinY(a) < CGRectGetMaxY(b) && CGRectGetMinY(b) < CGRectGetMaxY(a);
}
// The common part; an empty rectangle at the origin when there is none.
inline CGRect CGRectIntersection(const CGRect& a, const CGRect& b) {
    if (!CGRectIntersectsRect(a, b)) return CGRectZero;
    const double x0 = std::max(CGRectGetMinX(a), CGRectGetMinX(b));
    const double y0 = std::max(CGRectGetMinY(a), CGRectGetMinY(b));
    const double x1 = std::min(CGRectGetMaxX(a), CGRectGetMaxX(b));
    const double y1 = std::min(CGRectGetMaxY(a), CGRectGetMaxY(b));
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}
inline CGRect CGRectUnion(const CGRect& a, const CGRect& b) {
    const double x0 = std::min(CGRectGetMinX(a), CGRectGetMinX(b));
    const double y0 = std::min(CGRectGetMinY(a), CGRectGetMinY(b));
    const double x1 = std::max(CGRectGetMaxX(a), CGRectGetMaxX(b));
    const double y1 = std::max(CGRectGetMaxY(a), CGRectGetMaxY(b));
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}
// The smallest rectangle on whole points that holds the given one.
inline CGRect CGRectIntegral(const CGRect& r) {
    const CGRect s = CGRectStandardize(r);
    const double x0 = std::floor(s.origin.x), y0 = std::floor(s.origin.y);
    const double x1 = std::ceil(s.origin.x + s.size.width), y1 = std::ceil(s.origin.y + s.size.height);
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}
