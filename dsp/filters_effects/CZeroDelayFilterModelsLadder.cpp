// The ladder and diode-ladder zero-delay models.
#include <atomic>

#include "dsp/common/LadderPrologue.h"
#include "dsp/common/Simd.h"
#include "dsp/filters_effects/CZeroDelayFilterModels.h"
#include "dsp/filters_effects/LadderLanes.h"

namespace {

inline SLadderChannel<float> LoadChannel(const float* state) { return {state[0], state[1], state[2], state[3]}; }

inline void StoreChannel(float* state, const SLadderChannel<float>& s) {
    state[0] = s.s1;
    state[1] = s.s2;
    state[2] = s.s3;
    state[3] = s.s4;
}

template <bool Normal, bool Add, bool OnlyLast>
void RenderLadder(const SZeroDelayFilterBlock& b, const SLadderSetup& su) {
    const float d = su.d;
    const float H = su.H;
    const float X = su.X;
    const float C = su.C;
    const float Q = su.Q;
    const STaps<float>& taps = su.taps;

    const float* T1 = b.m_pTangent;
    const float* T2 = b.m_pTangent2;
    const float* RSc = su.RSc;
    const float* RX = b.m_pResonanceTable;
    const float* in = b.m_pInput;
    const float* z = b.m_pDenormalNoise;
    float* out = b.m_pOutput;

    SLadderChannel<float> left = LoadChannel(b.m_pStateLeft);
    SLadderChannel<float> right = LoadChannel(b.m_pStateRight);
    int32_t index = b.m_nCutoffStart;
    const int32_t pairStep = 2 * b.m_nCutoffStep;
    float gain = su.gain;
    const float gainStep = su.gainStep;

    for (int j = 0; j < b.m_nFrames; j += 2) {
        const int i = index >> 8;
        const int q = index >> 9;
        const float k = RX[q] * (H + RSc[i] * X);
        const float g = T1[i] * T2[i];
        const float F = k * T2[i];
        const float g2 = g * g;
        const float g3 = g2 * g;
        const float invDen = 1.0f / (1.0f + g2 * g2 * k);
        const float outScale = k + 1.0f;
        for (int f = j; f < j + 2; ++f) {
            const float yl = LadderFrame<Normal, OnlyLast>(left, in[2 * f] * d, z[2 * f], g, g2, g3, F, invDen, C, Q,
                                                           taps, b.m_pTanH);
            const float yr = LadderFrame<Normal, OnlyLast>(right, in[2 * f + 1] * d, z[2 * f + 1], g, g2, g3, F, invDen,
                                                           C, Q, taps, b.m_pTanH);
            WriteLadderFrame<Add>(out, f, outScale * gain, yl, yr);
            gain += gainStep;
        }
        index += pairStep;
    }
    StoreChannel(b.m_pStateLeft, left);
    StoreChannel(b.m_pStateRight, right);
}

// Blocks beyond eight run sixteen to an AVX-512 vector where the processor has it, blocks beyond
// four eight to an AVX vector, the rest four at a time: the frames' steps wait on each other, so
// one vector of more lanes takes about the time of a narrower one.
template <bool Normal>
void RenderLadderGroups(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    const bool widest = Models::HasWidestLanes();
    const bool wide = Models::HasWideLanes();
    for (int first = 0; first < count;) {
        const int left = count - first;
        int n;
        if (left > 8 && widest) {
            n = left < 16 ? left : 16;
            (Normal ? Models::LadderNormalWidest : Models::LadderBasicWidest)(blocks + first, add + first, n);
        } else if (left > 4 && wide) {
            n = left < 8 ? left : 8;
            (Normal ? Models::LadderNormalWide : Models::LadderBasicWide)(blocks + first, add + first, n);
        } else {
            n = left < 4 ? left : 4;
            RenderLadderLanes<Normal, F4>(blocks + first, add + first, n);
        }
        first += n;
    }
}

struct SDiodeCoefficients {
    float g, h, tau, G2, G3, G4, alpha, beta, gamma, delta, epsilon, phi, pi, kappa, D, k;
};

inline float DiodeFrame(SLadderChannel<float>& s, float x, const SDiodeCoefficients& c, float C, float Q) {
    const float w4 = c.tau * s.s4;
    const float w3 = c.G4 * (s.s3 + c.h * w4);
    const float w2 = c.G3 * (s.s2 + c.h * w3);
    const float w1 = c.G2 * (s.s1 + c.g * w2);
    const float u = c.D * (x - (w4 + c.gamma * w2 + c.pi * w1 + c.alpha * w3) * c.k) * C;
    const float y = Q * Models::AsymmetricCubic(u);
    const float m1 = c.kappa * ((w2 + y + c.epsilon * y + c.delta * w1) - s.s1);
    const float y1 = s.s1 + m1;
    s.s1 = m1 + y1;
    const float m2 = c.kappa * ((w3 + y1 + c.phi * y1 + c.beta * w2) * 0.5f - s.s2);
    const float y2 = s.s2 + m2;
    s.s2 = m2 + y2;
    const float m3 = c.kappa * ((w4 + y2 + c.gamma * y2 + c.alpha * w3) * 0.5f - s.s3);
    const float y3 = s.s3 + m3;
    s.s3 = m3 + y3;
    const float m4 = c.kappa * (y3 * 0.5f - s.s4);
    const float y4 = s.s4 + m4;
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

template <bool Add>
void RenderDiodeLadder(const SZeroDelayFilterBlock& b) {
    const float C = 3.0f * b.m_fSaturation + 1.0f;
    const float R = 18.0f * b.m_fResonance;
    const float scale = DiodeStageScale(R);
    const float E = 12.0f - 2.0f * (C - 1.0f);
    const SLadderPrologue pro = BeginLadderBlock(b, R, E);
    const float d = pro.m_fDrive;
    const float H = pro.m_fDirect;
    const float X = pro.m_fExcess;
    const float Q = (1.0f + 0.3f * (C - 1.0f)) / C;
    const int shift = SaturationShift(C);

    const float* RSc = b.m_pResonanceScaling + shift;
    const float* RX = b.m_pResonanceTable;
    const float* in = b.m_pInput;
    const float* z = b.m_pDenormalNoise;
    float* out = b.m_pOutput;

    SLadderChannel<float> left = LoadChannel(b.m_pStateLeft);
    SLadderChannel<float> right = LoadChannel(b.m_pStateRight);
    int32_t index = b.m_nCutoffStart;
    const int32_t pairStep = 2 * b.m_nCutoffStep;
    float gain = pro.m_fGain;
    const float gainStep = pro.m_fGainStep;

    for (int j = 0; j < b.m_nFrames; j += 2) {
        const int i = index >> 8;
        const int q = index >> 9;
        SDiodeCoefficients c;
        c.k = RX[q] * (H + RSc[i] * X);
        // The stage factors of the scaled tangent (the channel's tables hold them unscaled).
        c.g = scale * b.m_pTangent[i];
        c.h = c.g * 0.5f;
        const float v = 1.0f + c.g;
        c.tau = 1.0f / v;
        c.G4 = 1.0f / (v - c.h * c.h * c.tau);
        c.G3 = 1.0f / (v - c.h * c.h * c.G4);
        c.G2 = 1.0f / (v - c.g * c.h * c.G3);
        c.alpha = c.h * c.tau;
        c.beta = c.h * c.G4;
        c.gamma = c.alpha * c.beta;
        c.delta = c.h * c.G3;
        c.epsilon = c.delta * c.g * c.G2;
        c.phi = c.beta * c.delta;
        c.pi = c.alpha * c.phi;
        c.kappa = c.g * c.tau;
        c.D = 1.0f / (1.0f + c.gamma * c.epsilon * c.k);
        const float outScale = c.k + 1.0f;
        for (int f = j; f < j + 2; ++f) {
            const float yl = DiodeFrame(left, in[2 * f] * d + z[2 * f], c, C, Q);
            const float yr = DiodeFrame(right, in[2 * f + 1] * d + z[2 * f + 1], c, C, Q);
            WriteLadderFrame<Add>(out, f, outScale * gain, yl, yr);
            gain += gainStep;
        }
        index += pairStep;
    }
    StoreChannel(b.m_pStateLeft, left);
    StoreChannel(b.m_pStateRight, right);
}

}  // namespace

template <bool Normal>
void RenderLadderBlock(const SZeroDelayFilterBlock& block, bool add) {
    const SLadderSetup su = BeginLadder<Normal>(block);
    if (OnlyLastTap(su.taps)) {
        add ? RenderLadder<Normal, true, true>(block, su) : RenderLadder<Normal, false, true>(block, su);
    } else {
        add ? RenderLadder<Normal, true, false>(block, su) : RenderLadder<Normal, false, false>(block, su);
    }
}

void CZeroDelayFilterModels::LadderBasic(const SZeroDelayFilterBlock& block, bool add) {
    RenderLadderBlock<false>(block, add);
}

void CZeroDelayFilterModels::LadderNormal(const SZeroDelayFilterBlock& block, bool add) {
    RenderLadderBlock<true>(block, add);
}

namespace {

// Decided once while the program starts, so that the render call never initialises anything
// (a use before that sees false and takes the SSE2 base).
const bool g_bWideLanes = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}();

}  // namespace

bool CZeroDelayFilterModels::HasWideLanes() { return g_bWideLanes; }

namespace {

const bool g_bWidestLanesSupported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0;
}();
std::atomic<bool> g_bWidestLanes{true};

}  // namespace

bool CZeroDelayFilterModels::HasWidestLanes() {
    return g_bWidestLanesSupported && g_bWidestLanes.load(std::memory_order_relaxed);
}

bool CZeroDelayFilterModels::UseWidestLanes(bool use) {
    return g_bWidestLanes.exchange(use, std::memory_order_relaxed);
}

void CZeroDelayFilterModels::LadderBasicGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RenderLadderGroups<false>(blocks, add, count);
}

void CZeroDelayFilterModels::LadderNormalGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    RenderLadderGroups<true>(blocks, add, count);
}

void CZeroDelayFilterModels::DiodeLadderBasic(const SZeroDelayFilterBlock& block, bool add) {
    add ? RenderDiodeLadder<true>(block) : RenderDiodeLadder<false>(block);
}
