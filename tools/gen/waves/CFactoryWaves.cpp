// The factory waves as designs: single cycles, wavetables and multi-sample groups by category, and
// the WAV files they install as.
#include "tools/gen/waves/CFactoryWaves.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>

namespace {

using Cycle = CWaveKit::Cycle;
using Spectrum = CWaveKit::Spectrum;
using Formants = std::vector<CWaveKit::SFormant>;

// Spectra are indexed by harmonic number: slot 1 is the fundamental, and the loops here fill slots
// 1 to kH - 1. Slot 0 is left as CWaveKit::Empty gives it.
constexpr int kH = CWaveKit::kHarmonics;

// floor rounds downwards, so negative input wraps into 0 to 1 as well: 2.75 and -0.25 both give
// 0.75.
double Frac(double x) { return x - std::floor(x); }
// This is an amplitude ratio, not a power ratio: -6 dB gives about 0.5, -20 dB gives 0.1.
double Decibels(double db) { return std::pow(10.0, db / 20.0); }

// Every cycle leaves here at the same peak, so that the menu's choices play at one level.
Cycle Finish(Cycle cycle) {
    CWaveKit::Normalise(cycle);
    return cycle;
}
Cycle Harmonics(const Spectrum& amps, const Spectrum& phases = {}) {
    return Finish(CWaveKit::FromHarmonics(amps, phases));
}
Cycle Shape(const std::function<double(double)>& shape) { return Finish(CWaveKit::FromShape(shape)); }

// Amplitudes a(h) for h = 1 to last.
Spectrum Series(int last, const std::function<double(int)>& a) {
    // The function a is called once per harmonic in rising order. Designs that draw random numbers
    // inside it depend on that. A last beyond the table is cut at kH - 1.
    Spectrum s = CWaveKit::Empty();
    for (int h = 1; h < kH && h <= last; ++h) s[static_cast<size_t>(h)] = a(h);
    return s;
}

// Collects the waves in the order the designs add them. That order matters later: when two files
// share a checksum, the one added later is altered.
class CBuilder {
public:
    std::vector<SFactoryWave> waves;

    void Single(const std::string& category, const std::string& name, Cycle cycle) {
        waves.push_back({category, name, {std::move(cycle)}});
    }
    // frames cycles drawn from x = 0 (first frame) to 1 (last).
    void Table(const std::string& category, const std::string& name, int frames,
               const std::function<Cycle(double)>& frame) {
        SFactoryWave wave{category, name, {}};
        // Dividing by frames - 1 lands the last frame exactly on x = 1, so a table needs at least
        // two frames. Frames are drawn in rising order, which designs sharing a random generator
        // rely on.
        for (int f = 0; f < frames; ++f) wave.frames.push_back(frame(static_cast<double>(f) / (frames - 1)));
        waves.push_back(std::move(wave));
    }
    // One member per octave from C1 to C7, each drawn for its root frequency.
    void Group(const std::string& category, const std::string& name, const std::function<Cycle(double)>& member) {
        for (int octave = 1; octave <= 7; ++octave) {
            // The numbering puts C4 at 60, so octave 1 gives note 24 and octave 7 gives note 96.
            const int note = 12 * (octave + 1);
            // Equal temperament from note 69 at 440 Hz: C1 is about 32.7 Hz, C4 about 261.6 Hz and
            // C7 about 2093 Hz.
            const double frequency = 440.0 * std::pow(2.0, (note - 69) / 12.0);
            // The dot before the note is what marks the member's root, so a group's own name must
            // not contain one.
            waves.push_back({category, name + ".C" + std::to_string(octave), {member(frequency)}});
        }
    }
};

// ---- Shapes shared by several designs ----

double Pulse(double p, double width) { return p < width ? 1.0 : -1.0; }
// A whole ratio ends its last ramp with the cycle. Others are cut short: at 2.5 two full ramps are
// followed by half of a third, which breaks off at 0 and restarts at -1.
double SyncSaw(double p, double ratio) { return 2.0 * Frac(ratio * p) - 1.0; }
// Resonant phase distortion: a cosine at the resonance ratio under a falling saw window.
double PdResonant(double p, double ratio) {
    // The window 1 - p reaches zero at the end of the cycle, so a ratio that is not whole still
    // closes without a jump: both ends sit at -0.25. Subtracting 0.25 removes the mean, exactly so
    // for whole ratios.
    return (1.0 - p) * (0.5 - 0.5 * std::cos(2.0 * CWaveKit::kPi * ratio * p)) - 0.25;
}
// Phase distortion: a cosine read through a phase bent at the knee d.
double PdSaw(double p, double d) {
    // The knee must lie strictly between 0 and 1, as both d and 1 - d are divisors. At d = 0.5 the
    // phase is p itself and the result a pure cosine. At d = 0.08 the rise takes 8 % of the cycle
    // and the fall the other 92 %.
    const double phase = p < d ? 0.5 * p / d : 0.5 + 0.5 * (p - d) / (1.0 - d);
    return -std::cos(2.0 * CWaveKit::kPi * phase);
}

// Drawbar levels 0 to 8 on the footages 16', 5 1/3', 8', 4', 2 2/3', 2', 1 3/5', 1 1/3', 1'
// (harmonics 1, 3, 2, 4, 6, 8, 10, 12, 16 of the 16' pitch), 3 dB a step.
Spectrum Drawbars(const char* registration, double topHarmonic = kH) {
    static const int kFootage[9] = {1, 3, 2, 4, 6, 8, 10, 12, 16};
    Spectrum s = CWaveKit::Empty();
    for (int i = 0; i < 9 && registration[i] != '\0'; ++i) {
        const int level = registration[i] - '0';
        // Level 0 has to be skipped, because the 3 dB steps alone would leave it sounding at -24
        // dB, an amplitude of 0.06. Level 8 gives 1.0 and level 6 about 0.5.
        if (level <= 0 || kFootage[i] > topHarmonic) continue;
        s[static_cast<size_t>(kFootage[i])] += Decibels(-3.0 * (8 - level));
    }
    return s;
}

// A bowed string: a sawtooth source through a body's resonances, fundamental at f0.
Spectrum Bowed(double f0, double bodyScale) {
    // bodyScale moves the four resonances but not their second numbers: the cello's 0.6 brings 280
    // down to 168. The resonances do not follow f0, so each note excites them with different
    // partials.
    const Formants body = {{280.0 * bodyScale, 120.0, 0.0},
                           {460.0 * bodyScale, 160.0, -2.0},
                           {1100.0 * bodyScale, 500.0, -4.0},
                           {2700.0 * bodyScale, 900.0, -6.0}};
    return Series(kH - 1, [&](int h) {
        const double f = f0 * h;
        // Partials above 9 kHz are dropped, which leaves 45 of them at 196 Hz but only 4 at C7
        // (2093 Hz).
        if (f > 9000.0) return 0.0;
        // The 0.25 is a floor that keeps partials between the resonances from vanishing.
        return (1.0 / h) * (0.25 + CWaveKit::FormantGain(body, f));
    });
}

// A brass tone: the spectrum rises to its peak harmonic and falls away, brighter as it opens.
Spectrum Brass(double brightness, double f0 = 0.0) {
    return Series(kH - 1, [&](int h) {
        // An f0 of 0, the default, means no frequency limit. With one given, partials above 10 kHz
        // are left out: C7 keeps 4.
        if (f0 > 0.0 && f0 * h > 10000.0) return 0.0;
        // The curve peaks at h = 0.8 * brightness, so 3.5 peaks at 2.8 and makes the third
        // harmonic the strongest.
        return std::pow(static_cast<double>(h), 0.8) * std::exp(-static_cast<double>(h) / brightness);
    });
}

// A plucked string at the relative position beta, its upper partials damped by damping.
Spectrum Pluck(double beta, double damping) {
    return Series(kH - 1, [&](int h) {
        // The division by h squared and the final factor h leave a plain 1/h slope. Harmonics with
        // a node at the plucking point vanish: beta 0.125 silences every eighth one.
        return std::fabs(std::sin(CWaveKit::kPi * h * beta)) / (static_cast<double>(h) * h) * std::exp(-damping * h) *
               h;
    });
}

// Partials of a struck bell on the harmonics nearest its modes (hum, prime, tierce, quint,
// nominal and above); age darkens it, high modes dying first.
Spectrum Bell(double age) {
    static const int kModes[8] = {1, 2, 3, 5, 8, 11, 16, 23};
    static const double kLevels[8] = {0.6, 1.0, 0.7, 0.5, 0.45, 0.3, 0.2, 0.12};
    Spectrum s = CWaveKit::Empty();
    // At age 2 the first mode keeps about half its level while mode 23 is all but gone. As the
    // finished cycle is brought to a fixed peak, ageing changes the colour and not the loudness.
    for (int i = 0; i < 8; ++i) s[static_cast<size_t>(kModes[i])] = kLevels[i] * std::exp(-age * kModes[i] * 0.35);
    return s;
}

// Carrier and modulator are whole numbers so that the cycle ends where it began. Index 0 leaves a
// pure sine at the carrier's harmonic.
Cycle Fm(double index, int carrier, int modulator) {
    return Shape([=](double p) {
        return std::sin(2.0 * CWaveKit::kPi * carrier * p + index * std::sin(2.0 * CWaveKit::kPi * modulator * p));
    });
}

Spectrum Vowel(double position, bool high, double f0) {
    // position 0 to 4 runs a, e, i, o, u.
    const int a = std::clamp(static_cast<int>(std::floor(position)), 0, 3);
    // The clamp to 3 keeps a + 1 within the five vowels. Position 2.25 mixes vowels 2 and 3 at
    // 0.25, and position 4 becomes a = 3 with weight 1, the last vowel alone.
    const Formants f = CWaveKit::Blend(CWaveKit::Vowel(a, high), CWaveKit::Vowel(a + 1, high), position - a);
    return CWaveKit::Voiced(f, f0);
}

// Mixes amplitudes linearly, x = 0 giving a and x = 1 giving b. Both spectra must have the same
// length, since the loop runs over a's size.
Spectrum Blend(const Spectrum& a, const Spectrum& b, double x) {
    Spectrum s(a.size());
    for (size_t i = 0; i < s.size(); ++i) s[i] = (1.0 - x) * a[i] + x * b[i];
    return s;
}

void Analog(CBuilder& b) {
    for (int width : {5, 10, 15, 20, 25, 33, 40, 50})
        b.Single("Analog", "Pulse " + std::to_string(width),
                 Shape([width](double p) { return Pulse(p, width / 100.0); }));
    b.Single("Analog", "Hard Saw", Shape([](double p) { return 2.0 * p - 1.0; }));
    // The extra roll-off halves harmonic 14 against a plain 1/h sawtooth and takes much more from
    // those above it.
    b.Single("Analog", "Soft Saw",
             Harmonics(Series(kH - 1, [](int h) { return 1.0 / h / (1.0 + std::pow(h / 14.0, 2)); })));
    b.Single("Analog", "Warm Saw",
             Harmonics(Series(kH - 1, [](int h) { return std::pow(h, -1.25) * std::exp(-h / 60.0); })));
    // Names carry the sync ratio in percent: a "." in a file name would be read as a note.
    for (int ratio : {150, 250, 350})
        b.Single("Analog", "Sync Saw " + std::to_string(ratio),
                 Shape([ratio](double p) { return SyncSaw(p, ratio / 100.0); }));
    // The cycle is high over 0 to 0.2, 0.4 to 0.6 and 0.8 to 1. The last stretch joins the first
    // of the next cycle, which makes one high span of double width.
    b.Single("Analog", "Sync Square 250", Shape([](double p) { return Frac(2.5 * p) < 0.5 ? 1.0 : -1.0; }));
    b.Single("Analog", "Rounded Square",
             Shape([](double p) { return std::tanh(4.0 * std::sin(2.0 * CWaveKit::kPi * p)); }));

    b.Table("Analog", "PWM Sweep", 32, [](double x) {
        // The width runs from 0.5 to 0.02 and stops short of 0, where the pulse would be a
        // constant with no tone.
        const double width = 0.5 - 0.48 * x;
        return Shape([width](double p) { return Pulse(p, width); });
    });
    b.Table("Analog", "Saw To Square", 32, [](double x) {
        // Odd harmonics stay at 1/h while the even ones fade out, which leaves a square's
        // harmonics at x = 1.
        return Harmonics(Series(kH - 1, [x](int h) { return (h % 2 == 1 ? 1.0 : 1.0 - x) / h; }));
    });
    b.Table("Analog", "Sine To Saw", 32, [](double x) {
        // Squaring x spends more frames on low cutoffs, where each added harmonic is heard most.
        // At x = 0 the second harmonic is already down to about 0.03, close to a sine.
        const double cutoff = 1.0 + 80.0 * x * x;
        return Harmonics(Series(kH - 1, [cutoff](int h) { return 1.0 / h / (1.0 + std::pow(h / cutoff, 4)); }));
    });
    b.Table("Analog", "Sync Sweep", 64, [](double x) {
        // The ratio runs from 1 to 8, whole at both ends, so the sweep starts and finishes on an
        // uncut sawtooth.
        const double ratio = 1.0 + 7.0 * x;
        return Shape([ratio](double p) { return SyncSaw(p, ratio); });
    });
    b.Table("Analog", "Sync Square Sweep", 32, [](double x) {
        const double ratio = 1.0 + 5.0 * x;
        return Shape([ratio](double p) { return Frac(ratio * p) < 0.5 ? 1.0 : -1.0; });
    });
}

void Digital(CBuilder& b) {
    for (int bits : {2, 3, 4}) {
        // The sine is scaled, rounded and scaled back. Three bits give 3.5 steps: 0.5 becomes
        // 1.75, rounds to 2 and returns as 0.571.
        const double steps = std::pow(2.0, bits - 1) - 0.5;
        b.Single("Digital", "Bit Sine " + std::to_string(bits),
                 Shape([steps](double p) { return std::round(std::sin(2.0 * CWaveKit::kPi * p) * steps) / steps; }));
    }
    // floor holds each step at its lower edge, so four steps give the levels -1, -0.5, 0 and 0.5.
    for (int steps : {4, 8, 16})
        b.Single("Digital", "Stepped Saw " + std::to_string(steps),
                 Shape([steps](double p) { return 2.0 * std::floor(p * steps) / steps - 1.0; }));
    // Each half of the cycle holds a whole pulse: high from 0 to 0.15 and from 0.5 to 0.85. The
    // unequal widths keep the period at the full cycle.
    b.Single("Digital", "PWM Double",
             Shape([](double p) { return p < 0.5 ? Pulse(2.0 * p, 0.3) : Pulse(2.0 * p - 1.0, 0.7); }));
    b.Single("Digital", "PWM Trio", Shape([](double p) {
                 const double q = 3.0 * p;
                 // The cap at 2 keeps a phase of 1 in the third pulse. The three widths are 0.2,
                 // 0.45 and 0.7.
                 const int part = std::min(2, static_cast<int>(q));
                 return Pulse(q - part, 0.2 + 0.25 * part);
             }));
    b.Single("Digital", "Digital Grit", Shape([](double p) {
                 const int i = static_cast<int>(p * 256.0);
                 // Bit 7 of the mixed index picks the sign, a fixed pattern without randomness.
                 // Index 42 gives 42 ^ 126 = 84, bit clear, so -1; index 43 gives 43 ^ 129 = 170,
                 // bit set, so +1.
                 return ((i ^ (i * 3)) & 0x80) != 0 ? 1.0 : -1.0;
             }));
    b.Single("Digital", "PD Saw", Shape([](double p) { return PdSaw(p, 0.08); }));
    b.Single("Digital", "PD Square", Shape([](double p) {
                 // The phase moves only in the first and third quarters and rests at 0.5 and 1.0
                 // in between, so the cosine rises, holds at +1, falls and holds at -1.
                 const double phase = p < 0.25 ? 2.0 * p : p < 0.5 ? 0.5 : p < 0.75 ? 0.5 + 2.0 * (p - 0.5) : 1.0;
                 return -std::cos(2.0 * CWaveKit::kPi * phase);
             }));
    b.Single("Digital", "PD Resonant 4", Shape([](double p) { return PdResonant(p, 4.0); }));
    b.Single("Digital", "PD Resonant 9", Shape([](double p) { return PdResonant(p, 9.0); }));

    b.Table("Digital", "Bit Reduction", 32, [](double x) {
        // steps falls from 128.5 to 1.5, halving at an even pace, so each part of the table loses
        // resolution at the same rate.
        const double steps = std::pow(2.0, 7.0 * (1.0 - x)) + 0.5;
        return Shape([steps](double p) { return std::round(std::sin(2.0 * CWaveKit::kPi * p) * steps) / steps; });
    });
    b.Table("Digital", "Stepped Saw Sweep", 32, [](double x) {
        // The step count falls from 64 to 2 in even ratios. It must be whole, so neighbouring
        // frames can round to the same count, as the last two do at 2.
        const int steps = static_cast<int>(std::lround(std::pow(2.0, 6.0 - 5.0 * x)));
        return Shape([steps](double p) { return 2.0 * std::floor(p * steps) / steps - 1.0; });
    });
    b.Table("Digital", "PD Resonance", 64, [](double x) {
        const double ratio = 1.0 + 15.0 * x;
        return Shape([ratio](double p) { return PdResonant(p, ratio); });
    });
    b.Table("Digital", "PD Saw Sweep", 32, [](double x) {
        // The knee runs from 0.5, a pure cosine, to 0.03, a steep edge. It never reaches 0, which
        // PdSaw would divide by.
        const double knee = 0.5 - 0.47 * x;
        return Shape([knee](double p) { return PdSaw(p, knee); });
    });
    b.Table("Digital", "Wavefold", 32, [](double x) {
        // The outer sine starts to fold the crests back once the gain passes pi / 2, about 1.57.
        // Below that it only rounds them.
        const double gain = 1.0 + 7.0 * x;
        return Shape([gain](double p) { return std::sin(gain * std::sin(2.0 * CWaveKit::kPi * p)); });
    });
    b.Table("Digital", "FM Index Sweep", 32, [](double x) { return Fm(8.0 * x, 1, 1); });
    b.Table("Digital", "FM Ratio 2", 32, [](double x) { return Fm(6.0 * x, 1, 2); });
    // Carrier 2 with modulator 5 puts the partials on harmonics 2, 3, 7, 8, 12 and so on, and
    // never on the fundamental.
    b.Table("Digital", "FM Bell Ratio", 32, [](double x) { return Fm(5.0 * x, 2, 5); });
    b.Table("Digital", "FM Growl", 32, [](double x) {
        // Feedback FM: the carrier modulates itself, read as an iteration per sample.
        const double beta = 1.6 * x;
        return Shape([beta](double p) {
            // y starts from 0 for each sample, so a sample depends on p alone and not on its
            // neighbours. For beta above 1 the passes need not settle, which makes their number
            // part of the sound.
            double y = 0.0;
            for (int i = 0; i < 6; ++i) y = std::sin(2.0 * CWaveKit::kPi * p + beta * y);
            return y;
        });
    });
}

void Additive(CBuilder& b) {
    b.Single("Additive", "Odd Harmonics", Harmonics(Series(kH - 1, [](int h) { return h % 2 ? 1.0 / h : 0.0; })));
    // The fundamental is kept although it is odd, as even harmonics alone would sound an octave
    // higher.
    b.Single("Additive", "Even Harmonics",
             Harmonics(Series(kH - 1, [](int h) { return h == 1 || h % 2 == 0 ? 1.0 / h : 0.0; })));
    b.Single("Additive", "Harmonics 1-8", Harmonics(Series(8, [](int) { return 1.0; })));
    b.Single("Additive", "Harmonics 1-16 Soft", Harmonics(Series(16, [](int h) { return 1.0 / std::sqrt(h); })));
    // h & (h - 1) is zero just for powers of two, which leaves 1, 2, 4 and so on up to 64.
    b.Single("Additive", "Octaves",
             Harmonics(Series(64, [](int h) { return (h & (h - 1)) == 0 ? 1.0 / std::sqrt(h) : 0.0; })));
    b.Single("Additive", "Fifths", Harmonics(Series(48, [](int h) {
                 // Stacked fifths are powers of three, each with its octaves up to 48: 1, 2, 3, 4,
                 // 6, 8, 9, 12, 16, 18, 24, 27, 32, 36 and 48.
                 for (int base : {1, 3, 9, 27})
                     for (int o = base; o <= 48; o *= 2)
                         if (o == h) return 1.0 / std::sqrt(h);
                 return 0.0;
             })));
    b.Single("Additive", "Primes", Harmonics(Series(61, [](int h) {
                 if (h == 1) return 1.0;
                 // Trial division up to the square root. 2 and 3 pass without entering the loop,
                 // while 9 is dropped at d = 3.
                 for (int d = 2; d * d <= h; ++d)
                     if (h % d == 0) return 0.0;
                 return std::pow(h, -0.7);
             })));
    b.Single("Additive", "Root Saw", Harmonics(Series(64, [](int h) { return 1.0 / std::sqrt(h); })));
    b.Single("Additive", "Dark Saw",
             Harmonics(Series(kH - 1, [](int h) { return 1.0 / (static_cast<double>(h) * h); })));
    b.Single("Additive", "Hollow", Harmonics(Series(9, [](int h) { return h == 1 ? 1.0 : h >= 5 ? 0.5 : 0.0; })));
    b.Single("Additive", "Comb Three", Harmonics(Series(kH - 1, [](int h) { return h % 3 == 0 ? 0.0 : 1.0 / h; })));
    b.Single("Additive", "Bright Stack", Harmonics(Series(40, [](int h) { return 1.0 / std::sqrt(h); })));

    b.Table("Additive", "Harmonic Sweep", 32, [](double x) {
        // With 32 frames 31 * x is the frame's index, so each frame moves up by exactly one
        // harmonic, from 1 to 32.
        const int harmonic = 1 + static_cast<int>(std::lround(31.0 * x));
        return Harmonics(Series(harmonic, [harmonic](int h) { return h == harmonic ? 1.0 : 0.0; }));
    });
    b.Table("Additive", "Harmonic Stack", 32, [](double x) {
        const int last = 1 + static_cast<int>(std::lround(31.0 * x));
        return Harmonics(Series(last, [](int h) { return 1.0 / std::sqrt(h); }));
    });
    b.Table("Additive", "Odd To Even", 32, [](double x) {
        return Harmonics(Series(64, [x](int h) {
            // The fundamental is held so that the pitch stays put while the odd and even partials
            // trade places.
            if (h == 1) return 1.0;
            return (h % 2 ? 1.0 - x : x) / std::sqrt(h);
        }));
    });
    b.Table("Additive", "Tilt Sweep", 32, [](double x) {
        // The slope runs from -18 to -3 dB; a sawtooth's -6 dB per octave is met at x = 0.8.
        const double slope = -18.0 + 15.0 * x;  // dB per octave
        return Harmonics(Series(kH - 1, [slope](int h) { return Decibels(slope * std::log2(h)); }));
    });
    b.Table("Additive", "Resonant Peak", 64, [](double x) {
        // The exponent makes the peak climb by equal musical intervals, from harmonic 1 through
        // about 6.9 halfway to 48.
        const double centre = std::pow(48.0, x);
        return Harmonics(Series(kH - 1, [centre](int h) {
            // The distance is in quarter octaves: a harmonic a quarter octave from the centre gets
            // half the peak's level, one half an octave away a fifth.
            const double d = std::log2(h / centre) * 4.0;
            return 0.04 / h + 1.0 / (1.0 + d * d);
        }));
    });
    b.Table("Additive", "Comb Sweep", 32, [](double x) {
        // Notches fall on odd multiples of half the spacing. At spacing 2 every odd harmonic goes,
        // the fundamental included; at 12 the notches are at 6, 18, 30 and so on.
        const double spacing = 2.0 + 10.0 * x;
        return Harmonics(
            Series(kH - 1, [spacing](int h) { return std::fabs(std::cos(CWaveKit::kPi * h / spacing)) / h; }));
    });
}

void Organ(CBuilder& b) {
    static const char* kRegistrations[10][2] = {
        {"888000000", "Drawbars 888000000"}, {"888800000", "Drawbars 888800000"}, {"808000000", "Drawbars 808000000"},
        {"800000888", "Drawbars 800000888"}, {"868000006", "Drawbars 868000006"}, {"688600000", "Drawbars 688600000"},
        {"008800000", "Drawbars 008800000"}, {"888888888", "Drawbars 888888888"}, {"876540000", "Drawbars 876540000"},
        {"008000000", "Drawbars 008000000"}};
    for (const auto& r : kRegistrations) b.Single("Organ", r[1], Harmonics(Drawbars(r[0])));
    b.Single("Organ", "Reed Organ",
             Harmonics(Series(24, [](int h) { return (h % 2 ? 1.0 : 0.35) / std::pow(h, 0.7); })));
    b.Single("Organ", "Pipe Principal", Harmonics(Series(12, [](int h) { return std::exp(-0.45 * (h - 1)); })));

    static const char* kMorph[4] = {"008000000", "808000000", "888000000", "888888888"};
    b.Table("Organ", "Drawbar Morph", 16, [](double x) {
        const double at = 3.0 * x;
        // The cap at 2 lets x = 1 use the last pair with weight 1 instead of reading past the
        // list. x = 0.5 gives 1.5, halfway between the second and third registrations.
        const int i = std::min(2, static_cast<int>(at));
        return Harmonics(Blend(Drawbars(kMorph[i]), Drawbars(kMorph[i + 1]), at - i));
    });
    b.Group("Organ", "Tonewheel", [](double frequency) {
        // Tonewheels stop at about 6 kHz, so the top drawbars fold away in the upper octaves.
        return Harmonics(Drawbars("888000000", 6000.0 / (frequency / 2.0)));
    });
}

void Vocal(CBuilder& b) {
    // The letters stand in the order of the vowel numbers 0 to 4. A whole position gives Vowel a
    // single vowel with no mixture.
    static const char* kVowels = "AEIOU";
    for (int high = 0; high <= 1; ++high)
        for (int v = 0; v < 5; ++v)
            b.Single("Vocal", std::string("Vowel ") + kVowels[v] + (high ? " High" : " Low"),
                     Harmonics(Vowel(v, high != 0, high ? 220.0 : 110.0)));

    b.Table("Vocal", "Formant A To U Low", 32, [](double x) { return Harmonics(Vowel(4.0 * x, false, 110.0)); });
    b.Table("Vocal", "Formant A To U High", 32, [](double x) { return Harmonics(Vowel(4.0 * x, true, 220.0)); });
    b.Table("Vocal", "Vowel Cycle", 40, [](double x) {
        // a e i o u and back to a, from one vowel to the next over a fifth of the table.
        static const int kOrder[6] = {0, 1, 2, 3, 4, 0};
        // Six entries make five spans. The last repeats vowel 0, so the table can loop without a
        // change of colour at the seam.
        const double at = 5.0 * x;
        const int i = std::min(4, static_cast<int>(at));
        const Formants f =
            CWaveKit::Blend(CWaveKit::Vowel(kOrder[i], false), CWaveKit::Vowel(kOrder[i + 1], false), at - i);
        return Harmonics(CWaveKit::Voiced(f, 130.0));
    });
    b.Table("Vocal", "Choir Aah", 32, [](double x) {
        // From a closed hum to an open, bright "ah".
        Formants f = CWaveKit::Blend(CWaveKit::Vowel(4, true), CWaveKit::Vowel(0, true), x);
        // Scaling the decibels after the blend opens the formants with x: one at -10 dB starts at
        // -16 dB and ends at -6 dB, while one at 0 dB stays.
        for (CWaveKit::SFormant& formant : f) formant.decibels *= 1.6 - x;
        return Harmonics(CWaveKit::Voiced(f, 196.0));
    });
    b.Group("Vocal", "Soft Choir", [](double frequency) {
        // The formants stay where a voice keeps them while the fundamental moves.
        return Harmonics(CWaveKit::Voiced(CWaveKit::Vowel(0, true), frequency));
    });
}

void Acoustic(CBuilder& b) {
    b.Single("Acoustic", "Bowed String", Harmonics(Bowed(196.0, 1.0)));
    b.Single("Acoustic", "Cello", Harmonics(Bowed(98.0, 0.6)));
    b.Single("Acoustic", "Clarinet",
             Harmonics(Series(30, [](int h) { return (h % 2 ? 1.0 : (h > 10 ? 0.5 : 0.08)) / h; })));
    b.Single("Acoustic", "Oboe", Harmonics(Series(30, [](int h) {
                 // A hump around harmonic 4 that halves two harmonics to either side. It makes the
                 // fourth harmonic (0.65) a little stronger than the fundamental (0.61).
                 const double d = (h - 4.0) / 2.0;
                 return (0.3 + 1.0 / (1.0 + d * d)) / std::sqrt(h);
             })));
    b.Single("Acoustic", "Saxophone", Harmonics(Series(40, [](int h) {
                 const double d = (h - 3.0) / 2.5;
                 return (0.5 + 1.0 / (1.0 + d * d)) * std::pow(h, -0.8) * (h % 2 ? 1.0 : 0.7);
             })));
    b.Single("Acoustic", "Trumpet", Harmonics(Brass(3.5)));
    b.Single("Acoustic", "French Horn", Harmonics(Brass(1.8)));
    b.Single("Acoustic", "Flute", Harmonics(Series(4, [](int h) {
                 return h == 1 ? 1.0 : h == 2 ? 0.25 : h == 3 ? 0.12 : 0.04;
             })));
    b.Single("Acoustic", "Bell", Harmonics(Bell(0.0)));
    b.Single("Acoustic", "Marimba", Harmonics(Series(10, [](int h) {
                 return h == 1 ? 1.0 : h == 4 ? 0.35 : h == 10 ? 0.12 : 0.0;
             })));
    b.Single("Acoustic", "Pluck", Harmonics(Pluck(0.18, 0.02)));
    b.Single("Acoustic", "Piano", Harmonics(Pluck(0.125, 0.06)));

    b.Table("Acoustic", "Bell Strike", 32, [](double x) { return Harmonics(Bell(2.0 * x)); });
    b.Table("Acoustic", "Pluck Decay", 32, [](double x) { return Harmonics(Pluck(0.18, 0.005 + 0.3 * x)); });
    b.Table("Acoustic", "Brass Swell", 32, [](double x) { return Harmonics(Brass(1.0 + 6.0 * x)); });
    // The spectrum is the same in every frame; only its damping opens, from a constant of 1.5
    // harmonics to 31.5. Harmonic 10 goes from about 0.001 to 0.73 of its level.
    b.Table("Acoustic", "Bowed Swell", 32, [](double x) {
        const Spectrum s = Bowed(196.0, 1.0);
        return Harmonics(
            Series(kH - 1, [&](int h) { return s[static_cast<size_t>(h)] * std::exp(-h / (1.5 + 30.0 * x)); }));
    });
    b.Group("Acoustic", "Glass Keys", [](double frequency) {
        // The corner stays at 5 kHz whatever the note: harmonic 19 or so at C4, between 2 and 3 at
        // C7. Higher members therefore hold fewer partials.
        const double top = 5000.0 / frequency;
        return Harmonics(Series(kH - 1, [top](int h) { return std::pow(h, -1.5) / (1.0 + std::pow(h / top, 4)); }));
    });
    b.Group("Acoustic", "Warm Strings", [](double frequency) { return Harmonics(Bowed(frequency, 1.0)); });
    b.Group("Acoustic", "Bright Brass", [](double frequency) { return Harmonics(Brass(4.0, frequency)); });
}

void Noisy(CBuilder& b) {
    // One generator serves the whole category, so adding, removing or moving a design that draws
    // from it changes the noise of the designs after it.
    CWaveKit::CRandom random(0x6e6f6973u);
    auto noise = [&](double tilt, int cutoff) {
        return Harmonics(CWaveKit::NoiseSpectrum(random, tilt, cutoff), CWaveKit::RandomPhases(random));
    };
    b.Single("Noisy", "Noise White", noise(0.0, kH));
    b.Single("Noisy", "Noise Pink", noise(-3.0, kH));
    b.Single("Noisy", "Noise Brown", noise(-6.0, kH));
    b.Single("Noisy", "Noise Dark", noise(-3.0, 24));
    {
        Spectrum s = CWaveKit::NoiseSpectrum(random, 0.0, kH);
        // Harmonic h is weighed as if the fundamental were at 21.5 Hz, so the vowel's formants
        // land far up the series: 860 Hz is harmonic 40.
        const Formants f = CWaveKit::Vowel(0, true);
        // A floor under the formants, as a voiced wave has, keeps a breath in the lowest partials,
        // the only ones a high note plays.
        for (int h = 1; h < kH; ++h) s[static_cast<size_t>(h)] *= 0.02 + CWaveKit::FormantGain(f, 21.5 * h);
        b.Single("Noisy", "Breath", Harmonics(s, CWaveKit::RandomPhases(random)));
    }
    {
        Spectrum s = CWaveKit::NoiseSpectrum(random, -3.0, kH);
        // The noise is cut to 0.15 and laid over a 1/h sawtooth spectrum. The random phases below
        // keep the sawtooth's levels but not its sharp edge.
        for (int h = 1; h < kH; ++h) s[static_cast<size_t>(h)] = 0.15 * s[static_cast<size_t>(h)] + 1.0 / h;
        b.Single("Noisy", "Saw And Noise", Harmonics(s, CWaveKit::RandomPhases(random)));
    }
    b.Single("Noisy", "Grit", Shape([&random](double) { return std::round(random.Uniform() * 2.0) / 2.0; }));
    {
        Spectrum s = CWaveKit::NoiseSpectrum(random, -2.0, kH);
        // Below harmonic 12 the noise is replaced by the odd harmonics of a square, which carry
        // the pitch. From 12 upwards the noise stays, reduced by 0.3 / h.
        for (int h = 1; h < kH; ++h)
            s[static_cast<size_t>(h)] = h < 12 ? (h % 2 ? 1.0 / h : 0.0) : 0.3 * s[static_cast<size_t>(h)] / h;
        b.Single("Noisy", "Rasp", Harmonics(s, CWaveKit::RandomPhases(random)));
    }

    // x is ignored: the frames share one recipe and differ just by the random numbers drawn for
    // them.
    b.Table("Noisy", "Noise Scan", 32, [&](double) { return noise(-3.0, 200); });
    // The cutoff grows by octaves, from harmonic 2 at x = 0 through 32 halfway to 512 at x = 1.
    b.Table("Noisy", "Noise Sweep", 32,
            [&](double x) { return noise(-1.5, static_cast<int>(std::lround(std::pow(2.0, 1.0 + 8.0 * x)))); });
    b.Table("Noisy", "Breath To Tone", 32, [&](double x) {
        Spectrum s = CWaveKit::NoiseSpectrum(random, -4.0, 64);
        // The noise must be scaled before the tone is added, or the tone would fade with it. At x
        // = 1 only harmonics 1 and 2 remain, at 2.0 and 0.5.
        for (double& a : s) a *= 1.0 - x;
        s[1] += 2.0 * x;
        s[2] += 0.5 * x;
        return Harmonics(s, CWaveKit::RandomPhases(random));
    });
}

void Spectral(CBuilder& b) {
    // A generator of its own keeps these waves independent of how many numbers the noise designs
    // draw.
    CWaveKit::CRandom random(0x73706563u);
    // Key spectra of random partial levels, blended from one to the next.
    auto drift = [&random](int keys, int partials, double tilt) {
        std::vector<Spectrum> spectra;
        for (int k = 0; k < keys; ++k)
            spectra.push_back(Series(partials, [&](int h) {
                // Squaring the draw favours low levels, so a few partials stand out in each key
                // spectrum: 0.5 becomes 0.25.
                const double a = random.Unit();
                return a * a * Decibels(tilt * std::log2(h));
            }));
        return spectra;
    };
    // The keys are drawn once, before the table. Drawing them inside the frame function would give
    // each frame unrelated spectra instead of a drift.
    const std::vector<Spectrum> drifting = drift(5, 48, -4.0);
    b.Table("Spectral", "Spectral Drift", 32, [&](double x) {
        const double at = 4.0 * x;
        // Five keys make four spans, and the cap at 3 lets x = 1 end on the last key.
        const int i = std::min(3, static_cast<int>(at));
        return Harmonics(Blend(drifting[static_cast<size_t>(i)], drifting[static_cast<size_t>(i + 1)], at - i));
    });
    b.Table("Spectral", "Glass Partials", 32, [](double x) {
        // Sparse high partials that walk upwards, over a steady fundamental.
        return Harmonics(Series(kH - 1, [x](int h) {
            if (h == 1) return 1.0;
            // The spacing is rounded to a whole number from 5 to 11, so the partials move in six
            // jumps: harmonics 5 to 40 in the first frame, 11 to 88 in the last.
            const int step = 5 + static_cast<int>(std::lround(6.0 * x));
            return h % step == 0 && h <= 8 * step ? 0.5 / std::sqrt(h / step) : 0.0;
        }));
    });
    // x is unused; new draws for each frame make the partials flicker, while the fixed fundamental
    // keeps the pitch steady.
    b.Table("Spectral", "Shimmer", 32, [&random](double) {
        return Harmonics(
            Series(96, [&random](int h) { return (h == 1 ? 1.0 : 0.25 + 0.75 * random.Unit()) / std::sqrt(h); }));
    });
    b.Table("Spectral", "Spectral Bells", 16, [](double x) {
        Spectrum s = CWaveKit::Empty();
        static const int kModes[6] = {1, 3, 7, 12, 19, 27};
        // The emphasis travels along the modes: at x = 0.4 it is on the third one, harmonic 7,
        // with its neighbours at about 0.41. The added 0.5 keeps the fundamental present
        // throughout.
        for (int i = 0; i < 6; ++i)
            s[static_cast<size_t>(kModes[i])] = std::exp(-std::fabs(i - 5.0 * x) * 0.9) + (i == 0 ? 0.5 : 0.0);
        return Harmonics(s);
    });
}

}  // namespace

// The order of these calls is the order of the files, and it decides which of two waves with equal
// checksums gets altered. New waves at the end leave the earlier files as they are.
std::vector<SFactoryWave> CFactoryWaves::Design() {
    CBuilder b;
    Analog(b);
    Digital(b);
    Additive(b);
    Organ(b);
    Vocal(b);
    Acoustic(b);
    Noisy(b);
    Spectral(b);
    // A member of a local object is not moved by a plain return, so std::move spares a copy of all
    // the frames.
    return std::move(b.waves);
}

std::string CFactoryWaves::RelativePath(const SFactoryWave& wave) { return wave.category + "/" + wave.name + ".wav"; }

namespace {

// Low byte first, as RIFF files require: 44100 (0xAC44) is written as 44 AC 00 00.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
// Copies exactly four characters, so the tag must have at least four; fmt needs its trailing
// space.
void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

// Writes the frames end to end as one 16-bit mono stream. Nothing in the header tells where a
// frame starts, so a reader has to know the frame length. offset shifts every sample by that many
// integer steps.
std::vector<uint8_t> CFactoryWaves::Encode(const SFactoryWave& wave, int offset) {
    const uint32_t samples = static_cast<uint32_t>(wave.frames.size()) * CWaveKit::kLength;
    std::vector<uint8_t> out;
    out.reserve(44 + 2 * samples);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 bytes of header plus two bytes
    // per sample.
    Put32(out, 36 + 2 * samples);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);  // integer samples
    Put16(out, 1);  // mono
    Put32(out, 44100);
    Put32(out, 44100 * 2);
    Put16(out, 2);
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, 2 * samples);
    for (const CWaveKit::Cycle& frame : wave.frames)
        for (double v : frame) {
            // The second clamp is needed because the offset comes after scaling: a full-scale
            // 32767 lifted by 1 stays at 32767, where the bare cast would wrap it to -32768.
            const long q = std::clamp(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0) + offset, -32768L, 32767L);
            Put16(out, static_cast<uint16_t>(static_cast<int16_t>(q)));
        }
    return out;
}

int64_t CFactoryWaves::ContentChecksum(const std::vector<uint8_t>& file) {
    // The sound-file reader's 64-bit sum over the 16-bit values after the 44-byte header: each
    // value's code (its two bytes sign-extended, the high one times 256) shifted by its
    // position modulo 16.
    uint64_t sum = 0;
    // A file without a whole sample after the header sums to 0, and a single odd byte at the end
    // is ignored.
    for (size_t at = 44, n = 0; at + 1 < file.size(); at += 2, ++n) {
        // Extending the low byte's sign means the code is not always the sample's value: 200 is
        // stored as C8 00 and counts as -56. The sum must keep this to agree with the reader's.
        const uint32_t code = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(file[at]))) +
                              256u * static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(file[at + 1])));
        // The shift is done in 32 unsigned bits, which drops what overflows, and the result is
        // then sign-extended to 64. Shifting in 64 bits would keep those bits and give another
        // sum.
        sum += static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(code << (n % 16))));
    }
    return static_cast<int64_t>(sum);
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> CFactoryWaves::Files() {
    // The reader knows a file by that sum, and a second file with the sum of one already listed
    // is taken for the same sound and left out. Over a cycle of few harmonics the sum is little
    // more than the rounding of the samples, so two simple cycles can meet; the later one is
    // then lifted by a step of one least significant bit (-90 dB of offset) until it is unique.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    std::set<int64_t> sums;
    for (const SFactoryWave& wave : Design()) {
        std::vector<uint8_t> bytes = Encode(wave, 0);
        // insert reports false for a sum already present, and only then is the wave encoded again,
        // from its frames and with the next offset. The sum that ends the loop is the one
        // registered, so later waves are compared with the bytes really kept.
        for (int offset = 1; !sums.insert(ContentChecksum(bytes)).second; ++offset) bytes = Encode(wave, offset);
        files.emplace_back(RelativePath(wave), std::move(bytes));
    }
    return files;
}
