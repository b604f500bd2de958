// mirovel-app in processes of its own, without a display: a run recorded to a WAV file that
// sounds only after a key of the on-screen keyboard is tapped, the snapshot of the window, the
// iPhone editor of its window's size, windows of other shapes, a delivered notification, the
// window on an X server of its own, an installed copy run with the checkout out of reach, and
// the refusals of bad options, and the alert of a missing audio output.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "editor/AppGroupSuite.h"
#include "platform/coregraphics/CGImage.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "support/LibraryLeftovers.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"
#include "tests/app/AppProcessSupport.h"

namespace {

using appprocess::Peak;
using appprocess::ReadFloatWav;
using appprocess::RunApp;
using appprocess::SRun;
// The distinct colours of a picture, of every third pixel of every third row.
size_t DistinctColours(const CGImageRef& picture) {
    std::set<uint32_t> seen;
    for (int y = 0; y < picture->height(); y += 3)
        for (int x = 0; x < picture->width(); x += 3) {
            const CGPixel p = picture->pixelAt(x, y);
            seen.insert(static_cast<uint32_t>(p.r) << 16 | static_cast<uint32_t>(p.g) << 8 | p.b);
        }
    return seen.size();
}

// A PNG's width and height from its header.
bool PngSize(const std::string& path, uint32_t& width, uint32_t& height) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[24] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
    width = static_cast<uint32_t>(header[16]) << 24 | header[17] << 16 | header[18] << 8 | header[19];
    height = static_cast<uint32_t>(header[20]) << 24 | header[21] << 16 | header[22] << 8 | header[23];
    return header[1] == 'P' && header[2] == 'N' && header[3] == 'G';
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// The frames a script's marks wrote, in order.
std::vector<size_t> Marks(const std::string& path) {
    std::vector<size_t> marks;
    std::istringstream lines(testsupport::ReadTextFile(path));
    for (size_t mark = 0; lines >> mark;) marks.push_back(mark);
    return marks;
}

TEST(MirovelAppExecutableTest, ARecordedRunOfTheBlueEditorSoundsOnlyAfterTheTappedKeyAndTheSnapshotHasTheWindowsSize) {
    testsupport::TempFolder folder;
    // The keyboard's place in the skin the app shows, from a first run's dump.
    WriteText(folder.File("dump.txt"), "frames 1\ndump views.json\nquit\n");
    SRun dump =
        RunApp(folder, "--video dummy --audio null --midi none --size 1024x768 --seconds 120 --script dump.txt");
    ASSERT_EQ(dump.status, 0) << dump.err;
    const std::string views = testsupport::ReadTextFile(folder.File("views.json"));
    EXPECT_NE(views.find("\"skin\": {\"name\": \"MrvIPadBlue\", \"index\": 0, \"scale\": 1"), std::string::npos)
        << "an iPad window of 1024 by 768 shows the blue iPad editor unscaled";
    double x = 0, y = 0;
    ASSERT_TRUE(appprocess::KeyboardPoint(views, x, y)) << "the app's editor shows an on-screen keyboard";

    // The script waits on the recording's own frames and marks where the key went down and up,
    // so the take is checked by frames, however the machine keeps up; --seconds only caps a run
    // that hangs.
    const std::string down = std::to_string(x) + " " + std::to_string(y);
    WriteText(folder.File("tap.txt"), "frames 1\naudio 4410\nmark marks.txt\ndown 0 " + down +
                                          "\naudio 22050\nmark marks.txt\nup 0 " + down +
                                          "\naudio 4410\nmark marks.txt\nquit\n");
    SRun run = RunApp(folder,
                      "--video dummy --audio wav:out.wav --midi none --size 1024x768 --seconds 120 "
                      "--script tap.txt --snapshot snap.png");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<size_t> marks = Marks(folder.File("marks.txt"));
    ASSERT_EQ(marks.size(), 3u);
    uint32_t rate = 0;
    const std::vector<float> samples = ReadFloatWav(folder.File("out.wav"), rate);
    ASSERT_GT(rate, 0u);
    EXPECT_GE(samples.size() / 2, marks[2]) << "the take holds every frame kept up to the end";
    EXPECT_GE(marks[0], 4410u);
    EXPECT_GE(marks[1], marks[0] + 22050);
    // Silence before the key goes down, sound while it is held (after a tenth of a second).
    EXPECT_LT(Peak(samples, 0, marks[0] * 2), 1e-3f);
    EXPECT_GT(Peak(samples, (marks[0] + rate / 10) * 2, marks[1] * 2), 1e-2f);
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(PngSize(folder.File("snap.png"), width, height));
    EXPECT_EQ(width, 1024u);
    EXPECT_EQ(height, 768u);
}

// The stored skin choice 1 on an iPad gives the metallic editor, unscaled at 1024 by 768.
TEST(MirovelAppExecutableTest, TheStoredMetallicChoiceShowsTheMetallicIPadEditor) {
    testsupport::TempFolder folder;
    // The app's shared settings where the app finds them, written as the settings dialog writes them.
    const std::string group = folder.File("group");
    platform::SetFolder(platform::FolderKind::AppGroupContainer, group);
    {
        NSUserDefaults defaults(kAppGroupSuiteName);
        defaults.setInteger(1, "SkinIndex");
        EXPECT_TRUE(defaults.synchronize());
    }
    platform::ResetEnvironmentOverrides();
    // A sanitizer build may take most of a second to build the skin: the run lasts long enough for the dump.
    WriteText(folder.File("dump.txt"), "frames 1\ndump views.json\nquit\n");
    SRun run = RunApp(folder,
                      "--video dummy --audio null --midi none --size 1024x768 --seconds 120 --script dump.txt "
                      "--snapshot snap.png",
                      "MIROVEL_APP_GROUP_DIR='" + group + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string views = testsupport::ReadTextFile(folder.File("views.json"));
    EXPECT_NE(views.find("\"skin\": {\"name\": \"MrvIPadApp\", \"index\": 1, \"scale\": 1"), std::string::npos)
        << views.substr(0, 400);
    // Its own rows, not a stand-in of its size: the left meter where the metallic top bar has it.
    EXPECT_NE(views.find("\"name\": \"_volumeMeterLeft\", \"frame\": [908, 11, 12, 48]"), std::string::npos);
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(PngSize(folder.File("snap.png"), width, height));
    EXPECT_EQ(width, 1024u);
    EXPECT_EQ(height, 768u);
}

// On an iPhone a window of the given size shows the editor written for that size, unscaled: the
// skin of that index of the list with its own tree (its bar's modulation sources), and the
// snapshot of the window.
void ExpectIPhoneWindowShowsItsEditor(uint32_t width, uint32_t height, const std::string& skin, int index,
                                      size_t sources) {
    testsupport::TempFolder folder;
    WriteText(folder.File("dump.txt"), "frames 1\ndump views.json\nquit\n");
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    SRun run = RunApp(folder,
                      "--video dummy --audio null --midi none --size " + size +
                          " --seconds 120 --script dump.txt "
                          "--snapshot snap.png",
                      "MIROVEL_DEVICE_MODEL=iPhone");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string views = testsupport::ReadTextFile(folder.File("views.json"));
    EXPECT_NE(
        views.find("\"skin\": {\"name\": \"" + skin + "\", \"index\": " + std::to_string(index) + ", \"scale\": 1"),
        std::string::npos);
    size_t found = 0;
    for (size_t at = views.find("\"UIModulationSourceButton\""); at != std::string::npos;
         at = views.find("\"UIModulationSourceButton\"", at + 1)) {
        ++found;
    }
    EXPECT_EQ(found, sources) << "the bar's modulation sources";
    uint32_t shotWidth = 0, shotHeight = 0;
    ASSERT_TRUE(PngSize(folder.File("snap.png"), shotWidth, shotHeight));
    EXPECT_EQ(shotWidth, width);
    EXPECT_EQ(shotHeight, height);
}

TEST(MirovelAppExecutableTest, AnIPhoneWindowOf812By375ShowsItsOwnEditor) {
    ExpectIPhoneWindowShowsItsEditor(812, 375, "MrvIPhoneX", 3, 12);
}

TEST(MirovelAppExecutableTest, AnIPhoneWindowOf896By414ShowsItsOwnEditor) {
    ExpectIPhoneWindowShowsItsEditor(896, 414, "MrvIPhone11XR", 2, 13);
}

// A window wider or taller than the editor shows all of it, scaled to fit and centred: the
// snapshot's bottom rows are the keyboard's keys, the bars beside the editor are black.
TEST(MirovelAppExecutableTest, WindowsOfOtherShapesShowTheWholeEditorDownToItsKeyboard) {
    struct SCase {
        int width, height;
    };
    const SCase cases[] = {{1300, 700}, {1920, 1080}, {1100, 800}};
    for (const SCase& c : cases) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(size);
        testsupport::TempFolder folder;
        SRun run = RunApp(folder,
                          "--video dummy --audio null --midi none --size " + size + " --seconds 1 --snapshot snap.png");
        ASSERT_EQ(run.status, 0) << run.err;
        CGImageRef picture = CGImageCreateWithPNGFile(folder.File("snap.png"));
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->width(), c.width);
        ASSERT_EQ(picture->height(), c.height);
        // The blue iPad editor is 1024 by 768 points.
        const double scale = std::min(c.width / 1024.0, c.height / 768.0);
        const int left = static_cast<int>(std::lround((c.width - 1024.0 * scale) / 2.0));
        const int right = c.width - left;
        // The white keys reach down to a few points above the editor's bottom edge.
        int keyRows = 0;
        for (int y = c.height - static_cast<int>(std::lround(0.03 * c.height)); y < c.height; ++y) {
            int light = 0;
            for (int x = left; x < right; ++x) {
                const CGPixel p = picture->pixelAt(x, y);
                if (std::min({p.r, p.g, p.b}) >= 150) ++light;
            }
            if (light > (right - left) * 2 / 5) ++keyRows;
        }
        EXPECT_GE(keyRows, 3) << "the keyboard's keys are in the bottom rows";
        if (left >= 4) {
            int coloured = 0;
            for (int y = 0; y < c.height; ++y) {
                const CGPixel a = picture->pixelAt(left / 2, y), b = picture->pixelAt(c.width - 1 - left / 2, y);
                if (a.r + a.g + a.b + b.r + b.g + b.b != 0) ++coloured;
            }
            EXPECT_EQ(coloured, 0) << "the bars left and right of the editor are black";
        }
        EXPECT_GT(DistinctColours(picture), 200u);
    }
}

TEST(MirovelAppExecutableTest, ADeliveredNotificationIsKeptInTheHistory) {
    testsupport::TempFolder folder;
    WriteText(folder.File("note.json"),
              "{\"title\": \"Hello\", \"body\": \"New sounds\", \"link\": {\"type\": \"Announcement\", \"data\": "
              "\"https://example.invalid/x\"}, \"tapped\": false}");
    SRun run = RunApp(folder, "--video dummy --audio null --midi none --seconds 0.5 --notify note.json");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string defaults =
        testsupport::ReadTextFile(folder.File("home/.local/share/mirovel/Library/Preferences/standard.txt"));
    EXPECT_NE(defaults.find("Notifications"), std::string::npos) << defaults;
    EXPECT_NE(defaults.find("New sounds"), std::string::npos);
}

// The distinct colours of the top-left width × height of an X window dump (ZPixmap, 24 or 32
// bits a pixel); -1 when the file is not one.
int DistinctColoursOfXwd(const std::string& path, uint32_t width, uint32_t height) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 100) return -1;
    auto field = [&](size_t index) {
        const size_t at = index * 4;
        return static_cast<uint32_t>(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
    };
    const uint32_t headerSize = field(0), format = field(2), screenWidth = field(4), screenHeight = field(5);
    const uint32_t bitsPerPixel = field(11), bytesPerLine = field(12), colours = field(19);
    if (format != 2 || screenWidth < width || screenHeight < height || screenWidth == 0) return -1;
    const uint32_t pixelBytes = bitsPerPixel / 8;
    const size_t data = static_cast<size_t>(headerSize) + static_cast<size_t>(colours) * 12;
    if (pixelBytes < 3 || bytes.size() < data + static_cast<size_t>(bytesPerLine) * screenHeight) return -1;
    std::set<uint32_t> seen;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const unsigned char* p = &bytes[data + static_cast<size_t>(y) * bytesPerLine + x * pixelBytes];
            seen.insert(static_cast<uint32_t>(p[0]) | p[1] << 8 | p[2] << 16);
        }
    return static_cast<int>(seen.size());
}

TEST(MirovelAppExecutableTest, OnAnXServerTheWindowOpensAndShowsTheEditor) {
    if (!testsupport::XvfbServer::Installed() || std::system("command -v xwd >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb and xwd are not installed";
    testsupport::TempFolder folder;
    // A server of its own on the first free display, gone with the test.
    testsupport::XvfbServer server(folder, 1280, 900);
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    // The screen is read once the window has shown a frame; the app waits for the picture (or
    // the attempt at it) and then quits, so a slow machine only takes longer. --seconds caps a
    // run that hangs.
    const std::string shot = folder.File("screen.xwd");
    const std::string ready = folder.File("ready.json");
    const std::string taken = folder.File("taken");
    WriteText(folder.File("ready.txt"), "frames 1\ndump " + ready + "\nwaitfor " + taken + "\nquit\n");
    // With the picture, the icon the window gives the desktop (its width and height lead).
    const std::string icon = folder.File("icon.txt");
    const std::string display = " -display " + server.Display();
    std::system(("(for i in $(seq 1 1200); do [ -s '" + ready +
                 "' ] && break; sleep 0.1; done; sleep 0.5; xwd -root -silent" + display + " -out '" + shot +
                 ".part' && mv '" + shot + ".part' '" + shot + "'; xprop" + display + " -id $(xwininfo -root -tree" +
                 display + " | awk '/\"Mirovel\"/ {print $1; exit}')  -f _NET_WM_ICON 32c '=$0,$1' _NET_WM_ICON > '" +
                 icon + "'; touch '" + taken + "') >/dev/null 2>&1 &")
                    .c_str());
    // No session bus, as on a machine without a desktop session: none named, none in the
    // runtime folder. The window opens all the same, and nothing the app started (a bus launched
    // through the display) outlives it.
    std::filesystem::create_directories(folder.File("runtime"));
    // Unset, not empty: an empty address is one the bus libraries refuse without launching.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string busAddress = bus != nullptr ? bus : "";
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    SRun run = RunApp(folder, "--video x11 --audio null --midi none --size 1024x768 --seconds 120 --script ready.txt",
                      // The desktop's session bus, which the window library opens on X and keeps
                      // for the process, is not this program's to free: the other runs check leaks.
                      "DISPLAY=" + server.Display() + " SDL_VIDEODRIVER= ASAN_OPTIONS=detect_leaks=0 " +
                          "XDG_RUNTIME_DIR='" + folder.File("runtime") + "'");
    if (bus != nullptr) setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
    // A sanitizer's symbolizer, which its runtime starts to read the app's stacks and which ends
    // once it reads the end of its pipe, is the sanitizer's, not the app's; a process whose
    // command line is gone has already ended.
    std::vector<pid_t> left;
    for (pid_t pid : appprocess::ProcessesOfHome(folder.File("home"))) {
        const std::string command = testsupport::ReadTextFile("/proc/" + std::to_string(pid) + "/cmdline");
        if (!command.empty() && command.find("llvm-symbolizer") == std::string::npos) left.push_back(pid);
    }
    const std::string first =
        left.empty() ? "" : testsupport::ReadTextFile("/proc/" + std::to_string(left.front()) + "/cmdline");
    for (pid_t pid : left) kill(pid, SIGTERM);
    server.Stop();
    EXPECT_TRUE(left.empty()) << left.size() << " processes outlived the app, the first " << left.front() << ": "
                              << first.c_str();
    ASSERT_EQ(run.status, 0) << run.err;
    // An empty screen has one colour; the editor's art and texts have hundreds.
    EXPECT_GT(DistinctColoursOfXwd(shot, 1024, 768), 200);
    EXPECT_EQ(testsupport::ReadTextFile(icon), "_NET_WM_ICON(CARDINAL)=256,256") << testsupport::ReadTextFile(icon);
}

// The sanitizers' options of this run for a run that cannot reach the checkout: a file they name
// (a suppression list) is copied into the folder and named there.
std::string SanitizerOptionsInReach(const testsupport::TempFolder& folder) {
    std::string settings;
    for (const char* variable : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == 0) continue;
        std::string options = value;
        const std::regex named("suppressions=([^: ]+)");
        std::smatch found;
        if (std::regex_search(options, found, named)) {
            const std::string copy = folder.File(std::string(variable) + ".supp");
            std::filesystem::copy_file(found[1].str(), copy, std::filesystem::copy_options::overwrite_existing);
            options = std::regex_replace(options, named, "suppressions=" + copy);
        }
        settings += std::string(" ") + variable + "='" + options + "'";
    }
    return settings;
}

// `cmake --install` into a prefix of the test's own gives the programs in bin/, the resources
// in share/mirovel/, the desktop entry and the icon; moved elsewhere, with the checkout and its
// build covered by empty folders, the copy renders and opens its window on an X server.
TEST(MirovelAppExecutableTest, AnInstalledCopyRunsWithTheCheckoutOutOfReach) {
    testsupport::TempFolder folder;
    const std::string installed = folder.File("installed");
    const std::string log = folder.File("install.txt");
    ASSERT_EQ(std::system(("'" + testpaths::CMakeCommand() + "' --install '" + testpaths::BuildDir() + "' --prefix '" +
                           installed + "' >'" + log + "' 2>&1")
                              .c_str()),
              0)
        << testsupport::ReadTextFile(log);
    // Wherever the prefix is: the programs find the resources from their own place.
    const std::string prefix = folder.File("moved");
    std::filesystem::rename(installed, prefix);
    for (const char* file : {"bin/mirovel-app", "bin/mirovel-render", "bin/mirovel-ui", "bin/mirovel-params",
                             "share/mirovel/Config/MirovelIosConfig.txt", "share/mirovel/Fonts/fonts.conf",
                             "share/mirovel/OtherResources/ParameterMetadata.xml",
                             "share/mirovel/Images/2_knob_big.png", "share/mirovel/Images/2_knob_big@2x.png",
                             "share/mirovel/Presets/Factory Sequences.tvpb", "share/mirovel/Icon/mirovel@2x.png",
                             "share/applications/mirovel.desktop", "share/mime/packages/mirovel.xml"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(prefix + "/" + file)) << file;
    }
    EXPECT_FALSE(std::filesystem::is_symlink(prefix + "/share/mirovel/Presets")) << "a copy, not the build's links";
    const std::string entry = testsupport::ReadTextFile(prefix + "/share/applications/mirovel.desktop");
    EXPECT_NE(entry.find("\nExec=mirovel-app %F\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=mirovel\n"), std::string::npos);
    for (const char* category : {"Audio;", "Music;", "Midi;"})
        EXPECT_NE(entry.find(category, entry.find("\nCategories=")), std::string::npos) << category;
    // The entry passes the desktop's own check, and the types it names for the presets, banks,
    // scales and waves it opens are known: the waves' to the desktop's database, the others
    // from the type file installed with it, which the database's tool takes in.
    if (std::system("command -v desktop-file-validate >/dev/null && command -v update-mime-database >/dev/null") == 0) {
        const std::string checked = folder.File("validate.txt");
        EXPECT_EQ(std::system(("desktop-file-validate '" + prefix + "/share/applications/mirovel.desktop' >'" +
                               checked + "' 2>&1")
                                  .c_str()),
                  0)
            << testsupport::ReadTextFile(checked);
        EXPECT_NE(entry.find("\nMimeType=application/x-mirovel-preset;application/x-mirovel-bank;text/x-scala-scale;"
                             "audio/x-wav;\n"),
                  std::string::npos)
            << entry;
        EXPECT_EQ(std::system(("update-mime-database '" + prefix + "/share/mime' >'" + checked + "' 2>&1").c_str()), 0)
            << testsupport::ReadTextFile(checked);
        const std::string globs = testsupport::ReadTextFile(prefix + "/share/mime/globs");
        for (const char* glob :
             {"application/x-mirovel-preset:*.tvpr", "application/x-mirovel-bank:*.tvpb", "text/x-scala-scale:*.scl"})
            EXPECT_NE(globs.find(glob), std::string::npos) << glob << " in\n" << globs;
        EXPECT_NE(testsupport::ReadTextFile("/usr/share/mime/globs").find("audio/x-wav:*.wav"), std::string::npos);
    } else {
        std::fprintf(stderr, "desktop-file-utils or shared-mime-info is not installed: the entry is not checked\n");
    }
    for (uint32_t pixels : {128u, 256u}) {
        const std::string size = std::to_string(pixels) + "x" + std::to_string(pixels);
        uint32_t width = 0, height = 0;
        EXPECT_TRUE(PngSize(prefix + "/share/icons/hicolor/" + size + "/apps/mirovel.png", width, height)) << size;
        EXPECT_EQ(width, pixels);
        EXPECT_EQ(height, pixels);
    }

    // The checkout, and the build folder when it is elsewhere, out of reach.
    std::vector<std::string> hidden = {std::filesystem::canonical(testpaths::TestsSourceDir() + "/..").string()};
    const std::string build = std::filesystem::canonical(testpaths::BuildDir()).string();
    if (build.rfind(hidden[0] + "/", 0) != 0) hidden.push_back(build);
    if (std::system("unshare -rm true >/dev/null 2>&1") != 0) {
        // Without a namespace of its own the run cannot hide folders; no variable points it at them.
        std::fprintf(stderr, "no mount namespace: the checkout stays in reach of the installed copy\n");
        hidden.clear();
    }
    const std::string sanitizers = SanitizerOptionsInReach(folder);
    const SRun render = RunApp(folder, "--preset 'ARP Multisaw' --bits 16 -o demo.wav",
                               "MIROVEL_RESOURCE_ROOT=" + sanitizers, prefix + "/bin/mirovel-render", hidden);
    ASSERT_EQ(render.status, 0) << render.err;
    // The phrase of some seconds in 16-bit stereo at 44.1 kHz.
    EXPECT_GT(std::filesystem::file_size(folder.File("demo.wav")), 200000u);

    if (!testsupport::XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    testsupport::XvfbServer server(folder, 1280, 900);
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    const SRun app =
        RunApp(folder, "--video x11 --audio null --midi none --size 1024x768 --seconds 2 --snapshot snap.png",
               "MIROVEL_RESOURCE_ROOT= DISPLAY=" + server.Display() + " SDL_VIDEODRIVER=" + sanitizers +
                   " ASAN_OPTIONS=detect_leaks=0",
               prefix + "/bin/mirovel-app", hidden);
    server.Stop();
    ASSERT_EQ(app.status, 0) << app.err;
    CGImageRef picture = CGImageCreateWithPNGFile(folder.File("snap.png"));
    ASSERT_TRUE(picture);
    // Without its resources the window stays black; with them it shows the editor's art.
    EXPECT_GT(DistinctColours(picture), 200u);
}

// A damaged preset named on the command line, and a file larger than any bank (never read): an
// alert names the file and the sound the app starts with stays.
TEST(MirovelAppExecutableTest, ADamagedPresetFileIsToldByNameAndTheSoundStays) {
    testsupport::TempFolder folder;
    WriteText(folder.File("dump.txt"), "frames 1\ndump views.json\nquit\n");
    SRun plain = RunApp(folder, "--video dummy --audio null --midi none --seconds 120 --script dump.txt");
    ASSERT_EQ(plain.status, 0) << plain.err;
    std::smatch preset;
    const std::string first = testsupport::ReadTextFile(folder.File("views.json"));
    ASSERT_TRUE(std::regex_search(first, preset, std::regex("\"preset\": (\"[^\"]*\")")));
    EXPECT_NE(first.find("\"alert\": null"), std::string::npos);

    WriteText(folder.File("Broken Lead.tvpr"), std::string(3000, 'x'));
    SRun run =
        RunApp(folder, "--video dummy --audio null --midi none --seconds 120 --script dump.txt 'Broken Lead.tvpr'");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string views = testsupport::ReadTextFile(folder.File("views.json"));
    EXPECT_NE(views.find("\"preset\": " + preset[1].str()), std::string::npos) << views.substr(views.size() - 300);
    EXPECT_NE(
        views.find("\"alert\": {\"title\": \"Error\", \"message\": \"The file \\\"Broken Lead.tvpr\\\" is damaged"),
        std::string::npos)
        << views.substr(views.size() - 300);

    // Sparse: it takes no room on disk.
    WriteText(folder.File("Huge.tvpb"), "");
    std::filesystem::resize_file(folder.File("Huge.tvpb"), (uintmax_t{1} << 31) + 1);
    SRun huge = RunApp(folder, "--video dummy --audio null --midi none --seconds 120 --script dump.txt Huge.tvpb");
    ASSERT_EQ(huge.status, 0) << huge.err;
    const std::string refused = testsupport::ReadTextFile(folder.File("views.json"));
    EXPECT_NE(refused.find("\"preset\": " + preset[1].str()), std::string::npos);
    EXPECT_NE(refused.find("\"alert\": {\"title\": \"Could not add the bank\", \"message\": \"The file "
                           "\\\"Huge.tvpb\\\" cannot be read ("),
              std::string::npos)
        << refused.substr(refused.size() - 300);
}

// A scale file of the user's that the engine refuses is a warning with its reason on standard
// error, and the setting that named it keeps the name after the app has quit.
TEST(MirovelAppExecutableTest, ARefusedScaleFileIsAWarningAndTheSettingKeepsItsName) {
    testsupport::TempFolder folder;
    const std::string group = folder.File("home/.local/share/mirovel/AppGroup");
    ASSERT_TRUE(testsupport::WriteTextFile(group + "/Scales/Broken.scl", "Broken\n2\n600.0\nhalf\n"));
    ASSERT_TRUE(testsupport::WriteTextFile(
        group + "/Config/MirovelIosConfig.txt",
        "Type=Tarvex General Settings\r\nVersion=1.0\r\nGlobal Scale Definition=Broken\r\n"));
    WriteText(folder.File("quit.txt"), "quit\n");
    const SRun run = RunApp(folder, "--video dummy --audio null --midi none --seconds 120 --script quit.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("mirovel-app: warning: the scale file " + group +
                           "/Scales/Broken.scl was not loaded: a degree is neither cents (with a point) nor a ratio "
                           "of positive whole numbers, or is out of range\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("mirovel-app: warning: \"Global Scale Definition\" names \"Broken\", which is not "
                           "loaded; \"Chromatic\" plays in its place\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(
        testsupport::ReadTextFile(group + "/Config/MirovelIosConfig.txt").find("Global Scale Definition=Broken\r\n"),
        std::string::npos);
}

// Files dropped on the window by the script: a preset loads, a damaged one is named in the
// alert and the sound stays.
TEST(MirovelAppExecutableTest, APresetDroppedOnTheWindowLoadsAndADamagedOneIsToldByName) {
    testsupport::TempFolder folder;
    std::filesystem::copy_file(testpaths::TestsSourceDir() + "/../resources/Presets/Keys/Church Organ.tvpr",
                               folder.File("Organ.tvpr"));
    WriteText(folder.File("Broken Lead.tvpr"), std::string(3000, 'x'));
    WriteText(folder.File("drop.txt"),
              "frames 1\ndrop Organ.tvpr 500 300\nframes 2\ndump loaded.json\ndrop \"Broken Lead.tvpr\"\n"
              "frames 2\ndump damaged.json\nquit\n");
    SRun run = RunApp(folder, "--video dummy --audio null --midi none --size 1024x768 --seconds 120 --script drop.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string loaded = testsupport::ReadTextFile(folder.File("loaded.json"));
    EXPECT_NE(loaded.find("\"preset\": \"Church Organ\""), std::string::npos) << loaded.substr(loaded.size() - 300);
    EXPECT_NE(loaded.find("\"alert\": null"), std::string::npos);
    const std::string damaged = testsupport::ReadTextFile(folder.File("damaged.json"));
    EXPECT_NE(damaged.find("\"preset\": \"Church Organ\""), std::string::npos) << "the sound stays";
    EXPECT_NE(damaged.find("The file \\\"Broken Lead.tvpr\\\" is damaged"), std::string::npos)
        << damaged.substr(damaged.size() - 300);
}

// A session bus of the test's own with the test's portal on it: the app's pickers open the
// desktop's chooser instead of its own, and its answers reach the editor.
TEST(MirovelAppExecutableTest, WhereAPortalAnswersThePickersOpenTheDesktopsChooser) {
    testsupport::TempFolder folder;
    if (std::system("command -v dbus-daemon >/dev/null") != 0) GTEST_SKIP() << "dbus-daemon is not installed";
    const std::string bus = "unix:path=" + folder.File("bus");
    ASSERT_EQ(std::system(("dbus-daemon --session --address='" + bus + "' --fork --print-pid=1 > '" +
                           folder.File("dbus.pid") + "'")
                              .c_str()),
              0);
    std::filesystem::create_directories(folder.File("target"));
    ASSERT_EQ(std::system(("DBUS_SESSION_BUS_ADDRESS='" + bus + "' '" + testpaths::FakePortalExecutable() + "' '" +
                           folder.File("target/Log.txt") + "' '" + folder.File("portal.log") + "' & echo $! > '" +
                           folder.File("portal.pid") + "'")
                              .c_str()),
              0);
    const auto stop = [&folder] {
        for (const char* file : {"portal.pid", "dbus.pid"}) {
            const int pid = std::atoi(testsupport::ReadTextFile(folder.File(file)).c_str());
            if (pid > 0) ::kill(pid, SIGTERM);
        }
    };
    // The portal owns its name before the app looks for it.
    for (int i = 0; i < 400 && testsupport::ReadTextFile(folder.File("portal.log")).find("ready") == std::string::npos;
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (testsupport::ReadTextFile(folder.File("portal.log")).find("ready") == std::string::npos) {
        stop();
        FAIL() << "the test's portal did not start";
    }
    // The preset menu's "Save Midi Log" exports the log; "Import Midi Mappings" imports a file.
    // The first tap opens the menu, whose rows are tapped once it shows.
    WriteText(folder.File("portal.txt"),
              "frames 1\ntap 540 23\nwaitview UIKWMenu\ntap 466 220\nwaitfor target/Log.txt\n"
              "dump exported.json\ntap 488 276\nwaitfor portal.log.OpenFile\nquit\n");
    SRun run = RunApp(folder, "--video dummy --audio null --midi none --size 1024x768 --seconds 60 --script portal.txt",
                      "DBUS_SESSION_BUS_ADDRESS='" + bus + "' MIROVEL_FILE_CHOOSER=portal");
    stop();
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string log = testsupport::ReadTextFile(folder.File("portal.log"));
    EXPECT_NE(log.find("SaveFile title=Export name=MIDILog"), std::string::npos) << log;
    EXPECT_NE(log.find("OpenFile title=Open a File name= filters=none"), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(folder.File("target/Log.txt")));
    const std::string views = testsupport::ReadTextFile(folder.File("exported.json"));
    EXPECT_EQ(views.find("CFileChooserPanel"), std::string::npos) << "the window shows no chooser of its own";
}

// The desktop opens the scales and waves its entry names with the app: each goes where a drop of
// it on the window takes it (into the user's scales and waves), not read as a preset.
TEST(MirovelAppExecutableTest, AScaleAndAWaveHandedToTheAppGoWhereADropTakesThem) {
    testsupport::TempFolder folder;
    std::filesystem::copy_file(testpaths::TestsSourceDir() + "/../resources/Scales/Chromatic.scl",
                               folder.File("Handed.scl"));
    // A second of a sine, as a wave file of the user's.
    std::vector<int16_t> wave(44100);
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = static_cast<int16_t>(8000 * std::sin(i * 2 * M_PI * 441 / 44100));
    {
        std::ofstream out(folder.File("Handed.wav"), std::ios::binary);
        const auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        const auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out.write("RIFF", 4);
        u32(36 + static_cast<uint32_t>(wave.size() * 2));
        out.write("WAVEfmt ", 8);
        u32(16), u16(1), u16(1), u32(44100), u32(88200), u16(2), u16(16);
        out.write("data", 4);
        u32(static_cast<uint32_t>(wave.size() * 2));
        out.write(reinterpret_cast<const char*>(wave.data()), static_cast<std::streamsize>(wave.size() * 2));
    }
    // The window is drawn once before the files are handed in as a drop; the dump waits for both
    // to land, since nothing else need draw the window again.
    WriteText(folder.File("look.txt"),
              "frames 1\nwaitfor home/.local/share/mirovel/AppGroup/Scales/Handed.scl\n"
              "waitfor home/.local/share/mirovel/AppGroup/Waveforms/Handed.wav\ntick 0.5\ndump views.json\nquit\n");
    const SRun run =
        RunApp(folder, "--video dummy --audio null --midi none --seconds 60 --script look.txt Handed.scl Handed.wav");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("could not open"), std::string::npos) << run.err;
    EXPECT_NE(testsupport::ReadTextFile(folder.File("views.json")).find("\"alert\": null"), std::string::npos);
    const std::string group = folder.File("home/.local/share/mirovel/AppGroup");
    EXPECT_TRUE(std::filesystem::is_regular_file(group + "/Scales/Handed.scl"));
    EXPECT_TRUE(std::filesystem::is_regular_file(group + "/Waveforms/Handed.wav"));
}

// The mouse wheel over a knob of the window moves its value as a vertical drag does: turned away
// from the user it rises, turned back as far it is where it was, and no menu opens.
TEST(MirovelAppExecutableTest, TheWheelOverAKnobMovesItsValueAndBack) {
    testsupport::TempFolder folder;
    WriteText(folder.File("dump.txt"), "frames 1\ndump views.json\nquit\n");
    SRun dump = RunApp(folder, "--video dummy --audio null --midi none --seconds 60 --script dump.txt");
    ASSERT_EQ(dump.status, 0) << dump.err;
    const std::string views = testsupport::ReadTextFile(folder.File("views.json"));
    const std::regex knobs(
        "\"class\": \"UIKnobControl\", \"name\": [^,]+, \"frame\": \\[([-0-9.]+), ([-0-9.]+), "
        "([-0-9.]+), ([-0-9.]+)\\], \"tag\": \"(....)\", \"value\": ([-0-9.e]+), [^{]*\"hidden\": false");
    std::smatch knob;
    ASSERT_TRUE(std::regex_search(views, knob, knobs)) << "the window shows a knob";
    const std::string tag = knob[5];
    const double x = std::stod(knob[1]) + std::stod(knob[3]) / 2, y = std::stod(knob[2]) + std::stod(knob[4]) / 2;
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    WriteText(folder.File("wheel.txt"), "frames 1\nwheel " + at + " 3\nframes 2\ndump up.json\nwheel " + at +
                                            " -3\nframes 2\ndump back.json\nquit\n");
    SRun run = RunApp(folder, "--video dummy --audio null --midi none --seconds 60 --script wheel.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto valueIn = [&](const char* file) {
        const std::string text = testsupport::ReadTextFile(folder.File(file));
        std::smatch found;
        const std::regex value("\"tag\": \"" + tag + "\", \"value\": ([-0-9.e]+)");
        return std::regex_search(text, found, value) ? std::stod(found[1]) : -1.0;
    };
    const double start = std::stod(knob[6]);
    SCOPED_TRACE(tag);
    EXPECT_GT(valueIn("up.json"), start + 0.05);
    EXPECT_DOUBLE_EQ(valueIn("back.json"), start);
    EXPECT_EQ(testsupport::ReadTextFile(folder.File("back.json")).find("UIKWMenu"), std::string::npos)
        << "no menu opened";
}

// A summary longer than the window (fifteen files changed on both sides), on the phone's window
// and the iPad's, as the user meets it: its button is drawn on the window, a tap where it is drawn,
// Return and Escape each answer it, and the wheel over the message moves the message and not the
// button.
TEST(MirovelAppExecutableTest, AnAlertLongerThanTheWindowIsAnsweredWhereItsButtonIsDrawnAndByItsKeys) {
    std::string body = "All of the files were synced successfuly\\n\\n0 files uploaded, 15 downloaded\\n";
    for (int i = 0; i < 15; ++i) {
        const std::string name = "/Presets/Factory Banks/Ambient Textures/Evolving Glass Pad " + std::to_string(i);
        body += "\\n" + name +
                ".tvpr changed on both sides: the cloud's version keeps the name, this device's is kept as " + name +
                " (2026-12-31 20-14-05 this device).tvpr";
    }
    struct SWindow {
        const char* model;
        int width, height;
    };
    for (const SWindow& window : {SWindow{"iPhone", 667, 375}, SWindow{"iPad", 1024, 768}}) {
        SCOPED_TRACE(window.model);
        testsupport::TempFolder folder;
        WriteText(folder.File("note.json"), "{\"title\": \"Mirovel iOS\", \"body\": \"" + body +
                                                "\", \"link\": {\"type\": \"AppLink\", \"data\": \"77\"}}");
        const std::string size = std::to_string(window.width) + "x" + std::to_string(window.height);
        const std::string middle = std::to_string(window.width / 2) + " " + std::to_string(window.height / 2);
        const auto run = [&](const std::string& script) {
            WriteText(folder.File("script.txt"), "frames 2\n" + script + "frames 4\ndump after.json\nquit\n");
            const SRun done = RunApp(folder,
                                     "--video dummy --audio null --midi none --seconds 60 --size " + size +
                                         " --notify note.json --script script.txt",
                                     std::string("MIROVEL_DEVICE_MODEL=") + window.model);
            EXPECT_EQ(done.status, 0) << done.err;
            return testsupport::ReadTextFile(folder.File("after.json"));
        };
        const std::string open = run("png open.png\nwheel " + middle + " -3\nframes 4\npng scrolled.png\n");
        ASSERT_NE(open.find("Evolving Glass Pad 14.tvpr"), std::string::npos) << "no alert open";
        CGImageRef before = CGImageCreateWithPNGFile(folder.File("open.png"));
        CGImageRef after = CGImageCreateWithPNGFile(folder.File("scrolled.png"));
        ASSERT_TRUE(before && after);
        ASSERT_EQ(before->width(), window.width);
        // The button's blue title: nothing else of the dimmed window is that blue.
        int top = window.height, bottom = -1, left = window.width, right = -1;
        for (int y = 0; y < window.height; ++y)
            for (int x = 0; x < window.width; ++x) {
                const CGPixel p = before->pixelAt(x, y);
                if (p.b > 200 && p.r < 60 && p.g > 90 && p.g < 150) {
                    top = std::min(top, y), bottom = std::max(bottom, y);
                    left = std::min(left, x), right = std::max(right, x);
                }
            }
        ASSERT_GE(bottom, 0) << "no button drawn on the window";
        EXPECT_LT(bottom - top, 20) << "one row of buttons";
        EXPECT_GT(top, window.height / 2);
        const auto differing = [&](int x0, int y0, int x1, int y1) {
            int count = 0;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) count += !(before->pixelAt(x, y) == after->pixelAt(x, y));
            return count;
        };
        EXPECT_EQ(differing(left, top, right, bottom), 0) << "the wheel moved the button";
        EXPECT_GT(
            differing(window.width / 2 - 100, window.height / 2 - 40, window.width / 2 + 100, window.height / 2 + 40),
            200)
            << "the wheel did not move the message";
        const std::string tap =
            "tap " + std::to_string((left + right) / 2) + " " + std::to_string((top + bottom) / 2) + "\n";
        for (const std::string& answer : {tap, std::string("key Return\n"), std::string("key Escape\n")}) {
            SCOPED_TRACE(answer);
            EXPECT_NE(run(answer).find("\"alert\": null"), std::string::npos);
        }
    }
}

// A window at rest after its start draws nothing of its own: a script's frames past what it has
// shown has the app draw it again until they are, and the command after the wait runs (a wait
// that never ended would leave the run to its --seconds, with nothing dumped).
TEST(MirovelAppExecutableTest, AScriptsFramesPastWhatTheRestingWindowShowedEnd) {
    testsupport::TempFolder folder;
    WriteText(folder.File("frames.txt"), "frames 1\ntick 0.5\nframes 40\ndump views.json\nquit\n");
    const SRun run = RunApp(folder, "--video dummy --audio null --midi none --seconds 60 --script frames.txt");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(testsupport::ReadTextFile(folder.File("views.json")).find("\"skin\": {\"name\": \"MrvIPad"),
              std::string::npos)
        << run.err;
}

// One app on the user's folders: a second start with a preset hands it to the running app and
// ends at once, with no window of its own (its snapshot is never written); the running app loads
// it. A start with no file only brings the window forward; once the app has ended, the next start
// is the app again.
TEST(MirovelAppExecutableTest, ASecondStartHandsItsFileToTheRunningAppAndEnds) {
    testsupport::TempFolder folder;
    const std::string preset = testpaths::TestsSourceDir() + "/../resources/Presets/Keys/Church Organ.tvpr";
    WriteText(folder.File("first.txt"),
              "frames 1\nmark up.txt\nwaitfor handed\ndrain\ntick 0.5\nframes 2\ndump views.json\nquit\n");
    SRun first;
    std::thread app(
        [&] { first = RunApp(folder, "--video dummy --audio null --midi none --seconds 120 --script first.txt"); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (testsupport::ReadTextFile(folder.File("up.txt")).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const SRun bare = RunApp(folder, "--video dummy --audio null --midi none --snapshot bare.png");
    const SRun second = RunApp(folder, "--video dummy --audio null --midi none --snapshot second.png '" + preset + "'");
    WriteText(folder.File("handed"), "");
    app.join();
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(bare.status, 0) << bare.err;
    EXPECT_NE(bare.err.find("the running app took 0 file(s)"), std::string::npos) << bare.err;
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.err.find("the running app took 1 file(s)"), std::string::npos) << second.err;
    EXPECT_FALSE(std::filesystem::exists(folder.File("bare.png")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("second.png"))) << "no second window";
    const std::string views = testsupport::ReadTextFile(folder.File("views.json"));
    EXPECT_NE(views.find("\"preset\": \"Church Organ\""), std::string::npos) << views.substr(views.size() - 300);
    EXPECT_NE(views.find("\"alert\": null"), std::string::npos);

    WriteText(folder.File("next.txt"), "frames 1\nquit\n");
    const SRun next = RunApp(folder, "--video dummy --audio null --midi none --snapshot next.png --script next.txt");
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.err.find("the running app took"), std::string::npos) << next.err;
    EXPECT_TRUE(std::filesystem::exists(folder.File("next.png"))) << "the app of its own";
}

// A named pipe in place of a file the start reads (its settings, lists, index, caches, user
// defaults, the last sound, a preset or bank of the library) would hold a plain read for good:
// each is told by name on standard error, the start completes and the pipe is left as it is.
TEST(MirovelAppExecutableTest, ANamedPipeInPlaceOfAFileTheStartReadsIsToldAndLeftAsItIs) {
    testsupport::TempFolder first;
    WriteText(first.File("quit.txt"), "frames 2\nquit\n");
    const std::string window = "--video dummy --audio null --midi none --seconds 120 --script ";
    const SRun made = RunApp(first, window + "quit.txt");
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string group = ".local/share/mirovel/AppGroup/", caches = ".cache/mirovel/";
    const std::string files[] = {
        group + "Config/MirovelIosConfig.txt",
        group + "FavouritePresets.txt",
        group + "MirovelPresets.xml",
        group + "SentCrashLogs.txt",
        group + "LastUsedPreset.tvpr",
        group + "MidiPrograms.xml",
        group + "Preferences/group.com.dravoaudio.mirovel.txt",
        group + "Presets/Pipe.tvpr",
        group + "Presets/Pipe.tvpb",
        ".local/share/mirovel/Library/Preferences/standard.txt",
        caches + "MirovelBuiltInLevels.bin",
        caches + "MirovelFactoryWaveforms.xml",
        caches + "MirovelUserWaveforms.xml",
        caches + "NKSProducts.txt",
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        testsupport::TempFolder folder;
        std::filesystem::copy(first.File("home"), folder.File("home"), std::filesystem::copy_options::recursive);
        const std::string pipe = folder.File("home/" + file);
        std::filesystem::remove(pipe);
        std::filesystem::create_directories(std::filesystem::path(pipe).parent_path());
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        WriteText(folder.File("quit.txt"), "frames 2\nquit\n");
        const SRun run = RunApp(folder, window + "quit.txt");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("mirovel-app: warning: the file " + pipe +
                               " was not read: it is not a regular file (a named pipe, a device or a folder); it is "
                               "left as it is\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(std::filesystem::symlink_status(pipe).type(), std::filesystem::file_type::fifo);
    }
}

// The options of a run without a display that shows two frames and quits, its script written in
// folder.
std::string QuitAfterTwoFrames(const testsupport::TempFolder& folder) {
    WriteText(folder.File("quit.txt"), "frames 2\nquit\n");
    return "--video dummy --audio null --midi none --seconds 120 --script quit.txt";
}

// What a test puts at the name of a file the app writes for itself, the user's file beside it.
enum class eOwnShape { LinkToAFile, HardLink, DanglingLink, Pipe, Folder, Socket };

struct SOwnShape {
    const char* name;
    eOwnShape shape;
    // The app replaces it as a name (else it is the user's, told and left).
    bool replaced;
};

// Puts shape at path: a link (or a hard link) to users, a link to gone (which is not there), a
// named pipe, a folder holding a file, or a socket's node. False when it could not.
bool PutShape(eOwnShape shape, const std::string& path, const std::string& users, const std::string& gone) {
    switch (shape) {
        case eOwnShape::LinkToAFile: return ::symlink(users.c_str(), path.c_str()) == 0;
        case eOwnShape::HardLink: return ::link(users.c_str(), path.c_str()) == 0;
        case eOwnShape::DanglingLink: return ::symlink(gone.c_str(), path.c_str()) == 0;
        case eOwnShape::Pipe: return mkfifo(path.c_str(), 0600) == 0;
        case eOwnShape::Folder:
            std::filesystem::create_directory(path);
            return testsupport::WriteTextFile(path + "/inside.txt", "the user's");
        case eOwnShape::Socket: return testsupport::MakeSocketNode(path);
    }
    return false;
}

// Each file the app writes for itself at a start or a quit (the library's index, the list of sent
// crash reports, the built-in levels, the waveform catalogues, the list of installed expansions)
// is written at its own name whatever stands there, at a start over its caches and at a start
// after an older version, which drops them: a link, a hard link or a link that leads nowhere is
// replaced as a name, the user's file it names kept byte for byte, and the next start reads the
// cache back instead of making it again; a named pipe, a folder or a socket is told by name, left
// as it is with what it holds, and the start goes on past it.
TEST(MirovelAppExecutableTest, AFileTheAppWritesForItselfTakesItsOwnNameWhateverStandsThere) {
    testsupport::TempFolder first;
    const std::string window = QuitAfterTwoFrames(first);
    const SRun made = RunApp(first, window);
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string group = ".local/share/mirovel/AppGroup/", caches = ".cache/mirovel/";
    const std::vector<std::string> own = {
        group + "MirovelPresets.xml",        group + "SentCrashLogs.txt",
        caches + "MirovelBuiltInLevels.bin", caches + "MirovelFactoryWaveforms.xml",
        caches + "MirovelUserWaveforms.xml", caches + "NKSProducts.txt",
    };
    // The caches a start makes (the lists are written at every quit).
    const size_t madeCaches[] = {0, 2, 3, 4};
    const SOwnShape shapes[] = {
        {"a link to the user's file", eOwnShape::LinkToAFile, true},
        {"a hard link to the user's file", eOwnShape::HardLink, true},
        {"a link that leads nowhere", eOwnShape::DanglingLink, true},
        {"a named pipe", eOwnShape::Pipe, false},
        {"a folder", eOwnShape::Folder, false},
        {"a socket", eOwnShape::Socket, false},
    };
    const std::string config = "home/" + group + "Config/MirovelIosConfig.txt";
    const std::string settings = testsupport::ReadTextFile(first.File(config));
    const std::string version = "\nLast Version Number=154004\r\n";
    ASSERT_NE(settings.find(version), std::string::npos);
    for (const bool upgrade : {false, true}) {
        for (const SOwnShape& shape : shapes) {
            SCOPED_TRACE(std::string(upgrade ? "a start after an older version, which drops the caches, over "
                                             : "a later start over ") +
                         shape.name);
            testsupport::TempFolder folder;
            std::filesystem::copy(first.File("home"), folder.File("home"), std::filesystem::copy_options::recursive);
            if (upgrade) {
                std::string older = settings;
                older.replace(older.find(version), version.size(), "\nLast Version Number=100000\r\n");
                ASSERT_TRUE(testsupport::WriteTextFile(folder.File(config), older));
            }
            std::filesystem::create_directories(folder.File("home/outside"));
            const auto users = [&](size_t i) {
                return folder.File("home/outside/notes-" + std::to_string(i) + ".txt");
            };
            const auto gone = [&](size_t i) { return folder.File("home/outside/gone-" + std::to_string(i) + ".txt"); };
            const auto notes = [](size_t i) { return "the user's notes " + std::to_string(i) + "\n"; };
            for (size_t i = 0; i < own.size(); ++i) {
                const std::string path = folder.File("home/" + own[i]);
                std::filesystem::create_directories(std::filesystem::path(path).parent_path());
                std::filesystem::remove(path);
                ASSERT_TRUE(testsupport::WriteTextFile(users(i), notes(i)));
                ASSERT_TRUE(PutShape(shape.shape, path, users(i), gone(i))) << own[i];
            }
            const std::filesystem::file_type before =
                std::filesystem::symlink_status(folder.File("home/" + own[0])).type();
            WriteText(folder.File("quit.txt"), "frames 2\nquit\n");
            const SRun run = RunApp(folder, window);
            EXPECT_EQ(run.status, 0) << run.err;
            for (size_t i = 0; i < own.size(); ++i) {
                SCOPED_TRACE(own[i]);
                const std::string path = folder.File("home/" + own[i]);
                const std::string kept = testsupport::ReadTextFile(users(i));
                EXPECT_TRUE(kept == notes(i)) << "the user's file holds " << kept.size() << " bytes, not its own";
                EXPECT_EQ(std::filesystem::hard_link_count(users(i)), 1u) << "no name of the app's shares it";
                EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(gone(i))));
                const std::string told = "mirovel-app: warning: the file " + path +
                                         " was not read: it is not a regular file (a named pipe, a device or a "
                                         "folder); it is left as it is\n";
                if (shape.replaced) {
                    struct stat info {};
                    EXPECT_TRUE(::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1)
                        << "not a file of the app's own alone at its name";
                    EXPECT_EQ(run.err.find(path), std::string::npos) << run.err;
                } else {
                    EXPECT_EQ(std::filesystem::symlink_status(path).type(), before);
                    EXPECT_NE(run.err.find(told), std::string::npos) << run.err;
                    if (shape.shape == eOwnShape::Folder) {
                        EXPECT_EQ(testsupport::ReadTextFile(path + "/inside.txt"), "the user's");
                    }
                }
            }
            if (upgrade || !shape.replaced) continue;
            // The next start finds its caches in place: none is made and put there again.
            std::vector<std::uintmax_t> inodes;
            struct stat info {};
            for (const size_t i : madeCaches)
                inodes.push_back(::lstat(folder.File("home/" + own[i]).c_str(), &info) == 0 ? info.st_ino : 0);
            const SRun next = RunApp(folder, window);
            EXPECT_EQ(next.status, 0) << next.err;
            for (size_t k = 0; k < std::size(madeCaches); ++k) {
                const std::string path = folder.File("home/" + own[madeCaches[k]]);
                EXPECT_EQ(::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0, inodes[k]) << path;
            }
        }
    }
}

// A file of gigabytes, more than its reader takes, at each file a start reads and the app writes:
// at a name the app keeps for a file of its own (the caches, the index, the lists) it is told
// removed and the app's own file takes the name (a second name of the big file keeps its bytes);
// at a file of the user's (the settings, favourites, the last sound, the user defaults) it is told
// left as it is, and the run and its quit leave it so, byte for byte at its name.
TEST(MirovelAppExecutableTest, AFileTooLargeToReadIsRemovedAtAnOwnNameAndLeftAtAUsersAsTold) {
    testsupport::TempFolder folder;
    const std::string window = QuitAfterTwoFrames(folder);
    const SRun made = RunApp(folder, window);
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string group = "home/.local/share/mirovel/AppGroup/", caches = "home/.cache/mirovel/";
    const struct {
        std::string name;
        bool own;
        const char* reason;
    } files[] = {
        {group + "MirovelPresets.xml", true, "it is larger than 67108864 bytes"},
        {group + "SentCrashLogs.txt", true, "it is larger than 67108864 bytes"},
        {caches + "MirovelBuiltInLevels.bin", true, "it is larger than 67108864 bytes"},
        {caches + "MirovelFactoryWaveforms.xml", true, "it is larger than 67108864 bytes"},
        {caches + "MirovelUserWaveforms.xml", true, "it is larger than 67108864 bytes"},
        {caches + "NKSProducts.txt", true, "it is larger than 67108864 bytes"},
        {group + "Config/MirovelIosConfig.txt", false, "it is larger than 67108864 bytes"},
        {group + "FavouritePresets.txt", false, "it is larger than 67108864 bytes"},
        {group + "LastUsedPreset.tvpr", false, "it is larger than 1048576 bytes"},
        {"home/.local/share/mirovel/Library/Preferences/standard.txt", false,
         "it is larger than 16 MB, more than any user defaults hold"},
    };
    constexpr uintmax_t kBig = uintmax_t{3} << 30;
    const std::string second = folder.File("home/second-name");
    std::vector<ino_t> inodes;
    for (const auto& file : files) {
        const std::string path = folder.File(file.name);
        ASSERT_TRUE(std::filesystem::exists(path)) << "the first start wrote " << path;
        std::filesystem::remove(path);
        // Sparse: nothing large is written.
        ASSERT_TRUE(testsupport::WriteTextFile(path, "the start of something large"));
        std::filesystem::resize_file(path, kBig);
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        inodes.push_back(info.st_ino);
    }
    // The index has a second name, which is not the app's.
    std::filesystem::create_hard_link(folder.File(files[0].name), second);
    const SRun run = RunApp(folder, window);
    EXPECT_EQ(run.status, 0) << run.err;
    for (size_t i = 0; i < std::size(files); ++i) {
        const auto& file = files[i];
        SCOPED_TRACE(file.name);
        const std::string path = folder.File(file.name);
        const std::string told =
            "mirovel-app: warning: the file " + path + " was not read: " + file.reason + "; " +
            (file.own ? "it is at a name the app keeps for a file of its own, and is removed" : "it is left as it is") +
            "\n";
        EXPECT_NE(run.err.find(told), std::string::npos) << run.err;
        struct stat info {};
        const bool there = ::lstat(path.c_str(), &info) == 0;
        if (file.own) {
            // Gone, or the app's own file written since (which may take the freed inode).
            EXPECT_TRUE(!there ||
                        (S_ISREG(info.st_mode) && static_cast<uintmax_t>(info.st_size) < (uintmax_t{64} << 20)));
        } else {
            ASSERT_TRUE(there);
            EXPECT_EQ(info.st_ino, inodes[i]);
            EXPECT_EQ(static_cast<uintmax_t>(info.st_size), kBig);
            std::ifstream in(path, std::ios::binary);
            std::string start(28, '\0');
            in.read(start.data(), 28);
            EXPECT_EQ(start, "the start of something large");
        }
    }
    // The caches a start makes are its own again, the index among them.
    for (const size_t i : {0, 2, 3, 4}) EXPECT_TRUE(std::filesystem::is_regular_file(folder.File(files[i].name)));
    EXPECT_EQ(std::filesystem::file_size(second), kBig);
    EXPECT_EQ(std::filesystem::hard_link_count(second), 1u);
}

// Every option's value and every file named is checked before it is used: an empty, missing,
// malformed or out-of-range one is told in words and ends the app with a status, never an abort;
// a named pipe or a folder given as a file to read is refused unread and left as it is.
TEST(MirovelAppExecutableTest, BadArgumentsAreToldAndEndTheApp) {
    testsupport::TempFolder folder;
    WriteText(folder.File("bad.json"), "{\"title\": \"x\", \"colour\": \"red\"}");
    ASSERT_EQ(mkfifo(folder.File("pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(folder.File("folder"));
    const std::string window = "--video dummy --audio null --midi none --seconds 60 ";
    struct SCase {
        std::string args;
        int status;
        const char* message;
    };
    const SCase cases[] = {
        {"--audio wave:x.wav", 2, "--audio takes jack, pulse, alsa, wav:FILE or null"},
        {"--audio wav:", 2, "--audio takes jack, pulse, alsa, wav:FILE or null, not \"wav:\""},
        {"--seconds -1", 2, "--seconds takes"},
        {"--seconds 0x10", 2, "--seconds takes a number of seconds above 0 and at most 86400, not \"0x10\""},
        {"--seconds 1e-300", 2, "--seconds takes"},
        {"--seconds nan", 2, "--seconds takes"},
        {"--seconds 86400.5", 2, "--seconds takes"},
        {"--seconds ' 1'", 2, "--seconds takes"},
        {"--size 10x", 2, "--size takes WxH"},
        {"--size 1e3x500", 2, "--size takes WxH in whole points from 1 to 8192, not \"1e3x500\""},
        {"--size 0x768", 2, "--size takes WxH"},
        {"--size 8193x768", 2, "--size takes WxH"},
        {"--size 1024x768x2", 2, "--size takes WxH"},
        {"--midi JACK", 2, "--midi takes alsa, jack or none, not \"JACK\""},
        {"--bogus", 2, "unknown option --bogus"},
        {"--midi", 2, "--midi needs a value"},
        {"''", 2, "an empty argument names no file"},
        {window + "''", 2, "an empty argument names no file"},
        {"--audio ''", 2, "--audio needs a value, not an empty text"},
        {"--video ''", 2, "--video needs a value, not an empty text"},
        {"--snapshot ''", 2, "--snapshot needs a value, not an empty text"},
        {"--script ''", 2, "--script needs a value, not an empty text"},
        {"--notify ''", 2, "--notify needs a value, not an empty text"},
        {"--notify bad.json", 2, "the unknown key \"colour\""},
        {"--notify missing.json", 2, "cannot read missing.json"},
        {"--notify pipe", 2, "cannot read pipe: not a regular file"},
        {"--notify folder", 2, "cannot read folder: not a regular file"},
        {window + "--script pipe", 1, "cannot read the script pipe: not a regular file"},
        {window + "--script folder", 1, "cannot read the script folder: not a regular file"},
        {"--video no-such-driver --audio null --midi none", 1, "mirovel-app:"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.args);
        const SRun run = RunApp(folder, c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("terminate called"), std::string::npos) << run.err;
    }
    EXPECT_EQ(std::filesystem::status(folder.File("pipe")).type(), std::filesystem::file_type::fifo);

    // A file named from a folder that has gone from under the start: its path cannot be made whole,
    // and the app starts and tells that it could not open it.
    std::filesystem::create_directory(folder.File("gone"));
    const SRun run = RunApp(folder, "--video dummy --audio null --midi none --seconds 0.5 Lost.tvpr",
                            "sh -c 'cd gone && rmdir ../gone && exec \"$0\" \"$@\"'");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("mirovel-app: could not open Lost.tvpr"), std::string::npos) << run.err;
}

// A cache folder that cannot be made (a link to nowhere where a cleared RAM disk was) leaves the
// app playing: the smallest window's alert names the folder and what stands there, as the terminal
// does once, and once it is answered a key of the on-screen keyboard sounds and SAVE opens its
// menu at its first tap.
TEST(MirovelAppExecutableTest, ACacheFolderThatCannotBeMadeIsToldInTheWindowAndTheKeysPlay) {
    testsupport::TempFolder folder;
    std::filesystem::create_directories(folder.File("home/.cache"));
    const std::string cache = folder.File("home/.cache/mirovel");
    ASSERT_EQ(symlink(folder.File("nowhere").c_str(), cache.c_str()), 0);
    const std::string said = "the cache folder " + cache + " could not be made: it is a link that leads nowhere (to " +
                             folder.File("nowhere") +
                             "); the sound plays, and what would be kept there is made again at each start";
    const std::string args = "--video dummy --midi none --size 667x375 --seconds 120 ";
    WriteText(folder.File("look.txt"), "frames 1\ntick 0.5\ndump views.json\nquit\n");
    const SRun look = RunApp(folder, args + "--audio null --script look.txt", "MIROVEL_DEVICE_MODEL=iPhone");
    ASSERT_EQ(look.status, 0) << look.err;
    EXPECT_NE(look.err.find("mirovel-app: warning: " + said + "\n"), std::string::npos) << look.err;
    // The window's sentence begins with a capital.
    const std::string shown = "T" + said.substr(1) + ".";
    const std::string views = testsupport::ReadTextFile(folder.File("views.json"));
    EXPECT_NE(views.find("\"alert\": {\"title\": \"A folder could not be made\", \"message\": \"" + shown + "\"}"),
              std::string::npos)
        << views.substr(views.find("\"alert\""), 400);
    double x = 0, y = 0;
    ASSERT_TRUE(appprocess::KeyboardPoint(views, x, y));
    std::smatch save;
    ASSERT_TRUE(std::regex_search(views, save,
                                  std::regex("\"name\": \"_saveButton\", \"frame\": \\[([0-9.]+), ([0-9.]+), "
                                             "([0-9.]+), ([0-9.]+)\\]")));
    const std::string saveAt = std::to_string(std::stod(save[1]) + std::stod(save[3]) / 2) + " " +
                               std::to_string(std::stod(save[2]) + std::stod(save[4]) / 2);

    const std::string key = std::to_string(x) + " " + std::to_string(y);
    WriteText(folder.File("play.txt"),
              "frames 1\ntick 0.5\nkey Return\nframes 2\ndump answered.json\naudio 4410\n"
              "mark marks.txt\ndown 0 " +
                  key + "\naudio 22050\nmark marks.txt\nup 0 " + key + "\naudio 4410\nmark marks.txt\ntap " + saveAt +
                  "\nframes 3\ntick 0.3\nframes 2\ndump saved.json\nquit\n");
    const SRun play = RunApp(folder, args + "--audio wav:out.wav --script play.txt", "MIROVEL_DEVICE_MODEL=iPhone");
    ASSERT_EQ(play.status, 0) << play.err;
    EXPECT_NE(testsupport::ReadTextFile(folder.File("answered.json")).find("\"alert\": null"), std::string::npos);
    const std::vector<size_t> marks = Marks(folder.File("marks.txt"));
    ASSERT_EQ(marks.size(), 3u);
    uint32_t rate = 0;
    const std::vector<float> samples = ReadFloatWav(folder.File("out.wav"), rate);
    ASSERT_GT(rate, 0u);
    EXPECT_GT(Peak(samples, (marks[0] + rate / 10) * 2, marks[1] * 2), 0.05f) << "the held key sounds";
    EXPECT_NE(testsupport::ReadTextFile(folder.File("saved.json")).find("\"class\": \"UIKWMenu\""), std::string::npos)
        << "SAVE's first tap after the alert opens its menu";
    EXPECT_FALSE(std::filesystem::exists(folder.File("nowhere")));
}

// An output that cannot open (no JACK server for this process, an ALSA that cannot even read its
// configuration, nothing at all) leaves the app silent, not gone: the window opens with the audio
// session's alert, which says why, and the terminal has the app's one message, not the
// library's own lines.
TEST(MirovelAppExecutableTest, AMissingOutputOpensTheWindowWithAnAlertThatTellsWhy) {
    testsupport::TempFolder folder;
    // The alert may come before the first frame or just after it; nothing need draw the window a
    // second time once it shows.
    WriteText(folder.File("look.txt"), "frames 1\ntick 0.5\ndump views.json\nquit\n");
    const std::pair<const char*, const char*> cases[] = {
        {"jack", "No JACK server is running; the sound starts once one does"},
        {"alsa", "the alsa audio output could not be opened\\n  alsa: "},
    };
    for (const auto& [audio, message] : cases) {
        SCOPED_TRACE(audio);
        std::filesystem::remove(folder.File("views.json"));
        const SRun run = RunApp(
            folder, std::string("--video dummy --audio ") + audio + " --midi none --seconds 60 --script look.txt",
            "JACK_DEFAULT_SERVER=mirovel-no-such-server ALSA_CONFIG_PATH='" + folder.File("no-such-alsa.conf") + "'");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find(std::string("the ") + audio + " audio output could not be opened"), std::string::npos)
            << run.err;
        EXPECT_EQ(run.err.find("ALSA lib"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("Cannot connect to server"), std::string::npos) << run.err;
        const std::string views = testsupport::ReadTextFile(folder.File("views.json"));
        EXPECT_NE(
            views.find(std::string("\"alert\": {\"title\": \"Could not activate audio session\", \"message\": \"") +
                       message),
            std::string::npos)
            << views.substr(0, 400);
    }
}

// The app's start lists the library and cleans the folders it writes in, at a first start and at
// the one after an older version: the user's files there whose names look like the app's while it
// writes stay byte for byte, and the leftovers of the app's own killed writes go.
TEST(MirovelAppExecutableTest, AStartKeepsTheUsersFilesOfEveryLookAndRemovesTheAppsLeftovers) {
    testsupport::TempFolder folder;
    const std::string group = folder.File("home/.local/share/mirovel/AppGroup");
    WriteText(folder.File("quit.txt"), "frames 2\nquit\n");
    for (const char* start : {"first", "after an older version"}) {
        SCOPED_TRACE(start);
        const testsupport::LibraryLeftovers library(group);
        ASSERT_TRUE(library.Made());
        if (std::string(start) != "first")
            std::ofstream(group + "/Config/MirovelIosConfig.txt", std::ios::app) << "Last Version Number=154003\r\n";
        const SRun run = RunApp(folder, "--video dummy --audio null --midi none --seconds 60 --script quit.txt");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(library.Lookalikes(), library.Planted()) << "byte for byte as they were";
        EXPECT_EQ(library.LeftoversStanding(), std::vector<std::string>{});
    }
}

}  // namespace
