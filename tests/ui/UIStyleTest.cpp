// Styles: fonts resolved by family and weight name, backgrounds, text with its short form, and
// the value graph that reads one pair per column.
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "tests/ui/UiTestSupport.h"
#include "ui/framework/UIStyle.h"

namespace {

class UIStyleTest : public uitest::UiTest {};

UIStylePtr MakeStyle(const std::string& family, int fontStyle, bool transparent = false, bool frame = false,
                     int radius = 0, float lineWidth = 1.0f) {
    return std::make_shared<UIStyle>(family, fontStyle, 14, 1, lineWidth, UIColor::redColor(), UIColor::blueColor(),
                                     UIColor::whiteColor(), UIColor::blackColor(), UIColor::greenColor(),
                                     UIColor::yellowColor(), radius, transparent, frame, false, 1);
}

using uitest::SamePicture;

TEST_F(UIStyleTest, FontsResolveByFamilyClassAndSystemWeight) {
    struct Case {
        const char* family;
        int style;
        const char* font;
    };
    const Case cases[] = {
        {"Normal Font", 0, "Arial"},
        {"Helvetica", 1, "Helvetica-Bold"},
        {"Helvetica", 3, "Helvetica-BoldOblique"},
        {"Verdana", 2, "Verdana-Italic"},
        {"Tahoma", 2, "Tahoma"},                         // a class the family lacks: its regular face
        {"SF UI Display Med", 2, "SFUIDisplay-Medium"},  // the weight name wins over the style
        {"SF UI Display ExtBd", 0, "SFUIDisplay-Heavy"},
        {"SF UI Display UltrLt", 1, "SFUIDisplay-Ultralight"},
        {"Not A Family", 1, "SFUIDisplay-Bold"},
        {"Not A Family", 3, "SFUIDisplay-RegularItalic"},
        {"Not A Family", 0, "SFUIDisplay-Regular"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.style));
        const UIStylePtr style = MakeStyle(c.family, c.style);
        EXPECT_EQ(style->getFont()->fontName(), c.font);
        EXPECT_EQ(style->getFont()->pointSize(), 14);
    }
    const UIStylePtr arial = MakeStyle("Arial", 0);
    EXPECT_EQ(arial->getFont(3)->fontName(), "Arial-BoldItalic");
    EXPECT_EQ(arial->getFont(2)->fontName(), "Arial-Italic");
}

TEST_F(UIStyleTest, EmptyTextPaintsOnlyTheBackground) {
    const CGImageRef filled =
        uitest::DrawPicture(40, 20, [] { MakeStyle("Arial", 0)->drawText("", CGRectMake(0, 0, 40, 20)); });
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_TRUE(uitest::IsColor(filled->pixelAt(x, y), 255, 0, 0)) << x << "," << y;
    const CGImageRef none =
        uitest::DrawPicture(40, 20, [] { MakeStyle("Arial", 0)->drawText("", CGRectMake(0, 0, 40, 20), true); });
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(none->pixelAt(x, y).a, 0);
    // A framed style with rounded corners: the corner stays clear, the frame is drawn.
    const CGImageRef framed = uitest::DrawPicture(
        40, 20, [] { MakeStyle("Arial", 0, false, true, 6, 2.0f)->drawText("", CGRectMake(0, 0, 40, 20)); });
    EXPECT_EQ(framed->pixelAt(0, 0).a, 0);
    EXPECT_TRUE(uitest::IsColor(framed->pixelAt(20, 1), 0, 0, 255));
    EXPECT_TRUE(uitest::IsColor(framed->pixelAt(20, 10), 255, 0, 0));
}

TEST_F(UIStyleTest, TooWideTextDrawsAsItsShortText) {
    const UIStylePtr style = MakeStyle("Arial", 0);
    const CGRect rect = CGRectMake(0, 0, 60, 20);
    auto picture = [&](const std::string& text, const std::string& shortText) {
        return uitest::DrawPicture(60, 20, [&] { style->drawText(text, shortText, rect, false); });
    };
    const CGImageRef shortOnly = picture("Cut", "");
    EXPECT_TRUE(SamePicture(picture("Cutoff Frequency", "Cut"), shortOnly));
    // A text that fits keeps its full form.
    EXPECT_TRUE(SamePicture(picture("Cutoff", "Cut"), picture("Cutoff", "")));
    EXPECT_FALSE(SamePicture(picture("Cutoff", "Cut"), shortOnly));
}

TEST_F(UIStyleTest, ShadowTextIsACopyOnePointRightAndDown) {
    // White text over a transparent background; the shadow is black.
    auto style = [](bool shadow) {
        return std::make_shared<UIStyle>("Arial", 1, 40, 0, 0.0f, nullptr, nullptr, UIColor::whiteColor(),
                                         UIColor::blackColor(), nullptr, nullptr, 0, true, false, shadow, 1);
    };
    auto picture = [&](bool shadow) {
        return uitest::DrawPicture(80, 48, [&] { style(shadow)->drawText("II", CGRectMake(0, 0, 80, 48)); });
    };
    const CGImageRef plain = picture(false), shadowed = picture(true);
    int shadowPixels = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 80; ++x) {
            auto dark = [](const CGPixel& p) { return p.a > 128 && p.r < 128; };
            ASSERT_FALSE(dark(plain->pixelAt(x, y)));
            // Every shadow pixel that shows lies one point right of and below the text.
            if (dark(shadowed->pixelAt(x, y))) {
                EXPECT_GT(plain->pixelAt(x - 1, y - 1).a, 0) << x << "," << y;
                ++shadowPixels;
            }
        }
    }
    EXPECT_GT(shadowPixels, 10);
}

TEST_F(UIStyleTest, GraphReadsOnePairPerColumnOfItsInsetRectangle) {
    // 100 wide with line width 1: inset 2 on each side leaves 96, so columns 0 to 96: 97 pairs,
    // held in a buffer of exactly that size. The last column alone is at the maximum.
    std::unique_ptr<float[]> data(new float[2 * 97]);
    for (int i = 0; i < 97; ++i) {
        data[2 * i] = 0.0f;
        data[2 * i + 1] = i == 96 ? 1.0f : 0.0f;
    }
    const UIStylePtr style = MakeStyle("Arial", 0, true);
    const CGImageRef graph = uitest::DrawPicture(
        100, 40, [&] { style->drawGraph(data.get(), CGRectMake(0, 0, 100, 40), 0.0f, 1.0f, 0.0f, ""); });
    // Column 96 lies at x = 98 and reaches the top edge of the graph (y = 2); column 95 stays low.
    EXPECT_GT(graph->pixelAt(98, 10).a, 0);
    EXPECT_EQ(graph->pixelAt(90, 10).a, 0);
}

// Where a picture has ink: its first and last column, and the count of runs of inked columns
// (the letters and the groups of touching letters).
struct SInk {
    int first, last, runs;
};
SInk InkColumns(const CGImageRef& picture, const std::function<bool(const CGPixel&)>& ink) {
    SInk found{picture->width(), -1, 0};
    bool previous = false;
    for (int x = 0; x < picture->width(); ++x) {
        bool inked = false;
        for (int y = 0; y < picture->height() && !inked; ++y) inked = ink(picture->pixelAt(x, y));
        if (inked) {
            found.first = std::min(found.first, x);
            found.last = x;
            if (!previous) ++found.runs;
        }
        previous = inked;
    }
    return found;
}

TEST_F(UIStyleTest, ALineALittleWiderThanItsPlaceIsSetSmallerNotCut) {
    // A value of an LFO dropdown in the place the skins give it: white on a transparent ground,
    // set from the left.
    const auto style = std::make_shared<UIStyle>("Verdana", 0, 11, 0, 1.0f, nullptr, nullptr, UIColor::whiteColor(),
                                                 nullptr, nullptr, nullptr, 1, true, false, false, 1);
    auto ink = [](const CGPixel& p) { return p.a > 40; };
    auto picture = [&](const std::string& text, double width) {
        return uitest::DrawPicture(120, 24, [&] { style->drawText(text, CGRectMake(10, 0, width, 24)); });
    };
    const CGImageRef wide = picture("Straight", 100), narrow = picture("Straight", 38);
    const SInk whole = InkColumns(wide, ink), fitted = InkColumns(narrow, ink);
    ASSERT_GT(whole.last - whole.first + 1, 38) << "the line would fit as it is";
    EXPECT_GE(fitted.first, 10);
    EXPECT_LE(fitted.last, 10 + 38 - 1);
    EXPECT_GT(fitted.last - fitted.first + 1, 26) << "set too small to read";
    // Not the whole line cut at the edge of its place: its letters are drawn again, smaller.
    int differing = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 10; x < 48; ++x) differing += ink(wide->pixelAt(x, y)) != ink(narrow->pixelAt(x, y)) ? 1 : 0;
    EXPECT_GT(differing, 20) << "the line is cut";
    // A line that fits keeps its size.
    EXPECT_TRUE(SamePicture(uitest::DrawPicture(120, 24, [&] { style->drawText("x1", CGRectMake(10, 0, 38, 24)); }),
                            uitest::DrawPicture(120, 24, [&] { style->drawText("x1", CGRectMake(10, 0, 100, 24)); })));
}

TEST_F(UIStyleTest, AGraphsCaptionStandsOnAPlateOfTheBoxOverItsCurveAndReads) {
    // A module box: orange, its curve filled white up to the top, its caption white at half
    // strength as the style gives it; the caption must not vanish into the curve's fill.
    const auto style = std::make_shared<UIStyle>("Arial", 0, 14, 1, 1.0f, UIColor::colorWithRed(0.72, 0.5, 0.2, 1.0),
                                                 nullptr, UIColor::whiteColor(), nullptr, UIColor::whiteColor(),
                                                 UIColor::whiteColor(), 3, false, false, false, 1);
    std::vector<float> data(2 * 97, 1.0f);
    for (size_t i = 0; i < data.size(); i += 2) data[i] = 0.0f;
    const CGImageRef box = uitest::DrawPicture(
        100, 40, [&] { style->drawGraph(data.data(), CGRectMake(0, 0, 100, 40), 0.0f, 1.0f, 0.0f, "Filt1"); });
    const CGImageRef bare = uitest::DrawPicture(
        100, 40, [&] { style->drawGraph(data.data(), CGRectMake(0, 0, 100, 40), 0.0f, 1.0f, 0.0f, ""); });
    // Where the caption stands, the curve's white gives way to the box's orange and the letters.
    int orange = 0, letters = 0;
    for (int y = 2; y < 18; ++y) {
        for (int x = 30; x < 70; ++x) {
            const CGPixel p = box->pixelAt(x, y);
            if (!uitest::IsColor(bare->pixelAt(x, y), 255, 255, 255)) continue;
            if (p.r > 150 && p.g < 150 && p.b < 100) ++orange;
            if (p.r > 220 && p.g > 220 && p.b > 220) ++letters;
        }
    }
    EXPECT_GT(orange, 100);
    EXPECT_GT(letters, 10);
}

}  // namespace
