// The state-variable, diode-ladder and MS20 models' frames and their side-by-side group routines, written once over the lane type (F4 and, in files built for AVX and AVX-512, F8, F8x2 and F16) and the way the tables are read (TableLoads, TableGathers); the forms' routines by model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>

#include "dsp/common/LadderPrologue.h"
#include "dsp/common/Simd.h"
#include "dsp/filters_effects/CZeroDelayFilterModels.h"
#include "dsp/filters_effects/FilterGroupForms.h"
#include "dsp/filters_effects/LadderLanes.h"

// Internal linkage, as the ladder's lanes: each file instantiates these with its own instruction
// set. Every routine repeats its scalar model's operations in the same order, lane by lane, so
// that a block gives the bits it gives alone.
namespace {

// Lanes beyond count repeat block 0, writing what it writes where it writes; their states are
// dropped.
template <typename V>
struct SModelLanes {
    static constexpr int W = V::kLanes;
    using Moves = SLaneMoves<V>;
    const SZeroDelayFilterBlock* b[W];
    bool adds[W];
    const float* inputs[W];
    const float* noises[W];
    int count;
    // Whether each lane of the vector's high half reads the input of the same lane of its low
    // half (a voice's two filters side by side): then each input is loaded once, into both.
    bool sharedInputs = false;

    SModelLanes(const SZeroDelayFilterBlock* const* blocks, const bool* add, int n) : count(n) {
        for (int l = 0; l < W; ++l) {
            b[l] = blocks[l < count ? l : 0];
            adds[l] = add[l < count ? l : 0];
            inputs[l] = b[l]->m_pInput;
            noises[l] = b[l]->m_pDenormalNoise;
        }
        if constexpr (SLaneHalves<V>::kHas) {
            sharedInputs = true;
            for (int l = 0; l < W / 2; ++l) sharedInputs = sharedInputs && inputs[W / 2 + l] == inputs[l];
        }
    }
    // The inputs of frames offset / 2 and the next, as Moves::LoadRows gives them.
    [[gnu::always_inline]] void LoadInputs(int offset, V (&x)[4]) const {
        if constexpr (SLaneHalves<V>::kHas) {
            if (sharedInputs) {
                typename SLaneHalves<V>::Half half[4];
                SLaneHalves<V>::Moves::LoadRows(inputs, offset, half);
                for (int k = 0; k < 4; ++k) x[k] = V(half[k], half[k]);
                return;
            }
        }
        Moves::LoadRows(inputs, offset, x);
    }
    // Every lane's setup begin(block), seen by each(setup, lane), and each of its settings
    // fields[k] as one vector of its lanes, out[k]: the settings go from each setup straight to
    // their rows, the setups never to memory whole.
    template <typename Setup, size_t N, typename Begin, typename EachSetup>
    [[gnu::always_inline]] void Settings(Begin begin, float Setup::*const (&fields)[N], V (&out)[N],
                                         EachSetup each) const {
        float rows[N][W];
        for (int l = 0; l < W; ++l) {
            const Setup su = begin(*b[l]);
            each(su, l);
            for (size_t k = 0; k < N; ++k) rows[k][l] = su.*fields[k];
        }
        for (size_t k = 0; k < N; ++k) out[k] = V::Lanes(rows[k]);
    }
    template <typename F>
    V Each(F f) const {
        float x[W];
        for (int l = 0; l < W; ++l) x[l] = f(*b[l], l);
        return V::Lanes(x);
    }
    // Both channels' four states, a vector for each.
    void LoadStates(V (&left)[4], V (&right)[4]) const {
        const float* rows[W];
        for (int l = 0; l < W; ++l) rows[l] = b[l]->m_pStateLeft;
        Moves::LoadRows(rows, 0, left);
        for (int l = 0; l < W; ++l) rows[l] = b[l]->m_pStateRight;
        Moves::LoadRows(rows, 0, right);
    }
    // The first used states of each real block back.
    void StoreStates(const V (&left)[4], const V (&right)[4], int count, int used) const {
        float states[W][4];
        float* rows[W];
        for (int l = 0; l < W; ++l) rows[l] = states[l];
        for (int side = 0; side < 2; ++side) {
            Moves::StoreRows(rows, 0, side == 0 ? left : right);
            for (int l = 0; l < count; ++l) {
                float* state = side == 0 ? b[l]->m_pStateLeft : b[l]->m_pStateRight;
                for (int s = 0; s < used; ++s) state[s] = states[l][s];
            }
        }
    }
    // The frames of a model whose coefficients change every frame: coefficients() gives the
    // next frame's (once, where no lane's cutoff moves), frame(side, x, z, c) filters one
    // channel's frame of driven input x and noise z; the output is the frame's gain times it.
    template <typename Coefficients, typename Frame>
    [[gnu::always_inline]] void RunFrames(V gain, V gainStep, V d, Coefficients coefficients, Frame frame) const {
        if (HoldsCutoff(b, W)) {
            // Handed out by reference: a copy of them every frame would go through memory.
            const auto c = coefficients();
            RunFramesWith(
                gain, gainStep, d, [&c]() -> const auto& { return c; }, frame);
        } else {
            RunFramesWith(gain, gainStep, d, coefficients, frame);
        }
    }
    template <typename Coefficients, typename Frame>
    [[gnu::always_inline]] void RunFramesWith(V gain, V gainStep, V d, Coefficients coefficients, Frame frame) const {
        const SLaneOutputs<V> writes(b, adds, count);
        const int frames = b[0]->m_nFrames;
        for (int j = 0; j < frames; j += 2) {
            V x[4], z[4], out[4];
            LoadInputs(2 * j, x);
            Moves::LoadRows(noises, 2 * j, z);
            // Both frames written out: kept as a loop, the pair's frames index their inputs and
            // outputs through memory.
#pragma GCC unroll 2
            for (int h = 0; h < 4; h += 2) {
                const auto& c = coefficients();
                out[h] = gain * frame(0, x[h] * d + z[h], z[h], c);
                out[h + 1] = gain * frame(1, x[h + 1] * d + z[h + 1], z[h + 1], c);
                gain += gainStep;
            }
            writes.Write(2 * j, out);
        }
    }
    // Whether every block reads the same engine tables as block 0 (the lanes read block 0's).
    bool SharesEngineTables() const {
        for (int l = 1; l < W; ++l)
            if (b[l]->m_pTanH != b[0]->m_pTanH || b[l]->m_pTanHAsym != b[0]->m_pTanHAsym) return false;
        return true;
    }
};

// A block filtered alone runs its left and right side by side in a vector's first two lanes,
// each lane repeating the scalar operations: they share every coefficient, so each frame's steps
// are taken once for both. The other two lanes repeat them (so hold nothing the block would not).

// A frame's left and right from where the block interleaves them, twice.
inline F4 LoadFramePair(const float* p) { return F4(_mm_castpd_ps(_mm_load1_pd(reinterpret_cast<const double*>(p)))); }

// The frame's output, gain times y, written or added where the block interleaves it.
template <bool Add>
[[gnu::always_inline]] inline void WriteFramePair(float* out, F4 gain, F4 y) {
    F4 o = gain * y;
    if constexpr (Add) o = LoadFramePair(out) + o;
    _mm_storel_pi(reinterpret_cast<__m64*>(out), o.v);
}

// The first N states of the block's two channels, state k of both in vector k.
template <int N>
inline void LoadStatePairs(const SZeroDelayFilterBlock& b, F4 (&s)[N]) {
    for (int k = 0; k < N; ++k)
        s[k] = F4::Lanes(b.m_pStateLeft[k], b.m_pStateRight[k], b.m_pStateLeft[k], b.m_pStateRight[k]);
}

template <int N>
inline void StoreStatePairs(const SZeroDelayFilterBlock& b, const F4 (&s)[N]) {
    alignas(16) float states[N][4];
    for (int k = 0; k < N; ++k) s[k].Store(states[k]);
    for (int k = 0; k < N; ++k) {
        b.m_pStateLeft[k] = states[k][0];
        b.m_pStateRight[k] = states[k][1];
    }
}

#ifdef MIROVEL_SIMD_AVX512
// Whether two vectors hold the same bits in every lane.
inline bool SameBits(F16 a, F16 b) {
    return _mm512_cmpneq_epi32_mask(_mm512_castps_si512(a.v), _mm512_castps_si512(b.v)) == 0;
}
#endif

// ---- State-variable ----

// What a state-variable block fixes before its first frame.
struct SStateVariableSetup {
    float d, H, X, wl, wh, wb, Cb, D, bandSpread, invCb, gain, gainStep;
};

inline SStateVariableSetup BeginStateVariable(const SZeroDelayFilterBlock& b) {
    const float S = b.m_fSaturation;
    const float Cb = S + 1.0f;
    const SLadderPrologue pro = BeginLadderBlock(b, b.m_fResonance, 0.7f);
    static const float kWeights[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5f, 0.5f, 0}};
    const float* w = kWeights[b.m_nSubMode & 3];
    return {pro.m_fDrive,
            pro.m_fDirect,
            pro.m_fExcess,
            w[0],
            w[1],
            w[2],
            Cb,
            3.0f * S + 1.0f,
            (Cb - 1.0f) * (0.3f / 16384.0f) * (0.3f / 16384.0f),
            1.0f / Cb,
            pro.m_fGain,
            pro.m_fGainStep};
}

// One frame's coefficients: the damping, the tangent, the denominator and the band stage's gain.
template <typename T>
struct SStateVariableFrame {
    T rho, g, invDen, N;
};

template <typename T>
inline SStateVariableFrame<T> StateVariableCoefficients(T rx, T rs, T t1, T fi, T H, T X, T bandSpread, T invCb) {
    const T rho = T(2.0f) - T(1.998f) * rx * (H + rs * X);
    const T invDen = T(1.0f) / (T(1.0f) + t1 * rho + t1 * t1);
    const T N = (T(1.0f) + bandSpread * fi * fi) * invCb;
    return {rho, t1, invDen, N};
}

// Unsaturated (Cb, N and D all 1, see UnsaturatedStateVariable), the frame leaves out its
// multiplications by them, which give back what they multiply.
template <bool Normal, bool Unsaturated, typename Reads, typename T>
[[gnu::always_inline]] inline T StateVariableFrame(T& s1, T& s2, T x, const SStateVariableFrame<T>& c, T Cb, T D, T wl,
                                                   T wh, T wb, const float* tanh, const float* tanhAsym) {
    const T hp = (x - s1 * c.rho - s1 * c.g - s2) * c.invDen;
    const T v = s1 + c.g * hp;
    T bp;
    if constexpr (Normal) {
        bp = Unsaturated ? TanHLookup<Reads>(tanh, v) : c.N * TanHLookup<Reads>(tanh, Cb * v);
    } else {
        bp = Unsaturated ? SymmetricCubic(v) : c.N * SymmetricCubic(v * Cb);
    }
    s1 = bp + c.g * hp;
    const T lp = s2 + c.g * bp;
    const T o = wl * lp + wh * hp + wb * bp;
    s2 = lp + c.g * bp;
    const T driven = Unsaturated ? o : D * o;
    if constexpr (Normal) {
        return TanHLookup<Reads>(tanhAsym, driven);
    } else {
        return AsymmetricCubic(driven);
    }
}

// Whether a block's saturation leaves Cb, D and every frame's N at 1: where Cb is 1, the band
// spread is (1 - 1) · ... = 0 and 1 / Cb is 1, so N is (1 + 0 · i²) · 1.
inline bool UnsaturatedStateVariable(const SStateVariableSetup& su) { return su.Cb == 1.0f && su.D == 1.0f; }

// Flattened, as the diode ladder's: the compiler called the output writes of each pair of frames
// out of line, the pair's outputs passing through memory to them.
template <bool Normal, typename V, typename Reads>
[[gnu::flatten]] void RenderStateVariableLanes(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    constexpr int W = V::kLanes;
    const SModelLanes<V> lanes(blocks, add, count);
    if (!lanes.SharesEngineTables()) {
        for (int l = 0; l < count; ++l)
            (Normal ? Models::StateVariableNormal : Models::StateVariableBasic)(*blocks[l], add[l]);
        return;
    }
    using S = SStateVariableSetup;
    static constexpr float S::*kSettings[] = {&S::d,  &S::H, &S::X,          &S::wl,    &S::wh,   &S::wb,
                                              &S::Cb, &S::D, &S::bandSpread, &S::invCb, &S::gain, &S::gainStep};
    V settings[std::size(kSettings)];
    bool unsaturated = true;
    lanes.Settings(BeginStateVariable, kSettings, settings,
                   [&unsaturated](const S& su, int) { unsaturated = unsaturated && UnsaturatedStateVariable(su); });
    // In kSettings' order (named apart from the array: the frames' lambdas take them by name).
    const V d = settings[0], H = settings[1], X = settings[2], wl = settings[3], wh = settings[4], wb = settings[5];
    const V Cb = settings[6], D = settings[7], bandSpread = settings[8], invCb = settings[9];
    const V gain = settings[10], gainStep = settings[11];
    V left[4], right[4];
    lanes.LoadStates(left, right);
    // The states the frames move, apart from the arrays: those go to memory whole, and every
    // frame would store them there again.
    V l1 = left[0], l2 = left[1], r1 = right[0], r2 = right[1];
    const float* tanh = lanes.b[0]->m_pTanH;
    const float* tanhAsym = lanes.b[0]->m_pTanHAsym;
    const float* tables[3][W];
    int32_t offsets[3][W] = {};
    for (int l = 0; l < W; ++l) {
        tables[0][l] = lanes.b[l]->m_pResonanceTable;
        tables[1][l] = lanes.b[l]->m_pResonanceScaling;
        tables[2][l] = lanes.b[l]->m_pTangent;
    }
    SCutoffReads<V, 3, Reads> reads(lanes.b, 1, tables, offsets);
    const auto run = [&](auto unsaturatedTag) __attribute__((always_inline)) {
        constexpr bool Unsaturated = decltype(unsaturatedTag)::value;
        lanes.RunFrames(
            gain, gainStep, d,
            [&]() __attribute__((always_inline)) {
                V t[3], fi;
                reads.Read(t, &fi);
                return StateVariableCoefficients(t[0], t[1], t[2], fi, H, X, bandSpread, invCb);
            },
            [&](int side, V x, V, const SStateVariableFrame<V>& c) __attribute__((always_inline)) {
                return StateVariableFrame<Normal, Unsaturated, Reads>(side == 0 ? l1 : r1, side == 0 ? l2 : r2, x, c,
                                                                      Cb, D, wl, wh, wb, tanh, tanhAsym);
            });
    };
    unsaturated ? run(std::true_type{}) : run(std::false_type{});
    left[0] = l1, left[1] = l2, right[0] = r1, right[1] = r2;
    lanes.StoreStates(left, right, count, 2);
}

// ---- Diode ladder ----

template <typename T>
struct SDiodeCoefficients {
    T g, h, tau, G2, G3, G4, alpha, beta, gamma, delta, epsilon, phi, pi, kappa, D, k;
};

// A pair of frames' coefficients from the resonance k and the scaled tangent g.
template <typename T>
inline SDiodeCoefficients<T> DiodeCoefficients(T k, T g) {
    SDiodeCoefficients<T> c;
    c.k = k;
    c.g = g;
    c.h = c.g * T(0.5f);
    const T v = T(1.0f) + c.g;
    c.tau = T(1.0f) / v;
    c.G4 = T(1.0f) / (v - c.h * c.h * c.tau);
    c.G3 = T(1.0f) / (v - c.h * c.h * c.G4);
    c.G2 = T(1.0f) / (v - c.g * c.h * c.G3);
    c.alpha = c.h * c.tau;
    c.beta = c.h * c.G4;
    c.gamma = c.alpha * c.beta;
    c.delta = c.h * c.G3;
    c.epsilon = c.delta * c.g * c.G2;
    c.phi = c.beta * c.delta;
    c.pi = c.alpha * c.phi;
    c.kappa = c.g * c.tau;
    c.D = T(1.0f) / (T(1.0f) + c.gamma * c.epsilon * c.k);
    return c;
}

// A pair of frames' coefficients and their output scale.
template <typename T>
struct SDiodePair {
    SDiodeCoefficients<T> c;
    T outScale;
};

// A pair's coefficients, worked out from its table reads alone (the resonance table's, the
// resonance scaling's and the tangent's), and its output scale.
template <typename T>
[[gnu::always_inline]] inline void SetDiodePair(SDiodePair<T>& p, T resonance, T scaling, T tangent, T H, T X,
                                                T scale) {
    // The stage factors of the scaled tangent (the channel's tables hold them unscaled).
    p.c = DiodeCoefficients(resonance * (H + scaling * X), scale * tangent);
    p.outScale = p.c.k + T(1.0f);
}

// Unsaturated (C and Q both 1, see UnsaturatedDiode), the frame leaves out its multiplications
// by them, which give back what they multiply.
template <bool Unsaturated = false, typename T>
[[gnu::always_inline]] inline T DiodeFrame(SLadderChannel<T>& s, T x, const SDiodeCoefficients<T>& c, T C, T Q) {
    const T w4 = c.tau * s.s4;
    const T w3 = c.G4 * (s.s3 + c.h * w4);
    const T w2 = c.G3 * (s.s2 + c.h * w3);
    const T w1 = c.G2 * (s.s1 + c.g * w2);
    const T fed = c.D * (x - (w4 + c.gamma * w2 + c.pi * w1 + c.alpha * w3) * c.k);
    const T u = Unsaturated ? fed : fed * C;
    const T y = Unsaturated ? AsymmetricCubic(u) : Q * AsymmetricCubic(u);
    const T m1 = c.kappa * ((w2 + y + c.epsilon * y + c.delta * w1) - s.s1);
    const T y1 = s.s1 + m1;
    s.s1 = m1 + y1;
    const T m2 = c.kappa * ((w3 + y1 + c.phi * y1 + c.beta * w2) * T(0.5f) - s.s2);
    const T y2 = s.s2 + m2;
    s.s2 = m2 + y2;
    const T m3 = c.kappa * ((w4 + y2 + c.gamma * y2 + c.alpha * w3) * T(0.5f) - s.s3);
    const T y3 = s.s3 + m3;
    s.s3 = m3 + y3;
    const T m4 = c.kappa * (y3 * T(0.5f) - s.s4);
    const T y4 = s.s4 + m4;
    s.s4 = m4 + y4;
    return y4;
}

// The coupled stages put the linear model's -3 dB point at 0.075 of the stage frequency and its
// resonance (and self-oscillation, from a loop gain of 17) at 0.707. Without resonance the stage
// frequency is raised so the -3 dB point lies where the two-pole low-passes have theirs (0.644 of
// the cutoff); towards self-oscillation it settles at √2 times the cutoff, so the peak and the
// self-oscillation pitch sit on the cutoff.
constexpr float kDiodeOpenScale = 8.6f;
constexpr float kDiodeResonantScale = 1.4142136f;

inline float DiodeStageScale(float R) {
    const float open = 1.0f - (R < 17.0f ? R : 17.0f) / 17.0f;
    const float open2 = open * open;
    return kDiodeResonantScale + (kDiodeOpenScale - kDiodeResonantScale) * open2 * open2;
}

// What a diode-ladder block fixes before its first frame.
struct SDiodeSetup {
    float C, scale, d, H, X, Q, gain, gainStep;
    const float* RSc;
};

inline SDiodeSetup BeginDiodeLadder(const SZeroDelayFilterBlock& b) {
    const float C = 3.0f * b.m_fSaturation + 1.0f;
    const float R = 18.0f * b.m_fResonance;
    const float E = 12.0f - 2.0f * (C - 1.0f);
    const SLadderPrologue pro = BeginLadderBlock(b, R, E);
    return {C,
            DiodeStageScale(R),
            pro.m_fDrive,
            pro.m_fDirect,
            pro.m_fExcess,
            (1.0f + 0.3f * (C - 1.0f)) / C,
            pro.m_fGain,
            pro.m_fGainStep,
            b.m_pResonanceScaling + SaturationShift(C)};
}

// Whether a block's saturation leaves C and Q at 1: where C is 1, Q is (1 + 0.3 · 0) / 1.
inline bool UnsaturatedDiode(const SDiodeSetup& su) { return su.C == 1.0f; }

// Flattened: every call inlined into it, the pair's output writes among them.
template <typename V, typename Reads>
[[gnu::flatten]] void RenderDiodeLadderLanes(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    constexpr int W = V::kLanes;
    const SModelLanes<V> lanes(blocks, add, count);
    using S = SDiodeSetup;
    static constexpr float S::*kSettings[] = {&S::C, &S::scale, &S::d, &S::H, &S::X, &S::Q, &S::gain, &S::gainStep};
    V settings[std::size(kSettings)];
    const float* tables[3][W];
    int32_t offsets[3][W] = {};
    bool unsaturated = true;
    lanes.Settings(BeginDiodeLadder, kSettings, settings, [&](const S& su, int l) {
        const SZeroDelayFilterBlock& b = *lanes.b[l];
        tables[0][l] = b.m_pResonanceTable;
        tables[1][l] = b.m_pResonanceScaling;
        offsets[1][l] = static_cast<int32_t>(su.RSc - b.m_pResonanceScaling);
        tables[2][l] = b.m_pTangent;
        unsaturated = unsaturated && UnsaturatedDiode(su);
    });
    // In kSettings' order.
    const V C = settings[0], scale = settings[1], d = settings[2], H = settings[3], X = settings[4], Q = settings[5];
    V gain = settings[6];
    const V gainStep = settings[7];
    const SLaneOutputs<V> writes(lanes.b, lanes.adds, count);
    V ls[4], rs[4];
    lanes.LoadStates(ls, rs);
    SLadderChannel<V> left{ls[0], ls[1], ls[2], ls[3]}, right{rs[0], rs[1], rs[2], rs[3]};
    SCutoffReads<V, 3, Reads> reads(lanes.b, 2, tables, offsets);
    // coefficients() gives a pair of frames' coefficients and their output scale.
    const auto run = [&](auto coefficients, auto unsaturatedTag) __attribute__((always_inline)) {
        constexpr bool Unsaturated = decltype(unsaturatedTag)::value;
        const int frames = lanes.b[0]->m_nFrames;
        for (int j = 0; j < frames; j += 2) {
            const auto& [c, outScale] = coefficients();
            V x[4], z[4], out[4];
            lanes.LoadInputs(2 * j, x);
            SModelLanes<V>::Moves::LoadRows(lanes.noises, 2 * j, z);
            // Both frames written out, as in RunFramesWith.
#pragma GCC unroll 2
            for (int h = 0; h < 4; h += 2) {
                const V yl = DiodeFrame<Unsaturated>(left, x[h] * d + z[h], c, C, Q);
                const V yr = DiodeFrame<Unsaturated>(right, x[h + 1] * d + z[h + 1], c, C, Q);
                const V G = outScale * gain;
                out[h] = G * yl;
                out[h + 1] = G * yr;
                gain += gainStep;
            }
            writes.Write(2 * j, out);
        }
    };
    using SPair = SDiodePair<V>;
    const auto setPair = [&](SPair & p, const V(&t)[3]) __attribute__((always_inline)) {
        SetDiodePair(p, t[0], t[1], t[2], H, X, scale);
    };
    const auto runSaturated = [&](auto coefficients) __attribute__((always_inline)) {
        unsaturated ? run(coefficients, std::true_type{}) : run(coefficients, std::false_type{});
    };
    // The first pair's reads and coefficients, then each pair's; the coefficients are handed
    // out by reference (a copy of them every pair of frames would go through memory).
    V t[3];
    reads.Read(t);
    SPair current;
    setPair(current, t);
    if (HoldsCutoff(lanes.b, W)) {
        runSaturated([&current]() -> const SPair& { return current; });
    } else if constexpr (std::is_same_v<Reads, TableLoads>) {
        // Read lane by lane, the tables are read again only where a pair's step
        // moves a lane's table position (index >> 8; the resonance table's, index >> 9, moves
        // only with it): a slow sweep's pairs keep the last pair's values and coefficients.
        alignas(16) int32_t index[W], step[W];
        const float* at[3][W];
        for (int l = 0; l < W; ++l) {
            index[l] = lanes.b[l]->m_nCutoffStart;
            step[l] = 2 * lanes.b[l]->m_nCutoffStep;
            for (int k = 0; k < 3; ++k) at[k][l] = tables[k][l] + offsets[k][l];
        }
        bool first = true;
        runSaturated([&]() -> const SPair& {
            if (first) {
                first = false;
                return current;
            }
            // Four lanes at a time: a position moved where the index's bits above the lowest
            // eight changed.
            __m128i moved = _mm_setzero_si128();
            for (int l = 0; l < W; l += 4) {
                __m128i* at4 = reinterpret_cast<__m128i*>(index + l);
                const __m128i was = _mm_load_si128(at4);
                const __m128i next = _mm_add_epi32(was, _mm_load_si128(reinterpret_cast<const __m128i*>(step + l)));
                moved = _mm_or_si128(moved, _mm_srli_epi32(_mm_xor_si128(next, was), 8));
                _mm_store_si128(at4, next);
            }
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(moved, _mm_setzero_si128())) != 0xFFFF) {
                float x[3][W];
                for (int l = 0; l < W; ++l) {
                    x[0][l] = at[0][l][index[l] >> 9];
                    for (int k = 1; k < 3; ++k) x[k][l] = at[k][l][index[l] >> 8];
                }
                for (int k = 0; k < 3; ++k) t[k] = V::Lanes(x[k]);
                setPair(current, t);
            }
            return current;
        });
    } else {
        // Gathered, a slow sweep reads the same values pair after pair (its index moves on by less
        // than a table step): the coefficients are then the last pair's.
        bool first = true;
        runSaturated([&]() -> const SPair& {
            if (first) {
                first = false;
                return current;
            }
            V next[3];
            reads.Read(next);
            if (!SameBits(next[0], t[0]) || !SameBits(next[1], t[1]) || !SameBits(next[2], t[2])) {
                for (int k = 0; k < 3; ++k) t[k] = next[k];
                setPair(current, t);
            }
            return current;
        });
    }
    const V outL[4] = {left.s1, left.s2, left.s3, left.s4}, outR[4] = {right.s1, right.s2, right.s3, right.s4};
    lanes.StoreStates(outL, outR, count, 4);
}

// ---- MS20 ----

enum eMS20Shape { kMS20LPBasic, kMS20LPNormal, kMS20HPBasic, kMS20HPNormal };

// What an MS20 block fixes before its first frame.
struct SMS20Setup {
    float C, Q, d, H, X, gain, gainStep;
};

template <eMS20Shape Shape>
inline SMS20Setup BeginMS20(const SZeroDelayFilterBlock& b) {
    const float C = 3.0f * b.m_fSaturation + 1.0f;
    const float Q = (1.0f + 0.1f * (C - 1.0f)) / C;
    const float R = 2.2f * b.m_fResonance;
    const float E = Shape == kMS20HPNormal ? 1.8f : 1.8f - 0.1f * (C - 1.0f);
    const SLadderPrologue pro = BeginLadderBlock(b, R, E);
    return {C, Q, pro.m_fDrive, pro.m_fDirect, pro.m_fExcess, pro.m_fGain, pro.m_fGainStep};
}

// One frame's coefficients: the resonance, the tangent's two forms, the denominator and the
// second stage's feedback weight.
template <typename T>
struct SMS20Frame {
    T k, L, g, invDen, W;
};

template <typename T>
inline SMS20Frame<T> MS20Coefficients(T rx, T rs, T t1, T t2, T H, T X) {
    const T k = rx * (H + rs * X);
    const T g = t1 * t2;
    const T invDen = T(1.0f) / (T(1.0f) - g * k + g * g * k);
    return {k, t2, g, invDen, t2 * (k - g * k)};
}

// One channel's frame: the input one-pole, the resonant core around the shaper, the output
// (the high-pass mirrors the low-pass: a high-pass stage on each side of the resonant node).
template <eMS20Shape Shape, typename Reads, typename T>
[[gnu::always_inline]] inline T MS20Frame(T& s1, T& s2, T& s3, T x, T z, const SMS20Frame<T>& c, T C, T Q,
                                          const float* shaper) {
    constexpr bool kHighPass = Shape == kMS20HPBasic || Shape == kMS20HPNormal;
    const T m1 = (x - s1) * c.g;
    const T lp1 = s1 + m1;
    s1 = m1 + lp1;
    const T a = kHighPass ? x - lp1 : lp1;
    const T u = (a - s2 * c.L + s3 * c.W) * c.invDen;
    T y;
    if constexpr (Shape == kMS20LPNormal || Shape == kMS20HPNormal) {
        // The table quantises tiny values to 0, so the noise goes in again behind it.
        y = Q * TanHLookup<Reads>(shaper, C * u) + z;
    } else if constexpr (kHighPass) {
        y = Q * SymmetricCubic(C * u);
    } else {
        y = Q * AsymmetricCubic(C * u);
    }
    const T m3 = (y - s3) * c.g;
    const T lp3 = s3 + m3;
    s3 = m3 + lp3;
    s2 = s2 + T(2.0f) * ((lp3 * c.k - s2) * c.g);
    return kHighPass ? y - lp3 : lp3;
}

template <eMS20Shape Shape, typename V, typename Reads>
void RenderMS20Lanes(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    constexpr int W = V::kLanes;
    const SModelLanes<V> lanes(blocks, add, count);
    if (!lanes.SharesEngineTables()) {
        static constexpr void (*kAlone[4])(const SZeroDelayFilterBlock&, bool) = {
            Models::MS20LPBasic, Models::MS20LPNormal, Models::MS20HPBasic, Models::MS20HPNormal};
        for (int l = 0; l < count; ++l) kAlone[Shape](*blocks[l], add[l]);
        return;
    }
    SMS20Setup su[W];
    for (int l = 0; l < W; ++l) su[l] = BeginMS20<Shape>(*lanes.b[l]);
    auto setup = [&lanes, &su](float SMS20Setup::*m) {
        return lanes.Each([&su, m](const SZeroDelayFilterBlock&, int l) { return su[l].*m; });
    };
    const V C = setup(&SMS20Setup::C), Q = setup(&SMS20Setup::Q), d = setup(&SMS20Setup::d);
    const V H = setup(&SMS20Setup::H), X = setup(&SMS20Setup::X);
    const V gain = setup(&SMS20Setup::gain);
    const V gainStep = setup(&SMS20Setup::gainStep);
    V left[4], right[4];
    lanes.LoadStates(left, right);
    // The states the frames move, apart from the arrays (as the state-variable's).
    V l1 = left[0], l2 = left[1], l3 = left[2], r1 = right[0], r2 = right[1], r3 = right[2];
    const float* shaper = lanes.b[0]->m_pTanHAsym;
    const float* tables[4][W];
    int32_t offsets[4][W] = {};
    for (int l = 0; l < W; ++l) {
        tables[0][l] = lanes.b[l]->m_pResonanceTable;
        tables[1][l] = lanes.b[l]->m_pResonanceScaling;
        tables[2][l] = lanes.b[l]->m_pTangent;
        tables[3][l] = lanes.b[l]->m_pTangent2;
    }
    SCutoffReads<V, 4, Reads> reads(lanes.b, 1, tables, offsets);
    lanes.RunFrames(
        gain, gainStep, d,
        [&]() __attribute__((always_inline)) {
            V t[4];
            reads.Read(t);
            return MS20Coefficients(t[0], t[1], t[2], t[3], H, X);
        },
        [&](int side, V x, V z, const SMS20Frame<V>& c) __attribute__((always_inline)) {
            return MS20Frame<Shape, Reads>(side == 0 ? l1 : r1, side == 0 ? l2 : r2, side == 0 ? l3 : r3, x, z, c, C, Q,
                                           shaper);
        });
    left[0] = l1, left[1] = l2, left[2] = l3, right[0] = r1, right[1] = r2, right[2] = r3;
    lanes.StoreStates(left, right, count, 3);
}

// ---- One block alone ----

// A block filtered alone runs its left and right side by side (see LoadFramePair), as the
// models' routines for one block do in every form.

// Left and right side by side (see LoadFramePair).
template <bool Normal, bool Add, bool OnlyLast>
void RenderLadder(const SZeroDelayFilterBlock& b, const SLadderSetup& su) {
    const F4 d(su.d), H(su.H), X(su.X), C(su.C), Q(su.Q);
    const STaps<float>& t = su.taps;
    const STaps<F4> taps{F4(t.a), F4(t.b0), F4(t.b1), F4(t.b2), F4(t.b3), F4(t.b4)};

    const float* tables[kLadderTables][1];
    int32_t offsets[kLadderTables][1];
    LadderTables(b, su, 0, tables, offsets);
    const float* T[kLadderTables];
    for (int t = 0; t < kLadderTables; ++t) T[t] = tables[t][0] + offsets[t][0];
    const float* in = b.m_pInput;
    const float* z = b.m_pDenormalNoise;
    float* out = b.m_pOutput;

    F4 states[4];
    LoadStatePairs(b, states);
    SLadderChannel<F4> s{states[0], states[1], states[2], states[3]};
    int32_t index = b.m_nCutoffStart;
    const int32_t pairStep = 2 * b.m_nCutoffStep;
    float gain = su.gain;
    const float gainStep = su.gainStep;

    auto next = [&]() __attribute__((always_inline)) {
        const int32_t at = index;
        index += pairStep;
        return LadderCoefficients(F4(T[0][CutoffPosition(0, at)]), F4(T[1][CutoffPosition(1, at)]),
                                  F4(T[2][CutoffPosition(2, at)]), F4(T[3][CutoffPosition(3, at)]), H, X);
    };
    const auto run = [&](auto coefficients) __attribute__((always_inline)) {
        for (int j = 0; j < b.m_nFrames; j += 2) {
            const SLadderCoefficients<F4>& c = coefficients();
            for (int f = j; f < j + 2; ++f) {
                const F4 y = LadderFrame<Normal, OnlyLast, TableLoads>(s, LoadFramePair(in + 2 * f) * d,
                                                                       LoadFramePair(z + 2 * f), c.g, c.g2, c.g3, c.F,
                                                                       c.invDen, C, Q, taps, b.m_pTanH);
                WriteFramePair<Add>(out + 2 * f, c.outScale * F4(gain), y);
                gain += gainStep;
            }
        }
    };
    // Where the cutoff does not move, every pair has the first pair's coefficients (handed out
    // by reference: a copy of them every pair would go through memory).
    if (pairStep == 0) {
        const SLadderCoefficients<F4> c = next();
        run([&c]() -> const SLadderCoefficients<F4>& { return c; });
    } else {
        run(next);
    }
    const F4 after[4] = {s.s1, s.s2, s.s3, s.s4};
    StoreStatePairs(b, after);
}

template <bool Normal>
void RenderLadderBlock(const SZeroDelayFilterBlock& block, bool add) {
    const SLadderSetup su = BeginLadder<Normal>(block);
    if (OnlyLastTap(su.taps)) {
        add ? RenderLadder<Normal, true, true>(block, su) : RenderLadder<Normal, false, true>(block, su);
    } else {
        add ? RenderLadder<Normal, true, false>(block, su) : RenderLadder<Normal, false, false>(block, su);
    }
}

// Left and right side by side (see LoadFramePair).
template <bool Add, bool Unsaturated>
void RenderDiodeLadder(const SZeroDelayFilterBlock& b, const SDiodeSetup& su) {
    const float* RX = b.m_pResonanceTable;
    const float* in = b.m_pInput;
    const float* z = b.m_pDenormalNoise;
    float* out = b.m_pOutput;

    F4 states[4];
    LoadStatePairs(b, states);
    SLadderChannel<F4> s{states[0], states[1], states[2], states[3]};
    const F4 C(su.C), Q(su.Q), d(su.d), H(su.H), X(su.X), scale(su.scale);
    int32_t index = b.m_nCutoffStart;
    const int32_t pairStep = 2 * b.m_nCutoffStep;
    float gain = su.gain;
    const float gainStep = su.gainStep;

    SDiodePair<F4> p;
    const auto read = [&]() __attribute__((always_inline)) {
        const int i = index >> 8;
        SetDiodePair(p, F4(RX[index >> 9]), F4(su.RSc[i]), F4(b.m_pTangent[i]), H, X, scale);
    };
    read();
    for (int j = 0; j < b.m_nFrames; j += 2) {
        // The tables are read again only where the pair's step moves the table position (index >> 8;
        // the resonance table's, index >> 9, moves only with it): a slow sweep's pairs keep the
        // last pair's coefficients.
        if (j != 0) {
            const int32_t was = index;
            index += pairStep;
            if (((index ^ was) >> 8) != 0) read();
        }
        for (int f = j; f < j + 2; ++f) {
            const F4 y =
                DiodeFrame<Unsaturated>(s, LoadFramePair(in + 2 * f) * d + LoadFramePair(z + 2 * f), p.c, C, Q);
            WriteFramePair<Add>(out + 2 * f, p.outScale * F4(gain), y);
            gain += gainStep;
        }
    }
    const F4 after[4] = {s.s1, s.s2, s.s3, s.s4};
    StoreStatePairs(b, after);
}

inline void RenderDiodeLadderBlock(const SZeroDelayFilterBlock& block, bool add) {
    const SDiodeSetup su = BeginDiodeLadder(block);
    if (UnsaturatedDiode(su)) {
        add ? RenderDiodeLadder<true, true>(block, su) : RenderDiodeLadder<false, true>(block, su);
    } else {
        add ? RenderDiodeLadder<true, false>(block, su) : RenderDiodeLadder<false, false>(block, su);
    }
}

// Both render their left and right side by side (see LoadFramePair).
template <eMS20Shape Shape, bool Add>
void RenderMS20(const SZeroDelayFilterBlock& b) {
    const SMS20Setup su = BeginMS20<Shape>(b);
    const float* T1 = b.m_pTangent;
    const float* T2 = b.m_pTangent2;
    const float* RS = b.m_pResonanceScaling;
    const float* RX = b.m_pResonanceTable;
    const float* in = b.m_pInput;
    const float* z = b.m_pDenormalNoise;
    float* out = b.m_pOutput;

    F4 s[3];
    LoadStatePairs(b, s);
    const F4 C(su.C), Q(su.Q), d(su.d), H(su.H), X(su.X);
    int32_t index = b.m_nCutoffStart;
    float gain = su.gain;

    for (int j = 0; j < b.m_nFrames; ++j) {
        const int i = index >> 8;
        const SMS20Frame<F4> c = MS20Coefficients(F4(RX[index >> 9]), F4(RS[i]), F4(T1[i]), F4(T2[i]), H, X);
        const F4 zj = LoadFramePair(z + 2 * j);
        const F4 y = MS20Frame<Shape, TableLoads>(s[0], s[1], s[2], LoadFramePair(in + 2 * j) * d + zj, zj, c, C, Q,
                                                  b.m_pTanHAsym);
        WriteFramePair<Add>(out + 2 * j, F4(gain), y);
        index += b.m_nCutoffStep;
        gain += su.gainStep;
    }
    StoreStatePairs(b, s);
}

template <bool Normal, bool Add>
void RenderStateVariable(const SZeroDelayFilterBlock& b) {
    const SStateVariableSetup su = BeginStateVariable(b);
    const float* T1 = b.m_pTangent;
    const float* RS = b.m_pResonanceScaling;
    const float* RX = b.m_pResonanceTable;
    const float* in = b.m_pInput;
    const float* z = b.m_pDenormalNoise;
    float* out = b.m_pOutput;

    F4 s[2];
    LoadStatePairs(b, s);
    const F4 d(su.d), H(su.H), X(su.X), bandSpread(su.bandSpread), invCb(su.invCb);
    const F4 Cb(su.Cb), D(su.D), wl(su.wl), wh(su.wh), wb(su.wb);
    int32_t index = b.m_nCutoffStart;
    float gain = su.gain;

    for (int j = 0; j < b.m_nFrames; ++j) {
        const int i = index >> 8;
        const SStateVariableFrame<F4> c = StateVariableCoefficients(F4(RX[index >> 9]), F4(RS[i]), F4(T1[i]),
                                                                    F4(static_cast<float>(i)), H, X, bandSpread, invCb);
        const F4 y = StateVariableFrame<Normal, false, TableLoads>(
            s[0], s[1], LoadFramePair(in + 2 * j) * d + LoadFramePair(z + 2 * j), c, Cb, D, wl, wh, wb, b.m_pTanH,
            b.m_pTanHAsym);
        WriteFramePair<Add>(out + 2 * j, F4(gain), y);
        index += b.m_nCutoffStep;
        gain += su.gainStep;
    }
    StoreStatePairs(b, s);
}

template <eMS20Shape Shape>
void RenderMS20Block(const SZeroDelayFilterBlock& block, bool add) {
    add ? RenderMS20<Shape, true>(block) : RenderMS20<Shape, false>(block);
}

template <bool Normal>
void RenderStateVariableBlock(const SZeroDelayFilterBlock& block, bool add) {
    add ? RenderStateVariable<Normal, true>(block) : RenderStateVariable<Normal, false>(block);
}

// ---- The forms' routines ----

// Every model's and quality's group routine over lanes V reading by Reads.
template <typename V, typename Reads>
constexpr SFilterShapeRoutines EveryShape() {
    return {{RenderLadderLanes<false, V, Reads>, RenderLadderLanes<true, V, Reads>,
             RenderStateVariableLanes<false, V, Reads>, RenderStateVariableLanes<true, V, Reads>,
             RenderDiodeLadderLanes<V, Reads>, RenderMS20Lanes<kMS20LPBasic, V, Reads>,
             RenderMS20Lanes<kMS20LPNormal, V, Reads>, RenderMS20Lanes<kMS20HPBasic, V, Reads>,
             RenderMS20Lanes<kMS20HPNormal, V, Reads>}};
}

// The ladder's two alone.
template <typename V, typename Reads>
constexpr SFilterShapeRoutines LadderShapes() {
    SFilterShapeRoutines r{};
    r.of[kLadderBasicShape] = RenderLadderLanes<false, V, Reads>;
    r.of[kLadderNormalShape] = RenderLadderLanes<true, V, Reads>;
    return r;
}

// The models whose every frame reads a tanh table alone: the state-variable's and the MS20's
// normal quality (the ladder's frames wait on a gather's latency, so gathers do not pay there).
template <typename V, typename Reads>
constexpr SFilterShapeRoutines TanHTableShapes() {
    SFilterShapeRoutines r{};
    r.of[kStateVariableNormalShape] = RenderStateVariableLanes<true, V, Reads>;
    r.of[kMS20LPNormalShape] = RenderMS20Lanes<kMS20LPNormal, V, Reads>;
    r.of[kMS20HPNormalShape] = RenderMS20Lanes<kMS20HPNormal, V, Reads>;
    return r;
}

// Every model's and quality's routine for one block.
constexpr SFilterBlockRoutines EveryBlockShape() {
    return {{RenderLadderBlock<false>, RenderLadderBlock<true>, RenderStateVariableBlock<false>,
             RenderStateVariableBlock<true>, RenderDiodeLadderBlock, RenderMS20Block<kMS20LPBasic>,
             RenderMS20Block<kMS20LPNormal>, RenderMS20Block<kMS20HPBasic>, RenderMS20Block<kMS20HPNormal>}};
}

// a's routines, and b's where a has none.
constexpr SFilterShapeRoutines Either(const SFilterShapeRoutines& a, const SFilterShapeRoutines& b) {
    SFilterShapeRoutines r{};
    for (int k = 0; k < kFilterShapes; ++k) r.of[k] = a.of[k] != nullptr ? a.of[k] : b.of[k];
    return r;
}

}  // namespace
