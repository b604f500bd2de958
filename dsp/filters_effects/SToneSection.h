// The first-order tone section (low shelf or high-pass, high shelf or low-pass) that the
// distortion, the echo and the ensemble run.
#pragma once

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
