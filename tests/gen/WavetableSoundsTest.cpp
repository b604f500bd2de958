// The factory sounds on the factory waves play at the pitch of their keys: scanned wavetables, and multi-sample groups low and high on the keyboard.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/SpectrumMeasure.h"
#include "support/TestSupport.h"
#include "tools/MidiFileFixtures.h"
#include "tools/render/CToolInputFile.h"
#include "tools/render/CWaveFileInput.h"
#include "tools/render/MirovelRenderTool.h"

namespace {

// One note held for a second at 120 BPM.
std::string WriteNote(testsupport::TempFolder& folder, int key) {
    using namespace midifixtures;
    Bytes events;
    Tempo(events, 0, 500000);
    Event(events, 0, {0x90, key, 100});
    Event(events, 960, {0x80, key, 0});
    const Bytes file = File(Header(0, 1, 480), {Track(events)});
    const std::string path = folder.File("note" + std::to_string(key) + ".mid");
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return "";
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
    return path;
}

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
        const std::string midi = WriteNote(folder, c.key);
        const std::string wav = folder.File("out.wav");
        const char* argv[] = {"mirovel-render", "--preset", c.preset, "--midi", midi.c_str(), "-o", wav.c_str()};
        FILE* out = std::tmpfile();
        FILE* err = std::tmpfile();
        ASSERT_EQ(RunMirovelRender(7, argv, out, err), 0);
        std::fclose(out);
        std::fclose(err);
        std::vector<uint8_t> bytes;
        std::string error;
        CWaveFileInput wave;
        ASSERT_TRUE(CToolInputFile::Read(wav.c_str(), 1u << 30, bytes, error)) << error;
        ASSERT_TRUE(wave.Parse(bytes.data(), bytes.size(), wav, error)) << error;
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
