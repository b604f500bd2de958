// Stateless DSP routines shared by the engine and the effects: windows, delay-line readers, zero crossings, single-cycle resampling.
#pragma once

#include <cstdint>

class CDSPHelpers {
public:
    // Fills length + 1 values: a window that is 1 in the middle and rises over its first and
    // falls over its last floor((length / 2) * fraction) values as 0.5 - 0.5 cos; the last
    // value is 0. Fraction 0 gives a flat window. Length must be even.
    static void CreateCosineWindow(float* window, int length, float fraction);

    // Delay-line readers over ring buffers of a power-of-two length (mask = length - 1); the
    // read positions are advanced and stored back.
    // out = ring[pos] * gain, per channel, count frames.
    static void MakeDelayStereo(float* ringL, float* ringR, float* outL, float* outR, int* posL, int* posR, int mask,
                                int count, float gain);
    // out = ring[pos] * gain + noise[frame] (the same noise on both channels).
    static void MakeDelayAddNoiseStereo(float* ringL, float* ringR, float* noise, float* outL, float* outR, int* posL,
                                        int* posR, int mask, int count, float gain);
    // out += ring[pos + j] * gain, four frames at a time (count / 4 groups; positions move by 4).
    static void MakeDelayAddOutputStereo(float* ringL, float* ringR, float* outL, float* outR, int* posL, int* posR,
                                         int mask, int count, float gain);

    // Rising crossings: data[j-2], data[j-1], data[j] below 0 and data[j+1], data[j+2] above 0.
    // *found holds the capacity on entry and the number recorded on return. Forward: j from 3
    // to count - 4, ascending, each at least minDistance after the previous one (the first at
    // least minDistance after 0). Backward: j from count - 3 down to 4, descending, each at
    // least minDistance before the previous one (starting from count - 3).
    static void FindZeroCrossings(float* data, int count, int* positions, int* found, int minDistance, bool forward);
    static void FindZeroCrossings(float* data, int count, int* positions, int& found, int minDistance, bool forward) {
        FindZeroCrossings(data, count, positions, &found, minDistance, forward);
    }

    // The first crossing of either direction from *position on: a <= 0 < b rises, a >= 0 > b
    // falls (a = data[i], b = data[i + 1]); sets *position = i, *fraction = |a| / |b - a| and
    // *rising, and returns true. Returns false and changes nothing when there is none.
    static bool FindZeroCrossing(float* data, int count, int* position, float* fraction, bool* rising);

    // The first crossing from 0 and the first from that crossing plus minPeriod on, of either
    // direction: *start is the first's position, *period the distance between the two (with
    // their fractions). False, outputs unchanged, when either is missing.
    static bool FindWaveformPeriod(float* data, int32_t count, int32_t minPeriod, float* start, float* period);
    static bool FindWaveformPeriod(float* data, int32_t count, int32_t minPeriod, float& start, float& period) {
        return FindWaveformPeriod(data, count, minPeriod, &start, &period);
    }

    // Resamples the span from start to end of source into count output values with a polyphase
    // kernel of 256 phases of taps weights (8 or 16; other tap counts write nothing). The
    // source must hold taps values beyond the span.
    static void SincInterpolateSingleCycle(float* source, float* output, float start, float end, int32_t count,
                                           float* kernel, int taps);

    // ---- Oscillator support ----
    // The run-time algorithm, mip-level positions (16.16, 0..44) and gains of one unison voice
    // playing a single waveform. waveType is the wave type; waveIndex the wave type whose
    // waveform plays (set to 3, the sawtooth, for the pulse wave type); algorithm the choice; tone and phase the voice's values;
    // levelPitch the table's inverse level interval x 12 log2(increment); levelOffset the
    // channel's pitch offset for its oversampling factor. Outputs a row does not set keep
    // their values.
    static void GetAlgorithmDetails(int waveType, int& waveIndex, int algorithm, float tone, float phase,
                                    float levelPitch, int& runtime, int& level1, int& level2, int& level3, float& gain1,
                                    float& gain2, float& gain3, float levelOffset);
    // The same for a wavetable: no wave-type rows; the sync and bit-depth levels stay within 0..36.
    static void GetAlgorithmDetails(int algorithm, float tone, float phase, float levelPitch, int& runtime, int& level1,
                                    int& level2, int& level3, float& gain1, float& gain2, float& gain3,
                                    float levelOffset);
    // The phase-warp position 0..131071 of the bend algorithms: its integer part picks the pair
    // of warp tables, its 16-bit fraction blends them.
    static int GetBendParameter(int algorithm, float phase);
};
