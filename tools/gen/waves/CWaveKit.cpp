// The drawing kit the factory waves are designed with: band-limited cycles from harmonic spectra or
// drawn shapes, formant envelopes, seeded noise.
#include "tools/gen/waves/CWaveKit.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "dsp/core/SeedStep.h"

namespace {

// Cycles are built from complex frequency bins: FromHarmonics computes the bins from amplitudes
// and phases, FromShape measures them on a drawn curve, and both pass them to FromBins for the
// inverse transform. Voiced and NoiseSpectrum make amplitude spectra that fit FromHarmonics, and
// RandomPhases makes matching phases. Vowel and Blend supply formants, which Voiced weighs through
// FormantGain. The only state kept between calls is that of a CRandom, so functions drawing from
// the same one give results that depend on their call order.
constexpr int kOversample = 8;

// In-place radix-2 transform; inverse gives the plain sum (no 1/N).
void Transform(std::vector<std::complex<double>>& x, bool inverse) {
    // The length must be a power of two, as kLength (2048) and kLength * kOversample (16384) are;
    // the halving and doubling below rely on it.
    const size_t n = x.size();
    // j counts in bit-reversed order beside i, and i < j swaps each pair once; a second swap would
    // undo the first.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        const double angle = (inverse ? 2.0 : -2.0) * CWaveKit::kPi / static_cast<double>(length);
        for (size_t start = 0; start < n; start += length) {
            for (size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> w = std::polar(1.0, angle * static_cast<double>(k));
                const std::complex<double> a = x[start + k], b = x[start + k + length / 2] * w;
                x[start + k] = a + b;
                x[start + k + length / 2] = a - b;
            }
        }
    }
}

// The cycle whose harmonic h is bins[h] (h = 1 to kHarmonics - 1, as a sine coefficient pair).
CWaveKit::Cycle FromBins(const std::vector<std::complex<double>>& bins) {
    // Bins 0 and 1024 stay zero, which leaves the cycle without DC. Each harmonic is mirrored as
    // its conjugate at kLength - h, so the imaginary parts cancel and real() drops only rounding
    // error.
    std::vector<std::complex<double>> x(CWaveKit::kLength);
    for (int h = 1; h < CWaveKit::kHarmonics; ++h) {
        x[static_cast<size_t>(h)] = bins[static_cast<size_t>(h)];
        x[static_cast<size_t>(CWaveKit::kLength - h)] = std::conj(bins[static_cast<size_t>(h)]);
    }
    Transform(x, true);
    CWaveKit::Cycle cycle(CWaveKit::kLength);
    for (int i = 0; i < CWaveKit::kLength; ++i) cycle[static_cast<size_t>(i)] = x[static_cast<size_t>(i)].real();
    return cycle;
}

}  // namespace

// Harmonics beyond the end of amps stay silent, and those beyond the end of phases get phase 0.
// For amplitude 1 and phase 0 the bin is -0.5i, which together with its mirror gives sin(wt).
CWaveKit::Cycle CWaveKit::FromHarmonics(const Spectrum& amps, const Spectrum& phases) {
    std::vector<std::complex<double>> bins(kHarmonics);
    for (int h = 1; h < kHarmonics && h < static_cast<int>(amps.size()); ++h) {
        const double phase = h < static_cast<int>(phases.size()) ? phases[static_cast<size_t>(h)] : 0.0;
        // a sin(wt + p) = Re(c e^{iwt}) * 2 with c = a / (2i) e^{ip}.
        bins[static_cast<size_t>(h)] = std::polar(0.5 * amps[static_cast<size_t>(h)], phase - 0.5 * CWaveKit::kPi);
    }
    return FromBins(bins);
}

CWaveKit::Cycle CWaveKit::FromShape(const std::function<double(double)>& shape) {
    // With 16384 points, the lowest harmonic of the shape that folds onto a kept bin is 15361
    // (16384 - 1023); with 2048 points it would already be 1025.
    const int n = kLength * kOversample;
    std::vector<std::complex<double>> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = shape(static_cast<double>(i) / n);
    Transform(x, false);
    std::vector<std::complex<double>> bins(kHarmonics);
    // The forward transform is an unscaled sum, so dividing by n makes the bins the size FromBins
    // expects. Starting at 1 discards the shape's mean.
    for (int h = 1; h < kHarmonics; ++h)
        bins[static_cast<size_t>(h)] = x[static_cast<size_t>(h)] / static_cast<double>(n);
    return FromBins(bins);
}

CWaveKit::Spectrum CWaveKit::Analyse(const Cycle& cycle) {
    std::vector<std::complex<double>> x(cycle.begin(), cycle.end());
    // Transform needs the full length here: a shorter cycle is padded with zeros, a longer one
    // cut.
    x.resize(kLength);
    Transform(x, false);
    // A sine of amplitude 1 gives a bin of magnitude 1024, which 2 / kLength scales back to 1.
    // Phases are lost, so a cycle rebuilt from this spectrum alone can have another shape and
    // peak.
    Spectrum amps(kHarmonics, 0.0);
    for (int h = 1; h < kHarmonics; ++h)
        amps[static_cast<size_t>(h)] = 2.0 * std::abs(x[static_cast<size_t>(h)]) / kLength;
    return amps;
}

void CWaveKit::Normalise(Cycle& cycle, double peak) {
    double top = 0.0;
    for (double v : cycle) top = std::max(top, std::fabs(v));
    // Near silence is left as it is, since the division would blow rounding noise up to full
    // level.
    if (top < 1e-12) return;
    for (double& v : cycle) v *= peak / top;
}

double CWaveKit::FormantGain(const std::vector<SFormant>& formants, double frequency) {
    double gain = 0.0;
    for (const SFormant& f : formants) {
        // x is 1 at half the bandwidth from the centre, where the peak has fallen to half its
        // gain: centre 730 and bandwidth 90 reach it at 775 Hz. The bandwidth must not be 0.
        const double x = (frequency - f.centre) / (0.5 * f.bandwidth);
        gain += std::pow(10.0, f.decibels / 20.0) / (1.0 + x * x);
    }
    return gain;
}

CWaveKit::Spectrum CWaveKit::Voiced(const std::vector<SFormant>& formants, double f0) {
    Spectrum amps = Empty();
    for (int h = 1; h < kHarmonics; ++h) {
        const double f = f0 * h;
        // Harmonics above 8000 Hz keep the zero from Empty; at f0 = 100 the last one sounding is
        // 80.
        if (f > 8000.0) break;
        const double knee = f / 300.0;
        // The source is 0.5 at 300 Hz and about 0.01 at 3000 Hz.
        const double source = 1.0 / (1.0 + knee * knee);
        // A little floor between the peaks keeps the vowel voiced rather than whistled.
        amps[static_cast<size_t>(h)] = source * (0.02 + FormantGain(formants, f));
    }
    return amps;
}

std::vector<CWaveKit::SFormant> CWaveKit::Vowel(int vowel, bool high) {
    // Centre frequencies of the first three formants, from published averages of adult voices.
    static const double kLow[5][3] = {
        {730, 1090, 2440}, {530, 1840, 2480}, {270, 2290, 3010}, {570, 840, 2410}, {300, 870, 2240}};
    static const double kHigh[5][3] = {
        {850, 1220, 2810}, {610, 2330, 2990}, {310, 2790, 3310}, {590, 920, 2710}, {370, 950, 2670}};
    const double(*table)[3] = high ? kHigh : kLow;
    // An index out of range takes the nearest vowel instead of reading past the table.
    const int v = std::clamp(vowel, 0, 4);
    return {{table[v][0], 90.0, 0.0},
            {table[v][1], 110.0, -6.0},
            {table[v][2], 160.0, -14.0},
            {high ? 3900.0 : 3400.0, 250.0, -24.0}};
}

std::vector<CWaveKit::SFormant> CWaveKit::Blend(const std::vector<SFormant>& a, const std::vector<SFormant>& b,
                                                double x) {
    // Starting from a copy of a fixes the result's size; formants that b lacks stay as in a.
    // Centres must be above 0 for the logarithm: halfway between 300 and 1200 Hz lies 600, not
    // 750.
    std::vector<SFormant> out(a);
    for (size_t i = 0; i < out.size() && i < b.size(); ++i) {
        // Centres move on a log scale, as the ear hears them.
        out[i].centre = std::exp((1.0 - x) * std::log(a[i].centre) + x * std::log(b[i].centre));
        out[i].bandwidth = (1.0 - x) * a[i].bandwidth + x * b[i].bandwidth;
        out[i].decibels = (1.0 - x) * a[i].decibels + x * b[i].decibels;
    }
    return out;
}

double CWaveKit::CRandom::Uniform() {
    // The state advances before it is read, so the seed itself is not the first value. The upper
    // 24 bits are used, and state 0x80000000 gives exactly 0.
    m_nState = NextSeed(m_nState);
    return (static_cast<double>(m_nState >> 8) - 8388608.0) / 8388608.0;
}

CWaveKit::Spectrum CWaveKit::NoiseSpectrum(CRandom& random, double tilt, int cutoff) {
    Spectrum amps = Empty();
    for (int h = 1; h < kHarmonics; ++h) {
        const double octaves = std::log2(static_cast<double>(h));
        // The random factor lies between 0.2 and 1.2, so no harmonic vanishes. One value is drawn
        // per harmonic whatever the cutoff, so changing tilt or cutoff leaves later draws from the
        // same generator unchanged.
        double a = std::pow(10.0, tilt * octaves / 20.0) * (0.2 + random.Unit());
        if (h > cutoff) {
            // The ratio starts near 1, so the level does not jump at the cutoff; an octave above
            // it the amplitude is divided by 8.
            const double over = static_cast<double>(h) / cutoff;
            a /= over * over * over;
        }
        amps[static_cast<size_t>(h)] = a;
    }
    return amps;
}

CWaveKit::Spectrum CWaveKit::RandomPhases(CRandom& random) {
    Spectrum phases(kHarmonics, 0.0);
    // Index 0 takes a draw too, although it is unused; skipping it would shift every later phase.
    for (double& p : phases) p = CWaveKit::kPi * random.Uniform();
    return phases;
}
