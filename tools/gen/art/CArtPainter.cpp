// Paints one frame of a strip of the given kind: knobs, wheels, buttons, keys, icons, panels.
#include "tools/gen/art/CArtPainter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UIGraphics.h"

namespace {

// Channels run from 0 to 1, as cairo takes them. Opacity is not part of the colour and is passed
// separately to the helpers that use it.
struct RGB {
    double r, g, b;
};

// The blue art's palette.
constexpr RGB kNavy{31 / 255.0, 36 / 255.0, 50 / 255.0};
constexpr RGB kSteel{60 / 255.0, 68 / 255.0, 88 / 255.0};
constexpr RGB kAmber{255 / 255.0, 173 / 255.0, 68 / 255.0};
constexpr RGB kIce{175 / 255.0, 197 / 255.0, 227 / 255.0};
constexpr RGB kRed{220 / 255.0, 40 / 255.0, 30 / 255.0};
// The metallic art's: brushed steel with a gold value arc.
constexpr RGB kGold{205 / 255.0, 165 / 255.0, 75 / 255.0};
constexpr RGB kGraphite{50 / 255.0, 51 / 255.0, 49 / 255.0};
constexpr RGB kSilver{200 / 255.0, 198 / 255.0, 192 / 255.0};
// The size of the captions painted on panels, as the editors' own small captions.
constexpr double kLabelSize = 10.0;

// The white look differs from the blue one only in body, rim and pointer; both use the navy groove
// and amber value arc. The metal look also changes the groove and the arc.
enum class EKnobLook { kBlue, kWhite, kMetal };

// Scales brightness: a factor below 1 darkens and one above 1 lightens, so kSteel at 1.6 turns its
// red channel from 60/255 into 96/255. The clamp keeps each channel in range; a channel that hits
// 1.0 stops growing while the others go on, which shifts the hue.
RGB Shade(RGB c, double f) {
    return RGB{std::clamp(c.r * f, 0.0, 1.0), std::clamp(c.g * f, 0.0, 1.0), std::clamp(c.b * f, 0.0, 1.0)};
}

// Replaces whatever source was set before, gradients included, and leaves the current path alone,
// so it can be called between building a path and painting it.
void Source(cairo_t* cr, RGB c, double a = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // A radius larger than half a side would make the corner arcs overlap, so it is cut down: a 10
    // by 4 box asked for radius 3 gets 2 and has fully round ends.
    r = std::min({r, w / 2.0, h / 2.0});
    // Without a new sub-path the first arc would be joined by a line to any current point. The
    // four arcs then run clockwise from the top right corner, and cairo itself draws the straight
    // sides between the end of one arc and the start of the next.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}

// A vertical gradient from top to bottom colour.
void VerticalGradient(cairo_t* cr, double y0, double y1, RGB top, RGB bottom, double alpha = 1.0) {
    // Only the source changes here, so callers may build their path before or after this call. The
    // context keeps its own reference to the pattern, which is why the local one can be dropped at
    // once.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, alpha);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

// Draws one line of text centred both ways in a w by h box at the context's origin. The paragraph
// style centres it across; down the box it is centred by a rectangle exactly one line high, so h
// 24 with a line height of 14 starts at y 5. Text too wide for the box is clipped, not wrapped.
void Caption(CGContextRef c, const std::string& text, double w, double h, RGB color, double size) {
    if (text.empty()) return;
    auto paragraph = std::make_shared<NSParagraphStyle>();
    paragraph->alignment = NSTextAlignmentCenter;
    paragraph->lineBreakMode = NSLineBreakByClipping;
    const NSStringAttributes attributes{UIFont::fontWithName("Open Sans Semibold", size),
                                        UIColor::colorWithRed(color.r, color.g, color.b, 1.0), paragraph};
    const double lineHeight = attributes.font->lineHeight();
    // String drawing goes to the current UIKit context rather than to one passed in, so c is made
    // current for the call. The pop has to match the push, or later text would land in the wrong
    // context.
    UIGraphicsPushContext(c);
    NSStringDrawing::drawInRect(text, CGRectMake(0, (h - lineHeight) / 2.0, w, lineHeight), attributes);
    UIGraphicsPopContext();
}

// A disc that fades from the colour at the inner radius to nothing at the outer one.
void Glow(cairo_t* cr, double cx, double cy, double inner, double outer, RGB c, double alpha) {
    // Closer to the centre than the inner radius the gradient pads with its first stop, so that
    // part has the full alpha. Both stops share one colour, so the fade changes opacity only.
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, inner, cx, cy, outer);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, alpha);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, p);
    cairo_arc(cr, cx, cy, outer, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

double Radians(double degrees) { return degrees * M_PI / 180.0; }

// A knob turned to frame/(frames-1) of its sweep from 130 to 410 degrees (clockwise on the
// screen, through the top): a value arc, a shaded body and a pointer.
void Knob(cairo_t* cr, const SArtStrip& s, int frame, EKnobLook look) {
    const bool white = look == EKnobLook::kWhite, metal = look == EKnobLook::kMetal;
    const double w = s.width, h = s.height;
    // The half point taken off the radius keeps the knob just inside its frame. The other sizes
    // are fractions of R: the arc's stroke spans 0.80 R to 0.92 R, which leaves a gap around the
    // body at 0.68 R.
    const double cx = w / 2.0, cy = h / 2.0, R = std::min(w, h) / 2.0 - 0.5;
    // The last frame is the full value, hence the division by frames - 1; a single-frame strip
    // would divide by zero and rests at 0 instead. Frame 2 of 5 gives t 0.5 and an angle of 270
    // degrees, which points straight up because y grows downwards.
    const double t = s.frames > 1 ? static_cast<double>(frame) / (s.frames - 1) : 0.0;
    const double angle = 130.0 + 280.0 * t;
    const double arcRadius = R * 0.86, arcWidth = std::max(1.0, R * 0.12);
    const double body = R * 0.68;

    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, arcWidth);
    Source(cr, metal ? kGraphite : Shade(kNavy, 0.6));
    cairo_arc(cr, cx, cy, arcRadius, Radians(130), Radians(410));
    cairo_stroke(cr);
    // With round caps an arc of no length would still leave a dot, so at the lowest value the arc
    // is left out altogether.
    if (t > 0.0) {
        Source(cr, metal ? kGold : kAmber);
        cairo_arc(cr, cx, cy, arcRadius, Radians(130), Radians(angle));
        cairo_stroke(cr);
    }
    // Drop shadow, then the body lit from the upper left.
    Glow(cr, cx, cy + R * 0.08, body * 0.8, body * 1.15, RGB{0, 0, 0}, 0.55);

    const RGB light = white ? RGB{0.98, 0.98, 0.97} : metal ? RGB{0.86, 0.86, 0.84} : Shade(kSteel, 1.6);
    const RGB dark = white ? RGB{0.62, 0.63, 0.66} : metal ? RGB{0.33, 0.34, 0.35} : Shade(kNavy, 0.7);
    // The small bright circle sits up and to the left inside the large dark one, which gives the
    // body its lit side. The large radius is 1.05 times the body, so the edge of the disc stops
    // just short of the darkest tone.
    cairo_pattern_t* shade =
        cairo_pattern_create_radial(cx - body * 0.35, cy - body * 0.4, body * 0.1, cx, cy, body * 1.05);
    cairo_pattern_add_color_stop_rgb(shade, 0, light.r, light.g, light.b);
    cairo_pattern_add_color_stop_rgb(shade, 1, dark.r, dark.g, dark.b);
    cairo_set_source(cr, shade);
    cairo_arc(cr, cx, cy, body, 0, 2 * M_PI);
    // Preserving the path lets the same circle be stroked as the rim further down.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(shade);
    cairo_set_line_width(cr, std::max(0.5, R * 0.04));
    Source(cr, white || metal ? RGB{0.45, 0.46, 0.5} : RGB{0.05, 0.06, 0.09});
    cairo_stroke(cr);

    const double a = Radians(angle);
    cairo_set_line_width(cr, std::max(1.2, R * 0.1));
    Source(cr, white || metal ? RGB{0.1, 0.1, 0.12} : kIce);
    // The pointer runs from 25 to 92 percent of the body's radius, so it touches neither the
    // centre nor the rim. It uses the same angle as the end of the value arc, which keeps the two
    // in line.
    cairo_move_to(cr, cx + std::cos(a) * body * 0.25, cy + std::sin(a) * body * 0.25);
    cairo_line_to(cr, cx + std::cos(a) * body * 0.92, cy + std::sin(a) * body * 0.92);
    cairo_stroke(cr);
}

// A vertical wheel: a groove with a rolling cylinder whose ridges and marker follow the value
// (frame 0 at the bottom).
void Wheel(cairo_t* cr, const SArtStrip& s, int frame) {
    const double w = s.width, h = s.height;
    const double t = s.frames > 1 ? static_cast<double>(frame) / (s.frames - 1) : 0.0;
    Source(cr, Shade(kNavy, 0.5));
    RoundedRect(cr, 0.5, 0.5, w - 1, h - 1, 4);
    cairo_fill(cr);
    const double x0 = w * 0.15, ww = w * 0.7, y0 = 4, hh = h - 8;
    // A horizontal gradient, dark at both sides and brightest a little left of the middle, makes
    // the flat rectangle look round.
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, 0, x0 + ww, 0);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.12, 0.13, 0.16);
    cairo_pattern_add_color_stop_rgb(p, 0.45, 0.42, 0.45, 0.52);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.1, 0.11, 0.14);
    cairo_set_source(cr, p);
    RoundedRect(cr, x0, y0, ww, hh, 3);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    // Ridges spaced as on a cylinder seen from the side: closer near the ends.
    const double phase = t * 6.0;
    cairo_set_line_width(cr, 1.0);
    for (int k = -1; k < 14; ++k) {
        // Only the fractional part of the phase matters: when it wraps from just under 1 back to
        // 0, each ridge takes the place of its neighbour, so the pattern moves on without a jump.
        // The whole travel is 6 ridge spacings, so the first and last frames show the same ridges.
        const double u = (k + phase - std::floor(phase)) / 13.0;  // 0..1 around the visible half
        if (u <= 0.0 || u >= 1.0) continue;
        // The cosine projects equal steps around the cylinder onto its height: u 0.25 lands at
        // about 0.15 of the height and u 0.5 in the middle. The sine in the alpha below fades
        // ridges out towards the ends.
        const double y = y0 + hh * (0.5 - 0.5 * std::cos(u * M_PI));
        Source(cr, RGB{0, 0, 0}, 0.45 * std::sin(u * M_PI));
        cairo_move_to(cr, x0 + 1, y);
        cairo_line_to(cr, x0 + ww - 1, y);
        cairo_stroke(cr);
    }
    // The marker uses the same projection: t 0 puts it at the bottom, 0.5 in the middle and 1 at
    // the top. The clamp below keeps the whole 4 point bar in the groove, and needs a strip at
    // least 12 points high for its lower bound not to exceed the upper one.
    const double my = y0 + hh * (0.5 + 0.5 * std::cos(t * M_PI));
    Source(cr, kAmber);
    cairo_rectangle(cr, x0 + 1, std::clamp(my - 2.0, y0, y0 + hh - 4), ww - 2, 4);
    cairo_fill(cr);
}

// Two or three states: unlit, lit, and for three frames recording red.
void Button(CGContextRef c, const SArtStrip& s, int frame, bool metal) {
    cairo_t* cr = c->cairo();
    const RGB top = metal ? Shade(kSilver, 0.62) : Shade(kSteel, 1.1),
              bottom = metal ? Shade(kGraphite, 1.1) : Shade(kNavy, 0.9);
    const RGB glow = metal ? kGold : kAmber;
    const double w = s.width, h = s.height;
    // Any frame other than 1 and 2 gets the unlit look.
    const bool lit = frame == 1;
    const bool red = frame == 2;
    RoundedRect(cr, 0.5, 0.5, w - 1, h - 1, 4);
    if (red)
        VerticalGradient(cr, 0, h, RGB{1.0, 0.35, 0.3}, Shade(kRed, 0.75));
    else if (lit)
        VerticalGradient(cr, 0, h, RGB{1.0, 0.78, 0.42}, Shade(glow, 0.78));
    else
        VerticalGradient(cr, 0, h, top, bottom);
    // The path is kept so that the border is stroked along the very edge that was filled.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.0);
    Source(cr, lit || red ? RGB{1.0, 0.9, 0.7} : Shade(bottom, 0.55));
    cairo_stroke(cr);
    // A highlight along the top edge.
    RoundedRect(cr, 2, 1.5, w - 4, h * 0.45, 3);
    Source(cr, RGB{1, 1, 1}, lit ? 0.25 : 0.07);
    cairo_fill(cr);
    // The text grows with the button up to a limit: 20 points high gives size 8, while 30 would
    // give 12 and is held at 11.
    const double size = std::min(11.0, h * 0.4);
    Caption(c, s.caption, w, h, lit || red ? RGB{0.12, 0.1, 0.08} : metal ? Shade(kSilver, 1.1) : kIce, size);
}

void Led(cairo_t* cr, const SArtStrip& s, int frame) {
    const double cx = s.width / 2.0, cy = s.height / 2.0, r = std::min(s.width, s.height) * 0.3;
    // The halo is painted first so that the lamp covers its middle. It reaches 1.7 r, about 0.51
    // of the smaller side, so it fades out right at the frame's edge.
    if (frame == 1) {
        Glow(cr, cx, cy, r * 0.5, r * 1.7, kAmber, 0.8);
    }
    cairo_pattern_t* p = cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.3, r * 0.1, cx, cy, r);
    const RGB hi = frame == 1 ? RGB{1, 0.95, 0.8} : Shade(kSteel, 1.3);
    const RGB lo = frame == 1 ? kAmber : Shade(kNavy, 0.6);
    cairo_pattern_add_color_stop_rgb(p, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(p, 1, lo.r, lo.g, lo.b);
    cairo_set_source(cr, p);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void Tab(CGContextRef c, const SArtStrip& s, int frame) {
    cairo_t* cr = c->cairo();
    const double w = s.width, h = s.height;
    const bool on = frame == 1;
    cairo_new_sub_path(cr);
    // The path starts and ends on the bottom edge, so only the top corners are round and the tab
    // stands flush on what lies below. The sides are the lines cairo adds between these points and
    // the arcs.
    cairo_move_to(cr, 0.5, h);
    cairo_arc(cr, 4.5, 4.5, 4, M_PI, 1.5 * M_PI);
    cairo_arc(cr, w - 4.5, 4.5, 4, 1.5 * M_PI, 2 * M_PI);
    cairo_line_to(cr, w - 0.5, h);
    cairo_close_path(cr);
    VerticalGradient(cr, 0, h, on ? Shade(kSteel, 1.4) : Shade(kSteel, 0.9), on ? kSteel : Shade(kNavy, 0.8));
    cairo_fill(cr);
    if (on) {
        Source(cr, kAmber);
        cairo_rectangle(cr, 3, h - 2.5, w - 6, 2);
        cairo_fill(cr);
    }
    Caption(c, s.caption, w, h - 2, on ? RGB{1, 1, 1} : Shade(kIce, 0.75), std::min(10.0, h * 0.42));
}

// Icons: a glyph in ice blue, amber in the second frame.
void Icon(cairo_t* cr, const SArtStrip& s, int frame) {
    const double w = s.width, h = s.height, m = std::min(w, h);
    const double cx = w / 2.0, cy = h / 2.0;
    // The ink is set once for the glyphs below, which are sized by m, the smaller side, and so
    // keep their proportions in a strip that is not square.
    const RGB ink = frame >= 1 ? kAmber : kIce;
    Source(cr, ink);
    cairo_set_line_width(cr, std::max(1.2, m * 0.1));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    const std::string& k = s.kind;
    if (k == "arrow-down" || k == "arrow-up" || k == "arrow-left" || k == "arrow-right") {
        const double a = m * 0.3;
        double dx = 0, dy = 0;
        if (k == "arrow-down") dy = 1;
        if (k == "arrow-up") dy = -1;
        if (k == "arrow-left") dx = -1;
        if (k == "arrow-right") dx = 1;
        // A filled triangle pointing along (dx, dy).
        cairo_move_to(cr, cx + dx * a, cy + dy * a);
        // The tip lies a from the centre, and the two base corners lie 0.6 a behind it and a to
        // either side, along the perpendicular of (dx, dy). For arrow-down with m 20, a is 6: the
        // tip is at (cx, cy + 6) and the corners are at (cx - 6, cy - 3.6) and (cx + 6, cy - 3.6).
        cairo_line_to(cr, cx - dx * a * 0.6 - dy * a, cy - dy * a * 0.6 + dx * a);
        cairo_line_to(cr, cx - dx * a * 0.6 + dy * a, cy - dy * a * 0.6 - dx * a);
        cairo_close_path(cr);
        cairo_fill(cr);
    } else if (k == "star") {
        // Ten points 36 degrees apart, starting straight up; even ones are the tips and odd ones
        // the notches between them.
        for (int i = 0; i < 10; ++i) {
            const double r = (i % 2 == 0 ? 0.46 : 0.19) * m;
            const double a = -M_PI / 2 + i * M_PI / 5;
            if (i == 0)
                cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
            else
                cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        }
        cairo_close_path(cr);
        // The star's two states differ in shape as well as colour: an outline when off, solid when
        // on.
        if (frame >= 1) {
            cairo_fill(cr);
        } else {
            cairo_set_line_width(cr, std::max(1.0, m * 0.07));
            cairo_stroke(cr);
        }
    } else if (k == "lock") {
        // Open shackle when unlocked, closed when locked.
        cairo_rectangle(cr, cx - m * 0.3, cy - m * 0.02, m * 0.6, m * 0.42);
        cairo_fill(cr);
        cairo_set_line_width(cr, std::max(1.0, m * 0.1));
        // Unlocked, the arch is raised by 0.12 m and its right leg rises with it, while the left
        // leg still reaches the body. With m 20 the body's top is at cy - 0.4 and the right leg
        // ends at cy - 2.8, which leaves a visible gap.
        const double lift = frame >= 1 ? 0.0 : m * 0.12;
        cairo_arc(cr, cx, cy - m * 0.08 - lift, m * 0.2, M_PI, 2 * M_PI);
        cairo_line_to(cr, cx + m * 0.2, cy - m * 0.02 - (frame >= 1 ? 0 : lift));
        cairo_move_to(cr, cx - m * 0.2, cy - m * 0.08 - lift);
        cairo_line_to(cr, cx - m * 0.2, cy - m * 0.02);
        cairo_stroke(cr);
    } else if (k == "search") {
        cairo_arc(cr, cx - m * 0.08, cy - m * 0.08, m * 0.24, 0, 2 * M_PI);
        cairo_stroke(cr);
        // The handle starts where the ring's lower right edge lies: 0.24 m at 45 degrees from its
        // centre at -0.08 m comes to about 0.09 m.
        cairo_move_to(cr, cx + m * 0.1, cy + m * 0.1);
        cairo_line_to(cr, cx + m * 0.34, cy + m * 0.34);
        cairo_stroke(cr);
    } else if (k == "cross") {
        cairo_move_to(cr, cx - m * 0.28, cy - m * 0.28);
        cairo_line_to(cr, cx + m * 0.28, cy + m * 0.28);
        cairo_move_to(cr, cx + m * 0.28, cy - m * 0.28);
        cairo_line_to(cr, cx - m * 0.28, cy + m * 0.28);
        cairo_stroke(cr);
    } else if (k == "minus") {
        cairo_arc(cr, cx, cy, m * 0.38, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_move_to(cr, cx - m * 0.2, cy);
        cairo_line_to(cr, cx + m * 0.2, cy);
        cairo_stroke(cr);
    } else if (k == "gear") {
        const int teeth = 8;
        for (int i = 0; i < 2 * teeth; ++i) {
            const double r = (i % 2 == 0 ? 0.46 : 0.34) * m;
            // Sixteen arcs of 22.5 degrees alternate between the outer and inner radius. Cairo
            // joins each one to the last with a straight line, and those lines form the sides of
            // the teeth.
            const double a0 = i * M_PI / teeth, a1 = (i + 1) * M_PI / teeth;
            if (i == 0) cairo_move_to(cr, cx + r * std::cos(a0), cy + r * std::sin(a0));
            cairo_arc(cr, cx, cy, r, a0, a1);
        }
        cairo_close_path(cr);
        // The new sub-path keeps the hub circle from being joined to the rim. Under the even-odd
        // rule the area inside both outlines stays empty and becomes the hole.
        cairo_new_sub_path(cr);
        cairo_arc_negative(cr, cx, cy, m * 0.15, 2 * M_PI, 0);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
    }
}

// Piano keys: 0 normal, 1 pressed, 2 marked as a scale key, 3 marked and pressed.
void Key(cairo_t* cr, const SArtStrip& s, int frame, bool black) {
    const double w = s.width, h = s.height;
    const bool pressed = frame == 1 || frame == 3;
    const bool marked = frame >= 2;
    // The box starts 3 points above the frame, so the rounded top corners are cut off by the clip
    // set in PaintFrame and the key meets the top edge square. Its bottom is at -3 + h + 2.5 = h -
    // 0.5.
    RoundedRect(cr, 0.5, -3, w - 1, h + 2.5, black ? 2 : 3);
    if (black)
        VerticalGradient(cr, 0, h, pressed ? RGB{0.25, 0.27, 0.32} : RGB{0.16, 0.17, 0.2}, RGB{0.02, 0.02, 0.03});
    else
        VerticalGradient(cr, 0, h, pressed ? RGB{0.78, 0.8, 0.84} : RGB{0.9, 0.9, 0.92},
                         pressed ? RGB{0.86, 0.87, 0.9} : RGB{1, 1, 1});
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1.0);
    Source(cr, RGB{0.15, 0.15, 0.18});
    cairo_stroke(cr);
    // The lip at the front edge, shorter while pressed.
    const double lip = pressed ? h * 0.02 : h * 0.05;
    Source(cr, black ? RGB{0.3, 0.32, 0.36} : RGB{0.7, 0.71, 0.75});
    cairo_rectangle(cr, 1.5, h - lip - 1.5, w - 3, lip);
    cairo_fill(cr);
    if (marked) {
        Source(cr, kAmber, 0.9);
        // The dot is placed from the lip, so it slides down along with it when the key is pressed.
        cairo_arc(cr, w / 2.0, h - lip - w * 0.35 - 2, w * 0.18, 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

// Faint white lines across the width, every step points from the first, as on brushed metal.
void BrushedLines(cairo_t* cr, double w, double h, double first, double step, double alpha) {
    for (double y = first; y < h; y += step) {
        Source(cr, RGB{1, 1, 1}, alpha);
        cairo_move_to(cr, 0, y);
        cairo_line_to(cr, w, y);
        cairo_stroke(cr);
    }
}

void Background(cairo_t* cr, const SArtStrip& s, bool panel) {
    const double w = s.width, h = s.height;
    VerticalGradient(cr, 0, h, panel ? Shade(kNavy, 0.9) : Shade(kNavy, 1.25),
                     panel ? Shade(kNavy, 0.7) : Shade(kNavy, 0.8));
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    // Brushed lines and section frames.
    cairo_set_line_width(cr, 1.0);
    BrushedLines(cr, w, h, 2.5, 3, 0.015);
    Source(cr, kIce, 0.18);
    if (!panel) {
        // A background has a header band closed off by this line, and its frame starts below it at
        // 76.5. On a panel the frame fills the whole height; both end at h - 4.5.
        cairo_move_to(cr, 0, 72.5);
        cairo_line_to(cr, w, 72.5);
        cairo_stroke(cr);
    }
    RoundedRect(cr, 4.5, panel ? 4.5 : 76.5, w - 9, panel ? h - 9 : h - 81, 5);
    cairo_stroke(cr);
}

// A brushed steel band, darker at the bottom, with a gold line under it.
void MetalPanel(cairo_t* cr, const SArtStrip& s) {
    const double w = s.width, h = s.height;
    VerticalGradient(cr, 0, h, Shade(kSilver, 0.55), Shade(kGraphite, 0.9));
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1.0);
    BrushedLines(cr, w, h, 1.5, 2, 0.03);
    Source(cr, kGold, 0.5);
    cairo_move_to(cr, 0, h - 0.5);
    cairo_line_to(cr, w, h - 0.5);
    cairo_stroke(cr);
}

// The slot a fader runs in, down the middle of the strip.
void Track(cairo_t* cr, const SArtStrip& s) {
    // Narrow strips still get a slot 3 points wide: w 10 would give only 1.8, while w 30 gives
    // 5.4. Half the slot as corner radius makes its ends round.
    const double w = s.width, h = s.height, slot = std::max(3.0, w * 0.18);
    RoundedRect(cr, (w - slot) / 2.0, 1, slot, h - 2, slot / 2.0);
    Source(cr, Shade(kGraphite, 0.5));
    cairo_fill_preserve(cr);
    Source(cr, kSilver, 0.35);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
}

void Meter(cairo_t* cr, const SArtStrip& s, int frame) {
    const double w = s.width, h = s.height;
    Source(cr, Shade(kNavy, 0.5));
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    // There is one segment fewer than frames, since frame 0 shows none lit and the last frame
    // shows them all. With h 50 and 9 frames there are 8 segments, each (50 - 2 - 8) / 8 = 5 high;
    // the lowest spans 44 to 49 and the highest 2 to 7.
    const int segments = s.frames - 1;
    const double gap = 1.0, seg = (h - 2 - gap * segments) / std::max(1, segments);
    for (int k = 0; k < segments; ++k) {
        const double y = h - 1 - (k + 1) * (seg + gap) + gap;
        // The position within the scale picks the colour. Of 8 segments, 0 to 4 are green, 5
        // (0.71) is yellow, and 6 (0.86) and 7 are red. Unlit segments keep their colour at a low
        // alpha.
        const double f = static_cast<double>(k) / std::max(1, segments - 1);
        const RGB c = f < 0.6 ? RGB{0.3, 0.85, 0.35} : f < 0.85 ? RGB{1.0, 0.84, 0.0} : RGB{0.95, 0.2, 0.15};
        Source(cr, c, k < frame ? 1.0 : 0.15);
        cairo_rectangle(cr, 2, y, w - 4, seg);
        cairo_fill(cr);
    }
}

void Handle(cairo_t* cr, const SArtStrip& s) {
    const double w = s.width, h = s.height;
    RoundedRect(cr, 0.5, 0.5, w - 1, h - 1, 2.5);
    VerticalGradient(cr, 0, h, RGB{0.85, 0.86, 0.88}, RGB{0.45, 0.47, 0.52});
    cairo_fill_preserve(cr);
    Source(cr, RGB{0.1, 0.1, 0.12});
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    Source(cr, kAmber);
    cairo_rectangle(cr, 2, h / 2.0 - 0.75, w - 4, 1.5);
    cairo_fill(cr);
}

void Shadow(cairo_t* cr, const SArtStrip& s) {
    // The centre is 1.5 points low so that the shadow falls below whatever is drawn over it.
    const double cx = s.width / 2.0, cy = s.height / 2.0 + 1.5, r = std::min(s.width, s.height) / 2.0;
    Glow(cr, cx, cy, r * 0.5, r, RGB{0, 0, 0}, 0.6);
}

// The pale ink of an icon reads on dark panels; a dark edge around it makes it read on the
// metallic skins' light panels as well.
void OutlinedIcon(cairo_t* cr, const SArtStrip& s, int frame) {
    // The icon is drawn into a group of its own, so that its alpha can serve as a mask. The group
    // also holds back state changes such as the gear's fill rule, which end when it is popped.
    cairo_push_group(cr);
    Icon(cr, s, frame);
    cairo_pattern_t* icon = cairo_pop_group(cr);
    constexpr double kEdge = 0.75;
    cairo_set_source_rgba(cr, 0.08, 0.09, 0.12, 0.85);
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        cairo_save(cr);
        // Each dark copy is shifted by 0.75 points in one of eight directions. The save and
        // restore around it keep the shifts from adding up.
        cairo_translate(cr, kEdge * std::cos(a), kEdge * std::sin(a));
        cairo_mask(cr, icon);
        cairo_restore(cr);
    }
    // The icon itself goes on last and covers the middle of the dark copies, so that only their
    // edge shows. The popped group belongs to this function, which therefore releases it.
    cairo_set_source(cr, icon);
    cairo_paint(cr);
    cairo_pattern_destroy(icon);
}

// This list has to agree with the branches of PaintFrame and Icon. A kind added only here would
// pass KnowsKind, fall through to Icon and draw nothing.
const char* const kKinds[] = {
    "knob",       "knob-white",  "knob-metal", "wheel", "button", "led",    "tab",          "arrow-down",  "arrow-up",
    "arrow-left", "arrow-right", "star",       "lock",  "search", "cross",  "minus",        "gear",        "key-white",
    "key-black",  "background",  "panel",      "meter", "handle", "shadow", "button-metal", "panel-metal", "track"};

}  // namespace

bool CArtPainter::KnowsKind(const std::string& kind) {
    return std::find(std::begin(kKinds), std::end(kKinds), kind) != std::end(kKinds);
}

void CArtPainter::PaintFrame(CGContextRef context, const SArtStrip& s, int frame) {
    cairo_t* cr = context->cairo();
    // The saved state bounds all that the painters change: the clip, line width, caps and source
    // are back as they were once the frame is done. The clip matters because shapes may reach past
    // the frame, and on a strip that would mark the neighbouring frames.
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, s.width, s.height);
    cairo_clip(cr);
    cairo_new_path(cr);
    const std::string& k = s.kind;
    if (k == "knob")
        Knob(cr, s, frame, EKnobLook::kBlue);
    else if (k == "knob-white")
        Knob(cr, s, frame, EKnobLook::kWhite);
    else if (k == "knob-metal")
        Knob(cr, s, frame, EKnobLook::kMetal);
    else if (k == "wheel")
        Wheel(cr, s, frame);
    else if (k == "button" || k == "button-metal")
        Button(context, s, frame, k == "button-metal");
    else if (k == "led")
        Led(cr, s, frame);
    else if (k == "tab")
        Tab(context, s, frame);
    else if (k == "key-white" || k == "key-black")
        Key(cr, s, frame, k == "key-black");
    else if (k == "background" || k == "panel")
        Background(cr, s, k == "panel");
    else if (k == "meter")
        Meter(cr, s, frame);
    else if (k == "handle")
        Handle(cr, s);
    else if (k == "shadow")
        Shadow(cr, s);
    else if (k == "panel-metal")
        MetalPanel(cr, s);
    else if (k == "track")
        Track(cr, s);
    else
        OutlinedIcon(cr, s, frame);
    // Labels are placed in the frame's own coordinates and painted after the art, so they lie on
    // top of it, whatever the kind and in every frame.
    for (const SArtLabel& l : s.labels) {
        cairo_save(cr);
        cairo_translate(cr, l.x, l.y);
        // Pale ink on the panel's metal, over a dark line that keeps it legible where the
        // brushed light comes through.
        cairo_translate(cr, 0, 1);
        Caption(context, l.text, l.width, l.height, Shade(kGraphite, 0.4), kLabelSize);
        cairo_translate(cr, 0, -1);
        Caption(context, l.text, l.width, l.height, Shade(kSilver, 1.2), kLabelSize);
        cairo_restore(cr);
    }
    cairo_restore(cr);
}
