// The ladder and diode-ladder zero-delay models.
#include "dsp/filters_effects/CZeroDelayFilterModels.h"

#include "dsp/common/LadderPrologue.h"
#include "dsp/common/Simd.h"

namespace {

using Models = CZeroDelayFilterModels;

// The resonance factor table is read this many positions higher as saturation rises.
inline int SaturationShift(float C) { return static_cast<int>((C - 1.0f) * 128.0f); }

// Output mix of the ladder taps: the feedback node u, the first stage's input and the four
// stages.
template <typename T>
struct STaps {
    T a, b0, b1, b2, b3, b4;
};

// The high-passes take the binomial mix (1 − LP)^n of the first stage's input and the stages,
// so they fall at 6 dB per octave per pole below the cutoff, and the input's shaping cancels
// with the stages'. The mix is scaled back by the small-signal gain in front of the stages
// (Q × C into the basic ladder, whose tanh lookup's weights sum to 4095/4096; C into the normal
// ladder, which puts its Q in front of the last stage).
STaps<float> LadderTaps(const SZeroDelayFilterBlock& blk, bool normal, float Q, float R, float C) {
    const float t = blk.m_bCompensation ? R + 1.0f : 1.0f;
    const float q = normal ? Q : 1.0f;
    const bool twoPoles = blk.m_nPoles == 1;
    const float n = normal ? 1.0f / C : 4096.0f / (4095.0f * Q * C);
    const float n4 = normal ? 1.0f / (Q * C) : n;
    switch (blk.m_nSubMode & 3) {
        case 0:
            return twoPoles ? STaps<float>{0.0f, 0.0f, 0.0f, t * q, 0.0f, 0.0f}
                            : STaps<float>{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, t};
        case 1:
            return twoPoles ? STaps<float>{0.0f, n, -2.0f * n, n, 0.0f, 0.0f}
                            : STaps<float>{0.0f, n, -4.0f * n, 6.0f * n, -4.0f * n, n4};
        case 2:
            return STaps<float>{0.0f, 0.0f, 0.0f, -q, 0.0f, 1.0f};
        default:
            return STaps<float>{1.0f, 0.0f, 0.0f, q, 0.0f, -1.0f};
    }
}

template <typename T>
struct SLadderChannel {
    T s1, s2, s3, s4;
};

inline SLadderChannel<float> LoadChannel(const float* state) { return {state[0], state[1], state[2], state[3]}; }

inline void StoreChannel(float* state, const SLadderChannel<float>& s) {
    state[0] = s.s1;
    state[1] = s.s2;
    state[2] = s.s3;
    state[3] = s.s4;
}

// The shaping stages, once per sample type: the scalar ones are the models' own, the vector ones
// repeat their operations lane by lane.
inline float AsymmetricCubic(float v) { return Models::AsymmetricCubic(v); }
inline float SymmetricCubic(float v) { return Models::SymmetricCubic(v); }
inline float TanHLookup(const float* table, float x) { return Models::TanHLookup(table, x); }

inline F4 AsymmetricCubic(F4 v) {
    v = Max(v, F4(-1.01005f));
    v = Min(v, F4(0.99005f));
    return v * (F4(1.0f) - v * v * F4(1.0f / 3.0f) - F4(0.01f) * v);
}

inline F4 SymmetricCubic(F4 v) {
    v = Max(v, F4(-1.0f));
    v = Min(v, F4(1.0f));
    return v * (F4(1.0f) - v * v * F4(1.0f / 3.0f));
}

inline F4 TanHLookup(const float* table, F4 x) {
    F4 p = x * F4(1048576.0f) + F4(4194304.0f);
    p = Max(p, F4(0.0f));
    p = Min(p, F4(8388607.0f));
    const __m128i ip = TruncateToInt(p);
    alignas(16) int32_t pair[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(pair), _mm_srli_epi32(ip, 12));
    const F4 f = ToFloat(_mm_and_si128(ip, _mm_set1_epi32(4095)));
    const F4 lo = F4::Lanes(table[2 * pair[0]], table[2 * pair[1]], table[2 * pair[2]], table[2 * pair[3]]);
    const F4 hi =
        F4::Lanes(table[2 * pair[0] + 1], table[2 * pair[1] + 1], table[2 * pair[2] + 1], table[2 * pair[3] + 1]);
    return lo * (F4(4095.0f) - f) + hi * f;
}

template <bool Normal, typename T>
inline T LadderFrame(SLadderChannel<T>& s, T x, T z, T g, T g2, T g3, T F, T invDen, T C, T Q,
                     const STaps<T>& taps, const float* tanh) {
    x = x + z;
    const T sigma = s.s4 + g * s.s3 + g2 * s.s2 + g3 * s.s1;
    const T u = (x - sigma * F) * invDen;
    T in1;
    if constexpr (Normal) {
        in1 = AsymmetricCubic(C * u);
    } else {
        // The table quantises tiny values to 0, so the noise goes in again behind it.
        in1 = Q * TanHLookup(tanh, C * u) + z;
    }
    const T v1 = (in1 - s.s1) * g;
    const T y1 = s.s1 + v1;
    s.s1 = v1 + y1;
    const T in2 = Normal ? SymmetricCubic(y1) : y1;
    const T v2 = (in2 - s.s2) * g;
    const T y2 = s.s2 + v2;
    s.s2 = v2 + y2;
    const T in3 = Normal ? SymmetricCubic(y2) : y2;
    const T v3 = (in3 - s.s3) * g;
    const T y3 = s.s3 + v3;
    s.s3 = v3 + y3;
    const T in4 = Normal ? Q * SymmetricCubic(y3) : y3;
    const T v4 = (in4 - s.s4) * g;
    const T y4 = s.s4 + v4;
    s.s4 = v4 + y4;
    return taps.a * u + taps.b0 * in1 + taps.b1 * y1 + taps.b2 * y2 + taps.b3 * y3 + taps.b4 * y4;
}

// What a ladder block fixes before its first frame.
struct SLadderSetup {
    float d, H, X, C, Q, gain, gainStep;
    STaps<float> taps;
    const float* RSc;
};

template <bool Normal>
SLadderSetup BeginLadder(const SZeroDelayFilterBlock& b) {
    const float C = 3.0f * b.m_fSaturation + 1.0f;
    const float R = 5.0f * b.m_fResonance;
    const float E = 3.0f - (C - 1.0f) / 3.0f;
    const SLadderPrologue pro = BeginLadderBlock(b, R, E);
    const float Q = R >= 2.5f ? (1.0f + ((R - 2.5f) * 0.125f / 2.5f + 0.125f) * (C - 1.0f) / 3.0f) / C
                              : (1.0f + (C - 1.0f) / 24.0f) / C;
    return {pro.m_fDrive, pro.m_fDirect,   pro.m_fExcess, C, Q, pro.m_fGain, pro.m_fGainStep, LadderTaps(b, Normal, Q, R, C),
            b.m_pResonanceScaling + SaturationShift(C)};
}

template <bool Normal, bool Add>
void RenderLadder(const SZeroDelayFilterBlock& b) {
    const SLadderSetup su = BeginLadder<Normal>(b);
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
            const float yl = LadderFrame<Normal>(left, in[2 * f] * d, z[2 * f], g, g2, g3, F, invDen, C, Q, taps,
                                                 b.m_pTanH);
            const float yr = LadderFrame<Normal>(right, in[2 * f + 1] * d, z[2 * f + 1], g, g2, g3, F, invDen, C, Q,
                                                 taps, b.m_pTanH);
            WriteLadderFrame<Add>(out, f, outScale * gain, yl, yr);
            gain += gainStep;
        }
        index += pairStep;
    }
    StoreChannel(b.m_pStateLeft, left);
    StoreChannel(b.m_pStateRight, right);
}

// Blocks beyond count run lane 0's block again; their results are dropped.
template <bool Normal>
void RenderLadderGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count) {
    const SZeroDelayFilterBlock* b[4];
    bool adds[4];
    for (int l = 0; l < 4; ++l) {
        b[l] = blocks[l < count ? l : 0];
        adds[l] = l < count ? add[l] : false;
    }
    SLadderSetup su[4];
    for (int l = 0; l < 4; ++l) su[l] = BeginLadder<Normal>(*b[l]);
    auto lanes = [&su](float SLadderSetup::*m) { return F4::Lanes(su[0].*m, su[1].*m, su[2].*m, su[3].*m); };
    auto tapLanes = [&su](float STaps<float>::*m) {
        return F4::Lanes(su[0].taps.*m, su[1].taps.*m, su[2].taps.*m, su[3].taps.*m);
    };
    const F4 d = lanes(&SLadderSetup::d);
    const F4 H = lanes(&SLadderSetup::H);
    const F4 X = lanes(&SLadderSetup::X);
    const F4 C = lanes(&SLadderSetup::C);
    const F4 Q = lanes(&SLadderSetup::Q);
    const STaps<F4> taps{tapLanes(&STaps<float>::a),  tapLanes(&STaps<float>::b0), tapLanes(&STaps<float>::b1),
                         tapLanes(&STaps<float>::b2), tapLanes(&STaps<float>::b3), tapLanes(&STaps<float>::b4)};
    const __m128 addMask = LaneMask(adds[0], adds[1], adds[2], adds[3]);
    F4 gain = lanes(&SLadderSetup::gain);
    const F4 gainStep = lanes(&SLadderSetup::gainStep);

    F4 columns[4];
    LoadColumns(b[0]->m_pStateLeft, b[1]->m_pStateLeft, b[2]->m_pStateLeft, b[3]->m_pStateLeft, columns);
    SLadderChannel<F4> left{columns[0], columns[1], columns[2], columns[3]};
    LoadColumns(b[0]->m_pStateRight, b[1]->m_pStateRight, b[2]->m_pStateRight, b[3]->m_pStateRight, columns);
    SLadderChannel<F4> right{columns[0], columns[1], columns[2], columns[3]};

    int32_t index[4];
    int32_t pairStep[4];
    for (int l = 0; l < 4; ++l) {
        index[l] = b[l]->m_nCutoffStart;
        pairStep[l] = 2 * b[l]->m_nCutoffStep;
    }
    const float* tanh = b[0]->m_pTanH;
    const int frames = b[0]->m_nFrames;
    float scratch[4][2] = {};

    for (int j = 0; j < frames; j += 2) {
        float rx[4], rs[4], t1[4], t2[4];
        for (int l = 0; l < 4; ++l) {
            const int i = index[l] >> 8;
            rx[l] = b[l]->m_pResonanceTable[index[l] >> 9];
            rs[l] = su[l].RSc[i];
            t1[l] = b[l]->m_pTangent[i];
            t2[l] = b[l]->m_pTangent2[i];
            index[l] += pairStep[l];
        }
        const F4 T2 = F4::Lanes(t2);
        const F4 k = F4::Lanes(rx) * (H + F4::Lanes(rs) * X);
        const F4 g = F4::Lanes(t1) * T2;
        const F4 F = k * T2;
        const F4 g2 = g * g;
        const F4 g3 = g2 * g;
        const F4 invDen = F4(1.0f) / (F4(1.0f) + g2 * g2 * k);
        const F4 outScale = k + F4(1.0f);
        for (int f = j; f < j + 2; ++f) {
            F4 xl, xr, zl, zr;
            LoadPairs(b[0]->m_pInput + 2 * f, b[1]->m_pInput + 2 * f, b[2]->m_pInput + 2 * f,
                      b[3]->m_pInput + 2 * f, xl, xr);
            LoadPairs(b[0]->m_pDenormalNoise + 2 * f, b[1]->m_pDenormalNoise + 2 * f,
                      b[2]->m_pDenormalNoise + 2 * f, b[3]->m_pDenormalNoise + 2 * f, zl, zr);
            const F4 yl = LadderFrame<Normal>(left, xl * d, zl, g, g2, g3, F, invDen, C, Q, taps, tanh);
            const F4 yr = LadderFrame<Normal>(right, xr * d, zr, g, g2, g3, F, invDen, C, Q, taps, tanh);
            const F4 G = outScale * gain;
            F4 pl = G * yl;
            F4 pr = G * yr;
            float* o[4];
            for (int l = 0; l < 4; ++l) o[l] = l < count ? b[l]->m_pOutput + 2 * f : scratch[l];
            F4 ol, orr;
            LoadPairs(o[0], o[1], o[2], o[3], ol, orr);
            pl = Select(addMask, ol + pl, pl);
            pr = Select(addMask, orr + pr, pr);
            StorePairs(o[0], o[1], o[2], o[3], pl, pr);
            gain += gainStep;
        }
    }
    float states[4][4];
    const SLadderChannel<F4>* channels[2] = {&left, &right};
    for (int side = 0; side < 2; ++side) {
        const F4 out[4] = {channels[side]->s1, channels[side]->s2, channels[side]->s3, channels[side]->s4};
        StoreColumns(out, states[0], states[1], states[2], states[3]);
        for (int l = 0; l < count; ++l) {
            float* state = side == 0 ? b[l]->m_pStateLeft : b[l]->m_pStateRight;
            for (int s = 0; s < 4; ++s) state[s] = states[l][s];
        }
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

void CZeroDelayFilterModels::LadderBasic(const SZeroDelayFilterBlock& block, bool add) {
    add ? RenderLadder<false, true>(block) : RenderLadder<false, false>(block);
}

void CZeroDelayFilterModels::LadderNormal(const SZeroDelayFilterBlock& block, bool add) {
    add ? RenderLadder<true, true>(block) : RenderLadder<true, false>(block);
}

void CZeroDelayFilterModels::LadderBasicGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                              int count) {
    RenderLadderGroup<false>(blocks, add, count);
}

void CZeroDelayFilterModels::LadderNormalGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                               int count) {
    RenderLadderGroup<true>(blocks, add, count);
}

void CZeroDelayFilterModels::DiodeLadderBasic(const SZeroDelayFilterBlock& block, bool add) {
    add ? RenderDiodeLadder<true>(block) : RenderDiodeLadder<false>(block);
}
