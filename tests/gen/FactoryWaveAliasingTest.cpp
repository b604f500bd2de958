// Every factory wave played on the live path, where the oscillator renders at the host's rate: what the level it reads and the layer's output stage fold back stays 60 dB under its strongest partial.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/FactoryWaveNotes.h"
#include "bench/LibraryChord.h"
#include "gen/FactoryRender.h"
#include "support/SpectrumMeasure.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"

namespace {

constexpr double kHostRate = 48000.0;
constexpr int kWaveShards = 8;

class FactoryWaveAliasingTest : public ::testing::TestWithParam<int> {};

// The wave alone on the first oscillator of the default sound, its filters and effects set
// aside, at the level a user meets (the layer's output stage adds its tanh's harmonics, which
// must not fold back either): a note at C7 and at C8 on the live path, and past its attack 8192
// frames measured at its harmonics and at the frequencies where the harmonics above the Nyquist
// frequency fold back to (those within 40 Hz of a harmonic left out, where the window's skirt of
// the harmonic lies).
TEST_P(FactoryWaveAliasingTest, EveryWaveFoldsBackNothingWithin60dBOfItsStrongestPartialOnTheLivePath) {
    auto unit = factoryrender::MakeUnit();
    ASSERT_NE(unit, nullptr);
    const std::vector<std::string> waves =
        factorywaves::FactoryWaves(testpaths::BuildDir() + "/share/mirovel/OtherResources/FactoryWaveforms");
    ASSERT_GE(waves.size(), 100u);
    testsupport::TempFolder folder;
    const std::string path = folder.File("wave.tvpr");
    for (size_t w = static_cast<size_t>(GetParam()); w < waves.size(); w += kWaveShards) {
        ASSERT_TRUE(factorywaves::SaveWavePreset(*unit->getSynth(), waves[w], path)) << waves[w];
        std::string line;
        for (const int key : {96, 108}) {
            librarychord::CChordPlayer player;
            std::string error;
            ASSERT_TRUE(player.Prepare({"wave", path, ""}, false, 1, error)) << error;
            constexpr size_t kSkip = 4800, kCount = 8192;
            std::vector<float> x;
            factorywaves::RenderHeldNote(player, key, kSkip + kCount, x);
            const float* span = x.data() + kSkip;
            const double f0 = 440.0 * std::pow(2.0, (key - 69) / 12.0);
            auto at = [&](double hz) { return testsupport::HannBinMagnitude(span, kCount, hz, kHostRate); };
            double strongest = 0.0;
            for (int k = 1; k * f0 < kHostRate / 2; ++k) strongest = std::max(strongest, at(k * f0));
            ASSERT_GT(strongest, 0.0) << waves[w] << " is silent at key " << key;
            double folded = 0.0;
            for (int k = 1; k * f0 < 4.0 * kHostRate; ++k) {
                if (k * f0 < kHostRate / 2) continue;
                double hz = std::fmod(k * f0, kHostRate);
                if (hz > kHostRate / 2) hz = kHostRate - hz;
                const double nearest = std::max(1.0, std::round(hz / f0)) * f0;
                if (std::fabs(hz - nearest) < 40.0) continue;
                folded = std::max(folded, at(hz));
            }
            const double db = folded > 0.0 ? 20.0 * std::log10(folded / strongest) : -200.0;
            EXPECT_LT(db, -60.0) << waves[w] << " at key " << key;
            char text[48];
            std::snprintf(text, sizeof text, "  key %d %6.1f dB", key, db);
            line += text;
        }
        std::printf("%-34s folded back%s\n", waves[w].c_str(), line.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, FactoryWaveAliasingTest, ::testing::Range(0, kWaveShards));

// What the oscillator's read of a level adds lies about the level's length in harmonics (a few
// hundred) above the partials it images, far above the harmonics below four times the rate whose
// folds the test above measures, and folds back anywhere in the band. The waves that folded back
// the most (noisy, or with strong partials near the top of their levels), each at the keys
// between C6 and C#7 where they did, on both paths, the whole band searched.
TEST(FactoryWaveAliasingBandTest, TheBrightestWavesFoldBackNothingWithin60dBAnywhereInTheBandAtKeysOffTheGrid) {
    const struct {
        const char* wave;
        std::vector<int> keys;
    } cases[] = {
        {"Noisy\\Breath", {84, 85, 97}},
        {"Noisy\\Noise White", {84, 85}},
        {"Organ\\Drawbars 888888888", {84, 85, 91}},
        {"Digital\\PD Resonant 9", {91, 93}},
        {"Additive\\Harmonics 1-8", {91, 93, 97}},
        {"Vocal\\Vowel A Low", {93, 97}},
    };
    auto unit = factoryrender::MakeUnit();
    ASSERT_NE(unit, nullptr);
    testsupport::TempFolder folder;
    const std::string path = folder.File("wave.tvpr");
    CFFTProcessor fft(static_cast<int32_t>(4 * factorywaves::kCount));
    for (const auto& c : cases) {
        ASSERT_TRUE(factorywaves::SaveWavePreset(*unit->getSynth(), c.wave, path)) << c.wave;
        for (const bool offline : {false, true}) {
            std::string line;
            for (const int key : c.keys) {
                librarychord::CChordPlayer player;
                std::string error;
                ASSERT_TRUE(player.Prepare({"wave", path, ""}, offline, 1, error)) << error;
                std::vector<float> x;
                factorywaves::RenderHeldNote(player, key, factorywaves::kSkip + factorywaves::kCount, x);
                const double f0 = 440.0 * std::pow(2.0, (key - 69) / 12.0);
                const double db =
                    factorywaves::FoldedBack(x.data() + factorywaves::kSkip, factorywaves::kCount, f0, kHostRate, fft);
                EXPECT_LT(db, -60.0) << c.wave << " at key " << key << (offline ? " offline" : " live");
                char text[32];
                std::snprintf(text, sizeof text, "  %d %6.1f dB", key, db);
                line += text;
            }
            std::printf("%-30s %-7s folded back%s\n", c.wave, offline ? "offline" : "live", line.c_str());
        }
    }
}

// Below C6 the notes read the long levels, whose partials reached a fifth of their points and
// more (0.425 at the lowest): a read between two points imaged the strong upper partials of noisy
// and bright waves 30 to 55 dB under them there. The waves and keys where that folded back the most, the live path, the
// whole band searched (65536 frames wherever 8192 would not resolve the harmonics).
TEST(FactoryWaveAliasingBandTest, TheBrightestWavesFoldBackNothingWithin60dBOnTheLivePathBelowC6) {
    const struct {
        const char* wave;
        std::vector<int> keys;
    } cases[] = {
        {"Noisy\\Grit", {25, 40}},   {"Noisy\\Noise White", {24, 40, 41, 45}},
        {"Noisy\\Noise Pink", {40}}, {"Noisy\\Noise Scan", {44}},
        {"Noisy\\Breath", {70, 73}}, {"Organ\\Drawbars 888888888", {78, 82}},
        {"Spectral\\Shimmer", {52}}, {"Additive\\Root Saw", {61}},
    };
    auto unit = factoryrender::MakeUnit();
    ASSERT_NE(unit, nullptr);
    testsupport::TempFolder folder;
    const std::string path = folder.File("wave.tvpr");
    for (const auto& c : cases) {
        ASSERT_TRUE(factorywaves::SaveWavePreset(*unit->getSynth(), c.wave, path)) << c.wave;
        std::string line;
        for (const int key : c.keys) {
            const size_t count = key < 40 ? 65536 : factorywaves::kCount;
            CFFTProcessor fft(static_cast<int32_t>(4 * count));
            librarychord::CChordPlayer player;
            std::string error;
            ASSERT_TRUE(player.Prepare({"wave", path, ""}, false, 1, error)) << error;
            std::vector<float> x;
            factorywaves::RenderHeldNote(player, key, factorywaves::kSkip + count, x);
            const double f0 = 440.0 * std::pow(2.0, (key - 69) / 12.0);
            const double db = factorywaves::FoldedBack(x.data() + factorywaves::kSkip, count, f0, kHostRate, fft);
            EXPECT_LT(db, -60.0) << c.wave << " at key " << key;
            char text[32];
            std::snprintf(text, sizeof text, "  %d %6.1f dB", key, db);
            line += text;
        }
        std::printf("%-30s live    folded back%s\n", c.wave, line.c_str());
    }
}

}  // namespace
