// The magnitude of one frequency in a recorded stretch: a single Hann-windowed DFT bin, for pitch searches over many bins.
#include "support/SpectrumMeasure.h"

#include <algorithm>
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

double MeasurePitch(const float* x, size_t n, double near, double rate) {
    double best = near, bestMagnitude = -1.0;
    for (double f = near * 0.97; f <= near * 1.03; f += near * 0.0005) {
        const double magnitude = HannBinMagnitude(x, n, f, rate);
        if (magnitude > bestMagnitude) {
            bestMagnitude = magnitude;
            best = f;
        }
    }
    // Golden-section refinement of the peak.
    double a = best - near * 0.0005, b = best + near * 0.0005;
    const double g = 0.6180339887498949;
    for (int i = 0; i < 40; ++i) {
        const double c = b - g * (b - a), d = a + g * (b - a);
        if (HannBinMagnitude(x, n, c, rate) > HannBinMagnitude(x, n, d, rate))
            b = d;
        else
            a = c;
    }
    return 0.5 * (a + b);
}

double TruePeakDecibels(const std::vector<float>& left, const std::vector<float>& right) {
    constexpr int kTaps = 32, kOver = 4;
    static const std::vector<double> h = [] {
        std::vector<double> k(kTaps * kOver);
        for (int i = 0; i < kTaps * kOver; ++i) {
            const double t = (i - (kTaps * kOver - 1) / 2.0) / kOver;
            const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * (i + 0.5) / (kTaps * kOver));
            k[static_cast<size_t>(i)] = (std::fabs(t) < 1e-12 ? 1.0 : std::sin(M_PI * t) / (M_PI * t)) * w;
        }
        return k;
    }();
    // Between samples a band-limited signal rises at most a few dB above them: only the points
    // around samples within 6 dB of the highest can hold the true peak.
    double peak = 0.0;
    for (const std::vector<float>* side : {&left, &right})
        for (float v : *side) peak = std::max(peak, std::fabs(static_cast<double>(v)));
    const double near = 0.5 * peak;
    for (const std::vector<float>* side : {&left, &right}) {
        const std::vector<float>& x = *side;
        for (size_t n = kTaps; n < x.size(); ++n) {
            if (std::fabs(x[n - kTaps / 2]) < near && std::fabs(x[n - kTaps / 2 + 1]) < near) continue;
            for (int p = 1; p < kOver; ++p) {
                double sum = 0.0;
                for (int k = 0; k < kTaps; ++k)
                    sum += x[n - static_cast<size_t>(k)] * h[static_cast<size_t>(k * kOver + p)];
                peak = std::max(peak, std::fabs(sum));
            }
        }
    }
    return peak > 0.0 ? 20.0 * std::log10(peak) : -200.0;
}

}  // namespace testsupport
