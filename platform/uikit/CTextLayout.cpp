// The text layout that drawing and measuring share, so that a text measures as it draws.
#include "platform/uikit/CTextLayout.h"

#include <pango/pangocairo.h>

#include "platform/uikit/UIFontSystem.h"
#include "platform/uikit/UIGraphics.h"

namespace platform {

namespace {

// Made on the first call and kept for the life of the process; it stands in for a run that names
// no font.
const UIFontPtr& DefaultFont() {
    static UIFontPtr font = UIFont::fontWithName("Helvetica", 12.0);
    return font;
}

// The first run's paragraph style speaks for the whole text: styles on later runs are ignored. No
// runs, or a first run without a style, gives the default style.
NSParagraphStyle ParagraphOf(const std::vector<NSAttributedString::SRun>& runs) {
    if (!runs.empty() && runs.front().attributes.paragraphStyle) return *runs.front().attributes.paragraphStyle;
    return NSParagraphStyle{};
}

// A run without a colour counts as opaque black, in the comparison of runs as well as in the
// drawing.
CGColor ColorOf(const NSAttributedString::SRun& run) {
    return run.attributes.foregroundColor ? run.attributes.foregroundColor->CGColor() : CGColor{0.0, 0.0, 0.0, 1.0};
}

bool SameColor(const CGColor& a, const CGColor& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Builds the layout; runs with their own colour get colour attributes when they differ.
PangoLayout* BuildLayout(PangoContext* context, const std::vector<NSAttributedString::SRun>& runs, double width,
                         double height, TextLayoutMode mode, bool truncateLast, bool withColors) {
    // The caller owns the returned layout and must drop it with g_object_unref.
    PangoLayout* layout = pango_layout_new(context);
    std::string text;
    PangoAttrList* list = pango_attr_list_new();
    for (const NSAttributedString::SRun& run : runs) {
        // Pango counts attribute ranges in bytes of the UTF-8 text, with the end left out: a run
        // "é" followed by "ab" gives 0 to 2 and 2 to 4.
        const guint start = static_cast<guint>(text.size());
        text += run.text;
        const guint end = static_cast<guint>(text.size());
        const UIFontPtr& font = run.attributes.font ? run.attributes.font : DefaultFont();
        PangoAttribute* fontAttribute = pango_attr_font_desc_new(font->description());
        fontAttribute->start_index = start;
        fontAttribute->end_index = end;
        // The list takes ownership of the attribute, so it is not freed here.
        pango_attr_list_insert(list, fontAttribute);
        if (withColors) {
            const CGColor c = ColorOf(run);
            // Pango's channels are 16 bits wide; the added 0.5 rounds to the nearest, so 0.5
            // becomes 32768.
            PangoAttribute* color = pango_attr_foreground_new(static_cast<guint16>(c.r * 65535.0 + 0.5),
                                                              static_cast<guint16>(c.g * 65535.0 + 0.5),
                                                              static_cast<guint16>(c.b * 65535.0 + 0.5));
            color->start_index = start;
            color->end_index = end;
            pango_attr_list_insert(list, color);
            // Pango's foreground colour has no alpha of its own, so it travels as a second
            // attribute over the same bytes.
            PangoAttribute* alpha = pango_attr_foreground_alpha_new(static_cast<guint16>(c.a * 65535.0 + 0.5));
            alpha->start_index = start;
            alpha->end_index = end;
            pango_attr_list_insert(list, alpha);
        }
    }
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    pango_layout_set_attributes(layout, list);
    // The layout holds its own reference to the list by now.
    pango_attr_list_unref(list);

    const NSParagraphStyle paragraph = ParagraphOf(runs);
    pango_layout_set_alignment(layout, paragraph.alignment == NSTextAlignmentCenter  ? PANGO_ALIGN_CENTER
                                       : paragraph.alignment == NSTextAlignmentRight ? PANGO_ALIGN_RIGHT
                                                                                     : PANGO_ALIGN_LEFT);
    // Pango measures in 1/1024 of a unit: a width of 100.5 becomes 102912. For a width of 0 or
    // less, -1 tells Pango there is no limit.
    const int pangoWidth = width > 0.0 ? static_cast<int>(width * PANGO_SCALE) : -1;
    if (mode == TextLayoutMode::Wrapped) {
        pango_layout_set_width(layout, pangoWidth);
        // Word wrap still breaks inside a word that is too wide for a line by itself.
        pango_layout_set_wrap(
            layout, paragraph.lineBreakMode == NSLineBreakByCharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
        // Pango heeds the height only while ellipsizing is on, so the two are set together.
        if (truncateLast && height > 0.0) {
            pango_layout_set_height(layout, static_cast<int>(height * PANGO_SCALE));
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        }
    } else {
        // The truncating styles get their ellipsis whatever truncateLast says; the others, the
        // wrapping ones included, get one at the end only when it is set.
        switch (paragraph.lineBreakMode) {
            case NSLineBreakByTruncatingHead: pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_START); break;
            case NSLineBreakByTruncatingMiddle: pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_MIDDLE); break;
            case NSLineBreakByTruncatingTail: pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END); break;
            default:
                if (truncateLast) pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
                break;
        }
        // An ellipsized layout keeps each paragraph on one line within its width; a clipped
        // one has no width and is aligned by hand.
        if (pango_layout_get_ellipsize(layout) != PANGO_ELLIPSIZE_NONE) pango_layout_set_width(layout, pangoWidth);
    }
    return layout;
}

// Takes the logical extents, which follow the font's line height rather than the inked shapes, and
// keeps the fractions.
CGSize LogicalSize(PangoLayout* layout) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return CGSizeMake(logical.width / static_cast<double>(PANGO_SCALE),
                      logical.height / static_cast<double>(PANGO_SCALE));
}

}  // namespace

TextLayoutMode ModeForRuns(const std::vector<NSAttributedString::SRun>& runs) {
    const NSLineBreakMode mode = ParagraphOf(runs).lineBreakMode;
    return mode == NSLineBreakByWordWrapping || mode == NSLineBreakByCharWrapping ? TextLayoutMode::Wrapped
                                                                                  : TextLayoutMode::SingleLine;
}

CGSize MeasureText(const std::vector<NSAttributedString::SRun>& runs, double width, double height, TextLayoutMode mode,
                   bool truncateLast) {
    // Colours are left out, since they do not change the size.
    PangoLayout* layout = BuildLayout(MeasuringContext(), runs, width, height, mode, truncateLast, false);
    const CGSize size = LogicalSize(layout);
    g_object_unref(layout);
    return size;
}

void DrawText(const std::vector<NSAttributedString::SRun>& runs, CGRect rect, TextLayoutMode mode, bool truncateLast,
              bool clip) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    // The check for empty runs also guards the uses of runs[0] below.
    if (c == nullptr || runs.empty()) return;
    cairo_t* cr = c->cairo();
    bool oneColor = true;
    // With one colour throughout, the layout carries no colour attributes and the source colour
    // set below paints it all.
    for (const NSAttributedString::SRun& run : runs) oneColor = oneColor && SameColor(ColorOf(run), ColorOf(runs[0]));

    cairo_save(cr);
    // Cairo's save and restore do not cover the path: one left over from earlier drawing would
    // join the clip rectangle.
    cairo_new_path(cr);
    if (clip) {
        cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        cairo_clip(cr);
    }
    PangoContext* context = CreateDrawingContext(cr);
    PangoLayout* layout = BuildLayout(context, runs, rect.size.width, rect.size.height, mode, truncateLast, !oneColor);
    double x = rect.origin.x;
    // A layout without a width cannot align itself within the rectangle, so its start is shifted.
    // Text 60 wide in a rectangle of 100 leaves 40 spare: centred it moves by 20, right-aligned by
    // 40. Text 140 wide gives -40, so centred it overhangs both sides by 20 and right-aligned it
    // keeps its end at the right edge.
    if (pango_layout_get_width(layout) < 0 && rect.size.width > 0.0) {
        const double spare = rect.size.width - LogicalSize(layout).width;
        const NSTextAlignment alignment = ParagraphOf(runs).alignment;
        x += alignment == NSTextAlignmentCenter ? spare / 2.0 : alignment == NSTextAlignmentRight ? spare : 0.0;
    }
    const CGColor color = ColorOf(runs[0]);
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a * c->state().alpha);
    // Pango puts the layout's top left corner at the current point, not its baseline.
    cairo_move_to(cr, x, rect.origin.y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    g_object_unref(context);
    // Clears the point set by the move above, which the restore would leave in place.
    cairo_new_path(cr);
    cairo_restore(cr);
}

}  // namespace platform
