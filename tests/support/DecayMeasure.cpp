// The reverberation time of a recorded decay: Schroeder's backward-integrated energy with a line fitted between two levels.
#include "support/DecayMeasure.h"

#include <cmath>
#include <vector>

namespace testsupport {

double SchroederT60(const float* left, const float* right, size_t frames, double rate, double fromDb, double toDb) {
    std::vector<double> energy(frames + 1, 0.0);
    for (size_t k = frames; k-- > 0;) {
        const double l = left[k], r = right != nullptr ? right[k] : 0.0;
        energy[k] = energy[k + 1] + l * l + r * r;
    }
    if (frames == 0 || energy[0] <= 0.0) return 0.0;
    // The fit over the frames whose remaining energy lies between the two levels.
    double n = 0.0, sumT = 0.0, sumL = 0.0, sumTT = 0.0, sumTL = 0.0;
    bool reached = false;
    for (size_t k = 0; k < frames; ++k) {
        if (energy[k] <= 0.0) break;
        const double db = 10.0 * std::log10(energy[k] / energy[0]);
        if (db > fromDb) continue;
        if (db < toDb) {
            reached = true;
            break;
        }
        const double t = static_cast<double>(k) / rate;
        n += 1.0;
        sumT += t;
        sumL += db;
        sumTT += t * t;
        sumTL += t * db;
    }
    const double denominator = n * sumTT - sumT * sumT;
    if (!reached || n < 2.0 || denominator <= 0.0) return 0.0;
    const double slope = (n * sumTL - sumT * sumL) / denominator;  // dB per second
    return slope < 0.0 ? -60.0 / slope : 0.0;
}

}  // namespace testsupport
