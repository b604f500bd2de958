// Butterworth cascades: coefficients per section from the tangent, direct-form recursion with one frame of delay.
#include "dsp/filters_effects/CButterworthCascade.h"

namespace {

// Section qualities of the orders 2, 4, 6 and 8, in cascade order.
const float kQualities[4][4] = {
    {0.707f, 0.0f, 0.0f, 0.0f},
    {1.3065f, 0.5412f, 0.0f, 0.0f},
    {1.932f, 0.707f, 0.518f, 0.0f},
    {2.5628f, 0.9f, 0.6014f, 0.5098f},
};

template <typename T>
struct SCoefficients {
    // The a terms carry the sign with which the recursion adds them, the negative of the usual
    // denominator form. Only the first Sections slots are filled.
    T b0[4], b1[4], b2[4], a1[4], a2[4];
};

// Bilinear transform of a second-order section of quality q, with numerator and denominator
// multiplied by q so that one division serves all five values. The low-pass has gain 1 at zero
// frequency, the high-pass gain 1 at half the sample rate. With t = 1 and q = 0.707, inv is 0.414,
// the low-pass b0 is 0.293, a1 is 0 and a2 is -0.172.
template <typename T, bool HighPass, int Sections>
void Compute(SCoefficients<T>& c, T t) {
    const T t2 = t * t;
    for (int s = 0; s < Sections; ++s) {
        const T q = static_cast<T>(kQualities[Sections - 1][s]);
        const T inv = T(1) / (t + q * (T(1) + t2));
        const T b0 = HighPass ? q * inv : q * t2 * inv;
        c.b0[s] = b0;
        c.b1[s] = HighPass ? -T(2) * b0 : T(2) * b0;
        c.b2[s] = b0;
        c.a1[s] = T(2) * q * (T(1) - t2) * inv;
        c.a2[s] = (t - q * (T(1) + t2)) * inv;
    }
}

// A section's three states are its recursion values one, two and three frames back. The output y
// is formed from these alone, so x first shows in the next frame, and a cascade of four sections
// answers four frames late. y then becomes the input of the next section.
template <typename T, int Sections>
inline float Frame(const SCoefficients<T>& c, T x, T z, T* newest, T* middle, T* oldest) {
    for (int s = 0; s < Sections; ++s) {
        const T a = newest[s];
        const T b = middle[s];
        const T y = c.b0[s] * a + c.b1[s] * b + c.b2[s] * oldest[s];
        oldest[s] = b;
        middle[s] = a;
        newest[s] = x + c.a1[s] * a + c.a2[s] * b + z;
        x = y;
    }
    return static_cast<float>(x);
}

template <typename T, bool HighPass, int Sections>
void Run(float* inL, float* inR, float* outL, float* outR, const float* noise, int count, float startCutoff,
         float endCutoff, const float* table, T* newestL, T* newestR, T* middleL, T* middleR, T* oldestL, T* oldestR) {
    // Local copies keep the states in registers across the block.
    T nl[4], nr[4], ml[4], mr[4], ol[4], orr[4];
    for (int s = 0; s < Sections; ++s) {
        nl[s] = newestL[s];
        nr[s] = newestR[s];
        ml[s] = middleL[s];
        mr[s] = middleR[s];
        ol[s] = oldestL[s];
        orr[s] = oldestR[s];
    }
    SCoefficients<T> c{};
    const float delta = endCutoff - startCutoff;
    // A difference of 0.001 or less holds the start cutoff for the whole block, which needs a
    // single Compute.
    const bool glide = delta > 0.001f || delta < -0.001f;
    if (!glide) {
        Compute<T, HighPass, Sections>(c, static_cast<T>(CButterworthCascade::GetTangent(table, startCutoff)));
    }
    const int groups = count / 4;
    for (int g = 0; g < groups; ++g) {
        if (glide) {
            // The first group sits on the start cutoff and the last stops one step short of the
            // end: from 100 to 116 over 64 frames the groups take 100, 101 and so on up to 115. A
            // following block that starts at 116 continues the line without a repeat.
            const float cutoff = startCutoff + static_cast<float>(g) * 4.0f / static_cast<float>(count) * delta;
            Compute<T, HighPass, Sections>(c, static_cast<T>(CButterworthCascade::GetTangent(table, cutoff)));
        }
        const T z = static_cast<T>(noise[g]);
        // Each input is read before the output of the same index is stored, so a side can be
        // filtered in place.
        for (int f = 4 * g; f < 4 * g + 4; ++f) {
            outL[f] = Frame<T, Sections>(c, static_cast<T>(inL[f]), z, nl, ml, ol);
            outR[f] = Frame<T, Sections>(c, static_cast<T>(inR[f]), z, nr, mr, orr);
        }
    }
    for (int s = 0; s < Sections; ++s) {
        newestL[s] = nl[s];
        newestR[s] = nr[s];
        middleL[s] = ml[s];
        middleR[s] = mr[s];
        oldestL[s] = ol[s];
        oldestR[s] = orr[s];
    }
}

template <typename T, bool HighPass>
void Dispatch(float* inL, float* inR, float* outL, float* outR, const float* noise, int count, int sections,
              float startCutoff, float endCutoff, const float* table, T* nl, T* nr, T* ml, T* mr, T* ol, T* orr) {
    if (count < 4) {
        return;
    }
    // The run-time count selects a template instance, which gives the section loops a constant
    // bound. Any other count leaves both the outputs and the states as they were.
    switch (sections) {
        case 1:
            Run<T, HighPass, 1>(inL, inR, outL, outR, noise, count, startCutoff, endCutoff, table, nl, nr, ml, mr, ol,
                                orr);
            break;
        case 2:
            Run<T, HighPass, 2>(inL, inR, outL, outR, noise, count, startCutoff, endCutoff, table, nl, nr, ml, mr, ol,
                                orr);
            break;
        case 3:
            Run<T, HighPass, 3>(inL, inR, outL, outR, noise, count, startCutoff, endCutoff, table, nl, nr, ml, mr, ol,
                                orr);
            break;
        case 4:
            Run<T, HighPass, 4>(inL, inR, outL, outR, noise, count, startCutoff, endCutoff, table, nl, nr, ml, mr, ol,
                                orr);
            break;
        default: break;
    }
}

}  // namespace

float CButterworthCascade::GetTangent(const float* tangentTable, float cutoff) {
    // Written so that NaN lands on 0.
    float c = cutoff > 0.0f ? cutoff : 0.0f;
    c = c < kMaxCutoff ? c : kMaxCutoff;
    // Fixed point with eight fraction bits: cutoff 100.3 gives p = 25676, so i = 100 and f = 76 /
    // 256, about 0.297.
    const int p = static_cast<int>(c * 256.0f);
    const int i = p >> 8;
    const float f = static_cast<float>(p & 255) * (1.0f / 256.0f);
    // The upper neighbour is read even when f is 0, so at the limit of 8190 the table must still
    // hold entry 8191.
    return tangentTable[i] + f * (tangentTable[i + 1] - tangentTable[i]);
}

float CButterworthCascade::GetSectionQuality(int sections, int s) {
    // The range test follows the cascade, not the row width: with two sections, s = 1 gives 0.5412
    // and s = 2 gives 0.
    if (sections < 1 || sections > kMaxSections || s < 0 || s >= sections) {
        return 0.0f;
    }
    return kQualities[sections - 1][s];
}

void CButterworthCascade::BiquadFilterHP(float* inL, float* inR, float* outL, float* outR, float* noise, int count,
                                         int sections, float startCutoff, float endCutoff, float* tangentTable,
                                         double* newestL, double* newestR, double* middleL, double* middleR,
                                         double* oldestL, double* oldestR) {
    // The high-pass output is b0 times a second difference of the states, and these grow large at
    // low cutoffs: with t = 0.01 and q = 0.707 a constant input is raised about 2500 times before
    // the difference cancels it. Double states keep the small remainder accurate.
    Dispatch<double, true>(inL, inR, outL, outR, noise, count, sections, startCutoff, endCutoff, tangentTable, newestL,
                           newestR, middleL, middleR, oldestL, oldestR);
}

void CButterworthCascade::BiquadFilterLP(float* inL, float* inR, float* outL, float* outR, float* noise, int count,
                                         int sections, float startCutoff, float endCutoff, float* tangentTable,
                                         float* newestL, float* newestR, float* middleL, float* middleR, float* oldestL,
                                         float* oldestR) {
    Dispatch<float, false>(inL, inR, outL, outR, noise, count, sections, startCutoff, endCutoff, tangentTable, newestL,
                           newestR, middleL, middleR, oldestL, oldestR);
}
