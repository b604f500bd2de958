// The layer's output stage (saturation, dither, DC blocker, level ramp) and its chain of up to six insert effects over ping-pong buffers.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "dsp/common/CAlignedBuffer.h"
#include "dsp/common/CBlockHandOver.h"
#include "dsp/common/CBlockRamp.h"

class CDownSampler;
class CEffect;
class CHalfBandUpSampler;
class CMidiChannel;
class CMidiLayer;
class CRenderContext;
struct SComplexMidiSynthLayerChunk;

// Owned by the layer, which calls it from the render thread only (under the preset lock):
// UpdateChain from UpdateDiscreteParameters, ProcessFX once per tick after the voices have been
// mixed into the voice-mix pair (A). The chain owns the eleven effects and the three buffer pairs:
// A (voice mix, then the shaped signal; never written by an effect, so it can serve as a side
// chain), B and C (the effects' ping-pong pairs). Everything but the effects' delay memory is
// allocated by the constructor.
//
// An effect plays once, at the first slot that names it: a later slot naming it again is left out
// as an empty one is. The effect has one record and one state; run a second time in the same
// block, it would feed that state twice and a reverb or an ensemble would run away.
//
// The delay memory of the effects that keep one (the reverb, the echo, the ensemble, the chorus)
// follows the slots and the rate the chain runs at: an effect holds its block only while a slot
// selects it, laid out for that rate. Blocks are made and freed off the render thread and handed
// over through a slot each (CBlockHandOver): a load offers what its sound will use before its
// apply and frees what the apply let go after it; a thread that changes the slots outside the
// render (the editor's, a host's) offers what they select before the next block; a change the
// render takes itself (a host's or a controller's value of a slot, a rate or quality the block's
// start takes) is asked of the engine's worker, which makes what the needs the render publishes
// name, and frees what was let go (offline, the render's own thread does it at once). What a
// block's own change took out of every slot keeps its block a second of the host's frames, so
// that an effect put back within it plays on with its state and tail; an apply lets it go at once.
class CLayerEffectChain {
public:
    static constexpr int kSlots = 6;
    static constexpr int kEffectNumbers = 12;  // 0 = none, 1..11 the effects
    static constexpr int kMixBufferSize = 2048;

    // The effect numbers of the slot words.
    enum eEffectNumbers {
        eNone = 0,
        eDistortion = 1,
        eLoFi = 2,
        eEnsemble = 3,
        ePhaser = 4,
        eEQ4 = 5,
        eVocoder = 6,
        eEcho = 7,
        eChorus = 8,
        eTremolo = 9,
        eReverb = 10,
        eCompressor = 11,
    };

    // Builds the effects in the order lo-fi, distortion, phaser, ensemble, four-band EQ, reverb,
    // chorus, tremolo, vocoder, compressor, echo over their records in layerChunk, at rate
    // (host rate times oversampling). Effects not built yet keep their number empty. The voice
    // mix A is the pair given (kMixBufferSize floats each, owned by the caller), or a pair of
    // the chain's own when none is given.
    CLayerEffectChain(int rate, CMidiChannel* channel, CMidiLayer* layer, SComplexMidiSynthLayerChunk* layerChunk,
                      float* voiceMixLeft = nullptr, float* voiceMixRight = nullptr);
    ~CLayerEffectChain();
    CLayerEffectChain(const CLayerEffectChain&) = delete;
    CLayerEffectChain& operator=(const CLayerEffectChain&) = delete;

    // 12 pointers in the effect numbering; entry 0 and the effects not built are null.
    void GetEffects(CEffect** list) const;
    CEffect* GetEffect(int number) const;
    // Hands the chain an effect object for a number (taking ownership; the previous one is
    // deleted). For the effects built elsewhere, and for tests.
    void AdoptEffect(int number, CEffect* effect);

    // ---- Delay memory ----
    // What each effect number needs for six slot words at a running rate and factor: its
    // block's floats and key (0: none).
    struct SMemoryNeeds {
        int floats[kEffectNumbers];
        int keys[kEffectNumbers];
    };
    SMemoryNeeds NeedsFor(const int32_t* slots, int rate, int factor) const;
    // The same for the slot words the chain reads (under the preset lock).
    SMemoryNeeds NeedsNow(int rate, int factor) const;
    // Makes in place the memory the slots select at the rate the chain runs at, and frees what no
    // slot selects and what waits in the slots to be freed: where no render runs beside the
    // caller (the chain's making, a rate changed between blocks, a test's or a benchmark's
    // chain).
    void PrepareEffects();
    // The preset lock's holder, between blocks: each effect the slots select at rate and factor
    // takes the block offered for them where it holds none that fits (with fresh, wherever one
    // is offered: a clear then takes zeros rather than write them), and each other effect lets
    // its block go into its slot: at once (an apply), or with keepUnnamed (a block's own change)
    // once no slot has named it for a second of the host frames AgeUnnamed counted, being served
    // as a selected one until then; the needs are published. What is left for the worker: nothing, a block to free or an offer to withdraw, or
    // a block a selected effect lacks. It allocates, frees and zeroes nothing.
    enum eMemoryFit { eMemoryFits, eMemoryToFree, eMemoryLacking };
    eMemoryFit FitMemory(int rate, int factor, bool fresh, bool keepUnnamed = false);
    // A block of frames (at the host's rate) begins: each effect no slot names has gone that much
    // longer unnamed.
    void AgeUnnamed(int frames);
    // The maker's side, off the render thread, one at a time (a lock of the chain's own). A load
    // offers the blocks of needs before its apply (fresh: every selected effect's, for the apply's
    // clear) and collects after it: what the apply let go is freed, what it did not take withdrawn.
    void OfferMemory(const SMemoryNeeds& needs, bool fresh);
    void CollectMemory();
    // A thread that has just changed the slots: the blocks of needs that no effect holds and no
    // offer waits with, offered (nothing withdrawn, a load's offers kept).
    void OfferNeeds(const SMemoryNeeds& needs);
    // The worker's job: the blocks the published needs lack are offered, what was let go is freed,
    // offers no need asks for are withdrawn (but a load's, until it collects).
    void MakeAskedMemory();
    // The floats of delay memory the effects hold (what the slots select at the chain's rate), and
    // whether a block waits in a slot to be taken or freed.
    size_t GetDelayMemoryFloats() const;
    bool HoldsMemoryToHandOver() const;
    // The host's rate the chain runs over (its rate over the oversampling factor), on any thread.
    int GetHostRate() const {
        return m_nRate.load(std::memory_order_relaxed) / m_nFactor.load(std::memory_order_relaxed);
    }

    // SetSamplingRate(rate) on the effects in the order lo-fi, distortion, phaser, ensemble,
    // four-band EQ, vocoder, echo, chorus, tremolo, reverb, compressor; before it, each block that
    // does not fit the new rate goes into its slot to be freed (no reset clears it).
    void SetPlaybackRate(int rate);
    // The chain's part of the layer's StartPlayback: the output-stage state, with clear the
    // first 512 frames of A and B and the DC-blocker states; a provisional chain (distortion,
    // compressor, lo-fi, ensemble, phaser, EQ) until the next rebuild; the effect resets (clear
    // passed to the ensemble, the reverb and the echo; the chorus is reset only with clear).
    void StartPlayback(bool clear);
    // All sound off: the mix, the output stage's state and every effect's lines and tails
    // cleared (the render thread calls it).
    void Silence();
    // A channel starting over, before StartPlayback: every effect's random sources start from
    // seeds of their own under the channel's random seed.
    void RestartRandomSources(uint32_t channelSeed);
    // Rewind of the phaser and the ensemble.
    void Rewind();
    void SetEffectOrderingChanged() { m_bEffectOrderChanged = true; }
    bool IsEffectOrderChanged() const { return m_bEffectOrderChanged; }
    // Rebuilds the chain from the six slot words when the order changed or a word differs from
    // the ones it was built from (a word of 128 or more adds effect number word / 128; numbers
    // above 11, effects not built and an effect an earlier slot adds already are left out), then
    // records the first and last chain positions whose effect is not bypassed.
    void UpdateChain();
    // Whether a slot's word differs from the ones the chain was last built from.
    bool SlotsChanged() const;

    // One tick of n frames (at most kMixBufferSize): shapes A, runs the chain and writes (or,
    // with add, adds) the result into left and right. Without notes and add, when every effect
    // passes the anti-denormal noise on unchanged, left and right are not written: GetQuietOutput
    // then gives the noise, the output for both sides, and A is filled only once read.
    void ProcessFX(float* left, float* right, bool notesActive, bool add, int n);
    // The host-rate frames by which the doubled output stage delays the sound: the half-band
    // up-sampler's lag and its down-sampler's.
    static double TwiceStageDelay();
    // The noise the last ProcessFX left as its output on both sides unwritten, or null.
    const float* GetQuietOutput() const { return m_pQuietOutput; }
    // Fills A with the noise of the last quiet tick if it was left unwritten; whoever reads A
    // between ticks (a side chain) calls it first.
    void CompletePendingMix();
    // True when ProcessFX without notes (and without add) would, for any number of ticks of n
    // frames in a row, pass the noise on through every effect without a reset: each effect
    // in the chain is bypassed or passes such silence on.
    bool PassesQuietTicks(int n) const;
    // Does what count such calls of ProcessFX do (the noise drawn, the effects moved on, the
    // noise of the last one left as the quiet output), once PassesQuietTicks said true. The
    // effects move on one after the other, each over all the ticks: every draw of a quiet
    // tick is 2n values long, so the noise cursor ends where it would.
    void PassQuietTicks(int n, int count);
    // Forgets the unwritten noise: the voices are about to write A.
    void DropPendingMix() { m_pPendingNoise = nullptr; }

    float* GetVoiceMixLeft() const { return m_pMix[0][0]; }
    float* GetVoiceMixRight() const { return m_pMix[0][1]; }
    float* GetOutputLeft() const { return m_pOutputLeft; }
    float* GetOutputRight() const { return m_pOutputRight; }

    int GetChainLength() const { return m_nChainLength; }
    CEffect* GetChainEffect(int position) const;
    bool GetNeedsReset(int position) const;
    int GetFirstActivePosition() const { return m_nFirstActive; }
    int GetLastActivePosition() const { return m_nLastActive; }

    // The dither generator's state (x := x * 196314165 + 907633515 per frame).
    void SetDitherSeed(uint32_t seed) { m_nDither = seed; }

    // The output stage over one tick: the level ramp (gain and its reciprocal, each with its
    // step per frame), the DC blocker's coefficients and its states (left, right), the dither.
    struct SShaping {
        float gain, gainStep, reciprocal, reciprocalStep;
        float dcB, dcA;
        double dc[2];
        uint32_t dither;
    };
    // Shapes n frames of left and right in place: the gain times the tanh of the sample times
    // the reciprocal, plus the dither, through the DC blocker; the ramp, the states and the
    // dither move on. Four frames at a time with the bits of ShapeFrames, which does the rest;
    // with wide, in the AVX2 build of the same frames where the processor has it.
    static void Shape(float* left, float* right, int n, SShaping& s, bool wide = true);
    // The same frame by frame; without saturate, Finish's frame by frame.
    static void ShapeFrames(float* left, float* right, int n, SShaping& s, bool saturate = true);

    // The output stage at twice the rate, where the channel does not oversample: the tanh's
    // harmonics above the host's Nyquist frequency are taken off by the down-sampler instead of
    // folding back. Its steps: the voice mix doubled (CHalfBandUpSampler), then SaturatePairs,
    // the down-sampler, and Finish.
    // Saturates the 2n samples of each side in place, samples 2k and 2k + 1 at the ramp's value
    // of frame k, and moves the ramp on n frames. Four frames at a time with the bits of
    // SaturatePairFrames, which does the rest; with wide, in the AVX2 build.
    static void SaturatePairs(float* left, float* right, int n, SShaping& s, bool wide = true);
    static void SaturatePairFrames(float* left, float* right, int n, SShaping& s);
    // The dither and the DC blocker over n frames of shaped samples (Shape without its tanh and
    // ramp), in the AVX2 build with wide.
    static void Finish(float* left, float* right, int n, SShaping& s, bool wide = true);
    // The frames the stage at twice the rate lags: the up-sampler's 16 and the down-sampler's 16.
    static constexpr int kTwiceRateLag = 32;

private:
    // The first 512 frames of both mix pairs, the DC blockers' and the twice-rate filters' states.
    void ClearOutputStage();
    // The effect resets of StartPlayback (clear passed to the ensemble, the reverb and the echo;
    // the chorus reset only with clear).
    void ResetEffects(bool clear);
    // A tick whose shaped mix (n frames) or whose effect's output ran away, or is not all numbers,
    // came of a state gone wrong: the output stage's state (its ramps, DC blockers and twice-rate
    // filters) or the effect is cleared as all sound off clears it, so that it plays again from
    // the next tick, and the tick's mix or the effect's output is silence.
    void ClearShaping(int n);
    static void ClearEffect(CEffect* effect, float* left, float* right, int n);
    void AddToChain(CEffect* effect);
    // Whether a slot names the effect, and whether it is served a block: named, or unnamed for
    // less than the hold's second of host frames.
    bool NamesEffect(int number) const;
    bool IsKept(int number) const;
    // A step of the output stage in its AVX2 build where wide asks for it and the table of forms
    // gives the stage that form, else in the base.
    using FStep = void (*)(float*, float*, int, SShaping&);
    static void InForm(bool wide, FStep avx2, FStep base, float* left, float* right, int n, SShaping& s);
    // layershaping::Shape, SaturatePairs and Finish, built apart for AVX2.
    static void ShapeWide(float* left, float* right, int n, SShaping& s);
    static void SaturatePairsWide(float* left, float* right, int n, SShaping& s);
    static void FinishWide(float* left, float* right, int n, SShaping& s);
    // The stage at twice the rate over the voice mix's n frames (the doubled samples in the
    // chain's buffers of their own).
    void ShapeTwice(float* left, float* right, int n, SShaping& s);

    // The channel's render context: the effects' noise, DC blocker and modulators.
    CRenderContext* m_pContext;
    CMidiLayer* m_pLayer;
    SComplexMidiSynthLayerChunk* m_pLayerChunk;
    CEffect* m_pEffects[kEffectNumbers];

    CEffect* m_pChain[kSlots];
    // The slot words the chain was last built from.
    int32_t m_nBuiltSlots[kSlots] = {};
    bool m_bNeedsReset[kSlots];
    int m_nChainLength;
    int m_nFirstActive;
    int m_nLastActive;
    // Set by the editor's thread, taken up by the render thread.
    std::atomic<bool> m_bEffectOrderChanged;

    // The rate and oversampling factor the chain runs at (a load's thread reads them).
    std::atomic<int> m_nRate;
    std::atomic<int> m_nFactor;
    // Each effect number's hand-over slot, and what the render last published of its need and of
    // the block it holds (floats and key), for the worker.
    CBlockHandOver m_MemorySlots[kEffectNumbers];
    std::atomic<int> m_nNeedFloats[kEffectNumbers] = {};
    std::atomic<int> m_nNeedKeys[kEffectNumbers] = {};
    std::atomic<int> m_nHeldFloats[kEffectNumbers] = {};
    std::atomic<int> m_nHeldKeys[kEffectNumbers] = {};
    // The render's: the host frames since a slot last named each effect (the most an int holds
    // where none has since the last apply).
    int m_nUnnamedFrames[kEffectNumbers] = {};
    // One maker at a time (a load's thread, the worker), and whether a load's offers wait for its
    // apply (the worker withdraws none of them meanwhile, and the render asks for nothing to
    // free on their account).
    std::mutex m_MakerLock;
    std::atomic<bool> m_bLoadOffers{false};

    CAlignedBuffer m_MixMemory;
    float* m_pMix[3][2];  // A, B, C; left, right
    float* m_pOutputLeft;
    float* m_pOutputRight;

    std::unique_ptr<CHalfBandUpSampler> m_pTwiceUp;
    std::unique_ptr<CDownSampler> m_pTwiceDown;
    CAlignedBuffer m_TwiceMemory;
    float* m_pTwice[2];
    // Whether the last tick shaped at twice the rate: the doubled stage's filters start from
    // silence after a tick without notes (what they still held of the last note, below the level
    // that ends a voice, is not played before the next) or at the rate.
    bool m_bShapedTwice;

    CBlockRamp<float> m_PreviousGain;
    CBlockRamp<float> m_PreviousReciprocal;
    double m_dDcState[2];
    uint32_t m_nDither;
    // The noise A is to hold while it is left unwritten (both sides), and its length.
    const float* m_pPendingNoise;
    int m_nPendingCount;
    const float* m_pQuietOutput;
};
