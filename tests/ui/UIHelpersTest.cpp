// The controls' shared toolbox: tap thresholds, menu placement, line splitting, scrollbar
// handles, font lookup in a family, and what the drawing primitives put on the picture.
#include <functional>
#include <string>
#include <vector>

#include "tests/ui/UiTestSupport.h"
#include "ui/framework/UIHelpers.h"

namespace {

class UIHelpersTest : public uitest::UiTest {};

TEST_F(UIHelpersTest, TapThresholdsIncludeTheirLimits) {
    struct Case {
        const char* name;
        double elapsed;
        bool expected;
        std::function<bool(double start)> test;
    };
    const auto doubleClick = [](double start) { return UIHelpers::IsDoubleClick(start); };
    const auto click = [](double start) { return UIHelpers::IsClick(start); };
    const auto dragging = [](double start) { return UIHelpers::IsDragging(start); };
    const Case cases[] = {
        {"double tap at 0.1", 0.1, true, doubleClick},
        {"double tap at 0.5", 0.5, true, doubleClick},
        {"double tap at 0.09", 0.09, false, doubleClick},
        {"double tap at 0.51", 0.51, false, doubleClick},
        {"tap at 0.29", 0.29, true, click},
        {"tap at 0.3", 0.3, false, click},
        {"drag at 0.5", 0.5, true, dragging},
        {"drag at 0.49", 0.49, false, dragging},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock runs from 1 so that now minus the start is the elapsed time exactly.
        platform::MediaClock::shared().setManual(1.0 + c.elapsed);
        EXPECT_EQ(c.test(1.0), c.expected);
    }
    EXPECT_FALSE(UIHelpers::IsDragging(0.0));
    const CGPoint at{10, 10};
    EXPECT_TRUE(UIHelpers::IsLongPress(0.5, at, CGPoint{11.9, 10}));
    EXPECT_FALSE(UIHelpers::IsLongPress(0.5, at, CGPoint{12, 10}));
    EXPECT_FALSE(UIHelpers::IsLongPress(0.49, at, at));
    EXPECT_TRUE(UIHelpers::IsClick(0.29, at, CGPoint{11, 11}));
    EXPECT_FALSE(UIHelpers::IsClick(0.29, at, CGPoint{10, 12}));
}

// Every menu lies 10 points inside the screen's edges, wherever its control stands.
TEST_F(UIHelpersTest, PopupMenusGoBelowAboveOrBesideTheirControl) {
    const CGSize screen{400, 300};
    struct Case {
        const char* name;
        CGRect control;
        CGSize menu;
        CGRect expected;
    };
    const Case cases[] = {
        {"below", {{50, 20}, {60, 20}}, {100, 100}, {{50, 42}, {100, 100}}},
        {"below, right-aligned at the right edge", {{320, 20}, {60, 20}}, {100, 100}, {{280, 42}, {100, 100}}},
        {"widened to the control", {{50, 20}, {150, 20}}, {100, 100}, {{50, 42}, {150, 100}}},
        {"above near the bottom", {{50, 200}, {60, 20}}, {100, 100}, {{50, 98}, {100, 100}}},
        {"beside, at the control's top", {{50, 130}, {60, 20}}, {100, 150}, {{112, 130}, {100, 150}}},
        {"beside, pushed up from the bottom", {{50, 150}, {60, 20}}, {100, 145}, {{112, 145}, {100, 145}}},
        {"beside on the left near the right edge", {{300, 130}, {60, 20}}, {100, 150}, {{198, 130}, {100, 150}}},
        // Room on neither side: the side with more, the menu pushed in over the control.
        {"beside neither, more room on the left", {{120, 100}, {200, 20}}, {150, 250}, {{10, 40}, {200, 250}}},
        {"beside neither, more room on the right", {{80, 100}, {200, 20}}, {150, 250}, {{190, 40}, {200, 250}}},
        {"below, right-aligned past the left edge", {{20, 20}, {60, 20}}, {380, 100}, {{10, 42}, {380, 100}}},
        {"wider than the screen's margins", {{20, 20}, {60, 20}}, {500, 100}, {{10, 42}, {380, 100}}},
        {"a control wider than the screen's margins", {{0, 20}, {400, 20}}, {100, 100}, {{10, 42}, {380, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CGRect r = UIHelpers::getPopupMenuRectForControl(c.control, c.menu, screen);
        EXPECT_TRUE(CGRectEqualToRect(r, c.expected))
            << r.origin.x << "," << r.origin.y << " " << r.size.width << "x" << r.size.height;
    }
    // A sub-menu overlaps its row by the row's height and stays 10 points inside the screen.
    EXPECT_TRUE(CGRectEqualToRect(UIHelpers::getPopupSubMenuRectForMenu({{10, 20}, {100, 30}}, {80, 60}, screen),
                                  CGRectMake(80, 20, 80, 60)));
    EXPECT_TRUE(CGRectEqualToRect(UIHelpers::getPopupSubMenuRectForMenu({{300, 250}, {100, 30}}, {80, 60}, screen),
                                  CGRectMake(310, 230, 80, 60)));
    EXPECT_TRUE(CGRectEqualToRect(UIHelpers::getPopupSubMenuRectForMenu({{5, 2}, {100, 30}}, {80, 60}, screen),
                                  CGRectMake(75, 10, 80, 60)));
}

TEST_F(UIHelpersTest, TextSplitsAtItsWidthAndAtBreaks) {
    const NSStringAttributes attributes{UIFont::fontWithName("Arial", 14), nullptr, nullptr};
    const int twoWords = static_cast<int>(NSStringDrawing::sizeWithAttributes("one two", attributes).width) + 1;
    struct Case {
        const char* text;
        int width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"one two three", twoWords, {"one two", "three"}},
        {"one two three", 1000, {"one two three"}},
        {"a\nb", 1000, {"a", "b"}},
        {"a\r\nb", 1000, {"a", "b"}},
        {"a\\nb", 1000, {"a", "b"}},
        // The first word of a line stays however wide; the last word is measured like the others.
        {"enormous big word", 5, {"enormous", "big", "word"}},
        {"one two\nthree four", twoWords, {"one two", "three", "four"}},
        {"", 100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UIHelpers::SeparateTextIntoLines(c.text, attributes, 20, c.width), c.lines);
    }
}

TEST_F(UIHelpersTest, ScrollbarHandleFollowsThePosition) {
    const CGRect bar{{10, 20}, {12, 102}};
    struct Case {
        int total, visible, position, minimum;
        CGRect expected;
    };
    const Case cases[] = {
        {50, 50, 0, 10, {{11, 21}, {10, 100}}},       // all visible: the whole track
        {400, 100, 0, 10, {{11, 21}, {10, 25}}},      // a quarter visible, at the top
        {400, 100, 300, 10, {{11, 96}, {10, 25}}},    // at the end
        {10000, 100, 0, 10, {{11, 21}, {10, 10}}},    // never below the minimum
        {400, 100, 150, 100, {{11, 21}, {10, 100}}},  // a handle as tall as the track stays put
    };
    for (const Case& c : cases) {
        const CGRect r = UIHelpers::getScrollbarHandle(bar, c.total, c.visible, c.position, c.minimum);
        EXPECT_TRUE(CGRectEqualToRect(r, c.expected))
            << c.total << "/" << c.visible << "@" << c.position << ": " << r.origin.y << " " << r.size.height;
    }
}

TEST_F(UIHelpersTest, FontsAreFoundInTheirFamilyByStyle) {
    const UIFontPtr helvetica = UIFont::fontWithName("Helvetica", 13);
    const char* expected[] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"};
    for (int style = 0; style < 4; ++style) {
        const UIFontPtr f = UIHelpers::FindFont(helvetica, style);
        EXPECT_EQ(f->fontName(), expected[style]);
        EXPECT_EQ(f->pointSize(), 13);
    }
    EXPECT_EQ(UIHelpers::FindFont(helvetica, 7), helvetica);
    const UIFontPtr tahoma = UIFont::fontWithName("Tahoma", 10);
    EXPECT_EQ(UIHelpers::FindFont(tahoma, 2), tahoma);
    EXPECT_EQ(UIHelpers::FindBoldFontFromFont(tahoma)->fontName(), "Tahoma-Bold");
    EXPECT_EQ(UIHelpers::FindBoldFontFromFont(UIFont::systemFontOfSize(10)), nullptr);
}

TEST_F(UIHelpersTest, ValueGraphReadsOnlyTheMaximaOfMinMaxData) {
    // 40 wide: 32 columns in the graph inset by 4; minima at the bottom, maxima at the top.
    std::vector<float> data(64);
    for (size_t i = 0; i < data.size(); i += 2) {
        data[i] = 0.0f;
        data[i + 1] = 1.0f;
    }
    const CGImageRef picture = uitest::DrawPicture(40, 40, [&] {
        UIHelpers::drawGraph(data.data(), CGRectMake(0, 0, 40, 40), 0.0f, 1.0f, 0.0f, nullptr, nullptr, 1,
                             UIColor::redColor(), UIColor::blueColor(), 0, false, false, true);
    });
    // Every column is filled from the axis at the bottom up to the top edge of the graph.
    for (int x = 5; x < 35; ++x) {
        EXPECT_GT(picture->pixelAt(x, 20).a, 0) << x;
        EXPECT_GT(picture->pixelAt(x, 6).a, 0) << x;
    }
    EXPECT_EQ(picture->pixelAt(38, 20).a, 0);
}

TEST_F(UIHelpersTest, SymbolsDrawTheirShapesAndUnknownOnesNothing) {
    const CGImageRef triangle = uitest::DrawPicture(20, 20, [] {
        UIHelpers::drawSymbol(CGRectMake(0, 0, 20, 20), "&|>", UIColor::redColor(), UIColor::redColor(), 1);
    });
    EXPECT_TRUE(uitest::IsColor(triangle->pixelAt(5, 10), 255, 0, 0));
    EXPECT_EQ(triangle->pixelAt(18, 2).a, 0);  // outside the right-pointing triangle
    const CGImageRef chevron = uitest::DrawPicture(20, 20, [] {
        UIHelpers::drawSymbol(CGRectMake(0, 0, 20, 20), "&>", UIColor::redColor(), UIColor::redColor(), 1);
    });
    EXPECT_EQ(chevron->pixelAt(5, 10).a, 0);  // open: the inside stays empty
    const CGImageRef unknown = uitest::DrawPicture(20, 20, [] {
        UIHelpers::drawSymbol(CGRectMake(0, 0, 20, 20), "&x", UIColor::redColor(), UIColor::redColor(), 1);
    });
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(unknown->pixelAt(x, y).a, 0);
}

TEST_F(UIHelpersTest, MarkersSitOnTheirValueAndOnlyOnValuesTheDataHolds) {
    const float data[3] = {0.0f, 0.5f, 1.0f};
    CGRect marker;
    const CGImageRef picture = uitest::DrawPicture(20, 20, [&] {
        marker = UIHelpers::drawShapeAroundPoint(1, data, 3, CGRectMake(4, 0, 10, 20), 0.0f, 1.0f, 3.0f, 0,
                                                 UIColor::redColor(), UIColor::redColor(), 1.0f);
    });
    EXPECT_TRUE(CGRectEqualToRect(marker, CGRectMake(2, 7, 6, 6)));
    EXPECT_TRUE(uitest::IsColor(picture->pixelAt(5, 10), 255, 0, 0));
    EXPECT_TRUE(CGRectIsEmpty(UIHelpers::drawShapeAroundPoint(3, data, 3, CGRectMake(4, 0, 10, 20), 0.0f, 1.0f, 3.0f, 0,
                                                              nullptr, nullptr, 1.0f)));
    EXPECT_TRUE(CGRectIsEmpty(UIHelpers::drawShapeAroundPoint(-1, data, 3, CGRectMake(4, 0, 10, 20), 0.0f, 1.0f, 3.0f,
                                                              0, nullptr, nullptr, 1.0f)));
}

TEST_F(UIHelpersTest, ObliqueGraphShiftsItsSliceByDepth) {
    // Four samples 10 points apart from (10, 40), each a unit value scaled to 20 points; depth
    // shifts the slice 5 points right and 5 up per unit.
    C3DTransform t;
    t.iOriginX = 10;
    t.iOriginY = 40;
    t.fStepX = 10.0f;
    t.fDepthX = 5.0f;
    t.fDepthY = 5.0f;
    t.fSamples = 4.0f;
    t.fScale = 20.0f;
    const float data[8] = {1, 0, 1, 0, 1, 0, 1, 0};
    for (float z : {0.0f, 1.0f}) {
        SCOPED_TRACE(z);
        const CGImageRef picture = uitest::DrawPicture(
            60, 50, [&] { UIHelpers::draw3DGraph(data, t, z, 1, UIColor::redColor(), UIColor::redColor()); });
        const int shift = static_cast<int>(5 * z);
        for (int i = 0; i < 4; ++i) {
            // The vertical line of sample i covers the half pixels either side of its x.
            EXPECT_GT(picture->pixelAt(10 + 10 * i + shift, 30 - shift).a, 0) << i;
            EXPECT_EQ(picture->pixelAt(15 + 10 * i + shift, 30 - shift).a, 0) << i;
        }
        EXPECT_EQ(picture->pixelAt(10 + shift, 45 - shift).a, 0);  // nothing below the base
    }
}

TEST_F(UIHelpersTest, ColoursScaleByIntensityAndAlpha) {
    double r, g, b, a;
    UIHelpers::GetColor(UIColor::colorWithRed(0.8, 0.4, 1.0, 0.5), 0.5f, 0.5f)->getRed(&r, &g, &b, &a);
    EXPECT_DOUBLE_EQ(r, 0.4);
    EXPECT_DOUBLE_EQ(g, 0.2);
    EXPECT_DOUBLE_EQ(b, 0.5);
    EXPECT_DOUBLE_EQ(a, 0.25);
}

}  // namespace
