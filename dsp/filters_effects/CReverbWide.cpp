// The reverb's late loops with every line's reads worked out a chunk ahead along the frames, eight lines to a vector, or gathered in one AVX2 instruction a frame; this file alone is built for AVX2.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "dsp/common/Simd.h"
#include "dsp/filters_effects/CReverb.h"
#include "dsp/filters_effects/ReverbLateLoops.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

namespace {

// The two points of a linear read at four 16.16 positions (lane l from line l, offsets[l] floats
// after the first), weighed as the base's scalar read does: a + f (b - a).
inline F4 GatherFractions(const float* first, __m128i offsets, __m128i mask, __m128i positions) {
    const __m128i index = _mm_and_si128(_mm_srai_epi32(positions, 16), mask);
    const __m128i next = _mm_and_si128(_mm_add_epi32(index, _mm_set1_epi32(1)), mask);
    const __m256i both = _mm256_setr_m128i(_mm_add_epi32(index, offsets), _mm_add_epi32(next, offsets));
    const __m256 points = _mm256_i32gather_ps(first, both, 4);
    const F4 a(_mm256_castps256_ps128(points));
    const F4 b(_mm256_extractf128_ps(points, 1));
    const F4 f = ToFloat(_mm_and_si128(positions, _mm_set1_epi32(0xFFFF))) * F4(1.0f / 65536.0f);
    return a + f * (b - a);
}

// The group's positions in 32-bit lanes (every delay and step fits: MemoryFitsLanes and the delays'
// range), each read one gather from the first line's memory; the lines lie lineStride floats apart.
class SGatherReads {
public:
    SGatherReads(const CReverb::SLine* lines, const CReverb::SDelays& delays, int first, int n, int combMask,
                 int allpassMask)
        : m_pComb(lines[0].m_pComb),
          m_pAllpass(lines[0].m_pAllpass),
          m_CombMask(_mm_set1_epi32(combMask)),
          m_AllpassMask(_mm_set1_epi32(allpassMask)) {
        const int stride = static_cast<int>(lines[1].m_pComb - lines[0].m_pComb);
        m_Offsets = _mm_setr_epi32(0, stride, 2 * stride, 3 * stride);
        int32_t combDelay[4], allpassDelay[4], combStep[4], allpassStep[4];
        for (int l = 0; l < 4; ++l) {
            const int at = first + l;
            m_pCombs[l] = lines[l].m_pComb;
            m_pAllpasses[l] = lines[l].m_pAllpass;
            combDelay[l] = static_cast<int32_t>(delays.m_nPreviousComb[at]);
            allpassDelay[l] = static_cast<int32_t>(delays.m_nPreviousAllpass[at]);
            combStep[l] =
                static_cast<int32_t>(reverbloops::DelayStep(delays.m_nPreviousComb[at], delays.m_nComb[at], n));
            allpassStep[l] =
                static_cast<int32_t>(reverbloops::DelayStep(delays.m_nPreviousAllpass[at], delays.m_nAllpass[at], n));
        }
        m_CombDelays = _mm_loadu_si128(reinterpret_cast<const __m128i*>(combDelay));
        m_AllpassDelays = _mm_loadu_si128(reinterpret_cast<const __m128i*>(allpassDelay));
        m_CombSteps = _mm_loadu_si128(reinterpret_cast<const __m128i*>(combStep));
        m_AllpassSteps = _mm_loadu_si128(reinterpret_cast<const __m128i*>(allpassStep));
    }
    F4 Comb(int write) const {
        return GatherFractions(m_pComb, m_Offsets, m_CombMask,
                               _mm_sub_epi32(_mm_set1_epi32(write << 16), m_CombDelays));
    }
    F4 Allpass(int write) const {
        return GatherFractions(m_pAllpass, m_Offsets, m_AllpassMask,
                               _mm_sub_epi32(_mm_set1_epi32(write << 16), m_AllpassDelays));
    }
    void Write(int combWrite, int allpassWrite, F4 fed, F4 e) {
        reverbloops::WriteFrame(m_pCombs, m_pAllpasses, combWrite, allpassWrite, fed, e);
    }
    void Advance() {
        m_CombDelays = _mm_add_epi32(m_CombDelays, m_CombSteps);
        m_AllpassDelays = _mm_add_epi32(m_AllpassDelays, m_AllpassSteps);
    }
    void Finish() {}

private:
    const float* m_pComb;
    const float* m_pAllpass;
    float* m_pCombs[4];
    float* m_pAllpasses[4];
    __m128i m_CombMask, m_AllpassMask, m_Offsets;
    __m128i m_CombDelays, m_AllpassDelays, m_CombSteps, m_AllpassSteps;
};

// A line's linear reads at eight consecutive frames. The positions step about one frame a frame,
// so the eight first points lie within a frame of eight neighbours in memory, and mostly on them:
// two unaligned loads give them where they all do, four loads and two blends where some lie a
// frame off, a gather where the memory wraps or a delay moves faster. The weighing is the scalar
// read's, a + f (b - a).
// The memory's mask in every lane of mask, and as last.
inline __m256 ReadEightFrames(const float* line, __m256i positions, __m256i mask, int last) {
    const __m256i index = _mm256_and_si256(_mm256_srai_epi32(positions, 16), mask);
    const __m256 f = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(positions, _mm256_set1_epi32(0xFFFF))),
                                   _mm256_set1_ps(1.0f / 65536.0f));
    const int first = _mm256_cvtsi256_si32(index);
    // How far each frame's point lies from where one frame a frame would put it.
    const __m256i rel =
        _mm256_sub_epi32(index, _mm256_add_epi32(_mm256_set1_epi32(first), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    const __m256i one = _mm256_set1_epi32(1);
    __m256 a, b;
    if (first + 8 <= last && _mm256_testz_si256(rel, rel) != 0) {
        a = _mm256_loadu_ps(line + first);
        b = _mm256_loadu_ps(line + first + 1);
        return _mm256_add_ps(a, _mm256_mul_ps(f, _mm256_sub_ps(b, a)));
    }
    const __m256i behind = _mm256_cmpeq_epi32(rel, _mm256_set1_epi32(-1));
    const __m256i ahead = _mm256_cmpeq_epi32(rel, one);
    const __m256i near =
        _mm256_or_si256(_mm256_or_si256(behind, ahead), _mm256_cmpeq_epi32(rel, _mm256_setzero_si256()));
    if (first >= 1 && first + 9 <= last && _mm256_movemask_epi8(near) == -1) {
        const __m256 back = _mm256_loadu_ps(line + first - 1);
        const __m256 here = _mm256_loadu_ps(line + first);
        const __m256 next = _mm256_loadu_ps(line + first + 1);
        const __m256 after = _mm256_loadu_ps(line + first + 2);
        a = _mm256_blendv_ps(_mm256_blendv_ps(here, back, _mm256_castsi256_ps(behind)), next,
                             _mm256_castsi256_ps(ahead));
        b = _mm256_blendv_ps(_mm256_blendv_ps(next, here, _mm256_castsi256_ps(behind)), after,
                             _mm256_castsi256_ps(ahead));
    } else {
        a = _mm256_i32gather_ps(line, index, 4);
        b = _mm256_i32gather_ps(line, _mm256_and_si256(_mm256_add_epi32(index, one), mask), 4);
    }
    return _mm256_add_ps(a, _mm256_mul_ps(f, _mm256_sub_ps(b, a)));
}

// Every loop a chunk of frames at a time, eight lines to a vector. A chunk's reads run line by
// line along the frames, the damping states frame by frame across the lines, and the inner
// allpasses, the writes and the outputs line by line along the frames again: each line does the
// base's arithmetic in the base's order, and the outputs take the lines in theirs (the even ones
// to the left, the odd ones to the right). A chunk's reads run before its frames write, which
// changes nothing while every delay is longer than the chunk (the loops' shortest is several
// milliseconds; a shorter one takes the gathers frame by frame, kShortestDelay). The positions are
// the gather's: a write position in 16.16 less a delay that steps each frame.
class CChunkedLoops {
public:
    // The lines' memory is asked for by the processor's own prefetching: its streams run one cache
    // line on every sixteen frames, and a prefetch instruction for each costs more than it saves.
    static constexpr int kChunk = 64;
    // Frames whose outputs wait in registers at a time.
    static constexpr int kPart = 32;
    static_assert(kChunk % kPart == 0 && kPart % 8 == 0, "chunks go a part at a time");
    static constexpr int kLines = CReverb::kLines;
    static constexpr int kQuads = kLines / 4;
    static_assert(kLines % 8 == 0 && kChunk % 8 == 0, "lines and frames go eight at a time");

    // The shortest delay that leaves every read of a chunk written before the chunk's frames write.
    static constexpr int64_t kShortestDelay = int64_t{kChunk + 2} << 16;

    CChunkedLoops(CReverb::SLine* lines, const CReverb::SDelays& delays, CReverb::SDamping* damping, int n)
        : m_pLines(lines), m_pDamping(damping) {
        const reverbloops::CDelaySteps steps(n);
        Ramps(delays.m_nPreviousComb, delays.m_nComb, steps, m_Delay[0], m_Step[0]);
        Ramps(delays.m_nPreviousAllpass, delays.m_nAllpass, steps, m_Delay[1], m_Step[1]);
        for (int l = 0; l < kLines; ++l) m_fGain[l] = lines[l].m_fAllpassGain;
        for (int h = 0; h < kQuads; ++h) {
            m_B0[h] = D4(_mm256_load_pd(damping->m_dB0 + 4 * h));
            m_A1[h] = D4(_mm256_load_pd(damping->m_dA1 + 4 * h));
            m_State[h] = D4(_mm256_load_pd(damping->m_dState + 4 * h));
        }
    }

    void Run(const float* diffused, float* outL, float* outR, const float* noise, int n, int combWrite, int combMask,
             int allpassWrite, int allpassMask) {
        SRings rings{_mm256_set1_epi32(combMask), _mm256_set1_epi32(allpassMask), combWrite, allpassWrite};
        // Whole chunks, then the rest in a half, a quarter and an eighth of one, as it needs.
        int from = 0;
        for (; n - from >= kChunk; from += kChunk) Chunk<kChunk>(diffused, outL, outR, noise, from, rings);
        if (n - from >= kChunk / 2) {
            Chunk<kChunk / 2>(diffused, outL, outR, noise, from, rings);
            from += kChunk / 2;
        }
        if (n - from >= kChunk / 4) {
            Chunk<kChunk / 4>(diffused, outL, outR, noise, from, rings);
            from += kChunk / 4;
        }
        if (n - from >= kChunk / 8) Chunk<kChunk / 8>(diffused, outL, outR, noise, from, rings);
        for (int h = 0; h < kQuads; ++h) _mm256_store_pd(m_pDamping->m_dState + 4 * h, m_State[h].v);
    }

private:
    // Every line's delay in one of its memories where the block starts (the positions' 32-bit
    // lanes) and its step a frame, as steps gives it. The chunks take only delays from
    // kShortestDelay to below 2^31, so each delay's low half is its lane and every move fits 32
    // bits; where the block is a power of two long, eight lines' steps are shifted at once.
    static void Ramps(const int64_t* previous, const int64_t* delays, const reverbloops::CDelaySteps& steps,
                      uint32_t* starts, uint32_t* stepsAFrame) {
        if (!steps.Shifts()) {
            for (int l = 0; l < kLines; ++l) {
                starts[l] = static_cast<uint32_t>(previous[l]);
                stepsAFrame[l] = static_cast<uint32_t>(steps(previous[l], delays[l]));
            }
            return;
        }
        const __m128i shift = _mm_cvtsi32_si128(steps.Shift());
        const __m256i round = _mm256_set1_epi32(steps.Frames() - 1);
        for (int l = 0; l < kLines; l += 8) {
            const __m256i from = LowHalves(previous + l), span = _mm256_sub_epi32(LowHalves(delays + l), from);
            // Toward zero, as the division truncates: a move back takes the block less one frame
            // on before the shift.
            const __m256i step =
                _mm256_sra_epi32(_mm256_add_epi32(span, _mm256_and_si256(_mm256_srai_epi32(span, 31), round)), shift);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(starts + l), from);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(stepsAFrame + l), step);
        }
    }
    // The low halves of eight 64-bit values.
    static __m256i LowHalves(const int64_t* values) {
        const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
        const __m256i a =
            _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(values)), order);
        const __m256i b =
            _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + 4)), order);
        return _mm256_permute2x128_si256(a, b, 0x20);
    }

    // Both memories' masks and where the chunk writes them.
    struct SRings {
        __m256i combMask, allpassMask;
        int combWrite, allpassWrite;
    };

    template <int kCount>
    void Chunk(const float* diffused, float* outL, float* outR, const float* noise, int from, SRings& rings) {
        const int combWrite = rings.combWrite, allpassWrite = rings.allpassWrite;
        const int combMask = _mm256_cvtsi256_si32(rings.combMask);
        const int allpassMask = _mm256_cvtsi256_si32(rings.allpassMask);
        alignas(32) uint32_t combStarts[kLines], allpassStarts[kLines];
        const uint32_t combLoads = Starts<kCount>(combWrite, m_Delay[0], m_Step[0], rings.combMask, combStarts);
        const uint32_t allpassLoads =
            Starts<kCount>(allpassWrite, m_Delay[1], m_Step[1], rings.allpassMask, allpassStarts);
        const CReverb::SLine* lines = m_pLines;
        for (int l = 0; l < kLines; ++l) {
            Fill<kCount>(lines[l].m_pComb, combStarts[l], m_Step[0][l], (combLoads >> l) & 1u, rings.combMask,
                         m_Comb[l]);
            Fill<kCount>(lines[l].m_pAllpass, allpassStarts[l], m_Step[1][l], (allpassLoads >> l) & 1u,
                         rings.allpassMask, m_Allpass[l]);
        }
        // The comb reads frame by frame across the lines, damped there, and back line by line.
        Transpose(m_Comb[0], kChunk, kLines, kCount, m_Frames[0], kLines);
        Damp<kCount>(noise + from);
        Transpose(m_Frames[0], kLines, kCount, kLines, m_Damped[0], kChunk);
        // Where neither ring wraps within the chunk the writes go straight into the lines;
        // else they take the reads' place and are stored frame by frame.
        if (combWrite + kCount <= combMask + 1 && allpassWrite + kCount <= allpassMask + 1) {
            Feed<kCount>(diffused + from, outL + from, outR + from, noise + from, [&](int l) {
                return std::pair{lines[l].m_pComb + combWrite, lines[l].m_pAllpass + allpassWrite};
            });
        } else {
            Feed<kCount>(diffused + from, outL + from, outR + from, noise + from, [&](int l) {
                return std::pair{&m_Comb[l][0], &m_Allpass[l][0]};
            });
            for (int l = 0; l < kLines; ++l) {
                Store(lines[l].m_pComb, combWrite, combMask, m_Comb[l], kCount);
                Store(lines[l].m_pAllpass, allpassWrite, allpassMask, m_Allpass[l], kCount);
            }
        }
        rings.combWrite = (combWrite + kCount) & combMask;
        rings.allpassWrite = (allpassWrite + kCount) & allpassMask;
    }

    // The inner allpasses and the writes of kCount frames, line by line, and the damped outputs
    // into the sides, each frame's lines in their order; to(l) gives where line l's comb and
    // allpass writes go. The frames go kPart at a time, so that their outputs stay in registers.
    template <int kCount, typename To>
    void Feed(const float* diffused, float* outL, float* outR, const float* noise, To&& to) {
        constexpr int kVectors = (kCount < kPart ? kCount : kPart) / 8;
        for (int part = 0; part < kCount; part += 8 * kVectors) {
            F8 left[kVectors], right[kVectors];
            for (int j = 0; j < kVectors; ++j) {
                left[j] = F8::Lanes(outL + part + 8 * j);
                right[j] = F8::Lanes(outR + part + 8 * j);
            }
            // The even lines to the left, the odd ones to the right.
            for (int l = 0; l < kLines; l += 2) {
                FeedLine<kVectors>(diffused, noise, l, part, to, left);
                FeedLine<kVectors>(diffused, noise, l + 1, part, to, right);
            }
            for (int j = 0; j < kVectors; ++j) {
                left[j].Store(outL + part + 8 * j);
                right[j].Store(outR + part + 8 * j);
            }
        }
    }
    template <int kVectors, typename To>
    [[gnu::always_inline]] void FeedLine(const float* diffused, const float* noise, int l, int part, To& to, F8* side) {
        const auto [combs, allpasses] = to(l);
        float* const comb = combs + part;
        float* const allpass = allpasses + part;
        diffused += part;
        noise += part;
        const F8 g(m_fGain[l]);
        for (int j = 0; j < kVectors; ++j) {
            const F8 x = F8::Lanes(diffused + 8 * j), z = F8::Lanes(noise + 8 * j);
            const F8 d = F8::Lanes(m_Damped[l] + part + 8 * j), q = F8::Lanes(m_Allpass[l] + part + 8 * j);
            const F8 e = d + x - g * q + z;
            (z + g * e + q).Store(comb + 8 * j);
            e.Store(allpass + 8 * j);
            side[j] = side[j] + d;
        }
    }

    // Every line's first read position over a chunk of kCount frames from write position write
    // on, (write << 16) less its delay, in starts, and its delay stepped on over the chunk; the
    // lines whose reads take two loads a group of eight frames (Fill) in the bits returned, eight
    // lines a vector. Where no frame's fraction leaves its 16 bits, the first points lie one frame
    // a frame from the first frame's on, and they must end before the memory does. The last
    // frame's fraction fits 32 bits: every delay lies from kShortestDelay to below 2^31, so a
    // block moves it by less than 2^31, and a chunk's frames after its first, fewer than the
    // block's (eight or more), by less than 7/8 of that, far more than 16 bits from the limit.
    template <int kCount>
    static uint32_t Starts(int write, uint32_t* delays, const uint32_t* steps, __m256i mask, uint32_t* starts) {
        static_assert((kCount & (kCount - 1)) == 0, "a chunk steps its delays on by a shift");
        const __m256i at = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(write) << 16));
        const __m256i fractionBits = _mm256_set1_epi32(0xFFFF);
        const __m256i end = _mm256_set1_epi32(_mm256_cvtsi256_si32(mask) + 1 - kCount);
        uint32_t loads = 0;
        for (int l = 0; l < kLines; l += 8) {
            const __m256i delay = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(delays + l));
            const __m256i step = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(steps + l));
            const __m256i start = _mm256_sub_epi32(at, delay);
            const __m256i lastFraction = _mm256_sub_epi32(_mm256_and_si256(start, fractionBits),
                                                          _mm256_mullo_epi32(step, _mm256_set1_epi32(kCount - 1)));
            // From 0 to 0xFFFF, and first + kCount up to the mask.
            const __m256i whole =
                _mm256_cmpeq_epi32(_mm256_andnot_si256(fractionBits, lastFraction), _mm256_setzero_si256());
            const __m256i inside = _mm256_cmpgt_epi32(end, _mm256_and_si256(_mm256_srai_epi32(start, 16), mask));
            loads |= static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(whole, inside))))
                     << l;
            _mm256_store_si256(reinterpret_cast<__m256i*>(starts + l), start);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(delays + l),
                                _mm256_add_epi32(delay, _mm256_slli_epi32(step, std::countr_zero(unsigned{kCount}))));
        }
        return loads;
    }

    // A line's reads over kCount frames (whole groups of eight) from its first read position
    // start on (Starts), two loads a group of eight frames where twoLoads says so. Positions
    // wrap in 32 bits as the gather's do, and the memory's mask leaves the same index.
    template <int kCount>
    static void Fill(const float* memory, uint32_t start, uint32_t step, uint32_t twoLoads, __m256i mask,
                     float* values) {
        const int last = _mm256_cvtsi256_si32(mask);
        // The delay's step at each of eight frames, and over eight frames.
        const __m256i steps = _mm256_set1_epi32(static_cast<int32_t>(step));
        const __m256i frameSteps = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), steps);
        const __m256i eightSteps = _mm256_slli_epi32(steps, 3);
        if (twoLoads != 0) {
            // ReadEightFrames' first case: the fractions, the position's low bits, step on by
            // themselves.
            const int first = (static_cast<int32_t>(start) >> 16) & last;
            const int32_t fraction = static_cast<int32_t>(start & 0xFFFFu);
            __m256i fractions = _mm256_sub_epi32(_mm256_set1_epi32(fraction), frameSteps);
#pragma GCC unroll 8
            for (int j = 0; j < kCount; j += 8) {
                const __m256 f = _mm256_mul_ps(_mm256_cvtepi32_ps(fractions), _mm256_set1_ps(1.0f / 65536.0f));
                const __m256 a = _mm256_loadu_ps(memory + first + j);
                const __m256 b = _mm256_loadu_ps(memory + first + j + 1);
                _mm256_store_ps(values + j, _mm256_add_ps(a, _mm256_mul_ps(f, _mm256_sub_ps(b, a))));
                fractions = _mm256_sub_epi32(fractions, eightSteps);
            }
        } else {
            // Frame f's position, (write + f) << 16 less delay + f step: each eight frames add
            // the same, as every sum wraps in 32 bits.
            __m256i positions =
                _mm256_sub_epi32(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(start)),
                                                  _mm256_slli_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), 16)),
                                 frameSteps);
            const __m256i eight = _mm256_sub_epi32(_mm256_set1_epi32(8 << 16), eightSteps);
            for (int j = 0; j < kCount; j += 8) {
                _mm256_store_ps(values + j, ReadEightFrames(memory, positions, mask, last));
                positions = _mm256_add_epi32(positions, eight);
            }
        }
    }

    // Eight by eight blocks of a table of rows × columns (whole groups of eight), each row
    // stride floats after the last, into the table of columns × rows, toStride floats apart.
    static void Transpose(const float* from, int stride, int rows, int columns, float* to, int toStride) {
        for (int r = 0; r < rows; r += 8) {
            for (int c = 0; c < columns; c += 8) {
                __m256 block[8];
                for (int i = 0; i < 8; ++i) block[i] = _mm256_load_ps(from + (r + i) * stride + c);
                Transpose8(block);
                for (int i = 0; i < 8; ++i) _mm256_store_ps(to + (c + i) * toStride + r, block[i]);
            }
        }
    }

    // Each line's damping state, a chain from frame to frame in double precision: the comb reads
    // become the damped outputs in place, two frames a pass.
    template <int kCount>
    void Damp(const float* noise) {
        D4 state[kQuads];
        for (int h = 0; h < kQuads; ++h) state[h] = m_State[h];
#pragma GCC unroll 2
        for (int k = 0; k < kCount; ++k) {
            const D4 zd(static_cast<double>(noise[k]));
            float* frame = m_Frames[k];
#pragma GCC unroll 6
            for (int h = 0; h < kQuads; ++h) {
                const D4 next = m_A1[h] * state[h] + m_B0[h] * D4::Widen(F4(_mm_load_ps(frame + 4 * h))) + zd;
                _mm_store_ps(frame + 4 * h, (state[h] + next).Narrow().v);
                state[h] = next;
            }
        }
        for (int h = 0; h < kQuads; ++h) m_State[h] = state[h];
    }

    // count frames of a line's writes from position start on, across the ring's end.
    static void Store(float* memory, int start, int mask, const float* values, int count) {
        for (int j = 0; j < count; ++j) memory[(start + j) & mask] = values[j];
    }

    CReverb::SLine* m_pLines;
    CReverb::SDamping* m_pDamping;
    // Each line's comb and allpass delays, at the next chunk's first frame, and their steps a frame.
    uint32_t m_Delay[2][kLines];
    uint32_t m_Step[2][kLines];
    float m_fGain[kLines];
    D4 m_A1[kQuads], m_B0[kQuads], m_State[kQuads];
    // A chunk's reads, line by line; then the writes that take their place.
    alignas(32) float m_Comb[kLines][kChunk];
    alignas(32) float m_Allpass[kLines][kChunk];
    // The comb reads frame by frame, then the damped outputs; and those line by line.
    alignas(32) float m_Frames[kChunk][kLines];
    alignas(32) float m_Damped[kLines][kChunk];
};

// The shortest and the longest of every line's delays at both ends of the block, four lines' to a
// vector.
void DelayRange(const CReverb::SDelays& delays, int64_t* shortest, int64_t* longest) {
    __m256i low = _mm256_set1_epi64x(INT64_MAX), high = _mm256_set1_epi64x(INT64_MIN);
    for (const int64_t* four : {delays.m_nPreviousComb, delays.m_nComb, delays.m_nPreviousAllpass, delays.m_nAllpass})
        for (int l = 0; l < CReverb::kLines; l += 4) {
            const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(four + l));
            low = _mm256_blendv_epi8(low, d, _mm256_cmpgt_epi64(low, d));
            high = _mm256_blendv_epi8(high, d, _mm256_cmpgt_epi64(d, high));
        }
    alignas(32) int64_t lows[4], highs[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lows), low);
    _mm256_store_si256(reinterpret_cast<__m256i*>(highs), high);
    *shortest = std::min(std::min(lows[0], lows[1]), std::min(lows[2], lows[3]));
    *longest = std::max(std::max(highs[0], highs[1]), std::max(highs[2], highs[3]));
}

// A gather a frame, for the blocks the chunks do not fit.
struct SWideReads {
    template <typename Body>
    static void Run(const CReverb::SLine* lines, const CReverb::SDelays& delays, int first, int n, int combMask,
                    int allpassMask, Body&& run) {
        static_assert(reverbloops::kGroups == 2, "a policy a group");
        SGatherReads reads[] = {SGatherReads(lines, delays, first, n, combMask, allpassMask),
                                SGatherReads(lines + 4, delays, first + 4, n, combMask, allpassMask)};
        run(reads);
    }
};

}  // namespace

bool CReverb::DoCombAllpassEchoesWide(const float* diffused, float* outL, float* outR, const float* noise, int n) {
    int64_t shortest = 0, longest = 0;
    DelayRange(m_Delays, &shortest, &longest);
    // A position is a write position in 16.16 less a delay: both must stay below 2^31.
    constexpr int64_t kLimit = int64_t{1} << 31;
    if (shortest < -1 || longest >= kLimit) return false;
    // The chunks take blocks of whole groups of eight frames whose delays, at both ends, are all
    // longer than a chunk.
    if (n % 8 != 0 || shortest < CChunkedLoops::kShortestDelay) {
        RunLateLoops<SWideReads>(diffused, outL, outR, noise, n);
        return true;
    }
    CChunkedLoops loops(m_Lines, m_Delays, &m_Damping, n);
    loops.Run(diffused, outL, outR, noise, n, m_nCombWritePosition, m_nCombMask, m_nLineAllpassWritePosition,
              m_nLineAllpassMask);
    MoveLinesOn(n);
    return true;
}

void CReverb::ReadTapsWide(float* outL, float* outR, const float* noise, float direct, const float* gains, int n) {
    const int size = m_nRingMask + 1;
    // Up to where the first of the block's reads reaches the ring's end, every read moves on by
    // the frames from its place at the block's start.
    int first[kEarlyTaps + 2];
    TapPlaces(0, first);
    int room = size;
    for (const int place : first) room = std::min(room, size - place);
    int k = 0;
    for (; k + 8 <= n && k + 8 <= room; k += 8)
        reverbloops::ReadTapFrames<F8>(m_pRingL + k, m_pRingR + k, first, direct, gains, noise + k, outL + k, outR + k,
                                       m_pLateL + k, m_pLateR + k);
    for (; k + 8 <= n; k += 8) {
        int at[kEarlyTaps + 2];
        TapPlaces(k, at);
        bool whole = true;
        for (const int place : at) whole = whole && place + 8 <= size;
        if (whole) {
            reverbloops::ReadTapFrames<F8>(m_pRingL, m_pRingR, at, direct, gains, noise + k, outL + k, outR + k,
                                           m_pLateL + k, m_pLateR + k);
            continue;
        }
        // A read that wraps inside the eight frames: each four of them lie in one piece.
        for (int half = k; half < k + 8; half += 4) {
            TapPlaces(half, at);
            reverbloops::ReadTapFrames<F4>(m_pRingL, m_pRingR, at, direct, gains, noise + half, outL + half,
                                           outR + half, m_pLateL + half, m_pLateR + half);
        }
    }
    if (k < n) {
        int at[kEarlyTaps + 2];
        TapPlaces(k, at);
        reverbloops::ReadTapFrames<F4>(m_pRingL, m_pRingR, at, direct, gains, noise + k, outL + k, outR + k,
                                       m_pLateL + k, m_pLateR + k);
    }
}

void CReverb::DoAllpassEchoesWide(const float* lateL, const float* lateR, float* diffused, const float* noise, int n) {
    const int wide = n & ~7;
    for (int k = 0; k < wide; k += 8) (F8::Lanes(lateL + k) + F8::Lanes(lateR + k)).Store(diffused + k);
    for (int k = wide; k < n; k += 4) (F4::Lanes(lateL + k) + F4::Lanes(lateR + k)).Store(diffused + k);
    for (int m = 0; m < kAllpasses; ++m) {
        int write = m_nAllpassWritePosition[m];
        // A delay shorter than eight frames goes four at a time all through.
        const int eights = m_nDiffuserDelay[m] >= 8 ? wide : 0;
        // Up to where the read or the write reaches the memory's end, both move on by the frames.
        const int size = m_nAllpassMask + 1, read = (write - m_nDiffuserDelay[m]) & m_nAllpassMask;
        const int room = std::min(size - read, size - write);
        const F8 gain(m_fAllpassGain[m]);
        int k = 0;
        for (; k < eights && k + 8 <= room; k += 8)
            reverbloops::DiffuseVector(m_pAllpassBuffers[m] + read + k, m_pAllpassBuffers[m] + write + k, gain,
                                       noise + k, diffused + k);
        write = (write + k) & m_nAllpassMask;
        for (; k < eights; k += 8)
            write = reverbloops::DiffuseFrames<F8>(m_pAllpassBuffers[m], m_nAllpassMask, m_nDiffuserDelay[m], write,
                                                   m_fAllpassGain[m], noise + k, diffused + k);
        for (k = eights; k < n; k += 4)
            write = reverbloops::DiffuseFrames<F4>(m_pAllpassBuffers[m], m_nAllpassMask, m_nDiffuserDelay[m], write,
                                                   m_fAllpassGain[m], noise + k, diffused + k);
        m_nAllpassWritePosition[m] = write;
    }
}
