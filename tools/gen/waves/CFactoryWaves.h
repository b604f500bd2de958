// The factory waves as designs: single cycles, wavetables and multi-sample groups by category, and the WAV files they install as.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/gen/waves/CWaveKit.h"

// One sound file: a single cycle (one frame), a wavetable (several frames of 2048 samples) or
// one member of a multi-sample group (one frame, its root note in its name, "Group.C3").
struct SFactoryWave {
    std::string category;  // the sub-folder, which the factory scan makes its category
    std::string name;      // the file name without ".wav"
    std::vector<CWaveKit::Cycle> frames;
};

class CFactoryWaves {
public:
    // Every wave, in a fixed order.
    static std::vector<SFactoryWave> Design();
    // category/name.wav
    static std::string RelativePath(const SFactoryWave& wave);
    // A mono 16-bit 44.1 kHz WAV file of the frames one after another, every value raised by
    // offset steps.
    static std::vector<uint8_t> Encode(const SFactoryWave& wave, int offset);
    // The sum by which the sound-file reader knows a file's content (its 64-bit id).
    static int64_t ContentChecksum(const std::vector<uint8_t>& file);
    // Every file to install (relative path, bytes), each with a content sum of its own.
    static std::vector<std::pair<std::string, std::vector<uint8_t>>> Files();
};
