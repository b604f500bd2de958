// Block copy and gain-ramped mix routines for stereo buffers.
#pragma once

class CSIMDHelpers {
public:
    // Copies count values of each channel.
    static void CopyMemorySIMD(float* srcL, float* srcR, float* dstL, float* dstR, int count);

    // out = g * in (out += g * in with add) on both channels, frame k using
    // g = gainStart + k * (gainEnd - gainStart) / count. Works on groups of four frames, so
    // count is a multiple of 4 (a remainder is left untouched). Frames before first are left
    // untouched too.
    static void MixInputsIntoOutput(const float* inL, const float* inR, float gainStart, float gainEnd, float* outL,
                                    float* outR, int count, bool add, int first = 0);
};
