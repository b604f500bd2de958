// The sampler record of a sound file: unity note, tuning, loop count and the first loop.
#pragma once

#include <cstdint>

#include "dsp/oscillators/SSampleLoop.h"

struct SSamplerData {
    uint32_t m_nManufacturer;
    uint32_t m_nProduct;
    uint32_t m_nSamplePeriod;
    uint32_t m_nMidiUnityNote;
    uint32_t m_nMidiPitchFraction;
    uint32_t m_nSmpteFormat;
    uint32_t m_nSmpteOffset;
    uint32_t m_nNumSampleLoops;
    uint32_t m_nSamplerDataSize;
    SSampleLoop m_Loop;
};

static_assert(sizeof(SSamplerData) == 36 + 24);
