// Reads arbitrary bytes as "MidiPrograms.xml" (it comes from cloud synchronisation) and checks every bank and program the preset manager then offers.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzPresetLibrary.h"
#include "library/SPresetMetadata.h"

// Puts the input at the path GetMidiBanksPath gives, lets a fresh manager load it, then walks the
// banks and aborts at the first broken rule.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    std::unique_ptr<CPresetManager> manager = FuzzPresetManager(CPresetManager::GetMidiBanksPath, data, size);
    // Starts one below the first bank and ends one past the last: both must give a null name and
    // no programs.
    for (int bank = -1; bank <= CPresetManager::kNumberOfMidiBanks; ++bank) {
        const char* name = manager->GetMidiBankName(bank);
        const bool valid = bank >= 0 && bank < CPresetManager::kNumberOfMidiBanks;
        if (!valid && (name != nullptr || manager->GetNumberOfProgramsInMidiBank(bank) != 0)) std::abort();
        const int programs = manager->GetNumberOfProgramsInMidiBank(bank);
        if (programs < 0) std::abort();
        for (int program = 0; program < programs; ++program) {
            SPresetMetadata copy;
            // A path with no terminator inside its field makes strnlen return the field's full
            // size.
            if (manager->GetProgramInMidiBank(bank, program, &copy) &&
                strnlen(copy.m_szPath, sizeof copy.m_szPath) == sizeof copy.m_szPath)
                std::abort();
        }
        // The count itself is the first index out of range, so it must give null, for an invalid
        // bank too.
        if (manager->GetProgramInMidiBank(bank, programs) != nullptr) std::abort();
    }
    CheckPresetRecords(*manager);
    return 0;
}
