// The oscillator module: construction, note on and off, render choice, play speed and the unison spread.
#include "dsp/oscillators/CAdditiveWaveTableSynth.h"

#include <cmath>

#include "dsp/common/Clip01.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/core/SeedStep.h"
#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "dsp/oscillators/CResourceObject.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/oscillators/eBasicOscWaveTypes.h"
#include "dsp/voice/IVoiceServices.h"
#include "foundation/CModulateableParameter.h"

namespace {

// Start phases are scaled by 134217728 (2^27) steps to a cycle and then masked with this, so sums
// and negative values wrap round.
constexpr uint32_t kPhaseMask = COscillatorKernels::kPhaseMask;

// Equal temperament: key x 128.
struct SEqualTemperament {
    int32_t m_Table[128];
    SEqualTemperament() {
        for (int k = 0; k < 128; ++k) m_Table[k] = k * 128;
    }
};
// TuneTable hands this out while m_pTuneTable is null, so the pitch code has a table to index in
// either case. Entry 60 is 7680.
const SEqualTemperament kEqualTemperament;

}  // namespace

// Of calls this when the pitch differs from the kept one or when no speed is kept yet. Pitch and
// speed are written together, so the pair cannot disagree.
void CAdditiveWaveTableSynth::SHeldSpeed::LookUp(int32_t pitch) {
    m_nPitch = pitch;
    m_fSpeed = CSynthTables::CalculatePlaySpeed(pitch);
}

// The type caches start at -1, which no parameter of zero or above gives after its shift, so the
// first UpdateDiscreteParameters sees a change unless a note-on has filled them before it.
CAdditiveWaveTableSynth::CAdditiveWaveTableSynth(long rate, CMidiSynthEngine* engine, CMidiChannel* channel,
                                                 CMidiLayer* layer, CComplexMidiSynth* owner)
    : CMIDISynth(static_cast<int>(rate), engine, channel, layer, owner, 0),
      m_nUnisonVoices(0),
      m_fUnisonScale(1.0f),
      m_bSingleVoice(true),
      m_bUnison(false),
      m_pDetuneCurve(CSynthTables::EnvelopeCurves2[0]),
      m_nWaveTypeCache(-1),
      m_nModulationTypeCache(-1),
      m_nSubModeCache(-1),
      m_bBypassCache(false),
      m_bRandomPhase(false),
      m_fDriftDepth(0.25f),
      m_dPlaySpeed(1.0),
      m_nNotePitch(0),
      m_pSubBuffer(nullptr),
      m_pModBuffer(nullptr),
      m_fPrevSubVolume(0.0f),
      m_fPrevSubPan(-1.0f),
      m_fSubHeldSample(0.0f),
      m_nSubPhase(0),
      m_nPrevSubLevel(0),
      m_nPrevSubIncrement(0),
      m_bSubSilent(true),
      m_pNoiseModel(nullptr),
      m_fNoisePos(0.0f),
      m_fNoiseEnd(-1.0f),
      m_nNoiseSeed(0),
      m_fNoiseFilterState(0.0f),
      m_nSideChainInput(0),
      m_pPhases(nullptr),
      m_pSamples(nullptr),
      m_pTuneTable(nullptr) {
    m_nKind = kKindOscillator;
    ResetConnections();
    for (int i = 0; i < kMaxVoices; ++i) {
        m_nVoicePhase[i] = 0;
        m_nPrevIncrement[i] = 0;
        m_fPrevVolume[i] = 0.0f;
        // PanOf clips what it returns to 0 .. 1, so -1 cannot be mistaken for a pan a voice has
        // had.
        m_fPrevPan[i] = -1.0f;
        m_nPrevLevel1[i] = m_nPrevLevel2[i] = m_nPrevLevel3[i] = 0;
        m_nPrevBend[i] = -1;
        m_nPrevPhaseOffset[i] = -1;
        m_fLogSpeedOf[i] = -1.0f;  // no speed: every one is zero or above
        m_fLogSpeed[i] = 0.0f;
        m_nIncrementOf[i] = 0;
        m_fPrevShape[i] = 0.0f;
        m_fPrevWaveIndex[i] = -1.0f;
        m_fHeldSample[i] = m_fHeldSample2[i] = 0.0f;
        m_driftGenerators[i].Initialize(5000, 10000);
    }
    // The sub and modulation buffers, then the scratch of the sample loops (phases and one
    // held sample plus a block of samples).
    m_pSubBuffer = m_SubBufferMemory.Allocate(kBufferFrames);
    m_pModBuffer = m_ModBufferMemory.Allocate(2 * kBufferFrames);
    // The 2064 floats split into 1024 phases, a gap of 8, and 1032 floats from index 1032 on. That
    // second part holds one held sample and 1024 new ones, with 7 to spare.
    float* scratch = m_ScratchMemory.Allocate(2 * kBufferFrames + 16);
    // A phase is as wide as a float, so both arrays can share one allocation, and m_ScratchMemory
    // stays the owner of both.
    m_pPhases = reinterpret_cast<uint32_t*>(scratch);
    m_pSamples = scratch + kBufferFrames + 8;
}

// The managers count the references this module took on tables. Without giving them back here, the
// unload pass would go on keeping tables that nothing plays.
CAdditiveWaveTableSynth::~CAdditiveWaveTableSynth() { ReleaseHeldResources(); }

void CAdditiveWaveTableSynth::SetPlaybackRate(long rate) {
    // An unchanged rate leaves at once, so the drift generators are not set up again in the middle
    // of their movement.
    if (rate == GetPlaybackRate()) return;
    CMIDISynth::SetSamplingRate(static_cast<int>(rate));
    // The product is taken in 64 bits, as 10000 times the rate passes the 32-bit range above about
    // 214 kHz. At 96000 Hz the two lengths become 10884 and 21768, the same time as 5000 and 10000
    // at 44100 Hz.
    const int64_t r = static_cast<int64_t>(rate);
    for (CDriftGenerator& generator : m_driftGenerators)
        generator.Initialize(static_cast<int>(r * 5000 / 44100), static_cast<int>(r * 10000 / 44100));
}

void CAdditiveWaveTableSynth::PrepareForPlayback() {
    CMIDISynth::PrepareForPlayback();
    for (CDriftGenerator& generator : m_driftGenerators) generator.Restart();
}

// The module takes sixteen places in a row: first = 32 uses 32 to 47. Modules under one channel
// seed need values of first at least 16 apart, or some of their voices drift alike.
void CAdditiveWaveTableSynth::SeedDrifts(uint32_t channelSeed, uint32_t first) {
    for (int i = 0; i < kMaxVoices; ++i)
        m_driftGenerators[i].StartFrom(
            CDriftGenerator::SeedAt(CDriftGenerator::kDefaultSeed, first + static_cast<uint32_t>(i), channelSeed));
}

// ---- Parameters ----

int CAdditiveWaveTableSynth::ReadUnisonVoices() const {
    // One unison step is 128 in the raw parameter: 640 gives 5, which means six voices, and 3000
    // gives 23, which is limited to 15.
    const int n = Parameters()->m_nUnisonVoices >> 7;
    // Sixteen voice slots: N + 1 voices at most 16.
    return n < 0 ? 0 : (n > kMaxVoices - 1 ? kMaxVoices - 1 : n);
}

// Takes the count, its reciprocal and the detune curve together, as the spread code uses all
// three. A count of 4 gives a scale of 0.25; a count of 0 gives 1, which avoids a division by
// zero.
void CAdditiveWaveTableSynth::RefreshUnison() {
    Chunk* c = Parameters();
    m_nUnisonVoices = ReadUnisonVoices();
    m_fUnisonScale =
        (c->m_nUnisonVoices < 128 || m_nUnisonVoices == 0) ? 1.0f : 1.0f / static_cast<float>(m_nUnisonVoices);
    // The curve number is modulated, so it can differ from one call to the next. Each step of 1024
    // selects the next of sixteen curves: 5000 gives curve 4.
    int curve = c->m_DetuneCurve.GetIntValueClipped(Sources()) >> 10;
    curve = curve < 0 ? 0 : (curve > 15 ? 15 : curve);
    m_pDetuneCurve = CSynthTables::EnvelopeCurves2[curve];
}

void CAdditiveWaveTableSynth::UpdateDiscreteParameters() {
    Chunk* c = Parameters();
    const int type = c->m_nWaveType >> 7;
    const int modulation = c->m_nModulationType >> 7;
    const bool bypassed = IsBypassed();
    if (type != m_nWaveTypeCache || modulation != m_nModulationTypeCache || bypassed != m_bBypassCache) {
        m_nWaveTypeCache = type;
        m_nModulationTypeCache = modulation;
        m_bBypassCache = bypassed;
        UpdateFunctionPointers();
    }
    // This stays outside the test above: the unison count and the modulated curve can change while
    // the wave type, the modulation and the bypass hold.
    RefreshUnison();
}

void CAdditiveWaveTableSynth::UpdateFunctionPointers() {
    // The base class calls its render through pointers to its own members, so the casts turn this
    // class's methods into that type. They are valid only because the object they are called on is
    // of this class.
    auto set = [this](void (CAdditiveWaveTableSynth::*main)(), void (CAdditiveWaveTableSynth::*add)()) {
        m_pRenderEntry = static_cast<RenderEntry>(main);
        m_pRenderEntryAdd = static_cast<RenderEntry>(add);
    };
    Chunk* c = Parameters();
    const int type = c->m_nWaveType >> 7;
    // Read unsigned, a negative type becomes a very large number (-1 turns into 4294967295). It
    // then fails each comparison below instead of passing as a type below eModulationPhase.
    const uint32_t modulation = static_cast<uint32_t>(c->m_nModulationType >> 7);
    // Bypass is tested before the wave type, so it wins over each of them.
    if (IsBypassed()) {
        m_pRenderEntry = &CMIDISynth::ReSampleNoise;
        m_pRenderEntryAdd = &CMIDISynth::ReSampleNoiseAddOutput;
    } else if (type == eBasicOscWaveWavetable && modulation < eModulationPhase) {
        set(&CAdditiveWaveTableSynth::ResampleWavetable_Add, &CAdditiveWaveTableSynth::ResampleAddOutputWavetable_Add);
    } else if (type == eBasicOscWaveWavetable && modulation == eModulationFrequency) {
        set(&CAdditiveWaveTableSynth::ResampleWavetable_FM, &CAdditiveWaveTableSynth::ResampleAddOutputWavetable_FM);
    } else if (type == eBasicOscWaveWavetable && modulation == eModulationPhase) {
        set(&CAdditiveWaveTableSynth::ResampleWavetable_PM, &CAdditiveWaveTableSynth::ResampleAddOutputWavetable_PM);
    } else if (type == eBasicOscWaveAudioInputRight || type == eBasicOscWaveAudioInputLeft) {
        // The input number is kept in the module, as both audio input types share one render pair.
        m_nSideChainInput = type == eBasicOscWaveAudioInputRight ? 1 : 0;
        // ReSampleAudioInput also has a form taking a bool; the type of this pointer selects the
        // one without arguments.
        void (CAdditiveWaveTableSynth::*main)() = &CAdditiveWaveTableSynth::ReSampleAudioInput;
        set(main, &CAdditiveWaveTableSynth::ReSampleAddOutputAudioInput);
    } else if (type == eBasicOscWaveWavetable) {
        // A wavetable with modulation type above 4: the pair stays.
    } else if (modulation < eModulationPhase) {
        set(&CAdditiveWaveTableSynth::ReSample2Point_Add, &CAdditiveWaveTableSynth::ReSampleAddOutput2Point_Add);
    } else if (modulation == eModulationFrequency) {
        set(&CAdditiveWaveTableSynth::ReSample2Point_FM, &CAdditiveWaveTableSynth::ReSampleAddOutput2Point_FM);
    } else if (modulation == eModulationPhase) {
        set(&CAdditiveWaveTableSynth::ReSample2Point_PM, &CAdditiveWaveTableSynth::ReSampleAddOutput2Point_PM);
    }
}

// ---- Notes ----

void CAdditiveWaveTableSynth::OnNoteOn(short note, short velocity) {
    const EVoiceTriggerMode voiceMode = VoiceMode();
    CMIDISynth::OnNoteOn(note, velocity);
    Chunk* c = Parameters();
    m_nWaveTypeCache = c->m_nWaveType >> 7;
    m_nModulationTypeCache = c->m_nModulationType >> 7;
    m_nSubModeCache = c->m_nSubMode >> 7;
    m_bBypassCache = IsBypassed();
    m_pNoiseModel = nullptr;
    m_bRandomPhase = c->m_nRandomPhase != 0;
    // This must come before the start phases are worked out: ReadUnisonBlock tests the voice count
    // for the width, and Spread multiplies by the scale.
    RefreshUnison();
    // The voice layout of this note, so that the start phases are spread over its own voices.
    m_bSingleVoice = m_nUnisonVoices == 0;
    m_bUnison = m_nUnisonVoices != 0;

    const int before = m_eStateBeforeNoteOn;
    // Two separate decisions follow. phaseReset starts the waves at their set phases, while
    // retrigger clears what the voices remember of their last block. A kRetrigger note gets both.
    const bool retrigger = voiceMode == EVoiceTriggerMode::kRetrigger || before == 2;
    bool phaseReset;
    if (voiceMode == EVoiceTriggerMode::kRetrigger)
        phaseReset = true;
    else if (voiceMode == EVoiceTriggerMode::kRestart || voiceMode == EVoiceTriggerMode::kLegato)
        // Only a voice at rest starts its wave anew: one that still sounds its release goes on
        // from where its wave is, or the wave would break at the level the release has.
        phaseReset = before == eMidiNoteEnded;
    else
        phaseReset = false;

    if (phaseReset) {
        m_bReset = true;
        // The conversion goes through a signed 64-bit integer, since turning a negative float
        // straight into an unsigned one is undefined. A sub phase of 0.25 becomes 33554432.
        m_nSubPhase =
            static_cast<uint32_t>(static_cast<int64_t>(c->m_SubPhase.GetValue(Sources()) * 134217728.0f)) & kPhaseMask;
        if (m_bRandomPhase) {
            // All sixteen slots draw a number, even when fewer sound, so each such note moves the
            // layer's random state on by the same amount.
            for (int i = 0; i < kMaxVoices; ++i) m_nVoicePhase[i] = NextLayerRandom() & kPhaseMask;
            // The sub is moved by voice 0's random phase, so its set phase stays an offset from
            // that voice and does not vary from note to note.
            m_nSubPhase = (m_nSubPhase + m_nVoicePhase[0]) & kPhaseMask;
        } else if (c->m_nAlgorithm <= 255) {
            // The parameters of the spread are read once for all the voices' start phases.
            const SUnisonBlock u = ReadUnisonBlock(0.0f);
            // Slots past the last sounding voice are filled too. Their spread can run beyond one
            // cycle, and the mask brings it back.
            for (int i = 0; i < kMaxVoices; ++i)
                m_nVoicePhase[i] =
                    static_cast<uint32_t>(static_cast<int64_t>(VoicePhase(u, i) * 134217728.0f)) & kPhaseMask;
        } else {
            for (uint32_t& phase : m_nVoicePhase) phase = 0;
        }
    }

    if (retrigger) {
        // Puts the histories back to the constructor's values. m_fLogSpeedOf, m_fLogSpeed and
        // m_nIncrementOf are left alone: they depend on a speed and not on the note, so they still
        // hold.
        for (int i = 0; i < kMaxVoices; ++i) {
            m_fPrevVolume[i] = 0.0f;
            m_fPrevPan[i] = -1.0f;
            m_nPrevIncrement[i] = 0;
            m_nPrevLevel1[i] = m_nPrevLevel2[i] = m_nPrevLevel3[i] = 0;
            m_nPrevBend[i] = -1;
            m_nPrevPhaseOffset[i] = -1;
            m_fPrevShape[i] = 0.0f;
            m_fPrevWaveIndex[i] = -1.0f;
            m_fHeldSample[i] = m_fHeldSample2[i] = 0.0f;
        }
        m_fPrevSubVolume = 0.0f;
        m_fPrevSubPan = -1.0f;
        m_fSubHeldSample = 0.0f;
        m_nPrevSubLevel = 0;
        m_nPrevSubIncrement = 0;
        m_fNoiseFilterState = 0.0f;
    }
    m_ePreviousState = eMidiNotePlaying;
}

void CAdditiveWaveTableSynth::OnNoteOff(short velocity) {
    (void)velocity;
    m_eCurrentState = eMidiNoteReleased;
    m_ePreviousState = eMidiNoteReleased;
    const int tick = m_pVoice->m_nTickLength;
    // The release is placed inside its tick: with a tick of 64, a message time of 200 and a
    // counter of 6400 it falls at 6408. A tick of zero adds nothing, which avoids a modulo by
    // zero.
    m_nNoteOffTime = m_pVoice->m_nRunningCounter + (tick > 0 ? m_nMessageTime % tick : 0);
}

// ---- Pitch ----

inline double CAdditiveWaveTableSynth::PlaySpeedBase(int* notePitch) {
    // Interpolates the tune table at the current note, applies the tuning and the key tracking in
    // 1/2048 semitone, and takes the distance from the root of the manager's first table. Note
    // 60.5 in equal temperament gives q = 7744, base 7680 and frac 64, so the pitch is 7744 before
    // any tuning.
    Chunk* c = Parameters();
    float* const* sources = Sources();
    const int32_t* table = TuneTable();
    float note = GetCurrentNoteFloat();
    // The range is tested before the conversion, as a float beyond the integer range has no
    // defined result. A NaN fails the first test and becomes 0.
    int32_t q = static_cast<int32_t>(note > 0.0f ? (note < 256.0f ? note * 128.0f : 32768.0f) : 0.0f);
    int32_t base, slope, frac;
    // From key 127 up there is no next entry to interpolate towards, so the last step of the table
    // is carried on. Note 128 has q = 16384 and frac = 256, two steps above entry 126.
    if (q > 16255) {
        base = table[126];
        slope = table[127] - table[126];
        frac = q - 16128;
    } else {
        // q is at most 16255 here, so the index is at most 126 and the entry after it exists.
        base = table[q >> 7];
        slope = table[(q >> 7) + 1] - base;
        frac = q & 127;
    }
    // The global tuning offset counts 1/64 semitone, the tune table 1/128 and the layer's
    // offset 1/2048.
    const int64_t tune = 2 * static_cast<int64_t>(CSynthTables::GetGlobalTuneCents());
    const int64_t p64 = (tune + base + ((static_cast<int64_t>(frac) * slope) >> 7)) * 16 + LayerTuningOffset();
    // The limit of 2^28 either way keeps p and its distance from the centre within 32 bits,
    // whatever the tune table and the layer's offset hold.
    const int32_t p = static_cast<int32_t>(p64 > (1 << 28) ? (1 << 28) : (p64 < -(1 << 28) ? -(1 << 28) : p64));
    *notePitch = p >> 4;
    const int32_t centre = c->m_KeyTrackCentre.GetIntValueClipped(sources);
    const int32_t amount = c->m_KeyTrackAmount.GetIntValueClipped(sources);
    // Full key tracking (8064 above the centre) moves by the pitch's own distance: the quotient
    // is that distance exactly, without the division.
    const int32_t track = amount - 8192;
    // The tracking scales the distance from the centre. An amount of 12224 gives track = 4032, so
    // a note an octave above (24576) moves by 12288, six semitones. With an amount of 8192 every
    // key plays the centre's pitch.
    const int32_t k =
        track == 8064 ? p - 16 * centre : static_cast<int32_t>(static_cast<int64_t>(track) * (p - 16 * centre) / 8064);
    CWaveTableManager* waves = m_pVoice->m_pWaveTables;
    // The table is looked up again when the voice has another manager, and also while none has
    // been found, so a table that arrives later is picked up. Until then the root counts as 0.
    if (waves != m_pRootManager || m_pRootTable == nullptr) {
        m_pRootManager = waves;
        m_pRootTable = waves != nullptr ? waves->GetWavetable(0) : nullptr;
    }
    const CPeriodicWaveTable* sine = m_pRootTable;
    const int root = sine != nullptr ? sine->m_nBaseNote : 0;
    const int rootFine = sine != nullptr ? sine->m_nBaseNoteFraction : 0;
    // The argument is the distance from the table's own pitch: 0 for a note on the root, 24576 an
    // octave above it.
    return m_NoteSpeed.Of(16 * centre + k - 2048 * root - 16 * rootFine);
}

inline CAdditiveWaveTableSynth::SPitchBlock CAdditiveWaveTableSynth::ReadPitchBlockInline() {
    Chunk* c = Parameters();
    float* const* sources = Sources();
    SPitchBlock p;
    p.m_fNoteSpeed = static_cast<float>(PlaySpeedBase(&p.m_nNotePitch));
    p.m_nCoarse = c->m_CoarseTune.GetIntValueClipped(sources);
    // The fine tune plays the cents it shows, as the master fine tune does.
    p.m_nFinePitch = CModulateableParameter::CentsToFinePitch(c->m_FineTune.GetIntValue(sources));
    p.m_nBend = PitchBend();
    return p;
}

// The out-of-line form is for BlockPitch in the header, which other sources use without seeing the
// inline body.
CAdditiveWaveTableSynth::SPitchBlock CAdditiveWaveTableSynth::ReadPitchBlock() { return ReadPitchBlockInline(); }

void CAdditiveWaveTableSynth::RenderBlock(eFamily family, bool wavetable, bool addOutput) {
    UpdateCurrentNote();
    const SPitchBlock pitch = ReadPitchBlockInline();
    // The pointer refers to a local, so it is valid only until this method returns. It is cleared
    // at the end, or a later BlockPitch would read a dead stack frame.
    m_pBlockPitch = &pitch;
    // The plain sum reads the sub's buffer only while the sub sounds (FinishAdd).
    RenderSubOscillator(family != eFamilyAdd || Parameters()->m_nModulationType >= 128);
    // The voices come after the sub because they mix in or are modulated by the buffer it has just
    // filled.
    RenderVoices(family, wavetable, addOutput);
    m_pBlockPitch = nullptr;
}

// ---- Unison ----

namespace {

using SUnisonBlock = CAdditiveWaveTableSynth::SUnisonBlock;

// Spaces values between v - spread / 2 and v + spread / 2, each end clipped first, so near a limit
// the range narrows. Voices share values in pairs: with v = 0.5, spread = 0.4 and scale = 0.25,
// voices 0 and 1 get 0.3, and voices 2 and 3 get 0.4.
float Spread(float v, float spread, int voice, float scale, bool single) {
    if (single) return v;
    const float hi = Clip01(v + 0.5f * spread);
    const float lo = Clip01(v - 0.5f * spread);
    return lo + (hi - lo) * static_cast<float>(voice >> 1) * scale;
}

// The per-voice forms, file-local so that the one pass over the voices has them inline.
inline float VolumeOf(const CAdditiveWaveTableSynth& s, const SUnisonBlock& u, int voice) {
    if (s.m_bSingleVoice) return 1.0f;
    // The voices run from 0 to n, so an even n has one middle voice and an odd n has two: n = 4
    // makes voice 2 the centre, n = 3 makes voices 1 and 2.
    const int n = s.m_nUnisonVoices;
    const int h = n / 2;
    const bool centre = (n % 2 == 0) ? voice == h : (voice == h || voice == h + 1);
    return centre ? 1.0f : u.m_fSideVolume;
}

inline float PhaseOf(const CAdditiveWaveTableSynth& s, const SUnisonBlock& u, int voice) {
    return Spread(u.m_fPhase, u.m_fPhaseSpread, voice, s.m_fUnisonScale, s.m_bSingleVoice);
}

inline float ToneOf(const CAdditiveWaveTableSynth& s, const SUnisonBlock& u, int voice) {
    return Spread(u.m_fTone, u.m_fToneSpread, voice, s.m_fUnisonScale, s.m_bSingleVoice);
}

inline float PanOf(const CAdditiveWaveTableSynth& s, const SUnisonBlock& u, int voice) {
    if (!u.m_bWide) return Clip01(u.m_fPanBase);
    // m_bWide is set only for a count above 0, so the division holds. A base of 0.1, a width of
    // 0.8 and a count of 4 place voice 0 at 0.1, voice 2 at 0.5 and voice 4 at 0.9.
    return Clip01(u.m_fPanBase + u.m_fWidth * static_cast<float>(voice) / static_cast<float>(s.m_nUnisonVoices));
}

// Voice i's detune as a pitch (CalculatePlaySpeed's argument), with its drift.
inline int32_t DetunePitchOf(const CAdditiveWaveTableSynth& s, const SUnisonBlock& u, int i, float drift) {
    if (s.m_bUnison) {
        const float half = static_cast<float>(s.m_nUnisonVoices) * 0.5f;
        const float distance = std::fabs(static_cast<float>(i) - half);
        // The position on the curve has 8 fraction bits. An outermost voice has distance times
        // scale = 0.5, so full detune reaches 262144, exactly the end at 1024. With a detune of
        // 0.5 it lands on entry 512.
        int32_t pos = static_cast<int32_t>(u.m_fDetune * 524288.0f * distance * s.m_fUnisonScale);
        pos = pos < 0 ? 0 : (pos > (1024 << 8) ? (1024 << 8) : pos);
        const int32_t at = pos >> 8;
        const float* curve = s.m_pDetuneCurve;
        // The last entry is taken as it is, since interpolating there would read past the end of
        // the curve.
        float m = at >= 1024
                      ? curve[1024]
                      : curve[at] + static_cast<float>(pos & 255) * (1.0f / 256.0f) * (curve[at + 1] - curve[at]);
        // Voices below the middle go down by what their mirror voices go up, so the spread is
        // symmetric before drift.
        if (static_cast<float>(i) < half) m = -m;
        return static_cast<int32_t>(m * 1016.0f + drift * 4096.0f);
    }
    // Adding 8192 before the cast makes small negative drifts round down like positive ones, where
    // a plain cast would round towards zero. The shift leaves a single voice an eighth of the
    // drift a unison voice gets: 0.25 gives 128 here and 1024 there.
    return (static_cast<int32_t>(drift * 4096.0f + 8192.0f) - 8192) >> 3;
}

inline int VoiceSlot(int voice) {
    return voice < 0 ? 0
                     : (voice >= CAdditiveWaveTableSynth::kMaxVoices ? CAdditiveWaveTableSynth::kMaxVoices - 1 : voice);
}

}  // namespace

float CAdditiveWaveTableSynth::GetVoiceVolume(int voice) const { return VolumeOf(*this, ReadUnisonBlock(0.0f), voice); }

CAdditiveWaveTableSynth::SWaveIndexBlock CAdditiveWaveTableSynth::ReadWaveIndexBlock() {
    Chunk* c = Parameters();
    SWaveIndexBlock block;
    block.m_fIndex = GetSpreadedParameterValue(c->m_WaveIndex.GetValueClipped(Sources()), 0.0f);
    block.m_fSpread = c->m_WaveIndexSpread.GetValue(Sources());
    return block;
}

// The caller's array needs room for count values, at most sixteen; a count of zero or less writes
// nothing.
void CAdditiveWaveTableSynth::VoiceWaveIndexes(const SWaveIndexBlock& block, int count, float* indexes) const {
    count = count < kMaxVoices ? count : kMaxVoices;
    for (int i = 0; i < count; ++i)
        indexes[i] = Spread(block.m_fIndex, block.m_fSpread, i, m_fUnisonScale, m_bSingleVoice);
}

float CAdditiveWaveTableSynth::GetVoicePhase(int voice) const { return VoicePhase(ReadUnisonBlock(0.0f), voice); }

float CAdditiveWaveTableSynth::VoicePhase(const SUnisonBlock& u, int voice) const { return PhaseOf(*this, u, voice); }

float CAdditiveWaveTableSynth::GetVoiceTone(int voice) const { return ToneOf(*this, ReadUnisonBlock(0.0f), voice); }

float CAdditiveWaveTableSynth::GetWavePan(int voice) const { return PanOf(*this, ReadUnisonBlock(0.0f), voice); }

float CAdditiveWaveTableSynth::NextDrift(const SUnisonBlock& u, int i, float driftDepth) {
    // The number of blocks in one drift period, as the generator is asked once a block. At 44100
    // Hz, blocks of 64 and a drift speed of 1, d is about 689, so the two lengths are 310 and 378
    // blocks. Needs a block read with a depth above 0, or m_fDriftRate is still 0.
    const float d = m_fSampleRate / (u.m_fDriftRate * static_cast<float>(BlockLength()));
    return driftDepth * m_driftGenerators[i].NextValue(static_cast<int>(d * 0.45f), static_cast<int>(d * 0.55f), 0.2f);
}

// With drift, each call moves the voice's generator on. Calling this besides SpreadUnisonVoices in
// the same block would make that voice drift faster.
float CAdditiveWaveTableSynth::GetWaveDetune(int voice, float driftDepth) {
    const SUnisonBlock u = ReadUnisonBlock(driftDepth);
    const int i = VoiceSlot(voice);
    const float drift = driftDepth > 0.0f ? NextDrift(u, i, driftDepth) : 0.0f;
    return CSynthTables::CalculatePlaySpeed(DetunePitchOf(*this, u, i, drift));
}

void CAdditiveWaveTableSynth::Respread(const SUnisonBlock& u, int count, float driftDepth) {
    const bool drift = driftDepth > 0.0f;
    // A pass with drift is marked -1, which no count equals, so the next block without drift works
    // its values out anew instead of keeping a drifted detune.
    m_nSpreadCount = drift ? -1 : count;
    m_SpreadFrom = u;
    m_nSpreadUnison = m_nUnisonVoices;
    m_fSpreadScale = m_fUnisonScale;
    m_pSpreadCurve = m_pDetuneCurve;
    m_bSpreadSingle = m_bSingleVoice;
    m_bSpreadUnison = m_bUnison;
    SUnisonVoices& voices = m_Spread;
    for (int i = 0; i < count; ++i) {
        voices.m_fTone[i] = ToneOf(*this, u, i);
        voices.m_fPhase[i] = PhaseOf(*this, u, i);
        voices.m_fVolume[i] = VolumeOf(*this, u, i);
        voices.m_fPan[i] = PanOf(*this, u, i);
        const float drift = driftDepth > 0.0f ? NextDrift(u, i, driftDepth) : 0.0f;
        const int32_t pitch = DetunePitchOf(*this, u, i, drift);
        // Each voice has its own held speed, as neighbouring voices differ in pitch and would push
        // each other out of a shared one.
        voices.m_fDetune[i] = m_DetuneSpeed[i].Of(pitch);
    }
}

// ---- What the module reads from the voice, the layer and the channel ----

const int32_t* CAdditiveWaveTableSynth::TuneTable() const {
    return m_pTuneTable != nullptr ? m_pTuneTable : kEqualTemperament.m_Table;
}

int CAdditiveWaveTableSynth::LayerTuningOffset() const { return m_pVoice->m_nTuningOffset; }

int CAdditiveWaveTableSynth::PitchBend() const { return m_pVoice->m_nPitchBendSemitones; }

EVoiceTriggerMode CAdditiveWaveTableSynth::VoiceMode() const { return m_pVoice->m_eTriggerMode; }

uint32_t CAdditiveWaveTableSynth::NextLayerRandom() {
    uint32_t* seed = m_pVoice->m_pRandomState;
    // The state belongs to the voice's side and not to this module, so each draw also moves it for
    // its other users. Without one, every random phase is 0.
    if (seed == nullptr) return 0;
    *seed = NextSeed(*seed);
    return *seed;
}

// ---- Resources and noise ----

void CAdditiveWaveTableSynth::WriteMissingResourceNoise(bool addOutput) {
    // A replacing render must fill the buffer, or old samples would be left in it. An adding
    // render has nothing to contribute, so it leaves both the output and the noise cursor alone.
    if (!addOutput) {
        const int n = BlockLength();
        COscillatorKernels::WriteNoiseStereo(GetOutputBuffer(false), NoiseFrom(), n);
    }
}
