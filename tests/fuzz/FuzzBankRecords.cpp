// Places arbitrary bytes in the preset library as a bank file and checks the records the preset
// manager makes of its presets.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FuzzPresetLibrary.h"
#include "foundation/CPresetBank.h"
#include "library/SPresetMetadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // The last byte picks the bank type.
    const bool iosb = size > 0 && (data[size - 1] & 1);
    const std::string folder = FuzzPresetFolder();
    std::remove((folder + "/Fuzz.tvpb").c_str());
    std::remove((folder + "/Fuzz.iosb").c_str());
    const std::string path = folder + (iosb ? "/Fuzz.iosb" : "/Fuzz.tvpb");
    std::unique_ptr<CPresetManager> manager = FuzzPresetManager(path, data, size);
    CheckPresetRecords(*manager);
    // The bank's records: no more than whole directory records fit in the file, beside the two
    // presets of the library.
    const size_t records =
        size > SPresetBankHeader::kSize ? (size - SPresetBankHeader::kSize) / SPresetBankEntry::kSizeVersion3 : 0;
    if (manager->GetLocalPresets().size() > records + 2) std::abort();
    // Adding the same bank again finds the one already read.
    const int index = manager->AddBank(path.c_str());
    if (index >= 0 && manager->AddBank(path.c_str()) != index) std::abort();
    return 0;
}
