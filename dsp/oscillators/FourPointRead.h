// The oscillator's four-point read as numbers: the cubic's coefficients, which the read and the level build share, and the read's frequency response.
#pragma once

#include <cmath>

namespace fourpointread {

// The read at t (0 to 1) between the middle two of four points y0 to y3 is
// ((c3 z + c2) z + c1) z + c0 at z = t - 1/2, where c0 and c2 weigh the sums y1 + y2 (by
// kMiddle[0], kMiddle[2]) and y0 + y3 (by kOuter[0], kOuter[2]), c1 and c3 the differences
// y2 - y1 and y3 - y0 (by kMiddle[1], kMiddle[3] and kOuter[1], kOuter[3]).
inline constexpr float kMiddle[4] = {0.45868970870461956f, 0.48068024766578432f, -0.246185007019907091f,
                                     -0.36030925263849456f};
inline constexpr float kOuter[4] = {0.04131401926395584f, 0.17577925564495955f, 0.24614027139700284f,
                                    0.10174985775982505f};

// The read's gain for partials of k step cycles a point, k from 0 to count - 1, into out: the
// Fourier transform of its impulse response, which is a cubic over each of the four points'
// intervals and even about the read (so the transform is real). Each interval's integral is an
// eight-point Gauss-Legendre sum, exact to far below a float's rounding while the cosine turns
// less than half a turn over an interval (k step up to 1/2); the cosines of each node follow
// from one another by their recurrence over k.
inline void Responses(double step, int count, double* out) {
    static constexpr double kNodes[4] = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267,
                                         0.9602898564975363};
    static constexpr double kWeights[4] = {0.3626837833783620, 0.3137066458778873, 0.2223810344533745,
                                           0.1012285362903763};
    const double pi = 3.14159265358979323846;
    for (int k = 0; k < count; ++k) out[k] = 0.0;
    // A point at distance u (0 to 1) from the read, one of the middle two, weighs the read's
    // cubic at z = u - 1/2 taken with its odd terms negated; the outer point beyond it, at
    // distance u + 1, the outer cubic at the same z. The points on the other side mirror them.
    for (int i = 0; i < 8; ++i) {
        const double u = 0.5 + 0.5 * (i < 4 ? -kNodes[i] : kNodes[i - 4]);
        // Half the rule's weight over an interval of length 1, twice for the mirrored side.
        const double w = kWeights[i < 4 ? i : i - 4];
        const double z = u - 0.5;
        const double terms[2] = {w * (kMiddle[0] + z * (-kMiddle[1] + z * (kMiddle[2] - z * kMiddle[3]))),
                                 w * (kOuter[0] + z * (-kOuter[1] + z * (kOuter[2] - z * kOuter[3])))};
        for (int side = 0; side < 2; ++side) {
            const double twice = 2.0 * std::cos(2.0 * pi * step * (u + side));
            double before = 1.0, at = 0.5 * twice;
            for (int k = 0; k < count; ++k) {
                const double c = k == 0 ? 1.0 : at;
                out[k] += terms[side] * c;
                if (k >= 1) {
                    const double after = twice * at - before;
                    before = at;
                    at = after;
                }
            }
        }
    }
}

}  // namespace fourpointread
