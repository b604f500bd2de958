// The counts and the cell scale the preset's source files share.
#pragma once

#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CModulateableParameter.h"
#include "foundation/SParameterDefinition.h"

// What the preset's source files share: the counts their loops run over and the factor from a
// stored cell to the value the engine reads.
namespace presetparts {

inline constexpr int kCount = CComplexMidiSynthPreset::m_cstNumberOfParameters;
inline constexpr int kRows = CComplexMidiSynthPreset::kMatrixRows;

// Switches and waveform numbers are stored as they are, discrete controls in steps of 128, the
// rest over the full scale of a modulatable value.
inline float InverseScale(const SParameterDefinition* p) {
    if (p == nullptr) {
        return 1.0f / CModulateableParameter::kFullScale;
    }
    if (p->isShort || p->isWaveform) {
        return 1.0f;
    }
    return p->isDiscrete ? 1.0f / 128.0f : 1.0f / CModulateableParameter::kFullScale;
}

}  // namespace presetparts
