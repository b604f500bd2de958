// The first-order tone section (low shelf or high-pass, high shelf or low-pass) that the
// distortion, the echo and the ensemble run.
#pragma once

#include "dsp/common/Simd.h"

// v = x + p s + z, y = k1 v + k0 s; s is the caller's state.
struct SToneSection {
    float p = 0.0f;
    float k1 = 1.0f;
    float k0 = 0.0f;

    float Run(float x, float z, float& s) const {
        const float v = x + p * s + z;
        const float y = k1 * v + k0 * s;
        s = v;
        return y;
    }

    // t: the tangent of the break frequency; lowBand: band 1 (low shelf, or high-pass when not
    // shelf), otherwise band 2 (high shelf, or low-pass). A shelf with gain 1 passes unchanged.
    // scale multiplies the output coefficients.
    static SToneSection Make(double t, double gain, bool shelf, bool lowBand, double scale = 1.0) {
        const double a = 1.0 / (1.0 + t);
        const double p = a * (1.0 - t);
        double k1, k0;
        if (lowBand) {
            if (shelf) {
                k1 = 1.0 + a * t * (gain - 1.0);
                k0 = a * t * (gain - 1.0) - p;
            } else {
                k1 = a;
                k0 = -a;
            }
        } else {
            if (shelf) {
                k1 = 1.0 + a * (gain - 1.0);
                k0 = -a * (gain - 1.0) - p;
            } else {
                k1 = a * t;
                k0 = a * t;
            }
        }
        return SToneSection{static_cast<float>(p), static_cast<float>(k1 * scale), static_cast<float>(k0 * scale)};
    }
};

inline namespace MIROVEL_SIMD_ISA {

// Sections with the same coefficients run side by side, one per lane: each lane gives the bits
// Run gives.
struct SToneLanes {
    F4 p, k1, k0;

    explicit SToneLanes(const SToneSection& t) : p(t.p), k1(t.k1), k0(t.k0) {}

    F4 Run(F4 x, F4 z, F4& s) const {
        const F4 v = x + p * s + z;
        const F4 y = k1 * v + k0 * s;
        s = v;
        return y;
    }
};

// Two values in lanes 0 and 1 (2 and 3 zero).
inline F4 LanePair(float a, float b) { return F4(_mm_unpacklo_ps(_mm_set_ss(a), _mm_set_ss(b))); }
// Lane 0 or lane 1 in every lane.
inline F4 BroadcastLane0(F4 x) { return F4(_mm_shuffle_ps(x.v, x.v, 0)); }
inline F4 BroadcastLane1(F4 x) { return F4(_mm_shuffle_ps(x.v, x.v, 0x55)); }

}  // namespace MIROVEL_SIMD_ISA
