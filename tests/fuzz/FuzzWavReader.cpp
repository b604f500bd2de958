// Reads arbitrary bytes as a WAV or AIFF file (converting and measuring) and checks the results stay within the data read.
#include <cstdint>

#include "FuzzTempFile.h"
#include "dsp/oscillators/CWavReader.h"

// Writes each input to a file whose name its first byte picks, then reads it twice with one static
// reader, so every read starts from whatever state the previous one left.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static CWavReader reader;
    const std::string path = WriteFuzzFile(size > 0 && (data[0] & 1) ? "Tone.auto.wav" : "Tone.C3.aif", data, size);
    for (bool convert : {true, false}) {
        if (!reader.Read(path.c_str(), convert)) continue;
        if (reader.GetDataBytes() < 0 || static_cast<size_t>(reader.GetDataBytes()) > size) __builtin_trap();
        if (reader.GetNumberOfValues() > static_cast<int64_t>(size)) __builtin_trap();
        if (reader.GetNumberOfFrames() < 0 || reader.GetFrameSize() < 0) __builtin_trap();
        if (!reader.IsAuto() &&
            static_cast<int64_t>(reader.GetNumberOfFrames()) * reader.GetFrameSize() > reader.GetNumberOfSampleFrames())
            __builtin_trap();
        volatile float sink = 0.0f;
        // Goes 16 values past the reported count, so the converted buffer must stay readable that
        // far; the volatile sink keeps the compiler from dropping these reads.
        for (int64_t i = 0; i < reader.GetNumberOfValues() + 16 && convert; ++i) sink = sink + reader.GetSamples()[i];
        (void)reader.GetRootNoteFromFileName();
    }
    return 0;
}
