// Stateless DSP routines shared by the engine and the effects.
#include "dsp/filters_effects/CDSPHelpers.h"

#include <cmath>

#include "dsp/common/Simd.h"
#include "dsp/core/CSynthTables.h"

// Works directly on the caller's arrays and keeps no state of its own. The delay readers copy the
// read positions into locals, wrap them with the ring mask as they go and store them back, so the
// next block resumes where this one ended. The crossing searches look for sign changes between
// neighbouring samples, and the period finder runs the single-crossing search twice and subtracts.
// The resampler walks the source in fixed point and picks one row of kernel weights per output
// value.
void CDSPHelpers::CreateCosineWindow(float* window, int length, float fraction) {
    CSynthTables::CreateCosineWindow(window, length, fraction);
}

void CDSPHelpers::MakeDelayStereo(float* ringL, float* ringR, float* outL, float* outR, int* posL, int* posR, int mask,
                                  int count, float gain) {
    // Masking the start brings any position into the ring before the first read: with a mask of 7,
    // position 9 becomes 1.
    int pl = *posL & mask;
    int pr = *posR & mask;
    for (int i = 0; i < count; ++i) {
        outL[i] = ringL[pl] * gain;
        outR[i] = ringR[pr] * gain;
        pl = (pl + 1) & mask;
        pr = (pr + 1) & mask;
    }
    *posL = pl;
    *posR = pr;
}

void CDSPHelpers::MakeDelayAddNoiseStereo(float* ringL, float* ringR, float* noise, float* outL, float* outR, int* posL,
                                          int* posR, int mask, int count, float gain) {
    int pl = *posL & mask;
    int pr = *posR & mask;
    for (int i = 0; i < count; ++i) {
        outL[i] = ringL[pl] * gain + noise[i];
        outR[i] = ringR[pr] * gain + noise[i];
        pl = (pl + 1) & mask;
        pr = (pr + 1) & mask;
    }
    *posL = pl;
    *posR = pr;
}

void CDSPHelpers::MakeDelayAddOutputStereo(float* ringL, float* ringR, float* outL, float* outR, int* posL, int* posR,
                                           int mask, int count, float gain) {
    int pl = *posL;
    int pr = *posR;
    // Only whole groups of four are mixed. A count of 10 gives two groups: frames 8 and 9 of the
    // output stay as they were, and the positions advance by 8.
    const int groups = count / 4;
    const F4 gains(gain);
    for (int g = 0; g < groups; ++g) {
        // Positions are kept on multiples of 4, where a group's four reads lie side by side
        // inside the ring (its length is a power of two); masking each read keeps any other
        // start inside the ring.
        if (((pl | pr) & 3) == 0) {
            (F4::Lanes(outL + 4 * g) + F4::Lanes(ringL + pl) * gains).Store(outL + 4 * g);
            (F4::Lanes(outR + 4 * g) + F4::Lanes(ringR + pr) * gains).Store(outR + 4 * g);
        } else {
            for (int j = 0; j < 4; ++j) {
                outL[4 * g + j] += ringL[(pl + j) & mask] * gain;
                outR[4 * g + j] += ringR[(pr + j) & mask] * gain;
            }
        }
        pl = (pl + 4) & mask;
        pr = (pr + 4) & mask;
    }
    *posL = pl;
    *posR = pr;
}

namespace {

bool IsRisingCrossing(const float* data, int j) {
    // Three samples below and two above are required, so a single-sample spike does not count. A
    // sample of exactly 0 matches neither side, so -1, -1, -1, 0, 1 records nothing.
    return data[j - 2] < 0.0f && data[j - 1] < 0.0f && data[j] < 0.0f && data[j + 1] > 0.0f && data[j + 2] > 0.0f;
}

}  // namespace

void CDSPHelpers::FindZeroCrossings(float* data, int count, int* positions, int* found, int minDistance, bool forward) {
    const int capacity = *found;
    int recorded = 0;
    // No crossing may lie closer than minDistance to the previous one, so the search jumps over
    // that stretch instead of testing every sample in it.
    const int64_t gap = minDistance > 0 ? minDistance : 0;
    // The step after a hit is at least 1, or a distance of 0 would record the same crossing until
    // the capacity ran out. The 64-bit type keeps a large distance from overflowing the index.
    const int64_t advance = minDistance > 1 ? minDistance : 1;
    if (forward) {
        // The test reads from j - 2 to j + 2, so both bounds keep it inside the data: with a count
        // of 10, j runs from 3 to 6 and the reads from 1 to 8.
        const int64_t end = static_cast<int64_t>(count) - 4;
        int64_t j = gap > 3 ? gap : 3;
        while (j <= end && recorded < capacity) {
            if (IsRisingCrossing(data, static_cast<int>(j))) {
                positions[recorded++] = static_cast<int>(j);
                j += advance;
            } else {
                ++j;
            }
        }
    } else {
        // With a count of 20 and a distance of 5 the search starts at 12, and after a hit there it
        // resumes at 7.
        int64_t j = static_cast<int64_t>(count) - 3 - gap;
        while (j >= 4 && recorded < capacity) {
            if (IsRisingCrossing(data, static_cast<int>(j))) {
                positions[recorded++] = static_cast<int>(j);
                j -= advance;
            } else {
                --j;
            }
        }
    }
    *found = recorded;
}

bool CDSPHelpers::FindZeroCrossing(float* data, int count, int* position, float* fraction, bool* rising) {
    // A negative start counts as 0. Fewer than two samples, or a start at the last one or later,
    // ends the loop at once.
    for (int i = *position < 0 ? 0 : *position; i + 1 < count; ++i) {
        const float a = data[i];
        const float b = data[i + 1];
        // Zero belongs to the left sample only, so a run of zeros is passed over until its last
        // one, and b - a is nonzero whenever a crossing is reported. For a = -1 and b = 3 the
        // fraction is 0.25.
        const bool up = a <= 0.0f && b > 0.0f;
        const bool down = a >= 0.0f && b < 0.0f;
        if (up || down) {
            *position = i;
            *fraction = std::fabs(a) / std::fabs(b - a);
            *rising = up;
            return true;
        }
    }
    return false;
}

bool CDSPHelpers::FindWaveformPeriod(float* data, int32_t count, int32_t minPeriod, float* start, float* period) {
    int p0 = 0;
    float f0 = 0.0f;
    bool rising = false;
    if (!FindZeroCrossing(data, count, &p0, &f0, &rising)) {
        return false;
    }
    // Starting minPeriod later keeps the second search from finding the first crossing again.
    // Crossings at 10.25 and 50.75 give a period of 40.5.
    int p1 = p0 + minPeriod;
    float f1 = 0.0f;
    if (!FindZeroCrossing(data, count, &p1, &f1, &rising)) {
        return false;
    }
    *start = static_cast<float>(p0) + f0;
    *period = (static_cast<float>(p1) + f1) - (static_cast<float>(p0) + f0);
    return true;
}

void CDSPHelpers::SincInterpolateSingleCycle(float* source, float* output, float start, float end, int32_t count,
                                             float* kernel, int taps) {
    if ((taps != 8 && taps != 16) || count <= 0) {
        return;
    }
    // Positions carry 8 fraction bits: a start of 2.5 becomes 640, which is sample 2 and kernel
    // phase 128.
    int32_t position = static_cast<int32_t>(std::floor(start * 256.0f));
    // Spreading 600 source samples over 512 outputs gives a step of 300. Rounding down keeps a
    // forward walk from running past the end.
    const int32_t step = static_cast<int32_t>(std::floor((end - start) * 256.0f / static_cast<float>(count)));
    for (int32_t i = 0; i < count; ++i) {
        const float* s = source + (position >> 8);
        const float* k = kernel + (position & 255) * taps;
        float sum = 0.0f;
        for (int t = 0; t < taps; ++t) {
            sum += s[t] * k[t];
        }
        output[i] = sum;
        position += step;
    }
}
