// Reads arbitrary bytes as a sample archive and every entry of it as a sound, as the waveform
// manager does, and checks that each read stays within its entry.
#include <cstdint>

#include "FuzzTempFile.h"
#include "dsp/oscillators/CWavReader.h"
#include "foundation/CMyArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static CWavReader reader;
    const std::string path = WriteFuzzFile("sounds.tvar", data, size);
    CMyArchive archive(path.c_str(), true);
    for (int i = 0; i < archive.GetNumberOfFiles() && i < 64; ++i) {
        const TArchiveFileDataV2* entry = archive.GetFile(i);
        for (bool convert : {true, false}) {
            if (!reader.Read(entry, convert)) continue;
            if (reader.GetDataBytes() < 0 || static_cast<uint64_t>(reader.GetDataBytes()) > entry->m_nSize)
                __builtin_trap();
            if (reader.GetNumberOfValues() > static_cast<int64_t>(entry->m_nSize)) __builtin_trap();
            if (reader.GetNumberOfFrames() < 0 || reader.GetFrameSize() < 0) __builtin_trap();
            volatile float sink = 0.0f;
            for (int64_t v = 0; convert && v < reader.GetNumberOfValues() + 16; ++v)
                sink = sink + reader.GetSamples()[v];
        }
    }
    return 0;
}
