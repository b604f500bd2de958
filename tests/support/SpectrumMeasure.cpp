// The magnitude of one frequency in a recorded stretch: a single Hann-windowed DFT bin, for pitch searches over many bins.
#include "support/SpectrumMeasure.h"

#include <cmath>

namespace testsupport {

// The bin's and the window's phasors turn by one step a sample (a rotation instead of three
// transcendental calls a sample; a pitch search takes thousands of bins), and are set exactly
// again every 1024 samples so that rounding cannot build up.
double HannBinMagnitude(const float* x, size_t n, double hz, double rate) {
    double re = 0.0, im = 0.0;
    const double w = 2.0 * M_PI * hz / rate;
    const double v = 2.0 * M_PI / static_cast<double>(n);
    const double stepCos = std::cos(w), stepSin = std::sin(w);
    const double windowStepCos = std::cos(v), windowStepSin = std::sin(v);
    double binCos = 1.0, binSin = 0.0, windowCos = 1.0, windowSin = 0.0;
    for (size_t i = 0; i < n; ++i) {
        if ((i & 1023) == 0) {
            const double k = static_cast<double>(i);
            binCos = std::cos(w * k), binSin = std::sin(w * k);
            windowCos = std::cos(v * k), windowSin = std::sin(v * k);
        }
        const double sample = (0.5 - 0.5 * windowCos) * x[i];
        re += sample * binCos;
        im -= sample * binSin;
        const double c = binCos * stepCos - binSin * stepSin;
        binSin = binSin * stepCos + binCos * stepSin;
        binCos = c;
        const double wc = windowCos * windowStepCos - windowSin * windowStepSin;
        windowSin = windowSin * windowStepCos + windowCos * windowStepSin;
        windowCos = wc;
    }
    return std::sqrt(re * re + im * im);
}

}  // namespace testsupport
