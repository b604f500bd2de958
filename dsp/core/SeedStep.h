// The one step of the seeded random generator every random source of the render path shares.
#pragma once

#include <cstdint>

// x := x * 196314165 + 907633515 (mod 2^32): the channel's random source, the layer's note and
// dither generators, the LFOs' random parts, the drifts and the hiss streams all step by it, so
// that one seed makes every render the same.
inline constexpr uint32_t kSeedFactor = 196314165u;
inline constexpr uint32_t kSeedIncrement = 907633515u;

// The state after one step.
inline constexpr uint32_t NextSeed(uint32_t x) { return x * kSeedFactor + kSeedIncrement; }
