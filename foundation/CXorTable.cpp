// The keystream that scrambles the preset chunks stored in bank files.
#include "foundation/CXorTable.h"

#include <cstring>

// Expands a 32-bit seed into a repeatable byte table, writing the low byte of each generated word
// first whatever the machine's own byte order. Create allocates and hands over to Fill, which
// clears the table beforehand because its loop covers whole words: a length of 10 gets two words
// and two zero bytes.
void CXorTable::Fill(uint8_t* table, int32_t seed, int32_t length) {
    if (!table || length <= 0) return;
    std::memset(table, 0, static_cast<size_t>(length));
    uint32_t word = static_cast<uint32_t>(seed);
    for (int32_t k = 0; k < length / 4; ++k) {
        uint8_t* p = table + 4 * k;
        p[0] = static_cast<uint8_t>(word);
        p[1] = static_cast<uint8_t>(word >> 8);
        p[2] = static_cast<uint8_t>(word >> 16);
        p[3] = static_cast<uint8_t>(word >> 24);
        word = word * kMultiplier + kIncrement;
    }
}

uint8_t* CXorTable::Create(int32_t seed, int32_t length) {
    if (length <= 0) return nullptr;
    uint8_t* table = new uint8_t[static_cast<size_t>(length)];
    Fill(table, seed, length);
    return table;
}
