// The waveform manager: built-in tables and stable ids, levels, references, unloading, imports, catalogues, archives.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "SoundFileFixtures.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/oscillators/CBuiltInLevelCache.h"
#include "dsp/oscillators/CFFTProcessor.h"
#include "dsp/oscillators/COscillatorKernels.h"
#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/oscillators/CWavesequence.h"
#include "dsp/oscillators/SComplexNumber.h"
#include "engine/EngineTestFixture.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CTarvexWorkerThread.h"
#include "foundation/CWorkerJobHandlers.h"

using namespace soundfiles;

namespace {

std::vector<char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class WaveTableManagerTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        CFileHelpers::CreateFolder(Path(eSettingCacheFolder).c_str());
        m_waveforms = Path(eSettingAppGroupFolder) + "/Waveforms";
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
    std::string FactoryCatalogue() { return Path(eSettingCacheFolder) + "/MirovelFactoryWaveforms.xml"; }
    std::string UserCatalogue() { return Path(eSettingCacheFolder) + "/MirovelUserWaveforms.xml"; }

    // Imports one file through the user import and returns whether a resource was made.
    bool Import(const std::string& source, int32_t& index, eBasicOscWaveTypes& type) {
        std::string copy = source;
        std::vector<char*> paths = {copy.data()};
        return m_manager->ImportWaveforms(paths, m_root.Path().c_str(), m_waveforms.c_str(), index, type);
    }

    std::string m_waveforms;
    std::unique_ptr<CWaveTableManager> m_manager;
};

TEST_F(WaveTableManagerTest, LevelTable) {
    CWaveTableManager& m = Start();
    // Below level 8 and from level 21 on, twice the points; none holds more than 4096.
    const int lengths[45] = {4096, 3758, 3446, 3160, 2898, 2656, 2436, 2234, 1025, 940, 862, 790, 725, 664, 609,
                             559,  513,  470,  431,  395,  363,  664,  610,  560,  514, 470, 432, 396, 364, 332,
                             306,  280,  258,  236,  216,  198,  182,  166,  154,  140, 130, 118, 118, 118, 118};
    for (int j = 0; j < 45; ++j) EXPECT_EQ(CWaveTableManager::sWaveformLengths[j], lengths[j]) << j;
    EXPECT_EQ(CWaveTableManager::sWaveformStarts[0], 2);
    EXPECT_EQ(CWaveTableManager::sWaveformStarts[1], 8204);
    EXPECT_EQ(CWaveTableManager::sWaveformStarts[2], 15730);
    EXPECT_EQ(CWaveTableManager::sWaveformStarts[3], 22632);
    EXPECT_EQ(CWaveTableManager::sWaveformStarts[42], 79934);
    EXPECT_EQ(CWaveTableManager::sWaveformStarts[44], 80426);
    EXPECT_EQ(CWaveTableManager::sWaveformStarts[127], 80426);
    EXPECT_EQ(m.GetLevelStorageSize(), 80670);
    EXPECT_EQ(m.GetNumberOfLevels(), 45);
    EXPECT_EQ(m.GetNumberOfSpectra(), 46);
}

TEST_F(WaveTableManagerTest, BuiltInWaveformsAndTheirIdsAreStableAcrossRuns) {
    CWaveTableManager& m = Start();
    const char* names[5] = {"Sine", "Triangle", "Square", "Sawtooth", "Saw Down"};
    ASSERT_GE(m.GetNumberOfWavetables(), 5);
    int64_t ids[5];
    for (int i = 0; i < 5; ++i) {
        CPeriodicWaveTable* table = m.GetWavetable(i);
        EXPECT_STREQ(table->m_szName, names[i]);
        EXPECT_STREQ(table->m_szCategory, "Basic");
        EXPECT_TRUE(table->IsLoaded());
        EXPECT_EQ(table->GetReferenceCount(), 1);
        const SPeriodicWaveform* w = m.GetWaveform(i);
        EXPECT_EQ(w->m_nId64, static_cast<int64_t>(w->m_nId));
        EXPECT_EQ(table->m_nChecksumA, w->m_nId64);
        EXPECT_EQ(table->m_nChecksumB, w->m_nId64);
        EXPECT_EQ(m.GetWavetableIndexByName((std::string("basic\\") + names[i]).c_str(), false), i);
        ids[i] = w->m_nId64;
    }
    // No second table for the built-in waveforms on the run that makes them.
    EXPECT_EQ(m.GetNumberOfWavetables(), 5);

    const SPeriodicWaveform* triangle = m.GetWaveform(1);
    ASSERT_EQ(triangle->m_nSegmentCount, 4);
    const SWaveformSegment expected[4] = {
        {0, 8191, 4095, 512}, {8191, 0, 4095, 512}, {0, -8191, 4095, 512}, {-8191, 0, 4095, 512}};
    uint32_t s = 0;
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(triangle->m_Segments[j].m_nInitialValue, expected[j].m_nInitialValue);
        EXPECT_EQ(triangle->m_Segments[j].m_nFinalValue, expected[j].m_nFinalValue);
        EXPECT_EQ(triangle->m_Segments[j].m_nSlope, expected[j].m_nSlope);
        EXPECT_EQ(triangle->m_Segments[j].m_nLength, expected[j].m_nLength);
        const SWaveformSegment& g = expected[j];
        s += static_cast<uint32_t>(5 * g.m_nInitialValue + 2 * g.m_nFinalValue + 8 * g.m_nLength + 16 * g.m_nSlope)
             << (j % 4);
    }
    EXPECT_EQ(static_cast<uint32_t>(triangle->m_nId), 36u + 512u * s);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(triangle->m_pSamples[2048 + k], triangle->m_pSamples[k]);
    EXPECT_NEAR(triangle->m_pSamples[512], 0.707f * 8191 / 8192, 1e-3);
    EXPECT_NEAR(m.GetWaveform(0)->m_pSamples[512], 0.707f * 8191 / 8192, 1e-3);

    // The first start wrote the factory catalogue; the next start reads it and finds the same.
    const std::string xml = testsupport::ReadTextFile(FactoryCatalogue());
    EXPECT_NE(xml.find("<WaveTableConfiguration>"), std::string::npos);
    EXPECT_NE(xml.find("<Segments count=\"4\">"), std::string::npos);
    EXPECT_EQ(xml.find("<?xml"), std::string::npos);
    CWaveTableManager& again = Start();
    ASSERT_EQ(again.GetNumberOfWavetables(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(again.GetWaveform(i)->m_nId64, ids[i]);
        EXPECT_STREQ(again.GetWavetable(i)->m_szName, names[i]);
        EXPECT_EQ(again.GetWavetable(i)->m_nChecksumA, ids[i]);
    }
}

TEST_F(WaveTableManagerTest, LevelStorageLayout) {
    CWaveTableManager& m = Start();
    const CPeriodicWaveTable* saw = m.GetWavetable(3);
    ASSERT_TRUE(saw->HasStorage());
    for (int j = 0; j < 45; ++j) {
        const int length = CWaveTableManager::sWaveformLengths[j];
        const float* level = saw->m_pLevels + CWaveTableManager::sWaveformStarts[j];
        for (int k = 0; k < 8; ++k) ASSERT_EQ(level[2 * length + k], level[k]) << "level " << j;
        if (j == 44) {
            for (int k = 0; k < length + 4; ++k) ASSERT_EQ(level[2 * k + 1], 0.0f);
        }
    }
    // Level 0 keeps the sawtooth; level 32, eight octaves up,
    // is close to a sine; the top level lies above the Nyquist frequency and is nearly silent.
    auto peak = [&](int j) {
        const float* level = saw->m_pLevels + CWaveTableManager::sWaveformStarts[j];
        float p = 0.0f;
        for (int k = 0; k < CWaveTableManager::sWaveformLengths[j]; ++k) p = std::max(p, std::fabs(level[2 * k]));
        return p;
    };
    EXPECT_NEAR(peak(0), 0.72f, 0.03f);
    EXPECT_GT(peak(32), 0.2f);
    EXPECT_LT(peak(32), 0.6f);
    EXPECT_LT(peak(44), 0.01f);
}

// A bright wave's levels read as the notes that pick them read them: a table whose source holds
// partials 1 to 1000 at one amplitude (past the top of every level's band), read at a level
// (16.16) for 65536 steps of an increment that puts an odd number of cycles into them, so that
// the read is periodic over the steps (no window spreads a harmonic), harmonic n lies in bin
// n cycles and the images that fold back land on bins between the harmonics.
class BrightWaveReadTest : public WaveTableManagerTest {
protected:
    static constexpr int kSteps = 65536;

    const CPeriodicWaveTable* BrightTable() {
        CWaveTableManager& m = Start();
        constexpr int kCycle = 2048;
        std::vector<double> cycle(kCycle, 0.0);
        for (int n = 1; n <= 1000; ++n) {
            // Schroeder's phases keep the sum's peak low.
            const double phase = M_PI * n * n / 1000.0;
            for (int t = 0; t < kCycle; ++t)
                cycle[static_cast<size_t>(t)] += std::cos(2.0 * M_PI * n * t / kCycle + phase);
        }
        double peak = 0.0;
        for (const double v : cycle) peak = std::max(peak, std::fabs(v));
        for (double& v : cycle) v *= 0.9 / peak;
        EXPECT_TRUE(WriteWav(m_root.File("src/Bright.wav"), cycle));
        int32_t index = -1;
        eBasicOscWaveTypes type;
        EXPECT_TRUE(Import(m_root.File("src/Bright.wav"), index, type));
        m.Lock();
        EXPECT_TRUE(m.LoadWavetable(index));
        m.Unlock();
        return m.GetWavetable(index);
    }
    // About the pitch that picks level j, 2^(j / 4) source points a step: the level's top partial
    // near 19 kHz at 44.1 kHz.
    static int CyclesFor(int j) { return 2 * static_cast<int>(16.0 * std::exp2(j / 4.0)) + 1; }
    // The power in bins 0 to kSteps / 2 of the read.
    std::vector<double> ReadPowers(const CPeriodicWaveTable* table, int32_t level, int cycles) {
        std::vector<float> x(kSteps);
        std::vector<uint32_t> phases(COscillatorKernels::kMaxFrames);
        uint32_t phase = 0;
        for (int at = 0; at < kSteps; at += COscillatorKernels::kMaxFrames) {
            SOscillatorReadBlock b;
            b.m_nCount = b.m_nRampLength = COscillatorKernels::kMaxFrames;
            b.m_nPhase = phase;
            b.m_nIncrement = cycles * (COscillatorKernels::kCycleLength * 65536 / kSteps);
            b.m_pLevels = table->m_pLevels;
            b.m_nLevel[1] = level;
            COscillatorKernels::RenderSamples(b, phases.data(), x.data() + at);
            phase = b.m_nPhase;
        }
        EXPECT_EQ(phase, 0u) << "the read is periodic over the steps";
        std::vector<SComplexNumber> bins(kSteps);
        m_fft.FFT(x.data(), bins.data());
        std::vector<double> powers(kSteps / 2 + 1);
        for (int k = 0; k <= kSteps / 2; ++k)
            powers[static_cast<size_t>(k)] =
                static_cast<double>(bins[k].re) * bins[k].re + static_cast<double>(bins[k].im) * bins[k].im;
        return powers;
    }

    CFFTProcessor m_fft{kSteps};
};

// The lowest levels, each read a quarter of the way to the next, fold nothing back: everything
// off the harmonics stays 60 dB under the strongest harmonic (about 70 dB, where levels 0 to 4
// held half the points and folded 31 to 53 dB under it).
TEST_F(BrightWaveReadTest, TheLowLevelsFoldNothingBackBetweenTheHarmonics) {
    const CPeriodicWaveTable* table = BrightTable();
    for (int j = 0; j <= 8; ++j) {
        const int cycles = CyclesFor(j);
        const std::vector<double> powers = ReadPowers(table, (j << 16) | 0x4000, cycles);
        double strongest = 0.0, worst = 0.0;
        int worstBin = 0;
        for (int k = 1; k <= kSteps / 2; ++k) {
            const double power = powers[static_cast<size_t>(k)];
            if (k % cycles == 0) {
                strongest = std::max(strongest, power);
            } else if (power > worst) {
                worst = power;
                worstBin = k;
            }
        }
        EXPECT_LT(10.0 * std::log10(worst / strongest), -60.0)
            << "level " << j << ", at " << worstBin * 44100.0 / kSteps << " Hz of 44.1 kHz";
    }
}

// Each level's read gives its partials the gains the two-point read of the level's former
// length gave them, sinc^2(n / former length), the tone the sounds were voiced with, a level read
// alone and a quarter of the way to the next alike: the partials the next level passes whole lie
// within 0.1 dB of it. The four-point read alone leaves the top of a dense level's band up to
// 2.2 dB brighter (3.3 dB down at a fifth of its points, where the two-point read of half the
// points was 5.5 dB down) and the top of the other levels' up to 2 dB duller (3.3 against 1.3).
TEST_F(BrightWaveReadTest, EachLevelGivesItsPartialsTheGainsTheSoundsWereVoicedWith) {
    const CPeriodicWaveTable* table = BrightTable();
    for (const int j : {0, 3, 7, 8, 12, 16, 20}) {
        const int cycles = CyclesFor(j);
        const int length = CWaveTableManager::sWaveformLengths[j];
        const double former = j < 8 ? length / 2.0 : length;
        // The partials the low-pass of level j + 1 passes whole.
        const int top = static_cast<int>(0.85 * 1024.0 * std::exp2(-(j + 1) / 4.0)) - 4;
        for (const int32_t blend : {0, 0x4000}) {
            const std::vector<double> powers = ReadPowers(table, (j << 16) | blend, cycles);
            auto db = [&](int n) { return 10.0 * std::log10(powers[static_cast<size_t>(n * cycles)]); };
            auto voiced = [&](int n) {
                const double x = M_PI * n / former;
                return 20.0 * std::log10(std::pow(std::sin(x) / x, 2.0));
            };
            double worst = 0.0;
            int worstPartial = 0;
            for (int n = 2; n <= top; ++n) {
                const double off = std::fabs((db(n) - db(1)) - (voiced(n) - voiced(1)));
                if (off > worst) {
                    worst = off;
                    worstPartial = n;
                }
            }
            EXPECT_LT(worst, 0.1) << "level " << j << ", blend " << blend << ", partial " << worstPartial << " of "
                                  << top;
        }
    }
}

// The first start keeps the built-in levels in the cache folder; a later start of the same
// program reads them back bit for bit and leaves the file as it is. A file it cannot trust (of
// another program, a value changed, cut short, longer) is ignored: the levels are made again,
// the same, and the file is written anew.
TEST_F(WaveTableManagerTest, BuiltInLevelsComeBackFromTheCacheFolderOnlyFromAWholeFileOfThisProgram) {
    if (CBuiltInLevelCache::GetProgramKey() == 0) GTEST_SKIP() << "this build has no build identity";
    const std::string file = Path(eSettingCacheFolder) + "/MirovelBuiltInLevels.bin";
    namespace fs = std::filesystem;
    fs::remove(file);
    CWaveTableManager& made = Start();
    const size_t floats = static_cast<size_t>(made.GetLevelStorageSize());
    std::vector<std::vector<float>> levels;
    for (int i = 0; i < CPeriodicWaveTable::kBuiltInTables; ++i)
        levels.emplace_back(made.GetWavetable(i)->m_pLevels, made.GetWavetable(i)->m_pLevels + floats);
    ASSERT_TRUE(fs::exists(file));
    const std::vector<char> whole = ReadBytes(file);
    ASSERT_GT(whole.size(), 5 * floats * sizeof(float));

    const struct {
        const char* what;
        std::function<void(std::vector<char>&)> damage;
    } cases[] = {
        {"whole", [](std::vector<char>&) {}},
        {"another program's", [](std::vector<char>& b) { b[8] ^= 1; }},
        {"a value changed", [](std::vector<char>& b) { b[b.size() / 2] ^= 0x40; }},
        {"cut short", [](std::vector<char>& b) { b.resize(b.size() - 4); }},
        {"longer", [](std::vector<char>& b) { b.push_back(0); }},
    };
    for (const auto& c : cases) {
        std::vector<char> bytes = whole;
        c.damage(bytes);
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        const auto written = fs::file_time_type::clock::now() - std::chrono::hours(1);
        fs::last_write_time(file, written);
        CWaveTableManager& m = Start();
        for (int i = 0; i < CPeriodicWaveTable::kBuiltInTables; ++i) {
            const CPeriodicWaveTable* table = m.GetWavetable(i);
            ASSERT_TRUE(table->IsLoaded()) << c.what;
            EXPECT_EQ(std::memcmp(table->m_pLevels, levels[static_cast<size_t>(i)].data(), floats * sizeof(float)), 0)
                << c.what << ", table " << i;
        }
        EXPECT_EQ(ReadBytes(file), whole) << c.what;
        EXPECT_EQ(fs::last_write_time(file) == written, std::string(c.what) == "whole") << c.what;
    }
}

TEST_F(WaveTableManagerTest, ReferencesReleaseAndUnload) {
    CWaveTableManager& m = Start();
    ASSERT_TRUE(WriteWav(m_root.File("src/Cycle.wav"), Saw(600, 600)));
    int32_t index = -1;
    eBasicOscWaveTypes type = eBasicOscWaveSine;
    ASSERT_TRUE(Import(m_root.File("src/Cycle.wav"), index, type));
    EXPECT_EQ(type, eBasicOscWaveWaveform);
    CPeriodicWaveTable* table = m.GetWavetable(index);
    EXPECT_FALSE(table->IsLoaded());
    EXPECT_STREQ(table->m_szCategory, "User\\src");  // the folder below the waveforms folder

    m.Lock();
    EXPECT_TRUE(m.LoadWavetable(index));
    EXPECT_TRUE(m.LoadWavetable(index));
    float* storage = table->m_pLevels;
    EXPECT_TRUE(m.LoadWavetable(index));
    EXPECT_EQ(table->m_pLevels, storage);  // a second load adds no storage
    EXPECT_EQ(table->GetReferenceCount(), 3);
    m.ReleaseWavetable(index);
    m.ReleaseWavetable(index);
    m.Unlock();
    m.UnloadReleasedWavetables();
    EXPECT_TRUE(table->IsLoaded());  // still referenced
    m.Lock();
    m.ReleaseWavetable(index);
    m.ReleaseWavetable(index);  // below 0 does nothing
    EXPECT_EQ(table->GetReferenceCount(), 0);
    EXPECT_TRUE(table->IsLoaded());  // releasing never unloads
    m.Unlock();
    m.UnloadReleasedWavetables();
    EXPECT_FALSE(table->IsLoaded());
    EXPECT_FALSE(table->HasStorage());

    // Built-in tables stay, whatever their count; a direct Unload of a referenced table does nothing.
    CPeriodicWaveTable* sine = m.GetWavetable(0);
    m.ReleaseWavetable(0);
    m.UnloadReleasedWavetables();
    EXPECT_TRUE(sine->IsLoaded());
    m.Lock();
    m.LoadWavetable(index);
    m.Unlock();
    table->Unload();
    EXPECT_TRUE(table->IsLoaded());
}

// The render thread takes references without the manager's lock; the unload pass claims a
// resource before freeing it, so a reference is either refused or keeps the data.
TEST(ResourceReferenceTest, TheUnloadClaimRefusesReferencesUntilItEnds) {
    CResourceObject resource;
    ASSERT_TRUE(resource.BeginUnload());
    EXPECT_FALSE(resource.TryAddReference());
    EXPECT_LT(resource.GetReferenceCount(), 1);
    EXPECT_FALSE(resource.BeginUnload());
    resource.AddReference();  // under the manager's lock the claim does not lose it
    resource.EndUnload();
    EXPECT_EQ(resource.GetReferenceCount(), 1);
    EXPECT_FALSE(resource.BeginUnload()) << "a referenced resource is never claimed";
    EXPECT_TRUE(resource.TryAddReference());
    EXPECT_EQ(resource.GetReferenceCount(), 2);
    resource.RemoveReference();
    // A holder's release given once too often takes nothing from the reader.
    resource.RemoveReference();
    EXPECT_EQ(resource.GetReferenceCount(), 1);
    EXPECT_FALSE(resource.BeginUnload()) << "the reader still holds it";
    resource.RemoveReaderReference();
    resource.RemoveReaderReference();  // none left: nothing to give back
    EXPECT_EQ(resource.GetReferenceCount(), 0);
    EXPECT_TRUE(resource.BeginUnload());
    resource.EndUnload();
    EXPECT_EQ(resource.GetReferenceCount(), 0);
}

// A holder that reads nothing of the data (a choice, a load request) takes its reference even
// while the unload pass frees the resource: it outlasts the claim, keeps the resource from the
// passes after it, and may be given back before the claim ends.
TEST(ResourceReferenceTest, AKeepingReferenceOutlastsTheClaimAndMayGoBeforeItEnds) {
    CResourceObject resource;
    EXPECT_TRUE(resource.AddKeepingReference());
    resource.RemoveReference();
    ASSERT_TRUE(resource.BeginUnload());
    EXPECT_FALSE(resource.AddKeepingReference()) << "told that the data is going";
    EXPECT_FALSE(resource.TryAddReference()) << "a reader is still refused";
    resource.EndUnload();
    EXPECT_EQ(resource.GetReferenceCount(), 1);
    EXPECT_FALSE(resource.BeginUnload());
    resource.RemoveReference();
    ASSERT_TRUE(resource.BeginUnload());
    resource.AddKeepingReference();
    resource.AddKeepingReference();
    resource.RemoveReference();
    resource.EndUnload();
    EXPECT_EQ(resource.GetReferenceCount(), 1);
    resource.RemoveReference();
    ASSERT_TRUE(resource.BeginUnload());
    resource.RemoveReference();  // none was taken during this claim: nothing to give back
    resource.EndUnload();
    EXPECT_EQ(resource.GetReferenceCount(), 0);
}

TEST_F(WaveTableManagerTest, WorkerUnloadsThroughTheJobHandlers) {
    CWaveTableManager& m = Start();
    ASSERT_TRUE(WriteWav(m_root.File("src/Cycle.wav"), Square(1000, 1000)));
    int32_t index = -1;
    eBasicOscWaveTypes type;
    ASSERT_TRUE(Import(m_root.File("src/Cycle.wav"), index, type));
    m.Lock();
    m.LoadWavetable(index);
    m.ReleaseWavetable(index);
    m.Unlock();
    static SEngineJobHandlers handlers = {};
    handlers.pGetEngineReferences = [] { return 1; };
    CWaveTableManager::FillJobHandlers(&handlers);
    CWorkerJobHandlers::SetEngineHandlers(&handlers);
    struct Passes {
        int count = 0;
        CTarvexWorkerThread* worker = nullptr;
    } passes;
    CTarvexWorkerThread worker;
    worker.SetWaveTables(&m);
    passes.worker = &worker;
    worker.SetSleepFunction(
        [](void* context, const timespec&) {
            auto* p = static_cast<Passes*>(context);
            if (++p->count == 4) p->worker->GetMessageQueue()->WriteMessage(eUIMessageQuitWorker);
        },
        &passes);
    worker.Run();
    CWorkerJobHandlers::SetEngineHandlers(nullptr);
    EXPECT_FALSE(m.GetWavetable(index)->HasStorage());
}

TEST_F(WaveTableManagerTest, ImportsWavetablesOnceAndRefusesUnusableFiles) {
    CWaveTableManager& m = Start();
    ASSERT_TRUE(WriteWav(m_root.File("src/Sweep.wav"), Saw(4096, 2048)));
    int32_t index = -1;
    eBasicOscWaveTypes type = eBasicOscWaveSine;
    ASSERT_TRUE(Import(m_root.File("src/Sweep.wav"), index, type));
    EXPECT_EQ(type, eBasicOscWaveWavetable);
    CWavesequence* sequence = m.GetWavesequence(index);
    ASSERT_EQ(sequence->GetNumberOfFrames(), 2);
    EXPECT_STREQ(sequence->m_Frames[0]->m_szName, "Sweep.1");
    EXPECT_STREQ(sequence->m_Frames[1]->m_szName, "Sweep.2");
    EXPECT_EQ(sequence->m_Frames[1]->m_pParent, sequence);
    EXPECT_TRUE(testsupport::ReadTextFile(UserCatalogue()).find("Sweep") != std::string::npos);

    m.Lock();
    EXPECT_TRUE(m.LoadWavesequence(index));
    m.Unlock();
    EXPECT_EQ(sequence->m_Frames.size(), 3u);
    EXPECT_EQ(sequence->m_pFrameLevels[1], sequence->m_pFrameLevels[2]);
    EXPECT_NE(sequence->m_pFrameLevels[0], nullptr);
    m.ReleaseWavesequence(index);
    m.UnloadReleasedWavesequences();
    EXPECT_FALSE(sequence->IsLoaded());
    EXPECT_EQ(sequence->GetNumberOfFrames(), 2);
    EXPECT_EQ(sequence->m_Frames.size(), 2u);

    // The same samples under another name add nothing.
    ASSERT_TRUE(WriteWav(m_root.File("src/Copy.wav"), Saw(4096, 2048)));
    const int waveforms = m.GetNumberOfWaveforms();
    EXPECT_FALSE(Import(m_root.File("src/Copy.wav"), index, type));
    EXPECT_EQ(m.GetNumberOfWaveforms(), waveforms);
    // A file of 5000 samples without a loop holds no frames; data before the format is refused.
    ASSERT_TRUE(WriteWav(m_root.File("src/Long.wav"), Sine(5000, 100)));
    EXPECT_FALSE(Import(m_root.File("src/Long.wav"), index, type));
    WavLayout bad;
    bad.dataBeforeFormat = true;
    ASSERT_TRUE(WriteWav(m_root.File("src/Bad.wav"), Sine(600, 100), bad));
    EXPECT_FALSE(Import(m_root.File("src/Bad.wav"), index, type));
    EXPECT_EQ(m.GetNumberOfWaveforms(), waveforms);
    std::vector<char*> none;
    EXPECT_FALSE(m.ImportWaveforms(none, "", m_waveforms.c_str(), index, type));

    // The next start finds the import in the user catalogue, with the same checksums.
    const int64_t checksum = sequence->m_nChecksumA;
    CWaveTableManager& again = Start();
    const int found = again.GetWavesequenceIndexByChecksum64(checksum, false, 60);
    ASSERT_GE(found, 0);
    EXPECT_STREQ(again.GetWavesequence(found)->m_szName, "Sweep");
    EXPECT_EQ(again.GetWavesequenceIndexByName("user\\src\\sweep", false), found);
}

TEST_F(WaveTableManagerTest, ASingleCycleIsResampledToTheCycleLength) {
    CWaveTableManager& m = Start();
    ASSERT_TRUE(WriteWav(m_root.File("src/Short.wav"), Sine(600, 600)));
    int32_t index = -1;
    eBasicOscWaveTypes type;
    ASSERT_TRUE(Import(m_root.File("src/Short.wav"), index, type));
    const int w = m.GetNumberOfWaveforms() - 1;
    ASSERT_TRUE(m.LoadWaveform(w));
    const float* samples = m.GetWaveform(w)->m_pSamples;
    for (int k = 0; k < 2048; k += 64)
        EXPECT_NEAR(samples[k], 0.8 * std::sin(2.0 * M_PI * (k / 2048.0 + 0.004 / 600)), 0.01) << k;
    for (int k = 0; k < 16; ++k) EXPECT_EQ(samples[2048 + k], samples[k]);
}

TEST_F(WaveTableManagerTest, FailedLoadsReportFailureAndRetry) {
    CWaveTableManager& m = Start();
    const std::string source = m_root.File("src/Gone.wav");
    ASSERT_TRUE(WriteWav(source, Square(1024, 1024)));
    int32_t index = -1;
    eBasicOscWaveTypes type;
    ASSERT_TRUE(Import(source, index, type));
    const std::string copy = m_waveforms + "/src/Gone.wav";
    ASSERT_TRUE(CFileHelpers::FileExists(copy.c_str()));
    ASSERT_TRUE(CFileHelpers::DeleteExistingFile(copy.c_str()));
    CPeriodicWaveTable* table = m.GetWavetable(index);
    m.Lock();
    EXPECT_FALSE(m.LoadWavetable(index));
    m.Unlock();
    EXPECT_FALSE(table->IsLoaded());
    ASSERT_TRUE(table->HasStorage());  // silent storage for the render thread
    for (int k = 0; k < 100; ++k) ASSERT_EQ(table->m_pLevels[k], 0.0f);
    ASSERT_TRUE(CFileHelpers::CopyFileTo(source.c_str(), copy.c_str()));
    m.Lock();
    EXPECT_TRUE(m.LoadWavetable(index));
    m.Unlock();
    EXPECT_TRUE(table->IsLoaded());
    EXPECT_GT(std::fabs(table->m_pLevels[2 * 100]), 0.1f);
}

TEST_F(WaveTableManagerTest, MultiSampleGroupsAndChecksumLookups) {
    ASSERT_TRUE(WriteWav(m_waveforms + "/Piano.C3.wav", Saw(2048, 2048)));
    ASSERT_TRUE(WriteWav(m_waveforms + "/Piano.C4.wav", Square(2048, 2048)));
    ASSERT_TRUE(WriteWav(m_waveforms + "/Pad.wav", Sine(4096, 2048)));
    CWaveTableManager& m = Start();
    const int index = m.GetWavetableIndexByName("\\Piano", false);
    ASSERT_GE(index, 0);
    CPeriodicWaveTable* piano = m.GetWavetable(index);
    ASSERT_EQ(piano->m_nSourceCount, 2);
    EXPECT_EQ(piano->m_pSources[0]->m_nRootNote, 48);
    EXPECT_EQ(piano->m_nSourceRanges[0], 48);
    EXPECT_EQ(piano->m_nSourceRanges[1], 68);
    int32_t a, b;
    float wa, wb;
    m.GetWavetableWaveforms(24, piano, a, b, wa, wb);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_FLOAT_EQ(wa, 0.5f);
    m.GetWavetableWaveforms(60, piano, a, b, wa, wb);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_FLOAT_EQ(wa, 1.0f);
    m.GetWavetableWaveforms(200, piano, a, b, wa, wb);
    EXPECT_EQ(wa + wb, 0.0f);
    m.Lock();
    EXPECT_TRUE(m.LoadWavetable(index));
    m.Unlock();

    // Frame 2 of a wavetable has different checksums A and B: the chunk version picks the map.
    const int sequence = m.GetWavesequenceIndexByName("\\Pad", false);
    ASSERT_GE(sequence, 0);
    const CPeriodicWaveTable* frame = m.GetWavesequence(sequence)->m_Frames[1];
    ASSERT_NE(frame->m_nChecksumA, frame->m_nChecksumB);
    EXPECT_EQ(m.GetWavetableIndexByChecksum64(frame->m_nChecksumA, false, 60), frame->m_nIndex);
    EXPECT_EQ(m.GetWavetableIndexByChecksum64(frame->m_nChecksumB, false, 59), frame->m_nIndex);
    EXPECT_EQ(m.GetWavetableIndexByChecksum64(frame->m_nChecksumB, false, 60) == frame->m_nIndex, false);
    EXPECT_EQ(frame->m_nChecksumA,
              static_cast<int64_t>(2048 + (static_cast<uint64_t>(frame->m_pSources[0]->m_nId64) << 1)));

    EXPECT_EQ(m.GetWavetable(-1), m.GetWavetable(0));
    EXPECT_EQ(m.GetWavetable(m.GetNumberOfWavetables()), m.GetWavetable(0));
    EXPECT_EQ(m.GetWavetableIndexByName("Nowhere\\Nothing", true), 0);
    EXPECT_EQ(m.GetWavetableIndexByName("Nowhere\\Nothing", false), -1);
}

TEST_F(WaveTableManagerTest, CatalogueEntriesAreKeptInRange) {
    Start();
    m_manager.reset();
    std::string xml = testsupport::ReadTextFile(FactoryCatalogue());
    const std::string bad =
        "<Waveform id=\"1\" id64=\"77\" name=\"Wild\" category=\"Odd\" length=\"100\" samplingRate=\"0\" "
        "samplingInterval=\"0\" waveformType=\"1\" numberOfWaveforms=\"9\" isReadOnly=\"false\">"
        "<Segments count=\"500\">"
        "<Segment length=\"90\" slope=\"99999\" initialValue=\"-70000\" finalValue=\"8191\"/>"
        "<Segment length=\"1000000\" slope=\"-5\" initialValue=\"0\" finalValue=\"0\"/>"
        "<Segment length=\"1\" slope=\"0\" initialValue=\"0\" finalValue=\"8191\"/>"
        "</Segments></Waveform>"
        "<Waveform name=\"Huge\" category=\"Odd\" waveformType=\"0\" numberOfWaveforms=\"2000000000\" filePath=\"" +
        m_root.File("tiny.wav") + "\"/>";
    ASSERT_TRUE(WriteWav(m_root.File("tiny.wav"), Sine(10, 5)));
    xml.insert(xml.rfind("</Waveforms>"), bad);
    ASSERT_TRUE(testsupport::WriteTextFile(FactoryCatalogue(), xml));
    CWaveTableManager& m = Start();
    const SPeriodicWaveform* wild = m.GetWaveform(5);
    ASSERT_STREQ(wild->m_szName, "Wild");
    EXPECT_EQ(wild->m_nId64, 77);
    EXPECT_EQ(wild->m_nSegmentCount, 3);
    EXPECT_EQ(wild->m_Segments[0].m_nSlope, 8191);
    EXPECT_EQ(wild->m_Segments[0].m_nInitialValue, -8191);
    EXPECT_EQ(wild->m_Segments[1].m_nSlope, 0);
    EXPECT_EQ(wild->m_Segments[1].m_nLength, 10);
    EXPECT_EQ(wild->m_nNumberOfWaveforms, 1);
    EXPECT_EQ(wild->m_nSamplingInterval, 3);
    EXPECT_EQ(wild->m_nSamplingRate, 44100);
    const SPeriodicWaveform* huge = m.GetWaveform(6);
    ASSERT_STREQ(huge->m_szName, "Huge");
    EXPECT_LE(huge->m_nNumberOfWaveforms, 100);
    const int table = m.GetWavetableIndexByName("Odd\\Wild", false);
    ASSERT_GE(table, 5);
    m.Lock();
    EXPECT_TRUE(m.LoadWavetable(table));
    m.Unlock();
}

TEST_F(WaveTableManagerTest, ArchivesAreKnownByFileName) {
    CWaveTableManager& m = Start();
    const int before = m.GetNumberOfArchives();
    EXPECT_TRUE(m.AddArchive(m_root.File("a/SuperBass.tvar").c_str()));
    EXPECT_TRUE(m.AddArchive(m_root.File("b/Bass.tvar").c_str()));
    EXPECT_FALSE(m.AddArchive(m_root.File("c/Bass.tvar").c_str()));
    EXPECT_EQ(m.GetNumberOfArchives(), before + 2);
    EXPECT_NE(m.GetArchive(m_root.File("b/Bass.tvar").c_str()), nullptr);
    EXPECT_EQ(m.GetArchive(m_root.File("c/Bass.tvar").c_str()), nullptr);
    EXPECT_FALSE(m.LoadWaveformsFromArchiveFile(m_root.File("c/Bass.tvar").c_str()));
    EXPECT_TRUE(m.LoadWaveformsFromArchiveFile(m_root.File("b/Bass.tvar").c_str()));
}

TEST_F(WaveTableManagerTest, UserWaveformCategories) {
    ASSERT_TRUE(WriteWav(m_waveforms + "/Leads/Lead1.wav", Saw(600, 600)));
    ASSERT_TRUE(WriteWav(m_waveforms + "/Bells/Bell1.wav", Square(600, 600)));
    CFileHelpers::CreateFolder((Path(eSettingAppGroupFolder) + "/Presets/Leads").c_str());
    CWaveTableManager& m = Start();
    EXPECT_GE(m.GetWavetableIndexByName("Leads\\Lead1", false), 5);
    EXPECT_GE(m.GetWavetableIndexByName("\\Bells\\Bell1", false), 5);  // no user name is set
    EXPECT_GE(m.GetWaveformCategoryIndex("Leads"), 0);
}

TEST_F(WaveTableManagerTest, LFOShapes) {
    CWaveTableManager& m = Start();
    for (int i = 0; i < 4; ++i) {
        const SPeriodicWaveform* shape = m.GetLFOWaveform(i);
        EXPECT_EQ(shape->m_nLength, 4096);
        EXPECT_EQ(shape->m_nSamplingInterval, 1);
        EXPECT_EQ(shape->m_pSamples[4096], shape->m_pSamples[0]);
    }
    EXPECT_STREQ(m.GetLFOWaveform(3)->m_szName, "Sawtooth");
    EXPECT_EQ(m.GetLFOWaveform(2)->m_pSamples[100], 1.0f);
}

}  // namespace
