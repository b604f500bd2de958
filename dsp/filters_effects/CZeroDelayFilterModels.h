// The sweeping filter's zero-delay-feedback models (MS20, state-variable, ladder, diode ladder) as per-block stereo routines.
#pragma once

#include "dsp/filters_effects/SZeroDelayFilterBlock.h"

// Every routine filters one block: trapezoidal one-pole integrators whose instantaneous feedback
// is solved in closed form, with a nonlinear stage inside the loop. "Basic" variants shape with
// cubic polynomials, "Normal" variants with the interpolated tanh tables. The output sample of
// frame j is G_j x y_j with G_j = (gain start + j x gain step) x 10, written (add false) or added
// (add true). Routines never allocate and never branch per sample on the configuration.
class CZeroDelayFilterModels {
public:
    // MS20: a one-pole on the input, then the second-order core with positive high-pass
    // feedback of the last stage; the low-pass takes the last stage, the high-pass the
    // nonlinear stage (coefficients per frame).
    static void MS20LPBasic(const SZeroDelayFilterBlock& block, bool add);
    static void MS20LPNormal(const SZeroDelayFilterBlock& block, bool add);
    static void MS20HPBasic(const SZeroDelayFilterBlock& block, bool add);
    static void MS20HPNormal(const SZeroDelayFilterBlock& block, bool add);

    // State-variable: low, high, band or notch by sub-mode 0 to 3, saturating band stage and
    // output stage (coefficients per frame).
    static void StateVariableBasic(const SZeroDelayFilterBlock& block, bool add);
    static void StateVariableNormal(const SZeroDelayFilterBlock& block, bool add);

    // Four-stage ladder with global feedback, output mixed from the taps (input, two-pole,
    // four-pole) by sub-mode and poles (coefficients per pair of frames).
    static void LadderBasic(const SZeroDelayFilterBlock& block, bool add);
    static void LadderNormal(const SZeroDelayFilterBlock& block, bool add);

    // Diode ladder: four coupled stages (coefficients per pair of frames).
    static void DiodeLadderBasic(const SZeroDelayFilterBlock& block, bool add);

    // Any number of blocks of one model and quality side by side, a block in each vector lane
    // (a filter's steps depend on each other, so only separate filters can run in parallel), in
    // the form the table of forms (dsp/common/SimdForms.h) gives the model's family. The blocks
    // have the same frame count and distinct states, and none reads another's output; block k is
    // written (add[k] false) or added exactly as the model's routine for one block would do it
    // alone. Blocks of the other models' groups may share an output (the ladder's may not): those
    // are written one after another in their order.
    static void LadderBasicGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void LadderNormalGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void StateVariableBasicGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void StateVariableNormalGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void DiodeLadderBasicGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void MS20LPBasicGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void MS20LPNormalGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void MS20HPBasicGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void MS20HPNormalGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);

    // The cubic soft clip of the basic stages with a slight asymmetry; clamped where its slope
    // is 0 (-0.01 -+ sqrt(1.0001)).
    static inline float AsymmetricCubic(float v) {
        v = v > -1.01005f ? v : -1.01005f;
        v = v < 0.99005f ? v : 0.99005f;
        return v * (1.0f - v * v * (1.0f / 3.0f) - 0.01f * v);
    }
    // The symmetric cubic, clamped to -1 to 1.
    static inline float SymmetricCubic(float v) {
        v = v > -1.0f ? v : -1.0f;
        v = v < 1.0f ? v : 1.0f;
        return v * (1.0f - v * v * (1.0f / 3.0f));
    }

    // Interpolated lookup of a tanh pair table at x (clamped to -4 to 4).
    static inline float TanHLookup(const float* table, float x) {
        float p = x * 1048576.0f + 4194304.0f;
        p = p > 0.0f ? p : 0.0f;  // also maps NaN to 0
        p = p < 8388607.0f ? p : 8388607.0f;
        const int ip = static_cast<int>(p);
        const int pair = ip >> 12;
        const float f = static_cast<float>(ip & 4095);
        return table[2 * pair] * (4095.0f - f) + table[2 * pair + 1] * f;
    }
};
