// The instrument's loads of its sound in the order a host asks them: a live program change of the MIDI banks, then another in an exported block, which loads inside the render; a host's restore and save while the worker loads a live program change; and an instance freed while the worker's load of its live program change waits for its next block.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/lv2/LilvHost.h"
#include "tests/support/TestSupport.h"

extern char** environ;

namespace lv2loadturns {
namespace {

using lv2test::CInstance;
using lv2test::kInstrumentURI;
using lv2test::Note;
using lv2test::SoundOf;

constexpr uint32_t kBlock = 256;
constexpr int kRounds = 24;

// A block with CC 0 and the program at its first frame.
void Change(CInstance& instance, uint8_t program, bool exporting) {
    instance.Control("freewheel") = exporting ? 1.0f : 0.0f;
    const int64_t at = instance.Frames();
    instance.Render(kBlock, {kBlock}, {Note(at, 0xB0, 0, 0), Note(at, 0xC0, program, 0)});
}

// Live blocks a while, as a host's go on: time for a load the worker had left, which the test
// then sees in place (what it holds does not depend on how long).
void PlayOn(CInstance& instance) {
    instance.Control("freewheel") = 0.0f;
    for (int block = 0; block < 40; ++block) {
        instance.Render(kBlock, {kBlock});
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The steps, each in a process of its own (the first instance reads the MIDI banks: program 0 is
// Church Organ, program 1 Soft Sine Lead).
TEST(DISABLED_LV2LoadTurnsStep, Run) {
    const std::string step = lv2test::StepName() != nullptr ? lv2test::StepName() : "";
    ASSERT_TRUE(lv2test::AssignMidiPrograms({"Keys/Church Organ", "Synth Lead/Soft Sine Lead"}));
    CInstance lead(kInstrumentURI, 44100.0);
    ASSERT_NE(lead.instance(), nullptr);
    Change(lead, 1, true);
    PlayOn(lead);
    const std::string leadSound = SoundOf(lead);
    ASSERT_FALSE(leadSound.empty());
    CInstance instance(kInstrumentURI, 44100.0);
    ASSERT_NE(instance.instance(), nullptr);
    if (step == "export") {
        // Each round the organ live, the lead at once in an exported block, a note after them:
        // the lead, asked last, is the sound, every round.
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            Change(instance, 0, false);
            Change(instance, 1, true);
            const int64_t at = instance.Frames();
            instance.Render(4 * kBlock, {kBlock}, {Note(at, 0x90, 60, 100), Note(at + 3 * kBlock, 0x80, 60, 0)});
            PlayOn(instance);
            EXPECT_TRUE(SoundOf(instance) == leadSound) << "the organ in place";
        }
    } else if (step == "restore") {
        // Each round the organ live, then at once a save and the restore of the lead's state, as
        // a host's session brings it: the restore, asked last, is the sound once the worker is done.
        LilvState* saved = lead.Save();
        ASSERT_NE(saved, nullptr);
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            Change(instance, 0, false);
            LilvState* beside = instance.Save();
            EXPECT_NE(beside, nullptr);
            lilv_state_free(beside);
            instance.Restore(saved);
            PlayOn(instance);
            EXPECT_TRUE(SoundOf(instance) == leadSound) << "the organ in place";
        }
        lilv_state_free(saved);
    } else if (step == "free") {
        // Each round a live program change, and the instance freed at once, as a host removes a
        // track: the worker's load of it waits for the instance's next block, which never comes.
        // The instance goes (its load applied by the worker, or not begun), and the next one
        // plays the change asked of it.
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            auto freed = std::make_unique<CInstance>(kInstrumentURI, 44100.0);
            ASSERT_NE(freed->instance(), nullptr);
            freed->Render(kBlock, {kBlock});
            Change(*freed, static_cast<uint8_t>(round % 2), false);
            freed.reset();
        }
        Change(instance, 1, false);
        PlayOn(instance);
        EXPECT_TRUE(SoundOf(instance) == leadSound) << "the organ in place";
    } else {
        FAIL() << "no such step: " << step;
    }
}

// The step in a process of its own, its output (a sanitizer's report among it) shown in the test's.
int RunStep(const std::string& step, const std::string& folder) {
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    const std::vector<std::string> environment =
        testsupport::EnvironmentWith({"MIROVEL_LV2_STEP=" + step, "MIROVEL_LV2_STEP_FOLDER=" + folder});
    std::vector<std::string> args = {self, "--gtest_also_run_disabled_tests",
                                     "--gtest_filter=DISABLED_LV2LoadTurnsStep.Run"};
    std::vector<char*> argv, envp;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> entries = environment;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LV2LoadTurnsTest, AProgramChangeInAnExportLandsAfterTheLiveOneBeforeIt) {
    testsupport::TempFolder folder;
    EXPECT_EQ(RunStep("export", folder.Path()), 0);
}

TEST(LV2LoadTurnsTest, ARestoreAndASaveDuringTheWorkersLoadLeaveTheRestoredSound) {
    testsupport::TempFolder folder;
    EXPECT_EQ(RunStep("restore", folder.Path()), 0);
}

TEST(LV2LoadTurnsTest, AnInstanceFreedWhileItsProgramChangeWaitsForItsNextBlockGoes) {
    testsupport::TempFolder folder;
    EXPECT_EQ(RunStep("free", folder.Path()), 0);
}

}  // namespace
}  // namespace lv2loadturns
