// Several instances of the instrument in one host process: each its own channel, rendering on threads of their own, one removed while the other plays on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/lv2/LilvHost.h"
#include "tests/support/LibraryLeftovers.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TestSupport.h"

namespace {

using lv2test::CInstance;
using lv2test::kInstrumentURI;
using lv2test::Note;

constexpr int64_t kPhrase = 44100;

std::vector<lv2test::SMidiEvent> FirstsNotes() {
    return {Note(0, 0x90, 60, 100), Note(11025, 0x90, 67, 90), Note(22050, 0x80, 60, 0), Note(33075, 0x80, 67, 0)};
}

// The first instance's phrase, alone or beside a second instance playing other notes and another
// sound on a thread of its own; then the second is removed and the first plays its phrase again.
TEST(DISABLED_LV2InstancesStep, Run) {
    const char* step = lv2test::StepName();
    const char* folder = lv2test::StepFolder();
    ASSERT_NE(step, nullptr);
    ASSERT_NE(folder, nullptr);
    const bool together = std::string(step) == "together";
    auto first = std::make_unique<CInstance>(kInstrumentURI, 44100.0);
    auto second = std::make_unique<CInstance>(kInstrumentURI, 44100.0);
    ASSERT_NE(first->instance(), nullptr);
    ASSERT_NE(second->instance(), nullptr);
    ASSERT_TRUE(lv2test::LoadPreset(*first, kInstrumentURI, "Upright Thump"));
    ASSERT_TRUE(lv2test::LoadPreset(*second, kInstrumentURI, "Brass Section"));
    std::thread other;
    if (together)
        other = std::thread([&second] {
            second->Render(kPhrase, {128}, {Note(0, 0x90, 48, 120), Note(0, 0x90, 52, 120), Note(30000, 0x80, 48, 0)});
        });
    first->Render(kPhrase, {256}, FirstsNotes());
    if (other.joinable()) other.join();
    if (together) {
        // The second instance played a sound of its own.
        double level = 0.0;
        for (const float x : second->Left()) level += static_cast<double>(x) * x;
        EXPECT_GT(level, 1.0);
    }
    second.reset();
    std::vector<lv2test::SMidiEvent> again = FirstsNotes();
    for (lv2test::SMidiEvent& e : again) e.frame += kPhrase;
    first->Render(kPhrase, {256}, again);
    std::ofstream file(std::string(folder) + "/" + step + ".raw", std::ios::binary);
    file.write(reinterpret_cast<const char*>(first->Left().data()),
               static_cast<std::streamsize>(first->Left().size() * sizeof(float)));
}

// The first instance at 48 kHz (a sound with a reverb, which a rate change resets) renders on a
// thread of its own; in the step "joined" a second instance at 48 kHz is made while it renders,
// well inside its phrase.
TEST(DISABLED_LV2InstanceMadeWhileAnotherRendersStep, Run) {
    const char* step = lv2test::StepName();
    const char* folder = lv2test::StepFolder();
    ASSERT_NE(step, nullptr);
    ASSERT_NE(folder, nullptr);
    constexpr uint32_t kBlock = 256;
    constexpr int kBlocks = 160;
    CInstance first(kInstrumentURI, 48000.0);
    ASSERT_NE(first.instance(), nullptr);
    ASSERT_TRUE(lv2test::LoadPreset(first, kInstrumentURI, "Church Organ"));
    std::atomic<bool> started{false}, made{false};
    std::thread renderer([&] {
        const std::vector<lv2test::SMidiEvent> notes = {Note(0, 0x90, 60, 100), Note(0, 0x90, 64, 100),
                                                        Note(20000, 0x80, 60, 0), Note(20000, 0x80, 64, 0)};
        for (int b = 0; b < kBlocks; ++b) {
            // The second instance comes after the fourth block and before the last four.
            if (b == 4) started.store(true);
            if (b == kBlocks - 4)
                while (!made.load()) std::this_thread::yield();
            first.Render(kBlock, {kBlock}, notes);
        }
    });
    while (!started.load()) std::this_thread::yield();
    std::unique_ptr<CInstance> second;
    if (std::string(step) == "joined") {
        second = std::make_unique<CInstance>(kInstrumentURI, 48000.0);
        EXPECT_NE(second->instance(), nullptr);
    }
    made.store(true);
    renderer.join();
    std::ofstream file(std::string(folder) + "/" + step + ".raw", std::ios::binary);
    file.write(reinterpret_cast<const char*>(first.Left().data()),
               static_cast<std::streamsize>(first.Left().size() * sizeof(float)));
}

std::string RenderStep(const std::string& step, const testsupport::TempFolder& folder) {
    EXPECT_EQ(lv2test::RunStep("LV2InstancesStep", step, folder.Path()), 0) << step;
    return testsupport::ReadTextFile(folder.File(step + ".raw"));
}

TEST(LV2InstancesTest, TwoInstancesRenderSideBySideAndTheFirstsBitsStayItsOwn) {
    testsupport::TempFolder folder;
    const std::string alone = RenderStep("alone", folder);
    const std::string together = RenderStep("together", folder);
    ASSERT_EQ(alone.size(), 2u * kPhrase * sizeof(float));
    EXPECT_TRUE(alone == together);
    // The first plays on after the second has gone: its second phrase sounds as loud as its first.
    std::vector<float> samples(alone.size() / sizeof(float));
    std::memcpy(samples.data(), alone.data(), alone.size());
    const double before = lv2test::RmsDecibels(samples.data(), kPhrase);
    const double after = lv2test::RmsDecibels(samples.data() + kPhrase, kPhrase);
    EXPECT_GT(before, -40.0);
    EXPECT_NEAR(after, before, 1.0);
}

// Making an instance moves no other instance's rate: the first's bits are the same whether or not
// a second was made while it rendered (the ThreadSanitizer build sees the two threads).
TEST(LV2InstancesTest, AnInstanceMadeWhileAnotherRendersLeavesItsRateAndBitsAlone) {
    testsupport::TempFolder folder;
    auto render = [&folder](const std::string& step) {
        EXPECT_EQ(lv2test::RunStep("LV2InstanceMadeWhileAnotherRendersStep", step, folder.Path()), 0) << step;
        return testsupport::ReadTextFile(folder.File(step + ".raw"));
    };
    const std::string alone = render("alone");
    const std::string joined = render("joined");
    ASSERT_EQ(alone.size(), 160u * 256u * sizeof(float));
    std::vector<float> samples(alone.size() / sizeof(float));
    std::memcpy(samples.data(), alone.data(), alone.size());
    EXPECT_GT(lv2test::RmsDecibels(samples.data(), samples.size()), -40.0);
    EXPECT_TRUE(alone == joined);
}

// Two host threads each make instances, play them and free them, at once, round after round:
// every round starts the engine anew with the first instance of the two and ends it with the
// last (the ThreadSanitizer build watches the two threads; each instance plays its notes).
TEST(LV2InstancesTest, InstancesMadePlayedAndFreedOnTwoThreadsAtOnceEachPlay) {
    constexpr int kRounds = 4;
    constexpr int kPerRound = 2;
    std::atomic<int> arrived{0};
    auto host = [&arrived](int thread, std::vector<double>& levels) {
        for (int round = 0; round < kRounds; ++round) {
            // Both threads start a round together, so that their instances come and go at once.
            arrived.fetch_add(1);
            while (arrived.load() < 2 * (round + 1)) std::this_thread::yield();
            std::vector<std::unique_ptr<CInstance>> made;
            for (int i = 0; i < kPerRound; ++i) {
                made.push_back(std::make_unique<CInstance>(kInstrumentURI, 48000.0));
                if (made.back()->instance() == nullptr) {
                    levels.push_back(-200.0);
                    made.pop_back();
                    continue;
                }
                made.back()->Render(2048, {256}, {Note(0, 0x90, static_cast<uint8_t>(48 + 7 * thread + i), 110)});
            }
            for (std::unique_ptr<CInstance>& instance : made) {
                instance->Render(4096, {128});
                levels.push_back(lv2test::RmsDecibels(instance->Left().data() + 1024, 4096));
                instance.reset();
            }
        }
    };
    ASSERT_NE(lv2test::Plugin(kInstrumentURI), nullptr);
    std::vector<double> first, second;
    std::thread other(host, 1, std::ref(second));
    host(0, first);
    other.join();
    ASSERT_EQ(first.size(), static_cast<size_t>(kRounds * kPerRound));
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_GT(first[i], -50.0) << "instance " << i << " of the first thread";
        EXPECT_GT(second[i], -50.0) << "instance " << i << " of the second thread";
    }
}

// The pitch of the note held in the instance's frames from a frame on, in cents from A4: its
// period first (the shortest lag of the frames' autocorrelation within a few percent of the
// best, between 55 and 1760 Hz), then the strongest component near it. An organ's harmonics and
// drifts leave it within a few cents of its own pitch; a channel played at another rate than its
// host's moves it by the rates' ratio (an octave from 48 to 96 kHz).
double CentsOfHeldNote(const CInstance& instance, int64_t from, int64_t frames, double rate) {
    const float* x = instance.Left().data() + from;
    const size_t n = static_cast<size_t>(frames) / 2;
    const size_t shortest = static_cast<size_t>(rate / 1760.0), longest = static_cast<size_t>(rate / 55.0);
    std::vector<double> correlation(longest + 1, 0.0);
    double best = 0.0;
    for (size_t lag = shortest; lag <= longest; ++lag) {
        double sum = 0.0;
        for (size_t i = 0; i < n; ++i) sum += static_cast<double>(x[i]) * x[i + lag];
        correlation[lag] = sum;
        best = std::max(best, sum);
    }
    size_t period = longest;
    for (size_t lag = shortest + 1; lag < longest; ++lag) {
        if (correlation[lag] >= 0.95 * best && correlation[lag] >= correlation[lag - 1] &&
            correlation[lag] >= correlation[lag + 1]) {
            period = lag;
            break;
        }
    }
    const double pitch =
        lv2test::MeasurePitch(x, static_cast<size_t>(frames), rate / static_cast<double>(period), rate);
    return 1200.0 * std::log2(pitch / 440.0);
}

// The instances alive at once in a process play at one rate: one at another rate is refused, with
// the reason in the host's log, and the instance playing keeps its pitch; once the last instance
// has gone, the next starts at any rate, at the same pitch.
TEST(LV2InstancesTest, AnInstanceAtAnotherRateIsRefusedWhileOthersLiveAndTheirPitchStays) {
    constexpr double kSameCents = 25.0;
    auto first = std::make_unique<CInstance>(kInstrumentURI, 48000.0);
    ASSERT_NE(first->instance(), nullptr);
    ASSERT_TRUE(lv2test::LoadPreset(*first, kInstrumentURI, "Church Organ"));
    first->Render(48000, {256}, {Note(0, 0x90, 69, 100)});
    const double before = CentsOfHeldNote(*first, 12000, 16000, 48000.0);
    EXPECT_NEAR(std::remainder(before, 1200.0), 0.0, kSameCents);

    const size_t logged = lv2test::LoggedMessages().size();
    {
        CInstance other(kInstrumentURI, 96000.0);
        EXPECT_EQ(other.instance(), nullptr);
    }
    const std::vector<std::string> messages = lv2test::LoggedMessages();
    bool told = false;
    for (size_t i = logged; i < messages.size(); ++i)
        told = told || messages[i].find("96000 Hz is not the 48000 Hz") != std::string::npos;
    EXPECT_TRUE(told) << "the refusal is not in the host's log";
    first->Render(24000, {256});
    EXPECT_NEAR(CentsOfHeldNote(*first, 52000, 16000, 48000.0), before, kSameCents);
    first.reset();

    CInstance later(kInstrumentURI, 96000.0);
    ASSERT_NE(later.instance(), nullptr);
    ASSERT_TRUE(lv2test::LoadPreset(later, kInstrumentURI, "Church Organ"));
    later.Render(96000, {512}, {Note(0, 0x90, 69, 100)});
    EXPECT_NEAR(CentsOfHeldNote(later, 24000, 32000, 96000.0), before, kSameCents);
}

// The resident memory of this process in kilobytes.
long ResidentKilobytes() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// One instance after another, each made, playing its sound and freed before the next: the first
// a sound of small waves, then sounds whose wavetables are large. Writes the threads and the
// resident memory before the first instance, after the first was freed and after the last.
TEST(DISABLED_LV2LastInstanceStep, Run) {
    const char* folder = lv2test::StepFolder();
    ASSERT_NE(folder, nullptr);
    ASSERT_NE(lv2test::Plugin(kInstrumentURI), nullptr);
    // A sanitizer's runtime starts a thread of its own with the process's second: it is part of the
    // count before.
    std::thread([] {}).join();
    const size_t threadsBefore = testsupport::ProcessThreads(MIROVEL_UNDER_SANITIZER ? 2 : 1);
    const char* const sounds[] = {"ARP Multisaw", "Resonance Bass", "Spectral Drift Pad", "Sync Sweep Lead",
                                  "Bell Strike Table"};
    std::ofstream figures(std::string(folder) + "/figures.txt");
    figures << threadsBefore;
    for (size_t i = 0; i < std::size(sounds); ++i) {
        {
            CInstance instance(kInstrumentURI, 44100.0);
            ASSERT_NE(instance.instance(), nullptr) << sounds[i];
            ASSERT_TRUE(lv2test::LoadPreset(instance, kInstrumentURI, sounds[i])) << sounds[i];
            instance.Render(22050, {512}, {Note(0, 0x90, 48, 100), Note(0, 0x90, 60, 100)});
            EXPECT_GT(lv2test::RmsDecibels(instance.Left().data(), 22050), -50.0) << sounds[i];
        }
        if (i == 0 || i + 1 == std::size(sounds))
            figures << ' ' << testsupport::ProcessThreads(threadsBefore) << ' ' << ResidentKilobytes();
    }
}

// Nothing of the plug-in runs once its last instance has gone (no worker or queue thread is left
// to touch what the host's exit or an unload of the module frees), and the wave data of the sounds
// played goes with it: memory after several sounds comes back to what one sound left.
TEST(LV2InstancesTest, TheLastInstanceFreedLeavesNoThreadAndNoWaveData) {
    testsupport::TempFolder folder;
    ASSERT_EQ(lv2test::RunStep("LV2LastInstanceStep", "cycle", folder.Path()), 0);
    std::istringstream figures(testsupport::ReadTextFile(folder.File("figures.txt")));
    size_t threadsBefore = 0, threadsAfterFirst = 0, threadsAfterLast = 0;
    long afterFirst = 0, afterLast = 0;
    ASSERT_TRUE(figures >> threadsBefore >> threadsAfterFirst >> afterFirst >> threadsAfterLast >> afterLast);
    EXPECT_EQ(threadsAfterFirst, threadsBefore);
    EXPECT_EQ(threadsAfterLast, threadsBefore);
    // A sanitizer's allocator keeps freed memory back for a while.
    if (!MIROVEL_UNDER_SANITIZER) {
        EXPECT_LE(afterLast, afterFirst * 13 / 10)
            << afterFirst << " kB after the first sound, " << afterLast << " kB after the last";
    }
}

// The engine starts with the first instance and goes with the last; a later instance starts it
// again and plays.
TEST(LV2InstancesTest, AnInstanceAfterTheLastHasGoneStartsTheEngineAgain) {
    for (int round = 0; round < 2; ++round) {
        CInstance instance(kInstrumentURI, 44100.0);
        ASSERT_NE(instance.instance(), nullptr);
        ASSERT_TRUE(lv2test::LoadPreset(instance, kInstrumentURI, "Upright Thump"));
        instance.Render(22050, {512}, {Note(0, 0x90, 60, 100)});
        EXPECT_GT(lv2test::RmsDecibels(instance.Left().data(), 22050), -40.0) << "round " << round;
    }
}

// The effect over a tenth of a second of silence in lv2apply, a host with no MIDI, in a process of
// its own whose user folders are in folder (AppGroup, Caches and the others), its log in
// log.txt: the host's status.
int ApplyTheEffect(const testsupport::TempFolder& folder) {
    const std::vector<float> input(4800, 0.0f);
    if (!lv2test::WriteFloatWave(folder.File("in.wav"), input, input, 48000)) return -1;
    const std::vector<std::string> environment = testsupport::EnvironmentWith(
        {"LV2_PATH=" + testpaths::BuildDir() + "/lv2", "MIROVEL_LIBRARY_DIR=" + folder.File("Library"),
         "MIROVEL_APP_GROUP_DIR=" + folder.File("AppGroup"), "MIROVEL_DOCUMENTS_DIR=" + folder.File("Documents"),
         "MIROVEL_CACHES_DIR=" + folder.File("Caches"), "MIROVEL_TMP_DIR=" + folder.File("tmp")});
    // The limit only guards the run against a start that hangs.
    return testsupport::RunQuietly(
        {"/bin/sh", "-c",
         "exec timeout -k 10 600 lv2apply -i '" + folder.File("in.wav") + "' -o '" + folder.File("out.wav") + "' " +
             lv2test::kEffectURI + " 2>'" + folder.File("log.txt") + "'"},
        &environment);
}

// The engine's start is the plug-in's too: a named pipe in place of a file it reads (the settings,
// the preset index and lists, the caches, a preset of the library) would hold the host's instantiate
// for good. A host with no MIDI (lv2apply) makes the effect over user folders full of them: the
// start completes, each is named in the host's log, and each is still a named pipe.
TEST(LV2InstancesTest, AStartAmongNamedPipesInPlaceOfItsFilesCompletesAndTellsEachInTheHostsLog) {
    if (testsupport::RunQuietly({"/bin/sh", "-c", "command -v lv2apply"}) != 0) GTEST_SKIP() << "no lv2apply";
    if (MIROVEL_UNDER_SANITIZER) GTEST_SKIP() << "the module needs the sanitizer's runtime, which lv2apply lacks";
    testsupport::TempFolder folder;
    const std::string pipes[] = {
        "AppGroup/Config/MirovelIosConfig.txt",
        "AppGroup/FavouritePresets.txt",
        "AppGroup/MirovelPresets.xml",
        "AppGroup/SentCrashLogs.txt",
        "AppGroup/MidiPrograms.xml",
        "AppGroup/Presets/Pipe.tvpr",
        "Caches/MirovelBuiltInLevels.bin",
        "Caches/MirovelFactoryWaveforms.xml",
        "Caches/MirovelUserWaveforms.xml",
        "Caches/NKSProducts.txt",
    };
    for (const std::string& pipe : pipes) {
        std::filesystem::create_directories(std::filesystem::path(folder.File(pipe)).parent_path());
        ASSERT_EQ(mkfifo(folder.File(pipe).c_str(), 0600), 0) << pipe;
    }
    ASSERT_EQ(ApplyTheEffect(folder), 0) << testsupport::ReadTextFile(folder.File("log.txt"));
    const std::string log = testsupport::ReadTextFile(folder.File("log.txt"));
    for (const std::string& pipe : pipes) {
        EXPECT_NE(log.find("mirovel: the file " + folder.File(pipe) +
                           " was not read: it is not a regular file (a named pipe, a device or a folder); it is left "
                           "as it is\n"),
                  std::string::npos)
            << pipe << "\n"
            << log;
        EXPECT_EQ(std::filesystem::symlink_status(folder.File(pipe)).type(), std::filesystem::file_type::fifo) << pipe;
    }
}

// A cache folder that cannot be made (a link to nowhere where a cleared RAM disk was, or a link
// to a file) leaves the plug-in playing: the host's instantiate succeeds, the effect plays the
// file through, and the host's log names the folder and what stands there once.
TEST(LV2InstancesTest, ACacheFolderThatCannotBeMadeIsToldInTheHostsLogAndThePluginPlays) {
    if (testsupport::RunQuietly({"/bin/sh", "-c", "command -v lv2apply"}) != 0) GTEST_SKIP() << "no lv2apply";
    if (MIROVEL_UNDER_SANITIZER) GTEST_SKIP() << "the module needs the sanitizer's runtime, which lv2apply lacks";
    std::vector<float> input(48000);
    for (size_t i = 0; i < input.size(); ++i) input[i] = 0.25f * std::sin(6.2831853f * 220.0f * i / 48000.0f);
    const struct {
        const char* target;
        const char* kind;
    } cases[] = {{"nowhere", "a link that leads nowhere"}, {"a file", "a link to a file"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        testsupport::TempFolder folder;
        ASSERT_TRUE(lv2test::WriteFloatWave(folder.File("in.wav"), input, input, 48000));
        ASSERT_TRUE(testsupport::WriteTextFile(folder.File("a file"), "the user's\n"));
        const std::string cache = folder.File("Caches");
        ASSERT_EQ(::symlink(folder.File(c.target).c_str(), cache.c_str()), 0);
        const std::vector<std::string> environment = testsupport::EnvironmentWith(
            {"LV2_PATH=" + testpaths::BuildDir() + "/lv2", "MIROVEL_LIBRARY_DIR=" + folder.File("Library"),
             "MIROVEL_APP_GROUP_DIR=" + folder.File("AppGroup"), "MIROVEL_DOCUMENTS_DIR=" + folder.File("Documents"),
             "MIROVEL_CACHES_DIR=" + cache, "MIROVEL_TMP_DIR=" + folder.File("tmp")});
        ASSERT_EQ(testsupport::RunQuietly(
                      {"/bin/sh", "-c",
                       "exec timeout -k 10 600 lv2apply -i '" + folder.File("in.wav") + "' -o '" +
                           folder.File("out.wav") + "' " + lv2test::kEffectURI + " 2>'" + folder.File("log.txt") + "'"},
                      &environment),
                  0)
            << testsupport::ReadTextFile(folder.File("log.txt"));
        const std::string log = testsupport::ReadTextFile(folder.File("log.txt"));
        const std::string told = "mirovel: the cache folder " + cache + " could not be made: it is " + c.kind +
                                 " (to " + folder.File(c.target) +
                                 "); the sound plays, and what would be kept there is made again at each start\n";
        const size_t at = log.find(told);
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find(cache, at + told.size()), std::string::npos) << "told once\n" << log;
        const std::vector<float> output = lv2test::ReadFloatWave(folder.File("out.wav"));
        ASSERT_EQ(output.size(), 2 * input.size());
        std::vector<float> left(input.size());
        for (size_t i = 0; i < left.size(); ++i) left[i] = output[2 * i];
        EXPECT_GT(lv2test::RmsDecibels(left.data() + 8192, 32768), -30.0) << "the effect plays its input through";
        EXPECT_FALSE(std::filesystem::exists(folder.File("nowhere")));
        EXPECT_EQ(testsupport::ReadTextFile(folder.File("a file")), "the user's\n");
    }
}

// A host's instance starts the engine, whose start lists the library and cleans the folders the
// program writes in: the user's files there whose names look like the program's while it writes
// stay byte for byte, and the leftovers of the program's own killed writes go.
TEST(LV2InstancesTest, AStartKeepsTheUsersFilesOfEveryLookAndRemovesTheProgramsLeftovers) {
    if (testsupport::RunQuietly({"/bin/sh", "-c", "command -v lv2apply"}) != 0) GTEST_SKIP() << "no lv2apply";
    if (MIROVEL_UNDER_SANITIZER) GTEST_SKIP() << "the module needs the sanitizer's runtime, which lv2apply lacks";
    testsupport::TempFolder folder;
    const testsupport::LibraryLeftovers library(folder.File("AppGroup"));
    ASSERT_TRUE(library.Made());
    ASSERT_EQ(ApplyTheEffect(folder), 0) << testsupport::ReadTextFile(folder.File("log.txt"));
    EXPECT_EQ(library.Lookalikes(), library.Planted()) << "byte for byte as they were";
    EXPECT_EQ(library.LeftoversStanding(), std::vector<std::string>{});
}

}  // namespace
