// The bundle as `cmake --install` puts it into PREFIX/lib/lv2: moved elsewhere, with the checkout and the build out of reach, a host loads it and it plays.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/lv2/LilvHost.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TestSupport.h"

namespace {

// In the installed copy's process: a note of a factory sound, its level written to the folder.
TEST(DISABLED_LV2InstalledStep, Run) {
    const char* folder = lv2test::StepFolder();
    ASSERT_NE(folder, nullptr);
    lv2test::CInstance instance(lv2test::kInstrumentURI, 48000.0);
    ASSERT_NE(instance.instance(), nullptr);
    ASSERT_TRUE(lv2test::LoadPreset(instance, lv2test::kInstrumentURI, "Upright Thump"));
    instance.Render(24000, {512}, {lv2test::Note(0, 0x90, 57, 100)});
    std::ofstream(std::string(folder) + "/level.txt") << lv2test::RmsDecibels(instance.Left().data(), 24000);
}

TEST(LV2InstalledTest, TheInstalledBundlePlaysWithTheCheckoutAndTheBuildOutOfReach) {
    // The install copies every program; a build of only some targets (the sanitizers' passes)
    // has not made them all.
    if (!std::filesystem::exists(testpaths::AppExecutable())) GTEST_SKIP() << "this build has not made mirovel-app";
    testsupport::TempFolder folder;
    const std::string log = folder.File("install.txt");
    ASSERT_EQ(std::system(("'" + testpaths::CMakeCommand() + "' --install '" + testpaths::BuildDir() + "' --prefix '" +
                           folder.File("installed") + "' >'" + log + "' 2>&1")
                              .c_str()),
              0)
        << testsupport::ReadTextFile(log);
    const std::string prefix = folder.File("moved");
    std::filesystem::rename(folder.File("installed"), prefix);
    for (const char* file : {"mirovel.so", "manifest.ttl", "mirovel.ttl", "presets/0.ttl"})
        EXPECT_TRUE(std::filesystem::is_regular_file(prefix + "/lib/lv2/mirovel.lv2/" + file)) << file;

    // The host is a copy of this program outside the build; the checkout and the build are
    // covered by empty folders in a mount namespace of its own where the machine allows one.
    std::error_code ec;
    const std::string host = folder.File("host");
    std::filesystem::copy_file(std::filesystem::read_symlink("/proc/self/exe", ec), host);
    std::string mounts;
    if (std::system("unshare -rm true >/dev/null 2>&1") == 0) {
        const std::string checkout = std::filesystem::canonical(testpaths::TestsSourceDir() + "/..").string();
        const std::string build = std::filesystem::canonical(testpaths::BuildDir()).string();
        mounts = "mount -t tmpfs none '" + checkout + "' && ";
        if (build.rfind(checkout + "/", 0) != 0) mounts += "mount -t tmpfs none '" + build + "' && ";
    } else {
        std::fprintf(stderr, "no mount namespace: the checkout stays in reach of the installed copy\n");
    }
    // A sanitizer's suppressions named in the checkout go with the host, or its runtime refuses
    // to start once the checkout is covered.
    std::string sanitizer;
    if (const char* options = std::getenv("TSAN_OPTIONS")) {
        std::string value = options;
        const size_t at = value.find("suppressions=");
        if (at != std::string::npos) {
            const size_t from = at + std::strlen("suppressions="), to = value.find_first_of(" :", from);
            const std::string kept = folder.File("tsan.supp");
            std::filesystem::copy_file(value.substr(from, to == std::string::npos ? to : to - from), kept, ec);
            value.replace(from, to == std::string::npos ? std::string::npos : to - from, kept);
        }
        sanitizer = " TSAN_OPTIONS='" + value + "'";
    }
    const std::string run = "env -u MIROVEL_RESOURCE_ROOT" + sanitizer + " MIROVEL_LV2_TEST_BUNDLES='" + prefix +
                            "/lib/lv2' MIROVEL_LV2_STEP=installed MIROVEL_LV2_STEP_FOLDER='" + folder.Path() + "' '" +
                            host + "' --gtest_also_run_disabled_tests --gtest_filter=DISABLED_LV2InstalledStep.Run";
    const std::string command = mounts.empty() ? run : "unshare -rm sh -c \"" + mounts + "exec " + run + "\"";
    ASSERT_EQ(std::system((command + " >'" + folder.File("run.txt") + "' 2>&1").c_str()), 0)
        << testsupport::ReadTextFile(folder.File("run.txt"));
    const double level = std::atof(testsupport::ReadTextFile(folder.File("level.txt")).c_str());
    EXPECT_GT(level, -40.0);
}

}  // namespace
