// Room reverb insert effect: image-source early reflections, a late tap, series diffusion allpasses and 24 modulated, damped loops.
#include "dsp/filters_effects/CReverb.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/AllBelow.h"
#include "dsp/common/Simd.h"
#include "dsp/common/SimdForms.h"
#include "dsp/common/StereoCopy.h"
#include "dsp/core/CRenderContext.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CDSPHelpers.h"
#include "dsp/filters_effects/CDriftGenerator.h"
#include "dsp/filters_effects/CEQ2Effect.h"
#include "dsp/filters_effects/ReverbLateLoops.h"
#include "foundation/EffectChunks.h"

namespace {

// Series allpass delays at the host rate, scaled by the oversampling factor.
constexpr int gAllpassDelaysL[CReverb::kAllpasses] = {107, 149, 277, 379, 541};

constexpr double kSpeedOfSound = 340.0;
// ln(10^-3): an amplitude 60 dB down.
constexpr double kMinus60Db = 6.9077554;
// The longest ring of a loop's inner allpass and of a series diffuser, as shares of the decay.
constexpr double kInnerAllpassShare = 0.3;
constexpr double kDiffuserShare = 0.5;
// The late network's input against the first reflection: about as loud a tail as the late tap
// after the last reflection gave at the default room and decay.
constexpr double kLateShare = 0.3;
// Below this decay every delay of the late network shrinks with the decay, so that a short
// setting plays the calibrated network's response at this one, faster: the loops' first pass
// arrives in the same share of the decay, and is as far down it, as here.
constexpr double kFullLengthDecay = 0.45;
// The shortest settings play the shrunk network at a few hundred hertz, where a note excites
// only a few of each loop's widely spaced modes and the sound lingers behind the first
// reflection. Below kShortDecay the loops are set to die away faster than the decay by
// (decay / kShortDecay)^kShortDecayPower and take the sound in that much louder, and the series
// diffusers move from the oversampling factor's lengths to lengths in time at the running rate,
// so that every rate spreads the onset alike.
constexpr double kShortDecay = 0.23;
constexpr double kShortDecayPower = 0.45;
constexpr double kShortestDecay = 0.1;
constexpr double kMinLoopMs = 34.0136;
constexpr double kMaxLoopMs = 68.0272;
// The longest early or late delay any size and position give: the longest image path less the
// shortest direct path, in seconds.
constexpr double kLongestEarlySeconds = 0.30;
// The longest loop: the loop-length bound plus the modulation offset at full depth and drift.
constexpr double kLongestCombSeconds = (kMaxLoopMs + 1.25 * 2.0) / 1000.0;
constexpr int kLargestPrime = 700 + 50 * (CReverb::kLines - 1);
// The loops' inner allpass lengths are primes counted at this rate and scaled to the running
// rate, so the room sounds the same at every rate.
constexpr double kPrimeRate = 44100.0;
// The loops' drift generators start from seeds of their own, one per line (SeedAt's row from this
// one), so a run is repeatable.
constexpr uint32_t kDriftSeed = 0x52455642u;

int PowerOfTwoAtLeast(double frames) {
    int size = 4;
    while (size < frames && size < (1 << 30)) size <<= 1;
    return size;
}

int RingFramesFor(int rate) { return PowerOfTwoAtLeast(kLongestEarlySeconds * rate + CEffect::kMaxBlockSize + 8); }
int CombFramesFor(int rate) { return PowerOfTwoAtLeast(kLongestCombSeconds * rate + 4); }
int LineAllpassFramesFor(int rate) {
    return PowerOfTwoAtLeast(kLargestPrime * rate / kPrimeRate + 0.0025 * 2.0 * rate + 4);
}
int AllpassFramesFor(int factor) { return PowerOfTwoAtLeast(gAllpassDelaysL[CReverb::kAllpasses - 1] * factor + 2); }

float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// Linear interpolation of a ring at a 16.16 read position.
inline float ReadFraction(const float* ring, int mask, int64_t position) {
    const int i = static_cast<int>((position >> 16) & mask);
    const float f = static_cast<float>(position & 0xFFFF) * (1.0f / 65536.0f);
    const float a = ring[i];
    return a + f * (ring[(i + 1) & mask] - a);
}

// The base's reads: each line's two points one after the other, at 64-bit positions.
class SLineReads {
public:
    SLineReads(const CReverb::SLine* lines, const CReverb::SDelays& delays, int first, int n, int combMask,
               int allpassMask)
        : m_nCombMask(combMask), m_nAllpassMask(allpassMask) {
        for (int l = 0; l < 4; ++l) {
            const int at = first + l;
            m_pComb[l] = lines[l].m_pComb;
            m_pAllpass[l] = lines[l].m_pAllpass;
            m_nCombDelay[l] = delays.m_nPreviousComb[at];
            m_nAllpassDelay[l] = delays.m_nPreviousAllpass[at];
            m_nCombStep[l] = reverbloops::DelayStep(delays.m_nPreviousComb[at], delays.m_nComb[at], n);
            m_nAllpassStep[l] = reverbloops::DelayStep(delays.m_nPreviousAllpass[at], delays.m_nAllpass[at], n);
        }
    }
    F4 Comb(int write) const { return Read(m_pComb, m_nCombMask, write, m_nCombDelay); }
    F4 Allpass(int write) const { return Read(m_pAllpass, m_nAllpassMask, write, m_nAllpassDelay); }
    void Write(int combWrite, int allpassWrite, F4 fed, F4 e) {
        reverbloops::WriteFrame(m_pComb, m_pAllpass, combWrite, allpassWrite, fed, e);
    }
    void Finish() {}
    void Advance() {
        for (int l = 0; l < 4; ++l) {
            m_nCombDelay[l] += m_nCombStep[l];
            m_nAllpassDelay[l] += m_nAllpassStep[l];
        }
    }

private:
    static F4 Read(float* const* rings, int mask, int write, const int64_t* delays) {
        float read[4];
        for (int l = 0; l < 4; ++l)
            read[l] = ReadFraction(rings[l], mask, (static_cast<int64_t>(write) << 16) - delays[l]);
        return F4::Lanes(read);
    }

    float* m_pComb[4];
    float* m_pAllpass[4];
    int64_t m_nCombDelay[4], m_nAllpassDelay[4], m_nCombStep[4], m_nAllpassStep[4];
    int m_nCombMask, m_nAllpassMask;
};

// Two lines' drift from a pair of floats, each held to -1..1 as k > 1 ? 1 : (k < -1 ? -1 : k)
// does (a value that is not a number stays one).
inline __m128 ClampedDrift(const float* pair) {
    const __m128 k = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pair)));
    return _mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_set1_ps(-1.0f), k));
}

// Two delays in frames held to 1..top and truncated to 16.16, as the scalar clamp and cast do, for
// a top whose 16.16 value fits 31 bits (every result is then positive).
inline __m128i FixedDelays(__m128d frames, double top) {
    const __m128d held = _mm_max_pd(_mm_set1_pd(1.0), _mm_min_pd(_mm_set1_pd(top), frames));
    return _mm_unpacklo_epi32(_mm_cvttpd_epi32(_mm_mul_pd(held, _mm_set1_pd(65536.0))), _mm_setzero_si128());
}

struct SBaseReads {
    template <typename Body>
    static void Run(const CReverb::SLine* lines, const CReverb::SDelays& delays, int first, int n, int combMask,
                    int allpassMask, Body&& run) {
        static_assert(reverbloops::kGroups == 2, "a policy a group");
        SLineReads reads[] = {SLineReads(lines, delays, first, n, combMask, allpassMask),
                              SLineReads(lines + 4, delays, first + 4, n, combMask, allpassMask)};
        run(reads);
    }
};

}  // namespace

CReverb::CReverb(long rate, CRenderContext* context, CMidiLayer* layer, SReverbChunk* record)
    : CEffect(context, layer, &record->m_nBypass),
      m_pRecord(record),
      m_pEqualiser1(nullptr),
      m_pEqualiser2(nullptr),
      m_nWritePosition(0),
      m_nCombWritePosition(0),
      m_nLineAllpassWritePosition(0),
      m_nAllpassWritePosition{},
      m_nTapDelay{},
      m_fTapGain{},
      m_fLastSize(-1.0f),
      m_fLastPosition(-1.0f),
      m_bWasBypassed(false),
      m_bHoldsSilence(false),
      m_nSilentBlocks(0),
      m_nSilentLength(0),
      m_fSilentRate(0.0f),
      m_fSilentSpread(0.0f),
      m_fSilentDepth(0.0f) {
    m_pEqualiser1 = new CEQ2Effect(static_cast<int>(rate), context, layer, &record->m_Equaliser1);
    m_pEqualiser2 = new CEQ2Effect(static_cast<int>(rate), context, layer, &record->m_Equaliser2);

    m_nSamplingRate = static_cast<int>(rate);
    m_nRingCapacity = m_nCombCapacity = m_nLineAllpassCapacity = m_nAllpassCapacity = 0;
    m_pRingL = m_pRingR = m_pLateL = m_pLateR = m_pDiffused = nullptr;
    for (float*& buffer : m_pAllpassBuffers) buffer = nullptr;
    m_pDrifts = new CDriftGenerator[kLines];
    for (SLine& line : m_Lines) {
        line.m_pComb = nullptr;
        line.m_pAllpass = nullptr;
        m_pDrifts[&line - m_Lines].SetRandomSeed(CDriftGenerator::SeedAt(
            kDriftSeed, static_cast<uint32_t>(&line - m_Lines), CRenderContext::kDefaultRandomSeed));
        line.m_fFeedback = 0.0f;
        line.m_fAllpassGain = 0.0f;
    }
    for (int i = 0; i < kLines; ++i) {
        m_Delays.m_nPreviousComb[i] = m_Delays.m_nComb[i] = -1;
        m_Delays.m_nPreviousAllpass[i] = m_Delays.m_nAllpass[i] = -1;
    }
    for (int m = 0; m < kAllpasses; ++m) {
        m_nAllpassDelay[m] = gAllpassDelaysL[m];
        m_nDiffuserDelay[m] = gAllpassDelaysL[m];
        m_fAllpassGain[m] = 0.6f;
    }
    m_nRingMask = m_nRingCapacity - 1;
    m_nCombMask = m_nCombCapacity - 1;
    m_nLineAllpassMask = m_nLineAllpassCapacity - 1;
    m_nAllpassMask = m_nAllpassCapacity - 1;

    // The first call computes everything.
    m_nSamplingRate = static_cast<int>(rate) - 1;
    SetSamplingRate(static_cast<int>(rate));
    Reset(true);
}

CReverb::SCapacities CReverb::CapacitiesAt(int rate, int factor) {
    const int held = rate > 0 && rate < kMaxRunningRate ? rate : kMaxRunningRate;
    return SCapacities{RingFramesFor(held), CombFramesFor(held), LineAllpassFramesFor(held),
                       AllpassFramesFor(factor < 1 ? 1 : (factor > 4 ? 4 : factor))};
}

int CReverb::MemoryFloatsAt(int rate, int factor) const {
    const SCapacities c = CapacitiesAt(rate, factor);
    const long long total = 2LL * c.ring + static_cast<long long>(kAllpasses) * c.allpass + 3LL * kMaxBlockSize +
                            static_cast<long long>(kLines) * (c.comb + c.lineAllpass + 2 * kLineGap);
    return static_cast<int>(total);
}

int CReverb::MemoryKeyAt(int rate, int factor) const {
    const int held = rate > 0 && rate < kMaxRunningRate ? rate : kMaxRunningRate;
    return held * 8 + (factor < 1 ? 1 : (factor > 4 ? 4 : factor));
}

void CReverb::LayOutMemory(float* memory, int rate, int factor) {
    m_bLinesEvenlyLaid = false;
    m_pRingL = m_pRingR = m_pLateL = m_pLateR = m_pDiffused = nullptr;
    for (float*& buffer : m_pAllpassBuffers) buffer = nullptr;
    for (SLine& line : m_Lines) line.m_pComb = line.m_pAllpass = nullptr;
    const SCapacities c = memory != nullptr ? CapacitiesAt(rate, factor) : SCapacities{0, 0, 0, 0};
    m_nRingCapacity = c.ring;
    m_nCombCapacity = c.comb;
    m_nLineAllpassCapacity = c.lineAllpass;
    m_nAllpassCapacity = c.allpass;
    if (memory != nullptr) {
        m_pRingL = memory;
        m_pRingR = m_pRingL + m_nRingCapacity;
        float* next = m_pRingR + m_nRingCapacity;
        for (float*& buffer : m_pAllpassBuffers) {
            buffer = next;
            next += m_nAllpassCapacity;
        }
        m_pLateL = next;
        m_pLateR = m_pLateL + kMaxBlockSize;
        m_pDiffused = m_pLateR + kMaxBlockSize;
        next = m_pDiffused + kMaxBlockSize;
        for (SLine& line : m_Lines) {
            line.m_pComb = next;
            next += m_nCombCapacity + kLineGap;
            line.m_pAllpass = next;
            next += m_nLineAllpassCapacity + kLineGap;
        }
        m_bLinesEvenlyLaid = LinesEvenlyLaid();
    }
    ChooseSizes();
    // A block comes zeroed (and its pages touched, off the render thread); it is cleared again
    // only once it has been written.
    m_bUntouched = true;
    m_bHoldsSilence = true;
    m_nQuietFrames = 0;
}

CReverb::~CReverb() {
    delete[] m_pDrifts;
    delete m_pEqualiser1;
    delete m_pEqualiser2;
}

void CReverb::ChooseSizes() {
    const int rate = m_nSamplingRate > 0 ? m_nSamplingRate : 1;
    auto pick = [](int needed, int capacity) { return (needed < capacity ? needed : capacity) - 1; };
    m_nRingMask = pick(RingFramesFor(rate), m_nRingCapacity);
    m_nCombMask = pick(CombFramesFor(rate), m_nCombCapacity);
    m_nLineAllpassMask = pick(LineAllpassFramesFor(rate), m_nLineAllpassCapacity);
    m_nAllpassMask = pick(AllpassFramesFor(m_nOverSampleFactor), m_nAllpassCapacity);
    const SCapacities needed = CapacitiesAt(rate, m_nOverSampleFactor);
    m_bMemoryServesRate = needed.ring <= m_nRingCapacity && needed.comb <= m_nCombCapacity &&
                          needed.lineAllpass <= m_nLineAllpassCapacity && needed.allpass <= m_nAllpassCapacity;
}

void CReverb::SetSamplingRate(int rate) {
    const int factor = m_pContext != nullptr ? m_pContext->GetOverSampleFactor() : 1;
    if (rate == m_nSamplingRate && factor == m_nOverSampleFactor) return;
    FlushSilentBlocks();
    CEffect::SetSamplingRate(rate);
    m_pEqualiser1->SetSamplingRate(rate);
    m_pEqualiser2->SetSamplingRate(rate);
    ChooseSizes();
    for (int m = 0; m < kAllpasses; ++m) {
        m_nAllpassDelay[m] = gAllpassDelaysL[m] * m_nOverSampleFactor;
        m_nDiffuserDelay[m] = m_nAllpassDelay[m];
        m_fAllpassGain[m] = 0.6f + 0.05f * static_cast<float>(m_nOverSampleFactor - 1);
    }
    // The lines' drifts restart at every reset, each drawing its first leg, and so at a new
    // oversampling factor. A new host rate restarts them where their random sequences stand, so
    // that a channel moved to a rate plays as one made at it.
    const int host = m_pContext != nullptr ? m_pContext->GetSampleRate() : 0;
    const bool hostMoved = m_bRateChosen && host != m_nHostRate;
    uint32_t sequences[kLines];
    for (int i = 0; i < kLines; ++i) sequences[i] = m_pDrifts[i].GetRandomState();
    Reset(true);
    if (hostMoved)
        for (int i = 0; i < kLines; ++i) m_pDrifts[i].SetRandomSeed(sequences[i]);
    m_bRateChosen = true;
    m_nHostRate = host;
}

void CReverb::ClearDelayMemory() {
    m_bHoldsSilence = true;
    if (m_pRingL == nullptr || m_bUntouched) return;
    const size_t ring = sizeof(float) * static_cast<size_t>(m_nRingMask + 1);
    std::memset(m_pRingL, 0, ring);
    std::memset(m_pRingR, 0, ring);
    for (float* buffer : m_pAllpassBuffers)
        std::memset(buffer, 0, sizeof(float) * static_cast<size_t>(m_nAllpassMask + 1));
    for (SLine& line : m_Lines) {
        std::memset(line.m_pComb, 0, sizeof(float) * static_cast<size_t>(m_nCombMask + 1));
        std::memset(line.m_pAllpass, 0, sizeof(float) * static_cast<size_t>(m_nLineAllpassMask + 1));
    }
}

bool CReverb::MemoryIsSilent() const {
    if (m_pRingL == nullptr) return true;
    if (!AllBelow(m_pRingL, m_nRingMask + 1, kSilenceLevel) || !AllBelow(m_pRingR, m_nRingMask + 1, kSilenceLevel))
        return false;
    for (const float* buffer : m_pAllpassBuffers)
        if (!AllBelow(buffer, m_nAllpassMask + 1, kSilenceLevel)) return false;
    for (int i = 0; i < kLines; ++i) {
        const SLine& line = m_Lines[i];
        if (!AllBelow(line.m_pComb, m_nCombMask + 1, kSilenceLevel) ||
            !AllBelow(line.m_pAllpass, m_nLineAllpassMask + 1, kSilenceLevel) ||
            !(std::fabs(m_Damping.m_dState[i]) < kSilenceLevel))
            return false;
    }
    return true;
}

void CReverb::Reset(bool clear) {
    m_nQuietFrames = 0;
    FlushSilentBlocks();
    m_bGainsKnown = false;
    m_dTapDecayTime = -1.0;
    m_fLastSize = -1.0f;
    m_fLastPosition = -1.0f;
    m_nWritePosition = 0;
    m_nCombWritePosition = 0;
    m_nLineAllpassWritePosition = 0;
    for (int& position : m_nAllpassWritePosition) position = 0;
    m_bDelaysStarted = false;
    for (int i = 0; i < kLines; ++i) {
        m_Delays.m_nPreviousComb[i] = -1;
        m_Delays.m_nPreviousAllpass[i] = -1;
        m_Damping.m_dState[i] = 0.0;
        m_pDrifts[i].Reset(static_cast<float>(i) / static_cast<float>(kLines));
    }
    m_pEqualiser1->Reset(clear);
    m_pEqualiser2->Reset(clear);
    if (clear) ClearDelayMemory();
}

void CReverb::Rewind() { Reset(false); }

void CReverb::RestartRandomSources(uint32_t channelSeed) {
    m_nSilentBlocks = 0;
    for (int i = 0; i < kLines; ++i)
        m_pDrifts[i].StartFrom(CDriftGenerator::SeedAt(kDriftSeed, static_cast<uint32_t>(i), channelSeed));
}

int CReverb::GetTapDelay(int index) const { return index >= 0 && index <= kEarlyTaps ? m_nTapDelay[index] : 0; }

float CReverb::GetTapGain(int index) const { return index >= 0 && index <= kEarlyTaps ? m_fTapGain[index] : 0.0f; }

void CReverb::DriftLegs(int n, float rateHz, int* shortest, int* longest) const {
    // One drift step per line and block; a leg lasts 0.45 to 0.55 of a modulation period.
    const double r = m_nSamplingRate;
    const double blocksPerPeriod = rateHz > 0.0f ? r / (static_cast<double>(rateHz) * n) : 1.0e6;
    *shortest = static_cast<int>(0.45 * blocksPerPeriod);
    *longest = static_cast<int>(0.55 * blocksPerPeriod);
    if (*shortest < 1) *shortest = 1;
    if (*longest < *shortest) *longest = *shortest;
}

void CReverb::HoldSilentBlocks(int n, int count, float spread, float depth, float rateHz) {
    // One block, the live path's case, without the loop.
    if (count == 1) {
        if (m_nSilentBlocks > 0 && (n != m_nSilentLength || rateHz != m_fSilentRate)) FlushSilentBlocks();
        ++m_nSilentBlocks;
        m_nSilentLength = n;
        m_fSilentRate = rateHz;
        m_fSilentSpread = spread;
        m_fSilentDepth = depth;
        if (m_nSilentBlocks >= kMostCountedBlocks) FlushSilentBlocks();
        return;
    }
    // A rate that is not a number equals no rate, not even its own: each block steps over the
    // one before.
    const bool comparable = rateHz == rateHz;
    for (int left = count; left > 0;) {
        if (m_nSilentBlocks > 0 && (n != m_nSilentLength || rateHz != m_fSilentRate)) FlushSilentBlocks();
        const int taken = comparable ? std::min(left, kMostCountedBlocks - m_nSilentBlocks) : 1;
        m_nSilentBlocks += taken;
        m_nSilentLength = n;
        m_fSilentRate = rateHz;
        m_fSilentSpread = spread;
        m_fSilentDepth = depth;
        // A few dozen at a time, so that the block that steps over them stays as short as a
        // block with signal, however long the silence and however short the drift's legs.
        if (m_nSilentBlocks >= kMostCountedBlocks) FlushSilentBlocks();
        left -= taken;
    }
}

void CReverb::FlushSilentBlocks() {
    if (m_nSilentBlocks == 0) return;
    int shortest = 1, longest = 1;
    DriftLegs(m_nSilentLength, m_fSilentRate, &shortest, &longest);
    for (int i = 0; i < kLines; ++i) m_pDrifts[i].Skip(m_nSilentBlocks - 1, shortest, longest, 0.1f);
    // The last block's step, with its delays: the ramps of the next block start there.
    CalculateEchoes(m_nSilentLength, 1.0f, 0.0f, m_fSilentSpread, m_fSilentDepth, m_fSilentRate, 0, false);
    MoveDelaysOn();
    m_nSilentBlocks = 0;
}

namespace {

// What the network rang for, against the decay it was set for, at the control's steps from 0.1 s
// (step k at 0.1 s x 1.0369266382873439^k): the T60 of a short note through a channel with the
// installed defaults, averaged over 44.1, 48, 88.2 and 96 kHz, live and oversampled. From the last
// step up it rings as set.
constexpr int kCalibratedSteps = 52;
constexpr double kDecayStep = 1.0369266382873439;
constexpr double kRungForSet[kCalibratedSteps] = {
    0.9924, 1.0018, 1.0136, 1.0134, 1.0163, 1.0279, 1.0487, 1.0505, 1.0215, 1.0087, 0.9819, 0.9823, 0.9988,
    0.9992, 1.0124, 1.0380, 1.0577, 1.0575, 1.0529, 1.0546, 1.0548, 1.0435, 1.0355, 1.0302, 1.0338, 1.0420,
    1.0532, 1.0598, 1.0729, 1.0773, 1.0869, 1.0817, 1.0802, 1.0644, 1.0378, 1.0177, 0.9844, 0.9598, 0.9326,
    0.9133, 0.9049, 0.9108, 0.9208, 0.9260, 0.9310, 0.9433, 0.9573, 0.9679, 0.9739, 0.9827, 0.9914, 1.0000};

}  // namespace

float CReverb::CalibratedDecay(float decaySeconds) {
    const double last = 0.1 * std::pow(kDecayStep, kCalibratedSteps - 1);
    if (!(decaySeconds < last)) return decaySeconds;
    const double step = std::log(std::max(static_cast<double>(decaySeconds), 0.1) / 0.1) / std::log(kDecayStep);
    const int k = std::min(static_cast<int>(step), kCalibratedSteps - 2);
    const double f = step - k;
    const double rung = kRungForSet[k] + f * (kRungForSet[k + 1] - kRungForSet[k]);
    return static_cast<float>(decaySeconds / rung);
}

double CReverb::LengthScale(float decaySeconds) {
    return std::clamp(static_cast<double>(decaySeconds) / kFullLengthDecay, 0.1, 1.0);
}

double CReverb::ShortDecayShare(float decaySeconds) {
    const double d = decaySeconds;
    if (!(d < kShortDecay)) return 1.0;
    // A decay modulated below the control's range still gives a finite, positive share.
    return std::pow(std::max(d, kShortestDecay * 0.1) / kShortDecay, kShortDecayPower);
}

void CReverb::CalculateEchoes(int n, float decaySeconds, float density, float spread, float depth, float rateHz,
                              int dampingIndex, bool gains) {
    // What the decay, spread, depth and rate give the loops, and each line's delays before the
    // drift, follow those alone: worked out again only when one moves.
    const SDelaySettings delaySettings{decaySeconds, spread, depth, m_nSamplingRate};
    if (!m_bDelaysKnown || !(delaySettings == m_DelaySettings)) {
        m_bDelaysKnown = true;
        m_DelaySettings = delaySettings;
        SLoopTerms& e = m_LoopTerms;
        const double r = m_nSamplingRate;
        e.t60 = decaySeconds * r > 1.0 ? decaySeconds * r : 1.0;
        e.scale = LengthScale(decaySeconds);
        e.share = ShortDecayShare(decaySeconds);
        e.loopT60 = e.t60 * e.share;
        e.l0 = kMinLoopMs * e.scale * r / 1000.0;
        const double span =
            (kMinLoopMs + (kMaxLoopMs - kMinLoopMs) * (1.0 - 0.9 * spread)) * e.scale * r / 1000.0 - e.l0;
        e.step = span / kLines;
        e.h = (0.75 + 0.5 * depth) * e.scale * r / 1000.0;
        e.a = (0.01 + 0.99 * depth) * e.scale * r * 0.0025;
        for (int i = 0; i < kLines; ++i) {
            const double base = e.l0 + i * e.step;
            m_dUndriftedComb[i] = base + e.h;
            m_dPrimeLength[i] = CSynthTables::Primes[700 + 50 * i] * e.scale * r / kPrimeRate;
        }
    }
    const double r = m_nSamplingRate;
    const double t60 = m_LoopTerms.t60;
    const double scale = m_LoopTerms.scale;
    const double share = m_LoopTerms.share;
    const double loopT60 = m_LoopTerms.loopT60;
    const double l0 = m_LoopTerms.l0;
    const double step = m_LoopTerms.step;
    const double h = m_LoopTerms.h;
    const double a = m_LoopTerms.a;

    int shortest = 1, longest = 1;
    DriftLegs(n, rateHz, &shortest, &longest);
    alignas(16) float drift[kLines];
    CDriftGenerator::NextValues(m_pDrifts, kLines, shortest, longest, 0.1f, drift);

    const float* tangent = m_pContext->GetTangentTable();
    const double maxComb = static_cast<double>(m_nCombMask - 2);
    const double maxAllpass = static_cast<double>(m_nLineAllpassMask - 2);
    SDelays& d = m_Delays;
    // Where every clamped delay fits 32 bits in 16.16, two lines a vector; otherwise line by line.
    constexpr double kLaneLimit = 2147483648.0;
    if (maxComb * 65536.0 < kLaneLimit && maxAllpass * 65536.0 < kLaneLimit) {
        for (int i = 0; i < kLines; i += 2) {
            const __m128d comb = _mm_add_pd(_mm_loadu_pd(m_dUndriftedComb + i),
                                            _mm_mul_pd(_mm_set1_pd(h), _mm_cvtps_pd(ClampedDrift(drift + i))));
            // The allpass takes the drift of the line as far from the end as it is from the start.
            const __m128d across = _mm_cvtps_pd(ClampedDrift(drift + kLines - 2 - i));
            const __m128d allpass =
                _mm_add_pd(_mm_loadu_pd(m_dPrimeLength + i),
                           _mm_mul_pd(_mm_set1_pd(a), _mm_add_pd(_mm_set1_pd(1.0), _mm_shuffle_pd(across, across, 1))));
            _mm_store_si128(reinterpret_cast<__m128i*>(d.m_nComb + i), FixedDelays(comb, maxComb));
            _mm_store_si128(reinterpret_cast<__m128i*>(d.m_nAllpass + i), FixedDelays(allpass, maxAllpass));
        }
    } else {
        for (float& k : drift) k = k > 1.0f ? 1.0f : (k < -1.0f ? -1.0f : k);
        for (int i = 0; i < kLines; ++i) {
            double comb = m_dUndriftedComb[i] + h * drift[i];
            double allpass = m_dPrimeLength[i] + a * (1.0 + drift[kLines - 1 - i]);
            comb = comb < 1.0 ? 1.0 : (comb > maxComb ? maxComb : comb);
            allpass = allpass < 1.0 ? 1.0 : (allpass > maxAllpass ? maxAllpass : allpass);
            d.m_nComb[i] = static_cast<int64_t>(comb * 65536.0);
            d.m_nAllpass[i] = static_cast<int64_t>(allpass * 65536.0);
        }
    }
    // After a reset the first block's ramps start at its own delays.
    if (!m_bDelaysStarted) {
        m_bDelaysStarted = true;
        for (int i = 0; i < kLines; ++i) {
            if (d.m_nPreviousComb[i] < 0) d.m_nPreviousComb[i] = d.m_nComb[i];
            if (d.m_nPreviousAllpass[i] < 0) d.m_nPreviousAllpass[i] = d.m_nAllpass[i];
        }
    }
    if (!gains) return;
    // The gains do not follow the drift: the same settings give the same gains as the block before.
    const SGainSettings settings{decaySeconds,        density,       spread, depth, m_nSamplingRate,
                                 m_nOverSampleFactor, m_nAllpassMask};
    float tangents[kLines];
    bool same = m_bGainsKnown && settings == m_GainSettings;
    const int highest = (dampingIndex >> 1) + 4096;
    if (tangent != nullptr && highest <= kMaxPitchIndex && highest - 8 * (kLines - 1) >= 0) {
        // Every line's index lies inside the table: none needs clamping.
        for (int i = 0; i < kLines; ++i) {
            tangents[i] = tangent[highest - 8 * i];
            same &= tangents[i] == m_fGainTangents[i];
        }
    } else {
        for (int i = 0; i < kLines; ++i) {
            tangents[i] = tangent != nullptr ? tangent[ClampPitchIndex(highest - 8 * i)] : 1.0f;
            same &= tangents[i] == m_fGainTangents[i];
        }
    }
    if (same) return;
    m_bGainsKnown = true;
    m_GainSettings = settings;
    std::copy(tangents, tangents + kLines, m_fGainTangents);
    for (int i = 0; i < kLines; ++i) {
        SLine& line = m_Lines[i];
        const double base = l0 + i * step;
        const double prime = CSynthTables::Primes[700 + 50 * i] * scale * r / kPrimeRate;
        // The inner allpass holds the sound in a loop of its own, which the feedback gain does
        // not reach: its ring is kept to a third of the decay, so short decays stay short.
        const double inner = prime + a;
        double allpassGain = 0.2 + 0.55 * density;
        allpassGain = std::min(allpassGain, std::exp(-kMinus60Db * inner / (kInnerAllpassShare * t60)));
        // A round trip passes the comb and the inner allpass. The allpass delays each frequency
        // by its own time, and the sound lingers at the long ones: weighted by how the loop's
        // modes crowd there, its mean delay is (1 + g²) / (1 − g²) times its length. The gain
        // falls 60 dB over T frames of that travel.
        const double g2 = allpassGain * allpassGain;
        const double g = std::exp(-kMinus60Db * (base + h + (1.0 + g2) / (1.0 - g2) * inner) / loopT60);
        line.m_fFeedback = static_cast<float>(g);
        float a1 = 0.0f;
        CSynthTables::CreateIIR1LPFilterCoefficients(tangents[i], static_cast<float>(g), &m_Damping.m_dB0[i], &a1);
        m_Damping.m_dA1[i] = a1;
        line.m_fAllpassGain = static_cast<float>(allpassGain);
    }
    // The series diffusers ring on their own as well: each within half the decay. Their lengths
    // go over from the factor's to the running rate's as the decay falls below kShortDecay.
    double lengths = m_nOverSampleFactor;
    if (share < 1.0) {
        const double toward = std::clamp((kShortDecay - decaySeconds) / (kShortDecay - kShortestDecay), 0.0, 1.0);
        // The diffusers' lengths are counted at the rate the primes are.
        lengths += toward * (r / kPrimeRate - lengths);
    }
    for (int m = 0; m < kAllpasses; ++m) {
        const double delay = share < 1.0 ? gAllpassDelaysL[m] * lengths : m_nAllpassDelay[m];
        m_nDiffuserDelay[m] = std::clamp(static_cast<int>(std::lround(delay * scale)), 1, m_nAllpassMask - 1);
        const double gain = 0.35 + 0.025 * (m + 1) * density + 0.05 * (m_nOverSampleFactor - 1);
        m_fAllpassGain[m] =
            static_cast<float>(std::min(gain, std::exp(-kMinus60Db * m_nDiffuserDelay[m] / (kDiffuserShare * t60))));
    }
    m_fLateScale = static_cast<float>(1.0 / std::sqrt(scale * share));
}

void CReverb::CalculateSecondOrderReflections(double o, double y, double m, double one, double length, double width,
                                              double* paths) {
    paths[0] = std::sqrt((o + m) * (o + m) + (y + one) * (y + one));
    paths[1] = std::sqrt((o - 2 * length + m) * (o - 2 * length + m) + (2 * width - y - one) * (2 * width - y - one));
    paths[2] = std::sqrt((o + 2 * length - m) * (o + 2 * length - m) + (y - one) * (y - one));
    paths[3] = std::sqrt((o - m) * (o - m) + (2 * width - o + one) * (2 * width - o + one));
    paths[4] = std::sqrt((o + m) * (o + m) + (y - 2 * width - one) * (y - 2 * width - one));
    paths[5] = std::sqrt((2 * length - o - m) * (2 * length - o - m) + (y + one) * (y + one));
}

void CReverb::CalculateDelays(float size, float position) {
    const double c = size;
    const double p = position;
    const double r = m_nSamplingRate;
    const double width = 3.0 + 37.0 * c;
    const double length = 5.0 + 45.0 * c;
    const double y = 2.0 + 0.5 * p * (width - 3.0);
    const double m = length / 2.0;
    const double o = m - 0.5;
    const double u = std::sqrt(0.25 + (y - 1.0) * (y - 1.0));
    double paths[kEarlyTaps];
    paths[0] = std::sqrt(0.25 + (2 * width - y - 1.0) * (2 * width - y - 1.0));
    paths[1] = std::sqrt(0.25 + (1.0 + y) * (1.0 + y));
    paths[2] = std::sqrt((2 * length - o - m) * (2 * length - o - m) + (y - 1.0) * (y - 1.0));
    paths[3] = std::sqrt((o + m) * (o + m) + (y - 1.0) * (y - 1.0));
    CalculateSecondOrderReflections(o, y, m, 1.0, length, width, paths + 4);

    // Taps read a whole block behind the write position at most, in groups of four.
    const int longestDelay = (m_nRingMask + 1 - kMaxBlockSize - 4) & ~3;
    auto frames = [&](double metres) {
        int d = static_cast<int>(metres * r / kSpeedOfSound) & ~3;
        if (d < 0) d = 0;
        return d > longestDelay ? longestDelay : d;
    };
    for (int j = 0; j < kEarlyTaps; ++j) {
        m_nTapDelay[j] = frames(paths[j] - u);
        m_fTapGain[j] = static_cast<float>(u / paths[j]);
    }
    // The late network takes the sound from the first reflection on (less the shortest loop,
    // which it adds itself), at a share of that reflection's gain: the loops' first pass then
    // follows the early sound without a silent gap, and the whole effect decays as one.
    double shortest = paths[0];
    for (int j = 1; j < kEarlyTaps; ++j) shortest = std::min(shortest, paths[j]);
    const double e0 = kMinLoopMs * kSpeedOfSound / 1000.0;
    m_nTapDelay[kEarlyTaps] = frames(std::max(0.0, shortest - e0 - u));
    m_fTapGain[kEarlyTaps] = static_cast<float>(kLateShare * u / shortest);
    m_dTapDecayTime = -1.0;
}

void CReverb::DoAllpassEchoes(const float* lateL, const float* lateR, float* diffused, const float* noise, int n) {
    if (simdforms::Runs(eKernelFamily::kReverbLoops, eSimdForm::kAvx2))
        DoAllpassEchoesWide(lateL, lateR, diffused, noise, n);
    else
        DiffuseIn<F4>(lateL, lateR, diffused, noise, n);
}

bool CReverb::MemoryFitsLanes() const {
    // A position is a write position in 16.16 less a delay: both must stay below 2^31 (the lanes'
    // loops check the delays themselves, in one pass with the chunks' own check).
    constexpr int64_t kLimit = int64_t{1} << 31;
    if (static_cast<int64_t>(m_nCombMask) << 16 >= kLimit || static_cast<int64_t>(m_nLineAllpassMask) << 16 >= kLimit)
        return false;
    return m_bLinesEvenlyLaid;
}

bool CReverb::LinesEvenlyLaid() const {
    // The gather reads every line of a group from the first line's memory.
    for (int l = 0; l < kLines; ++l) {
        const SLine& line = m_Lines[l];
        if (line.m_pComb != m_Lines[0].m_pComb + l * (m_Lines[1].m_pComb - m_Lines[0].m_pComb) ||
            line.m_pAllpass != line.m_pComb + (m_Lines[0].m_pAllpass - m_Lines[0].m_pComb))
            return false;
    }
    return true;
}

// Each line does the arithmetic it would do alone, its double-precision damping state in double
// lanes, and the outputs take the lines in their order, so every sum is the one a line-by-line
// pass makes. Where a position does not fit the lanes' 32 bits, four lines side by side read
// each point at 64 bits.
void CReverb::DoCombAllpassEchoes(const float* diffused, float* outL, float* outR, const float* noise, int n) {
    static_assert(kLines % 4 == 0, "lines go four at a time");
    const bool done = simdforms::Runs(eKernelFamily::kReverbLoops, eSimdForm::kAvx2)
                          ? DoCombAllpassEchoesWide(diffused, outL, outR, noise, n)
                          : LateLoopsIn<F4>(diffused, outL, outR, noise, n);
    if (!done) RunLateLoops<SBaseReads>(diffused, outL, outR, noise, n);
}

void CReverb::MoveDelaysOn() {
    std::copy(m_Delays.m_nComb, m_Delays.m_nComb + kLines, m_Delays.m_nPreviousComb);
    std::copy(m_Delays.m_nAllpass, m_Delays.m_nAllpass + kLines, m_Delays.m_nPreviousAllpass);
}

void CReverb::MoveLinesOn(int n) {
    MoveDelaysOn();
    m_nCombWritePosition = (m_nCombWritePosition + n) & m_nCombMask;
    m_nLineAllpassWritePosition = (m_nLineAllpassWritePosition + n) & m_nLineAllpassMask;
}

float CReverb::ModulationRate() const {
    const int word = m_pRecord->m_nModulationRate;
    int rateIndex = word >> 7;
    rateIndex = rateIndex < 0 ? 0 : (rateIndex > 127 ? 127 : rateIndex);
    return CSynthTables::LFOFrequencyTable[rateIndex] +
           static_cast<float>(word & 127) * CSynthTables::LFOFrequencyTable[128 + rateIndex];
}

float CReverb::UpdateNetwork(int n) {
    SReverbChunk& r = *m_pRecord;
    float* const* mods = GetModulators();

    // 3. Late network parameters; choice words are kept inside their tables.
    const float spread = Clamp01(static_cast<float>(r.m_nSpread) / CModulateableParameter::kFullScale);
    const float depth = Clamp01(static_cast<float>(r.m_nModulationDepth) / CModulateableParameter::kFullScale);
    const float rateHz = ModulationRate();
    const float size = r.m_Size.GetValue(mods);
    const float position = ReadTable(r.m_Position, CSynthTables::VolumeTableLinear);
    const float h = ReadTable(r.m_Mix, CSynthTables::VolumeTableLinear);
    const float decay = CalibratedDecay(ReadTable(r.m_Decay, CSynthTables::LFOFrequencyTable));
    const float density = Clamp01(static_cast<float>(r.m_nDensity) / CModulateableParameter::kFullScale);
    // The damping word is the parameter bound to the second equaliser record's second word.
    int dampingChoice = r.m_Equaliser2.m_nOn >> 7;
    dampingChoice = dampingChoice < 0 ? 0 : (dampingChoice > 127 ? 127 : dampingChoice);
    const int damping = static_cast<int>(CSynthTables::FilterFrequencyTable[dampingChoice]);
    CalculateEchoes(n, decay, density, spread, depth, rateHz, damping);

    // 4. Early reflections, only when the room changed.
    if (size != m_fLastSize || position != m_fLastPosition) {
        CalculateDelays(size, position);
        m_fLastSize = size;
        m_fLastPosition = position;
    }
    // A reflection arriving d frames after the direct sound has lost what the room loses over
    // d frames: 60 dB per decay time (worked out again when the taps or the decay move).
    const double t60 = std::max(1.0, static_cast<double>(decay) * m_nSamplingRate);
    if (t60 != m_dTapDecayTime) {
        for (int j = 0; j <= kEarlyTaps; ++j)
            m_fTapDecay[j] = static_cast<float>(std::exp(-kMinus60Db * m_nTapDelay[j] / t60));
        m_dTapDecayTime = t60;
    }
    return h;
}

bool CReverb::PassesBy() const {
    return IsBypassed() || CSynthTables::FilterFrequencyTable.Get() == nullptr || !HasMemory();
}

void CReverb::ClearAfterBypass() {
    if (!m_bWasBypassed) return;
    m_pEqualiser1->Reset(true);
    m_pEqualiser2->Reset(true);
    for (float* buffer : m_pAllpassBuffers)
        std::memset(buffer, 0, sizeof(float) * static_cast<size_t>(m_nAllpassMask + 1));
    for (double& state : m_Damping.m_dState) state = 0.0;
    m_bWasBypassed = false;
}

void CReverb::MoveOnSilently(int n, int count) {
    const SReverbChunk& r = *m_pRecord;
    const float spread = Clamp01(static_cast<float>(r.m_nSpread) / CModulateableParameter::kFullScale);
    const float depth = Clamp01(static_cast<float>(r.m_nModulationDepth) / CModulateableParameter::kFullScale);
    HoldSilentBlocks(n, count, spread, depth, ModulationRate());
    // The rings' lengths are powers of two, so one step over all the blocks lands where the
    // steps one by one would.
    const int advanced = n * count;
    for (int& position : m_nAllpassWritePosition) position = (position + advanced) & m_nAllpassMask;
    m_nCombWritePosition = (m_nCombWritePosition + advanced) & m_nCombMask;
    m_nLineAllpassWritePosition = (m_nLineAllpassWritePosition + advanced) & m_nLineAllpassMask;
    m_nWritePosition = (m_nWritePosition + advanced) & m_nRingMask;
}

bool CReverb::PassesSilence(int n) {
    // PassesSilentTicks, asking for the tables and the bypass only when the memory is not silent.
    if (n > kMaxBlockSize || ((n & ~3) > 0 && !m_bHoldsSilence && !PassesBy())) return false;
    CReverb::PassSilentTicks(n, 1);
    return true;
}

bool CReverb::PassesSilentTicks(int n) const {
    // Blocks beyond the largest, which ProcessStereo shortens, take its own path.
    if (n > kMaxBlockSize) return false;
    return (n & ~3) <= 0 || PassesBy() || m_bHoldsSilence;
}

void CReverb::PassSilentTicks(int n, int count) {
    n &= ~3;
    if (n <= 0 || count <= 0) return;
    if (PassesBy()) {
        m_bWasBypassed = true;
        return;
    }
    ClearAfterBypass();
    SkipNoise(n, count);
    MoveOnSilently(n, count);
}

void CReverb::ReadTaps(float* outL, float* outR, const float* noise, float direct, const float* gains, int n) {
    // Every position is a multiple of four, and so is every delay: a group of four frames lies
    // side by side inside the ring.
    if (simdforms::Runs(eKernelFamily::kReverbLoops, eSimdForm::kAvx2))
        ReadTapsWide(outL, outR, noise, direct, gains, n);
    else
        ReadTapsIn<F4>(outL, outR, noise, direct, gains, n);
}

void CReverb::ProcessStereo(float* inL, float* inR, float* outL, float* outR, int n) {
    if (n <= 0) return;
    if (n > kMaxBlockSize) n = kMaxBlockSize;
    // The ring readers work in groups of four frames; a remainder (never produced by the layer,
    // whose blocks are multiples of 16) is passed through dry.
    for (int k = n & ~3; k < n; ++k) {
        outL[k] = inL[k];
        outR[k] = inR[k];
    }
    n &= ~3;
    if (n == 0) return;
    // Without memory (its slot was never selected) the reverb passes its input on.
    if (PassesBy()) {
        CopyStereo(inL, inR, outL, outR, n);
        m_bWasBypassed = true;
        return;
    }
    ClearAfterBypass();
    const float* noise = AdvanceNoise(n);
    // Silence into a reverb that holds nothing but zeros: the network moves on (drift, delays,
    // positions) as it would, and the memory stays silent. Nothing reads the drift and the
    // delays until the signal comes, so the silent blocks are counted and stepped over a few
    // dozen at a time, or by the first block that needs them, which takes the delays of the last.
    if (m_bHoldsSilence && AllBelow(inL, n, kSilenceLevel) && AllBelow(inR, n, kSilenceLevel)) {
        CopyStereo(inL, inR, outL, outR, n);
        MoveOnSilently(n, 1);
        return;
    }
    if (AllBelow(inL, n, kSilenceLevel) && AllBelow(inR, n, kSilenceLevel)) {
        // A tail dies into the memory's own noise floor: once the silence has run through every
        // delay, a memory that holds nothing above the silence level is cleared and held silent.
        m_nQuietFrames += n;
        const int64_t span = static_cast<int64_t>(m_nRingMask + 1) + (m_nCombMask + 1) + (m_nLineAllpassMask + 1) +
                             static_cast<int64_t>(kAllpasses) * (m_nAllpassMask + 1);
        if (m_nQuietFrames >= span) {
            m_nQuietFrames = 0;
            if (MemoryIsSilent()) {
                // The network (drift, delays, positions) moves on as it does over silence.
                ClearDelayMemory();
                for (double& state : m_Damping.m_dState) state = 0.0;
                CopyStereo(inL, inR, outL, outR, n);
                MoveOnSilently(n, 1);
                return;
            }
        }
    } else {
        m_nQuietFrames = 0;
    }
    FlushSilentBlocks();
    const float h = UpdateNetwork(n);
    m_bHoldsSilence = false;
    m_bUntouched = false;
    const SReverbChunk& r = *m_pRecord;
    const float balance = r.m_Balance.GetValue(GetModulators());

    // 2. The input rings: the block in at most two pieces, as the ring is longer than a block.
    const int ringMask = m_nRingMask;
    const int first = std::min(n, ringMask + 1 - m_nWritePosition);
    CopyStereo(inL, inR, m_pRingL + m_nWritePosition, m_pRingR + m_nWritePosition, first);
    CopyStereo(inL + first, inR + first, m_pRingL, m_pRingR, n - first);

    // 5. Direct sound and early reflections, and 6. the late input.
    const float earlyScale = (2.0f - 2.0f * balance) * h;
    float gains[kEarlyTaps + 1];
    for (int j = 0; j < kEarlyTaps; ++j) gains[j] = earlyScale * m_fTapGain[j] * m_fTapDecay[j];
    gains[kEarlyTaps] =
        (2.0f * balance * h + 1e-10f) * m_fTapGain[kEarlyTaps] * m_fTapDecay[kEarlyTaps] * m_fLateScale + 1e-10f;
    if ((m_nWritePosition & 3) == 0) {
        ReadTaps(outL, outR, noise, 1.0f - h, gains, n);
    } else {
        int directL = m_nWritePosition, directR = m_nWritePosition;
        CDSPHelpers::MakeDelayStereo(m_pRingL, m_pRingR, outL, outR, &directL, &directR, ringMask, n, 1.0f - h);
        for (int j = 0; j < kEarlyTaps; ++j) {
            int tapL = (m_nWritePosition - m_nTapDelay[j]) & ringMask;
            int tapR = tapL;
            CDSPHelpers::MakeDelayAddOutputStereo(m_pRingL, m_pRingR, outL, outR, &tapL, &tapR, ringMask, n, gains[j]);
        }
        int lateL = (m_nWritePosition - m_nTapDelay[kEarlyTaps]) & ringMask;
        int lateR = lateL;
        CDSPHelpers::MakeDelayAddNoiseStereo(m_pRingL, m_pRingR, const_cast<float*>(noise), m_pLateL, m_pLateR, &lateL,
                                             &lateR, ringMask, n, gains[kEarlyTaps]);
    }

    // 7. and 8. Diffusion and the loops.
    DoAllpassEchoes(m_pLateL, m_pLateR, m_pDiffused, noise, n);
    DoCombAllpassEchoes(m_pDiffused, outL, outR, noise, n);

    // 9. The ring moves on by the block.
    m_nWritePosition = (m_nWritePosition + n) & ringMask;
}
