// Room reverb insert effect: image-source early reflections, a late tap, series diffusion allpasses and 24 modulated, damped loops.
#pragma once

#include <cstdint>

#include "dsp/filters_effects/CEffect.h"

class CEQ2Effect;
class CDriftGenerator;
struct SReverbChunk;

// The delay memory is one block laid out for the rate the reverb runs at (at most
// kMaxRunningRate: a 192 kHz host at twice oversampling, or 48 kHz at four times): rings, loops
// and diffusers each the power of two that rate needs, so every tap lands at its computed time.
// Without a block that serves its rate the reverb passes its input on.
//
// The two shelving equalisers of the record follow the rate and are reset with the reverb,
// but the signal does not pass through them.
class CReverb : public CEffect {
public:
    static constexpr int kLines = 24;
    static constexpr int kAllpasses = 5;
    static constexpr int kEarlyTaps = 10;
    static constexpr int kMaxRunningRate = 384000;
    // The floats left after each loop's comb memory and after its inner allpass's. The capacities are
    // powers of two, so without a gap the 48 writes at the same position would all fall in one set of
    // every cache and evict each other; 21 cache lines is prime to the sets' count, and 48 of them
    // span about the 64 KiB period of the second level's sets, so each write has a set of its own.
    static constexpr int kLineGap = 21 * 16;

    CReverb(long rate, CRenderContext* context, CMidiLayer* layer, SReverbChunk* record);
    ~CReverb() override;

    void ProcessStereo(float* inL, float* inR, float* outL, float* outR, int n) override;
    // The rings, the diffusers, the loops (each with its gap) and the scratch of three blocks at
    // a running rate (held at kMaxRunningRate) and oversampling factor; the key tells the rate
    // and factor the block is laid out for.
    int MemoryFloatsAt(int rate, int factor) const override;
    int MemoryKeyAt(int rate, int factor) const override;
    bool HasMemory() const override { return m_pRingL != nullptr && m_bMemoryServesRate; }
    bool PassesSilence(int n) override;
    bool PassesSilentTicks(int n) const override;
    void PassSilentTicks(int n, int count) override;
    // Nothing when the rate and the oversampling are unchanged; otherwise the base's, both
    // equalisers', the allpass delays and gains for the factor, and Reset(true).
    void SetSamplingRate(int rate) override;
    // Forgets the early geometry, restarts the positions, delays, damping and drift; with clear
    // also silences every delay line.
    void Reset(bool clear) override;
    void Rewind() override;
    // Each line's drift starts from the seed of its line under the channel's seed, as made; the
    // silent blocks still counted were the sound before and are dropped.
    void RestartRandomSources(uint32_t channelSeed) override;

    // Early tap i (0..9) or the late tap (index kEarlyTaps): delay in frames and gain u / E, as
    // computed by the last block (each tap also falls by 60 dB per decay time of its delay).
    int GetTapDelay(int index) const;
    float GetTapGain(int index) const;
    // Frames of each delay memory in use at the current rate.
    int GetInputRingSize() const { return m_nRingMask + 1; }
    int GetCombSize() const { return m_nCombMask + 1; }
    int GetLineAllpassSize() const { return m_nLineAllpassMask + 1; }
    int GetAllpassSize() const { return m_nAllpassMask + 1; }
    int GetAllpassDelay(int index) const { return m_nAllpassDelay[index]; }
    CEQ2Effect* GetEqualiser(int index) const { return index == 0 ? m_pEqualiser1 : m_pEqualiser2; }

    // Without gains only the drift and the loop delays move on; the feedback, damping and
    // allpass gains keep their last values.
    void CalculateEchoes(int n, float decaySeconds, float density, float spread, float depth, float rateHz,
                         int dampingIndex, bool gains = true);
    void CalculateDelays(float size, float position);
    // What the late network's delays are multiplied by at a decay of that many seconds.
    static double LengthScale(float decaySeconds);
    // The share of the decay the loops' gains are set for (1 from the short settings up).
    static double ShortDecayShare(float decaySeconds);
    // The decay the network is set for so that it rings for the decay the control shows: the
    // control's own value from 0.64 s up, where the network rings as set.
    static float CalibratedDecay(float decaySeconds);
    static void CalculateSecondOrderReflections(double o, double y, double m, double one, double length, double width,
                                                double* paths);

    // One of the 24 late loops; public for the loops' read policies.
    struct SLine {
        float* m_pComb;
        float* m_pAllpass;
        float m_fFeedback;
        float m_fAllpassGain;
    };
    // Every loop's delays in 16.16 frames, line by line so that four lines' delays load as one vector:
    // the comb's and the inner allpass's where the block starts (-1: none yet) and where it ends.
    struct SDelays {
        alignas(32) int64_t m_nPreviousComb[kLines];
        alignas(32) int64_t m_nComb[kLines];
        alignas(32) int64_t m_nPreviousAllpass[kLines];
        alignas(32) int64_t m_nAllpass[kLines];
    };
    // Every loop's damping, line by line so that four lines' values load as one vector: its
    // input's gain, its state's gain (a float's value) and its state.
    struct SDamping {
        alignas(32) double m_dB0[kLines];
        alignas(32) double m_dA1[kLines];
        alignas(32) double m_dState[kLines];
    };
    // The loops as the last block left them: each line's gains, the delays where the block ended
    // and the damping.
    const SLine& GetLine(int index) const { return m_Lines[index]; }
    const SDelays& GetDelays() const { return m_Delays; }
    const SDamping& GetDamping() const { return m_Damping; }

private:
    void ChooseSizes();
    // Steps the late network's parameters, drift and early geometry by one block of n frames;
    // the mix.
    float UpdateNetwork(int n);
    // The drift's modulation rate in hertz.
    float ModulationRate() const;
    // Bypassed, or without its tables or memory: the input passes on.
    bool PassesBy() const;
    // After a bypass: the equalisers, diffusers and damping states start from zero.
    void ClearAfterBypass();
    // count silent blocks into silent memory: counted for the drift, the write positions moved on.
    void MoveOnSilently(int n, int count);
    // The shortest and longest drift legs, in blocks of n frames.
    void DriftLegs(int n, float rateHz, int* shortest, int* longest) const;
    // Counts count silent blocks; a change of block length or rate first steps over those counted.
    void HoldSilentBlocks(int n, int count, float spread, float depth, float rateHz);
    // Steps the drift over the counted silent blocks and sets the delays of the last one.
    void FlushSilentBlocks();
    // The direct sound at gain direct and the early taps at theirs into the outputs, and the late
    // tap at the last gain, with the noise, into the late input: each frame takes the taps in
    // their order. For a write position on a multiple of four frames.
    void ReadTaps(float* outL, float* outR, const float* noise, float direct, const float* gains, int n);
    // Where frame k of the block reads the direct sound, each early tap and the late tap.
    void TapPlaces(int k, int* at) const {
        at[0] = (m_nWritePosition + k) & m_nRingMask;
        for (int j = 0; j <= kEarlyTaps; ++j) at[1 + j] = (m_nWritePosition - m_nTapDelay[j] + k) & m_nRingMask;
    }
    void DoAllpassEchoes(const float* lateL, const float* lateR, float* diffused, const float* noise, int n);
    void DoCombAllpassEchoes(const float* diffused, float* outL, float* outR, const float* noise, int n);
    // The taps, the diffusers and the loops with V's lanes, four or eight frames (or lines) a
    // vector (ReverbLateLoops.h); every form gives the same bits. The loops take every line a
    // chunk of frames at a time (or, where a delay is shorter than the chunk, each group's reads
    // gathered frame by frame) where every position fits 32 bits; false, having done nothing,
    // where one does not.
    template <typename V>
    void ReadTapsIn(float* outL, float* outR, const float* noise, float direct, const float* gains, int n);
    template <typename V>
    void DiffuseIn(const float* lateL, const float* lateR, float* diffused, const float* noise, int n);
    template <typename V>
    bool LateLoopsIn(const float* diffused, float* outL, float* outR, const float* noise, int n);
    // Those eight lanes wide, built for AVX2 (CReverbWide.cpp).
    void ReadTapsWide(float* outL, float* outR, const float* noise, float direct, const float* gains, int n);
    void DoAllpassEchoesWide(const float* lateL, const float* lateR, float* diffused, const float* noise, int n);
    bool DoCombAllpassEchoesWide(const float* diffused, float* outL, float* outR, const float* noise, int n);
    // Whether the memory's positions fit 32-bit lanes and the gathers can reach every line.
    bool MemoryFitsLanes() const;
    // Whether each line's memory lies the same distance after the one before, its allpass's
    // the same distance after its comb's (so, once the memory is laid out).
    bool LinesEvenlyLaid() const;
    // The rings, diffusers, scratch and lines at their places in the block.
    void LayOutMemory(float* memory, int rate, int factor) override;
    template <typename Choose>
    void RunLateLoops(const float* diffused, float* outL, float* outR, const float* noise, int n);
    // The delays at the block's end are where the next one starts.
    void MoveDelaysOn();
    // After a block of n frames through the loops: its delays are where the next one starts, and
    // the write positions move on.
    void MoveLinesOn(int n);
    void ClearDelayMemory();
    // The capacities of the rings, loops and allpasses for a running rate and factor.
    struct SCapacities {
        int ring, comb, lineAllpass, allpass;
    };
    static SCapacities CapacitiesAt(int rate, int factor);

    SReverbChunk* m_pRecord;
    CEQ2Effect* m_pEqualiser1;
    CEQ2Effect* m_pEqualiser2;

    float* m_pRingL;
    float* m_pRingR;
    float* m_pAllpassBuffers[kAllpasses];
    float* m_pLateL;
    float* m_pLateR;
    float* m_pDiffused;
    int m_nRingCapacity;
    int m_nCombCapacity;
    int m_nLineAllpassCapacity;
    int m_nAllpassCapacity;
    int m_nRingMask;
    int m_nCombMask;
    int m_nLineAllpassMask;
    int m_nAllpassMask;
    // The memory holds all that the rate the reverb runs at reads.
    bool m_bMemoryServesRate = false;

    int m_nWritePosition;
    int m_nCombWritePosition;
    int m_nLineAllpassWritePosition;
    int m_nAllpassWritePosition[kAllpasses];
    int m_nAllpassDelay[kAllpasses];
    // The diffusers' delays in use: the ones above, shrunk with a short decay (and at the shortest
    // settings counted in time at the running rate).
    int m_nDiffuserDelay[kAllpasses];
    float m_fAllpassGain[kAllpasses];
    // The late input's gain against the late tap's: a network shrunk for a short decay, or whose
    // loops die away faster than it, holds the sound for a shorter time, and takes it in that much
    // louder.
    float m_fLateScale = 1.0f;
    SLine m_Lines[kLines];
    // Each line's drift, side by side so that one pass steps them all.
    CDriftGenerator* m_pDrifts;
    SDelays m_Delays{};
    SDamping m_Damping{};

    // Taps: ten early reflections, then the late tap.
    int m_nTapDelay[kEarlyTaps + 1];
    float m_fTapGain[kEarlyTaps + 1];
    // What each tap's sound has lost to the decay over its delay, and the decay time in frames it
    // was worked out for (negative: not since the taps last moved).
    float m_fTapDecay[kEarlyTaps + 1] = {};
    double m_dTapDecayTime = -1.0;
    // What the loops' and diffusers' gains were last worked out from: the settings and each
    // line's damping tangent.
    struct SGainSettings {
        float decay, density, spread, depth;
        int rate, factor, allpassMask;
        bool operator==(const SGainSettings&) const = default;
    };
    // What the loops' delays before the drift were last worked out from, and those delays: each
    // comb's at no drift, and each inner allpass's prime length.
    struct SDelaySettings {
        float decay, spread, depth;
        int rate;
        bool operator==(const SDelaySettings&) const = default;
    };
    bool m_bDelaysKnown = false;
    // Every line's delays where the block starts are set (false from a reset, which leaves them
    // none, to the next block's delays, where they start).
    bool m_bDelaysStarted = false;
    SDelaySettings m_DelaySettings{};
    // What those settings give the loops: the decay in frames, the length scale, the share of the
    // decay the loops are set for and its frames, the shortest loop, the step between lines, and
    // the modulation's comb and allpass offsets in frames.
    struct SLoopTerms {
        double t60, scale, share, loopT60, l0, step, h, a;
    };
    SLoopTerms m_LoopTerms{};
    double m_dUndriftedComb[kLines] = {};
    double m_dPrimeLength[kLines] = {};
    bool m_bGainsKnown = false;
    SGainSettings m_GainSettings{};
    float m_fGainTangents[kLines] = {};
    float m_fLastSize;
    float m_fLastPosition;
    bool m_bWasBypassed;
    // Every delay line holds zeros: set when they are cleared, dropped by the first block that
    // is not silence.
    bool m_bHoldsSilence;
    // Frames of silence in a row the sounding network has taken in: once they span every
    // delay, its memory is looked at and, where all of it has died below the silence level,
    // cleared, so that the reverb holds silence again until it is fed.
    int64_t m_nQuietFrames = 0;
    // Whether every delay line and every state holds no more than the silence level.
    bool MemoryIsSilent() const;
    // The rings and lines hold the zeros they were allocated with: nothing has written them yet.
    bool m_bUntouched = false;
    // The reverb has had the rate it was made at, and the host's rate it last ran under.
    bool m_bRateChosen = false;
    int m_nHostRate = 0;
    bool m_bLinesEvenlyLaid = false;
    // Silent blocks whose drift steps are still to be taken (at most kMostCountedBlocks), and
    // what the last of them read.
    static constexpr int kMostCountedBlocks = 64;
    int m_nSilentBlocks;
    int m_nSilentLength;
    float m_fSilentRate;
    float m_fSilentSpread;
    float m_fSilentDepth;
};
