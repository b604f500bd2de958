// Reads arbitrary bytes as the effect's WAV input and checks that what it accepts is within range.
#include <cmath>
#include <cstdint>
#include <string>

#include "tools/render/CWaveFileInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    CWaveFileInput input;
    std::string error;
    if (!input.Parse(data, size, "fuzz.wav", error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (input.GetLeft().size() != input.GetRight().size() || input.GetFrames() > size) __builtin_trap();
    if (input.GetSampleRate() <= 0 || (input.GetChannels() != 1 && input.GetChannels() != 2)) __builtin_trap();
    for (size_t i = 0; i < input.GetFrames(); ++i) {
        const float l = input.GetLeft()[i], r = input.GetRight()[i];
        if (!std::isfinite(l) || !std::isfinite(r)) __builtin_trap();
    }
    return 0;
}
