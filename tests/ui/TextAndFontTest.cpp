// Fonts through the project's font configuration and text drawing and measuring in a paragraph
// style.
#include <pango/pangocairo.h>

#include <algorithm>
#include <string>

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIFontSystem.h"
#include "platform/uikit/UIGraphics.h"
#include "tests/ui/UiTestSupport.h"

namespace {

// Checks UIFont, NSStringDrawing and NSAttributedString against what pango loads, against the line
// height of Arial 12 and against the pixels of rendered images. InstalledFamily turns a font into
// a short description of the installed face, and Attributes builds the text attributes that the
// measuring and the drawing tests share. DrawText renders into a temporary image context and
// InkColumns reduces the picture to its first and last inked column, so alignment and clipping
// become comparisons of two integers. A context has to be begun before anything is drawn, and its
// image fetched before it is ended.
class TextTest : public uitest::UiTest {};

// The installed family that pango picks for a font.
std::string InstalledFamily(const UIFontPtr& font) {
    // The load returns a new reference, or null when no font matches; the reference is dropped
    // below once the description has been read.
    PangoFont* loaded =
        pango_font_map_load_font(platform::SharedFontMap(), platform::MeasuringContext(), font->description());
    if (loaded == nullptr) return "";
    PangoFontDescription* d = pango_font_describe(loaded);
    // The family pointer belongs to the description, so it is copied into a string before the
    // description is freed.
    std::string family = pango_font_description_get_family(d);
    const int weight = pango_font_description_get_weight(d);
    // Pango orders its stretch values from narrow to wide, so everything below normal counts as
    // condensed.
    const bool condensed = pango_font_description_get_stretch(d) < PANGO_STRETCH_NORMAL;
    pango_font_description_free(d);
    g_object_unref(loaded);
    // Family "DejaVu Sans" with a condensed stretch and weight 400 becomes "DejaVu Sans condensed
    // 400"; at normal stretch one space stands in place of the word.
    return family + (condensed ? " condensed " : " ") + std::to_string(weight);
}

TEST_F(TextTest, StyleFamiliesMapToTheInstalledFonts) {
    struct Case {
        UIFontPtr font;
        const char* installed;
    };
    // The numbers are weights of the face that was loaded, not of the one asked for: the medium
    // system font is expected to land on the 600 face, the same one that the Semibold name gives.
    const Case cases[] = {
        {UIFont::fontWithName("Arial", 12), "Liberation Sans 400"},
        {UIFont::fontWithName("Arial-Bold", 12), "Liberation Sans 700"},
        {UIFont::fontWithName("Helvetica", 12), "Liberation Sans 400"},
        {UIFont::fontWithName("Verdana", 11), "DejaVu Sans 400"},
        {UIFont::fontWithName("Tahoma", 9), "DejaVu Sans condensed 400"},
        {UIFont::fontWithName("Open Sans Semibold", 13), "Open Sans 600"},
        {UIFont::systemFontOfSize(11, UIFontWeightMedium), "Open Sans 600"},
        {UIFont::systemFontOfSize(11), "Open Sans 400"},
        {UIFont::boldSystemFontOfSize(11), "Open Sans 700"},
    };
    for (const Case& c : cases) {
        // A missing font ends the test here, before the next line would call a method through a
        // null pointer.
        ASSERT_TRUE(c.font);
        SCOPED_TRACE(c.font->fontName());
        EXPECT_EQ(InstalledFamily(c.font), c.installed);
    }
}

TEST_F(TextTest, FamiliesListFacesThatTheStylesCanClassify) {
    const auto families = UIFont::familyNames();
    for (const char* f : {"Arial", "Helvetica", "Verdana", "Tahoma", "Open Sans", "Open Sans Semibold"}) {
        EXPECT_NE(std::find(families.begin(), families.end(), f), families.end()) << f;
    }
    const auto arial = UIFont::fontNamesForFamilyName("Arial");
    // The exact count matters to the check below: with four faces and one of them plain, the other
    // three must carry Bold or Italic in their names.
    ASSERT_EQ(arial.size(), 4u);
    EXPECT_EQ(std::count_if(arial.begin(), arial.end(),
                            [](const std::string& n) {
                                // A face is plain when its name holds neither word, so exactly one
                                // name may pass both searches.
                                return n.find("Bold") == std::string::npos && n.find("Italic") == std::string::npos;
                            }),
              1);
    // An unknown family yields an empty list and a null font rather than a substitute, so a caller
    // can tell that the name did not resolve.
    EXPECT_TRUE(UIFont::fontNamesForFamilyName("SF UI Display Med").empty());
    EXPECT_EQ(UIFont::fontWithName("SF UI Display Med", 11), nullptr);

    const UIFontPtr font = UIFont::fontWithName("Arial", 20);
    EXPECT_DOUBLE_EQ(font->pointSize(), 20.0);
    EXPECT_GT(font->lineHeight(), 20.0);
    EXPECT_LT(font->lineHeight(), 26.0);
    // The descender is subtracted because it is negative, lying below the baseline; the two
    // distances together make up the line height to within one point.
    EXPECT_NEAR(font->ascender() - font->descender(), font->lineHeight(), 1.0);
    // Heights must scale exactly with the size. Rounding each one to whole points, say 23 at size
    // 20 and 12 at size 10, would give 24 against 23 and fail.
    EXPECT_DOUBLE_EQ(font->fontWithSize(10)->lineHeight() * 2, font->lineHeight());
}

// Font and colour are fixed and just the paragraph style varies. The expected line heights in the
// measuring test are taken from Arial 12 too, so a change of font here has to be made there as
// well.
NSStringAttributes Attributes(NSLineBreakMode mode, NSTextAlignment alignment = NSTextAlignmentLeft) {
    auto paragraph = std::make_shared<NSParagraphStyle>();
    paragraph->lineBreakMode = mode;
    paragraph->alignment = alignment;
    return NSStringAttributes{UIFont::fontWithName("Arial", 12), UIColor::blackColor(), paragraph};
}

TEST_F(TextTest, TextMeasuresTheSameEveryTimeAndWrapsOrTruncatesInANarrowBox) {
    const std::string text = "Filter cutoff and resonance";
    const NSStringAttributes wrap = Attributes(NSLineBreakByWordWrapping);
    // A box of 1000 points is far wider than the text, so nothing wraps and this becomes the
    // one-line reference for the later checks.
    const CGRect first = NSStringDrawing::boundingRectWithSize(text, CGSizeMake(1000, 1000),
                                                               NSStringDrawingUsesLineFragmentOrigin, wrap);
    const CGRect second = NSStringDrawing::boundingRectWithSize(text, CGSizeMake(1000, 1000),
                                                                NSStringDrawingUsesLineFragmentOrigin, wrap);
    EXPECT_EQ(first.size.width, second.size.width);
    EXPECT_EQ(first.size.height, second.size.height);
    const double line = UIFont::fontWithName("Arial", 12)->lineHeight();
    EXPECT_NEAR(first.size.height, line, 0.5);

    // Wrapped in 60 points: several lines.
    const CGRect narrow =
        NSStringDrawing::boundingRectWithSize(text, CGSizeMake(60, 1000), NSStringDrawingUsesLineFragmentOrigin, wrap);
    EXPECT_LE(narrow.size.width, 60.0);
    // More than twice the line height means that at least three lines were laid out.
    EXPECT_GT(narrow.size.height, 2 * line);
    // Truncated in 60 points: one line no wider than the box.
    const CGRect cut = NSStringDrawing::boundingRectWithSize(
        text, CGSizeMake(60, 1000), NSStringDrawingUsesLineFragmentOrigin, Attributes(NSLineBreakByTruncatingTail));
    // The box is 1000 points high, so the single line comes from the truncating mode and not from
    // a lack of room.
    EXPECT_LE(cut.size.width, 60.0);
    EXPECT_NEAR(cut.size.height, line, 0.5);
    // Word-wrapped but limited to the height of one line, with the last line truncated.
    const CGRect limited = NSStringDrawing::boundingRectWithSize(
        text, CGSizeMake(60, line), NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingTruncatesLastVisibleLine,
        wrap);
    EXPECT_NEAR(limited.size.height, line, 0.5);
    // Without line fragments the text is measured on one line.
    EXPECT_EQ(NSStringDrawing::boundingRectWithSize(text, CGSizeMake(60, 1000), 0, wrap).size.width, first.size.width);
}

// The columns of a rendered text that hold ink.
std::pair<int, int> InkColumns(const CGImageRef& image) {
    // Both stay at -1 for a blank picture, which then fails the lower bounds that the callers put
    // on the first column.
    int first = -1, last = -1;
    for (int x = 0; x < image->width(); ++x) {
        for (int y = 0; y < image->height(); ++y) {
            // Any alpha above zero counts, so the faint antialiased edges of a glyph are ink too.
            if (image->pixelAt(x, y).a > 0) {
                if (first < 0) first = x;
                last = x;
                // One inked pixel settles the column; the break leaves the inner loop and the scan
                // goes on with the next x.
                break;
            }
        }
    }
    return {first, last};
}

CGImageRef DrawText(const std::string& text, const NSStringAttributes& attributes, CGRect rect, CGSize size) {
    // The context is not opaque, so untouched pixels keep alpha 0, and scale 1.0 makes one pixel
    // equal one point, which lets columns be compared with rectangle coordinates.
    UIGraphicsBeginImageContextWithOptions(size, false, 1.0);
    NSStringDrawing::drawInRect(text, rect, attributes);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image->CGImage();
}

TEST_F(TextTest, DrawnTextIsAlignedAndStaysInsideItsRectangle) {
    const CGSize canvas = CGSizeMake(200, 30);
    const auto left = InkColumns(DrawText("Hi", Attributes(NSLineBreakByClipping), CGRectMake(20, 5, 160, 20), canvas));
    const auto centre = InkColumns(
        DrawText("Hi", Attributes(NSLineBreakByClipping, NSTextAlignmentCenter), CGRectMake(20, 5, 160, 20), canvas));
    const auto right = InkColumns(
        DrawText("Hi", Attributes(NSLineBreakByClipping, NSTextAlignmentRight), CGRectMake(20, 5, 160, 20), canvas));
    EXPECT_GE(left.first, 20);
    EXPECT_LT(left.first, 25);
    // The rectangle runs from 20 to 180, so its middle is 20 + 160 / 2 = 100; the tolerance takes
    // up the blank margins of the glyphs.
    EXPECT_NEAR((centre.first + centre.second) / 2.0, 100.0, 2.0);
    EXPECT_LE(right.second, 180);
    EXPECT_GT(right.second, 175);

    // A long text in a small box: clipped at the edge, or shortened with an ellipsis.
    const std::string longText = "An oscillator's wavetable position";
    for (NSLineBreakMode mode : {NSLineBreakByClipping, NSLineBreakByTruncatingTail, NSLineBreakByWordWrapping}) {
        SCOPED_TRACE(mode);
        const auto ink = InkColumns(DrawText(longText, Attributes(mode), CGRectMake(10, 5, 50, 15), canvas));
        EXPECT_GE(ink.first, 10);
        // The box ends at 10 + 50 = 60, so column 59 is the last that may hold ink.
        EXPECT_LT(ink.second, 60);
    }
    // The same drawing twice is the same picture.
    const CGImageRef a = DrawText(longText, Attributes(NSLineBreakByTruncatingTail), CGRectMake(10, 5, 80, 15), canvas);
    const CGImageRef b = DrawText(longText, Attributes(NSLineBreakByTruncatingTail), CGRectMake(10, 5, 80, 15), canvas);
    for (int x = 0; x < 200; ++x) {
        for (int y = 0; y < 30; ++y) ASSERT_EQ(a->pixelAt(x, y), b->pixelAt(x, y));
    }
}

TEST_F(TextTest, AttributedTextDrawsEachRunInItsOwnColour) {
    NSAttributedString text("RRRR",
                            NSStringAttributes{UIFont::fontWithName("Arial-Bold", 20), UIColor::redColor(), nullptr});
    text.append("BBBB", NSStringAttributes{UIFont::fontWithName("Arial-Bold", 20), UIColor::blueColor(), nullptr});
    EXPECT_EQ(text.string(), "RRRRBBBB");
    const CGSize size = text.size();
    EXPECT_GT(size.width, 60);
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(200, 40), false, 1.0);
    text.drawInRect(CGRectMake(0, 0, 200, 40));
    auto image = UIGraphicsGetImageFromCurrentImageContext()->CGImage();
    UIGraphicsEndImageContext();
    int red = 0, blue = 0;
    for (int x = 0; x < 200; ++x) {
        for (int y = 0; y < 40; ++y) {
            const CGPixel p = image->pixelAt(x, y);
            // Just opaque, pure colours count, which leaves out blended edges and the empty
            // background. Each variable ends as the rightmost column of its colour, and 0 means
            // that none was found.
            if (p.a == 255 && p.r == 255 && p.b == 0) red = std::max(red, x);
            if (p.a == 255 && p.b == 255 && p.r == 0) blue = std::max(blue, x);
        }
    }
    EXPECT_GT(red, 0);
    // If both runs took one colour, the other variable would stay 0 and one of these two checks
    // would fail.
    EXPECT_GT(blue, red);
}

}  // namespace
