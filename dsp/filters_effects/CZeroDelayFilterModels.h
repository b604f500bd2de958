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
    // MS20 blocks of one shape side by side, as the state-variable's.
    static void MS20LPBasicGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void MS20LPNormalGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void MS20HPBasicGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void MS20HPNormalGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void MS20LPBasicWide(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void MS20LPNormalWide(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void MS20LPNormalWideGathered(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void MS20LPNormalWideGathers(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void MS20LPNormalPairedGathers(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void MS20HPBasicWide(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void MS20HPNormalWide(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void MS20HPNormalWideGathered(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void MS20HPNormalWideGathers(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void MS20HPNormalPairedGathers(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void MS20LPBasicWidest(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void MS20LPNormalWidest(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void MS20HPBasicWidest(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void MS20HPNormalWidest(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);

    // State-variable: low, high, band or notch by sub-mode 0 to 3, saturating band stage and
    // output stage (coefficients per frame).
    static void StateVariableBasic(const SZeroDelayFilterBlock& block, bool add);
    static void StateVariableNormal(const SZeroDelayFilterBlock& block, bool add);
    // State-variable blocks of one model side by side, as the ladder's groups
    // below (the Wide forms built for AVX, the Widest for AVX-512, called as theirs are; the
    // sixteen lanes gather their table reads).
    static void StateVariableBasicGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void StateVariableNormalGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void StateVariableBasicWide(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void StateVariableNormalWide(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void StateVariableBasicWidest(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void StateVariableNormalWidest(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void StateVariableNormalWideGathered(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void StateVariableNormalWideGathers(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void StateVariableNormalPairedGathers(const SZeroDelayFilterBlock* const* blocks, const bool* add,
                                                 int count);

    // Four-stage ladder with global feedback, output mixed from the taps (input, two-pole,
    // four-pole) by sub-mode and poles (coefficients per pair of frames).
    static void LadderBasic(const SZeroDelayFilterBlock& block, bool add);
    static void LadderNormal(const SZeroDelayFilterBlock& block, bool add);
    // Any number of ladder blocks of one model side by side, a block in each vector lane (the
    // ladder's steps depend on each other, so only separate filters can run in parallel). The
    // blocks have the same frame count and distinct outputs and states, and none reads
    // another's output; block k is written (add[k] false) or added exactly as LadderBasic /
    // LadderNormal would do it alone. The other models' groups also take blocks that share an
    // output: those are written one after another in their order.
    static void LadderBasicGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void LadderNormalGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    // The same for five to eight blocks in one AVX vector, built apart for AVX: called only where
    // the model's form in the table of forms (dsp/common/SimdForms.h) is AVX or wider. The
    // WideGathered forms, built for AVX-512's 32 registers (with MIROVEL_AVX512), stand in for the
    // Wide ones where that form is AVX-512: the tanh-table
    // models' (state-variable and MS20 normal) read their tables with AVX2's gathers; the
    // ladder's keep their loads (its frames wait on a gather's latency) and keep more of their
    // frames' values in registers than the Wide ones' sixteen can. Where the form is AVX2, the
    // tanh-table models' WideGathers forms, built for AVX2, stand in for their Wide ones with the
    // same gathers, and their PairedGathers forms take nine to sixteen blocks in two AVX vectors
    // side by side, whose frames' chains overlap.
    static void LadderBasicWide(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void LadderNormalWide(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void LadderBasicWideGathered(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void LadderNormalWideGathered(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    // The ladder's nine to sixteen blocks in two AVX vectors side by side, whose frames' chains
    // overlap, where the processor has AVX but its AVX-512 lanes are not taken (built with the
    // Wide forms).
    static void LadderBasicPaired(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void LadderNormalPaired(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    // The same for nine to sixteen blocks in one AVX-512 vector, built apart for AVX-512 (with
    // MIROVEL_AVX512): called only where the model's form is AVX-512 (with its 256-bit forms).
    static void LadderBasicWidest(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void LadderNormalWidest(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);

    // Diode ladder: four coupled stages (coefficients per pair of frames).
    static void DiodeLadderBasic(const SZeroDelayFilterBlock& block, bool add);
    // Diode-ladder blocks side by side, as the state-variable's.
    static void DiodeLadderBasicGroup(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void DiodeLadderBasicWide(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);
    static void DiodeLadderBasicWidest(const SZeroDelayFilterBlock* const* blocks, const bool* add, int count);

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
