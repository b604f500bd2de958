// The keystream that scrambles the preset chunks stored in bank files.
#pragma once

#include <cstdint>

// A table of 32-bit words stored little-endian: word 0 is the seed, word k + 1 is
// word k × kMultiplier + kIncrement modulo 2^32. The two constants are part of the bank file
// format: every bank written with them can only be read with them, so they never change.
class CXorTable {
public:
    static constexpr uint32_t kMultiplier = 1664525u;
    static constexpr uint32_t kIncrement = 1013904223u;
    // The length bank files use.
    static constexpr int32_t kBankTableLength = 4096;

    // A new table of length bytes (the caller frees it with delete[]); the last length mod 4
    // bytes, and a table shorter than 4 bytes, are zero. Null for a length of 0 or less.
    static uint8_t* Create(int32_t seed, int32_t length);
    // Fills length bytes of table as Create does.
    static void Fill(uint8_t* table, int32_t seed, int32_t length);
};
