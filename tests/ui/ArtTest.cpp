// The generated art: every strip of the manifest is installed at both scales with the height
// of its frames, knobs turn through their sweep, and the manifest refuses what it cannot draw.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/uikit/UIImage.h"
#include "support/TestPaths.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "tools/gen/art/CArtManifest.h"

namespace {

// Compares the generated pictures with the manifest that describes them, and checks how the parser
// and the generator program treat good and bad manifest text. The fixture loads the real manifest
// before each test, and three of the tests walk its strips to learn which files to open, how large
// they are or which captions they carry. A strip is one picture with its frames stacked downwards,
// so frame n begins n frame heights below the top. The installed pictures have to match this
// manifest, or sizes, names and captions disagree.
const std::string kManifest = testpaths::TestsSourceDir() + "/../tools/gen/art/manifest.txt";

class ArtTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        std::string error;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a
        // manifest that failed to load; the loader's own message is printed.
        ASSERT_TRUE(manifest.Load(kManifest, error)) << error;
    }
    CArtManifest manifest;
};

TEST_F(ArtTest, EveryStripIsInstalledAtBothScalesWithItsFramesHeight) {
    // Without this check an empty manifest would pass, because the loop below would have nothing
    // to compare.
    ASSERT_FALSE(manifest.Strips().empty());
    const std::string folder = UIImage::imageFolder();
    for (const SArtStrip& s : manifest.Strips()) {
        SCOPED_TRACE(s.name);
        for (int scale : {1, 2}) {
            CGImageRef image = CGImageCreateWithPNGFile(folder + "/" + s.name + (scale == 2 ? "@2x.png" : ".png"));
            ASSERT_TRUE(image);
            EXPECT_EQ(image->width(), s.width * scale);
            // Width holds one frame and height holds the whole stack: 128 frames of 42 points make
            // a picture 128 * 42 * 2 = 10752 pixels high at scale 2.
            EXPECT_EQ(image->height(), s.frames * s.height * scale);
        }
    }
}

TEST_F(ArtTest, TheStripsTheSkinsAndControlsNameAreThereWithTheirFrameCounts) {
    struct Case {
        const char* name;
        int frames;
    };
    const Case cases[] = {
        {"2_knob_big", 128},     {"knob_big", 128},  {"knob_small", 128},  {"white303_32", 127}, {"2_white303_48", 127},
        {"wheel_vertical", 128}, {"keyc", 4},        {"keyc#", 4},         {"keyb", 4},          {"star", 2},
        {"locked", 2},           {"btn_arp_rec", 3}, {"2_slider_knob", 1}, {"2_vumeter", 13},    {"2_bg_au1", 1},
        {"leftarrow", 2},        {"knob_shadow", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A name missing from the manifest matches no strip, so the frame count is never compared;
        // this flag turns that silence into a failure.
        bool found = false;
        for (const SArtStrip& s : manifest.Strips()) {
            if (s.name == c.name) {
                found = true;
                EXPECT_EQ(s.frames, c.frames);
            }
        }
        EXPECT_TRUE(found);
    }
}

// The icons stand on the dark blue panels and on the metallic skins' light grey ones: every frame
// holds pale ink and a dark edge, opaque both, at both scales.
TEST_F(ArtTest, IconsHoldPaleInkAndADarkEdgeSoThatTheyReadOnLightAndDarkPanels) {
    const std::string folder = UIImage::imageFolder();
    for (const char* name : {"search", "erase", "settings", "star", "locked", "remove", "leftarrow", "move_up"}) {
        SCOPED_TRACE(name);
        for (const char* suffix : {".png", "@2x.png"}) {
            CGImageRef strip = CGImageCreateWithPNGFile(folder + "/" + name + suffix);
            ASSERT_TRUE(strip);
            int pale = 0, dark = 0;
            for (int y = 0; y < strip->height(); ++y) {
                for (int x = 0; x < strip->width(); ++x) {
                    const CGPixel p = strip->pixelAt(x, y);
                    // Nearly transparent pixels and soft edges are left out, so both kinds of ink
                    // have to be mostly opaque to count.
                    if (p.a < 160) continue;
                    // Integer brightness with the usual red, green and blue weights, which add up
                    // to 1000: a grey of 200 stays 200. Values from 70 to 170 count as neither
                    // pale nor dark.
                    const int v = (p.r * 299 + p.g * 587 + p.b * 114) / 1000;
                    pale += v > 170 ? 1 : 0;
                    dark += v < 70 ? 1 : 0;
                }
            }
            // The counts run over the whole strip, its frames together, and at least five pixels
            // of each kind are needed, so a stray pixel or two does not pass for an icon.
            EXPECT_GT(pale, 4) << suffix;
            EXPECT_GT(dark, 4) << suffix;
        }
    }
}

// The angle of the brightest ink of a knob frame around its centre, in degrees 0 to 360.
double PointerAngle(const CGImageRef& strip, int frame, int size) {
    const double c = size / 2.0;
    // Starting below zero lets the first sample win even when it is black. Later samples must be
    // strictly brighter, so among equals the smallest angle is kept.
    double best = -1, angle = 0;
    for (double a = 0; a < 360; a += 2) {
        // The samples lie on one circle inside the knob, 0.22 * 84 = 18.48 pixels from the centre
        // for an 84 pixel frame. The pointer has to cross that circle to be found.
        const double r = size * 0.22;
        const int x = static_cast<int>(c + r * std::cos(a * M_PI / 180));
        // Picture rows grow downwards, so angles run clockwise from the right: 90 is down and 270
        // is up. The frame offset is added last; frame 127 of 84 pixel frames starts at row 10668.
        const int y = static_cast<int>(c + r * std::sin(a * M_PI / 180)) + frame * size;
        const CGPixel p = strip->pixelAt(x, y);
        const double v = p.r + p.g + p.b;
        if (v > best) {
            best = v;
            angle = a;
        }
    }
    return angle;
}

TEST_F(ArtTest, KnobPointerTurnsFrom130To410Degrees) {
    CGImageRef knob = CGImageCreateWithPNGFile(UIImage::imageFolder() + "/2_knob_big@2x.png");
    ASSERT_TRUE(knob);
    // Frame size in pixels of the 2x picture. It has to follow the strip's size in the manifest,
    // since the frame offset is computed from it.
    const int size = 84;
    EXPECT_NEAR(PointerAngle(knob, 0, size), 130, 6);
    // The sweep ends at 410 degrees, which PointerAngle reports as 410 - 360 = 50. Frame 63 lies
    // at 130 + 280 * 63 / 127, about 269, hence 270 below; the tolerance of 6 also covers the 2
    // degree sampling step.
    EXPECT_NEAR(PointerAngle(knob, 127, size), 50, 6);
    // Halfway through the strip the pointer is straight up.
    EXPECT_NEAR(PointerAngle(knob, 63, size), 270, 6);
}

TEST_F(ArtTest, GeneratorDrawsTheSameBytesEveryRunAndRefusesAnUnknownKind) {
    testsupport::TempFolder folder;
    testsupport::WriteTextFile(folder.File("manifest.txt"),
                               "knob 5 32 32 knob\nbutton 2 40 20 button \"GO ON\"\nkey 4 15 60 key-white\n");
    // Two separate runs into two folders, so anything that varies between processes, such as a
    // time or an unseeded random number, would show up as differing bytes.
    for (const char* out : {"a", "b"}) {
        const std::string command = std::string("'") + testpaths::GenArtExecutable() + "' '" +
                                    folder.File("manifest.txt") + "' '" + folder.File(out) + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    for (const char* name : {"knob.png", "knob@2x.png", "button.png", "button@2x.png", "key@2x.png"}) {
        const std::string a = testsupport::ReadTextFile(folder.File(std::string("a/") + name));
        // Two empty texts would compare equal, so the first is required to have content before the
        // comparison means anything.
        EXPECT_FALSE(a.empty()) << name;
        EXPECT_EQ(a, testsupport::ReadTextFile(folder.File(std::string("b/") + name))) << name;
    }
    testsupport::WriteTextFile(folder.File("bad.txt"), "knob 5 32 32 knob\nthing 1 8 8 teapot\n");
    // The error stream goes to a file because std::system hands back a status and not the text the
    // program prints.
    const std::string bad = std::string("'") + testpaths::GenArtExecutable() + "' '" + folder.File("bad.txt") + "' '" +
                            folder.File("c") + "' 2>'" + folder.File("err.txt") + "'";
    EXPECT_NE(std::system(bad.c_str()), 0);
    EXPECT_NE(testsupport::ReadTextFile(folder.File("err.txt")).find("line 2: unknown kind \"teapot\""),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder.File("c/knob.png")));
}

TEST_F(ArtTest, ManifestRefusesMalformedLinesWithTheirNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"a 2 10 10 knob\nb x 10 10 knob\n", "line 2: frames must be 1 to 1024"},
        {"a 2 10\n", "line 1: expected: name frames width height kind [caption]"},
        {"a 2 0 10 knob\n", "line 1: width and height must be 1 to 4096 points"},
        {"# c\na 128 43 165 wheel\n", "line 2: the 2x picture would be larger than 32767 pixels"},
        {"a 2 10 10 button \"OK\nb", "line 1: a quote is not closed"},
        {"a 2 10 10 knob\na 2 10 10 knob\n", "line 2: \"a\" is listed twice"},
        {"label 1 1 5 5 A\n", "line 1: a label comes after the strip it is painted on"},
        {"p 1 40 20 panel-metal\nlabel 30 1 20 10 A\n", "line 2: the label reaches past the frame of \"p\""},
        {"p 1 40 20 panel-metal\nlabel 1 1 0 10 A\n", "line 2: a label needs a position, a size and a text"},
        {"p 1 40 20 panel-metal\nlabel 1 1 10\n", "line 2: expected: label x y width height text"},
    };
    for (const Case& c : cases) {
        // A fresh manifest per case keeps strips of an earlier case out of the next one; several
        // cases reuse the name "a", which would otherwise risk the duplicate error.
        CArtManifest m;
        std::string error;
        EXPECT_FALSE(m.Parse(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    CArtManifest ok;
    std::string error;
    // A label row belongs to the strip above it and may be indented. Quotes keep a caption with a
    // space in one piece, and the label's numbers are read as x, y, width, height.
    ASSERT_TRUE(
        ok.Parse("b 2 61 28 button \"LFO 1\"\np 1 40 20 panel-metal\n  label 2 3 30 12 \"Key Track\"\n", error));
    EXPECT_EQ(ok.Strips()[0].caption, "LFO 1");
    ASSERT_EQ(ok.Strips().size(), 2u);
    ASSERT_EQ(ok.Strips()[1].labels.size(), 1u);
    EXPECT_EQ(ok.Strips()[1].labels[0].text, "Key Track");
    EXPECT_EQ(ok.Strips()[1].labels[0].width, 30);
}

// The metallic app editor's panels carry their controls' captions in their art: each label's
// rectangle holds the caption's pale ink, which the bare panel around it has not.
TEST_F(ArtTest, PanelsWhoseSkinLeavesTheCaptionsToTheArtShowThem) {
    int panels = 0;
    for (const SArtStrip& strip : manifest.Strips()) {
        if (strip.labels.empty()) continue;
        ++panels;
        // The 1x picture is used because there one point is one pixel, so the label's rectangle
        // indexes pixels directly.
        CGImageRef picture = CGImageCreateWithPNGFile(UIImage::imageFolder() + "/" + strip.name + ".png");
        ASSERT_TRUE(picture) << strip.name;
        for (const SArtLabel& l : strip.labels) {
            int pale = 0;
            for (int y = l.y; y < l.y + l.height; ++y)
                for (int x = l.x; x < l.x + l.width; ++x) {
                    const CGPixel p = picture->pixelAt(x, y);
                    pale += p.r > 200 && p.g > 200 && p.b > 190 ? 1 : 0;
                }
            // The demand grows with the text: "Key Track" has 9 characters and would need more
            // than 36 pale pixels, so a caption that is cut short is likely to fall below it.
            EXPECT_GT(pale, 4 * static_cast<int>(l.text.size())) << strip.name << ": " << l.text;
        }
    }
    // Strips without labels are skipped above, so a manifest that lost its labels would pass
    // without this count. Adding or removing a labelled panel means changing the number.
    EXPECT_EQ(panels, 5) << "the oscillator, filter, envelope, LFO and arpeggiator panels";
}

}  // namespace
