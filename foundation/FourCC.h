// Four-character codes as the file formats store them: the integer a·2^24 + b·2^16 + c·2^8 + d.
#pragma once

#include <bit>
#include <cstdint>

// Every reader and writer of the chunk, bank and archive formats copies these codes and the
// other header integers straight between memory and file, so the formats are little-endian
// only on a little-endian host; both targets of the product are.
static_assert(std::endian::native == std::endian::little,
              "the file formats are read and written as little-endian memory images");

// MakeFourCC("elck") is 0x656C636B, which a file holds as the bytes 6B 63 6C 65 ("kcle").
constexpr int32_t MakeFourCC(const char (&code)[5]) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(code[3])));
}
