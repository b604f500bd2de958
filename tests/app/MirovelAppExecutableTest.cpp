// mirovel-app in processes of its own, without a display: a run recorded to a WAV file that
// sounds only after a key of the on-screen keyboard is tapped, the snapshot of the window, the
// iPhone editor of its window's size, a delivered notification, the window on an X server of its
// own, and the refusals of bad options and of a missing audio output.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "editor/BaseViewController.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"

namespace {

struct SRun {
    int status = -1;
    std::string err;
};

// The app with fresh folders below the test's, on an iPad of 1024 by 768 points.
SRun RunApp(const testsupport::TempFolder& folder, const std::string& args, const std::string& environment = "") {
    const std::string err = folder.File("stderr.txt");
    const std::string command = "cd '" + folder.Path() + "' && env HOME='" + folder.File("home") +
                                "' MIROVEL_APP_GROUP_DIR= MIROVEL_LIBRARY_DIR= MIROVEL_CACHES_DIR= MIROVEL_TMP_DIR= "
                                "MIROVEL_DEVICE_MODEL=iPad MIROVEL_NETWORK=none " +
                                environment + " '" + testpaths::AppExecutable() + "' " + args + " >/dev/null 2>'" +
                                err + "'";
    SRun run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.err = testsupport::ReadTextFile(err);
    return run;
}

// A stereo float WAV file's samples, interleaved; its rate through rate.
std::vector<float> ReadFloatWav(const std::string& path, uint32_t& rate) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
    };
    // The chunks after "WAVE", as a reader walks them: the format's rate, then the samples.
    for (size_t at = 12; at + 8 <= bytes.size(); at += 8 + ((u32(at + 4) + 1) & ~1u)) {
        const std::string tag(bytes.data() + at, 4);
        if (tag == "fmt " && at + 16 <= bytes.size()) rate = u32(at + 12);
        if (tag != "data") continue;
        const size_t size = std::min<size_t>(u32(at + 4), bytes.size() - at - 8);
        std::vector<float> samples(size / sizeof(float));
        std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * sizeof(float));
        return samples;
    }
    return {};
}

float Peak(const std::vector<float>& samples, size_t from, size_t to) {
    float peak = 0.0f;
    for (size_t i = from; i < to && i < samples.size(); ++i) peak = std::max(peak, std::fabs(samples[i]));
    return peak;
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

TEST(MirovelAppExecutableTest, ARecordedRunOfTheBlueEditorSoundsOnlyAfterTheTappedKeyAndTheSnapshotHasTheWindowsSize) {
    testsupport::TempFolder folder;
    // The keyboard's place in the skin the app shows, from a first run's dump.
    WriteText(folder.File("dump.txt"), "tick 0.3\ndump views.json\n");
    SRun dump = RunApp(folder, "--video dummy --audio null --midi none --size 1024x768 --seconds 1 --script dump.txt");
    ASSERT_EQ(dump.status, 0) << dump.err;
    const std::string views = testsupport::ReadTextFile(folder.File("views.json"));
    EXPECT_NE(views.find("\"skin\": {\"name\": \"MrvIPadBlue\", \"index\": 0, \"scale\": 1"), std::string::npos)
        << "an iPad window of 1024 by 768 shows the blue iPad editor unscaled";
    std::smatch keyboard;
    ASSERT_TRUE(std::regex_search(views, keyboard,
                                  std::regex("\"class\": \"UIPianoView\", \"name\": [^,]+, \"frame\": \\[([-0-9.]+), "
                                             "([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\\]")))
        << "the app's editor shows an on-screen keyboard";
    const double x = std::stod(keyboard[1]) + std::stod(keyboard[3]) * 0.03;
    const double y = std::stod(keyboard[2]) + std::stod(keyboard[4]) * 0.85;

    WriteText(folder.File("tap.txt"), "tick 1.0\ndown 0 " + std::to_string(x) + " " + std::to_string(y) +
                                          "\ntick 0.6\nup 0 " + std::to_string(x) + " " + std::to_string(y) + "\n");
    SRun run = RunApp(folder,
                      "--video dummy --audio wav:out.wav --midi none --size 1024x768 --seconds 2 "
                      "--script tap.txt --snapshot snap.png");
    ASSERT_EQ(run.status, 0) << run.err;
    uint32_t rate = 0;
    const std::vector<float> samples = ReadFloatWav(folder.File("out.wav"), rate);
    ASSERT_GT(rate, 0u);
    const double seconds = static_cast<double>(samples.size()) / 2.0 / rate;
    EXPECT_NEAR(seconds, 2.0, 0.25) << "the take runs with the window";
    // Silence before the key goes down (the first 0.8 s), sound while it is held.
    EXPECT_LT(Peak(samples, 0, static_cast<size_t>(0.8 * rate) * 2), 1e-3f);
    EXPECT_GT(Peak(samples, static_cast<size_t>(1.2 * rate) * 2, static_cast<size_t>(1.6 * rate) * 2), 1e-2f);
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
        NSUserDefaults defaults(BaseViewController::kAppGroupSuiteName);
        defaults.setInteger(1, "SkinIndex");
        EXPECT_TRUE(defaults.synchronize());
    }
    platform::ResetEnvironmentOverrides();
    // A sanitizer build may take most of a second to build the skin: the run lasts long enough for the dump.
    WriteText(folder.File("dump.txt"), "tick 0.3\ndump views.json\n");
    SRun run = RunApp(folder,
                      "--video dummy --audio null --midi none --size 1024x768 --seconds 4 --script dump.txt "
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
    WriteText(folder.File("dump.txt"), "tick 0.3\ndump views.json\n");
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    SRun run = RunApp(folder,
                      "--video dummy --audio null --midi none --size " + size +
                          " --seconds 4 --script dump.txt "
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
    const uint32_t bytesPerLine = field(12), colours = field(19);
    if (format != 2 || screenWidth < width || screenHeight < height || screenWidth == 0) return -1;
    const uint32_t pixelBytes = bytesPerLine / screenWidth;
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
    if (std::system("command -v Xvfb >/dev/null 2>&1 && command -v xwd >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb and xwd are not installed";
    testsupport::TempFolder folder;
    // A server of its own on the first free display, gone with the test.
    const std::string display = folder.File("display.txt");
    ASSERT_EQ(std::system(("Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x900x24 3>'" + display +
                           "' >/dev/null 2>&1 & echo $! >'" + folder.File("xvfb.pid") + "'")
                              .c_str()),
              0);
    std::string number;
    for (int i = 0; i < 100 && number.empty(); ++i) {
        std::system("sleep 0.1");
        number = testsupport::ReadTextFile(display);
        while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    }
    const std::string stopServer = "kill $(cat '" + folder.File("xvfb.pid") + "') 2>/dev/null";
    if (number.empty()) {
        std::system(stopServer.c_str());
        FAIL() << "Xvfb did not start";
    }
    // The screen is read while the app runs, a second after its window's first passes: a build
    // with sanitizers may take several seconds to get there.
    const std::string shot = folder.File("screen.xwd");
    const std::string ready = folder.File("ready.json");
    WriteText(folder.File("ready.txt"), "tick 0.3\ndump " + ready + "\n");
    std::system(("(for i in $(seq 1 600); do [ -s '" + ready +
                 "' ] && break; sleep 0.1; done; sleep 1; xwd -root -silent "
                 "-display :" +
                 number + " -out '" + shot + ".part' && mv '" + shot + ".part' '" + shot + "') >/dev/null 2>&1 &")
                    .c_str());
    SRun run = RunApp(folder, "--video x11 --audio null --midi none --size 1024x768 --seconds 3 --script ready.txt",
                      // The desktop's session bus, which the window library opens on X and keeps
                      // for the process, is not this program's to free: the other runs check leaks.
                      "DISPLAY=:" + number + " SDL_VIDEODRIVER= ASAN_OPTIONS=detect_leaks=0");
    // The picture is taken within a second of the run's end at most.
    for (int i = 0; i < 50 && testsupport::ReadTextFile(shot).empty(); ++i) std::system("sleep 0.1");
    std::system(stopServer.c_str());
    ASSERT_EQ(run.status, 0) << run.err;
    // An empty screen has one colour; the editor's art and texts have hundreds.
    EXPECT_GT(DistinctColoursOfXwd(shot, 1024, 768), 200);
}

TEST(MirovelAppExecutableTest, BadArgumentsAndAMissingOutputAreToldAndEndTheApp) {
    testsupport::TempFolder folder;
    WriteText(folder.File("bad.json"), "{\"title\": \"x\", \"colour\": \"red\"}");
    struct SCase {
        const char* args;
        int status;
        const char* message;
    };
    const SCase cases[] = {
        {"--audio wave:x.wav", 2, "--audio takes jack, pulse, alsa, wav:FILE or null"},
        {"--seconds -1", 2, "--seconds takes"},
        {"--size 10x", 2, "--size takes WxH"},
        {"--bogus", 2, "unknown option --bogus"},
        {"--notify bad.json", 2, "the unknown key \"colour\""},
        {"--notify missing.json", 2, "cannot read missing.json"},
        {"--video no-such-driver --audio null --midi none", 1, "mirovel-app:"},
        // No JACK server runs for this process: a named output that cannot open is refused at once.
        {"--video dummy --audio jack --midi none --seconds 5", 1, "the jack audio output could not be opened"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.args);
        const SRun run = RunApp(folder, c.args, "JACK_DEFAULT_SERVER=mirovel-no-such-server");
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

}  // namespace
