// Reads arbitrary bytes as a Scala scale and the keyboard mapping beside it, and checks the key tables a loaded scale builds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "FuzzEngineFolders.h"
#include "FuzzTempFile.h"
#include "engine/CMidiSynthEngine.h"
#include "engine/CScalaTuneDefinition.h"

// Input: a root note, a flag byte (bit 0: a mapping file is there), two bytes giving the
// scale's length, the scale, then the mapping.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > (1u << 16)) return 0;
    static CMidiSynthEngine* engine = nullptr;
    if (engine == nullptr) {
        SetUpFuzzEngineFolders();
        engine = new CMidiSynthEngine();
    }
    const int root = data[0] & 0x7F;
    const bool withMapping = (data[1] & 1) != 0;
    size_t scaleLength = static_cast<size_t>(data[2]) | (static_cast<size_t>(data[3]) << 8);
    data += 4;
    size -= 4;
    if (scaleLength > size) scaleLength = size;
    const std::string scale = WriteFuzzFile("fuzz.scl", data, scaleLength);
    const std::string mapping = WriteFuzzFile("fuzz.kbm", data + scaleLength, size - scaleLength);
    if (!withMapping) std::remove(mapping.c_str());

    eScalaLoadResults result = eScalaLoadOK;
    std::unique_ptr<CScalaTuneDefinition> definition(engine->LoadScalaTuneDefinition(scale.c_str(), "User", &result));
    if (!definition) {
        if (result == eScalaLoadOK) std::abort();
        return 0;
    }
    const int degrees = definition->GetNumberOfDegrees();
    if (degrees < 1 || degrees > CScalaTuneDefinition::kMaxDegrees) std::abort();
    for (int pass = 0; pass < 2; ++pass) {
        definition->SetRootNote(pass == 0 ? root : 127 - root);
        definition->LoadScale();
        const int32_t* twelve = definition->GetTwelveKeyMarks();
        const int32_t* roots = definition->GetRootMarks();
        for (int key = 0; key < CScalaTuneDefinition::kNumberOfKeys; ++key) {
            if (twelve[key] < -1 || twelve[key] > 11 || (roots[key] != 0 && roots[key] != -1)) std::abort();
            volatile int32_t sink = definition->GetTuneTable(0)[key] ^ definition->GetTuneTable(1)[key];
            (void)sink;
        }
    }
    return 0;
}
