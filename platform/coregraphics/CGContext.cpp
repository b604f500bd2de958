// A drawing context over cairo: colours, lines, clips, paths, arcs, images, in top-down points.
#include "platform/coregraphics/CGContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace {

// Runs a drawing step on its own path, leaving the context's current path untouched.
template <typename Step>
void WithOwnPath(CGContextRef c, Step step) {
    cairo_t* cr = c->cairo();
    // The copy is in user coordinates and is replayed through the matrix in force afterwards, so a
    // step must put back any matrix change it makes.
    cairo_path_t* kept = cairo_copy_path(cr);
    cairo_new_path(cr);
    step(cr);
    cairo_new_path(cr);
    // Appending a path whose copy failed would put the cairo context into its error state, which
    // stops all later drawing.
    if (kept->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, kept);
    cairo_path_destroy(kept);
}

// Adds a unit circle stretched to the rectangle: for 40 by 20 at the origin the centre is (20, 10)
// and the scales are 20 and 10. An empty rectangle adds nothing, which also keeps a zero scale
// from making the matrix singular.
void AddEllipse(cairo_t* cr, CGRect rect) {
    const CGRect r = CGRectStandardize(rect);
    if (r.size.width <= 0.0 || r.size.height <= 0.0) return;
    cairo_save(cr);
    cairo_translate(cr, r.origin.x + r.size.width / 2.0, r.origin.y + r.size.height / 2.0);
    cairo_scale(cr, r.size.width / 2.0, r.size.height / 2.0);
    // Without a new subpath cairo would join the current point to the start of the arc with a
    // line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0.0, 0.0, 1.0, 0.0, 2.0 * M_PI);
    cairo_close_path(cr);
    // Puts the matrix back but keeps the path, which is not part of cairo's saved state. A later
    // stroke therefore uses an unstretched pen and has an even width all round.
    cairo_restore(cr);
}

cairo_filter_t FilterFor(CGInterpolationQuality quality) {
    switch (quality) {
        case kCGInterpolationNone: return CAIRO_FILTER_NEAREST;
        case kCGInterpolationLow: return CAIRO_FILTER_FAST;
        case kCGInterpolationHigh: return CAIRO_FILTER_BEST;
        // Default and medium quality both end here.
        default: return CAIRO_FILTER_GOOD;
    }
}

}  // namespace

CGContext::CGContext(const CGImageRef& target, double scale)
    : m_pTarget(target), m_pCairo(cairo_create(target->surface())), m_dScale(scale) {
    // From here on user units are points: at scale 2 the point (10, 5) lands on pixel (20, 10).
    cairo_scale(m_pCairo, scale, scale);
    // Cairo starts with a width of 2, so the one-point default has to be set explicitly.
    cairo_set_line_width(m_pCairo, 1.0);
    applyAntialias();
}

CGContext::~CGContext() {
    // The drawing context goes first, then the flush completes pending drawing so that the pixels
    // can be read directly. The image is still alive here because members are released after this
    // body.
    cairo_destroy(m_pCairo);
    cairo_surface_flush(m_pTarget->surface());
}

// The state is split in two: cairo keeps the matrix, clip, line settings and antialiasing, while
// m_State keeps colours, alpha, interpolation and the two antialiasing flags. Both stacks must
// grow and shrink together.
void CGContext::save() {
    cairo_save(m_pCairo);
    m_Saved.push_back(m_State);
}

void CGContext::restore() {
    if (m_Saved.empty()) return;  // an unmatched restore is ignored, as the device does
    // Cairo would enter a lasting error state on an unmatched restore, hence the check above. Its
    // own antialias setting comes back here, so applyAntialias need not run again.
    cairo_restore(m_pCairo);
    m_State = m_Saved.back();
    m_Saved.pop_back();
}

void CGContext::applyAntialias() {
    // Either flag alone can turn smoothing off; both must be true for it to be on.
    const bool on = m_State.shouldAntialias && m_State.allowsAntialiasing;
    cairo_set_antialias(m_pCairo, on ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
}

// Cairo has one source for fills and strokes alike, so the colour is set just before each use. The
// state's alpha multiplies the colour's own: 0.5 and 0.5 give 0.25.
void CGContext::setSourceFill() {
    const CGColor& f = m_State.fill;
    cairo_set_source_rgba(m_pCairo, f.r, f.g, f.b, f.a * m_State.alpha);
}

void CGContext::setSourceStroke() {
    const CGColor& s = m_State.stroke;
    cairo_set_source_rgba(m_pCairo, s.r, s.g, s.b, s.a * m_State.alpha);
}

void CGContextSaveGState(CGContextRef c) { c->save(); }
void CGContextRestoreGState(CGContextRef c) { c->restore(); }

void CGContextSetRGBFillColor(CGContextRef c, double r, double g, double b, double a) {
    // Only stored; it reaches cairo through setSourceFill when something is filled, so shapes
    // already drawn keep their colour.
    c->state().fill = CGColor{r, g, b, a};
}
void CGContextSetRGBStrokeColor(CGContextRef c, double r, double g, double b, double a) {
    c->state().stroke = CGColor{r, g, b, a};
}
void CGContextSetFillColorWithColor(CGContextRef c, const CGColor& color) { c->state().fill = color; }
void CGContextSetStrokeColorWithColor(CGContextRef c, const CGColor& color) { c->state().stroke = color; }
void CGContextSetAlpha(CGContextRef c, double alpha) { c->state().alpha = std::clamp(alpha, 0.0, 1.0); }
// The width lives in cairo, not in m_State, and is measured by the matrix in force when the stroke
// is made. Negative widths become 0.
void CGContextSetLineWidth(CGContextRef c, double width) { cairo_set_line_width(c->cairo(), std::max(0.0, width)); }
void CGContextSetLineCap(CGContextRef c, CGLineCap cap) {
    cairo_set_line_cap(c->cairo(), cap == kCGLineCapRound    ? CAIRO_LINE_CAP_ROUND
                                   : cap == kCGLineCapSquare ? CAIRO_LINE_CAP_SQUARE
                                                             : CAIRO_LINE_CAP_BUTT);
}
void CGContextSetLineJoin(CGContextRef c, CGLineJoin join) {
    cairo_set_line_join(c->cairo(), join == kCGLineJoinRound   ? CAIRO_LINE_JOIN_ROUND
                                    : join == kCGLineJoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                                               : CAIRO_LINE_JOIN_MITER);
}
void CGContextSetShouldAntialias(CGContextRef c, bool on) {
    c->state().shouldAntialias = on;
    c->applyAntialias();
}
void CGContextSetAllowsAntialiasing(CGContextRef c, bool on) {
    c->state().allowsAntialiasing = on;
    c->applyAntialias();
}
void CGContextSetInterpolationQuality(CGContextRef c, CGInterpolationQuality quality) {
    c->state().interpolation = quality;
}
CGInterpolationQuality CGContextGetInterpolationQuality(CGContextRef c) { return c->state().interpolation; }

// This and the next three changes act before the existing matrix: after scaling by 2, a move by 5
// shifts drawing by 10 of the outer units. Path points already added stay where they were.
void CGContextTranslateCTM(CGContextRef c, double tx, double ty) { cairo_translate(c->cairo(), tx, ty); }
void CGContextScaleCTM(CGContextRef c, double sx, double sy) { cairo_scale(c->cairo(), sx, sy); }
void CGContextRotateCTM(CGContextRef c, double angle) { cairo_rotate(c->cairo(), angle); }
void CGContextConcatCTM(CGContextRef c, const CGAffineTransform& t) {
    cairo_matrix_t m;
    // The fields go over in cairo's order xx, yx, xy, yy, x0, y0, which matches a, b, c, d, tx,
    // ty.
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(c->cairo(), &m);
}

void CGContextBeginPath(CGContextRef c) { cairo_new_path(c->cairo()); }
void CGContextMoveToPoint(CGContextRef c, double x, double y) { cairo_move_to(c->cairo(), x, y); }
void CGContextAddLineToPoint(CGContextRef c, double x, double y) {
    // With no current point a line has no start, so the call only begins a subpath at the given
    // point.
    if (!cairo_has_current_point(c->cairo())) {
        cairo_move_to(c->cairo(), x, y);
        return;
    }
    cairo_line_to(c->cairo(), x, y);
}
void CGContextAddCurveToPoint(CGContextRef c, double cp1x, double cp1y, double cp2x, double cp2y, double x, double y) {
    // A curve without a current point starts at its first control point.
    if (!cairo_has_current_point(c->cairo())) cairo_move_to(c->cairo(), cp1x, cp1y);
    cairo_curve_to(c->cairo(), cp1x, cp1y, cp2x, cp2y, x, y);
}
void CGContextAddArc(CGContextRef c, double x, double y, double radius, double startAngle, double endAngle,
                     int clockwise) {
    // In top-down coordinates growing angles turn clockwise on the screen: that is the
    // device's flag 0 in a view's context.
    if (clockwise == 0) {
        // Cairo raises the end angle by full turns until it is not below the start: 0 to pi / 2
        // runs from the right to the bottom, a quarter circle.
        cairo_arc(c->cairo(), x, y, radius, startAngle, endAngle);
    } else {
        // Here the end angle is lowered instead, so 0 to pi / 2 goes over the top and covers three
        // quarters of the circle.
        cairo_arc_negative(c->cairo(), x, y, radius, startAngle, endAngle);
    }
}
void CGContextAddRect(CGContextRef c, CGRect rect) {
    const CGRect r = CGRectStandardize(rect);
    cairo_rectangle(c->cairo(), r.origin.x, r.origin.y, r.size.width, r.size.height);
}
void CGContextAddEllipseInRect(CGContextRef c, CGRect rect) { AddEllipse(c->cairo(), rect); }
void CGContextAddRoundedRect(CGContextRef c, CGRect rect, double radius) {
    const CGRect r = CGRectStandardize(rect);
    // For 100 by 20 and a radius of 30 this gives 10. The standardized size is never negative,
    // which keeps the upper bound of the clamp at or above its lower one.
    const double rad = std::clamp(radius, 0.0, std::min(r.size.width, r.size.height) / 2.0);
    cairo_t* cr = c->cairo();
    if (rad <= 0.0) {
        cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
        return;
    }
    const double x0 = r.origin.x, y0 = r.origin.y, x1 = x0 + r.size.width, y1 = y0 + r.size.height;
    cairo_new_sub_path(cr);
    // The corners run top right, bottom right, bottom left, top left. Each arc is joined to the
    // end of the one before by a straight line, which draws the right, bottom and left sides;
    // closing the path draws the top.
    cairo_arc(cr, x1 - rad, y0 + rad, rad, -M_PI / 2.0, 0.0);
    cairo_arc(cr, x1 - rad, y1 - rad, rad, 0.0, M_PI / 2.0);
    cairo_arc(cr, x0 + rad, y1 - rad, rad, M_PI / 2.0, M_PI);
    cairo_arc(cr, x0 + rad, y0 + rad, rad, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}
void CGContextClosePath(CGContextRef c) { cairo_close_path(c->cairo()); }
// A lone move already sets a current point, so such a path counts as not empty.
bool CGContextIsPathEmpty(CGContextRef c) { return !cairo_has_current_point(c->cairo()); }

void CGContextDrawPath(CGContextRef c, CGPathDrawingMode mode) {
    cairo_t* cr = c->cairo();
    const bool evenOdd = mode == kCGPathEOFill || mode == kCGPathEOFillStroke;
    const bool fill = mode != kCGPathStroke;
    const bool stroke = mode == kCGPathStroke || mode == kCGPathFillStroke || mode == kCGPathEOFillStroke;
    if (fill) {
        cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        c->setSourceFill();
        // The path is preserved so that the stroke below can use it too. Filling comes first
        // because a stroke is centred on the outline and its inner half has to lie over the fill.
        cairo_fill_preserve(cr);
    }
    if (stroke) {
        c->setSourceStroke();
        cairo_stroke_preserve(cr);
    }
    // Both drawing calls kept the path, so it is emptied here in every mode.
    cairo_new_path(cr);
}
void CGContextFillPath(CGContextRef c) { CGContextDrawPath(c, kCGPathFill); }
void CGContextEOFillPath(CGContextRef c) { CGContextDrawPath(c, kCGPathEOFill); }
void CGContextStrokePath(CGContextRef c) { CGContextDrawPath(c, kCGPathStroke); }
void CGContextClip(CGContextRef c) {
    // An even-odd fill leaves its rule set in cairo, and clipping would follow it. The clip is cut
    // from the one in force and uses up the path; going back to a wider clip takes a restore of a
    // saved state.
    cairo_set_fill_rule(c->cairo(), CAIRO_FILL_RULE_WINDING);
    cairo_clip(c->cairo());
}

void CGContextFillRect(CGContextRef c, CGRect rect) {
    WithOwnPath(c, [&](cairo_t*) {
        CGContextAddRect(c, rect);
        CGContextDrawPath(c, kCGPathFill);
    });
}
void CGContextStrokeRect(CGContextRef c, CGRect rect) {
    WithOwnPath(c, [&](cairo_t*) {
        CGContextAddRect(c, rect);
        CGContextDrawPath(c, kCGPathStroke);
    });
}
void CGContextStrokeRectWithWidth(CGContextRef c, CGRect rect, double width) {
    WithOwnPath(c, [&](cairo_t* cr) {
        // The width is put back by hand because WithOwnPath protects the path alone, not the line
        // settings.
        const double kept = cairo_get_line_width(cr);
        cairo_set_line_width(cr, width);
        CGContextAddRect(c, rect);
        CGContextDrawPath(c, kCGPathStroke);
        cairo_set_line_width(cr, kept);
    });
}
void CGContextClearRect(CGContextRef c, CGRect rect) {
    WithOwnPath(c, [&](cairo_t* cr) {
        cairo_save(cr);
        // This operator makes pixels transparent whatever the source is. The save and restore
        // around it keep later drawing from erasing as well.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        CGContextAddRect(c, rect);
        cairo_fill(cr);
        cairo_restore(cr);
    });
}
void CGContextFillEllipseInRect(CGContextRef c, CGRect rect) {
    WithOwnPath(c, [&](cairo_t* cr) {
        AddEllipse(cr, rect);
        CGContextDrawPath(c, kCGPathFill);
    });
}
void CGContextStrokeEllipseInRect(CGContextRef c, CGRect rect) {
    WithOwnPath(c, [&](cairo_t* cr) {
        AddEllipse(cr, rect);
        CGContextDrawPath(c, kCGPathStroke);
    });
}
void CGContextStrokeLineSegments(CGContextRef c, const CGPoint* points, size_t count) {
    WithOwnPath(c, [&](cairo_t* cr) {
        // Points are taken in pairs and an odd last one is ignored. Writing i + 1 < count, not i <
        // count - 1, keeps a count of 0 from wrapping round.
        for (size_t i = 0; i + 1 < count; i += 2) {
            cairo_move_to(cr, points[i].x, points[i].y);
            cairo_line_to(cr, points[i + 1].x, points[i + 1].y);
        }
        CGContextDrawPath(c, kCGPathStroke);
    });
}
void CGContextClipToRect(CGContextRef c, CGRect rect) {
    WithOwnPath(c, [&](cairo_t* cr) {
        CGContextAddRect(c, rect);
        // No save and restore surrounds this, so the clip outlives the step while the caller's
        // path returns.
        cairo_clip(cr);
    });
}
CGRect CGContextGetClipBoundingBox(CGContextRef c) {
    double x0, y0, x1, y1;
    // The extents are in user coordinates, so the same clip reports other numbers after the matrix
    // changes.
    cairo_clip_extents(c->cairo(), &x0, &y0, &x1, &y1);
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

void CGContextDrawImageWithAlpha(CGContextRef c, CGRect rect, const CGImageRef& image, double alpha) {
    if (!image) return;
    const CGRect r = CGRectStandardize(rect);
    if (r.size.width <= 0.0 || r.size.height <= 0.0) return;
    WithOwnPath(c, [&](cairo_t* cr) {
        cairo_save(cr);
        cairo_translate(cr, r.origin.x, r.origin.y);
        // One unit is now one image pixel: an image 200 pixels wide in a rectangle of 50 points
        // gets a scale of 0.25.
        cairo_scale(cr, r.size.width / image->width(), r.size.height / image->height());
        // Cairo ties the source to the matrix in force at this call, so the move and scale must
        // come before it. The filter and extend mode belong to this new source and must follow it.
        cairo_set_source_surface(cr, image->surface(), 0.0, 0.0);
        cairo_pattern_t* pattern = cairo_get_source(cr);
        cairo_pattern_set_filter(pattern, FilterFor(c->state().interpolation));
        // Repeats the border pixels outward, so that smoothing at the edges does not mix in
        // transparent surroundings. The picture then has no outer bound, which is why the clip
        // below is needed before painting.
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_rectangle(cr, 0.0, 0.0, image->width(), image->height());
        cairo_clip(cr);
        // The caller's alpha and the state's multiply: 0.5 and 0.5 paint at 0.25.
        cairo_paint_with_alpha(cr, std::clamp(alpha, 0.0, 1.0) * c->state().alpha);
        cairo_restore(cr);
    });
}
void CGContextDrawImage(CGContextRef c, CGRect rect, const CGImageRef& image) {
    CGContextDrawImageWithAlpha(c, rect, image, 1.0);
}

std::unique_ptr<CGContext> CGBitmapContextCreate(CGSize size, double scale) {
    const double s = scale > 0.0 ? scale : 1.0;
    // The small subtraction absorbs rounding noise: a product of 100.0000000001 gives 100 pixels,
    // not 101, while 100.5 still gives 101. An empty size still gets one pixel.
    const int w = std::max(1, static_cast<int>(std::ceil(size.width * s - 1e-9)));
    const int h = std::max(1, static_cast<int>(std::ceil(size.height * s - 1e-9)));
    CGImageRef image = CGImageCreateBlank(w, h);
    if (!image) return nullptr;
    // The context shares ownership of the image, so the pixels live at least as long as the
    // context.
    return std::make_unique<CGContext>(image, s);
}
