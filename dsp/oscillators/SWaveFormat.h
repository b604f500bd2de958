// The 16-byte WAVE format record of a sound file: tag, channels, rates, frame size and sample width.
#pragma once

#include <cstdint>

struct SWaveFormat {
    uint16_t m_nFormatTag;  // 1 integer PCM, 3 IEEE float, 0xFFFE extensible
    uint16_t m_nChannels;
    uint32_t m_nSamplesPerSec;
    uint32_t m_nAvgBytesPerSec;
    uint16_t m_nBlockAlign;  // bytes per sample frame (all channels)
    uint16_t m_nBitsPerSample;
};

static_assert(sizeof(SWaveFormat) == 16);
