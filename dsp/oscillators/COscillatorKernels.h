// The oscillator's sample loops: band-limited two-point reads of mip levels, one block of one unison voice or sub-oscillator at a time.
#pragma once

#include <cstdint>

#include "dsp/common/SimdForms.h"
#include "dsp/oscillators/eOscRuntimeAlgorithms.h"

// What one voice reads during one block. Levels are 16.16 mip-level positions; a start of 0
// (levels, shapes) or -1 (bend) means none: the ramp starts at the target. Phases are in
// 1/65536 source sample of a 2048-sample cycle.
struct SOscillatorReadBlock {
    int32_t m_nCount = 0;          // phase steps to read (even)
    int32_t m_nRampLength = 1;     // the block length the ramps divide by
    uint32_t m_nPhase = 0;         // start phase; the end phase on return
    int32_t m_nIncrement = 0;      // increment of the first step
    int32_t m_nIncrementStep = 0;  // change of the increment per step
    int32_t m_nRuntime = 0;        // eOscRuntimeAlgorithms
    int32_t m_nLevel[3] = {};      // targets
    int32_t m_nPrevLevel[3] = {};  // starts (0 = none)
    float m_fGain[3] = {1.0f, 1.0f, 1.0f};
    int32_t m_nPulseOffset0 = 0, m_nPulseOffset1 = 0;
    float m_fShape0 = 0.0f, m_fShape1 = 0.0f;  // sync ratio or bit-depth steps
    int32_t m_nBend0 = -1, m_nBend1 = 0;
    const float* m_pSyncWindow = nullptr;  // 2049 points
    // A single table's level storage, or a wavetable's frame level pointers with the position
    // (14-bit fraction) moving from m_nPosition0 to m_nPosition1.
    const float* m_pLevels = nullptr;
    const float* const* m_pFrameLevels = nullptr;
    int32_t m_nPosition0 = 0, m_nPosition1 = 0;
    // Frequency modulation: the float increment ramps from m_fIncrement0 to m_fIncrement1 and
    // is scaled by m_pModulation[f]. Phase modulation: the read phase is offset by a cycle x
    // m_pModulation[f].
    int32_t m_nModulation = 0;  // 0 none, 1 frequency, 2 phase
    const float* m_pModulation = nullptr;
    float m_fIncrement0 = 0.0f, m_fIncrement1 = 0.0f;
};

// A wavetable block's read of one level between two frames where neither the level's table nor
// the pair of frames changes over the block: the two frames' storage at the level's first point,
// its length, the level (whose 16-bit fraction blends the next level in) and the position between
// the frames (a 14-bit fraction), each moving by its step a step.
struct SFramesRead {
    const float* m_pFrame[2] = {nullptr, nullptr};
    uint32_t m_nLength = 0;
    int32_t m_nLevel = 0, m_nLevelStep = 0;
    int32_t m_nPosition = 0, m_nPositionStep = 0;
};

// A block's read of two or three levels of one table (the two- and three-level algorithms), each
// held over the block and weighed by its gain: m_nLevels levels (16.16) and their gains, in the
// order the read sums them.
struct SLevelsRead {
    const float* m_pStorage = nullptr;
    int32_t m_nLevels = 0;
    int32_t m_nLevel[3] = {};
    float m_fGain[3] = {};
};

class COscillatorKernels {
public:
    static constexpr int32_t kCycleLength = 2048;
    static constexpr uint32_t kPhaseMask = (static_cast<uint32_t>(kCycleLength) << 16) - 1u;
    static constexpr int32_t kMaxFrames = 1024;
    // A read takes the phase's top 20 bits as its cycle fraction (phase >> kReadShift): a
    // 16-bit fraction's rounding of the phase would leave steps of 1/32 of a point at the longest
    // levels, whose error in the strong upper partials of a bright wave lies about 40 dB down,
    // between the harmonics.
    static constexpr int kReadShift = 7;
    // A 16-bit cycle fraction (as the sync and bend curves give) in the read's form.
    static constexpr uint32_t ReadFraction16(uint32_t u) { return u << (11 - kReadShift); }

    // One sample at level position level and 20-bit cycle fraction u of the level storage.
    static float ReadPoint(const float* storage, int32_t level, uint32_t u);

    // Reads block.m_nCount samples into samples (phase step q into samples[q]) and leaves the
    // end phase in block.m_nPhase. phases holds kMaxFrames entries of scratch.
    static void RenderSamples(SOscillatorReadBlock& block, uint32_t* phases, float* samples);

    // The phase after count steps of increment, changing by step per step.
    static uint32_t AdvancePhase(uint32_t phase, int32_t increment, int32_t step, int32_t count) {
        return PhaseAfter(phase, increment, step, count);
    }
    // The same with frequency modulation: steps of int(increment(q) x modulation[q]).
    static uint32_t AdvancePhaseFM(uint32_t phase, float increment0, float increment1, int32_t rampLength,
                                   const float* modulation, int32_t count);

    // Stereo frames f = 0 .. count - 1 of out (interleaved) get source[f] x (gain + f x step)
    // per side, added to what they hold when add is set.
    static void MixStereo(float* out, const float* source, int32_t count, float gainL, float stepL, float gainR,
                          float stepR, bool add);
    // Mono: out[f] = offset + source[f] x (gain + f x step).
    static void MixMono(float* out, const float* source, int32_t count, float gain, float step, float offset);
    // out = (add ? out : 0) + sub[f] x modulation (stereo frames).
    static void MultiplyStereo(float* out, const float* modulation, const float* sub, int32_t count, bool add);
    // left += (1 - pan) x sub[f], right += pan x sub[f], pan moving from pan0 by step per frame.
    static void AddPannedMono(float* out, const float* sub, int32_t count, float pan0, float step);
    // Both sides of every frame get noise[f] (+ offset for the mono form).
    static void WriteNoiseStereo(float* out, const float* noise, int32_t count);
    static void WriteNoiseMono(float* out, const float* noise, int32_t count, float offset);

    // A block's steps read (RenderSamples) and mixed one frame late into an interleaved stereo
    // target (MixStereo of count frames, the first taking held); held then keeps the last step
    // for the next block. phases and samples hold kMaxFrames + 1 entries of scratch. Where the
    // processor has AVX2 and the block reads one, two or three held levels of a table, or one
    // level of a wavetable, without modulation, the steps go from phase to mix in registers,
    // with the same bits.
    static void RenderMixStereo(SOscillatorReadBlock& block, uint32_t* phases, float* samples, float& held, float* out,
                                int32_t count, float gainL, float stepL, float gainR, float stepR, bool add);
    // The same for a block of a single table (kWavetable false: m_pFrameLevels null) or of a
    // wavetable, the common forms of that kind inline.
    template <bool kWavetable>
    static void RenderMixStereoOf(SOscillatorReadBlock& block, uint32_t* phases, float* samples, float& held,
                                  float* out, int32_t count, float gainL, float stepL, float gainR, float stepR,
                                  bool add);
    // That path, built apart for AVX2; level is the held level, n the block's steps (count).
    using HeldMixForm = void (*)(const float* storage, int32_t level, uint32_t phase, int32_t increment,
                                 int32_t incrementStep, float& held, float* out, int32_t n, float gainL, float stepL,
                                 float gainR, float stepR, bool add);
    static void RenderHeldMixStereoWide(const float* storage, int32_t level, uint32_t phase, int32_t increment,
                                        int32_t incrementStep, float& held, float* out, int32_t n, float gainL,
                                        float stepL, float gainR, float stepR, bool add);

    // The same for a wavetable's read (SFramesRead), built apart for AVX2 and for AVX-512:
    // RenderMixStereo takes it where the block reads one level of a wavetable without
    // modulation and neither the level's table nor the pair of frames changes over it.
    static void RenderFramesMixStereoWide(const SFramesRead& read, uint32_t phase, int32_t increment,
                                          int32_t incrementStep, float& held, float* out, int32_t n, float gainL,
                                          float stepL, float gainR, float stepR, bool add);
    static void RenderFramesMixStereoWidest(const SFramesRead& read, uint32_t phase, int32_t increment,
                                            int32_t incrementStep, float& held, float* out, int32_t n, float gainL,
                                            float stepL, float gainR, float stepR, bool add);

    // The same for two or three held levels (SLevelsRead), built apart for AVX2 and for AVX-512:
    // RenderMixStereo takes it where the block reads them from one table without modulation and
    // none of them moves over the block. Each vector of steps' phases serves every level.
    static void RenderLevelsMixStereoWide(const SLevelsRead& read, uint32_t phase, int32_t increment,
                                          int32_t incrementStep, float& held, float* out, int32_t n, float gainL,
                                          float stepL, float gainR, float stepR, bool add);
    static void RenderLevelsMixStereoWidest(const SLevelsRead& read, uint32_t phase, int32_t increment,
                                            int32_t incrementStep, float& held, float* out, int32_t n, float gainL,
                                            float stepL, float gainR, float stepR, bool add);

    // The form of that path RenderMixStereoOf takes for a block of count steps (its phase masked)
    // that reads one level of a table without modulation, chosen once for all the voices of a
    // pass: null where it takes none (no AVX2, or count outside 1 .. kMaxFrames). With
    // HoldsSingleLevel, which tells whether a single-level block (eOscRuntimeSingle) whose level
    // moves from prev to target over a ramp holds one over it, and which, a caller that has each
    // voice's values at hand renders the block as RenderMixStereoOf would, with AdvancePhase for
    // its end phase.
    static HeldMixForm HeldMixFor(int32_t count) {
        if (!FusedReads(count)) return nullptr;
        return WidestReads() ? MIROVEL_AVX512_ROUTINE(RenderHeldMixStereoWidest) : RenderHeldMixStereoWide;
    }
    static bool HoldsSingleLevel(int32_t target, int32_t prev, int32_t ramp, int32_t& level) {
        if (prev == 0 || prev == target) {
            level = target;
            return true;
        }
        const int32_t way = target - prev;
        level = prev;
        return way > -ramp && way < ramp;
    }

    // The same sixteen steps to a vector, built apart for AVX-512 (with MIROVEL_AVX512); the same
    // bits. RenderMixStereo takes it where the table of forms gives the reads AVX-512.
    static void RenderHeldMixStereoWidest(const float* storage, int32_t level, uint32_t phase, int32_t increment,
                                          int32_t incrementStep, float& held, float* out, int32_t n, float gainL,
                                          float stepL, float gainR, float stepR, bool add);

    // The read of one held level, built apart for AVX2 (whose 32-bit products and eight lanes
    // halve its index arithmetic): RenderSamples takes it when the processor has AVX2. The
    // same bits as the base's.
    static void ReadHeldLevelWide(const float* storage, int32_t level, const uint32_t* phases, float* out, int32_t n);
    // The same for one level that moves by levelStep a step.
    static void ReadMovingLevelWide(const float* storage, int32_t level, int32_t levelStep, const uint32_t* phases,
                                    float* out, int32_t n);
    // A wavetable's read of one level between two frames, the position moving by positionStep.
    static void ReadFramesWide(const float* const* frames, int32_t level, int32_t levelStep, int32_t position,
                               int32_t positionStep, const uint32_t* phases, float* out, int32_t n);

private:
    // The reads' forms in the table of forms.
    static bool WideReads() { return simdforms::Runs(eKernelFamily::kOscillatorReads, eSimdForm::kAvx2); }
    static bool WidestReads() { return simdforms::Runs(eKernelFamily::kOscillatorReads, eSimdForm::kAvx512); }
    // Whether a block of count steps may go from phase to mix in registers.
    static bool FusedReads(int32_t count) { return WideReads() && count > 0 && count <= kMaxFrames; }
    // The phase after count steps: masked additions in 32-bit wrapping arithmetic equal one
    // masked closed form.
    static uint32_t PhaseAfter(uint32_t phase, int32_t increment, int32_t step, int32_t count) {
        const uint32_t n = static_cast<uint32_t>(count);
        const uint32_t triangle = n == 0 ? 0u : (n * (n - 1u)) / 2u;
        return (phase + n * static_cast<uint32_t>(increment) + triangle * static_cast<uint32_t>(step)) & kPhaseMask;
    }
    // Whether level i of a block of the algorithm runtime may move over it: level 2 always may;
    // the phase-shaped difference moves level 1 with it, the three-level form level 3.
    static bool LevelMayMove(int32_t runtime, int i) {
        return i == 1 || (i == 0 && runtime == eOscRuntimePhaseShaped) || (i == 2 && runtime == eOscRuntimeThreeLevels);
    }
    // Whether RenderSamples holds level i of block b over it, and at which level: the target
    // where the level may not move or has no start (0), else the last block's level where the
    // way to the target is too short for a step of its ramp (as a pitch that wavers by a little
    // moves it): a quotient by ramp (1 or more) that rounds toward zero is zero exactly where the
    // way lies strictly between -ramp and ramp, so no division tells it.
    static bool BlockHoldsLevel(const SOscillatorReadBlock& b, int i, int32_t ramp, int32_t& level) {
        const int32_t target = b.m_nLevel[i];
        if (!LevelMayMove(b.m_nRuntime, i)) {
            level = target;
            return true;
        }
        return HoldsSingleLevel(target, b.m_nPrevLevel[i], ramp, level);
    }
    // The level tables' first points and lengths (CWaveTableManager's), for the wavetable read.
    static const int32_t* const s_pWaveformStarts;
    static const int32_t* const s_pWaveformLengths;
    // RenderMixStereoOf's every form but one level of one table held over the block or of a
    // wavetable: two or three held levels, else the read and then the mix.
    static void RenderMixStereoOther(SOscillatorReadBlock& block, uint32_t* phases, float* samples, float& held,
                                     float* out, int32_t count, float gainL, float stepL, float gainR, float stepR,
                                     bool add);
};

// The common blocks, one level of one table held over it or one level of a wavetable, go to their
// read-and-mix from here, inline where a voice's block is set up (no call, and no block fields read
// back that the caller has just set); every other form is chosen out of line.
template <bool kWavetable>
inline void COscillatorKernels::RenderMixStereoOf(SOscillatorReadBlock& b, uint32_t* phases, float* samples,
                                                  float& held, float* out, int32_t count, float gainL, float stepL,
                                                  float gainR, float stepR, bool add) {
    const int32_t ramp = b.m_nRampLength > 0 ? b.m_nRampLength : 1;
    if (b.m_nRuntime == eOscRuntimeSingle && FusedReads(count) && b.m_nCount == count && b.m_nModulation == 0) {
        // A fused form's read from the block's start phase, which leaves the block as
        // RenderSamples would.
        const uint32_t phase = b.m_nPhase & kPhaseMask;
        if (int32_t level; !kWavetable && b.m_pFrameLevels == nullptr && BlockHoldsLevel(b, 1, ramp, level)) {
            // The plain reads RenderSamples makes with ReadHeldLevel.
            b.m_nRampLength = ramp;
            (WidestReads() ? MIROVEL_AVX512_ROUTINE(RenderHeldMixStereoWidest) : RenderHeldMixStereoWide)(
                b.m_pLevels, level, phase, b.m_nIncrement, b.m_nIncrementStep, held, out, count, gainL, stepL, gainR,
                stepR, add);
            b.m_nPhase = PhaseAfter(phase, b.m_nIncrement, b.m_nIncrementStep, count);
            return;
        }
        if (kWavetable && b.m_pFrameLevels != nullptr) {
            // RenderSamples' level and position for ReadFrames, where the level keeps its table
            // and the position its pair of frames from the first step to the last.
            const int32_t target = b.m_nLevel[1], prev = b.m_nPrevLevel[1];
            const bool moving = prev != 0 && prev != target;
            const int32_t level = moving ? prev : target, levelStep = moving ? (target - prev) / ramp : 0;
            const int32_t p0 = b.m_nPosition0, p1 = b.m_nPosition1;
            const int32_t position = p0 != p1 ? p0 : p1, positionStep = p0 != p1 ? (p1 - p0) / ramp : 0;
            const int32_t last = count - 1;
            const int32_t table = level >> 16, frame = position >> 14;
            if ((level + last * levelStep) >> 16 == table && (position + last * positionStep) >> 14 == frame) {
                const int32_t start = s_pWaveformStarts[table];
                // Every field given, so that none is cleared first.
                const SFramesRead read{{b.m_pFrameLevels[frame] + start, b.m_pFrameLevels[frame + 1] + start},
                                       static_cast<uint32_t>(s_pWaveformLengths[table]),
                                       level,
                                       levelStep,
                                       position,
                                       positionStep};
                b.m_nRampLength = ramp;
                (WidestReads() ? MIROVEL_AVX512_ROUTINE(RenderFramesMixStereoWidest) : RenderFramesMixStereoWide)(
                    read, phase, b.m_nIncrement, b.m_nIncrementStep, held, out, count, gainL, stepL, gainR, stepR, add);
                b.m_nPhase = PhaseAfter(phase, b.m_nIncrement, b.m_nIncrementStep, count);
                return;
            }
        }
    }
    RenderMixStereoOther(b, phases, samples, held, out, count, gainL, stepL, gainR, stepR, add);
}
