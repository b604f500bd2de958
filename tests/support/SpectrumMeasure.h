// The magnitude of one frequency in a recorded stretch: a single Hann-windowed DFT bin, for pitch searches over many bins.
#pragma once

#include <cstddef>

namespace testsupport {

// |X(hz)| of the n samples at x, Hann windowed over the stretch, at the given sample rate.
double HannBinMagnitude(const float* x, size_t n, double hz, double rate);

}  // namespace testsupport
