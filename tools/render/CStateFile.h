// A saved state of the unit as hosts store it: an XML property list whose top dictionary holds the "data" key with a preset chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/foundation/NSDictionary.h"

// Reads the top-level dictionary's entries of kind data (base64), string, integer, real and
// true/false (as 1 and 0); nested arrays and dictionaries are read past. The "data" entry must
// be there and be data. Binary property lists are not read.
class CStateFile {
public:
    static constexpr size_t kMaxFileSize = 1u << 20;

    static bool LoadFile(const char* path, NSDictionary& state, std::string& error);
    static bool Parse(const char* text, size_t size, const std::string& name, NSDictionary& state, std::string& error);
    // Standard base64 with or without padding; white space between the characters is skipped.
    static bool DecodeBase64(const char* text, NSData& out);
};
