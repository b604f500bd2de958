// The process-wide DSP tables: the rate-independent ones built once at start-up and the sets that
// depend on the sample rate and the filter settings.
#include "dsp/core/CSynthTables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

#include "dsp/core/CLargeBlock.h"

namespace {

// Single-precision pi, which several kernels use on purpose.
constexpr double kPiF = 3.1415927410125732;
// Double-precision pi. The two constants differ from the eighth significant digit on, so
// exchanging one for the other in a formula changes the low bits of the table it fills.
constexpr double kPi = 3.14159265358979323846;
// ln 2 in single precision, the divisor the note and harmonic formulas use.
constexpr double kLn2F = 0.6931471824645996;

// Slopes of a value table: S[i] = (T[i+1] - T[i]) / 128, S[127] = 0.
void FillSlopes(float* table) {
    // The table must have 256 entries, the first 128 already final. A reader with a 7-bit fraction
    // f gets its value as T[i] + f * S[i], with S[i] found 128 entries after T[i]. The difference
    // is taken in double so that close neighbours lose no digits.
    for (int i = 0; i < 127; ++i) {
        table[128 + i] = static_cast<float>((static_cast<double>(table[i + 1]) - table[i]) / 128.0);
    }
    // The last value has no right neighbour; slope 0 holds it flat instead of reading on into the
    // slopes.
    table[255] = 0.0f;
}

// Rising epsilon-exponential: 1 - (r^x - eps) / (1 - eps).
double RisingExp(double r, double eps, int x) { return 1.0 - (std::pow(r, x) - eps) / (1.0 - eps); }

// Mirrored: (r^(1024 - x) - eps) / (1 - eps).
double MirroredExp(double r, double eps, int x) { return (std::pow(r, 1024 - x) - eps) / (1.0 - eps); }

// A jump softened over 16 entries: 0 at x = 0, 0.51 at 1, about 0.99998 at 15, and exactly 1 from
// 16 on.
double Step(int x) { return x < 16 ? 1.0 - std::pow(0.49, x) : 1.0; }

// The counterpart of Step: MirroredStep(x) = 1 - Step(1024 - x). It is 0 up to 1008, then climbs
// to 0.49^0 = 1 at x = 1024.
double MirroredStep(int x) { return x >= 1009 ? std::pow(0.49, 1024 - x) : 0.0; }

// The two numbers belong together: r is the 1024th root of eps, so r^1024 = eps and the
// exponentials meet 0 and 1 exactly at the ends of a curve, save for rounding. Changing one
// without the other leaves a gap at an end.
struct SEpsilon {
    double eps;
    double r;
};
// The smaller eps is, the sharper the bend. RisingExp at the middle (x = 512) is 1 / (1 +
// sqrt(eps)): almost 1 for 1e-12, 0.969 for 1e-3 and 0.849 for the last pair, whose eps is
// 10^-1.5.
constexpr SEpsilon kEps12{1e-12, 0.9733773809039202};
constexpr SEpsilon kEps9{1e-9, 0.9799658407585013};
constexpr SEpsilon kEps6{1e-6, 0.9865988956531019};
constexpr SEpsilon kEps3{1e-3, 0.9932768474363539};
constexpr SEpsilon kEps15{0.03162277660168379, 0.9966327545472072};

// Writes 1025 entries, both ends included, so the entry after 1023 is the curve's true end. f
// works in double and is rounded to float once.
template <typename F>
void FillCurve(float* curve, F f) {
    for (int x = 0; x <= 1024; ++x) {
        curve[x] = static_cast<float>(f(x));
    }
}

// Sinc kernel with a Blackman-Harris window of half-length n (in 1/256 steps).
double WindowedSinc(int t, int n) {
    // The limit of sin(a) / a at 0, which the division below would turn into 0 / 0. The window is
    // 1 there too, as its four weights add up to 1.
    if (t == 0) {
        return 1.0;
    }
    // Callers pass the distance as an absolute value, so u runs from n (the window's centre) to 2n
    // (its edge). At the edge the window has fallen to 0.35875 - 0.48829 + 0.14128 - 0.01168 =
    // 0.00006.
    const double u = t + n;
    const double b = 0.35875 - 0.48829 * std::cos(u * kPiF / n) + 0.14128 * std::cos(2.0 * u * kPiF / n) -
                     0.01168 * std::cos(3.0 * u * kPiF / n);
    // 256 steps make one sample, so the sine crosses zero at each whole sample away from the
    // centre: a read exactly on a sample takes practically nothing from its neighbours.
    const double a = t * kPiF / 256.0;
    return b * std::sin(a) / a;
}

// Fills 4112 entries with tanh over -8 to 8 in steps of 1/256. negativeScale above 1 makes the
// negative half saturate sooner; both halves still meet at 0 for x = 0, so the curve has no jump.
void BuildWaveShaper(float* table, double negativeScale) {
    double v[2049];
    for (int i = -1024; i <= 1024; ++i) {
        const double x = i / 256.0;
        v[i + 1024] = x < 0.0 ? std::tanh(negativeScale * x) : std::tanh(x);
    }
    // Each point is stored beside its right neighbour, so one pair is all an interpolating reader
    // needs. Pair 1024 (entries 2048 and 2049) holds 0 and tanh(1/256) / 4096. The last pair
    // repeats its own value, as no point follows it.
    for (int k = 0; k <= 2048; ++k) {
        table[2 * k] = static_cast<float>(v[k] / 4096.0);
        table[2 * k + 1] = static_cast<float>(v[k < 2048 ? k + 1 : 2048] / 4096.0);
    }
    // The 2049 pairs end at entry 4097; the 14 entries left up to 4112 are cleared padding.
    for (int k = 4098; k < 4112; ++k) {
        table[k] = 0.0f;
    }
}

// ---- Rate-dependent sets ----

struct SEnvelopeTables {
    // The rate and the two durations (in milliseconds) are the key under which EnvelopeSetOf finds
    // a set again, and the input of BuildEnvelopeTables. They must not change once the set is in
    // the list.
    int m_nSampleRate;
    float m_fMinDuration;
    float m_fMaxDuration;
    // Lengths in samples, rounded to multiples of 128, in the first half; the slopes of the
    // unrounded lengths in the second.
    float m_EnvelopeDurationTable[256];
    float m_VocoderEnvCoefs[128];
    int32_t m_DelayTable[256];
};

// 152 intervals of 64 steps each, the shape of the measured curves that fill these tables.
constexpr int kCoefficientEntries = 9728;
// At 1536 entries per octave this covers 12 2/3 octaves, a frequency ratio of 6502: the same span
// as the 9728-entry tables at twice their resolution.
constexpr int kZDFEntries = 19456;
constexpr int kScalingEntries = 8193;
constexpr int kTangentEntries = 9729;

// The first five fields are the key CalculateFilterTables searches by. All fields but the rate and
// the tables of BuildFilterRateTables are the same in sets that differ only in rate, which lets a
// new set start as a byte copy of another. So the struct must stay plain data, without pointers
// into itself.
struct SFilterTables {
    int m_nSampleRate;
    float m_fMaxFrequency;
    float m_fMinResonance;
    float m_fMaxResonance;
    int m_nKeyfollowOffset;
    float m_FilterFrequencyTable[256];
    float m_FilterQTable[256];
    float m_Moog4ResoTable[256];
    float m_FilterQ2Table[128];
    float m_RaisedCosineTable[256];
    float m_CombFeedbackTable[256];
    float m_CombGainTablePositive[256];
    float m_CombGainTableNegative[256];
    float m_FilterQGainTable[256];
    float m_FrequencyTable[256];
    // Rows 8 to 11 hold the same curve, because only nine source curves exist.
    float m_MoogNewResoTables[12][kCoefficientEntries];
    float m_ZDFTangentTable[kZDFEntries];
    float m_ZDFTangentTable2[kZDFEntries];
    float m_ZDFTangentTableG2[kZDFEntries];
    float m_ZDFTangentTableG3[kZDFEntries];
    float m_ZDFTangentTableG4[kZDFEntries];
    // The 384 leading entries are 1. They shift this table against the ZDF tangent tables, in line
    // with the default start entries of CRenderContext: 3456 here, 3072 there.
    float m_ZDFResonanceScalingTable[384 + 19840];
    float m_MoogNewA1Coefficient[kCoefficientEntries];
    float m_MoogNewB0Coefficient[kCoefficientEntries];
    float m_MoogNewB0HPCoefficient[kCoefficientEntries];
    float m_Moog4A1Coefficient[kCoefficientEntries];
    float m_Moog4B0Coefficient[kCoefficientEntries];
    float m_ResonanceScalingTable[kScalingEntries];
    float m_ResonanceScalingTableOne[kScalingEntries];
    float m_ResonanceScalingTableTT303_Ladder[kScalingEntries];
    float m_ResonanceScalingTableTT303_DiodeLadder[kScalingEntries];
    float m_ResonanceScalingTableTT303_SVF[kScalingEntries];
    float m_CombFrequencyTable[kTangentEntries];
    float m_TangentTable[kTangentEntries];
    float m_TangentTable2[kTangentEntries];
    float m_TangentTable3[kTangentEntries];
    int32_t m_NoteFilterTableIndex[256];
    float m_AllpassCoefficients[256];
};

// Every set ever built, kept until the process ends: channels keep pointers into the tables,
// and a render block may still read a set that a rebuild has just replaced. A set is reused
// when the same rate and settings come back, so the list stays as short as the number of
// distinct configurations. The lists are never destroyed (a render thread may outlive
// static destruction).
std::mutex& TableBuildLock() {
    // One lock covers both lists, the building of a set and its publishing, so two threads asking
    // for the same settings cannot build it twice. Readers of the tables do not take it; they go
    // through the atomic pointers.
    static std::mutex* lock = new std::mutex;
    return *lock;
}

// Use the returned list only while holding TableBuildLock. It holds pointers, so a growing list
// moves the pointers but leaves the sets themselves where readers know them.
std::vector<SEnvelopeTables*>& EnvelopeSets() {
    static auto* sets = new std::vector<SEnvelopeTables*>;
    return *sets;
}

std::vector<SFilterTables*>& FilterSets() {
    static auto* sets = new std::vector<SFilterTables*>;
    return *sets;
}

// Expects the key fields filled in and positive, which EnvelopeSetOf checks: the durations are
// divided by each other and spaced by a ratio.
void BuildEnvelopeTables(SEnvelopeTables& t) {
    const double rate = t.m_nSampleRate;
    double values[128];
    // Milliseconds to samples: 10 ms at 48000 Hz gives 480.
    const double a = 0.001 * t.m_fMinDuration * rate;
    // The constant ratio between neighbours, so that 127 steps lead from the shortest to the
    // longest duration. For 1 ms to 10000 ms it is 10000^(1/127), about 1.075.
    const double b = std::pow(0.001 * t.m_fMaxDuration * rate / a, 1.0 / 127.0);
    double v = a;
    for (int i = 0; i < 128; ++i) {
        values[i] = v;
        v *= b;
    }
    float* d = t.m_EnvelopeDurationTable;
    for (int i = 0; i < 128; ++i) {
        d[i] = static_cast<float>(values[i]);
    }
    // The slopes must be taken now, while d still holds the smooth lengths. After the rounding
    // below they would follow a staircase, mostly 0 with a few large steps.
    FillSlopes(d);
    for (int i = 0; i < 128; ++i) {
        // The per-sample factor that decays to 0.001 (6.9078 is ln 1000) over the unrounded
        // length. For 480 samples it is exp(-0.01439) = 0.98571.
        t.m_VocoderEnvCoefs[i] = static_cast<float>(std::exp(-6.907755278982137 / values[i]));
        // Brings the length up to whole groups of 128 samples: 480 becomes 512, and 512 stays as
        // it is.
        d[i] = static_cast<float>(128.0 * std::trunc((values[i] + 127.0) / 128.0));
    }

    // 1 ms in samples. The delays run linearly from there to 100 ms at entry 127: 48 to 4800
    // samples at 48000 Hz, cut to whole samples.
    const double e = 0.001 * rate;
    int32_t* delay = t.m_DelayTable;
    for (int j = 0; j < 128; ++j) {
        delay[j] = static_cast<int32_t>(e + j * (0.1 * rate - e) / 127.0);
    }
    for (int j = 0; j < 127; ++j) {
        delay[128 + j] = (delay[j + 1] - delay[j]) / 128;
    }
    delay[255] = 0;
}

// Linear reading of the measured cutoff curve at h hertz (16-bit fraction, whole hertz capped).
double MeasuredCutoff(double h) {
    // 16 bits of fraction: h = 1000.5 splits into whole 1000 and fraction 0.5, giving the midpoint
    // of entries 1000 and 1001.
    const int64_t fixed = static_cast<int64_t>(h * 65536.0);
    int64_t whole = fixed >> 16;
    const double fraction = static_cast<double>(fixed & 0xFFFF) / 65536.0;
    // The curve is read at whole and whole + 1, so the cap needs entry 20001 to exist. Higher
    // frequencies keep their fraction and stay between the last two entries.
    whole = std::clamp<int64_t>(whole, 0, 20000);
    const double a = CSynthTables::moogNewCutoffTable[whole];
    const double b = CSynthTables::moogNewCutoffTable[whole + 1];
    return a + (b - a) * fraction;
}

// The tables that follow from the frequency and resonance settings alone, whatever the rate.
void BuildFilterShapeTables(SFilterTables& t) {
    const double F = t.m_fMaxFrequency;
    // The ratios are powers of two: 1625.5 = 2^(10 2/3) and 6502 = 2^(12 2/3). So fmin lies 10 2/3
    // octaves below the highest frequency and f0 exactly two octaves below fmin.
    const double fmin = F / 1625.4986772154357;
    const double f0 = F / 6501.994708861743;
    const double qmin = t.m_fMinResonance;
    const double qmax = t.m_fMaxResonance;

    for (int i = 0; i < 128; ++i) {
        // Pitch indices, not hertz: evenly spaced from 1 to 1 + 127 * 64.488 = 8191.
        t.m_FilterFrequencyTable[i] = static_cast<float>(1.0 + i * 64.48818897637796);
    }
    FillSlopes(t.m_FilterFrequencyTable);

    // Equal ratios from the lowest to the highest resonance. For 0.5 to 200 each step multiplies
    // by 400^(1/127), about 1.048. Both limits must be positive, which CalculateFilterTables
    // ensures.
    const double qRatio = std::pow(qmax / qmin, 1.0 / 127.0);
    double q = qmin;
    for (int i = 0; i < 128; ++i) {
        t.m_FilterQTable[i] = static_cast<float>(q);
        q *= qRatio;
    }
    FillSlopes(t.m_FilterQTable);

    for (int i = 0; i < 128; ++i) {
        t.m_Moog4ResoTable[i] = static_cast<float>(5.0 * i / 127.0);
        // Needs the resonance values of the loop above. This table has 128 entries and no room for
        // slopes.
        t.m_FilterQ2Table[i] = static_cast<float>(std::sqrt(static_cast<double>(t.m_FilterQTable[i])));
        // Divided by 128, not 127: entry 64 is exactly 0.5 and entry 127 stays just below 1.
        t.m_RaisedCosineTable[i] = static_cast<float>(0.5 - 0.5 * std::cos(kPi * i / 128.0));
        // Rises from 0 steeply at first and ends near 0.997 * 0.999 = 0.996. Staying below 1 makes
        // a loop with this feedback die away, and keeps the root of 1 - c below real.
        const double c = 0.996999979019165 * (1.0 - std::pow(0.9470610000772238, i));
        t.m_CombFeedbackTable[i] = static_cast<float>(c);
        // The gains that go with feedback c of either sign. At entry 127 they are about 0.063 and
        // 1.413; at entry 0 both are 1.
        t.m_CombGainTablePositive[i] = static_cast<float>(std::sqrt(1.0 - c));
        t.m_CombGainTableNegative[i] = static_cast<float>(std::sqrt(1.0 + c));
        // Uses the entry written earlier in this same pass. Resonance 0 to 5 gives gains from 1
        // down to 1/6.
        t.m_FilterQGainTable[i] = static_cast<float>(1.0 / (1.0 + t.m_Moog4ResoTable[i]));
        // The frequency a filter plays for choice i: its pitch index (the filter frequency
        // table's entry) on the tangent table's scale, which runs from f0 to F.
        t.m_FrequencyTable[i] =
            static_cast<float>(f0 * std::pow(6501.994708861743, (1536.0 + 1.0 + i * 64.48818897637796) / 9727.0));
    }
    // Slopes come after the loop, since each one needs the next entry's value as well.
    FillSlopes(t.m_Moog4ResoTable);
    FillSlopes(t.m_RaisedCosineTable);
    FillSlopes(t.m_CombFeedbackTable);
    FillSlopes(t.m_CombGainTablePositive);
    FillSlopes(t.m_CombGainTableNegative);
    FillSlopes(t.m_FilterQGainTable);
    FillSlopes(t.m_FrequencyTable);

    const float* resoTables[9] = {
        CSynthTables::moogNewResoTable0, CSynthTables::moogNewResoTable1, CSynthTables::moogNewResoTable2,
        CSynthTables::moogNewResoTable3, CSynthTables::moogNewResoTable4, CSynthTables::moogNewResoTable5,
        CSynthTables::moogNewResoTable6, CSynthTables::moogNewResoTable7, CSynthTables::moogNewResoTable8,
    };
    for (int g = 0; g < 12; ++g) {
        // Rows 9 to 11 repeat the last source curve, so each of the 12 rows has valid contents.
        const float* p = resoTables[std::min(g, 8)];
        // 152 intervals of 64 linear steps fill entries 0 to 9727. Each source curve must have 153
        // points, as the last interval reads p[152].
        for (int h = 0; h < 152; ++h) {
            for (int u = 0; u < 64; ++u) {
                t.m_MoogNewResoTables[g][64 * h + u] =
                    static_cast<float>(p[h] + (static_cast<double>(p[h + 1]) - p[h]) * u / 64.0);
            }
        }
    }

    for (int w = 0; w < kCoefficientEntries; ++w) {
        // Entry 0 is f0, entry 8191 is a quarter of the highest frequency, and the last entry
        // comes out at about the highest frequency itself, near 768 entries per octave.
        const double h = f0 * std::pow(1625.4986772154357, w / 8191.0);
        const double c = MeasuredCutoff(h);
        // The tangent is taken for a fixed 44100 Hz and not for the set's rate. That is why these
        // coefficients can be shared by sets of different rates.
        const double B = std::tan(c * kPiF / 44100.0);
        // One-pole coefficients from the tangent B. The low-pass gain B / (1 + B) and the
        // high-pass gain 1 / (1 + B) add up to 1, and A1 is the second minus the first. B = 1
        // gives 0.5, 0.5 and 0.
        t.m_MoogNewA1Coefficient[w] = static_cast<float>((1.0 - B) / (1.0 + B));
        t.m_MoogNewB0Coefficient[w] = static_cast<float>(B / (1.0 + B));
        t.m_MoogNewB0HPCoefficient[w] = static_cast<float>(1.0 / (1.0 + B));
    }

    // Interval w runs from frequency w - 1 to frequency w, so its 64 entries start at
    // 64 (w - 1) and the 152 intervals fill the 9728 entries exactly.
    for (int w = 1; w <= 152; ++w) {
        // The cap keeps the frequency below 22050 Hz, where the tangent for 44100 Hz goes to
        // infinity. The source table must have 153 entries.
        const double A = std::min(CSynthTables::Moog4FrequencyTable[w - 1], 20000.0f);
        const double E = std::min(CSynthTables::Moog4FrequencyTable[w], 20000.0f);
        for (int u = 0; u < 64; ++u) {
            const double f = A + (E - A) * u / 64.0;
            const double C = std::tan(f * kPiF / 44100.0);
            t.m_Moog4A1Coefficient[64 * (w - 1) + u] = static_cast<float>((1.0 - C) / (1.0 + C));
            t.m_Moog4B0Coefficient[64 * (w - 1) + u] = static_cast<float>(C / (1.0 + C));
        }
    }

    // Notes that no entry of the scan below lands on keep index 0.
    std::fill(std::begin(t.m_NoteFilterTableIndex), std::end(t.m_NoteFilterTableIndex), 0);
    // Works backwards: instead of solving for a note's index, it walks the whole frequency grid
    // and records where a note is hit.
    for (int b = 0; b <= 8192; ++b) {
        const double frequency = fmin * std::pow(1625.4986772154357, b / 8191.0);
        // The MIDI note number of the frequency, as a fraction: 220 Hz is note 57 and each
        // doubling adds 12.
        const double x = 12.0 * std::log(frequency / 220.0) / kLn2F + 57.0;
        const int n = static_cast<int>(x + 0.5);
        // The cast cuts towards 0, so a hit is a pitch from just above 0.015 semitone below the
        // note to just under 0.005 above it. Grid steps are 128 / 8191 = 0.0156 semitone, so a
        // note well inside the grid has one or two hits; the later one stays.
        if (n >= 0 && n < 256 && static_cast<int>(100.0 * (x - n) + 0.5) == 0) {
            // The key-follow offset is taken off here once, 64 entries per step: b = 4096 with an
            // offset of 60 stores 256. The result can be negative.
            t.m_NoteFilterTableIndex[n] = b - 64 * t.m_nKeyfollowOffset;
        }
    }

    for (int i = 0; i < 256; ++i) {
        // a runs from 0.1 to about 1.096, so the coefficient falls from 0.818 through 0 (near
        // entry 230) to about -0.046.
        const double a = i / 256.0 + 0.1;
        t.m_AllpassCoefficients[i] = static_cast<float>((1.0 - a) / (1.0 + a));
    }
}

// The tables that depend on the rate.
void BuildFilterRateTables(SFilterTables& t) {
    // Runs for each new set, also one copied from a set of another rate, and overwrites each
    // rate-dependent table from end to end, so nothing of the copied rate remains.
    const double rate = t.m_nSampleRate;
    const double F = t.m_fMaxFrequency;
    const double f0 = F / 6501.994708861743;

    // The frequency is worked out in float on purpose of precision: doing it in double would alter
    // the low bits of all five tables.
    const float f0f = static_cast<float>(f0);
    for (int o = 0; o < kZDFEntries; ++o) {
        float f = f0f * std::pow(2.0f, static_cast<float>(o) / 1536.0f);
        // Holds the frequency at 16000 Hz, which keeps the tangent below its pole at rates above
        // 32000 Hz. The entries past that point repeat the same values.
        f = std::min(f, 16000.0f);
        const double u = std::tan(kPiF * f / rate);
        const double v = 1.0 + u;
        const double w = u / 2.0;
        // Each reciprocal feeds the next, as in eliminating a chain of coupled filter stages one
        // by one: 1 / v, then A, then B, then G2, so the order is fixed. For u = 1: v = 2, w =
        // 0.5, A = 0.5333, B = 0.5357 and G2 = 0.5773.
        const double A = 1.0 / (v - w * w / v);
        const double B = 1.0 / (v - w * w * A);
        t.m_ZDFTangentTable[o] = static_cast<float>(u);
        t.m_ZDFTangentTable2[o] = static_cast<float>(1.0 / v);
        t.m_ZDFTangentTableG2[o] = static_cast<float>(1.0 / (v - u * w * B));
        t.m_ZDFTangentTableG3[o] = static_cast<float>(B);
        t.m_ZDFTangentTableG4[o] = static_cast<float>(A);
    }

    {
        float* z = t.m_ZDFResonanceScalingTable;
        // No scaling in the leading entries; the computed part starts at z[384].
        for (int i = 0; i < 384; ++i) {
            z[i] = 1.0f;
        }
        // The entry where the reduction starts: 19456 at 24000 Hz, and 1536 entries (one octave)
        // lower for each doubling of the rate, so 17920 at 48000 Hz.
        const int K = static_cast<int>(1536.0 * std::log(24000.0 / rate) / kLn2F + 19456.0);
        double g = 0.0;
        for (int s = 0; s < 19840; ++s) {
            // g is in decibels and drops by 1/128 per entry, 12 dB per octave, until it has passed
            // -100 dB. Entry 0 stays at 0 dB even when the start falls at or below it.
            if (s > 0 && g >= -100.0 && s >= K) {
                g -= 1.0 / 128.0;
            }
            z[384 + s] = static_cast<float>(std::pow(10.0, g / 20.0));
        }
    }

    {
        // The same idea on a scale of 768 entries per octave, so the drop is 6 dB per octave. At
        // 48000 Hz it starts at entry 7424.
        const int K2 = static_cast<int>(768.0 * std::log(24000.0 / rate) / kLn2F + 8192.0);
        double g = 0.0;
        for (int b = 0; b < kScalingEntries; ++b) {
            // The test comes before the subtraction, so the lowest level is one step past -6 dB,
            // at -6.0078.
            if (b > 0 && g >= -6.0 && b >= K2) {
                g -= 1.0 / 128.0;
            }
            // Stored as gain minus 1: 0 where nothing is reduced, down to about -0.499.
            t.m_ResonanceScalingTable[b] = static_cast<float>(std::pow(10.0, g / 20.0) - 1.0);
            t.m_ResonanceScalingTableOne[b] = 1.0f;
            // From here on nothing depends on the rate; each set gets the same values again. x
            // runs from 0 to 128, and one cubic in float arithmetic serves all three tables, which
            // differ only in scale and offset. At b = 0, s = 0.0036 and the first table gets
            // 0.254.
            const float x = static_cast<float>(b) / 64.0f;
            const float P = -1.83475e-6f * x * x * x + 3.54185e-4f * x * x + 0.00430286f * x + 1.1182295f;
            const float s = 0.2f * P - 0.22f;
            t.m_ResonanceScalingTableTT303_Ladder[b] = s * 0.55f / 0.51f + 0.25f;
            t.m_ResonanceScalingTableTT303_DiodeLadder[b] = s * 0.69f / 0.51f + 0.3f;
            t.m_ResonanceScalingTableTT303_SVF[b] = s * 0.5f / 0.51f + 0.5f;
        }
    }

    for (int D = 0; D < kTangentEntries; ++D) {
        // Entry 9727 is the highest frequency; entry 9728 lies one step beyond it, a right
        // neighbour for interpolation.
        const double h = f0 * std::pow(6501.994708861743, D / 9727.0);
        // Below 6 Hz the tangent is held at its 6 Hz value, so the coefficients do not shrink
        // towards 0. Only the three tangent tables are affected; the comb table uses h itself.
        const double E = h < 6.0 ? std::tan(6.0 * kPi / rate) : std::tan(h * kPiF / rate);
        // The period of eight times h, in seconds, with the frequency capped at F. From h = F / 8
        // on, the top three octaves, it stays at 1 / F.
        t.m_CombFrequencyTable[D] = static_cast<float>(1.0 / std::min(F, 8.0 * h));
        t.m_TangentTable[D] = static_cast<float>(E);
        t.m_TangentTable2[D] = static_cast<float>(E * E);
        t.m_TangentTable3[D] = static_cast<float>(1.0 / (E + 1.0));
    }
}

// Call with the build lock held and a completely built set. Each pointer is swapped on its own, so
// a reader that needs two tables of one set must not assume both change at the same instant.
void PublishEnvelopeTables(SEnvelopeTables* t) {
    CSynthTables::EnvelopeDurationTable.Publish(t->m_EnvelopeDurationTable);
    CSynthTables::VocoderEnvCoefs.Publish(t->m_VocoderEnvCoefs);
    CSynthTables::DelayTable.Publish(t->m_DelayTable);
}

// A new table needs a field, its filling, the pointer's definition and a line here; without the
// line its pointer stays null.
void PublishFilterTables(SFilterTables* t) {
    using E = CSynthTables;
    E::FilterFrequencyTable.Publish(t->m_FilterFrequencyTable);
    E::FilterQTable.Publish(t->m_FilterQTable);
    E::Moog4ResoTable.Publish(t->m_Moog4ResoTable);
    E::FilterQ2Table.Publish(t->m_FilterQ2Table);
    E::RaisedCosineTable.Publish(t->m_RaisedCosineTable);
    E::CombFeedbackTable.Publish(t->m_CombFeedbackTable);
    E::CombGainTablePositive.Publish(t->m_CombGainTablePositive);
    E::CombGainTableNegative.Publish(t->m_CombGainTableNegative);
    E::FilterQGainTable.Publish(t->m_FilterQGainTable);
    E::FrequencyTable.Publish(t->m_FrequencyTable);
    for (int g = 0; g < 12; ++g) {
        E::MoogNewResoTables[g].Publish(t->m_MoogNewResoTables[g]);
    }
    E::ZDFTangentTable.Publish(t->m_ZDFTangentTable);
    E::ZDFTangentTable2.Publish(t->m_ZDFTangentTable2);
    E::ZDFTangentTableG2.Publish(t->m_ZDFTangentTableG2);
    E::ZDFTangentTableG3.Publish(t->m_ZDFTangentTableG3);
    E::ZDFTangentTableG4.Publish(t->m_ZDFTangentTableG4);
    E::ZDFResonanceScalingTable.Publish(t->m_ZDFResonanceScalingTable);
    E::MoogNewA1Coefficient.Publish(t->m_MoogNewA1Coefficient);
    E::MoogNewB0Coefficient.Publish(t->m_MoogNewB0Coefficient);
    E::MoogNewB0HPCoefficient.Publish(t->m_MoogNewB0HPCoefficient);
    E::Moog4A1Coefficient.Publish(t->m_Moog4A1Coefficient);
    E::Moog4B0Coefficient.Publish(t->m_Moog4B0Coefficient);
    E::ResonanceScalingTable.Publish(t->m_ResonanceScalingTable);
    E::ResonanceScalingTableOne.Publish(t->m_ResonanceScalingTableOne);
    E::ResonanceScalingTableTT303_Ladder.Publish(t->m_ResonanceScalingTableTT303_Ladder);
    E::ResonanceScalingTableTT303_DiodeLadder.Publish(t->m_ResonanceScalingTableTT303_DiodeLadder);
    E::ResonanceScalingTableTT303_SVF.Publish(t->m_ResonanceScalingTableTT303_SVF);
    E::CombFrequencyTable.Publish(t->m_CombFrequencyTable);
    E::TangentTable.Publish(t->m_TangentTable);
    E::TangentTable2.Publish(t->m_TangentTable2);
    E::TangentTable3.Publish(t->m_TangentTable3);
    E::NoteFilterTableIndex.Publish(t->m_NoteFilterTableIndex);
    E::AllpassCoefficients.Publish(t->m_AllpassCoefficients);
}

}  // namespace

// ---- Storage ----

int32_t CSynthTables::m_globalTuneCents = 0;

// The alignment holds for the start of the array. A row of 1025 floats is 4100 bytes, so the rows
// after the first do not start on a 64-byte boundary of their own.
alignas(64) float CSynthTables::EnvelopeCurves[9][1025];
alignas(64) float CSynthTables::EnvelopeCurves2[17][1025];
alignas(64) float CSynthTables::oneTable[1040];
// The 16 extra entries repeat the start of the sine, so a vector read may run past the last entry
// without wrapping.
alignas(64) float CSynthTables::sinTable[512 + 16];
alignas(64) float CSynthTables::sinTable2[1024 + 16];
double CSynthTables::BeatFrequencyTriplets[3];
double CSynthTables::BeatFrequencyTripletsReverse[3];
alignas(64) float CSynthTables::TempoTable[256];
alignas(64) float CSynthTables::BeatFrequencyMultiplier[16];
alignas(64) float CSynthTables::BeatFrequencyMultiplierReverse[16];
alignas(64) float CSynthTables::VolumeTable[256];
alignas(64) float CSynthTables::VolumeTableExp[256];
alignas(64) float CSynthTables::VolumeTableLinear[256];
alignas(64) float CSynthTables::VolumeTableDoubleSided[256];
alignas(64) float CSynthTables::BitDepthTable2[256];
alignas(64) float CSynthTables::SampleAndHoldTable[128];
alignas(64) float CSynthTables::SampleAndHoldTanTable[256];
alignas(64) float CSynthTables::SampleAndHoldTanTable2[128];
alignas(64) float CSynthTables::SampleAndHoldTanTable3[128];
alignas(64) float CSynthTables::SampleAndHoldTanTable4[128];
alignas(64) float CSynthTables::DriveTable[256];
alignas(64) float CSynthTables::BitDepthTable[256];
alignas(64) double CSynthTables::EnvelopeDecayTable[1024];
alignas(64) double CSynthTables::EnvelopeDecayTable2[128];
alignas(64) float CSynthTables::keySensitivityTable[64][128];
// Indexed by harmonic number, 1 to 32; entry 0 is only there to keep that numbering.
int16_t CSynthTables::harmonicOffsets[33];
alignas(64) float CSynthTables::SaturationTable[256];
alignas(64) float CSynthTables::SaturationGainTable[256];
alignas(64) float CSynthTables::playSpeeds[256];
alignas(64) float CSynthTables::fineTunes[256];
alignas(64) float CSynthTables::pitchBends[4097];
alignas(64) float CSynthTables::fineTunes2[256];
alignas(64) float CSynthTables::subCentTunes[32];
alignas(64) float CSynthTables::LinearTable[256];
alignas(64) float CSynthTables::LinearTable2[512];
alignas(64) float CSynthTables::SincTable2[512];
alignas(64) float CSynthTables::SincTable8[256 * 8];
alignas(64) float CSynthTables::SincTable16[256 * 16];
alignas(64) float CSynthTables::LFOFrequencyTable[256];
alignas(64) float CSynthTables::LFOFrequencyTable2[512];
int16_t CSynthTables::Primes[8192];
int32_t CSynthTables::NoteEQIndexInt[128];
int32_t CSynthTables::NoteEQIndexFrac[128];
int16_t CSynthTables::FeedbackIIRLengths[128];
alignas(64) float CSynthTables::TanHTable[4112];
alignas(64) float CSynthTables::TanHTableAsym[4112];
alignas(64) float CSynthTables::TanHTableAsym2[4112];
alignas(64) float CSynthTables::VelocitySensitivityTable[65][4];
alignas(64) float CSynthTables::LFODetuneTable[256];
alignas(64) float CSynthTables::VocoderFreqMultiplierTable[256];
alignas(64) float CSynthTables::VocoderInitialFrequencyTable[128];
alignas(64) float CSynthTables::phaseWarpTables[3][2049];
alignas(64) float CSynthTables::syncWindows[5][2049];

// These pointers are null until the first successful CalculateEnvelopeDurations (the first three)
// or CalculateFilterTables (the others); InitializeStaticTables does not set them.
CPublishedTable<float> CSynthTables::EnvelopeDurationTable;
CPublishedTable<float> CSynthTables::VocoderEnvCoefs;
CPublishedTable<int32_t> CSynthTables::DelayTable;
CPublishedTable<float> CSynthTables::FilterFrequencyTable;
CPublishedTable<float> CSynthTables::FilterQTable;
CPublishedTable<float> CSynthTables::Moog4ResoTable;
CPublishedTable<float> CSynthTables::FilterQ2Table;
CPublishedTable<float> CSynthTables::RaisedCosineTable;
CPublishedTable<float> CSynthTables::CombFeedbackTable;
CPublishedTable<float> CSynthTables::CombGainTablePositive;
CPublishedTable<float> CSynthTables::CombGainTableNegative;
CPublishedTable<float> CSynthTables::FilterQGainTable;
CPublishedTable<float> CSynthTables::FrequencyTable;
CPublishedTable<float> CSynthTables::MoogNewResoTables[12];
CPublishedTable<float> CSynthTables::ZDFTangentTable;
CPublishedTable<float> CSynthTables::ZDFTangentTable2;
CPublishedTable<float> CSynthTables::ZDFTangentTableG2;
CPublishedTable<float> CSynthTables::ZDFTangentTableG3;
CPublishedTable<float> CSynthTables::ZDFTangentTableG4;
CPublishedTable<float> CSynthTables::ZDFResonanceScalingTable;
CPublishedTable<float> CSynthTables::MoogNewA1Coefficient;
CPublishedTable<float> CSynthTables::MoogNewB0Coefficient;
CPublishedTable<float> CSynthTables::MoogNewB0HPCoefficient;
CPublishedTable<float> CSynthTables::Moog4A1Coefficient;
CPublishedTable<float> CSynthTables::Moog4B0Coefficient;
CPublishedTable<float> CSynthTables::ResonanceScalingTable;
CPublishedTable<float> CSynthTables::ResonanceScalingTableOne;
CPublishedTable<float> CSynthTables::ResonanceScalingTableTT303_Ladder;
CPublishedTable<float> CSynthTables::ResonanceScalingTableTT303_DiodeLadder;
CPublishedTable<float> CSynthTables::ResonanceScalingTableTT303_SVF;
CPublishedTable<float> CSynthTables::CombFrequencyTable;
CPublishedTable<float> CSynthTables::TangentTable;
CPublishedTable<float> CSynthTables::TangentTable2;
CPublishedTable<float> CSynthTables::TangentTable3;
CPublishedTable<int32_t> CSynthTables::NoteFilterTableIndex;
CPublishedTable<float> CSynthTables::AllpassCoefficients;

// ---- Rate-independent tables ----

void CSynthTables::CreateEnvelopeCurves() {
    // These curves take pi / 2048 in single precision.
    const double step = kPiF / 2048.0;
    // Curves k and 8 - k are mirror images: curve 8 - k at x is 1 minus curve k at 1024 - x. Curve
    // 4, the straight line, is its own mirror. The low numbers rise early and the high ones late;
    // a change to one of a pair needs the same change to the other.
    FillCurve(EnvelopeCurves[0], Step);
    FillCurve(EnvelopeCurves[1], [](int x) { return RisingExp(kEps9.r, kEps9.eps, x); });
    FillCurve(EnvelopeCurves[2], [](int x) { return RisingExp(kEps3.r, kEps3.eps, x); });
    FillCurve(EnvelopeCurves[3], [step](int x) { return std::sin(x * step); });
    FillCurve(EnvelopeCurves[4], [](int x) { return x / 1024.0; });
    FillCurve(EnvelopeCurves[5], [step](int x) { return 1.0 - std::cos(x * step); });
    FillCurve(EnvelopeCurves[6], [](int x) { return MirroredExp(kEps3.r, kEps3.eps, x); });
    FillCurve(EnvelopeCurves[7], [](int x) { return MirroredExp(kEps9.r, kEps9.eps, x); });
    FillCurve(EnvelopeCurves[8], MirroredStep);
}

void CSynthTables::CreateEnvelopeCurves2() {
    const double step = kPi / 2048.0;
    // The same mirror rule with 17 curves: k and 16 - k belong together around the straight line,
    // curve 8. Unlike the first set, the sine shapes here take pi in double precision.
    float(&c)[17][1025] = EnvelopeCurves2;
    FillCurve(c[0], Step);
    FillCurve(c[1], [](int x) { return RisingExp(kEps12.r, kEps12.eps, x); });
    FillCurve(c[2], [](int x) { return RisingExp(kEps9.r, kEps9.eps, x); });
    FillCurve(c[3], [](int x) { return RisingExp(kEps6.r, kEps6.eps, x); });
    FillCurve(c[4], [](int x) { return RisingExp(kEps3.r, kEps3.eps, x); });
    FillCurve(c[5], [](int x) { return RisingExp(kEps15.r, kEps15.eps, x); });
    FillCurve(c[6], [step](int x) { return std::sin(x * step); });
    FillCurve(c[8], [](int x) { return x / 1024.0; });
    FillCurve(c[10], [step](int x) { return 1.0 - std::cos(x * step); });
    // Curves 7 and 9 are 60% sine shape and 40% straight line. They read curves 6, 8 and 10, which
    // is why those are filled first, out of numerical order.
    FillCurve(c[7], [&c](int x) { return c[6][x] + 0.4 * (static_cast<double>(c[8][x]) - c[6][x]); });
    FillCurve(c[9], [&c](int x) { return c[10][x] + 0.4 * (static_cast<double>(c[8][x]) - c[10][x]); });
    FillCurve(c[11], [](int x) { return MirroredExp(kEps15.r, kEps15.eps, x); });
    FillCurve(c[12], [](int x) { return MirroredExp(kEps3.r, kEps3.eps, x); });
    FillCurve(c[13], [](int x) { return MirroredExp(kEps6.r, kEps6.eps, x); });
    FillCurve(c[14], [](int x) { return MirroredExp(kEps9.r, kEps9.eps, x); });
    FillCurve(c[15], [](int x) { return MirroredExp(kEps12.r, kEps12.eps, x); });
    FillCurve(c[16], MirroredStep);
}

// Speed factors centred on index 128, which is 1: playSpeeds steps in semitones, fineTunes in
// cents and fineTunes2 in 1/128 semitone (1536 = 12 * 128). CalculatePlaySpeed multiplies entries
// of the first and the last.
void CSynthTables::CalculatePlaySpeeds() {
    for (int j = 0; j < 256; ++j) {
        playSpeeds[j] = static_cast<float>(std::pow(2.0, (j - 128) / 12.0));
        fineTunes[j] = static_cast<float>(std::pow(2.0, (j - 128) / 1200.0));
        fineTunes2[j] = static_cast<float>(std::pow(2.0, (j - 128) / 1536.0));
    }
    for (int j = 0; j < 4096; ++j) {
        // One octave either way: 0.5 at entry 0, 1 at 2048 and just under 2 at 4095.
        pitchBends[j] = static_cast<float>(std::pow(2.0, (j - 2048) / 2048.0));
    }
    // A copy of the last value, so that reading the right neighbour of entry 4095 stays in the
    // table and gives no further rise.
    pitchBends[4096] = pitchBends[4095];
    for (int k = 0; k < 16; ++k) {
        subCentTunes[k] = static_cast<float>(std::pow(2.0, k / 19200.0));
        subCentTunes[16 + k] = static_cast<float>(std::pow(2.0, -k / 19200.0));
    }
}

void CSynthTables::CalculateSincTable() {
    for (int i = 0; i < 256; ++i) {
        LinearTable[i] = static_cast<float>(i / 256.0);
        // Stored as pairs of weights for the sample and its successor; each pair adds up to 1.
        LinearTable2[2 * i] = static_cast<float>(1.0 - i / 256.0);
        LinearTable2[2 * i + 1] = static_cast<float>(i / 256.0);
    }
    // A cosine fall from 1 at k = 0 through 0.5 at 128 to 0 at 256. Because w(i) + w(256 - i) = 1,
    // the pairs below keep the level of a constant signal.
    auto w = [](int k) { return k == 0 ? 1.0 : 0.5 - 0.5 * std::cos((256 + k) * kPiF / 256.0); };
    for (int i = 0; i < 256; ++i) {
        SincTable2[2 * i] = static_cast<float>(w(i));
        SincTable2[2 * i + 1] = static_cast<float>(w(256 - i));
    }
    for (int j = 0; j < 256; ++j) {
        for (int k = 0; k < 8; ++k) {
            // Row j is the kernel for a fraction of j / 256. The distance is j at tap 3, so at j =
            // 0 that tap has weight 1 and the others practically 0: ReadSinc8 then returns
            // line[index + 3]. At j = 128 taps 3 and 4 weigh the same. The window reaches 1024 /
            // 256 = 4 samples to each side.
            SincTable8[j * 8 + k] = static_cast<float>(WindowedSinc(std::abs(j + 768 - 256 * k), 1024));
        }
        for (int k = 0; k < 16; ++k) {
            // The same with 16 taps: the centre is tap 7 (1792 = 7 * 256) and the window reaches 8
            // samples to each side.
            SincTable16[j * 16 + k] = static_cast<float>(WindowedSinc(std::abs(j + 1792 - 256 * k), 2048));
        }
    }
}

void CSynthTables::CalculateLFOFrequencies() {
    // The ratio is the 127th root of 100, so the table runs from 0.1 to 10.
    double v = 0.1;
    for (int i = 0; i < 128; ++i) {
        LFOFrequencyTable[i] = static_cast<float>(v);
        v *= 1.0369266382873439;
    }
    FillSlopes(LFOFrequencyTable);
    // 255 values over 256 value entries; the spare value and slope entries stay 0.
    v = 0.01;
    // The same ratio over 254 steps covers 0.01 to 100.
    for (int i = 0; i < 256; ++i) {
        LFOFrequencyTable2[i] = i < 255 ? static_cast<float>(v) : 0.0f;
        v *= 1.0369266382873439;
    }
    for (int i = 0; i < 256; ++i) {
        LFOFrequencyTable2[256 + i] =
            i < 254
                ? static_cast<float>((static_cast<double>(LFOFrequencyTable2[i + 1]) - LFOFrequencyTable2[i]) / 128.0)
                : 0.0f;
    }
}

void CSynthTables::CreateWaveShapers() {
    // The factor acts on the negative half only. At x = -1 the symmetric table is built from
    // -tanh(1) = -0.762, the second from -tanh(1.18) = -0.827.
    BuildWaveShaper(TanHTable, 1.0);
    BuildWaveShaper(TanHTableAsym, 1.18);
    BuildWaveShaper(TanHTableAsym2, 1.1);
}

// The constant table and the two sine tables, each with 16 wrapped entries.
void CSynthTables::CreateSineTables() {
    std::fill(std::begin(oneTable), std::end(oneTable), 1.0f);
    for (int n = 0; n < 512; ++n) {
        sinTable[n] = static_cast<float>(std::sin(2.0 * kPi * n / 512.0));
    }
    for (int n = 0; n < 1024; ++n) {
        sinTable2[n] = static_cast<float>(std::sin(2.0 * kPi * n / 1024.0));
    }
    // Must follow the loops above, whose first entries it copies. A 16-value read from entry 511
    // ends at 526, inside the 528 entries.
    for (int n = 0; n < 16; ++n) {
        sinTable[512 + n] = sinTable[n];
        sinTable2[1024 + n] = sinTable2[n];
    }
}

// Tempo and beat-division factors.
void CSynthTables::CreateTempoTables() {
    // The two arrays are reciprocals entry by entry, so a factor of one is undone by the same
    // index in the other.
    BeatFrequencyTriplets[0] = 1.0;
    BeatFrequencyTriplets[1] = 0.6666666666666666;
    BeatFrequencyTriplets[2] = 1.5;  // a triplet lasts two thirds of its straight value
    BeatFrequencyTripletsReverse[0] = 1.0;
    BeatFrequencyTripletsReverse[1] = 1.5;
    BeatFrequencyTripletsReverse[2] = 0.6666666666666666;
    for (int n = 0; n < 256; ++n) {
        // Beats per minute to beats per second: 120 gives 2, the default tempo of CRenderContext.
        TempoTable[n] = static_cast<float>(n / 60.0);
    }
    for (int k = 0; k < 16; ++k) {
        // Powers of two from 1/16 at k = 0 through 1 at k = 4 to 128 at k = 11. Entries 12 to 15
        // repeat the last one, so each 4-bit index has a value.
        BeatFrequencyMultiplier[k] = static_cast<float>(k < 12 ? std::ldexp(1.0, k - 4) : 128.0);
        BeatFrequencyMultiplierReverse[k] = static_cast<float>(k < 12 ? std::ldexp(1.0, 4 - k) : 1.0 / 128.0);
    }
}

// The volume curves (exponential from -84 dB, semitone steps, linear, double-sided).
void CSynthTables::CreateVolumeTables() {
    // Silence has to be set by hand, since a curve of equal ratios does not reach 0.
    VolumeTable[0] = 0.0f;
    double v = std::ldexp(1.0, -14);
    for (int i = 1; i < 128; ++i) {
        VolumeTable[i] = static_cast<float>(v);
        // The ratio is 2^(14/126): 126 steps climb from 2^-14 at entry 1 to 1 at entry 127.
        v *= 1.080059738892306;
    }
    FillSlopes(VolumeTable);
    for (int i = 0; i < 128; ++i) {
        // Entry 64 is 1; the ends are about 0.025 and 38.05 (2^5.25).
        VolumeTableExp[i] = static_cast<float>(std::pow(2.0, (i - 64) / 12.0));
        VolumeTableLinear[i] = static_cast<float>(i / 127.0);
        // The halves have 64 and 63 steps, hence two divisors: entries 0, 64 and 127 are exactly
        // -1, 0 and 1. CreateFeedbackIIRLengths relies on the 0 at entry 64.
        VolumeTableDoubleSided[i] = static_cast<float>(i <= 64 ? -1.0 + i / 64.0 : (i - 64) / 63.0);
    }
    FillSlopes(VolumeTableExp);
    FillSlopes(VolumeTableLinear);
    FillSlopes(VolumeTableDoubleSided);
}

// Bit depths: 2 x 12^(i/127) bits for the second table, 2 x 8^(i/127) for the first.
void CSynthTables::CreateBitDepthTables() {
    double bits12 = 2.0;
    double bits8 = 2.0;
    for (int i = 0; i < 128; ++i) {
        // Stores the number of levels, 2 to the power of the bits, not the bits: from 4 up to
        // about 2^24 here and 2^16 in the other table.
        BitDepthTable2[i] = static_cast<float>(std::pow(2.0, bits12));
        BitDepthTable[i] = static_cast<float>(std::pow(2.0, bits8));
        bits12 *= 1.0197588666396618;
        bits8 *= 1.0165083367166603;
    }
    FillSlopes(BitDepthTable2);
    FillSlopes(BitDepthTable);
}

// Sample-and-hold lengths and the tangents of their smoothing filters.
void CSynthTables::CreateSampleAndHoldTables() {
    for (int i = 0; i < 128; ++i) {
        // Fractional lengths from 1 to 32 samples.
        SampleAndHoldTable[i] = static_cast<float>(1.0 + 31.0 * i / 127.0);
    }
    for (int i = 0; i < 128; ++i) {
        // The constant is 0.49 pi. At length 1, the largest angle, the tangent is 31.8, still
        // short of its pole at pi / 2.
        const double a = 1.5393804430961608 / SampleAndHoldTable[i];
        SampleAndHoldTanTable[i] = static_cast<float>(std::tan(a));
        // Half, a third and a quarter of the angle: what the same frequency has at two, three and
        // four times the rate.
        SampleAndHoldTanTable2[i] = static_cast<float>(std::tan(a * 0.5));
        SampleAndHoldTanTable3[i] = static_cast<float>(std::tan(a * 0.3333333));
        SampleAndHoldTanTable4[i] = static_cast<float>(std::tan(a * 0.25));
    }
    FillSlopes(SampleAndHoldTanTable);
}

// Drive gains from 1 up in 128 steps, with their slopes.
void CSynthTables::CreateDriveTable() {
    double v = 1.0;
    for (int i = 0; i < 128; ++i) {
        DriveTable[i] = static_cast<float>(v);
        // The 127th root of 100 once more, so the drive ends at 100 (40 dB).
        v *= 1.0369266382873439;
    }
    FillSlopes(DriveTable);
}

// Per-sample decay factors of the envelopes.
void CSynthTables::CreateEnvelopeDecayTables() {
    // Length 0 would divide by zero, so it gets a fixed quick decay.
    EnvelopeDecayTable[0] = 0.5;
    for (int k = 1; k < 1024; ++k) {
        // Index k counts groups of 128 samples, and the factor brings the level to 0.001 over that
        // time. For k = 1 it is exp(-0.05397) = 0.9475.
        EnvelopeDecayTable[k] = std::exp(-6.907755278982137 / (128.0 * k));
    }
    EnvelopeDecayTable2[0] = 0.0;
    for (int i = 1; i < 128; ++i) {
        // Rises in equal ratios from about 0.001 at entry 1 to exactly 1 at entry 127; entry 0 is
        // a true 0, which the ratios would not reach.
        EnvelopeDecayTable2[i] = std::pow(0.9470610000772238, 127 - i);
    }
}

// Key-follow factors per sensitivity and note.
void CSynthTables::CreateKeySensitivityTable() {
    for (int s = 0; s < 64; ++s) {
        for (int n = 0; n < 128; ++n) {
            // Octaves from note 60, held at -4 below note 12 and at +4 above note 108.
            const double e = n < 12 ? -4.0 : (std::min(n, 108) - 60) / 12.0;
            // Sensitivity 0 gives 1 for each note, and note 60 gives 1 for each sensitivity. At s
            // = 63 and note 108 the factor is 2^(-63 * 4 / 128) = 0.255.
            keySensitivityTable[s][n] = static_cast<float>(std::pow(2.0, -s * e / 128.0));
        }
    }
}

// Semitone offsets of the first 32 harmonics.
void CSynthTables::CreateHarmonicOffsets() {
    // Set apart because the logarithm of 0 is infinite.
    harmonicOffsets[0] = 0;
    for (int n = 1; n <= 32; ++n) {
        // Rounded to the nearest semitone: harmonic 3 is 19.02 and becomes 19, harmonic 32 becomes
        // 60. The 0.5 also catches octaves that come out a hair below a whole number.
        harmonicOffsets[n] = static_cast<int16_t>(12.0 * std::log(static_cast<double>(n)) / kLn2F + 0.5);
    }
}

// Saturation curve and saturation gains.
void CSynthTables::CreateSaturationTables() {
    for (int i = 0; i < 128; ++i) {
        const double x = i / 128.0;
        // Gives 0, 1 and 127 at entries 0, 64 and 127. Dividing by 128 keeps x below 1 and the
        // denominator at 1/128 or more.
        SaturationTable[i] = static_cast<float>(x / (1.0 - x));
    }
    FillSlopes(SaturationTable);
    double v = 0.25;
    for (int i = 1; i < 128; ++i) {
        SaturationGainTable[i] = static_cast<float>(v);
        // The 63rd root of 4: the gain is 0.25 at entry 1, 1 at entry 64 and 4 at entry 127.
        v *= 1.0222485608121554;
    }
    // Comes before the slopes, so that the first slope is 0 and not a climb from an unset entry.
    SaturationGainTable[0] = SaturationGainTable[1];
    FillSlopes(SaturationGainTable);
}

// The largest prime at or below each number (0 to 3 stand for themselves).
void CSynthTables::CreatePrimes() {
    Primes[0] = 0;
    Primes[1] = 1;
    Primes[2] = 2;
    Primes[3] = 3;
    // Starts at 3 so that 4 finds its prime. A composite takes the last prime passed: 8, 9 and 10
    // all give 7.
    int16_t lastPrime = 3;
    for (int n = 4; n < 8192; ++n) {
        bool prime = true;
        // A composite has a divisor no larger than its root, so the search can end there.
        const int limit = static_cast<int>(std::sqrt(static_cast<double>(n)));
        for (int d = 2; d <= limit; ++d) {
            if (n % d == 0) {
                prime = false;
                break;
            }
        }
        if (prime) {
            lastPrime = static_cast<int16_t>(n);
        }
        Primes[n] = lastPrime;
    }
}

// The note equaliser's band index and fraction per note.
void CSynthTables::CreateNoteEQIndexes() {
    for (int n = 0; n < 128; ++n) {
        NoteEQIndexInt[n] = n / 6;
        // Cut to a whole number before doubling, so the fraction, out of 512, is always even:
        // notes 0 to 5 of a band give 0, 84, 170, 256, 340 and 426.
        NoteEQIndexFrac[n] = 2 * static_cast<int32_t>(256.0 * (n % 6) / 6.0);
    }
}

// How long a feedback gain takes to decay to the noise floor, in passes.
void CSynthTables::CreateFeedbackIIRLengths() {
    for (int i = 0; i < 128; ++i) {
        // Reads the double-sided volume curve, so CreateVolumeTables must have run. The sign of
        // the feedback does not matter for how long it lasts.
        const double g = std::fabs(static_cast<double>(VolumeTableDoubleSided[i]));
        // Gain 0 at entry 64 has no usable logarithm; one pass is enough.
        if (i == 64) {
            FeedbackIIRLengths[i] = 1;
        } else if (g >= 1.0) {
            // 0 marks a gain that does not decay, which happens at the two end entries.
            FeedbackIIRLengths[i] = 0;
        } else {
            // The constant is ln 0.0005, so this counts the passes until the level is at or below
            // that. The longest is entry 1, gain 63/64, with 483 passes, well within 16 bits.
            FeedbackIIRLengths[i] = static_cast<int16_t>(-7.600902459542082 / std::log(g) + 1.0);
        }
    }
}

// Velocity scale and offset per sensitivity step.
void CSynthTables::CreateVelocitySensitivityTable() {
    for (int s = 0; s <= 64; ++s) {
        const double f = s / 64.0;
        // Velocity v is scaled as v * [0] + [1], which is 1 at v = 127 for each sensitivity. At s
        // = 32 velocity 0 still gives 0.5; at s = 64 it gives 0.
        VelocitySensitivityTable[s][0] = static_cast<float>(f / 127.0);
        VelocitySensitivityTable[s][1] = static_cast<float>(1.0 - f);
        VelocitySensitivityTable[s][2] = 0.0f;
        VelocitySensitivityTable[s][3] = 0.0f;
    }
}

// LFO detune factors (below and above the middle step) with their slopes.
void CSynthTables::CreateLFODetuneTable() {
    // Up to the middle the ratio is the 64th root of 4, above it the 63rd, as the halves differ in
    // length. The second loop writes entry 64 again, making the middle exactly 1 without the error
    // gathered on the way.
    double v = 0.25;
    for (int i = 0; i <= 64; ++i) {
        LFODetuneTable[i] = static_cast<float>(v);
        v *= 1.0218971486541166;
    }
    v = 1.0;
    for (int i = 64; i < 128; ++i) {
        LFODetuneTable[i] = static_cast<float>(v);
        v *= 1.0222485608121554;
    }
    for (int k = 0; k < 128; ++k) {
        // Not the layout of FillSlopes: entry 128 + k is the slope of value 64 + k, so only the
        // upper half has slopes, and entries from 191 on are 0.
        LFODetuneTable[128 + k] =
            k < 63 ? static_cast<float>((static_cast<double>(LFODetuneTable[65 + k]) - LFODetuneTable[64 + k]) / 128.0)
                   : 0.0f;
    }
}

// The vocoder's band spacing factors and first band frequencies.
void CSynthTables::CreateVocoderTables() {
    double u[128];
    for (int i = 0; i < 128; ++i) {
        // Exponents, in octaves: 0.25 at entry 0, 0.5 at 64 and 1 at 127. The band spacing 2^u
        // thus runs from 1.19 through 1.41 to 2.
        u[i] = i <= 64 ? 0.25 + i / 256.0 : 0.5 + (i - 64) / 126.0;
    }
    for (int k = 0; k < 128; ++k) {
        VocoderFreqMultiplierTable[128 + k] = k < 63 ? static_cast<float>((u[65 + k] - u[64 + k]) / 128.0) : 0.0f;
    }
    for (int i = 0; i < 128; ++i) {
        VocoderFreqMultiplierTable[i] = static_cast<float>(std::pow(2.0, u[i]));
        VocoderInitialFrequencyTable[i] = static_cast<float>(std::pow(2.0, (i - 64) / 64.0));
    }
}

// The three phase-warp curves, scaled to 0..65536.
void CSynthTables::CreatePhaseWarpTables() {
    for (int c = 0; c < 3; ++c) {
        double values[2049];
        for (int h = 0; h <= 2048; ++h) {
            const double x = h / 2048.0;
            // Curve 0 is steep in the middle, curve 1 straight, curve 2 steep at the ends. The
            // tangent's angle stays within 1.5, short of the pole at pi / 2.
            values[h] = c == 0 ? std::atan(25.0 * (x - 0.5)) * 0.31830987 : c == 1 ? x : std::tan(3.0 * (x - 0.5));
        }
        // Shifting by the first value and dividing by the span puts each curve's ends at 0 and
        // 65536, whatever the range of its formula. The constant factor on the arctangent cancels
        // out here.
        const double low = values[0];
        const double span = values[2048] - values[0];
        for (int h = 0; h <= 2048; ++h) {
            phaseWarpTables[c][h] = static_cast<float>(65536.0 * (values[h] - low) / span);
        }
    }
}

// The windows of the oscillator sync.
void CSynthTables::CreateSyncWindows() {
    // Fractions 0, 0.5 and 1 give a flat window, one with tapered quarters at both ends, and a
    // full cosine bell. Each call also writes entry 2048, as 0.
    CreateCosineWindow(syncWindows[0], 2048, 0.0f);
    CreateCosineWindow(syncWindows[1], 2048, 0.5f);
    CreateCosineWindow(syncWindows[2], 2048, 1.0f);
    for (int h = 0; h < 1024; ++h) {
        // A triangle: entries h and 2047 - h share a value, from 0 at the ends to 1023/1024 at the
        // two middle entries.
        syncWindows[3][h] = syncWindows[3][2047 - h] = static_cast<float>(2.0 * h / 2048.0);
    }
    syncWindows[3][2048] = 0.0f;
    for (int h = 0; h <= 2048; ++h) {
        syncWindows[4][h] = static_cast<float>(1.0 - h / 2048.0);
    }
}

void CSynthTables::InitializeStaticTables() {
    // The first caller builds; others that arrive meanwhile wait until all tables are ready, and
    // later calls return at once.
    static std::once_flag once;
    std::call_once(once, [] {
        CreateEnvelopeCurves();
        CreateEnvelopeCurves2();
        CreateSineTables();
        CreateTempoTables();
        // Must stay ahead of CreateFeedbackIIRLengths, which reads one of these curves.
        CreateVolumeTables();
        CreateBitDepthTables();
        CreateSampleAndHoldTables();
        CreateDriveTable();
        CreateEnvelopeDecayTables();
        CreateKeySensitivityTable();
        CreateHarmonicOffsets();
        CreateSaturationTables();
        CalculatePlaySpeeds();
        CalculateSincTable();
        CalculateLFOFrequencies();
        CreatePrimes();
        CreateNoteEQIndexes();
        CreateFeedbackIIRLengths();
        CreateWaveShapers();
        CreateVelocitySensitivityTable();
        CreateLFODetuneTable();
        CreateVocoderTables();
        CreatePhaseWarpTables();
        CreateSyncWindows();
    });
}

// ---- Small numeric operations ----

void CSynthTables::MidiNote2Frequency(double* frequency, short note, short cents) {
    *frequency = 220.0 * std::pow(2.0, ((note - 57) * 100 + cents) / 1200.0);
}

// pitch counts 1/2048 semitones. Its bits from 11 up pick the semitone, bits 4 to 10 the 1/128
// semitone and the low four the rest; the three factors are multiplied. An octave, 24576, gives
// playSpeeds[140] = 2 times 1 times 1.
float CSynthTables::CalculatePlaySpeed(int pitch) {
    // The octave tables reach 128 semitone steps down and 127 up; beyond that the lookup
    // would leave the table, so the offset is held at its ends.
    constexpr int kHighest = 127 * 2048 + 2047;
    constexpr int kLowest = -(128 * 2048 + 2047);
    pitch = std::clamp(pitch, kLowest, kHighest);
    if (pitch >= 0) {
        return playSpeeds[128 + (pitch >> 11)] * fineTunes2[128 + ((pitch >> 4) & 127)] * subCentTunes[pitch & 15];
    }
    // Negative pitches are split by their magnitude, so that all three parts point down: -2064 is
    // one semitone and 1/128 below, entries 127 and 127. The clamp above also rules out the one
    // int whose negation overflows.
    const int q = -pitch;
    return playSpeeds[128 - (q >> 11)] * fineTunes2[128 - ((q >> 4) & 127)] * subCentTunes[16 + (q & 15)];
}

// The same one-pole form as the coefficient tables, with k as the tangent of the cutoff: k = 1
// gives b0 = gain / 2 and a1 = 0. k must not be -1.
void CSynthTables::CreateIIR1LPFilterCoefficients(float k, float gain, float* b0, float* a1) {
    const float c = 1.0f / (k + 1.0f);
    *b0 = c * (k * gain);
    *a1 = c * (1.0f - k);
}

// The arithmetic stays in float and b0 is widened only when stored, so it equals the result of the
// float overload.
void CSynthTables::CreateIIR1LPFilterCoefficients(float k, float gain, double* b0, float* a1) {
    const float c = 1.0f / (k + 1.0f);
    *b0 = c * (k * gain);
    *a1 = c * (1.0f - k);
}

// ---- Aligned memory and windows ----

float* CSynthTables::Allocate32ByteAlignedMemory(int count, void** raw, int elementSize) {
    // Without a place to hand back the raw pointer the memory could not be released, so nothing is
    // allocated.
    if (raw == nullptr) return nullptr;
    if (count < 0 || elementSize < 0) throw std::bad_array_new_length();
    // Both factors fit in 31 bits, so the product and the margin cannot overflow 64 bits.
    const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(elementSize);
    // The 64 spare bytes leave room for the shift to a boundary. A failed allocation throws. The
    // caller owns *raw and must release that with delete[], not the returned pointer, which may
    // lie up to 63 bytes further on.
    char* allocation = new char[bytes + 64];
    *raw = allocation;
    uintptr_t address = reinterpret_cast<uintptr_t>(allocation);
    // Goes to the next 64-byte boundary: an address 16 past one moves on by 48. The outer mask
    // turns 64 into 0 for an address already on a boundary.
    char* aligned = allocation + ((64 - (address & 63)) & 63);
    // Clears whole groups of 4 bytes; when the size is not a multiple of 4, the last one to three
    // bytes are left as they are.
    std::memset(aligned, 0, bytes & ~static_cast<size_t>(3));
    return reinterpret_cast<float*>(aligned);
}

// The window needs length + 1 entries, because a closing 0 is written at window[length]. A
// negative length leaves it untouched.
void CSynthTables::CreateCosineWindow(float* window, int length, float fraction) {
    if (length < 0) {
        return;
    }
    const int half = length >> 1;
    // The length of each flank: half of 1024 with fraction 0.5 gives 512 rising entries, then ones
    // up to the middle.
    const int taper = static_cast<int>(std::floor(half * static_cast<double>(fraction)));
    for (int i = 0; i < half; ++i) {
        // With taper 0 the first branch is not taken, so there is no division by zero.
        const double value = i < taper ? 0.5 - 0.5 * std::cos(kPi * i / taper) : 1.0;
        window[i] = window[length - 1 - i] = static_cast<float>(value);
    }
    window[length] = 0.0f;
}

// ---- Rate-dependent tables ----

namespace {

// The set of these values, built the first time they are asked for; null for values no set can
// be built for. The caller holds the build lock.
SEnvelopeTables* EnvelopeSetOf(int sampleRate, float minDurationMs, float maxDurationMs) {
    // Written as negated comparisons so that a duration that is not a number is refused as well as
    // zero and negative ones.
    if (sampleRate <= 0 || !(minDurationMs > 0.0f) || !(maxDurationMs > 0.0f)) {
        return nullptr;
    }
    for (SEnvelopeTables* candidate : EnvelopeSets()) {
        // Exact float comparison fits here: the stored values are those an earlier caller passed
        // in, not results of a calculation.
        if (candidate->m_nSampleRate == sampleRate && candidate->m_fMinDuration == minDurationMs &&
            candidate->m_fMaxDuration == maxDurationMs) {
            return candidate;
        }
    }
    auto* set = new (std::align_val_t(64)) SEnvelopeTables{};
    // The key goes in first because BuildEnvelopeTables takes its inputs from it. The set joins
    // the list only once it is complete.
    set->m_nSampleRate = sampleRate;
    set->m_fMinDuration = minDurationMs;
    set->m_fMaxDuration = maxDurationMs;
    BuildEnvelopeTables(*set);
    EnvelopeSets().push_back(set);
    return set;
}

}  // namespace

// Makes the set for these values the current one for all readers. Returns the longest duration in
// samples, rounded to a multiple of 128, or 0 for refused values, in which case the published
// tables stay as they were.
float CSynthTables::CalculateEnvelopeDurations(int sampleRate, float minDurationMs, float maxDurationMs) {
    std::lock_guard<std::mutex> guard(TableBuildLock());
    SEnvelopeTables* set = EnvelopeSetOf(sampleRate, minDurationMs, maxDurationMs);
    if (set == nullptr) {
        return 0.0f;
    }
    PublishEnvelopeTables(set);
    return set->m_EnvelopeDurationTable[127];
}

// Looks up or builds a set without publishing it, so readers of the current tables notice nothing.
// The pointer stays valid as long as the process runs; null means the values were refused.
const float* CSynthTables::EnvelopeDurationsAt(int sampleRate, float minDurationMs, float maxDurationMs) {
    std::lock_guard<std::mutex> guard(TableBuildLock());
    const SEnvelopeTables* set = EnvelopeSetOf(sampleRate, minDurationMs, maxDurationMs);
    return set != nullptr ? set->m_EnvelopeDurationTable : nullptr;
}

// The delays themselves follow from the rate alone, but the durations are part of the key and must
// still be positive.
const int32_t* CSynthTables::DelaysAt(int sampleRate, float minDurationMs, float maxDurationMs) {
    std::lock_guard<std::mutex> guard(TableBuildLock());
    const SEnvelopeTables* set = EnvelopeSetOf(sampleRate, minDurationMs, maxDurationMs);
    return set != nullptr ? set->m_DelayTable : nullptr;
}

void CSynthTables::CalculateFilterTables(int sampleRate, float maxFilterFrequency, float minResonance,
                                         float maxResonance, int keyfollowOffset) {
    // Refused values leave the published tables as they were, or null if there were none yet.
    if (sampleRate <= 0 || !(maxFilterFrequency > 0.0f)) {
        return;
    }
    // The resonance range comes from the configuration file; a range the Q curve cannot be
    // drawn over (zero, negative or not a number) falls back to the default range.
    if (!(minResonance > 0.0f) || !(maxResonance > 0.0f) || !std::isfinite(minResonance) ||
        !std::isfinite(maxResonance)) {
        // Replaced before the search, so all unusable ranges end up sharing the one set of the
        // default range.
        minResonance = 0.5f;
        maxResonance = 200.0f;
    }
    // Held from the search to the publishing, so the list, the new set and the published pointers
    // stay in step between threads.
    std::lock_guard<std::mutex> guard(TableBuildLock());
    SFilterTables* set = nullptr;
    // A set of the same settings at another rate shares every table but the rate's own.
    const SFilterTables* sameShape = nullptr;
    for (SFilterTables* candidate : FilterSets()) {
        if (candidate->m_fMaxFrequency != maxFilterFrequency || candidate->m_fMinResonance != minResonance ||
            candidate->m_fMaxResonance != maxResonance || candidate->m_nKeyfollowOffset != keyfollowOffset)
            continue;
        if (candidate->m_nSampleRate == sampleRate) {
            set = candidate;
            break;
        }
        // The search goes on after such a find, as a set with the matching rate may still follow.
        sameShape = candidate;
    }
    if (set == nullptr) {
        // A published set lives as long as the process. Its block comes zeroed with its pages in
        // place, so it is not cleared again.
        void* block = CLargeBlock::Allocate(sizeof(SFilterTables));
        // Thrown before anything is added or published, so the current tables stay in use; the
        // guard releases the lock.
        if (block == nullptr) throw std::bad_alloc();
        static_assert(std::is_trivially_default_constructible_v<SFilterTables>);
        set = new (block) SFilterTables;
        // Copies the key fields too, the old rate among them, so the assignments below must come
        // after it.
        if (sameShape != nullptr) std::memcpy(static_cast<void*>(set), sameShape, sizeof(SFilterTables));
        set->m_nSampleRate = sampleRate;
        set->m_fMaxFrequency = maxFilterFrequency;
        set->m_fMinResonance = minResonance;
        set->m_fMaxResonance = maxResonance;
        set->m_nKeyfollowOffset = keyfollowOffset;
        if (sameShape == nullptr) BuildFilterShapeTables(*set);
        BuildFilterRateTables(*set);
        FilterSets().push_back(set);
    }
    // Also runs for a set found in the list: going back to earlier settings makes their tables
    // current again without building anything.
    PublishFilterTables(set);
}
