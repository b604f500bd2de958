// The reverb's late loops with each group's reads worked out a chunk ahead along the frames, or gathered in one AVX2 instruction a frame; this file alone is built for AVX2.
#include <cstdint>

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

// The group's positions in 32-bit lanes (every delay and step fits, PositionsFitLanes), each read
// one gather from the first line's memory; the lines lie lineStride floats apart.
class SGatherReads {
public:
    SGatherReads(const CReverb::SLine* lines, int n, int combMask, int allpassMask)
        : m_pComb(lines[0].m_pComb),
          m_pAllpass(lines[0].m_pAllpass),
          m_CombMask(_mm_set1_epi32(combMask)),
          m_AllpassMask(_mm_set1_epi32(allpassMask)) {
        const int stride = static_cast<int>(lines[1].m_pComb - lines[0].m_pComb);
        m_Offsets = _mm_setr_epi32(0, stride, 2 * stride, 3 * stride);
        int32_t combDelay[4], allpassDelay[4], combStep[4], allpassStep[4];
        for (int l = 0; l < 4; ++l) {
            const CReverb::SLine& line = lines[l];
            m_pCombs[l] = line.m_pComb;
            m_pAllpasses[l] = line.m_pAllpass;
            combDelay[l] = static_cast<int32_t>(line.m_nPreviousCombDelay);
            allpassDelay[l] = static_cast<int32_t>(line.m_nPreviousAllpassDelay);
            combStep[l] = static_cast<int32_t>((line.m_nCombDelay - line.m_nPreviousCombDelay) / n);
            allpassStep[l] = static_cast<int32_t>((line.m_nAllpassDelay - line.m_nPreviousAllpassDelay) / n);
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
// so the eight first points lie within a frame of eight neighbours in memory: four unaligned
// loads and two blends give them where they do, a gather where the memory wraps or a delay
// moves faster. The weighing is the scalar read's, a + f (b - a).
inline __m256 ReadEightFrames(const float* line, __m256i positions, __m256i mask) {
    const __m256i index = _mm256_and_si256(_mm256_srai_epi32(positions, 16), mask);
    const __m256 f = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(positions, _mm256_set1_epi32(0xFFFF))),
                                   _mm256_set1_ps(1.0f / 65536.0f));
    const int first = _mm256_cvtsi256_si32(index);
    const int last = _mm256_cvtsi256_si32(mask);
    // How far each frame's point lies from where one frame a frame would put it.
    const __m256i rel =
        _mm256_sub_epi32(index, _mm256_add_epi32(_mm256_set1_epi32(first), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i behind = _mm256_cmpeq_epi32(rel, _mm256_set1_epi32(-1));
    const __m256i ahead = _mm256_cmpeq_epi32(rel, one);
    const __m256i near =
        _mm256_or_si256(_mm256_or_si256(behind, ahead), _mm256_cmpeq_epi32(rel, _mm256_setzero_si256()));
    __m256 a, b;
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

// A group's reads worked out a chunk of frames ahead, line by line along the frames, and its
// writes held back to the chunk's end and stored line by line. A chunk's reads run before its
// frames write, which changes nothing while every delay is longer than the chunk (the loops'
// shortest is several milliseconds; a shorter one takes the gathers frame by frame, Fits). The
// positions are the gather's: a write position in 16.16 less a delay that steps each frame.
class SChunkReads {
public:
    static constexpr int kChunk = 32;

    // Whether every delay of the group, at both ends of the block, is longer than a chunk.
    static bool Fits(const CReverb::SLine* lines) {
        constexpr int64_t shortest = int64_t{kChunk + 2} << 16;
        for (int l = 0; l < 4; ++l) {
            const CReverb::SLine& line = lines[l];
            for (const int64_t d :
                 {line.m_nPreviousCombDelay, line.m_nCombDelay, line.m_nPreviousAllpassDelay, line.m_nAllpassDelay}) {
                if (d < shortest) return false;
            }
        }
        return true;
    }

    SChunkReads(const CReverb::SLine* lines, int n, int combMask, int allpassMask)
        : m_nCombMask(combMask),
          m_nAllpassMask(allpassMask),
          m_CombMask(_mm256_set1_epi32(combMask)),
          m_AllpassMask(_mm256_set1_epi32(allpassMask)) {
        for (int l = 0; l < 4; ++l) {
            const CReverb::SLine& line = lines[l];
            m_pComb[l] = line.m_pComb;
            m_pAllpass[l] = line.m_pAllpass;
            m_nCombDelay[l] = static_cast<uint32_t>(line.m_nPreviousCombDelay);
            m_nAllpassDelay[l] = static_cast<uint32_t>(line.m_nPreviousAllpassDelay);
            m_nCombStep[l] = static_cast<uint32_t>((line.m_nCombDelay - line.m_nPreviousCombDelay) / n);
            m_nAllpassStep[l] = static_cast<uint32_t>((line.m_nAllpassDelay - line.m_nPreviousAllpassDelay) / n);
        }
    }
    F4 Comb(int write) {
        if (m_nFrame == 0) {
            Fill(write, m_pComb, m_nCombDelay, m_nCombStep, m_CombMask, m_Comb);
            m_nCombStart = write;
        }
        return F4::Lanes(m_Comb + 4 * m_nFrame);
    }
    F4 Allpass(int write) {
        if (m_nFrame == 0) {
            Fill(write, m_pAllpass, m_nAllpassDelay, m_nAllpassStep, m_AllpassMask, m_Allpass);
            m_nAllpassStart = write;
        }
        return F4::Lanes(m_Allpass + 4 * m_nFrame);
    }
    // The chunk's reads are in; its writes take their place.
    void Write(int, int, F4 fed, F4 e) {
        fed.Store(m_Comb + 4 * m_nFrame);
        e.Store(m_Allpass + 4 * m_nFrame);
    }
    void Advance() {
        if (++m_nFrame == kChunk) Finish();
    }
    void Finish() {
        if (m_nFrame == 0) return;
        Store(m_pComb, m_nCombStart, m_nCombMask, m_Comb, m_nFrame);
        Store(m_pAllpass, m_nAllpassStart, m_nAllpassMask, m_Allpass, m_nFrame);
        m_nFrame = 0;
    }

private:
    // The chunk's reads from the frame whose write position is write on, four lines to a frame;
    // the delays step on over the chunk. Positions wrap in 32 bits as the gather's do, and the
    // memory's mask leaves the same index.
    static void Fill(int write, float* const* memory, uint32_t* delay, const uint32_t* step, __m256i mask,
                     float* values) {
        const __m256i frames = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        for (int j = 0; j < kChunk; j += 8) {
            __m256 r[4];
            for (int l = 0; l < 4; ++l) {
                const uint32_t at = (static_cast<uint32_t>(write) + static_cast<uint32_t>(j)) << 16;
                const uint32_t from = delay[l] + static_cast<uint32_t>(j) * step[l];
                const __m256i steps = _mm256_mullo_epi32(frames, _mm256_set1_epi32(static_cast<int32_t>(step[l])));
                const __m256i positions = _mm256_sub_epi32(
                    _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(at)), _mm256_slli_epi32(frames, 16)),
                    _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(from)), steps));
                r[l] = ReadEightFrames(memory[l], positions, mask);
            }
            // Lines by frames to frames by lines: half h of row k is frame 4h + k.
            Transpose4(r[0], r[1], r[2], r[3]);
            for (int k = 0; k < 4; ++k) {
                _mm_storeu_ps(values + 4 * (j + k), _mm256_castps256_ps128(r[k]));
                _mm_storeu_ps(values + 4 * (j + 4 + k), _mm256_extractf128_ps(r[k], 1));
            }
        }
        for (int l = 0; l < 4; ++l) delay[l] += static_cast<uint32_t>(kChunk) * step[l];
    }

    // count frames of writes, four lines to a frame, into the lines from position start on: eight
    // frames to a store where the ring does not wrap, Fill's transpose the other way.
    static void Store(float* const* memory, int start, int mask, const float* values, int count) {
        int j = 0;
        if (start + count <= mask + 1) {
            for (; j + 8 <= count; j += 8) {
                __m256 r[4];
                for (int k = 0; k < 4; ++k) {
                    r[k] = _mm256_setr_m128(_mm_loadu_ps(values + 4 * (j + k)), _mm_loadu_ps(values + 4 * (j + 4 + k)));
                }
                Transpose4(r[0], r[1], r[2], r[3]);
                for (int l = 0; l < 4; ++l) _mm256_storeu_ps(memory[l] + start + j, r[l]);
            }
        }
        for (; j < count; ++j) {
            for (int l = 0; l < 4; ++l) memory[l][(start + j) & mask] = values[4 * j + l];
        }
    }

    int m_nFrame = 0;
    int m_nCombStart = 0, m_nAllpassStart = 0;
    int m_nCombMask, m_nAllpassMask;
    float* m_pComb[4];
    float* m_pAllpass[4];
    uint32_t m_nCombDelay[4], m_nAllpassDelay[4], m_nCombStep[4], m_nAllpassStep[4];
    __m256i m_CombMask, m_AllpassMask;
    // A chunk's reads, then its writes, frame by frame.
    alignas(32) float m_Comb[4 * kChunk];
    alignas(32) float m_Allpass[4 * kChunk];
};

// A chunk at a time where both groups' delays allow it, else a gather a frame.
struct SWideReads {
    template <typename Body>
    static void Run(const CReverb::SLine* lines, int n, int combMask, int allpassMask, Body&& run) {
        static_assert(reverbloops::kGroups == 2, "a policy a group");
        if (SChunkReads::Fits(lines) && SChunkReads::Fits(lines + 4)) {
            SChunkReads reads[] = {SChunkReads(lines, n, combMask, allpassMask),
                                   SChunkReads(lines + 4, n, combMask, allpassMask)};
            run(reads);
        } else {
            SGatherReads reads[] = {SGatherReads(lines, n, combMask, allpassMask),
                                    SGatherReads(lines + 4, n, combMask, allpassMask)};
            run(reads);
        }
    }
};

}  // namespace

void CReverb::DoCombAllpassEchoesWide(const float* diffused, float* outL, float* outR, const float* noise, int n) {
    RunLateLoops<SWideReads>(diffused, outL, outR, noise, n);
}
