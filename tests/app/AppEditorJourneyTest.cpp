// The app's editor as a user meets it, in processes of their own: an import from the waveform or
// the scale menu, cancelled or completed, leaves the next tap on the menu and the window's close
// working, and the sound's edits are there at the next start; the default sound's steps show on
// the arpeggiator page; the save menu's export writes the preset where the chooser says.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/coregraphics/CGImage.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"
#include "tests/app/AppProcessSupport.h"

namespace {

using appprocess::RunApp;
using appprocess::SRun;

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// One cycle of a sine, 16-bit mono at 44.1 kHz, 256 frames.
void WriteSineWav(const std::string& path) {
    std::vector<int16_t> samples(256);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(20000.0 * std::sin(2.0 * M_PI * static_cast<double>(i) / 256.0));
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + data);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(44100);
    u32(88200);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(data);
    out.write(reinterpret_cast<const char*>(samples.data()), data);
}

// The value the dump shows on the view of that tag, else -1.
double DumpedValue(const std::string& dump, const std::string& tag) {
    std::smatch m;
    if (!std::regex_search(dump, m, std::regex("\"tag\": \"" + tag + "\", \"value\": ([-0-9.]+)"))) return -1.0;
    return std::stod(m[1]);
}

struct SImportCase {
    const char* name;
    const char* openMenu;  // the tap that opens the control's menu on the blue iPad editor
    const char* import;    // the tap on the menu's import row
    const char* pick;      // the picker's answer: nothing cancels it
};

// The oscillator's waveform menu opens below its graph; the scale menu opens upward from the
// performance strip, its user sub-menu open beside the import row.
const SImportCase kImports[] = {
    {"waveforms cancelled", "tap 64 190", "tap 100 483", "pick"},
    {"waveforms imported", "tap 64 190", "tap 100 483", "pick Sine.wav"},
    {"scales cancelled", "tap 880 540", "tap 845 486", "pick"},
    {"scales imported", "tap 880 540", "tap 845 486", "pick Fifths.scl"},
};

TEST(AppEditorJourneyTest, AfterAnImportTheMenuOpensAgainTheAppQuitsCleanlyAndTheEditIsKept) {
    for (const SImportCase& c : kImports) {
        SCOPED_TRACE(c.name);
        testsupport::TempFolder folder;
        WriteSineWav(folder.File("Sine.wav"));
        WriteText(folder.File("Fifths.scl"), "Fifths\n1\n3/2\n");
        // An edit first (the first oscillator's volume), then the import, then the menu again.
        WriteText(folder.File("import.txt"), std::string("frames 2\ntick 0.5\nset o1vl 0.2\n") + c.openMenu +
                                                 "\ntick 0.3\n" + c.import + "\ntick 0.3\n" + c.pick + "\ntick 0.3\n" +
                                                 c.openMenu + "\ntick 0.3\n" + c.openMenu + "\ntick 0.3\nquit\n");
        const SRun run = RunApp(folder,
                                "--video dummy --audio null --midi none --size 1024x768 --seconds 60 "
                                "--script import.txt");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("rror"), std::string::npos) << run.err;
        // The next start plays the last-used sound with the edit.
        WriteText(folder.File("dump.txt"), "frames 1\ndump after.json\nquit\n");
        const SRun after = RunApp(folder,
                                  "--video dummy --audio null --midi none --size 1024x768 --seconds 60 "
                                  "--script dump.txt");
        ASSERT_EQ(after.status, 0) << after.err;
        EXPECT_NEAR(DumpedValue(testsupport::ReadTextFile(folder.File("after.json")), "o1vl"), 0.2, 0.01);
    }
}

// "ARP Multisaw" plays "Up" over eight steps; the grid on the blue editor's arpeggiator page
// shows a volume bar for each of them.
TEST(AppEditorJourneyTest, TheArpeggiatorPageShowsTheDefaultSoundsStepVolumes) {
    testsupport::TempFolder folder;
    WriteText(folder.File("arp.txt"), "frames 2\ntick 0.5\ntap 514 325\ntick 0.3\npng arp.png\nquit\n");
    const SRun run =
        RunApp(folder, "--video dummy --audio null --midi none --size 1024x768 --seconds 60 --script arp.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    CGImageRef picture = CGImageCreateWithPNGFile(folder.File("arp.png"));
    ASSERT_NE(picture, nullptr);
    // The grid's steps, 41 points apart from x = 439, between its step row and its slide row: each
    // step's column holds the bar's green (the first step, highlighted as the one to play, aside).
    for (int step = 1; step < 8; ++step) {
        int green = 0;
        for (int y = 370; y < 482; ++y) {
            const CGPixel p = picture->pixelAt(459 + 41 * step - 10, y);
            green += p.g > p.r + 20 && p.g > p.b + 40 ? 1 : 0;
        }
        EXPECT_GT(green, 60) << "step " << step + 1;
    }
}

// A scale dropped on the scale dropdown is the one that plays and is in its menu at once; one the
// engine refuses is told and not kept, so that the next start warns of nothing.
TEST(AppEditorJourneyTest, ADroppedScalePlaysAndARefusedOneIsNotKept) {
    testsupport::TempFolder folder;
    const std::string group = folder.File("home/.local/share/mirovel/AppGroup");
    std::string nineteen = "! Nineteen.scl\n19 equal divisions of the octave\n 19\n";
    for (int i = 1; i < 19; ++i) nineteen += " " + std::to_string(1200.0 * i / 19) + "\n";
    WriteText(folder.File("Nineteen.scl"), nineteen + " 2/1\n");
    WriteText(folder.File("Bad.scl"), "Bad\n2\n600.0\nhalf\n");
    // The scale dropdown of the performance strip; its menu's user sub-menu opens beside it.
    WriteText(folder.File("drop.txt"),
              "frames 2\ntick 0.5\ndrop Nineteen.scl 880 540\nframes 2\ndump dropped.json\n"
              "tap 880 540\ntick 0.3\npng menu.png\ntap 880 540\ntick 0.3\n"
              "drop Bad.scl 880 540\nframes 2\ndump refused.json\nquit\n");
    const SRun run =
        RunApp(folder, "--video dummy --audio null --midi none --size 1024x768 --seconds 60 --script drop.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(
        testsupport::ReadTextFile(group + "/Config/MirovelIosConfig.txt").find("Global Scale Definition=Nineteen\r\n"),
        std::string::npos)
        << "the dropped scale is the global scale";
    // The dropdown shows the scale's name: the menu it opens lists it as its marked user scale, in
    // the sub-menu's last row (the sub-menu's row highlight is white, its other rows dark).
    CGImageRef menu = CGImageCreateWithPNGFile(folder.File("menu.png"));
    ASSERT_NE(menu, nullptr);
    const CGPixel marked = menu->pixelAt(990, 506);
    EXPECT_GT(marked.r + marked.g + marked.b, 600) << "no marked row where the new scale is listed";
    EXPECT_TRUE(std::filesystem::exists(group + "/Scales/Nineteen.scl"));
    EXPECT_FALSE(std::filesystem::exists(group + "/Scales/Bad.scl")) << "the refused scale is kept";
    EXPECT_NE(testsupport::ReadTextFile(folder.File("refused.json")).find("Bad.scl: a degree is neither"),
              std::string::npos);
    WriteText(folder.File("quit.txt"), "frames 1\nquit\n");
    const SRun again =
        RunApp(folder, "--video dummy --audio null --midi none --size 1024x768 --seconds 60 --script quit.txt");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err.find("warning"), std::string::npos) << again.err;
}

// The phone editor's preset menu opens over the routing panel and the keyboard: what lies under
// it does not show through, and it ends inside the window.
TEST(AppEditorJourneyTest, APhonesMenuHidesThePageUnderItAndEndsInsideTheWindow) {
    testsupport::TempFolder folder;
    WriteText(folder.File("menu.txt"),
              "frames 2\ntick 0.5\ntap 380 20\ntick 0.3\npng menu.png\ndump menu.json\nquit\n");
    const SRun run =
        RunApp(folder, "--video dummy --audio null --midi none --size 667x375 --seconds 60 --script menu.txt",
               "MIROVEL_DEVICE_MODEL=iPhone");
    ASSERT_EQ(run.status, 0) << run.err;
    std::smatch frame;
    const std::string dump = testsupport::ReadTextFile(folder.File("menu.json"));
    ASSERT_TRUE(std::regex_search(dump, frame,
                                  std::regex("\"class\": \"UIKWMenu\", \"name\": null, \"frame\": \\[([-0-9.]+), "
                                             "([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\\]")));
    const double x = std::stod(frame[1]), y = std::stod(frame[2]), w = std::stod(frame[3]), h = std::stod(frame[4]);
    EXPECT_LE(y + h, 375 - 10);
    CGImageRef picture = CGImageCreateWithPNGFile(folder.File("menu.png"));
    ASSERT_NE(picture, nullptr);
    // Right of the rows' texts, down the menu: over the panel and over the keyboard's black and
    // white keys, the menu's own colour but for a row or two of each separator's line.
    const int column = static_cast<int>(x + w - 12);
    const CGPixel top = picture->pixelAt(column, static_cast<int>(y + 100));
    int others = 0;
    for (int row = static_cast<int>(y + 100); row < static_cast<int>(y + h - 12); ++row) {
        const CGPixel p = picture->pixelAt(column, row);
        others += std::abs(p.r + p.g + p.b - (top.r + top.g + top.b)) > 12 ? 1 : 0;
    }
    EXPECT_LE(others, 8) << "the page shows through the menu";
}

// On the phone's effect page the delay's two time captions read alike: "Delay R", whose label
// reaches past the page's bottom edge, shows its descender as "Delay L" above it does.
TEST(AppEditorJourneyTest, APhonesEffectCaptionAtThePagesEdgeIsReadWhole) {
    testsupport::TempFolder folder;
    std::string script = "frames 2\ntick 0.5\n";
    for (int page = 0; page < 6; ++page) script += "tap 147 18\ntick 0.4\n";  // Main to FX
    WriteText(folder.File("fx.txt"), script + "png fx.png\nquit\n");
    const SRun run =
        RunApp(folder, "--video dummy --audio null --midi none --size 667x375 --seconds 60 --script fx.txt",
               "MIROVEL_DEVICE_MODEL=iPhone");
    ASSERT_EQ(run.status, 0) << run.err;
    CGImageRef picture = CGImageCreateWithPNGFile(folder.File("fx.png"));
    ASSERT_NE(picture, nullptr);
    // The rows of dark ink in a caption's label of 68 by 17 points at x 276.
    auto inkRows = [&](int top) {
        int first = -1, last = -1;
        for (int y = top; y < top + 17; ++y)
            for (int x = 276; x < 344; ++x) {
                const CGPixel p = picture->pixelAt(x, y);
                if (p.r + p.g + p.b < 330) {
                    if (first < 0) first = y;
                    last = y;
                }
            }
        return first < 0 ? 0 : last - first + 1;
    };
    const int left = inkRows(132), right = inkRows(184);
    ASSERT_GT(left, 6) << "no \"Delay L\" where the effect page shows it";
    EXPECT_EQ(right, left) << "\"Delay R\" is cut";
}

// The save menu's "Export Preset" hands the current preset's file to the document picker, which
// the window answers with its drawn chooser (no desktop portal here): the script picks a folder
// and a name, and the file there is the stored preset's. The menu offers the export for a preset
// of the user's that the library may upload: a copy of a factory sound in the user's Presets
// folder, which the next-preset arrow reaches from the factory sound. On the blue iPad editor the
// save button stands at the top right; its menu lists the export last, under the upload's row.
TEST(AppEditorJourneyTest, TheSaveMenusExportWritesTheCurrentPresetWhereTheChooserSays) {
    testsupport::TempFolder folder;
    std::filesystem::create_directories(folder.File("out"));
    const std::string presets = folder.File("home") + "/.local/share/mirovel/AppGroup/Presets";
    std::filesystem::create_directories(presets);
    const std::string stored = presets + "/ARP Multisaw Mine.tvpr";
    std::filesystem::copy_file(testpaths::TestsSourceDir() + "/../resources/Presets/Arpeggios/ARP Multisaw.tvpr",
                               stored);
    WriteText(folder.File("export.txt"),
              "frames 2\ntick 0.5\ntap 690 33\ntick 0.5\ntap 742 21\ntick 0.3\ntap 765 250\ntick 0.3\n"
              "dump picking.json\npick out Copy.tvpr\ntick 0.3\ndump after.json\nquit\n");
    const SRun run =
        RunApp(folder, "--video dummy --audio null --midi none --size 1024x768 --seconds 60 --script export.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string picking = testsupport::ReadTextFile(folder.File("picking.json"));
    EXPECT_NE(picking.find("\"preset\": \"ARP Multisaw Mine\""), std::string::npos) << "the user's copy is current";
    EXPECT_NE(picking.find("\"class\": \"CFileChooserPanel\""), std::string::npos)
        << "the chooser is drawn in the window";
    const std::string after = testsupport::ReadTextFile(folder.File("after.json"));
    EXPECT_EQ(after.find("CFileChooserPanel"), std::string::npos) << "the chooser closed";
    const std::string bytes = testsupport::ReadTextFile(stored);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(testsupport::ReadTextFile(folder.File("out/Copy.tvpr")), bytes);
}

}  // namespace
