// Reads arbitrary bytes as a saved state (an XML property list) and checks that an accepted one holds its data entry.
#include <cstdint>
#include <string>

#include "tools/render/CStateFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    NSDictionary state;
    std::string error;
    if (!CStateFile::Parse(reinterpret_cast<const char*>(data), size, "fuzz.plist", state, error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (state.dataForKey("data") == nullptr) __builtin_trap();
    return 0;
}
