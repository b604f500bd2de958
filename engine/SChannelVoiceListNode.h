// One node of the layer's ring of 128 active-note nodes: the note, its velocity, channel and the voice that plays it.
#pragma once

#include <cstdint>

class CSynthVoice;

struct SChannelVoiceListNode {
    SChannelVoiceListNode* m_pPrevious = nullptr;
    SChannelVoiceListNode* m_pNext = nullptr;
    CSynthVoice* m_pVoice = nullptr;
    int16_t m_nIndex = 0;
    // A free node has note -1 and velocity 0.
    int16_t m_nNote = -1;
    int16_t m_nVelocity = 0;
    int16_t m_nLayer = 0;
    int16_t m_nChannel = -1;
};
