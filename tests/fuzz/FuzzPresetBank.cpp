// Reads arbitrary bytes as a bank file: directory, every preset's chunk and the bank image.
#include <cstdint>
#include <cstring>
#include <memory>

#include "FuzzTempFile.h"
#include "foundation/CPresetBank.h"
#include "foundation/KWChunkDataParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // The last byte picks the reader.
    const bool iosb = size > 0 && (data[size - 1] & 1);
    const std::string path = WriteFuzzFile(iosb ? "bank.iosb" : "bank.tvpb", data, size);
    CPresetBank bank(false);
    if (!bank.Load(path.c_str())) return 0;
    KWChunkDataParser codec;
    const int count = bank.GetNumberOfPresets();
    // No more entries than whole directory records fit in the file (the version-3 record is the
    // shorter one).
    if (SPresetBankHeader::kSize + static_cast<int64_t>(count) * SPresetBankEntry::kSizeVersion3 >
        static_cast<int64_t>(size))
        __builtin_trap();
    // A bank loads checked whole: its size within the file, and every entry a whole sound.
    if (bank.GetBankBytes() > static_cast<int64_t>(size)) __builtin_trap();
    for (int p = 0; p < count && p < 64; ++p) {
        const SPresetBankEntry* entry = bank.GetPresetMetadata(p);
        if (!entry || bank.FindIndex(entry->m_szName) < 0) __builtin_trap();
        int32_t length = 0;
        const uint8_t* chunk = bank.GetPresetBinaryData(p, &length);
        if (!chunk || !codec.ReserveChunkBuffer(length)) __builtin_trap();
        std::memcpy(codec.GetChunkBuffer(), chunk, static_cast<size_t>(length));
        if (!codec.CheckWholePreset(length).empty()) __builtin_trap();
    }
    if (count <= 64) {
        uint8_t* image = nullptr;
        int32_t imageSize = 0;
        if (bank.CopyDataToMemory(&image, &imageSize)) {
            std::unique_ptr<uint8_t[]> owned(image);
            if (imageSize < SPresetBankHeader::kSize) __builtin_trap();
        }
    }
    return 0;
}
