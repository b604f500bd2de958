// The instrument's note that follows a program change of the MIDI banks in the host's block, exported (freewheeling) and live at the hosts' block lengths: it plays the new sound as the same note a block later does; and a key after a voice-mode switch in its block plays as it does alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/lv2/LilvHost.h"
#include "tests/support/SpectrumMeasure.h"
#include "tests/support/TestSupport.h"

namespace lv2programchange {
namespace {

using lv2test::CInstance;
using lv2test::kInstrumentURI;
using lv2test::Note;
using lv2test::SMidiEvent;

constexpr double kRate = 44100.0;
constexpr int64_t Frames(double seconds) { return static_cast<int64_t>(seconds * kRate); }
constexpr uint8_t kKey = 60;
const uint32_t kLengths[] = {1024, 512, 256, 64};
// Frames after the change the note is struck: at its frame, one and 32 frames later, 20 ms later.
const int64_t kDelays[] = {0, 1, 32, Frames(0.02)};

// The MIDI banks of the step's process, before its first instance: program 0 is Church Organ,
// program 1 Soft Sine Lead.
void AssignPrograms() { ASSERT_TRUE(lv2test::AssignMidiPrograms({"Keys/Church Organ", "Synth Lead/Soft Sine Lead"})); }

// Renders blocks of the length until the instance tells of a state change at or after frame from
// (its own sound change), as a host's blocks go on while the worker loads, and returns its frame;
// -1 when none comes within a minute.
int64_t WaitForTheSound(CInstance& instance, uint32_t length, int64_t from, const std::vector<SMidiEvent>& events) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const int64_t frame : instance.StateChanges())
            if (frame >= from) return frame;
        instance.Render(length, {length}, events);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}

// Renders blocks of the length, as a host's go on while the worker loads, until the key held
// back behind a program change sounds at or after frame from, and returns the frame it starts
// at; -1 when it does not within a minute. Its note-off is sent only then, so that where it
// starts depends on the worker's pace but what it plays does not.
int64_t WaitForTheNote(CInstance& instance, uint32_t length, int64_t from, const std::vector<SMidiEvent>& events) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int64_t looked = from;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<float>& left = instance.Left();
        for (int64_t frame = looked; frame < instance.Frames(); ++frame)
            if (std::fabs(left[static_cast<size_t>(frame)]) > 1e-4f) return frame;
        looked = std::max(looked, instance.Frames());
        instance.Render(length, {length}, events);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}

struct SHeard {
    double level = -999.0;
    double harmonics[3] = {};
};

double Decibels(double value) { return value > 0.0 ? 20.0 * std::log10(value) : -999.0; }

// The level over 0.4 s from the frame, and partials 2 to 4 of key 60 against its fundamental (dB,
// at least -40).
SHeard Listen(const CInstance& instance, int64_t from) {
    SHeard heard;
    const size_t a = static_cast<size_t>(from), n = static_cast<size_t>(Frames(0.4));
    heard.level = lv2test::RmsDecibels(instance.Left().data() + a, n);
    const double f0 = 440.0 * std::pow(2.0, (kKey - 69) / 12.0);
    const float* x = instance.Left().data() + a;
    const double fundamental = testsupport::HannBinMagnitude(x, n, f0, kRate);
    for (int k = 2; k <= 4; ++k)
        heard.harmonics[k - 2] =
            std::max(-40.0, Decibels(testsupport::HannBinMagnitude(x, n, k * f0, kRate) / fundamental));
    return heard;
}

// Church Organ first (program 0), then CC 0 and program 1 a quarter into a block, key 60 struck
// delay frames after it and held 0.5 s from where it sounds. Live, the blocks go on while the
// worker loads each program; the note sounds once the new sound is in place, and is heard from a
// block after the instance told of it.
SHeard PlayTheChange(uint32_t length, bool exporting, int64_t delay) {
    CInstance instance(kInstrumentURI, kRate);
    EXPECT_NE(instance.instance(), nullptr);
    instance.Control("freewheel") = exporting ? 1.0f : 0.0f;
    std::vector<SMidiEvent> events = {Note(0, 0xB0, 0, 0), Note(0, 0xC0, 0, 0)};
    instance.Render(length, {length}, events);
    if (!exporting) {
        EXPECT_GE(WaitForTheSound(instance, length, 0, events), 0) << "program 0 never loaded";
    }
    instance.Render(Frames(0.2) / length * length, {length}, events);
    const int64_t change = instance.Frames() + length / 4;
    events = {Note(change, 0xB0, 0, 0), Note(change, 0xC0, 1, 0), Note(change + delay, 0x90, kKey, 100)};
    instance.Render(length, {length}, events);
    int64_t sounds = change + delay;
    if (!exporting) {
        // Heard from the new sound's place on (a note the load ended is silent there), its note-off
        // sent once it sounds.
        const int64_t onset = WaitForTheNote(instance, length, change, events);
        EXPECT_GE(onset, change + delay) << "the note never sounded";
        const int64_t told = WaitForTheSound(instance, length, change, events);
        EXPECT_GE(told, 0) << "program 1 never loaded";
        sounds = std::max({sounds, onset, told + 2 * static_cast<int64_t>(length)});
    }
    events.push_back(Note(std::max(sounds + Frames(0.5), instance.Frames()), 0x80, kKey, 0));
    if (sounds + Frames(0.7) > instance.Frames())
        instance.Render(sounds + Frames(0.7) - instance.Frames(), {length}, events);
    return Listen(instance, sounds + 64);
}

// A voice-mode switch (CC 126 on the organ, CC 127 on the mono lead) in the block of key 60, at
// its frame or after it; or the key alone.
double PlayTheSwitch(uint32_t length, uint8_t program, uint8_t controller, int64_t delay, bool switched) {
    CInstance instance(kInstrumentURI, kRate);
    EXPECT_NE(instance.instance(), nullptr);
    instance.Control("freewheel") = 1.0f;
    instance.Render(length, {length}, {Note(0, 0xB0, 0, 0), Note(0, 0xC0, program, 0)});
    instance.Control("freewheel") = 0.0f;
    instance.Render(Frames(0.2) / length * length, {length});
    const int64_t at = instance.Frames() + length / 4;
    std::vector<SMidiEvent> events = {Note(at + delay, 0x90, kKey, 100), Note(at + delay + Frames(0.5), 0x80, kKey, 0)};
    if (switched) events.insert(events.begin(), Note(at, 0xB0, controller, 0));
    instance.Render(Frames(0.6), {length}, events);
    return Listen(instance, at + delay + 64).level;
}

void Write(std::ostream& out, const std::string& name, const SHeard& heard) {
    out << name << ' ' << heard.level << ' ' << heard.harmonics[0] << ' ' << heard.harmonics[1] << ' '
        << heard.harmonics[2] << '\n';
}

// The steps, each in a process of its own (the first instance reads the MIDI banks): each case's
// level and partials into levels.txt, by name.
TEST(DISABLED_LV2ProgramChangeStep, Run) {
    const char* step = lv2test::StepName();
    const char* folder = lv2test::StepFolder();
    ASSERT_NE(step, nullptr);
    ASSERT_NE(folder, nullptr);
    AssignPrograms();
    const std::string mode = step;
    std::ofstream out(std::string(folder) + "/levels.txt");
    for (const uint32_t length : kLengths) {
        const std::string prefix = mode + " " + std::to_string(length) + " ";
        if (mode == "switch") {
            for (const int64_t delay : {int64_t{0}, int64_t{1}, int64_t{32}}) {
                for (const uint8_t controller : {uint8_t{126}, uint8_t{127}}) {
                    const uint8_t program = controller == 126 ? 0 : 1;
                    SHeard alone, switched;
                    alone.level = PlayTheSwitch(length, program, controller, delay, false);
                    switched.level = PlayTheSwitch(length, program, controller, delay, true);
                    const std::string name = prefix + std::to_string(controller) + "+" + std::to_string(delay);
                    Write(out, name + "-alone", alone);
                    Write(out, name + "-switched", switched);
                }
            }
            continue;
        }
        Write(out, prefix + "later", PlayTheChange(length, mode == "export", length));
        for (const int64_t delay : kDelays)
            Write(out, prefix + std::to_string(delay), PlayTheChange(length, mode == "export", delay));
    }
}

std::vector<std::pair<std::string, SHeard>> RunTheStep(const std::string& step) {
    testsupport::TempFolder folder;
    EXPECT_EQ(lv2test::RunStep("LV2ProgramChangeStep", step, folder.Path()), 0) << step;
    std::vector<std::pair<std::string, SHeard>> cases;
    std::istringstream lines(testsupport::ReadTextFile(folder.File("levels.txt")));
    std::string mode, length, which;
    SHeard heard;
    while (lines >> mode >> length >> which >> heard.level >> heard.harmonics[0] >> heard.harmonics[1] >>
           heard.harmonics[2])
        cases.emplace_back(length + " " + which, heard);
    return cases;
}

// Exported and live, at each of the hosts' lengths: the note struck at the change's frame, just
// after it and 20 ms later plays as the same note struck a block later, in the new sound (the
// lead's partials, not the organ's).
TEST(LV2ProgramChangeTest, TheNoteInTheBlockOfAProgramChangePlaysTheNewSound) {
    for (const char* step : {"export", "live"}) {
        SCOPED_TRACE(step);
        const auto cases = RunTheStep(step);
        ASSERT_EQ(cases.size(), 4u * (1 + 4));
        for (size_t i = 0; i < cases.size(); i += 5) {
            const SHeard& later = cases[i].second;
            EXPECT_GT(later.level, -40.0) << cases[i].first;
            for (size_t k = 1; k < 5; ++k) {
                const SHeard& heard = cases[i + k].second;
                SCOPED_TRACE(cases[i + k].first);
                EXPECT_NEAR(heard.level, later.level, 3.0);
                for (int h = 0; h < 3; ++h)
                    EXPECT_NEAR(heard.harmonics[h], later.harmonics[h], 6.0) << "partial " << h + 2;
            }
        }
    }
}

// After CC 126 (mono, on the organ) or CC 127 (poly, on the mono lead) a key in the same block
// plays within 6 dB of the key alone.
TEST(LV2ProgramChangeTest, AKeyAfterAVoiceModeSwitchInItsBlockPlaysAsAlone) {
    const auto cases = RunTheStep("switch");
    ASSERT_EQ(cases.size(), 4u * 3 * 2 * 2);
    for (size_t i = 0; i < cases.size(); i += 2) {
        SCOPED_TRACE(cases[i + 1].first);
        EXPECT_GT(cases[i].second.level, -40.0);
        EXPECT_NEAR(cases[i + 1].second.level, cases[i].second.level, 6.0);
    }
}

}  // namespace
}  // namespace lv2programchange
