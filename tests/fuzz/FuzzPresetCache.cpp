// Reads arbitrary bytes as the preset library's metadata cache and checks the records it makes.
#include <cstdint>

#include "FuzzPresetLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    std::unique_ptr<CPresetManager> manager = FuzzPresetManager(CPresetManager::GetPresetMetadataPath, data, size);
    CheckPresetRecords(*manager);
    return 0;
}
