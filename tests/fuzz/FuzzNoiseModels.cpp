// Reads arbitrary bytes as "NoiseModels.dat" and checks that every model the engine then holds is
// whole and finite, whether the file was taken or refused.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "FuzzEngineFolders.h"
#include "FuzzTempFile.h"
#include "dsp/filters_effects/SNoiseModel.h"
#include "engine/CMidiSynthEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (4u << 20)) return 0;
    SetUpFuzzEngineFolders();
    const std::string path = WriteFuzzFile("NoiseModels.dat", data, size);
    auto engine = std::make_unique<CMidiSynthEngine>();
    engine->LoadNoiseModels(path.c_str());
    if (engine->GetNumberOfNoiseModels() <= 0 || engine->GetNumberOfHissNoiseModels() <= 0) std::abort();
    for (int list = 0; list < 2; ++list) {
        const int count = list == 0 ? engine->GetNumberOfNoiseModels() : engine->GetNumberOfHissNoiseModels();
        for (int i = 0; i < count; ++i) {
            const SNoiseModel* model = list == 0 ? engine->GetNoiseModel(i) : engine->GetHissNoiseModel(i);
            if (model == nullptr || model->m_pData == nullptr || model->m_nLength <= 0) std::abort();
            // The guard value after the last sample is read by interpolating readers.
            for (int32_t s = 0; s <= model->m_nLength; ++s)
                if (!std::isfinite(model->m_pData[s])) std::abort();
        }
    }
    return 0;
}
