// Every factory sound, mono and arpeggiated ones among them, ends what it plays at a panic with four keys still held (a lost note-off, then the panic a host or a keyboard sends): all notes off as releasing every key would, all sound off at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/CLivePresetInterface.h"
#include "gen/FactoryRender.h"
#include "support/TestSupport.h"
#include "tools/MidiFileFixtures.h"
#include "tools/render/CWaveFileInput.h"

namespace factorypanic {

using factoryrender::SFactorySound;

constexpr int kShards = 16;
constexpr int kRate = 44100;
constexpr double kPanicAt = 1.0;  // seconds
constexpr double kAfter = 2.5;    // seconds from the panic to the level measured
const int kKeys[] = {48, 55, 60, 64};

// Four keys at velocity 100 from the start; at one second the end: the keys' note-offs
// (controller -1) or the controller with the keys still held.
bool WritePanic(const std::string& path, int controller) {
    using namespace midifixtures;
    Bytes track;
    Tempo(track, 0, 500000);
    for (int key : kKeys) Event(track, 0, {0x90, key, 100});
    const uint32_t at = static_cast<uint32_t>(kPanicAt * 960.0);
    if (controller < 0) {
        for (int i = 0; i < 4; ++i) Event(track, i == 0 ? at : 0, {0x80, kKeys[i], 0});
    } else {
        Event(track, at, {0xB0, controller, 0});
    }
    const Bytes file = File(Header(0, 1, 480), {Track(track)});
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written;
}

double Decibels(double level) { return level > 0.0 ? 20.0 * std::log10(level) : -999.0; }

// RMS over both sides of [from, to) seconds, and the largest sample there, in dBFS.
void Levels(const CWaveFileInput& wave, double from, double to, double& rms, double& peak) {
    const size_t a = static_cast<size_t>(from * wave.GetSampleRate());
    const size_t b = std::min(static_cast<size_t>(to * wave.GetSampleRate()), wave.GetFrames());
    double squares = 0.0, largest = 0.0;
    for (const std::vector<float>* side : {&wave.GetLeft(), &wave.GetRight()})
        for (size_t n = a; n < b; ++n) {
            squares += static_cast<double>((*side)[n]) * (*side)[n];
            largest = std::max(largest, std::fabs(static_cast<double>((*side)[n])));
        }
    rms = b > a ? Decibels(std::sqrt(squares / (2.0 * static_cast<double>(b - a)))) : -999.0;
    peak = Decibels(largest);
}

class FactoryPanicTest : public factoryrender::LibraryShardTest {
protected:
    std::string Text(const CLivePresetInterface& preset, const char* tag) {
        char text[128];
        return preset.GetParameterText(preset.GetParameterIndex(tag), text, static_cast<int>(sizeof text), false);
    }
    testsupport::TempFolder folder;
};

// The level of the 50 ms that end 2.5 s after the panic: after all notes off no higher than
// after the keys' own note-offs at the same time (3 dB for the recorded noise's segments), or
// below -90 dBFS; after all sound off every sample from 20 ms after it below -90 dBFS.
TEST_P(FactoryPanicTest, APanicWithKeysHeldEndsEverySound) {
    const std::string midi = folder.File("in.mid");
    for (size_t i = static_cast<size_t>(GetParam()); i < sounds.size(); i += kShards) {
        const SFactorySound& sound = sounds[i];
        const CLivePresetInterface& preset = *LivePresetInterface(factoryrender::LoadSound(*unit, sound));
        const bool mono = Text(preset, "plmd") == "Mono", arpeggiated = Text(preset, "arbp") == "On";
        double level[3] = {}, peak[3] = {}, unused = 0.0;
        const int controllers[] = {-1, 123, 120};
        for (int k = 0; k < 3; ++k) {
            CWaveFileInput wave;
            ASSERT_TRUE(WritePanic(midi, controllers[k]));
            ASSERT_TRUE(factoryrender::Render(sound.name, midi, kAfter + 0.1, kRate, folder, wave)) << sound.name;
            Levels(wave, kPanicAt + kAfter - 0.05, kPanicAt + kAfter, level[k], unused);
            Levels(wave, kPanicAt + 0.02, kPanicAt + kAfter, unused, peak[k]);
        }
        EXPECT_LE(level[1], std::max(level[0] + 3.0, -90.0))
            << sound.name << " sounds on after all notes off with its keys held";
        EXPECT_LT(peak[2], -90.0) << sound.name << " sounds on after all sound off";
        std::printf(
            "%-28s %-4s %-3s 2.5 s after: the keys' note-offs %6.1f dBFS, all notes off %6.1f dBFS, "
            "all sound off %6.1f dBFS (its peak from 20 ms %6.1f dBFS)\n",
            sound.name.c_str(), mono ? "mono" : "poly", arpeggiated ? "arp" : "", level[0], level[1], level[2],
            peak[2]);
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, FactoryPanicTest, ::testing::Range(0, kShards));

}  // namespace factorypanic
