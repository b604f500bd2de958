// One WAVE cue point as the "cue " chunk stores it (24 bytes).
#pragma once

#include <cstdint>

struct SCuePoint {
    uint32_t m_nId;
    uint32_t m_nPosition;
    uint32_t m_nChunkId;
    uint32_t m_nChunkStart;
    uint32_t m_nBlockStart;
    uint32_t m_nSampleOffset;
};

static_assert(sizeof(SCuePoint) == 24);
