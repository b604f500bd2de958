// One sampler loop of a sound file: the loop record of a "smpl" chunk (or an AIFF sustain loop).
#pragma once

#include <cstdint>

struct SSampleLoop {
    uint32_t m_nCuePointId;
    uint32_t m_nType;
    uint32_t m_nStart;
    uint32_t m_nEnd;
    uint32_t m_nFraction;
    uint32_t m_nPlayCount;
};

static_assert(sizeof(SSampleLoop) == 24);
