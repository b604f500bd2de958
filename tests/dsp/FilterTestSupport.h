// Shared measuring tools of the filter tests: tables positioned for a rate and factor, anti-denormal noise, sine and DC gains.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/SZeroDelayFilterBlock.h"

namespace filtertest {

constexpr double kPi = 3.14159265358979323846;
// Lowest frequency of the cutoff scale (index 0): 20000 / 2^(128 / 12) hertz.
constexpr double kFmin = 20000.0 / 1625.4986772154357;

// The engine tables at one engine rate, positioned the way a channel positions them for its
// oversampling factor.
struct STables {
    int rate = 44100;
    int factor = 1;
    const float* zdfTangent = nullptr;
    const float* zdfTangent2 = nullptr;
    const float* zdfG2 = nullptr;
    const float* zdfG3 = nullptr;
    const float* zdfG4 = nullptr;
    const float* zdfResonance = nullptr;
    float* tangent = nullptr;

    // The effective rate of the filter (engine rate x factor).
    double Rate() const { return static_cast<double>(rate) * factor; }
    // The cutoff frequency in hertz that the zero-delay tangent at table position i stands for.
    double ZdfHertz(int i) const { return std::atan(static_cast<double>(zdfTangent[i])) * Rate() / kPi; }
};

inline STables BuildTables(int rate, int factor) {
    CSynthTables::InitializeStaticTables();
    CSynthTables::CalculateFilterTables(rate, 20000.0f, 0.5f, 200.0f, 32);
    static const int kC[5] = {0, 0, 12, 19, 24};
    static const int kD[5] = {0, 0, 9, 16, 21};
    STables t;
    t.rate = rate;
    t.factor = factor;
    const int zdf = 3072 - 128 * kC[factor];
    t.zdfTangent = CSynthTables::ZDFTangentTable.Get() + zdf;
    t.zdfTangent2 = CSynthTables::ZDFTangentTable2.Get() + zdf;
    t.zdfG2 = CSynthTables::ZDFTangentTableG2.Get() + zdf;
    t.zdfG3 = CSynthTables::ZDFTangentTableG3.Get() + zdf;
    t.zdfG4 = CSynthTables::ZDFTangentTableG4.Get() + zdf;
    t.zdfResonance = CSynthTables::ZDFResonanceScalingTable.Get() + 3456 - 128 * kD[factor];
    t.tangent = CSynthTables::TangentTable.Get() + 1536 - 64 * kC[factor];
    return t;
}

// Tiny positive values of the kind the channel's anti-denormal buffer holds (2^-67 to 2^-66).
inline std::vector<float> DenormalNoise(int count, uint32_t seed = 12345u) {
    std::vector<float> v(static_cast<size_t>(count));
    uint32_t x = seed;
    for (float& f : v) {
        x = x * 1234567u + 890123u;
        const uint32_t bits = (x & 0x7F0000u) | 0x1E000000u;
        std::memcpy(&f, &bits, sizeof f);
    }
    return v;
}

// Cutoff index (0 to 4193280) whose zero-delay table position lies nearest to hertz.
inline int32_t CutoffIndexForHertz(double hertz) {
    const double position = 1536.0 * std::log2(hertz / kFmin);
    return static_cast<int32_t>(std::lround(position)) << 8;
}

// A mono signal renderer: (input block, output block, frames) for interleaved stereo blocks
// that carry the same signal on both sides.
using BlockRenderer = std::function<void(const float* in, float* out, int frames)>;

// The amplitude gain of a renderer for a sine of the frequency after a settling time, measured
// on the left output by correlation over whole periods.
inline double MeasureSineGain(const BlockRenderer& render, double hertz, double rate, double amplitude, int block = 64,
                              double settleSeconds = 0.25) {
    const int settle = static_cast<int>(settleSeconds * rate) / block * block;
    const int periods = std::max(20, static_cast<int>(0.25 * hertz));
    const int measure = (static_cast<int>(std::lround(periods * rate / hertz)) / block + 1) * block;
    std::vector<float> in(2 * block), out(2 * block);
    double sc = 0.0, cc = 0.0;
    const double w = 2.0 * kPi * hertz / rate;
    long n = 0;
    const int total = settle + measure;
    for (int start = 0; start < total; start += block) {
        for (int j = 0; j < block; ++j) {
            const float v = static_cast<float>(amplitude * std::sin(w * static_cast<double>(n + j)));
            in[2 * j] = v;
            in[2 * j + 1] = v;
        }
        render(in.data(), out.data(), block);
        if (start >= settle) {
            for (int j = 0; j < block; ++j) {
                sc += out[2 * j] * std::sin(w * static_cast<double>(n + j));
                cc += out[2 * j] * std::cos(w * static_cast<double>(n + j));
            }
        }
        n += block;
    }
    return 2.0 * std::sqrt(sc * sc + cc * cc) / measure / amplitude;
}

// The gain for a constant input after a settling time (the mean of the last block).
inline double MeasureDcGain(const BlockRenderer& render, double rate, double amplitude, int block = 64,
                            double settleSeconds = 0.5) {
    const int blocks = static_cast<int>(settleSeconds * rate) / block;
    std::vector<float> in(2 * block, static_cast<float>(amplitude)), out(2 * block);
    for (int b = 0; b < blocks; ++b) {
        render(in.data(), out.data(), block);
    }
    double sum = 0.0;
    for (int j = 0; j < block; ++j) {
        sum += out[2 * j];
    }
    return sum / block / amplitude;
}

inline double Db(double gain) { return 20.0 * std::log10(std::max(gain, 1e-12)); }

// Points a zero-delay block at the positioned tables, the resonance table given and the engine's
// tanh tables.
inline void UseTables(SZeroDelayFilterBlock& block, const STables& t, const float* resonanceTable) {
    block.m_pTangent = t.zdfTangent;
    block.m_pTangent2 = t.zdfTangent2;
    block.m_pTangentG2 = t.zdfG2;
    block.m_pTangentG3 = t.zdfG3;
    block.m_pTangentG4 = t.zdfG4;
    block.m_pResonanceScaling = t.zdfResonance;
    block.m_pResonanceTable = resonanceTable;
    block.m_pTanH = CSynthTables::TanHTable;
    block.m_pTanHAsym = CSynthTables::TanHTableAsym;
}

}  // namespace filtertest
