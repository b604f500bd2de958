// Affine transforms of the plane: the scaling of a skin's root view and the geometry of drawing.
#pragma once

#include <cmath>

#include "platform/coregraphics/CGGeometryHelpers.h"

// x' = a x + c y + tx, y' = b x + d y + ty.
struct CGAffineTransform {
    // The defaults form the identity, so a value-initialised transform leaves points where they
    // are.
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, tx = 0.0, ty = 0.0;
};

inline constexpr CGAffineTransform CGAffineTransformIdentity{};

inline CGAffineTransform CGAffineTransformMake(double a, double b, double c, double d, double tx, double ty) {
    return CGAffineTransform{a, b, c, d, tx, ty};
}
inline CGAffineTransform CGAffineTransformMakeScale(double sx, double sy) {
    return CGAffineTransform{sx, 0.0, 0.0, sy, 0.0, 0.0};
}
inline CGAffineTransform CGAffineTransformMakeTranslation(double tx, double ty) {
    return CGAffineTransform{1.0, 0.0, 0.0, 1.0, tx, ty};
}
inline CGAffineTransform CGAffineTransformMakeRotation(double angle) {
    // Maps (1, 0) to (cos, sin): a quarter turn sends it to about (0, 1), which is clockwise on
    // the screen where y grows downwards.
    const double c = std::cos(angle), s = std::sin(angle);
    return CGAffineTransform{c, s, -s, c, 0.0, 0.0};
}
// t1 first, then t2.
inline CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2) {
    // Order matters: scaling by 2 and then moving by 10 gives tx = 10, while moving first gives tx
    // = 10 * 2 = 20.
    return CGAffineTransform{t1.a * t2.a + t1.b * t2.c,           t1.a * t2.b + t1.b * t2.d,
                             t1.c * t2.a + t1.d * t2.c,           t1.c * t2.b + t1.d * t2.d,
                             t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}
inline CGAffineTransform CGAffineTransformScale(const CGAffineTransform& t, double sx, double sy) {
    // The scale goes in as t1, so it acts on points before t does and leaves t's tx and ty as they
    // are.
    return CGAffineTransformConcat(CGAffineTransformMakeScale(sx, sy), t);
}
inline CGAffineTransform CGAffineTransformTranslate(const CGAffineTransform& t, double tx, double ty) {
    // The move happens in t's own coordinates: with t a scale by 2, moving by 5 gives tx = 10.
    return CGAffineTransformConcat(CGAffineTransformMakeTranslation(tx, ty), t);
}
inline bool CGAffineTransformIsIdentity(const CGAffineTransform& t) {
    // The comparison is exact, so a full turn built from a rounded angle need not count as the
    // identity.
    return t.a == 1.0 && t.b == 0.0 && t.c == 0.0 && t.d == 1.0 && t.tx == 0.0 && t.ty == 0.0;
}
// A transform that cannot be inverted is returned unchanged.
inline CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t) {
    const double det = t.a * t.d - t.b * t.c;
    if (det == 0.0) return t;
    // With a = 2, d = 4, tx = 10 the determinant is 8 and the result has a = 0.5, d = 0.25, tx =
    // -5; x = 3 goes to 16 and back to 3.
    return CGAffineTransform{
        t.d / det, -t.b / det, -t.c / det, t.a / det, (t.c * t.ty - t.d * t.tx) / det, (t.b * t.tx - t.a * t.ty) / det};
}
inline CGPoint CGPointApplyAffineTransform(const CGPoint& p, const CGAffineTransform& t) {
    return CGPoint{t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}
inline CGSize CGSizeApplyAffineTransform(const CGSize& s, const CGAffineTransform& t) {
    // A size has no position, so tx and ty are left out; a mirroring transform can give a negative
    // width or height.
    return CGSize{t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height};
}
// The bounding box of the transformed corners.
inline CGRect CGRectApplyAffineTransform(const CGRect& r, const CGAffineTransform& t) {
    const CGRect s = CGRectStandardize(r);
    const CGPoint corners[4] = {
        CGPointApplyAffineTransform(s.origin, t),
        CGPointApplyAffineTransform(CGPoint{s.origin.x + s.size.width, s.origin.y}, t),
        CGPointApplyAffineTransform(CGPoint{s.origin.x, s.origin.y + s.size.height}, t),
        CGPointApplyAffineTransform(CGPoint{s.origin.x + s.size.width, s.origin.y + s.size.height}, t)};
    // All four corners count, since a rotation can make a different one the extreme: a 10 by 4
    // rectangle at the origin, turned a quarter, spans x from -4 to 0 and y from 0 to 10.
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const CGPoint& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}
