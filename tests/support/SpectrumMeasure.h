// The magnitude of one frequency in a recorded stretch: a single Hann-windowed DFT bin, for pitch searches over many bins; the true peak of a stereo recording.
#pragma once

#include <cstddef>
#include <vector>

namespace testsupport {

// |X(hz)| of the n samples at x, Hann windowed over the stretch, at the given sample rate.
double HannBinMagnitude(const float* x, size_t n, double hz, double rate);

// Frequency of the strongest component within 3% of the given one, from a fine search of
// Hann-windowed DFT magnitudes over the stretch.
double MeasurePitch(const float* x, size_t n, double near, double rate);

// The true peak (dBFS) of both sides: the samples and the three points between each pair that a
// 4x windowed-sinc interpolation gives, where a converter's reconstruction peaks.
double TruePeakDecibels(const std::vector<float>& left, const std::vector<float>& right);

}  // namespace testsupport
