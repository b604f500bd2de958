// The oscillator module of a voice: up to sixteen unison voices of a waveform, wavetable or the side-chain input, plus a sub-oscillator or noise.
#pragma once

#include <bit>
#include <cstdint>

#include "dsp/common/CAlignedBuffer.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CDriftGenerator.h"
#include "dsp/oscillators/CHeldWaveTable.h"
#include "dsp/oscillators/COscillatorKernels.h"
#include "dsp/oscillators/CResourceObject.h"
#include "dsp/voice/CMIDISynth.h"
#include "dsp/voice/IVoiceServices.h"
#include "foundation/VoiceChunks.h"

class CWaveTableManager;
class CPeriodicWaveTable;
struct SNoiseModel;

// Render thread only. Every index taken from the preset (unison count, wave type, algorithm,
// detune curve, sub mode, waveform and noise model numbers) is brought inside the arrays it
// selects before use; the buffers are allocated by the constructor.
class CAdditiveWaveTableSynth : public CMIDISynth {
public:
    static constexpr int kMaxVoices = 16;
    static constexpr int kBufferFrames = 1024;
    // What the sub-oscillator does to the voices (the modulation type >> 7, read unsigned): the
    // first three render in the additive family, above eModulationFrequency the pair stays.
    enum eModulation : uint32_t {
        eModulationNone = 0,
        eModulationAmplitude = 1,
        eModulationRing = 2,
        eModulationPhase = 3,
        eModulationFrequency = 4,
    };

    CAdditiveWaveTableSynth(long rate, CMidiSynthEngine* engine, CMidiChannel* channel, CMidiLayer* layer,
                            CComplexMidiSynth* owner);
    ~CAdditiveWaveTableSynth() override;

    CAdditiveWaveTableSynth(const CAdditiveWaveTableSynth&) = delete;
    CAdditiveWaveTableSynth& operator=(const CAdditiveWaveTableSynth&) = delete;

    void OnNoteOn(short note, short velocity) override;
    void OnNoteOff(short velocity) override;
    void SetPlaybackRate(long rate) override;
    // The voices' drifts start over too: a unit that starts over drifts as from its first start.
    void PrepareForPlayback() override;
    // Each voice's drift starts from the seed of its place, first + its voice slot, in its
    // layer's row of generators under the channel's seed (CDriftGenerator::SeedAt); the place
    // its PrepareForPlayback goes back to.
    void SeedDrifts(uint32_t channelSeed, uint32_t first);
    void UpdateDiscreteParameters() override;
    void UpdateFunctionPointers() override;
    void AllocateResources() override {}
    void ReleaseResources() override {}

    // The layer's tune table (128 pitches in 1/128 semitone); null gives equal temperament.
    void SetTuneTable(const int32_t* table) { m_pTuneTable = table; }

    // ---- Pitch ----
    // Inline, as the voices' and the sub's blocks, in other sources, ask every block.
    double UpdatePlaySpeed(int voice) {
        if (voice >= 1) return m_dPlaySpeed;
        const SPitchBlock& p = BlockPitch();
        const float speed2 = m_TuneSpeed.Of(16 * (p.m_nBend + p.m_nCoarse) + p.m_nFinePitch - 131072);
        m_dPlaySpeed = p.m_fNoteSpeed * speed2;
        return m_dPlaySpeed;
    }
    double UpdateSubPlaySpeed() {
        const SPitchBlock& p = BlockPitch();
        const int32_t sub = Parameters()->m_SubSemitones.GetIntValueClipped(Sources());
        const float speed2 = m_SubTuneSpeed.Of(16 * (p.m_nBend + p.m_nCoarse + sub) + p.m_nFinePitch - 262144);
        return p.m_fNoteSpeed * speed2;
    }
    // The pitch offset the level choice reads (36 x offset levels): the oversampling's, which
    // keeps the level of the note's pitch at the raised rate, and at the host's own rate one
    // level more. A level holds partials up to 0.85 of the Nyquist frequency at its own pitch and
    // morphs into the next over the three semitones above; at the host's rate nothing takes off
    // what its top partial then reaches past the Nyquist frequency, so it reads the level above.
    float LevelPitchOffset() const {
        return m_pVoice->m_nOverSampleFactor > 1 ? m_pVoice->m_fOverSamplePitchOffset : 1.0f / 36.0f;
    }
    // The high-note fade: 1 below the fade, 0 above it, linear over the twelve semitones between.
    // Inline: the sub's and the voices' blocks, in other sources, read it every block.
    float getScalingVolume() const {
        const int p = m_nNotePitch >> 7;
        const int f = m_pVoice->m_nOverSampleFactor;
        if (p > 12 * f + 139) return 0.0f;
        if (p < 12 * f + 127) return 1.0f;
        return static_cast<float>(12 * f + 139 - p) / 12.0f;
    }
    float GetWaveVolume(int voice) const {
        (void)voice;
        return getScalingVolume();
    }

    // ---- Unison ----
    int GetLastWaveIndex() const { return m_nUnisonVoices + 1; }
    float GetVoiceVolume(int voice) const;
    // The wavetable position and its spread every voice of a block takes its own from.
    struct SWaveIndexBlock {
        float m_fIndex = 0.0f, m_fSpread = 0.0f;
    };
    SWaveIndexBlock ReadWaveIndexBlock();
    // Every voice's own position, voices 0 .. count - 1 (count at most kMaxVoices).
    void VoiceWaveIndexes(const SWaveIndexBlock& block, int count, float* indexes) const;
    float GetVoicePhase(int voice) const;
    float GetVoiceTone(int voice) const;
    float GetWaveDetune(int voice, float driftDepth);
    float GetWavePan(int voice) const;

    // What every unison voice of a block takes its spread, pan and detune from: the parameters
    // read once a block rather than once a voice (the same values, so the same bits).
    struct SUnisonBlock {
        float m_fTone, m_fToneSpread;
        float m_fPhase, m_fPhaseSpread;
        float m_fSideVolume;
        float m_fPanBase;  // pan offset + pan - 0.5, and with a unison width the width's start
        float m_fWidth;    // the unison width, or 0 where the voices share the pan
        bool m_bWide;
        float m_fDetune;
        float m_fDriftRate;  // drift speed; read only with drift
    };
    // Inline, with the pass below: the voices' block, in another source, reads both every block.
    SUnisonBlock ReadUnisonBlock(float driftDepth) const {
        Chunk* c = Parameters();
        float* const* sources = Sources();
        SUnisonBlock u{};
        u.m_fTone = c->m_Tone.GetValueClipped(sources);
        u.m_fToneSpread = c->m_ToneSpread.GetValue(sources);
        u.m_fPhase = c->m_Phase.GetValueClipped(sources);
        u.m_fPhaseSpread = c->m_PhaseSpread.GetValue(sources);
        u.m_fSideVolume = c->m_SideVoiceVolume.GetValue(sources);
        const float b = c->m_Pan.GetBipolarValue(sources);
        const float o = VoicePanOffset();
        u.m_bWide = c->m_nUnisonVoices >= 128 && m_nUnisonVoices > 0;
        if (u.m_bWide) {
            const float w = c->m_UnisonWidth.GetValue(sources);
            u.m_fWidth = w;
            u.m_fPanBase = o + b - 0.5f - 0.5f * w;
        } else {
            u.m_fPanBase = o + b - 0.5f;
        }
        u.m_fDetune = c->m_Detune.GetValue(sources);
        if (driftDepth > 0.0f) u.m_fDriftRate = c->m_DriftSpeed.GetValue(sources, CSynthTables::LFOFrequencyTable);
        return u;
    }
    // Voice i's phase of the spread u (GetVoicePhase over a block read once).
    float VoicePhase(const SUnisonBlock& u, int voice) const;
    // Every voice's tone, phase, volume (of the side voices or the centre), pan and detune ratio
    // in one pass over voices 0 .. count - 1, in voice order (so each drift generator moves on as
    // the voice-by-voice getters move it).
    struct SUnisonVoices {
        float m_fTone[kMaxVoices], m_fPhase[kMaxVoices], m_fVolume[kMaxVoices], m_fPan[kMaxVoices];
        float m_fDetune[kMaxVoices];
    };
    // Without drift, a block whose parameters and unison layout have the same bits as the last
    // one's takes the last pass's values as they are.
    const SUnisonVoices& SpreadUnisonVoices(const SUnisonBlock& u, int count, float driftDepth) {
        count = count < 0 ? 0 : (count > kMaxVoices ? kMaxVoices : count);
        if (driftDepth > 0.0f || !SpreadHolds(u, count)) Respread(u, count, driftDepth);
        return m_Spread;
    }
    // The next drift of voice i (0 .. kMaxVoices - 1) at a depth above 0; its generator moves on.
    float NextDrift(const SUnisonBlock& u, int i, float driftDepth);

    // True when the resource is not loaded; the replacing render has then written noise.
    // Inline: the voices' block, in another source, asks every block.
    bool ExitIfResourceNotLoaded(const CResourceObject* resource, bool addOutput) {
        if (resource != nullptr && resource->IsLoaded()) return false;
        WriteMissingResourceNoise(addOutput);
        return true;
    }

    // ---- Render pairs ----
    void ReSample2Point_Add();
    void ReSampleAddOutput2Point_Add();
    void ReSample2Point_FM();
    void ReSampleAddOutput2Point_FM();
    void ReSample2Point_PM();
    void ReSampleAddOutput2Point_PM();
    void ResampleWavetable_Add();
    void ResampleAddOutputWavetable_Add();
    void ResampleWavetable_FM();
    void ResampleAddOutputWavetable_FM();
    void ResampleWavetable_PM();
    void ResampleAddOutputWavetable_PM();
    void ReSampleAudioInput();
    void ReSampleAddOutputAudioInput();

    void Render2Point_Add_StereoVariable(bool addOutput);
    void Render2Point_FM_StereoVariable(bool addOutput);
    void Render2Point_PM_StereoVariable(bool addOutput);
    void RenderWavetableStereo_Add_Variable(bool addOutput);
    void RenderWavetableStereo_PM_Variable(bool addOutput);
    void RenderWavetableStereo_FM_Variable(bool addOutput);
    void ReSampleAudioInput(bool addOutput);

    // ---- Sub-oscillator and noise ----
    // read: whether the block reads the sub's buffer while the sub is silent (the modulation
    // families and the amplitude and ring forms do, the plain sum does not); where it does not,
    // a silent sub moves the noise cursor on without writing the noise.
    void RenderSubOscillator(bool read = true);
    void RenderNoise(float cutoff, float* output, int count, float volume, float step);
    void PickNoiseSegment(SNoiseModel* model);
    // The noise read step per output sample at a rate: 1 / (rate / 44100) for rates of 44100 Hz
    // and above (integer quotient), 44100 / rate below.
    static float NoiseIncrement(int rate);

    // ---- State, public for the voice graph's hand-over and for tests ----
    int32_t m_nUnisonVoices;
    float m_fUnisonScale;
    bool m_bSingleVoice;
    bool m_bUnison;
    const float* m_pDetuneCurve;
    int32_t m_nWaveTypeCache;
    int32_t m_nModulationTypeCache;
    int32_t m_nSubModeCache;
    bool m_bBypassCache;
    bool m_bRandomPhase;
    float m_fDriftDepth;
    double m_dPlaySpeed;
    int32_t m_nNotePitch;
    CDriftGenerator m_driftGenerators[kMaxVoices];

    uint32_t m_nVoicePhase[kMaxVoices];
    int32_t m_nPrevIncrement[kMaxVoices];
    float m_fPrevVolume[kMaxVoices];
    float m_fPrevPan[kMaxVoices];
    int32_t m_nPrevLevel1[kMaxVoices];
    int32_t m_nPrevLevel2[kMaxVoices];
    int32_t m_nPrevLevel3[kMaxVoices];
    int32_t m_nPrevBend[kMaxVoices];
    int32_t m_nPrevPhaseOffset[kMaxVoices];
    // The speed whose mip-level logarithm each voice worked out last, that logarithm and the
    // speed's phase increment: a held pitch needs them once, not every block.
    float m_fLogSpeedOf[kMaxVoices];
    float m_fLogSpeed[kMaxVoices];
    int32_t m_nIncrementOf[kMaxVoices];
    // The last pass over the unison voices and what it was worked out from.
    SUnisonVoices m_Spread = {};
    SUnisonBlock m_SpreadFrom = {};
    int m_nSpreadCount = -1;  // -1: none yet, or the last pass had drift
    int32_t m_nSpreadUnison = 0;
    float m_fSpreadScale = 0.0f;
    const float* m_pSpreadCurve = nullptr;
    bool m_bSpreadSingle = false, m_bSpreadUnison = false;
    // A play speed ratio and the pitch it was worked out from (a speed of 0: none yet, as every
    // ratio is above 0), so that a held pitch is looked up once.
    struct SHeldSpeed {
        int32_t m_nPitch = 0;
        float m_fSpeed = 0.0f;
        // The play speed of pitch, looked up again only where it is not the pitch the speed was
        // worked out from.
        float Of(int32_t pitch) {
            if (m_fSpeed == 0.0f || pitch != m_nPitch) LookUp(pitch);
            return m_fSpeed;
        }
        void LookUp(int32_t pitch);
    };
    // Each voice's detune, the note's speed (before the tune and the bend), the voices' and the
    // sub's tune and bend.
    SHeldSpeed m_DetuneSpeed[kMaxVoices];
    SHeldSpeed m_NoteSpeed, m_TuneSpeed, m_SubTuneSpeed;
    // The first table of the manager the note's speed takes its root from, and that manager: a
    // manager's list only grows, so its first table stays the one it is.
    const CWaveTableManager* m_pRootManager = nullptr;
    const CPeriodicWaveTable* m_pRootTable = nullptr;
    // The algorithm's run-time form, levels and gains each voice worked out last, and the bits
    // of what they were worked out from: a voice whose tone, phase and level pitch hold looks
    // them up once.
    struct SAlgorithmDetails {
        bool m_bValid = false;
        uint32_t m_nTone = 0, m_nPhase = 0, m_nPitch = 0;
        int m_nRuntime = 0;
        int m_nLevel[3] = {};
        float m_fGain[3] = {};
    };
    SAlgorithmDetails m_AlgorithmOf[kMaxVoices];
    // What every voice's details were worked out under (the wave kind, the algorithm, the wave
    // type and the bits of the level offset): a change of it clears them all.
    bool m_bDetailsFromValid = false;
    bool m_bDetailsWavetable = false;
    int32_t m_nDetailsAlgorithm = 0, m_nDetailsType = 0;
    uint32_t m_nDetailsOffset = 0;
    float m_fPrevShape[kMaxVoices];
    float m_fPrevWaveIndex[kMaxVoices];
    float m_fHeldSample[kMaxVoices];
    float m_fHeldSample2[kMaxVoices];
    // The resource the last block read (a wavetable's index when m_bLastWasWavetable, else a
    // table's; -1 before the first block), so that a change of table fades over one block.
    int32_t m_nLastResource = -1;
    bool m_bLastWasWavetable = false;
    // The resource a change of table fades out (-1 when none), the frames of the fade done, and
    // each voice's held sample of that old stream.
    static constexpr int32_t kFadeFrames = 1024;
    int32_t m_nFadeFrom = -1;
    int32_t m_nFadeDone = 0;
    float m_fFadeHeld[kMaxVoices] = {};
    // The references HoldResources keeps (-1 none), of that manager's wavetables or tables, taken
    // while it had that generation.
    CWaveTableManager* m_pHeldManager = nullptr;
    uint32_t m_nHeldGeneration = 0;
    bool m_bHeldWavetable = false;
    int32_t m_nHeldPlaying = -1;
    int32_t m_nHeldFade = -1;
    // The resource the worker's queue last took a load of, so that a choice is asked for once,
    // under a reference of the oscillator's own until it plays it or chooses another: the unload
    // pass must not free what was loaded for it before its next block takes it, whoever chose it
    // and whether or not anything else holds it.
    CWaveTableManager* m_pRequestedManager = nullptr;
    uint32_t m_nRequestedGeneration = 0;
    int32_t m_nRequestedResource = -1;
    bool m_bRequestedWavetable = false;
    // The sub-oscillator's table, held and asked for as the voices' are.
    CHeldWaveTable m_SubTable;

    float* m_pSubBuffer;
    float* m_pModBuffer;
    float m_fPrevSubVolume;
    float m_fPrevSubPan;
    float m_fSubHeldSample;
    uint32_t m_nSubPhase;
    int32_t m_nPrevSubLevel;
    int32_t m_nPrevSubIncrement;
    // As the voices' m_fLogSpeedOf and m_fLogSpeed, for the sub.
    float m_fSubLogSpeedOf = -1.0f;
    float m_fSubLogSpeed = -199.31567f;
    // The sub's level and increment and the bits of the speed, the table's interval and the
    // oversampling's pitch offset they were worked out from, once kept.
    bool m_bSubLevelKept = false;
    float m_fSubLevelSpeed = 0.0f, m_fSubLevelInterval = 0.0f, m_fSubLevelPitch = 0.0f;
    int32_t m_nSubLevel = 0, m_nSubIncrement = 0;
    bool m_bSubSilent;
    SNoiseModel* m_pNoiseModel;
    float m_fNoisePos;
    float m_fNoiseEnd;
    uint32_t m_nNoiseSeed;
    // The segment cursor of a module without a channel (a channel keeps its own of each model).
    int32_t m_nOwnNoiseCursor = -1;
    float m_fNoiseFilterState;
    int32_t m_nSideChainInput;

private:
    using Chunk = SAdditiveWaveTableChunk;
    enum eFamily { eFamilyAdd = 0, eFamilyFM = 1, eFamilyPM = 2 };

    // Asked for by every part of a block's render, in every source of the module: inline.
    Chunk* Parameters() const { return reinterpret_cast<Chunk*>(m_pParameters); }
    float* const* Sources() const { return m_pModulators; }
    int BlockLength() const {
        return m_nTickLength < 0 ? 0 : (m_nTickLength > kBufferFrames ? kBufferFrames : m_nTickLength);
    }
    // The equal-tempered table stands in while the layer has none.
    const int32_t* TuneTable() const;
    int LayerTuningOffset() const;
    int PitchBend() const;
    EVoiceTriggerMode VoiceMode() const;
    uint32_t NextLayerRandom();
    float VoicePanOffset() const { return m_pVoice->m_fPanOffset; }
    static bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
    static bool SameBits(const SUnisonBlock& a, const SUnisonBlock& b) {
        return SameBits(a.m_fTone, b.m_fTone) && SameBits(a.m_fToneSpread, b.m_fToneSpread) &&
               SameBits(a.m_fPhase, b.m_fPhase) && SameBits(a.m_fPhaseSpread, b.m_fPhaseSpread) &&
               SameBits(a.m_fSideVolume, b.m_fSideVolume) && SameBits(a.m_fPanBase, b.m_fPanBase) &&
               SameBits(a.m_fWidth, b.m_fWidth) && a.m_bWide == b.m_bWide && SameBits(a.m_fDetune, b.m_fDetune) &&
               SameBits(a.m_fDriftRate, b.m_fDriftRate);
    }
    // Whether a pass without drift over count voices of the block u would give the last pass's
    // values: its parameters and the unison layout have the same bits as the last one's.
    bool SpreadHolds(const SUnisonBlock& u, int count) const {
        return count == m_nSpreadCount && m_nUnisonVoices == m_nSpreadUnison &&
               SameBits(m_fUnisonScale, m_fSpreadScale) && m_pDetuneCurve == m_pSpreadCurve &&
               m_bSingleVoice == m_bSpreadSingle && m_bUnison == m_bSpreadUnison && SameBits(u, m_SpreadFrom);
    }
    // The pass itself, into m_Spread (count already inside 0 .. kMaxVoices).
    void Respread(const SUnisonBlock& u, int count, float driftDepth);
    // The unison count N from the raw parameter, limited to the sixteen voice slots.
    int ReadUnisonVoices() const;
    void RefreshUnison();
    // The channel's anti-denormal noise for this tick (the cursor advances); inline, as the
    // sub's and the voices' blocks, in other sources, ask for it.
    const float* NoiseFrom() {
        IVoiceServices* services = m_pVoice->m_pServices;
        const int step = 2 * BlockLength();
        return services != nullptr ? services->NextDenormalNoise(step) : NextDenormalNoise(step);
    }
    // What a block writes in place of a resource that is not loaded: noise, unless it adds.
    void WriteMissingResourceNoise(bool addOutput);
    double PlaySpeedBase(int* notePitch);

    // The oscillator holds a reference on the resource it plays and on the one it fades out,
    // so that the worker's unload pass keeps them between blocks whoever chose them (a choice's
    // own reference moves to the new resource before it is loaded).
    void HoldResources(CWaveTableManager* manager, bool wavetable);
    // Gives back what the oscillator holds and asked for, to the manager it took them from while
    // that exists.
    void ReleaseHeldResources();
    // Asks the worker for a resource that is not loaded, under the oscillator's reference.
    // True when the worker's queue took the request.
    bool RequestResource(CWaveTableManager* manager, bool wavetable, int index);
    void ReleaseRequested();
    // One block of the single-waveform or wavetable voices.
    void RenderVoices(eFamily family, bool wavetable, bool addOutput);
    template <eFamily kFamily, bool kWavetable>
    void RenderVoicesOf(bool addOutput);
    // What the voices' and the sub's play speeds share in a block: the note's speed and pitch,
    // the coarse and fine tune and the pitch bend, read once where a render entry plays both.
    struct SPitchBlock {
        float m_fNoteSpeed = 1.0f;
        int m_nNotePitch = 0;
        int32_t m_nCoarse = 0, m_nBend = 0;
        int32_t m_nFinePitch = 0;  // the fine tune as the pitch offset of the cents it shows
    };
    SPitchBlock ReadPitchBlock();
    // The same, inline where a render entry reads it every block (defined in that source only).
    inline SPitchBlock ReadPitchBlockInline();
    // The block's, while a render entry runs, else read now (into m_ReadPitch); either sets the
    // note pitch.
    const SPitchBlock& BlockPitch() {
        const SPitchBlock* p = m_pBlockPitch;
        if (p == nullptr) {
            m_ReadPitch = ReadPitchBlock();
            p = &m_ReadPitch;
        }
        m_nNotePitch = p->m_nNotePitch;
        return *p;
    }
    SPitchBlock m_ReadPitch;
    // A render entry: the note, the sub-oscillator and the voices, the pitch read once for both.
    void RenderBlock(eFamily family, bool wavetable, bool addOutput);
    const SPitchBlock* m_pBlockPitch = nullptr;
    // The sub mixed in with its pan ramp, or the modulation buffer multiplied by it.
    void FinishAdd(bool direct, bool addOutput);

    CAlignedBuffer m_SubBufferMemory;
    CAlignedBuffer m_ModBufferMemory;
    CAlignedBuffer m_ScratchMemory;
    uint32_t* m_pPhases;
    float* m_pSamples;
    const int32_t* m_pTuneTable;
};
