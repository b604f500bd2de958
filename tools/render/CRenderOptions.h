// The command line of the offline render tool: its options, their limits and the help text.
#pragma once

#include <cstdint>
#include <string>

#include "audiounit/CHostLoop.h"

struct SRenderOptions {
    static constexpr int kDefaultRate = 44100;
    static constexpr int kDefaultBlock = 512;
    static constexpr int kMaxBlock = 4096;
    static constexpr double kDefaultTail = 2.0;
    static constexpr double kMaxTail = 60.0;
    static constexpr uint32_t kDefaultSeed = CHostLoop::kDefaultSeed;
    static constexpr int kDefaultBits = 32;
    // The longest render, in seconds of audio.
    static constexpr double kMaxSeconds = 3600.0;

    std::string output;
    std::string midi;
    std::string preset;
    std::string state;
    std::string input;
    bool effect = false;
    bool help = false;
    bool listPresets = false;
    bool verbose = false;
    int rate = kDefaultRate;
    bool rateGiven = false;
    int block = kDefaultBlock;
    bool blockGiven = false;
    double tail = kDefaultTail;
    uint32_t seed = kDefaultSeed;
    int bits = kDefaultBits;
};

class CRenderOptions {
public:
    // Reads argv[1..argc-1]. Options take their value as the next argument or after "=".
    // False with a message for an unknown option, a missing or malformed value, a value outside
    // the tool's limits, or options that do not go together. With -h or --help anywhere the
    // other arguments are not looked at.
    static bool Parse(int argc, const char* const* argv, SRenderOptions& options, std::string& error);
    static bool IsSupportedRate(int rate);
    static std::string GetUsage();
    static std::string GetHelp();
};
