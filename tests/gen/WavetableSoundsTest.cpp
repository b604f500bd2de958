// The factory sounds on the factory waves play at the pitch of their keys: scanned wavetables, and multi-sample groups low and high on the keyboard.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gen/FactoryRender.h"
#include "support/SpectrumMeasure.h"
#include "support/TestSupport.h"
#include "tools/render/CWaveFileInput.h"

namespace {

double Magnitude(const std::vector<float>& x, size_t from, size_t to, double f, double rate) {
    return testsupport::HannBinMagnitude(x.data() + from, to - from, f, rate);
}

// The strongest frequency between lo and hi: a search in 1 Hz steps, then in 0.05 Hz steps
// around the best.
double Peak(const std::vector<float>& x, size_t from, size_t to, double lo, double hi, double rate) {
    double best = lo, top = -1.0;
    for (double f = lo; f <= hi; f += 1.0)
        if (const double m = Magnitude(x, from, to, f, rate); m > top) top = m, best = f;
    const double centre = best;
    for (double f = centre - 1.0; f <= centre + 1.0; f += 0.05)
        if (const double m = Magnitude(x, from, to, f, rate); m > top) top = m, best = f;
    return best;
}

TEST(WavetableSounds, PlayAtThePitchOfTheirKeys) {
    const struct {
        const char* preset;
        int key;
    } cases[] = {{"Bell Strike Table", 57},
                 {"Drawbar Morph Organ", 60},
                 {"Glass Keys", 48},
                 {"Glass Keys", 76},
                 {"Soft Choir", 64}};
    testsupport::TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " key " + std::to_string(c.key));
        const std::string midi = folder.File("note.mid");
        ASSERT_TRUE(factoryrender::WriteNotes(midi, {{c.key, 100, 0.0, 1.0}}));
        CWaveFileInput wave;
        ASSERT_TRUE(factoryrender::Render(c.preset, midi, 2.0, 44100, folder, wave));
        const double rate = wave.GetSampleRate();
        const double f = 440.0 * std::pow(2.0, (c.key - 69) / 12.0);
        // Past the attack, a third of a second while the note is held.
        const size_t from = static_cast<size_t>(0.6 * rate), to = static_cast<size_t>(0.93 * rate);
        ASSERT_GT(wave.GetLeft().size(), to);
        const double peak = Peak(wave.GetLeft(), from, to, 0.75 * f, 1.33 * f, rate);
        // Within six cents of the key.
        EXPECT_NEAR(1200.0 * std::log2(peak / f), 0.0, 6.0) << peak << " Hz for " << f << " Hz";
    }
}

}  // namespace
