// One AIFF marker of a "MARK" chunk: id, sample position and name.
#pragma once

#include <cstdint>

struct SAiffMarker {
    uint16_t m_nId;
    uint32_t m_nPosition;
    char m_szName[64];
};
