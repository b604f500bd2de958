// The factory waves: the installed folder is what the generator writes, every file loads through the factory scan with its category and the start-up catalogue lists it, and each wavetable's frames are what it was designed to scan.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/oscillators/CWavesequence.h"
#include "engine/EngineTestFixture.h"
#include "foundation/CFileHelpers.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"
#include "tools/gen/waves/CFactoryWaves.h"

namespace fs = std::filesystem;

namespace {

// The build writes the factory waves into its own resource folder.
const std::string kInstalled = testpaths::BuildDir() + "/share/mirovel/OtherResources/FactoryWaveforms";

// A multi-sample member's group name ("Glass Keys" of "Glass Keys.C3"), or empty.
std::string GroupOf(const SFactoryWave& wave) {
    const size_t dot = wave.name.rfind('.');
    return dot == std::string::npos ? "" : wave.name.substr(0, dot);
}

// The strongest of harmonics 1 to 63 of a level of length samples (its v slots).
int StrongestPartial(const float* level, int length) {
    std::vector<std::complex<double>> turns;
    for (int n = 0; n < length; ++n) turns.push_back(std::polar(1.0, -2.0 * M_PI * n / length));
    int best = 0;
    double bestMagnitude = 0.0;
    for (int h = 1; h < 64; ++h) {
        std::complex<double> sum = 0.0;
        for (int n = 0; n < length; ++n)
            sum += static_cast<double>(level[2 * n]) * turns[static_cast<size_t>((h * n) % length)];
        if (std::abs(sum) > bestMagnitude) {
            bestMagnitude = std::abs(sum);
            best = h;
        }
    }
    return best;
}

class FactoryWavesTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The installed waves, in the temporary resource folder the engine reads.
        const std::string folder = m_resources + "/OtherResources/FactoryWaveforms";
        fs::create_directories(folder);
        fs::copy(kInstalled, folder, fs::copy_options::recursive);
        CFileHelpers::CreateFolder(Path(eSettingCacheFolder).c_str());
    }
    void TearDown() override {
        m_manager.reset();
        EngineTest::TearDown();
    }
    CWaveTableManager& Start() {
        m_manager.reset();
        m_manager = std::make_unique<CWaveTableManager>(WaveformHost());
        return *m_manager;
    }
    std::unique_ptr<CWaveTableManager> m_manager;
};

// The generator's own check: the build wrote what the designs give, and a folder missing a file,
// holding a changed one or an extra one fails it with each named.
TEST(FactoryWavesGenerator, TheInstalledFolderIsWhatTheDesignsGive) {
    const std::string tool = testpaths::GenWavesExecutable();
    auto check = [&](const std::string& folder, std::string& report) {
        FILE* pipe = popen(("\"" + tool + "\" --check \"" + folder + "\"").c_str(), "r");
        if (pipe == nullptr) return -1;
        char line[512];
        while (std::fgets(line, sizeof line, pipe) != nullptr) report += line;
        return pclose(pipe);
    };
    std::string report;
    EXPECT_EQ(check(kInstalled, report), 0) << report;
    // The user waveform folder is installed beside it, for waves every user shares.
    EXPECT_TRUE(fs::is_directory(kInstalled + "/../UserWaveforms"));

    testsupport::TempFolder scratch;
    const std::string copy = scratch.File("waves");
    fs::copy(kInstalled, copy, fs::copy_options::recursive);
    fs::remove(copy + "/Analog/Pulse 5.wav");
    {
        std::ofstream extra(copy + "/Analog/Stray.wav", std::ios::binary);
        extra << "RIFF";
    }
    {
        std::fstream changed(copy + "/Vocal/Vowel A Low.wav", std::ios::binary | std::ios::in | std::ios::out);
        changed.seekp(100);
        changed.put('\x7f');
    }
    report.clear();
    EXPECT_NE(check(copy, report), 0);
    EXPECT_EQ(report, "missing: Analog/Pulse 5.wav\ndifferent: Vocal/Vowel A Low.wav\nextra: Analog/Stray.wav\n");
}

TEST(FactoryWavesGenerator, TheSetSpansItsCategoriesWithCyclesTablesAndGroups) {
    std::map<std::string, int> singles;
    int tables = 0;
    std::map<std::string, int> groups;
    for (const SFactoryWave& w : CFactoryWaves::Design()) {
        EXPECT_LE(w.name.size(), 31u) << w.name << ": the manager keeps 31 characters of a file's name";
        if (!GroupOf(w).empty()) {
            EXPECT_EQ(w.frames.size(), 1u) << w.name;
            ++groups[w.category + "\\" + GroupOf(w)];
        } else if (w.frames.size() == 1) {
            ++singles[w.category];
        } else {
            EXPECT_GE(w.frames.size(), 16u) << w.name;
            EXPECT_LE(w.frames.size(), 64u) << w.name;
            ++tables;
        }
    }
    int cycles = 0;
    for (const auto& [category, count] : singles) cycles += count;
    EXPECT_GE(cycles, 64);
    EXPECT_LE(cycles, 100);
    EXPECT_GE(singles.size(), 6u);
    EXPECT_LE(singles.size(), 8u);
    EXPECT_GE(tables, 24);
    EXPECT_LE(tables, 40);
    EXPECT_GE(groups.size(), 3u);
    EXPECT_LE(groups.size(), 6u);
    for (const auto& [group, members] : groups) EXPECT_EQ(members, 7) << group << ": a root every octave, C1 to C7";
}

// Every file is a table, a wavetable or a member of a group table, under its folder's category;
// the catalogue written at start-up lists every file, and a second start reads the same set
// from it.
TEST_F(FactoryWavesTest, EveryFileLoadsThroughTheFactoryScanWithItsCategory) {
    const std::vector<SFactoryWave> waves = CFactoryWaves::Design();
    CWaveTableManager& m = Start();
    const int tables = m.GetNumberOfWavetables(), sequences = m.GetNumberOfWavesequences();
    // Each file is a sound of its own: none is taken for another by its content's sum.
    EXPECT_EQ(m.GetNumberOfWaveforms(), 5 + static_cast<int>(waves.size()));
    std::map<std::string, int> members;
    for (const SFactoryWave& w : waves) {
        SCOPED_TRACE(w.category + "/" + w.name);
        const std::string group = GroupOf(w);
        if (!group.empty()) {
            ++members[w.category + "\\" + group];
        } else if (w.frames.size() == 1) {
            const int index = m.GetWavetableIndexByName((w.category + "\\" + w.name).c_str(), false);
            ASSERT_GE(index, 5);
            EXPECT_STREQ(m.GetWavetable(index)->m_szCategory, w.category.c_str());
            EXPECT_EQ(m.GetWavetable(index)->m_pParent, nullptr);
        } else {
            const int index = m.GetWavesequenceIndexByName((w.category + "\\" + w.name).c_str(), false);
            ASSERT_GE(index, 0);
            const CWavesequence* sequence = m.GetWavesequence(index);
            EXPECT_STREQ(sequence->m_szCategory, w.category.c_str());
            ASSERT_EQ(sequence->m_Frames.size(), w.frames.size());
            // Frames are named by their number, and found by that name.
            const std::string last = w.name + "." + std::to_string(w.frames.size());
            EXPECT_STREQ(sequence->m_Frames.back()->m_szName, last.c_str());
            EXPECT_EQ(m.GetWavetableIndexByName((w.category + "\\" + last).c_str(), false),
                      sequence->m_Frames.back()->m_nIndex);
        }
    }
    for (const auto& [group, count] : members) {
        SCOPED_TRACE(group);
        const int index = m.GetWavetableIndexByName(group.c_str(), false);
        ASSERT_GE(index, 5);
        const CPeriodicWaveTable* table = m.GetWavetable(index);
        EXPECT_EQ(table->m_nSourceCount, count);
        // A root every octave: each member spans twelve notes of the level axis, the last the rest.
        for (int k = 1; k + 1 < count; ++k) EXPECT_EQ(table->m_nSourceRanges[k], 12);
    }

    std::ifstream catalogue(Path(eSettingCacheFolder) + "/MirovelFactoryWaveforms.xml");
    const std::string text((std::istreambuf_iterator<char>(catalogue)), std::istreambuf_iterator<char>());
    for (const SFactoryWave& w : waves) EXPECT_NE(text.find(w.name + ".wav"), std::string::npos) << w.name;

    CWaveTableManager& again = Start();
    EXPECT_EQ(again.GetNumberOfWavetables(), tables);
    EXPECT_EQ(again.GetNumberOfWavesequences(), sequences);
}

// The first and last frames of a wavetable, band-limited as the oscillator reads them, differ
// as the table was designed: the partial that leads moves where the design moves it, and every
// table's ends differ in spectrum.
TEST_F(FactoryWavesTest, EachWavetableScansFromItsFirstToItsLastFrame) {
    CWaveTableManager& m = Start();
    struct Expected {
        const char* name;
        int first, last;
    };
    const Expected designed[] = {
        {"Additive\\Harmonic Sweep", 1, 32}, {"Additive\\Resonant Peak", 1, 48}, {"Analog\\Sync Sweep", 1, 8},
        {"Digital\\PD Resonance", 1, 16},    {"Acoustic\\Bell Strike", 2, 1},    {"Vocal\\Formant A To U Low", 7, 3},
    };
    std::map<std::string, std::pair<int, int>> wanted;
    for (const Expected& e : designed) wanted[e.name] = {e.first, e.last};
    int checked = 0;
    for (int i = 0; i < m.GetNumberOfWavesequences(); ++i) {
        CWavesequence* sequence = m.GetWavesequence(i);
        const std::string name = std::string(sequence->m_szCategory) + "\\" + sequence->GetName();
        SCOPED_TRACE(name);
        ASSERT_GE(sequence->m_Frames.size(), 16u);
        CPeriodicWaveTable* first = sequence->m_Frames.front();
        CPeriodicWaveTable* last = sequence->m_Frames.back();
        ASSERT_TRUE(first->Load(&m));
        ASSERT_TRUE(last->Load(&m));
        const int length = CWaveTableManager::sWaveformLengths[0];
        const float* firstLevel = first->m_pLevels + CWaveTableManager::sWaveformStarts[0];
        const float* lastLevel = last->m_pLevels + CWaveTableManager::sWaveformStarts[0];
        const int a = StrongestPartial(firstLevel, length), b = StrongestPartial(lastLevel, length);
        double difference = 0.0, energy = 0.0;
        for (int n = 0; n < length; ++n) {
            const double x = firstLevel[2 * n], y = lastLevel[2 * n];
            difference += (x - y) * (x - y);
            energy += x * x + y * y;
        }
        if (name == "Vocal\\Vowel Cycle") {
            EXPECT_EQ(a, b) << "the vowel cycle comes back to its first vowel";
        } else {
            EXPECT_GT(difference, 0.02 * energy) << "the last frame sounds like the first";
        }
        if (auto it = wanted.find(name); it != wanted.end()) {
            EXPECT_EQ(a, it->second.first);
            EXPECT_EQ(b, it->second.second);
            ++checked;
        }
        first->Unload();
        last->Unload();
    }
    EXPECT_EQ(checked, static_cast<int>(std::size(designed)));
}

}  // namespace
