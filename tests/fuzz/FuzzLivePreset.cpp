// Loads arbitrary bytes as a preset chunk into a live preset, applies the staged load and saves it again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/KWChunkDataParser.h"

namespace {

CComplexMidiSynthPreset* Preset() {
    static std::unique_ptr<CComplexMidiSynthPreset> preset;
    if (!preset) {
        if (CParameterMetadata::GetInstance()->LoadParametersFromXmlFile(
                MIROVEL_SOURCE_DIR "/resources/OtherResources/ParameterMetadata.xml", nullptr) != 1) {
            std::abort();
        }
        CComplexMidiSynthPreset::InitializeParameterMetadata();
        preset = std::make_unique<CComplexMidiSynthPreset>(nullptr, nullptr);
    }
    return preset.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    CComplexMidiSynthPreset* preset = Preset();
    KWChunkDataParser* codec = preset->GetPresetCodec();
    codec->Clear();
    if (!codec->ReserveChunkBuffer(static_cast<int32_t>(size))) return 0;
    if (size > 0) std::memcpy(codec->GetChunkBuffer(), data, size);
    if (codec->LoadChunk(codec->GetChunkBuffer(), false, static_cast<int32_t>(size)) != 0) return 0;
    if (preset->LoadPreset(false, ePresetLoadSourceFile, 0) == 0) {
        preset->Lock();
        preset->CopyTemporaryParameters(false);
        preset->Unlock();
    }
    // Whatever loaded must be inside the ranges the modules rely on.
    for (int i = 0; i < CComplexMidiSynthPreset::kNumberOfVisibleParameters; ++i) {
        if (preset->IsParameterDiscrete(i) || preset->GetModulateableParameter(i) == nullptr) continue;
        const int32_t cell = *preset->GetParameterAddress(i);
        if (cell < 0 || cell > 16384) std::abort();
    }
    preset->SavePreset(true, ePresetSaveDestinationFile);
    return 0;
}
