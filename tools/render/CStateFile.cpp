// A saved state of the unit as hosts store it: an XML property list whose top dictionary holds the
// "data" key with a preset chunk.
#include "tools/render/CStateFile.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/CUserFile.h"

// Turns the XML text of a saved state into a flat dictionary and accepts it only when its "data"
// entry is there and holds bytes. Loading from a path reads the file under the size limit, then
// takes the same route as text already in memory. The parser walks the top dictionary pair by
// pair, and binary values go through the base64 decoder on the way. Nothing is kept between calls:
// results leave through the reference arguments, and a failed parse can leave the entries stored
// before the fault.
bool CStateFile::DecodeBase64(const char* text, NSData& out) {
    out.clear();
    uint32_t accumulator = 0;
    int bits = 0;
    bool padding = false;
    for (const char* p = text; *p != '\0'; ++p) {
        const char c = *p;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        int value;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '+')
            value = 62;
        else if (c == '/')
            value = 63;
        else
            return false;
        if (padding) return false;  // nothing but padding after padding
        // Older bits may shift out at the top, since only the lowest "bits" bits still wait for
        // output. For "TW" the values 19 and 22 give 1238 in 12 bits; shifted right by 4 that is
        // 77, the byte 'M', with 4 bits left over.
        accumulator = (accumulator << 6) | static_cast<uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>(accumulator >> bits));
        }
    }
    // A single leftover character cannot stand for a byte.
    return bits < 6;
}

bool CStateFile::LoadFile(const char* path, NSDictionary& state, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!CUserFile::Read(path, kMaxFileSize, bytes, error)) return false;
    return Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size(), path, state, error);
}

bool CStateFile::Parse(const char* text, size_t size, const std::string& name, NSDictionary& state,
                       std::string& error) {
    state = NSDictionary{};
    if (size >= 6 && std::memcmp(text, "bplist", 6) == 0) {
        error = name + ": a binary property list; the state must be an XML property list";
        return false;
    }
    tinyxml2::XMLDocument document;
    // Empty input is tested first because the pointer from an empty vector may be null.
    if (size == 0 || document.Parse(text, size) != tinyxml2::XML_SUCCESS) {
        error = name + ": not an XML property list (" + (size == 0 ? "empty file" : document.ErrorStr()) + ")";
        return false;
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    const tinyxml2::XMLElement* dictionary =
        root != nullptr && std::strcmp(root->Name(), "plist") == 0 ? root->FirstChildElement() : nullptr;
    if (dictionary == nullptr || std::strcmp(dictionary->Name(), "dict") != 0) {
        error = name + ": not a property list with a dictionary at its top";
        return false;
    }
    // Each pass takes two sibling elements and steps on from the value, so a key without a partner
    // or two values in a row end in the error below.
    for (const tinyxml2::XMLElement* key = dictionary->FirstChildElement(); key != nullptr;) {
        const tinyxml2::XMLElement* value = key->NextSiblingElement();
        if (std::strcmp(key->Name(), "key") != 0 || value == nullptr) {
            error = name + ": the dictionary does not pair each <key> with a value";
            return false;
        }
        // GetText gives null for an empty element, and a std::string must not be built from null.
        const std::string keyText = key->GetText() != nullptr ? key->GetText() : "";
        const char* kind = value->Name();
        const char* body = value->GetText() != nullptr ? value->GetText() : "";
        if (std::strcmp(kind, "data") == 0) {
            NSData bytes;
            if (!DecodeBase64(body, bytes)) {
                error = name + ": the value of \"" + keyText + "\" is not valid base64";
                return false;
            }
            state.setObject(std::move(bytes), keyText);
        } else if (std::strcmp(kind, "string") == 0) {
            state.setObject(std::string(body), keyText);
        } else if (std::strcmp(kind, "integer") == 0 || std::strcmp(kind, "real") == 0) {
            // Integers become doubles too, so they are exact only up to 2^53; text that is no
            // number reads as 0.
            state.setObject(std::strtod(body, nullptr), keyText);
        } else if (std::strcmp(kind, "true") == 0 || std::strcmp(kind, "false") == 0) {
            state.setObject(kind[0] == 't' ? 1.0 : 0.0, keyText);
        }
        key = value->NextSiblingElement();
    }
    // An array or dictionary under "data" was not stored and is reported here as absent, while a
    // string or number passes this test and fails the next.
    if (state.valueForKey("data") == nullptr) {
        error = name + ": the state has no \"data\" entry";
        return false;
    }
    if (state.dataForKey("data") == nullptr) {
        error = name + ": the state's \"data\" entry is not data";
        return false;
    }
    return true;
}
