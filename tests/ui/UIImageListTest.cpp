// Image strips: a picture cut top to bottom into frames at its scale, the @2x lookup of single
// files (at the scale of the thread's scope while one lives), scaled copies, and a selected frame
// outside the strip.
#include <string>
#include <thread>

#include "support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/framework/UIImageList.h"

namespace {

class UIImageListTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        UIImage::clearCache();
        UIImage::setImageFolder(m_Folder.Path());
    }
    // A picture of w by h pixels whose row y has the red value y % 256.
    void WriteRows(const std::string& name, int w, int h) {
        auto c = CGBitmapContextCreate(CGSizeMake(w, h), 1.0);
        for (int y = 0; y < h; ++y) {
            CGContextSetRGBFillColor(c.get(), (y % 256) / 255.0, 0, 0, 1);
            CGContextFillRect(c.get(), CGRectMake(0, y, w, 1));
        }
        ASSERT_TRUE(CGImageWritePNGFile(c->target(), m_Folder.File(name)));
    }

    testsupport::TempFolder m_Folder;
};

TEST_F(UIImageListTest, StripsAreCutTopToBottomIntoWholePointFrames) {
    WriteRows("knob.png", 100, 3000);
    WriteRows("button@2x.png", 80, 92);
    struct Case {
        const char* name;
        double screen;
        int frames, width, height;
        int frame, firstPixelRow;
    };
    const Case cases[] = {
        {"knob", 1.0, 128, 100, 23, 127, 127 * 23},  // the last 56 points are not used
        {"button", 2.0, 2, 40, 23, 1, 46},           // frame 1 starts 46 pixels down at @2x
        {"button", 2.0, 2, 40, 23, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " frame " + std::to_string(c.frame));
        UIScreen::mainScreen().setScale(c.screen);
        const UIImageListPtr strip = UIImageList::initWithImageName(c.name, true, c.frames);
        ASSERT_EQ(strip->getNumberOfImages(), c.frames);
        EXPECT_EQ(strip->getImageWidth(), c.width);
        EXPECT_EQ(strip->getImageHeight(), c.height);
        EXPECT_EQ(strip->getName(), c.name);
        EXPECT_TRUE(strip->opaque());
        strip->setSelectedIndex(c.frame);
        const UIImagePtr frame = strip->getSelectedImage();
        EXPECT_EQ(frame->size().width, c.width);
        EXPECT_EQ(frame->size().height, c.height);
        EXPECT_EQ(frame->scale(), c.screen);
        EXPECT_EQ(frame->CGImage()->pixelAt(0, 0).r, c.firstPixelRow % 256);
        EXPECT_EQ(frame->CGImage()->pixelAt(0, frame->CGImage()->height() - 1).r,
                  (c.firstPixelRow + static_cast<int>(c.height * c.screen) - 1) % 256);
    }
    EXPECT_EQ(UIImageList::initWithImageName("knob", false, 0)->getNumberOfImages(), 0);
    EXPECT_EQ(UIImageList::initWithImageName("missing", false, 4)->getSelectedImage(), nullptr);
}

TEST_F(UIImageListTest, SingleFilesPreferTheirRetinaFormOnARetinaScreen) {
    WriteRows("panel.png", 10, 20);
    WriteRows("panel@2x.png", 20, 40);
    WriteRows("plain.png", 6, 6);
    struct Case {
        const char* name;
        double screen, scale, width;
    };
    const Case cases[] = {{"panel.png", 2.0, 2.0, 10}, {"panel.png", 1.0, 1.0, 10}, {"plain.png", 2.0, 1.0, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.screen));
        UIScreen::mainScreen().setScale(c.screen);
        const UIImagePtr image = UIImageList::loadImage(c.name);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->scale(), c.scale);
        EXPECT_EQ(image->size().width, c.width);
    }
    EXPECT_EQ(UIImageList::loadImage("absent.png"), nullptr);
    EXPECT_EQ(UIImageList::initWithImageName("absent.png", false)->getNumberOfImages(), 0);
}

// A window of a scale of its own among others in one process (a plug-in's editor in a host's):
// what its calls load takes the scope's scale, nested scopes the innermost, and another thread
// meanwhile the screen's.
TEST_F(UIImageListTest, AScaleScopePicksTheArtOfItsOwnThreadUntilItEnds) {
    WriteRows("panel.png", 10, 20);
    WriteRows("panel@2x.png", 20, 40);
    const auto loaded = [] { return UIImageList::loadImage("panel.png")->scale(); };
    {
        const UIScreen::CScaleScope doubled(2.0);
        EXPECT_EQ(loaded(), 2.0);
        double elsewhere = 0.0;
        std::thread([&] { elsewhere = loaded(); }).join();
        EXPECT_EQ(elsewhere, 1.0) << "another thread takes the screen's scale";
        {
            const UIScreen::CScaleScope single(1.0);
            EXPECT_EQ(loaded(), 1.0);
            const UIScreen::CScaleScope unknown(3.0);
            EXPECT_EQ(loaded(), 1.0) << "a scale of no art leaves the thread's";
        }
        EXPECT_EQ(loaded(), 2.0);
    }
    EXPECT_EQ(loaded(), 1.0);
}

TEST_F(UIImageListTest, ScaledCopyHasEveryFrameAtTheNewSize) {
    WriteRows("knob.png", 40, 80);
    const UIImageListPtr strip = UIImageList::initWithImageName("knob", true, 4);
    const UIImageListPtr small = UIImageList::initWithImageList(*strip, 10, 5);
    ASSERT_EQ(small->getNumberOfImages(), 4);
    EXPECT_EQ(small->getImageWidth(), 10);
    EXPECT_EQ(small->getImageHeight(), 5);
    EXPECT_FALSE(small->opaque());
    EXPECT_EQ(small->getName(), "");
    for (const UIImagePtr& frame : small->images()) {
        EXPECT_EQ(frame->size().width, 10);
        EXPECT_EQ(frame->size().height, 5);
    }
}

// Automation, undo or a preset load can push a control's index outside its strip: a debug build
// stops on it, a release build shows the nearest frame rather than stopping the host.
TEST_F(UIImageListTest, FrameOutsideTheStripIsClampedInRelease) {
    WriteRows("button.png", 10, 20);
    const UIImageListPtr strip = UIImageList::initWithImageName("button", false, 2);
    strip->setSelectedIndex(5);
    EXPECT_EQ(strip->getSelectedIndex(), 5);
    EXPECT_DEBUG_DEATH(EXPECT_EQ(strip->getSelectedImage(), strip->images()[1]), "outside the strip");
    strip->setSelectedIndex(-3);
    EXPECT_DEBUG_DEATH(EXPECT_EQ(strip->getSelectedImage(), strip->images()[0]), "outside the strip");
}

}  // namespace
