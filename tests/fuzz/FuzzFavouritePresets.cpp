// Reads arbitrary bytes as "FavouritePresets.txt" (it comes from cloud synchronisation) and checks that only known presets become favourites.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzPresetLibrary.h"
#include "library/SPresetMetadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    std::unique_ptr<CPresetManager> manager = FuzzPresetManager(CPresetManager::GetFavouritePresetsPath, data, size);
    // Two presets in the library, so at most two favourites.
    if (manager->GetNumberOfFavouritePresets() > 2) std::abort();
    for (const SPresetMetadata* record : manager->GetFavouritePresets()) {
        if (record == nullptr || !record->m_bIsFavourite) std::abort();
        if (std::strcmp(record->m_szName, "Bright Lead") != 0 && std::strcmp(record->m_szName, "Deep Bass") != 0)
            std::abort();
    }
    CheckPresetRecords(*manager);
    return 0;
}
