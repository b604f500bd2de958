// Reads arbitrary bytes as a waveform catalogue (the user's, or the factory's) into a fresh
// waveform manager and checks every waveform it then holds, after writing and reading it back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "FuzzLiveChannel.h"
#include "FuzzTempFile.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/oscillators/SPeriodicWaveform.h"
#include "engine/CMidiSynthEngine.h"

namespace {

void CheckWaveforms(const CWaveTableManager& manager) {
    for (int i = 0; i < manager.GetNumberOfWaveforms(); ++i) {
        const SPeriodicWaveform* w = manager.GetWaveform(i);
        if (w == nullptr) std::abort();
        if (strnlen(w->m_szName, sizeof w->m_szName) == sizeof w->m_szName ||
            strnlen(w->m_szCategory, sizeof w->m_szCategory) == sizeof w->m_szCategory ||
            strnlen(w->m_szFilePath, sizeof w->m_szFilePath) == sizeof w->m_szFilePath)
            std::abort();
        if (w->m_nNumberOfWaveforms < 0 || w->m_nLength < 0) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    // The engine's tables come with the live channel; the manager is a new one each time.
    CMidiSynthEngine& engine = FuzzLiveEngine();
    const bool factory = size > 0 && (data[size - 1] & 1);
    const std::string path = WriteFuzzFile("Waveforms.xml", data, size);
    auto manager = std::make_unique<CWaveTableManager>(&engine);
    manager->LoadWaveforms(path.c_str(), factory);
    CheckWaveforms(*manager);
    const std::string copy = WriteFuzzFile("Waveforms-copy.xml", nullptr, 0);
    if (manager->SaveWaveforms(copy.c_str(), factory)) {
        auto again = std::make_unique<CWaveTableManager>(&engine);
        again->LoadWaveforms(copy.c_str(), factory);
        CheckWaveforms(*again);
    }
    return 0;
}
