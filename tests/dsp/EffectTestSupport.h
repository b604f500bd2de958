// Signals, runs, table lookups and the DSP tables at the host rate for the effect tests; nothing here needs a channel or an engine.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "dsp/common/SimdForms.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CEffect.h"

namespace effecttest {

constexpr int kHostRate = 44100;
constexpr int kBlock = 64;

// The process-wide tables, with the rate-dependent sets for kHostRate and the default filter
// settings.
inline void BuildTablesForHostRate() {
    CSynthTables::InitializeStaticTables();
    CSynthTables::CalculateEnvelopeDurations(kHostRate, 1.0f, 11000.0f);
    CSynthTables::CalculateFilterTables(kHostRate, 20000.0f, 0.5f, 200.0f, 32);
}

// Stereo signal of a fixed length.
struct SStereo {
    std::vector<float> left, right;
    explicit SStereo(size_t n = 0, float value = 0.0f) : left(n, value), right(n, value) {}
    size_t size() const { return left.size(); }
};

inline SStereo Sine(size_t n, double hertz, double amplitude, double rate) {
    SStereo s(n);
    for (size_t k = 0; k < n; ++k) {
        const double v = amplitude * std::sin(2.0 * M_PI * hertz * static_cast<double>(k) / rate);
        s.left[k] = static_cast<float>(v);
        s.right[k] = static_cast<float>(0.5 * v);
    }
    return s;
}

// Repeatable noise in -amplitude..amplitude.
inline SStereo Noise(size_t n, float amplitude, uint32_t seed = 12345u) {
    SStereo s(n);
    for (size_t k = 0; k < n; ++k) {
        seed = seed * 196314165u + 907633515u;
        s.left[k] = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
        seed = seed * 196314165u + 907633515u;
        s.right[k] = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    return s;
}

// Runs the whole signal through the effect in blocks of block frames (the input is copied per
// block, so an effect that uses its inputs as scratch leaves the signal alone).
inline SStereo RunEffect(CEffect& effect, const SStereo& in, int block = kBlock) {
    SStereo out(in.size(), 99.0f);
    std::vector<float> inL(static_cast<size_t>(block)), inR(static_cast<size_t>(block));
    for (size_t start = 0; start + static_cast<size_t>(block) <= in.size(); start += static_cast<size_t>(block)) {
        std::copy_n(in.left.begin() + static_cast<std::ptrdiff_t>(start), block, inL.begin());
        std::copy_n(in.right.begin() + static_cast<std::ptrdiff_t>(start), block, inR.begin());
        effect.ProcessStereo(inL.data(), inR.data(), out.left.data() + start, out.right.data() + start, block);
    }
    return out;
}

// Peak magnitude of one side from frame start on.
inline float Peak(const std::vector<float>& v, size_t start = 0) {
    float p = 0.0f;
    for (size_t k = start; k < v.size(); ++k) p = std::max(p, std::fabs(v[k]));
    return p;
}

// The signal through two effects that must give the same bits (one in a vector form, the other in
// the SSE2 base), in blocks of kBlock frames and of 60 (four frames over a group of eight); the
// first must sound.
inline void ExpectTheSameBits(CEffect& wide, eSimdForm form, CEffect& base, const SStereo& in) {
    for (const int block : {kBlock, 60}) {
        SStereo a, b;
        {
            const simdforms::CScopedForm inForce(form);
            a = RunEffect(wide, in, block);
        }
        {
            const simdforms::CScopedForm inForce(eSimdForm::kSse2);
            b = RunEffect(base, in, block);
        }
        EXPECT_GT(Peak(a.left), 0.1f);
        for (size_t k = 0; k < in.size(); ++k) {
            ASSERT_EQ(a.left[k], b.left[k]) << "block " << block << ", frame " << k;
            ASSERT_EQ(a.right[k], b.right[k]) << "block " << block << ", frame " << k;
        }
    }
}

// The signal through two copies of an effect, in blocks of the lengths given (taken in turn), one
// by its ProcessStereo and one by its frame-by-frame ProcessStereoReference, whose outputs must
// have the same bits; beforeBlock(b) runs before block b on both. A NaN must meet a NaN: where two
// NaNs of different signs meet in a sum, which one comes out is the compiler's choice of operand
// order, in either form.
template <class Effect>
void ExpectTheReferenceBits(Effect& lanes, Effect& reference, const SStereo& in, const std::vector<int>& blocks,
                            const std::function<void(int)>& beforeBlock = nullptr) {
    size_t start = 0;
    for (int b = 0; start < in.size(); ++b) {
        const size_t n =
            std::min(in.size() - start, static_cast<size_t>(blocks[static_cast<size_t>(b) % blocks.size()]));
        if (beforeBlock) beforeBlock(b);
        std::vector<float> inputs[2][2];
        std::vector<float> outputs[2][2];
        for (int form = 0; form < 2; ++form) {
            inputs[form][0].assign(in.left.begin() + static_cast<std::ptrdiff_t>(start),
                                   in.left.begin() + static_cast<std::ptrdiff_t>(start + n));
            inputs[form][1].assign(in.right.begin() + static_cast<std::ptrdiff_t>(start),
                                   in.right.begin() + static_cast<std::ptrdiff_t>(start + n));
            outputs[form][0].assign(n, 99.0f);
            outputs[form][1].assign(n, 99.0f);
        }
        lanes.ProcessStereo(inputs[0][0].data(), inputs[0][1].data(), outputs[0][0].data(), outputs[0][1].data(),
                            static_cast<int>(n));
        reference.ProcessStereoReference(inputs[1][0].data(), inputs[1][1].data(), outputs[1][0].data(),
                                         outputs[1][1].data(), static_cast<int>(n));
        for (size_t k = 0; k < n; ++k) {
            for (int side = 0; side < 2; ++side) {
                if (std::isnan(outputs[0][side][k]) && std::isnan(outputs[1][side][k])) continue;
                ASSERT_EQ(std::bit_cast<uint32_t>(outputs[0][side][k]), std::bit_cast<uint32_t>(outputs[1][side][k]))
                    << "block " << b << " of " << n << " frames, frame " << start + k << ", side " << side << ": "
                    << outputs[0][side][k] << " against " << outputs[1][side][k];
            }
        }
        start += n;
    }
}

// Signals for ExpectTheReferenceBits: noise past full scale, silence, denormals and signed zeros,
// huge and infinite values, NaN; each case starts from fresh effects.
inline std::vector<std::pair<const char*, SStereo>> ReferenceSignals() {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kMax = std::numeric_limits<float>::max();
    const float special[] = {1e-40f, -3e-39f, 0.0f, -0.0f, 1.4e-45f, -1e-38f};
    const float extreme[] = {1e30f, -1e30f, kMax, -kMax, kInf, -kInf, 1e-30f, 2.0f};
    std::vector<std::pair<const char*, SStereo>> signals;
    signals.emplace_back("noise", Noise(3000, 1.5f));
    SStereo gaps = Noise(3000, 0.4f, 777u);
    for (size_t k = 0; k < 700; ++k) gaps.left[k] = gaps.right[k] = 0.0f;
    for (size_t k = 1500; k < 2300; ++k) gaps.left[k] = gaps.right[k] = 0.0f;
    signals.emplace_back("silence between noise", gaps);
    SStereo tiny(3000);
    for (size_t k = 0; k < tiny.size(); ++k) {
        tiny.left[k] = special[k % 6];
        tiny.right[k] = special[(k * 5 + 1) % 6];
    }
    signals.emplace_back("denormals and signed zeros", tiny);
    SStereo huge = Noise(3000, 0.8f, 99u);
    for (size_t k = 0; k < huge.size(); k += 37) {
        huge.left[k] = extreme[(k / 37) % 8];
        huge.right[k + 5 < huge.size() ? k + 5 : k] = extreme[(k / 37 + 3) % 8];
    }
    signals.emplace_back("huge and infinite values", huge);
    SStereo nan = Noise(3000, 0.8f, 4242u);
    nan.left[1234] = std::numeric_limits<float>::quiet_NaN();
    nan.right[2345] = -std::numeric_limits<float>::quiet_NaN();
    signals.emplace_back("NaN", nan);
    return signals;
}

inline bool AllFinite(const SStereo& s) {
    for (size_t k = 0; k < s.size(); ++k) {
        if (!std::isfinite(s.left[k]) || !std::isfinite(s.right[k])) return false;
    }
    return true;
}

// The 14-bit value whose lookup in a value table with slopes comes closest to target.
inline int32_t ValueFor(const float* table, float target) {
    int32_t best = 0;
    float bestError = 1e30f;
    for (int32_t v = 0; v <= 16256; ++v) {
        const float x = table[v >> 7] + static_cast<float>(v & 127) * table[128 + (v >> 7)];
        if (std::fabs(x - target) < bestError) {
            bestError = std::fabs(x - target);
            best = v;
        }
    }
    return best;
}

}  // namespace effecttest
