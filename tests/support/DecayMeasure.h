// The reverberation time of a recorded decay: Schroeder's backward-integrated energy with a line fitted between two levels.
#pragma once

#include <cstddef>

namespace testsupport {

// T60 in seconds of the response in left and right (frames frames each, right may be null), from
// the backward-integrated energy of both sides: a least-squares line through the curve between
// fromDb and toDb below its start, extended to 60 dB. 0 when the curve never falls to toDb.
double SchroederT60(const float* left, const float* right, size_t frames, double rate, double fromDb = -5.0,
                    double toDb = -25.0);

}  // namespace testsupport
