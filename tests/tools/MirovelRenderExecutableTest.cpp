// The mirovel-render executable in processes of its own: a fresh start renders the built-in phrase, and an engine that cannot start is a failure that writes nothing.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "support/TestSupport.h"

namespace {

struct SProcess {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the tool with the environment variables given (and HOME inside the folder, so the
// engine's default folders stay there).
SProcess RunExecutable(const testsupport::TempFolder& folder, const std::string& environment, const std::string& args) {
    const std::string out = folder.File("stdout.txt");
    const std::string err = folder.File("stderr.txt");
    const std::string command = "env HOME='" + folder.File("home") + "' MIROVEL_APP_GROUP_DIR= MIROVEL_LIBRARY_DIR= " +
                                "MIROVEL_CACHES_DIR= MIROVEL_TMP_DIR= " + environment + " '" MIROVEL_RENDER_EXECUTABLE "' " +
                                args + " >'" + out + "' 2>'" + err + "'";
    SProcess run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = testsupport::ReadTextFile(out);
    run.err = testsupport::ReadTextFile(err);
    return run;
}

}  // namespace

TEST(MirovelRenderExecutable, RendersTheBuiltInPhraseFromAFreshStart) {
    testsupport::TempFolder folder;
    const std::string wav = folder.File("demo.wav");
    const SProcess run = RunExecutable(folder, "", "-o '" + wav + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(std::filesystem::exists(wav));
    // The last line: peak, RMS, most voices, speed.
    std::string last = run.out.substr(0, run.out.size() - 1);
    last = last.substr(last.rfind('\n') + 1);
    EXPECT_EQ(last.rfind("peak -", 0), 0u) << last;
    EXPECT_NE(last.find(" dBFS, RMS -"), std::string::npos) << last;
    EXPECT_NE(last.find(" voices at most, "), std::string::npos) << last;
    EXPECT_NE(last.find("x real time"), std::string::npos) << last;
}

TEST(MirovelRenderExecutable, AnEngineThatCannotStartIsAFailureThatWritesNothing) {
    testsupport::TempFolder folder;
    std::filesystem::create_directories(folder.File("EmptyResources"));
    struct SCase {
        std::string resources;
        const char* message;
    };
    const SCase cases[] = {
        {folder.File("NoSuchFolder"), "the installed resources were not found"},
        {folder.File("EmptyResources"), "the engine did not start: Tarvex could not find the following configuration file"},
    };
    for (const SCase& c : cases) {
        const std::string wav = folder.File("out.wav");
        const SProcess run = RunExecutable(folder, "MIROVEL_RESOURCE_ROOT='" + c.resources + "'", "-o '" + wav + "'");
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(wav));
        EXPECT_FALSE(std::filesystem::exists(wav + ".tmp"));
    }
}
