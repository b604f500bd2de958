// Reads arbitrary bytes as a skin's "interface.xml" and checks every field stays within its bounds.
#include <cstdint>
#include <cstring>

#include "FuzzTempFile.h"
#include "library/CSkinDefinition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string path = WriteFuzzFile("interface.xml", data, size);
    CSkinDefinition skin(path.c_str());
    if (strnlen(skin.GetSkinName(), 64) > 63 || strnlen(skin.GetFullName(), 64) > 63) __builtin_trap();
    CSkinDefinition copy(skin);
    if (copy.CompareTo(&skin) != 0) __builtin_trap();
    return 0;
}
