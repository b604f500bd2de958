// The drawing kit the factory waves are designed with: band-limited cycles from harmonic spectra or drawn shapes, formant envelopes, seeded noise.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// A cycle is 2048 samples of one period; a spectrum holds the amplitude (and optionally the
// phase) of harmonics 1 to 1023, index 0 unused. Every cycle the kit returns is band-limited
// to harmonic 1023 and has no DC, so the engine's own band-limiting has nothing to fold back.
class CWaveKit {
public:
    static constexpr double kPi = 3.14159265358979323846;
    static constexpr int kLength = 2048;
    static constexpr int kHarmonics = kLength / 2;  // harmonics 1 to kHarmonics - 1

    using Cycle = std::vector<double>;
    using Spectrum = std::vector<double>;

    // Sum of sines, harmonic h at amplitude amps[h] and phase phases[h] (radians, all 0 when
    // empty).
    static Cycle FromHarmonics(const Spectrum& amps, const Spectrum& phases = {});
    // A shape drawn as a function of the phase (0 to 1) at eight times the length, then cut to
    // the harmonics a cycle can hold.
    static Cycle FromShape(const std::function<double(double)>& shape);
    // The amplitudes of a cycle's harmonics (index 0 unused).
    static Spectrum Analyse(const Cycle& cycle);
    // Scales to the given peak (nothing for silence).
    static void Normalise(Cycle& cycle, double peak = 0.9);
    static Spectrum Empty() { return Spectrum(kHarmonics, 0.0); }

    // A sum of resonance peaks over frequency: each formant (centre, bandwidth, level in dB)
    // adds level / (1 + ((f - centre) / (bandwidth / 2))^2).
    struct SFormant {
        double centre, bandwidth, decibels;
    };
    static double FormantGain(const std::vector<SFormant>& formants, double frequency);
    // A voiced spectrum: a glottal source falling 12 dB per octave above its knee, through the
    // formants, with the fundamental at f0 hertz.
    static Spectrum Voiced(const std::vector<SFormant>& formants, double f0);
    // Formants of the five vowels a e i o u (index 0 to 4) of a low or a high voice.
    static std::vector<SFormant> Vowel(int vowel, bool high);
    // Formants interpolated between two sets of the same size.
    static std::vector<SFormant> Blend(const std::vector<SFormant>& a, const std::vector<SFormant>& b, double x);

    // The engine's own generator (x := x * 196314165 + 907633515), so that every run writes the
    // same files.
    class CRandom {
    public:
        explicit CRandom(uint32_t seed) : m_nState(seed) {}
        // In [-1, 1).
        double Uniform();
        // In [0, 1).
        double Unit() { return 0.5 * (Uniform() + 1.0); }

    private:
        uint32_t m_nState;
    };
    // Harmonic amplitudes of a noise shaped to one period: random levels around a slope of
    // tilt dB per octave, low-passed from the cutoff harmonic.
    static Spectrum NoiseSpectrum(CRandom& random, double tilt, int cutoff);
    static Spectrum RandomPhases(CRandom& random);
};
