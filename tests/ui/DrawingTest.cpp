// The drawing context over cairo and the images drawn with it: arcs, paths, state, clipping,
// cut-outs of images, PNG files, named images with their @2x forms and their cache.
#include <cmath>

#include "platform/coregraphics/CGContext.h"
#include "platform/coregraphics/CGGeometryHelpers.h"
#include "platform/uikit/UIBezierPath.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIImage.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"

namespace {

using uitest::IsColor;

class DrawingTest : public uitest::UiTest {
protected:
    std::unique_ptr<CGContext> Canvas(double w, double h, double scale = 1.0) {
        auto c = CGBitmapContextCreate(CGSizeMake(w, h), scale);
        CGContextSetRGBFillColor(c.get(), 1, 1, 1, 1);
        CGContextFillRect(c.get(), CGRectMake(0, 0, w, h));
        return c;
    }
};

double Radians(double degrees) { return degrees * M_PI / 180.0; }

TEST_F(DrawingTest, ArcFrom130To410DegreesTurnsClockwiseOnTheScreen) {
    // The knob's sweep: from lower left over the top to lower right; the bottom stays empty.
    for (int clockwise : {0, 1}) {
        SCOPED_TRACE(clockwise);
        auto c = Canvas(100, 100);
        CGContextSetRGBStrokeColor(c.get(), 0, 0, 0, 1);
        CGContextSetLineWidth(c.get(), 6);
        CGContextBeginPath(c.get());
        CGContextAddArc(c.get(), 50, 50, 40, Radians(130), Radians(410), clockwise);
        CGContextStrokePath(c.get());
        const CGImageRef& image = c->target();
        const bool top = IsColor(image->pixelAt(50, 10), 0, 0, 0);
        const bool left = IsColor(image->pixelAt(10, 50), 0, 0, 0);
        const bool bottom = IsColor(image->pixelAt(50, 90), 0, 0, 0);
        // Flag 0 sweeps 280 degrees through the top; flag 1 goes the short way, through the bottom.
        EXPECT_EQ(top, clockwise == 0);
        EXPECT_EQ(left, clockwise == 0);
        EXPECT_EQ(bottom, clockwise == 1);
    }
}

TEST_F(DrawingTest, BezierPathArcClockwiseYesTurnsClockwiseOnTheScreenToo) {
    for (bool clockwise : {true, false}) {
        SCOPED_TRACE(clockwise);
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(100, 100), false, 1.0);
        auto path = UIBezierPath::bezierPath();
        path->addArcWithCenter(CGPointMake(50, 50), 40, Radians(130), Radians(410), clockwise);
        path->setLineWidth(6);
        UIColor::blackColor()->setStroke();
        path->stroke();
        CGImageRef image = UIGraphicsGetImageFromCurrentImageContext()->CGImage();
        UIGraphicsEndImageContext();
        EXPECT_EQ(image->pixelAt(50, 10).a == 255, clockwise);
        EXPECT_EQ(image->pixelAt(50, 90).a == 255, !clockwise);
    }
}

TEST_F(DrawingTest, StateSaveRestoreAntialiasingAndClipping) {
    auto c = Canvas(40, 40);
    CGContextSaveGState(c.get());
    CGContextSetRGBFillColor(c.get(), 1, 0, 0, 1);
    CGContextClipToRect(c.get(), CGRectMake(0, 0, 20, 40));
    CGContextFillRect(c.get(), CGRectMake(0, 0, 40, 40));
    CGContextRestoreGState(c.get());
    CGContextFillRect(c.get(), CGRectMake(30, 30, 10, 10));  // white again after the restore
    EXPECT_TRUE(IsColor(c->target()->pixelAt(10, 10), 255, 0, 0));
    EXPECT_TRUE(IsColor(c->target()->pixelAt(25, 10), 255, 255, 255));
    EXPECT_TRUE(IsColor(c->target()->pixelAt(35, 35), 255, 255, 255));

    // A half-pixel edge is blended with antialiasing and hard without it.
    for (bool aa : {true, false}) {
        auto d = Canvas(10, 10);
        CGContextSetShouldAntialias(d.get(), aa);
        CGContextSetRGBFillColor(d.get(), 0, 0, 0, 1);
        CGContextFillRect(d.get(), CGRectMake(0, 0, 4.5, 10));
        const CGPixel edge = d->target()->pixelAt(4, 5);
        EXPECT_EQ(edge.r == 0 || edge.r == 255, !aa) << aa;
    }
}

TEST_F(DrawingTest, RoundedRectanglesEllipsesAndFillStrokeInOnePass) {
    auto c = Canvas(60, 60);
    CGContextSetRGBFillColor(c.get(), 0, 0, 1, 1);
    CGContextSetRGBStrokeColor(c.get(), 1, 0, 0, 1);
    CGContextSetLineWidth(c.get(), 2);
    CGContextBeginPath(c.get());
    CGContextAddRoundedRect(c.get(), CGRectMake(10, 10, 40, 40), 10);
    CGContextDrawPath(c.get(), kCGPathFillStroke);
    EXPECT_TRUE(IsColor(c->target()->pixelAt(30, 30), 0, 0, 255));
    EXPECT_TRUE(IsColor(c->target()->pixelAt(30, 10), 255, 0, 0));
    EXPECT_TRUE(IsColor(c->target()->pixelAt(11, 11), 255, 255, 255));  // the corner is cut
    EXPECT_TRUE(CGContextIsPathEmpty(c.get()));

    auto e = Canvas(60, 40);
    CGContextSetRGBFillColor(e.get(), 0, 0, 0, 1);
    CGContextFillEllipseInRect(e.get(), CGRectMake(0, 0, 60, 40));
    EXPECT_TRUE(IsColor(e->target()->pixelAt(30, 20), 0, 0, 0));
    EXPECT_TRUE(IsColor(e->target()->pixelAt(2, 2), 255, 255, 255));
}

TEST_F(DrawingTest, CutOutOfAnImageAndPngFilesKeepThePixels) {
    auto c = Canvas(4, 8);
    CGContextSetRGBFillColor(c.get(), 0, 1, 0, 0.5);
    CGContextClearRect(c.get(), CGRectMake(0, 4, 4, 4));
    CGContextFillRect(c.get(), CGRectMake(0, 4, 4, 4));
    CGImageRef lower = CGImageCreateWithImageInRect(c->target(), CGRectMake(0, 4, 4, 4));
    ASSERT_TRUE(lower);
    EXPECT_EQ(CGImageGetWidth(lower), 4u);
    EXPECT_EQ(CGImageGetHeight(lower), 4u);
    EXPECT_EQ(lower->pixelAt(0, 0).a, 128);
    EXPECT_EQ(lower->pixelAt(0, 0).g, 255);
    EXPECT_EQ(CGImageCreateWithImageInRect(c->target(), CGRectMake(10, 10, 4, 4)), nullptr);
    // Cut to the image where the rectangle runs over.
    EXPECT_EQ(CGImageGetHeight(CGImageCreateWithImageInRect(c->target(), CGRectMake(0, 6, 4, 10))), 2u);

    testsupport::TempFolder folder;
    ASSERT_TRUE(CGImageWritePNGFile(c->target(), folder.File("picture.png")));
    CGImageRef read = CGImageCreateWithPNGFile(folder.File("picture.png"));
    ASSERT_TRUE(read);
    for (int y = 0; y < 8; ++y) EXPECT_EQ(read->pixelAt(1, y), c->target()->pixelAt(1, y));
    EXPECT_EQ(CGImageCreateWithPNGFile(folder.File("missing.png")), nullptr);
    testsupport::WriteTextFile(folder.File("bad.png"), "not a picture");
    EXPECT_EQ(CGImageCreateWithPNGFile(folder.File("bad.png")), nullptr);
    // A named pipe of the name is refused with its reason and left as it was.
    testsupport::SpecialFile pipe(folder.File("pipe.png"), testsupport::eSpecialFile::NamedPipe);
    ASSERT_TRUE(pipe.Made()) << pipe.Reason();
    std::string error;
    EXPECT_FALSE(CGImageWritePNGFile(c->target(), pipe.Path(), &error));
    EXPECT_NE(error.find("a named pipe is there, not a regular file"), std::string::npos) << error;
    EXPECT_TRUE(pipe.StillThere());
    EXPECT_EQ(pipe.Written(), "");
}

// Writes a picture of the size filled with one grey.
void WritePicture(const std::string& path, int w, int h, double grey) {
    auto c = CGBitmapContextCreate(CGSizeMake(w, h), 1.0);
    CGContextSetRGBFillColor(c.get(), grey, grey, grey, 1);
    CGContextFillRect(c.get(), CGRectMake(0, 0, w, h));
    ASSERT_TRUE(CGImageWritePNGFile(c->target(), path));
}

TEST_F(DrawingTest, NamedImagesTakeTheirScaleFormAndAreCached) {
    testsupport::TempFolder folder;
    WritePicture(folder.File("both.png"), 10, 20, 0.0);
    WritePicture(folder.File("both@2x.png"), 20, 40, 1.0);
    WritePicture(folder.File("single.png"), 8, 8, 0.0);
    WritePicture(folder.File("retina@2x.png"), 8, 8, 0.0);
    UIImage::setImageFolder(folder.Path());

    struct Case {
        double screen;
        const char* name;
        double imageScale, width, height;
    };
    const Case cases[] = {
        {1.0, "both", 1.0, 10, 20},
        {2.0, "both.png", 2.0, 10, 20},
        {2.0, "single", 1.0, 8, 8},
        {1.0, "retina.png", 2.0, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.screen));
        UIScreen::mainScreen().setScale(c.screen);
        UIImagePtr image = UIImage::imageNamed(c.name);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->scale(), c.imageScale);
        EXPECT_EQ(image->size().width, c.width);
        EXPECT_EQ(image->size().height, c.height);
        EXPECT_EQ(UIImage::imageNamed(c.name), image);
    }
    EXPECT_EQ(UIImage::imageNamed("missing"), nullptr);
}

TEST_F(DrawingTest, ImageDrawsStretchedIntoItsRectangleWithAlpha) {
    testsupport::TempFolder folder;
    WritePicture(folder.File("black.png"), 2, 2, 0.0);
    UIImagePtr image = UIImage::imageWithContentsOfFile(folder.File("black.png"));
    ASSERT_TRUE(image);
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(40, 20), false, 2.0);
    CGContextSetRGBFillColor(UIGraphicsGetCurrentContext(), 1, 1, 1, 1);
    CGContextFillRect(UIGraphicsGetCurrentContext(), CGRectMake(0, 0, 40, 20));
    image->drawInRect(CGRectMake(0, 0, 20, 20));
    image->drawInRect(CGRectMake(20, 0, 20, 20), kCGBlendModeNormal, 0.5);
    CGImageRef out = UIGraphicsGetImageFromCurrentImageContext()->CGImage();
    UIGraphicsEndImageContext();
    EXPECT_EQ(out->width(), 80);
    EXPECT_TRUE(IsColor(out->pixelAt(38, 38), 0, 0, 0));
    EXPECT_NEAR(out->pixelAt(60, 20).r, 128, 1);
}

}  // namespace
