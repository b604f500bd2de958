// A recorded noise or hiss model: the signal, its level and the zero crossings it is cut into segments at.
#pragma once

#include <cstdint>

struct SNoiseModel {
    static constexpr int kMaxCrossings = 256;
    // The engine's models, noise and hiss together, are at most this many.
    static constexpr int kMaxModels = 16;

    char m_szName[64];
    float m_fGain;
    // length floats plus one guard value (equal to the first) for readers that interpolate
    // towards the next sample; in a block its owner keeps.
    float* m_pData;
    int32_t m_nLength;
    // The last zero crossing found (the end position of the noise stream).
    int32_t m_nLastCrossing;
    // The number of crossings found (at most 256).
    int32_t m_nCrossingCount;
    // Where a channel's segment cursor of the model starts (0 to 127, drawn from the engine's
    // fixed seed at loading); the players move the cursor of their channel, never this.
    int32_t m_nStartCrossing;
    // The model's place among the engine's (0 to kMaxModels - 1), which a channel keeps its
    // cursors by.
    int32_t m_nIndex;
    int32_t m_nCrossings[kMaxCrossings];
    // 1 noise model, 2 hiss model, 0 "Off".
    int32_t m_nKind;
};
