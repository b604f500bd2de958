// The oscillator's sample loops: phases, two-point mip-level reads per run-time algorithm, and the gain and pan stages.
#include "dsp/oscillators/COscillatorKernels.h"

#include <cmath>

#include "dsp/common/Simd.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/oscillators/HeldLevelRead.h"
#include "dsp/oscillators/eOscRuntimeAlgorithms.h"

// Renders one block of oscillator steps from level tables and mixes it into audio buffers.
// RenderSamples first writes the phase of every step into scratch, stores the end phase, settles
// which levels move, then reads the steps with a vector read or with RunAlgorithm's scalar loops.
// RenderMixStereo puts a gain-ramped stereo mix behind that read, one frame late, and skips the
// scratch buffers where a fused form can do both at once. The block struct carries the state: its
// phase is advanced in place, and its count and ramp length may be corrected, so the caller must
// refill the ramps' ends before the next block. The remaining functions are plain gain, pan and
// copy loops over finished samples.
const int32_t* const COscillatorKernels::s_pWaveformStarts = CWaveTableManager::sWaveformStarts;
const int32_t* const COscillatorKernels::s_pWaveformLengths = CWaveTableManager::sWaveformLengths;

namespace {

// Both factors are powers of two, so scaling a 16-bit or 14-bit fraction by them is exact in
// float.
constexpr float kInv65536 = 1.0f / 65536.0f;
constexpr float kInv16384 = 1.0f / 16384.0f;

// A float that becomes an int without leaving int32's range (modulation can be large).
inline int32_t SafeInt(float x) {
    // The limit is 2^30, which a float holds exactly and which leaves the cast well inside int32:
    // an input of 3e9 comes out as 1073741824.
    const float limit = 1073741824.0f;
    x = x > limit ? limit : x;
    x = x < -limit ? -limit : x;
    return static_cast<int32_t>(x);
}

// Where a read at (level, u) finds its four points and where it reads between them; both frames
// of a wavetable pair share it.
struct SPointIndex {
    int32_t m_nOffset;
    float m_fT, m_fBeta;
};

// Splits a 16.16 level into its table (high half) and the blend toward the next one (low half):
// level 0x18000 gives j = 1 and a blend of 0.5. The level must not be negative or past the tables,
// as j indexes them unchecked.
inline SPointIndex IndexOf(int32_t level, uint32_t u) {
    const int32_t j = level >> 16;
    // The product is the place in the table with 20 fraction bits. With a length of 2048 and a
    // 20-bit u it stays below 2^31, so it fits the unsigned word; a wider u would spill over.
    const uint32_t x = static_cast<uint32_t>(CWaveTableManager::sWaveformLengths[j]) * u;
    return {CWaveTableManager::sWaveformStarts[j] + FirstPairOf(x), PointFraction(x),
            static_cast<float>(level & 0xFFFF) * kInv65536};
}

// One index serves any storage laid out by the same starts and lengths, which is why a wavetable
// read computes it once and fetches twice.
inline float Fetch(const float* storage, const SPointIndex& i) {
    return HeldPoint(storage + i.m_nOffset, i.m_fT, i.m_fBeta);
}

// Reads level i (0..2) at phase step q; levels and wavetable position either stay or move
// linearly over the block.
template <bool kWavetable, bool kMovingLevels, bool kMovingPosition>
struct SReader {
    // Only one of the two sources is read, by kWavetable; the other may be null.
    const float* m_pLevels;
    const float* const* m_pFrames;
    int32_t m_nLevel[3];
    int32_t m_nLevelStep[3];
    int32_t m_nPosition;
    int32_t m_nPositionStep;

    inline float operator()(int i, int32_t q, uint32_t u) const {
        // The level comes from q itself rather than from a running sum, so the reader keeps no
        // state and may be called several times for one step, as the summed and pulse algorithms
        // do.
        const int32_t level = kMovingLevels ? m_nLevel[i] + q * m_nLevelStep[i] : m_nLevel[i];
        const SPointIndex index = IndexOf(level, u);
        if constexpr (!kWavetable) {
            return Fetch(m_pLevels, index);
        } else {
            const int32_t p = kMovingPosition ? m_nPosition + q * m_nPositionStep : m_nPosition;
            // The position has a 14-bit fraction: p = 24576 gives frame 1 and w = 0.5, the even
            // mix of frames 1 and 2. Frame k + 1 is fetched even when w is 0, so the pointer list
            // needs a valid entry after the last frame a position can name.
            const int32_t k = p >> 14;
            const float w = static_cast<float>(p & 0x3FFF) * kInv16384;
            return (1.0f - w) * Fetch(m_pFrames[k], index) + w * Fetch(m_pFrames[k + 1], index);
        }
    }
};

// A curve of 2049 points read at point phase >> 16 with linear interpolation.
inline float ReadCurve(const float* curve, uint32_t phase) {
    // A masked phase has 27 bits, so i runs from 0 to 2047 and curve[i + 1] reaches at most point
    // 2048, the extra one. An unmasked phase would read past the curve. Phase 0x18000 reads
    // halfway between points 1 and 2.
    const uint32_t i = phase >> 16;
    const float f = static_cast<float>(phase & 0xFFFFu) * kInv65536;
    return curve[i] + f * (curve[i + 1] - curve[i]);
}

// Writes out[q] for every step of the block, with the reader type fixing at compile time what
// moves. It divides by the ramp length without a check, so RenderSamples must have raised it to at
// least 1. For a single table RenderSamples serves the summed and pulse algorithms itself, so
// those cases run here for wavetables.
template <class R>
void RunAlgorithm(const SOscillatorReadBlock& b, const uint32_t* phases, float* out, const R& read) {
    const int32_t n = b.m_nCount;
    const float inv = 1.0f / static_cast<float>(b.m_nRampLength);
    switch (b.m_nRuntime) {
        case eOscRuntimeTwoLevels:
        case eOscRuntimePhaseShaped: {
            const float g1 = b.m_fGain[0], g2 = b.m_fGain[1];
            for (int32_t q = 0; q < n; ++q) {
                const uint32_t u = phases[q] >> COscillatorKernels::kReadShift;
                // The higher level is added first, as in RenderSamples' vector path; float sums
                // depend on their order, so changing one place alone would change the bits.
                out[q] = g2 * read(1, q, u) + g1 * read(0, q, u);
            }
            break;
        }
        case eOscRuntimeThreeLevels: {
            const float g1 = b.m_fGain[0], g2 = b.m_fGain[1], g3 = b.m_fGain[2];
            for (int32_t q = 0; q < n; ++q) {
                const uint32_t u = phases[q] >> COscillatorKernels::kReadShift;
                out[q] = g3 * read(2, q, u) + g2 * read(1, q, u) + g1 * read(0, q, u);
            }
            break;
        }
        case eOscRuntimePulse: {
            const int32_t o0 = b.m_nPulseOffset0;
            // The step is cut toward zero, so the offset never overshoots its target: from 0 to
            // 1000 over 64 steps d is 15, not 15.625, and step 63 is at 945.
            const int32_t d = static_cast<int32_t>(static_cast<float>(b.m_nPulseOffset1 - o0) * inv);
            for (int32_t q = 0; q < n; ++q) {
                const uint32_t phase = phases[q];
                // A negative offset becomes a large unsigned number, and the wrapped sum masks to
                // the right place in the cycle because the cycle length, 2^27, divides 2^32.
                const uint32_t shifted = (phase + static_cast<uint32_t>(o0 + q * d)) & COscillatorKernels::kPhaseMask;
                out[q] = read(1, q, phase >> COscillatorKernels::kReadShift) -
                         read(1, q, shifted >> COscillatorKernels::kReadShift);
            }
            break;
        }
        case eOscRuntimeWindowedSync: {
            const float step = (b.m_fShape1 - b.m_fShape0) * inv;
            const float* window = b.m_pSyncWindow;
            for (int32_t q = 0; q < n; ++q) {
                const uint32_t phase = phases[q];
                const float ratio = b.m_fShape0 + static_cast<float>(q) * step;
                // The ratio turns the 27-bit phase into a 16-bit cycle fraction, so 1/2048 is one
                // cycle per oscillator cycle. The mask lets the faster wave wrap freely: ratio
                // 1/1024 at phase 100663296 gives 98304, which masks to 32768, half a cycle.
                const uint32_t u = static_cast<uint32_t>(SafeInt(ratio * static_cast<float>(phase))) & 0xFFFFu;
                // The window is read at the oscillator's own phase, not the scaled one, so it
                // spans one full cycle of the oscillator however often the wave inside repeats.
                out[q] = ReadCurve(window, phase) * read(1, q, COscillatorKernels::ReadFraction16(u));
            }
            break;
        }
        case eOscRuntimeSync: {
            const float step = (b.m_fShape1 - b.m_fShape0) * inv;
            for (int32_t q = 0; q < n; ++q) {
                const uint32_t phase = phases[q];
                const float ratio = b.m_fShape0 + static_cast<float>(q) * step;
                const int32_t fast = SafeInt(ratio * static_cast<float>(phase));
                // Unlike the windowed form, the scaled phase does not wrap: once it passes one
                // cycle the read stays at fraction 0 until the oscillator's phase starts over. The
                // 98304 of the example above gives 0 here.
                const uint32_t u = fast >= 0 && fast < 65536 ? static_cast<uint32_t>(fast) : 0u;
                out[q] = read(1, q, COscillatorKernels::ReadFraction16(u));
            }
            break;
        }
        case eOscRuntimeBend: {
            const int32_t b0 = b.m_nBend0;
            // The bend moves once per pair of steps, hence the factor 2 here and q >> 1 in the
            // loop.
            const int32_t pairStep = static_cast<int32_t>(2.0f * static_cast<float>(b.m_nBend1 - b0) * inv);
            for (int32_t q = 0; q < n; ++q) {
                const uint32_t phase = phases[q];
                int32_t bend = b0 + (q >> 1) * pairStep;
                // The clamp keeps t at 0 or 1, so t + 1 stays within three warp tables. A bend of
                // 98304 gives t = 1 and a blend of 0.5, midway between tables 1 and 2.
                bend = bend < 0 ? 0 : (bend > 131071 ? 131071 : bend);
                const int32_t t = bend >> 16;
                const float blend = static_cast<float>(bend & 0xFFFF) * kInv65536;
                const float a = ReadCurve(CSynthTables::phaseWarpTables[t], phase);
                const float c = ReadCurve(CSynthTables::phaseWarpTables[t + 1], phase);
                // The blended curve value is itself a 16-bit cycle fraction, which ReadFraction16
                // shifts up to the 20 bits the reader takes.
                out[q] = read(1, q, COscillatorKernels::ReadFraction16(static_cast<uint32_t>(a + blend * (c - a))));
            }
            break;
        }
        case eOscRuntimeBitDepth: {
            const float delta = 2.0f * (b.m_fShape1 - b.m_fShape0) * inv;
            for (int32_t q = 0; q < n; ++q) {
                const float steps = b.m_fShape0 + static_cast<float>(q >> 1) * delta;
                const float next = steps + delta;
                const float v = read(1, q, phases[q] >> COscillatorKernels::kReadShift);
                // The cast cuts toward zero, which leaves the stair of levels: with a steady count
                // of 4, a sample of 0.7 becomes 2.8, then 2, then 0.5, and -0.7 becomes -0.5.
                out[q] = static_cast<float>(SafeInt(next * v)) / steps;
            }
            break;
        }
        default:
            for (int32_t q = 0; q < n; ++q) out[q] = read(1, q, phases[q] >> COscillatorKernels::kReadShift);
            break;
    }
}

template <bool kWavetable, bool kMovingLevels, bool kMovingPosition>
void RunWith(const SOscillatorReadBlock& b, const uint32_t* phases, float* out, const int32_t* start,
             const int32_t* step, int32_t position, int32_t positionStep) {
    // The aggregate is filled in the order SReader declares its fields, so the two must change
    // together.
    SReader<kWavetable, kMovingLevels, kMovingPosition> r{
        b.m_pLevels, b.m_pFrameLevels, {start[0], start[1], start[2]}, {step[0], step[1], step[2]},
        position,    positionStep};
    RunAlgorithm(b, phases, out, r);
}

// The levels a block of a single table reads at one phase each step and sums weighed by their
// gains: two or three by the algorithm, or 0 for the algorithms that read otherwise.
inline int SummedLevels(int32_t runtime) {
    switch (runtime) {
        case eOscRuntimeTwoLevels:
        case eOscRuntimePhaseShaped: return 2;
        case eOscRuntimeThreeLevels: return 3;
        default: return 0;
    }
}

}  // namespace

float COscillatorKernels::ReadPoint(const float* storage, int32_t level, uint32_t u) {
    return Fetch(storage, IndexOf(level, u));
}

// Must step exactly as the frequency-modulated loop of RenderSamples does, with the same ramp and
// the same cut to an integer at each step; that per-step cut is why no closed form replaces the
// loop. The ramp length is divided by as given, so it has to be 1 or more. With a count of 0 the
// phase comes back as it was, unmasked.
uint32_t COscillatorKernels::AdvancePhaseFM(uint32_t phase, float increment0, float increment1, int32_t rampLength,
                                            const float* modulation, int32_t count) {
    const float step = (increment1 - increment0) / static_cast<float>(rampLength);
    for (int32_t f = 0; f < count; ++f) {
        const float h = increment0 + static_cast<float>(f) * step;
        phase = (phase + static_cast<uint32_t>(SafeInt(h * modulation[f]))) & kPhaseMask;
    }
    return phase;
}

void COscillatorKernels::RenderSamples(SOscillatorReadBlock& b, uint32_t* phases, float* samples) {
    // The scratch arrays below hold kMaxFrames entries, so a longer block is cut, and the cut
    // count is stored because RunAlgorithm reads it from the block. An empty block returns before
    // its phase is touched.
    const int32_t n = b.m_nCount > kMaxFrames ? kMaxFrames : b.m_nCount;
    b.m_nCount = n;
    if (n <= 0) return;
    // The corrected ramp length is stored as well, since the pulse branch and RunAlgorithm divide
    // by the block's field.
    const int32_t ramp = b.m_nRampLength > 0 ? b.m_nRampLength : 1;
    b.m_nRampLength = ramp;

    // Phases of every step.
    uint32_t phase = b.m_nPhase & kPhaseMask;
    if (b.m_nModulation == 1) {
        const float step = (b.m_fIncrement1 - b.m_fIncrement0) / static_cast<float>(ramp);
        for (int32_t q = 0; q < n; ++q) {
            phases[q] = phase;
            const float h = b.m_fIncrement0 + static_cast<float>(q) * step;
            // A negative product moves the phase backward through unsigned wrapping: phase 10 with
            // a step of -20 masks to 2^27 - 10.
            phase = (phase + static_cast<uint32_t>(SafeInt(h * b.m_pModulation[q]))) & kPhaseMask;
        }
    } else {
        // Unsigned copies make the sums below wrap by definition, where signed overflow would be
        // undefined.
        const uint32_t i0 = static_cast<uint32_t>(b.m_nIncrement);
        const uint32_t j = static_cast<uint32_t>(b.m_nIncrementStep);
        // Step q's phase is phase + q i0 + q (q - 1) / 2 j (wrapping). Four steps apart, step q
        // moves on by 4 i0 + (4 q + 6) j, a distance that grows by 16 j every four steps: four
        // lanes of additions, no multiplication.
        uint32_t lane[4], distance[4];
        for (uint32_t l = 0; l < 4; ++l) {
            // For l = 0 the factor l - 1 wraps, but the product is still 0. With phase 0, i0 = 10
            // and j = 2 the lanes start at 0, 10, 22 and 36, and lane 0 moves on by 52, which is
            // the phase of step 4.
            lane[l] = phase + l * i0 + ((l * (l - 1u)) >> 1) * j;
            distance[l] = 4u * i0 + (4u * l + 6u) * j;
        }
        const uint32_t growth = 16u * j;
        int32_t q = 0;
        for (; q + 4 <= n; q += 4) {
            for (int l = 0; l < 4; ++l) {
                phases[q + l] = lane[l] & kPhaseMask;
                lane[l] += distance[l];
                distance[l] += growth;
            }
        }
        // One to three steps are left when n is not a multiple of 4. They use the closed form from
        // the start phase, so phase must not be advanced before this loop.
        for (; q < n; ++q) {
            const uint32_t uq = static_cast<uint32_t>(q);
            phases[q] = (phase + uq * i0 + ((uq * (uq - 1u)) >> 1) * j) & kPhaseMask;
        }
        phase = PhaseAfter(phase, b.m_nIncrement, b.m_nIncrementStep, n);
        // Phase modulation shifts only the phases that are read; the end phase was taken above
        // without it, so the offset does not pile up from block to block. A modulation of 0.25
        // adds 2^25, a quarter cycle. Beyond 8 either way SafeInt stops at eight whole cycles,
        // which mask to no offset.
        if (b.m_nModulation == 2) {
            const float cycle = static_cast<float>(kCycleLength) * 65536.0f;
            for (int32_t q = 0; q < n; ++q)
                phases[q] = (phases[q] + static_cast<uint32_t>(SafeInt(cycle * b.m_pModulation[q]))) & kPhaseMask;
        }
    }
    // Stored before the reads because the branches below return from many places.
    b.m_nPhase = phase;

    // Which levels move (LevelMayMove); a start of 0 is none.
    int32_t start[3], step[3];
    bool moving = false;
    for (int i = 0; i < 3; ++i) {
        const int32_t target = b.m_nLevel[i];
        const int32_t prev = b.m_nPrevLevel[i];
        if (LevelMayMove(b.m_nRuntime, i) && prev != 0 && prev != target) {
            start[i] = prev;
            // The division cuts toward zero, so a short way gives no movement at all: from 65536
            // to 65600 over 128 steps the step is 0 and the whole block reads 65536, the old
            // level. BlockHoldsLevel predicts this same result for the fused forms, so the two
            // rules must stay in agreement.
            step[i] = (target - prev) / ramp;
            moving = true;
        } else {
            start[i] = target;
            step[i] = 0;
        }
    }
    if (b.m_pFrameLevels == nullptr) {
        // One, two or three levels at one phase each step: each level read a vector of steps at
        // a time, then their gains, in the scalar read's order.
        auto readLevelAt = [&](int i, const uint32_t* at, float* to) {
            // Tests the step rather than moving, so a level whose way was too short for a step
            // still takes the cheaper held read.
            if (step[i] == 0) {
                (WideReads() ? ReadHeldLevelWide : ReadHeldLevel)(b.m_pLevels, start[i], at, to, n);
            } else {
                (WideReads() ? ReadMovingLevelWide : ReadMovingLevel)(b.m_pLevels, start[i], step[i], at, to, n);
            }
        };
        auto readLevel = [&](int i, float* to) { readLevelAt(i, phases, to); };
        switch (b.m_nRuntime) {
            case eOscRuntimeSingle: readLevel(1, samples); return;
            case eOscRuntimeTwoLevels:
            case eOscRuntimePhaseShaped: {
                alignas(32) float first[kMaxFrames];
                // The output buffer doubles as the store for level 1, so only the other levels
                // need arrays of their own.
                readLevel(1, samples);
                readLevel(0, first);
                const float g1 = b.m_fGain[0], g2 = b.m_fGain[1];
                for (int32_t q = 0; q < n; ++q) samples[q] = g2 * samples[q] + g1 * first[q];
                return;
            }
            case eOscRuntimeThreeLevels: {
                alignas(32) float first[kMaxFrames], third[kMaxFrames];
                readLevel(2, third);
                readLevel(1, samples);
                readLevel(0, first);
                const float g1 = b.m_fGain[0], g2 = b.m_fGain[1], g3 = b.m_fGain[2];
                for (int32_t q = 0; q < n; ++q) samples[q] = g3 * third[q] + g2 * samples[q] + g1 * first[q];
                return;
            }
            case eOscRuntimePulse: {
                // The wave less its copy shifted by the pulse's offset (which ramps over the block),
                // both read a vector of steps at a time.
                alignas(32) uint32_t shifted[kMaxFrames];
                alignas(32) float copy[kMaxFrames];
                const int32_t o0 = b.m_nPulseOffset0;
                const int32_t d = static_cast<int32_t>(static_cast<float>(b.m_nPulseOffset1 - o0) *
                                                       (1.0f / static_cast<float>(b.m_nRampLength)));
                for (int32_t q = 0; q < n; ++q)
                    shifted[q] = (phases[q] + static_cast<uint32_t>(o0 + q * d)) & kPhaseMask;
                readLevel(1, samples);
                // Both reads share the level's start and step and differ only in phase, so an
                // offset of 0 cancels to silence.
                readLevelAt(1, shifted, copy);
                for (int32_t q = 0; q < n; ++q) samples[q] -= copy[q];
                return;
            }
            default: break;
        }
        // What remains here are the algorithms that derive their read phase or shape their value
        // step by step, such as sync, bend and bit depth.
        if (moving)
            RunWith<false, true, false>(b, phases, samples, start, step, 0, 0);
        else
            RunWith<false, false, false>(b, phases, samples, start, step, 0, 0);
        return;
    }
    const int32_t p0 = b.m_nPosition0, p1 = b.m_nPosition1;
    const bool movingPosition = p0 != p1;
    // Cut toward zero like the level step: from 0 to 16384 over 128 steps it is 128, and the last
    // step reads 16256, just short of the target.
    const int32_t positionStep = movingPosition ? (p1 - p0) / ramp : 0;
    const int32_t position = movingPosition ? p0 : p1;
    // One level between two frames has a vector read of its own, which takes a held level as a
    // step of 0.
    if (b.m_nRuntime == eOscRuntimeSingle) {
        (WideReads() ? ReadFramesWide : ReadFrames)(b.m_pFrameLevels, start[1], step[1], position, positionStep, phases,
                                                    samples, n);
        return;
    }
    // The choice is made once per block, so the sample loops carry no test for what moves.
    if (moving) {
        if (movingPosition)
            RunWith<true, true, true>(b, phases, samples, start, step, position, positionStep);
        else
            RunWith<true, true, false>(b, phases, samples, start, step, position, positionStep);
    } else {
        if (movingPosition)
            RunWith<true, false, true>(b, phases, samples, start, step, position, positionStep);
        else
            RunWith<true, false, false>(b, phases, samples, start, step, position, positionStep);
    }
}

// Only picks the instantiation; the choice between fused and buffered rendering is made inside
// RenderMixStereoOf.
void COscillatorKernels::RenderMixStereo(SOscillatorReadBlock& b, uint32_t* phases, float* samples, float& held,
                                         float* out, int32_t count, float gainL, float stepL, float gainR, float stepR,
                                         bool add) {
    if (b.m_pFrameLevels == nullptr)
        RenderMixStereoOf<false>(b, phases, samples, held, out, count, gainL, stepL, gainR, stepR, add);
    else
        RenderMixStereoOf<true>(b, phases, samples, held, out, count, gainL, stepL, gainR, stepR, add);
}

void COscillatorKernels::RenderMixStereoOther(SOscillatorReadBlock& b, uint32_t* phases, float* samples, float& held,
                                              float* out, int32_t count, float gainL, float stepL, float gainR,
                                              float stepR, bool add) {
    // A fused form renders exactly count steps and derives their phases from the increments alone,
    // so a differing step count or any modulation rules it out.
    const bool fused = FusedReads(count) && b.m_nCount == count && b.m_nModulation == 0;
    const int32_t ramp = b.m_nRampLength > 0 ? b.m_nRampLength : 1;
    // A fused form's read from the block's start phase, which leaves the block as RenderSamples
    // would.
    auto mixFused = [&](auto render) {
        b.m_nRampLength = ramp;
        // The start phase is taken before rendering and the end phase written after, from the same
        // masked value.
        const uint32_t phase = b.m_nPhase & kPhaseMask;
        render(phase);
        b.m_nPhase = PhaseAfter(phase, b.m_nIncrement, b.m_nIncrementStep, count);
    };
    if (fused && b.m_pFrameLevels == nullptr) {
        // Two or three levels of one table that do not move over the block.
        if (const int levels = SummedLevels(b.m_nRuntime); levels > 0) {
            // In the order RenderSamples sums them, the last level first.
            SLevelsRead read;
            read.m_pStorage = b.m_pLevels;
            read.m_nLevels = levels;
            bool stays = true;
            // Levels are filled from the highest down, so for three levels k = 0, 1, 2 stands for
            // i = 2, 1, 0, and each gain must follow its level. The first level that moves ends
            // the loop, and the partly filled read is dropped for the buffered path.
            for (int k = 0; k < levels && stays; ++k) {
                const int i = levels - 1 - k;
                stays = BlockHoldsLevel(b, i, ramp, read.m_nLevel[k]);
                read.m_fGain[k] = b.m_fGain[i];
            }
            if (stays) {
                mixFused([&](uint32_t phase) {
                    (WidestReads() ? MIROVEL_AVX512_ROUTINE(RenderLevelsMixStereoWidest) : RenderLevelsMixStereoWide)(
                        read, phase, b.m_nIncrement, b.m_nIncrementStep, held, out, count, gainL, stepL, gainR, stepR,
                        add);
                });
                return;
            }
        }
    }
    // The mix lags the read by one sample: with count 4 the frames get held, s0, s1 and s2, and s3
    // is kept for the next block. That takes count + 1 entries in samples, and the block must read
    // count steps for the last entry to be fresh. With nothing to read, held comes back unchanged.
    samples[0] = held;
    RenderSamples(b, phases, samples + 1);
    MixStereo(out, samples, count, gainL, stepL, gainR, stepR, add);
    held = samples[count];
}

// Gains are computed from the frame number, so no rounding builds up along the ramp. The last
// frame gets gain + (count - 1) x step, and a following block continues smoothly from gain + count
// x step. The buffers must not overlap, as the restrict qualifiers promise.
void COscillatorKernels::MixStereo(float* __restrict out, const float* __restrict source, int32_t count, float gainL,
                                   float stepL, float gainR, float stepR, bool add) {
    if (add) {
        for (int32_t f = 0; f < count; ++f) {
            const float x = source[f];
            const float ff = static_cast<float>(f);
            out[2 * f] += (gainL + ff * stepL) * x;
            out[2 * f + 1] += (gainR + ff * stepR) * x;
        }
    } else {
        for (int32_t f = 0; f < count; ++f) {
            const float x = source[f];
            const float ff = static_cast<float>(f);
            out[2 * f] = (gainL + ff * stepL) * x;
            out[2 * f + 1] = (gainR + ff * stepR) * x;
        }
    }
}

// Overwrites out. The offset is added after the gain, so a gain of 0 leaves the constant offset.
void COscillatorKernels::MixMono(float* __restrict out, const float* __restrict source, int32_t count, float gain,
                                 float step, float offset) {
    for (int32_t f = 0; f < count; ++f) out[f] = offset + (gain + static_cast<float>(f) * step) * source[f];
}

// The mono sub scales both sides of an interleaved stereo signal, so modulation and out hold 2 x
// count values and sub holds count.
void COscillatorKernels::MultiplyStereo(float* __restrict out, const float* __restrict modulation,
                                        const float* __restrict sub, int32_t count, bool add) {
    if (add) {
        for (int32_t f = 0; f < count; ++f) {
            out[2 * f] += sub[f] * modulation[2 * f];
            out[2 * f + 1] += sub[f] * modulation[2 * f + 1];
        }
    } else {
        for (int32_t f = 0; f < count; ++f) {
            out[2 * f] = sub[f] * modulation[2 * f];
            out[2 * f + 1] = sub[f] * modulation[2 * f + 1];
        }
    }
}

// The pan law is linear: the two sides' weights sum to 1, so 0.25 sends three quarters left and
// one quarter right, and the centre gives each side half. The pan is not clamped; outside 0 to 1
// one side's weight turns negative.
void COscillatorKernels::AddPannedMono(float* __restrict out, const float* __restrict sub, int32_t count, float pan0,
                                       float step) {
    for (int32_t f = 0; f < count; ++f) {
        const float q = pan0 + static_cast<float>(f) * step;
        out[2 * f] += (1.0f - q) * sub[f];
        out[2 * f + 1] += q * sub[f];
    }
}

// Replaces what out held, unlike AddPannedMono, and fills 2 x count values from count noise
// samples.
void COscillatorKernels::WriteNoiseStereo(float* __restrict out, const float* __restrict noise, int32_t count) {
    for (int32_t f = 0; f < count; ++f) {
        out[2 * f] = noise[f];
        out[2 * f + 1] = noise[f];
    }
}

void COscillatorKernels::WriteNoiseMono(float* __restrict out, const float* __restrict noise, int32_t count,
                                        float offset) {
    for (int32_t f = 0; f < count; ++f) out[f] = offset + noise[f];
}
