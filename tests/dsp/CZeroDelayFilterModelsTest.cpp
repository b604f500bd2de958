// The zero-delay filter models measured directly: small-signal responses per type, resonance and compensation levels, stability, denormals.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

#include "FilterTestSupport.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CZeroDelayFilterModels.h"

namespace {

using namespace filtertest;
using Cx = std::complex<double>;
using Routine = void (*)(const SZeroDelayFilterBlock&, bool);

// One filter model with its own states, fed block by block at a fixed cutoff and gain.
struct SModelRig {
    SZeroDelayFilterBlock block;
    float left[4] = {0, 0, 0, 0};
    float right[4] = {0, 0, 0, 0};
    std::vector<float> noise = DenormalNoise(4096);
    Routine routine = nullptr;
    int32_t cutoffEnd = 0;  // with a sweep: the index the block ramps to
    bool sweep = false;

    SModelRig(const STables& t, Routine r, int subMode, int poles, const float* resonanceTable) : routine(r) {
        UseTables(block, t, resonanceTable);
        block.m_pStateLeft = left;
        block.m_pStateRight = right;
        block.m_nSubMode = subMode;
        block.m_nPoles = poles;
        block.m_fGainStart = 1.0f;  // gain parameter 0.5
        block.m_pDenormalNoise = noise.data();
    }

    void Render(const float* in, float* out, int frames, bool add = false) {
        block.m_pInput = in;
        block.m_pOutput = out;
        block.m_nFrames = frames;
        if (sweep) {
            // Up and down across the whole scale, one direction per block.
            const int32_t from = block.m_nCutoffStart;
            block.m_nCutoffStep = (cutoffEnd - from) / frames;
            routine(block, add);
            block.m_nCutoffStart = cutoffEnd;
            cutoffEnd = from;
        } else {
            routine(block, add);
        }
    }

    BlockRenderer Renderer() {
        return [this](const float* in, float* out, int frames) { Render(in, out, frames); };
    }
};

const float* ResonanceOne() { return CSynthTables::ResonanceScalingTableOne.Get(); }

Cx P(Cx s) { return 1.0 / (1.0 + s); }

// The diode ladder's coupled stages: (s + 1) y1 = u + y2, (s + 1) y2 = (y1 + y3) / 2,
// (s + 1) y3 = (y2 + y4) / 2, (s + 1) y4 = y3 / 2; the output is y4 (unity at DC).
Cx DiodeLadder(Cx s) {
    const Cx a = s + 1.0;
    const Cx c3 = 0.5 / (a - 0.25 / a);
    const Cx c2 = 0.5 / (a - 0.25 / (a - 0.25 / a));
    return (0.5 / a) * c3 * c2 / (a - c2);
}

// The asymmetric tanh table (slope 1.18 below 0) lifts a small sine's fundamental by the mean
// of the two slopes; a positive DC input passes at slope 1.
const double kAsymmetricSineGain = (1.0 + 1.18) / 2.0;

// What the model equations give for a small signal at resonance 0 and saturation 0, as analog
// prototypes in the warped frequency s = j tan(pi f / fs) / tan(pi fc / fs).
struct SResponseCase {
    const char* name;
    int type;
    Routine routine;
    int subMode;
    int poles;
    Cx (*response)(Cx s);
    bool asymmetric;  // a normal-quality stage with the asymmetric tanh table
};

const SResponseCase kResponses[] = {
    {"ladder LP2 basic", 0, CZeroDelayFilterModels::LadderBasic, 0, 1, [](Cx s) { return P(s) * P(s); }, false},
    {"ladder LP2 normal", 0, CZeroDelayFilterModels::LadderNormal, 0, 1, [](Cx s) { return P(s) * P(s); }, false},
    {"ladder LP4 basic", 1, CZeroDelayFilterModels::LadderBasic, 0, 3, [](Cx s) { return std::pow(P(s), 4); }, false},
    {"ladder LP4 normal", 1, CZeroDelayFilterModels::LadderNormal, 0, 3, [](Cx s) { return std::pow(P(s), 4); }, false},
    {"ladder HP2 basic", 2, CZeroDelayFilterModels::LadderBasic, 1, 1, [](Cx s) { return std::pow(s * P(s), 2); },
     false},
    {"ladder HP2 normal", 2, CZeroDelayFilterModels::LadderNormal, 1, 1, [](Cx s) { return std::pow(s * P(s), 2); },
     false},
    {"ladder HP4 basic", 3, CZeroDelayFilterModels::LadderBasic, 1, 3, [](Cx s) { return std::pow(s * P(s), 4); },
     false},
    {"ladder HP4 normal", 3, CZeroDelayFilterModels::LadderNormal, 1, 3, [](Cx s) { return std::pow(s * P(s), 4); },
     false},
    {"ladder mix 2 basic", 4, CZeroDelayFilterModels::LadderBasic, 2, 3,
     [](Cx s) { return std::pow(P(s), 4) - P(s) * P(s); }, false},
    {"ladder mix 3 normal", 5, CZeroDelayFilterModels::LadderNormal, 3, 3,
     [](Cx s) { return 1.0 + P(s) * P(s) - std::pow(P(s), 4); }, false},
    {"diode ladder", 6, CZeroDelayFilterModels::DiodeLadderBasic, 0, 3, [](Cx s) { return DiodeLadder(s / 8.6); },
     false},
    {"SVF LP basic", 7, CZeroDelayFilterModels::StateVariableBasic, 0, 3, [](Cx s) { return P(s) * P(s); }, false},
    {"SVF LP normal", 7, CZeroDelayFilterModels::StateVariableNormal, 0, 3, [](Cx s) { return P(s) * P(s); }, true},
    {"SVF HP basic", 8, CZeroDelayFilterModels::StateVariableBasic, 1, 3, [](Cx s) { return s * s * P(s) * P(s); },
     false},
    {"SVF HP normal", 8, CZeroDelayFilterModels::StateVariableNormal, 1, 3, [](Cx s) { return s * s * P(s) * P(s); },
     true},
    {"SVF BP basic", 9, CZeroDelayFilterModels::StateVariableBasic, 2, 3, [](Cx s) { return s * P(s) * P(s); }, false},
    {"SVF notch basic", 10, CZeroDelayFilterModels::StateVariableBasic, 3, 3,
     [](Cx s) { return 0.5 * (1.0 + s * s) * P(s) * P(s); }, false},
    {"SVF notch normal", 10, CZeroDelayFilterModels::StateVariableNormal, 3, 3,
     [](Cx s) { return 0.5 * (1.0 + s * s) * P(s) * P(s); }, true},
    {"MS20 LP basic", 11, CZeroDelayFilterModels::MS20LPBasic, 0, 3, [](Cx s) { return P(s) * P(s); }, false},
    {"MS20 LP normal", 11, CZeroDelayFilterModels::MS20LPNormal, 0, 3, [](Cx s) { return P(s) * P(s); }, true},
    {"MS20 HP basic", 12, CZeroDelayFilterModels::MS20HPBasic, 1, 3, [](Cx s) { return std::pow(s * P(s), 2); }, false},
    {"MS20 HP normal", 12, CZeroDelayFilterModels::MS20HPNormal, 1, 3, [](Cx s) { return std::pow(s * P(s), 2); },
     true},
};

class ZeroDelayModels : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CSynthTables::InitializeStaticTables(); }
};

// Gain at DC, two octaves below, at and two octaves above the cutoff for every type, against
// the responses the model equations imply. The measured table is printed.
TEST_F(ZeroDelayModels, SmallSignalResponsesPerType) {
    const STables t = BuildTables(44100, 1);
    const int32_t index = CutoffIndexForHertz(1000.0);
    const double tc = t.zdfTangent[index >> 8];
    const double fc = t.ZdfHertz(index >> 8);
    const double amplitude = 0.01;
    const double probes[3] = {fc / 4.0, fc, fc * 4.0};
    std::printf("cutoff %.1f Hz; gains in dB          DC   fc/4     fc   4 fc\n", fc);
    for (const SResponseCase& c : kResponses) {
        SCOPED_TRACE(c.name);
        double measured[4];
        {
            SModelRig rig(t, c.routine, c.subMode, c.poles, ResonanceOne());
            rig.block.m_nCutoffStart = index;
            measured[0] = MeasureDcGain(rig.Renderer(), t.Rate(), amplitude);
        }
        for (int p = 0; p < 3; ++p) {
            SModelRig rig(t, c.routine, c.subMode, c.poles, ResonanceOne());
            rig.block.m_nCutoffStart = index;
            measured[p + 1] = MeasureSineGain(rig.Renderer(), probes[p], t.Rate(), amplitude);
        }
        std::printf("type %2d %-20s %6.2f %6.2f %6.2f %6.2f\n", c.type, c.name, Db(measured[0]), Db(measured[1]),
                    Db(measured[2]), Db(measured[3]));
        const double dc = std::abs(c.response(Cx(0.0, 0.0)));
        if (dc > 1e-3) {
            EXPECT_NEAR(Db(dc), Db(measured[0]), 0.05);
        } else {
            EXPECT_LT(std::abs(measured[0]), 1e-3);
        }
        for (int p = 0; p < 3; ++p) {
            const Cx s(0.0, std::tan(kPi * probes[p] / t.Rate()) / tc);
            const double expected = Db(std::abs(c.response(s)) * (c.asymmetric ? kAsymmetricSineGain : 1.0));
            if (expected < -100.0) {
                // The notch's null.
                EXPECT_LT(Db(measured[p + 1]), -40.0) << "probe " << probes[p];
            } else {
                EXPECT_NEAR(expected, Db(measured[p + 1]), 0.25) << "probe " << probes[p];
            }
        }
    }
}

// The power gain of a renderer for white noise in a band around hertz: the output's and the
// input's energy over 32 DFT bins of one Hann-windowed stretch, after a settling time.
double NoiseBandGain(const BlockRenderer& render, double hertz, double rate, float amplitude) {
    constexpr int kBlock = 64;
    constexpr size_t kSettle = 8192, kLength = 65536;
    std::vector<float> in(2 * kBlock), out(2 * kBlock), x, y;
    uint32_t seed = 777u;
    for (size_t start = 0; start < kSettle + kLength; start += kBlock) {
        for (int j = 0; j < kBlock; ++j) {
            seed = seed * 196314165u + 907633515u;
            in[2 * j] = in[2 * j + 1] = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
        }
        render(in.data(), out.data(), kBlock);
        if (start < kSettle) continue;
        for (int j = 0; j < kBlock; ++j) {
            x.push_back(in[2 * j]);
            y.push_back(out[2 * j]);
        }
    }
    const double centre = std::round(hertz * kLength / rate);
    double ex = 0.0, ey = 0.0;
    for (int bin = -16; bin < 16; ++bin) {
        const double w = 2.0 * kPi * (centre + bin) / static_cast<double>(kLength);
        Cx sx, sy;
        for (size_t k = 0; k < kLength; ++k) {
            const double hann = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(k) / kLength);
            const Cx turn = std::polar(hann, -w * static_cast<double>(k));
            sx += turn * static_cast<double>(x[k]);
            sy += turn * static_cast<double>(y[k]);
        }
        ex += std::norm(sx);
        ey += std::norm(sy);
    }
    return ey / ex;
}

// Below the cutoff the high-passes fall at 6 dB per octave per pole: 12 for the two-pole
// ladder and the two-pole MS20 filter, 24 for the four-pole ladder, measured from a noise
// response two and three octaves below a 2 kHz cutoff.
TEST_F(ZeroDelayModels, HighPassSlopesFromANoiseResponse) {
    const STables t = BuildTables(44100, 1);
    const int32_t index = CutoffIndexForHertz(2000.0);
    const double fc = t.ZdfHertz(index >> 8);
    const struct {
        const char* name;
        Routine routine;
        int poles;
        double slope;  // dB per octave
    } cases[] = {
        {"ladder HP 12 basic", CZeroDelayFilterModels::LadderBasic, 1, 12.0},
        {"ladder HP 12 normal", CZeroDelayFilterModels::LadderNormal, 1, 12.0},
        {"ladder HP 24 basic", CZeroDelayFilterModels::LadderBasic, 3, 24.0},
        {"ladder HP 24 normal", CZeroDelayFilterModels::LadderNormal, 3, 24.0},
        {"MS20 HP basic", CZeroDelayFilterModels::MS20HPBasic, 3, 12.0},
        {"MS20 HP normal", CZeroDelayFilterModels::MS20HPNormal, 3, 12.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double gains[2];
        for (int octave = 0; octave < 2; ++octave) {
            SModelRig rig(t, c.routine, 1, c.poles, ResonanceOne());
            rig.block.m_nCutoffStart = index;
            gains[octave] = NoiseBandGain(rig.Renderer(), fc / (4 << octave), t.Rate(), 0.1f);
        }
        EXPECT_NEAR(10.0 * std::log10(gains[0] / gains[1]), c.slope, 1.0);
    }
}

// The diode ladder opens to its cutoff like the other low-passes: at the top of the cutoff
// scale it passes everything up to 10 kHz within 3 dB at every rate and oversampling factor;
// lower down its -3 dB point sits where the two-pole low-passes have theirs; and at full
// resonance it oscillates at the cutoff.
TEST_F(ZeroDelayModels, DiodeLadderOpensToItsCutoffAndOscillatesOnIt) {
    const struct { int rate, factor; } rates[] = {{44100, 1}, {48000, 1}, {96000, 1}, {44100, 2}, {48000, 2}};
    for (const auto& r : rates) {
        SCOPED_TRACE(::testing::Message() << r.rate << " Hz x" << r.factor);
        const STables t = BuildTables(r.rate, r.factor);
        for (const double hz : {1000.0, 5000.0, 10000.0}) {
            SModelRig rig(t, CZeroDelayFilterModels::DiodeLadderBasic, 0, 3, ResonanceOne());
            rig.block.m_nCutoffStart = 8190 * 512;  // cutoff 1.0
            EXPECT_GT(Db(MeasureSineGain(rig.Renderer(), hz, t.Rate(), 0.01)), -3.0) << hz << " Hz";
        }
    }

    const STables t = BuildTables(44100, 1);
    for (const double cutoff : {300.0, 1000.0, 3000.0}) {
        SCOPED_TRACE(cutoff);
        const int32_t index = CutoffIndexForHertz(cutoff);
        const double fc = t.ZdfHertz(index >> 8);
        // The two-pole low-pass's -3 dB point: sqrt(sqrt(2) - 1) of the cutoff, in the warped scale.
        const double w3 = std::atan(std::sqrt(std::sqrt(2.0) - 1.0) * std::tan(kPi * fc / t.Rate())) * t.Rate() / kPi;
        for (const double f : {0.9 * w3, 1.1 * w3}) {
            SModelRig rig(t, CZeroDelayFilterModels::DiodeLadderBasic, 0, 3, ResonanceOne());
            rig.block.m_nCutoffStart = index;
            const double gain = Db(MeasureSineGain(rig.Renderer(), f, t.Rate(), 0.01));
            if (f < w3) {
                EXPECT_GT(gain, -3.0) << f;
            } else {
                EXPECT_LT(gain, -3.0) << f;
            }
        }

        // Full resonance, kicked once: the pitch from the rising zero crossings of the last 0.5 s.
        SModelRig rig(t, CZeroDelayFilterModels::DiodeLadderBasic, 0, 3, ResonanceOne());
        rig.block.m_nCutoffStart = index;
        rig.block.m_fResonance = 1.0f;
        std::vector<float> in(128, 0.0f), out(128), left;
        for (int b = 0; b < 44100 / 64; ++b) {
            in[0] = in[1] = b == 0 ? 0.5f : 0.0f;
            rig.Render(in.data(), out.data(), 64);
            for (int j = 0; j < 64; ++j) left.push_back(out[2 * j]);
        }
        double first = -1.0, last = -1.0;
        int crossings = 0;
        for (size_t k = left.size() / 2; k < left.size(); ++k) {
            if (left[k - 1] < 0.0f && left[k] >= 0.0f) {
                const double at = static_cast<double>(k - 1) + left[k - 1] / (left[k - 1] - left[k]);
                if (first < 0.0) first = at;
                last = at;
                ++crossings;
            }
        }
        ASSERT_GT(crossings, 10);
        const double pitch = (crossings - 1) * t.Rate() / (last - first);
        EXPECT_NEAR(1200.0 * std::log2(pitch / fc), 0.0, 10.0) << pitch << " Hz";
    }
}

// The ladder's DC level: the output's (k + 1) factor undoes the feedback loss, the module's
// gain target falls by (5 r + 1), and the compensation switch raises the low-pass taps by the
// same factor, so the level stays at the gain. The diode ladder falls as 1 / (18 r + 1)
// without compensation (its gain target is divided by (R + 1) / t). Resonances stay below
// self-oscillation, at a cutoff where the resonance factors are 1.
TEST_F(ZeroDelayModels, ResonanceLevelsWithAndWithoutCompensation) {
    const STables t = BuildTables(44100, 1);
    const int32_t index = CutoffIndexForHertz(300.0);
    struct SLevelCase {
        const char* name;
        Routine routine;
        int poles;
        float perResonance;  // R = perResonance x r
        float resonances[4];
    };
    const SLevelCase cases[] = {
        {"ladder LP2 basic", CZeroDelayFilterModels::LadderBasic, 1, 5.0f, {0.0f, 0.2f, 0.4f, 0.6f}},
        {"ladder LP4 basic", CZeroDelayFilterModels::LadderBasic, 3, 5.0f, {0.0f, 0.2f, 0.4f, 0.6f}},
        {"ladder LP4 normal", CZeroDelayFilterModels::LadderNormal, 3, 5.0f, {0.0f, 0.2f, 0.4f, 0.6f}},
        {"diode ladder", CZeroDelayFilterModels::DiodeLadderBasic, 3, 18.0f, {0.0f, 0.1f, 0.2f, 0.3f}},
    };
    for (const SLevelCase& c : cases) {
        for (const bool compensation : {false, true}) {
            for (const float r : c.resonances) {
                SCOPED_TRACE(::testing::Message() << c.name << " r " << r << " compensation " << compensation);
                SModelRig rig(t, c.routine, 0, c.poles, ResonanceOne());
                rig.block.m_nCutoffStart = index;
                rig.block.m_fResonance = r;
                rig.block.m_bCompensation = compensation;
                const float R = c.perResonance * r;
                const bool diode = c.routine == CZeroDelayFilterModels::DiodeLadderBasic;
                // The module's ramp target: gain / (R + 1), or gain / ((R + 1) / t) for the diode.
                rig.block.m_fGainStart = diode && compensation ? 1.0f : 1.0f / (R + 1.0f);
                const double dc = MeasureDcGain(rig.Renderer(), t.Rate(), 0.01, 64, 1.5);
                const double expected = compensation ? 1.0 : 1.0 / (R + 1.0);
                EXPECT_NEAR(expected, dc, 0.01 * expected);
            }
        }
    }
}

// Every routine's add variant adds exactly what the write variant writes.
TEST_F(ZeroDelayModels, AddVariantAddsTheWrittenBlock) {
    const STables t = BuildTables(48000, 1);
    const Routine routines[] = {CZeroDelayFilterModels::LadderBasic,         CZeroDelayFilterModels::LadderNormal,
                                CZeroDelayFilterModels::DiodeLadderBasic,    CZeroDelayFilterModels::StateVariableBasic,
                                CZeroDelayFilterModels::StateVariableNormal, CZeroDelayFilterModels::MS20LPBasic,
                                CZeroDelayFilterModels::MS20LPNormal,        CZeroDelayFilterModels::MS20HPBasic,
                                CZeroDelayFilterModels::MS20HPNormal};
    std::vector<float> in(128);
    for (int j = 0; j < 128; ++j) {
        in[j] = 0.7f * std::sin(0.37f * static_cast<float>(j)) + (j % 2 == 0 ? 0.2f : -0.3f);
    }
    for (const Routine r : routines) {
        SModelRig write(t, r, 1, 3, ResonanceOne());
        SModelRig add(t, r, 1, 3, ResonanceOne());
        for (SModelRig* rig : {&write, &add}) {
            rig->block.m_nCutoffStart = CutoffIndexForHertz(2000.0);
            rig->block.m_fResonance = 0.8f;
            rig->block.m_fSaturation = 0.5f;
            rig->block.m_fGainStart = 0.5f;
            rig->block.m_fGainStep = 0.01f;
        }
        std::vector<float> written(128, 5.0f), added(128);
        for (int j = 0; j < 128; ++j) {
            added[j] = 0.25f * static_cast<float>(j);
        }
        write.Render(in.data(), written.data(), 64);
        add.Render(in.data(), added.data(), 64, true);
        for (int j = 0; j < 128; ++j) {
            ASSERT_FLOAT_EQ(0.25f * static_cast<float>(j) + written[j], added[j]) << j;
        }
    }
}

// Left and right keep their own states: a signal on the left leaves the right output at the
// level of the anti-denormal noise.
TEST_F(ZeroDelayModels, ChannelsAreIndependent) {
    const STables t = BuildTables(44100, 1);
    const Routine routines[] = {CZeroDelayFilterModels::MS20HPBasic, CZeroDelayFilterModels::MS20HPNormal,
                                CZeroDelayFilterModels::LadderNormal, CZeroDelayFilterModels::DiodeLadderBasic,
                                CZeroDelayFilterModels::StateVariableNormal};
    for (const Routine r : routines) {
        SModelRig rig(t, r, 1, 3, ResonanceOne());
        rig.block.m_nCutoffStart = CutoffIndexForHertz(800.0);
        // Below self-oscillation, which the noise alone would start.
        rig.block.m_fResonance = 0.3f;
        std::vector<float> in(128, 0.0f), out(128);
        double left = 0.0;
        for (int b = 0; b < 50; ++b) {
            for (int j = 0; j < 64; ++j) {
                in[2 * j] = std::sin(0.05f * static_cast<float>(b * 64 + j));
            }
            rig.Render(in.data(), out.data(), 64);
            for (int j = 0; j < 64; ++j) {
                left = std::max(left, static_cast<double>(std::fabs(out[2 * j])));
                ASSERT_LT(std::fabs(out[2 * j + 1]), 1e-15f);
            }
        }
        EXPECT_GT(left, 0.1);
    }
}

// All thirteen types at both qualities, at every rate and oversampling factor the channel
// allows, over the whole cutoff scale (fixed at its ends and swept across it each block) and
// resonance, saturation and drive at their ends: loud input, then silence. Nothing may turn
// NaN or grow without bound.
struct SConfig {
    const char* name;
    Routine routine;
    int subMode;
    int poles;
    int tt303;  // 0 SVF/MS20 table, 1 ladder, 2 diode ladder
};

const SConfig kConfigs[] = {
    {"ladder 0 basic", CZeroDelayFilterModels::LadderBasic, 0, 1, 1},
    {"ladder 1 basic", CZeroDelayFilterModels::LadderBasic, 0, 3, 1},
    {"ladder 2 basic", CZeroDelayFilterModels::LadderBasic, 1, 1, 1},
    {"ladder 3 basic", CZeroDelayFilterModels::LadderBasic, 1, 3, 1},
    {"ladder 4 basic", CZeroDelayFilterModels::LadderBasic, 2, 3, 1},
    {"ladder 5 basic", CZeroDelayFilterModels::LadderBasic, 3, 3, 1},
    {"ladder 0 normal", CZeroDelayFilterModels::LadderNormal, 0, 1, 1},
    {"ladder 1 normal", CZeroDelayFilterModels::LadderNormal, 0, 3, 1},
    {"ladder 2 normal", CZeroDelayFilterModels::LadderNormal, 1, 1, 1},
    {"ladder 3 normal", CZeroDelayFilterModels::LadderNormal, 1, 3, 1},
    {"ladder 4 normal", CZeroDelayFilterModels::LadderNormal, 2, 1, 1},
    {"ladder 5 normal", CZeroDelayFilterModels::LadderNormal, 3, 1, 1},
    {"diode ladder", CZeroDelayFilterModels::DiodeLadderBasic, 0, 3, 2},
    {"SVF 0 basic", CZeroDelayFilterModels::StateVariableBasic, 0, 3, 0},
    {"SVF 1 basic", CZeroDelayFilterModels::StateVariableBasic, 1, 3, 0},
    {"SVF 2 basic", CZeroDelayFilterModels::StateVariableBasic, 2, 3, 0},
    {"SVF 3 basic", CZeroDelayFilterModels::StateVariableBasic, 3, 3, 0},
    {"SVF 0 normal", CZeroDelayFilterModels::StateVariableNormal, 0, 3, 0},
    {"SVF 1 normal", CZeroDelayFilterModels::StateVariableNormal, 1, 3, 0},
    {"SVF 2 normal", CZeroDelayFilterModels::StateVariableNormal, 2, 3, 0},
    {"SVF 3 normal", CZeroDelayFilterModels::StateVariableNormal, 3, 3, 0},
    {"MS20 LP basic", CZeroDelayFilterModels::MS20LPBasic, 0, 3, 0},
    {"MS20 LP normal", CZeroDelayFilterModels::MS20LPNormal, 0, 3, 0},
    {"MS20 HP basic", CZeroDelayFilterModels::MS20HPBasic, 1, 3, 0},
    {"MS20 HP normal", CZeroDelayFilterModels::MS20HPNormal, 1, 3, 0},
};

const float* TT303Table(int kind) {
    switch (kind) {
        case 1: return CSynthTables::ResonanceScalingTableTT303_Ladder.Get();
        case 2: return CSynthTables::ResonanceScalingTableTT303_DiodeLadder.Get();
        default: return CSynthTables::ResonanceScalingTableTT303_SVF.Get();
    }
}

bool IsSubnormal(float v) { return std::fpclassify(v) == FP_SUBNORMAL; }

TEST_F(ZeroDelayModels, StableAtEveryCutoffResonanceRateAndFactor) {
    const int rates[4] = {44100, 48000, 88200, 96000};
    constexpr int32_t kTop = 8190 * 512;
    constexpr int kBlock = 64;
    std::vector<float> in(2 * kBlock), out(2 * kBlock);
    uint32_t seed = 1;
    long runs = 0;
    for (const int rate : rates) {
        for (int factor = 1; factor <= (rate > 48000 ? 2 : 4); ++factor) {
            const STables t = BuildTables(rate, factor);
            for (const SConfig& c : kConfigs) {
                for (int mode = 0; mode < 3; ++mode) {
                    for (const float resonance : {0.0f, 0.75f, 1.0f}) {
                        for (const float saturation : {0.0f, 1.0f}) {
                            for (const float drive : {1.0f, 100.0f}) {
                                const bool tt303 = (runs % 2) == 1;
                                SModelRig rig(t, c.routine, c.subMode, c.poles,
                                              tt303 ? TT303Table(c.tt303) : ResonanceOne());
                                rig.block.m_bCompensation = (runs % 3) == 0;
                                rig.block.m_nCutoffStart = mode == 1 ? kTop : 0;
                                rig.sweep = mode == 2;
                                rig.cutoffEnd = kTop;
                                rig.block.m_fResonance = resonance;
                                rig.block.m_fSaturation = saturation;
                                rig.block.m_fDrive = drive;
                                rig.block.m_fGainStart = 2.0f;
                                ++runs;
                                for (int b = 0; b < 48; ++b) {
                                    for (int j = 0; j < 2 * kBlock; ++j) {
                                        seed = seed * 196314165u + 907633515u;
                                        const float noise = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
                                        in[j] = b < 24 ? (b % 8 < 4 ? noise : (j / 40 % 2 == 0 ? 1.0f : -1.0f)) : 0.0f;
                                    }
                                    rig.Render(in.data(), out.data(), kBlock);
                                    for (int j = 0; j < 2 * kBlock; ++j) {
                                        ASSERT_TRUE(std::isfinite(out[j]) && std::fabs(out[j]) < 1e5f)
                                            << c.name << " rate " << rate << " x" << factor << " mode " << mode << " r "
                                            << resonance << " S " << saturation << " drive " << drive << " block " << b
                                            << ": " << out[j];
                                    }
                                }
                                for (int s = 0; s < 4; ++s) {
                                    ASSERT_TRUE(std::fabs(rig.left[s]) < 1e4f && std::fabs(rig.right[s]) < 1e4f)
                                        << c.name << " rate " << rate << " x" << factor << " mode " << mode;
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(25L * 12 * 36, runs);
}

// After loud input, long silence leaves every state and output sample a normal number: the
// models add the anti-denormal noise to their input. Without that noise the same fixture
// decays into denormal numbers.
TEST_F(ZeroDelayModels, SilenceLeavesNoDenormals) {
    const STables t = BuildTables(44100, 1);
    constexpr int kBlock = 64;
    const int blocks = 3 * 44100 / kBlock;
    auto run = [&](const SConfig& c, int32_t index, bool withNoise) {
        SModelRig rig(t, c.routine, c.subMode, c.poles, ResonanceOne());
        if (!withNoise) {
            rig.noise.assign(rig.noise.size(), 0.0f);
        }
        rig.block.m_nCutoffStart = index;
        std::vector<float> in(2 * kBlock), out(2 * kBlock);
        int subnormals = 0;
        for (int b = 0; b < blocks; ++b) {
            for (int j = 0; j < 2 * kBlock; ++j) {
                in[j] = b < 4 ? (j % 5 == 0 ? 1.0f : -0.25f) : 0.0f;
            }
            rig.Render(in.data(), out.data(), kBlock);
            for (int j = 0; j < 2 * kBlock; ++j) {
                subnormals += IsSubnormal(out[j]) ? 1 : 0;
            }
            for (int s = 0; s < 4; ++s) {
                subnormals += IsSubnormal(rig.left[s]) || IsSubnormal(rig.right[s]) ? 1 : 0;
            }
        }
        return subnormals;
    };
    for (const SConfig& c : kConfigs) {
        for (const int32_t index : {0, 4095 * 512}) {
            EXPECT_EQ(0, run(c, index, true)) << c.name << " index " << index;
        }
    }
    EXPECT_GT(run(kConfigs[1], 0, false), 0);
}

// The channel's table positions absorb the oversampling factor: the bottom, middle and top of
// the cutoff scale (12.3 Hz x 2^(index / 768 / 512)) land on the same frequency at every
// factor; only the engine's cap of the tables at 16 kHz of the engine rate limits the top
// without oversampling. Factor 3 moves the tables by 19 semitones for 19.02.
TEST_F(ZeroDelayModels, CutoffScaleIsTheSameAtEveryFactor) {
    for (const int rate : {44100, 48000, 88200, 96000}) {
        for (int factor = 1; factor <= (rate > 48000 ? 2 : 4); ++factor) {
            const STables t = BuildTables(rate, factor);
            for (const int32_t index : {0, 4095 * 512, 8190 * 512}) {
                const int i = index >> 8;
                const double nominal = kFmin * std::pow(2.0, i / 1536.0);
                const double expected = std::min(nominal, 16000.0 * factor);
                EXPECT_NEAR(expected, t.ZdfHertz(i), expected * (factor == 3 ? 2.5e-3 : 2e-4))
                    << rate << " x" << factor << " index " << index;
            }
            // The resonance factor and the diode stage factors are read at the same positions:
            // 1 at the bottom, and stage factors of the same tangent.
            EXPECT_EQ(1.0f, t.zdfResonance[0]);
            const double tan = t.zdfTangent[8190];
            EXPECT_NEAR(1.0 / (1.0 + tan), t.zdfTangent2[8190], 1e-6);
        }
    }
}

}  // namespace
