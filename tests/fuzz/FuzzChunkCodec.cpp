// Decodes arbitrary bytes as a preset chunk; a chunk that decodes is written and decoded again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/KWChunkDataParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // An exact copy, so that any read past the bytes held is caught.
    std::vector<uint8_t> bytes(data, data + size);
    const auto* chunk = reinterpret_cast<const SPlugInChunk*>(bytes.empty() ? nullptr : bytes.data());
    KWChunkDataParser codec;
    const bool metadataOnly = size > 0 && (data[size - 1] & 1);
    const int result = codec.LoadChunk(chunk, metadataOnly, static_cast<int32_t>(size));
    if (result != 0 && result != -2) std::abort();

    char text[40];
    uint8_t binary[64];
    short s;
    long long i;
    for (int32_t e = 0; e < codec.GetNumberOfEntries(); ++e) {
        const char* key = codec.GetEntryKey(e).c_str();
        codec.FindChar(key, text, sizeof text);
        codec.FindBinary(key, binary, sizeof binary);
        codec.FindInt16(key, &s);
        codec.FindInt64(key, &i);
    }
    if (result != 0) return 0;

    // What the codec writes it must read back, with the same table of written types.
    const int32_t total = codec.GetChunkSize();
    std::vector<uint8_t> out(static_cast<size_t>(total), 0);
    std::memcpy(out.data(), bytes.data(), SPlugInChunk::kHeaderSize);
    if (codec.GetChunkData(reinterpret_cast<SPlugInChunk*>(out.data()), total) != 0) std::abort();
    KWChunkDataParser again;
    if (again.LoadChunk(reinterpret_cast<const SPlugInChunk*>(out.data()), false, total) != 0) std::abort();
    if (again.GetChunkSize() != total) std::abort();
    return 0;
}
