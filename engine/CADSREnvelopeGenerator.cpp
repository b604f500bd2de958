// The voice's user-facing attack/decay/release envelope with sustain hold, digital curves or an
// analog model, tempo sync and drift.
#include "engine/CADSREnvelopeGenerator.h"

#include <cassert>
#include <cmath>

#include "dsp/voice/IVoiceServices.h"
#include "dsp/voice/SAnalogEnvelopeModel.h"
#include "foundation/VoiceChunks.h"

namespace {

// Plays one envelope, a tick per call, in one of two ways. The digital way counts ticks through
// m_Section and reads a curve from the section's start level to its stage level; the analog way
// smooths towards a target with coefficients from a model's tables. OnNoteOn picks the model and
// sets the start, OnNoteOff stores a snapshot and moves to the release. Both ways end in
// WriteOutput, which applies amount, polarity and drift. UpdateFunctionPointers makes the render
// entry follow m_bAnalog.
float Clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

// A model table of L + 1 entries read at x in 0..1 with linear interpolation.
float ModelLookUp(const float* table, int length, float x) {
    // The position is held in 1/256 steps of an entry. With length 4, x = 0.5 gives 512, entry 2
    // exactly; x = 1 gives 1024, cut to 1023, so entries 3 and 4 are read with a fraction of
    // 255/256. The cut keeps i + 1 within the L + 1 entries.
    const int top = 256 * length - 1;
    int w = static_cast<int>(Clamp01(x) * static_cast<float>(256 * length));
    if (w > top) w = top;
    const int i = w >> 8;
    const float f = static_cast<float>(w & 255) / 256.0f;
    return table[i] + f * (table[i + 1] - table[i]);
}

// TableDuration, inline for the tick.
inline float DurationOfTable(int32_t timeValue, int factor, float ticksPerSample) {
    const float* table = CSynthTables::EnvelopeDurationTable.Get();
    if (table == nullptr) return 1.0f;
    const int32_t v = CModulateableParameter::ClampToFullScale(timeValue);
    const int i = v >> 7;
    // The first 128 entries are the durations at whole steps, the next 128 the increase per unit
    // within a step. A value of 1000 is step 7 with 104 left over: table[7] + 104 * table[135].
    return static_cast<float>(factor) * ticksPerSample * (table[i] + static_cast<float>(v & 127) * table[128 + i]);
}

}  // namespace

CADSREnvelopeGenerator::CADSREnvelopeGenerator(int rate, CMidiSynthEngine* engine, CMidiChannel* channel,
                                               CMidiLayer* layer, CComplexMidiSynth* owner, float* output,
                                               int sourceIndex)
    : CMIDISynth(rate, engine, channel, layer, owner, 0),
      CModulationSource(sourceIndex, output),
      m_Section(0),
      m_nCounter(0),
      m_bHold(false),
      m_bCompleted(false),
      m_fValue(0.0f),
      m_fAnalogState(0.0f),
      m_fOutput(0.0f),
      m_fLevelAtNoteOn(0.0f),
      m_fLevelAtNoteOff(-1.0f),
      m_nSustainSection(2),
      m_nReleaseSection(2),
      m_nEndSection(kEndSection),
      m_bAnalog(false),
      m_bOneShot(false),
      m_bTempoSync(false),
      m_bTriggerMode2(false),
      m_pAnalogModel(nullptr),
      m_fLastDuration(-1.0f),
      m_fCoefficient1(0.0f),
      m_fCoefficient2(0.0f) {
    m_nKind = kKindEnvelope;
    m_bLowRes = true;
    SeedDrift(CDriftGenerator::kDefaultSeed);
    // Needs m_bAnalog to be set already; a new generator starts with the digital entry.
    UpdateFunctionPointers();
}

void CADSREnvelopeGenerator::PrepareForPlayback() {
    CMIDISynth::PrepareForPlayback();
    m_Drift.Restart();
}

void CADSREnvelopeGenerator::SeedDrift(uint32_t seed) {
    m_Drift.StartFrom(seed);
    m_Drift.Reset(0.0f);
    // Called last, once the seed and the reset have put the generator in its starting state;
    // PrepareForPlayback calls Restart before playback.
    m_Drift.KeepStart();
}

CADSREnvelopeGenerator::~CADSREnvelopeGenerator() = default;

inline SADSREnvelopeGeneratorChunk* CADSREnvelopeGenerator::Chunk() const {
    // Null parameters give a null chunk, which OnNoteOn tests for. WriteOutput and StartLevel read
    // through it untested, so they need parameters to be set.
    return reinterpret_cast<SADSREnvelopeGeneratorChunk*>(m_pParameters);
}

const SAnalogEnvelopeModel* CADSREnvelopeGenerator::SelectModel(const IVoiceServices* services, int32_t selector) {
    // Selectors up to 127 mean the digital envelope. From there each 128 is one model: 128 gives
    // model 0, 300 gives model 1. Null makes OnNoteOn choose the digital way.
    if (services == nullptr || selector <= 127) return nullptr;
    const SAnalogEnvelopeModel* model = services->GetAnalogEnvelopeModel((selector >> 7) - 1);
    // A model whose tables are not of the expected length is not played.
    if (model == nullptr || model->m_nTableSize < 1 || model->m_nTableSize > SAnalogEnvelopeModel::kTableSize)
        return nullptr;
    return model;
}

float CADSREnvelopeGenerator::TableDuration(int32_t timeValue, int factor, float ticksPerSample) {
    return DurationOfTable(timeValue, factor, ticksPerSample);
}

int CADSREnvelopeGenerator::GetDuration(const SEnvelopeStageModulateable& stage, float ticksPerSample) {
    return StageDuration(stage, ticksPerSample);
}

inline int CADSREnvelopeGenerator::StageDuration(const SEnvelopeStageModulateable& stage, float ticksPerSample) {
    const int32_t v = CModulateableParameter::ClampToFullScale(stage.m_Time.GetIntValueClipped(m_pModulators));
    int ticks;
    if (m_bTempoSync) {
        // Synced times count sixteenths of a beat, starting at one. A value of 384 gives 3 + 1 = 4
        // of them, a quarter of a beat: at 24000 samples per beat and 1/16 tick per sample, 375
        // ticks.
        ticks =
            static_cast<int>(m_pVoice->m_fSamplesPerBeat * ticksPerSample * 0.0625f * static_cast<float>((v >> 7) + 1));
    } else {
        ticks = static_cast<int>(DurationOfTable(v, m_pVoice->m_nOverSampleFactor, ticksPerSample));
    }
    // At least one tick, since ReSampleMoving divides by the duration.
    return ticks < 2 ? 1 : ticks;
}

float CADSREnvelopeGenerator::GetOutput() {
    // Not a plain getter: the output is computed anew, and with drift turned on this asks the
    // drift generator for another value.
    WriteOutput();
    return m_fOutput;
}

inline void CADSREnvelopeGenerator::WriteOutput() {
    SADSREnvelopeGeneratorChunk* c = Chunk();
    const float amount = c->m_Amount.GetValueClipped(m_pModulators, m_KeptAmount);
    const bool bipolar = c->m_nBipolar != 0;
    // Bipolar output is centred on a value of 0.5: with amount 0.8, a value of 0.75 gives 0.4 and
    // a value of 0 gives -0.8.
    float out = amount * (bipolar ? 2.0f * (m_fValue - 0.5f) : m_fValue);
    const float d = kDriftScale * c->m_DriftAmount.GetValueClipped(m_pModulators);
    if (d > 0.0f) out *= 1.0f + d * m_Drift.NextValue(0.5f);
    m_fOutput = out;
    if (m_pOutput != nullptr) *m_pOutput = out;
    // The range is the one before drift, which may carry the output a little past it.
    m_fRangeMinimum = bipolar ? -amount : 0.0f;
    m_fRangeMaximum = amount;
}

inline float CADSREnvelopeGenerator::StartLevel() const {
    SADSREnvelopeGeneratorChunk* c = Chunk();
    if (m_Section == 0) {
        // A legato note that continues a held one keeps the attack's own start; a note that
        // restarts a voice still sounding its release attacks from the level it has, as a restart
        // does, so that the level does not drop at the note-on.
        if (m_bReset || (m_bTriggerMode2 && m_eStateBeforeNoteOn == eMidiNotePlaying))
            return c->m_InitialLevel.GetValueClipped(m_pModulators);
        return m_fLevelAtNoteOn;
    }
    // A note handed over to the voice's other graph releases like a released one: from the
    // level it had, not from the sustain level.
    if (m_Section == m_nReleaseSection && m_fLevelAtNoteOff >= 0.0f &&
        (m_eCurrentState == eMidiNoteReleased || m_eCurrentState == eMidiNoteHandedOver))
        return m_fLevelAtNoteOff;
    // A section starts where the one before it was heading: the decay from stage 0's level, the
    // sustain from stage 1's. The end section takes stage 2's level, the release's target.
    const int stage = m_Section - 1 > 2 ? 2 : m_Section - 1;
    return c->m_Stages[stage].m_Level.GetValueClipped(m_pModulators);
}

inline void CADSREnvelopeGenerator::EnterIdle() {
    m_eCurrentState = eMidiNoteEnded;
    m_ePreviousState = eMidiNoteEnded;
    m_bCompleted = true;
    m_bHold = false;
    m_fLevelAtNoteOn = 0.0f;
}

inline void CADSREnvelopeGenerator::AdvanceSection() {
    m_nCounter = 0;
    ++m_Section;
    if (m_Section > m_nEndSection) m_Section = m_nEndSection;
    // Section 2 serves as both sustain and release. It is entered held, and OnNoteOff clears the
    // hold to let it run; a one-shot envelope enters it unheld and goes on by itself.
    m_bHold = (m_Section == m_nSustainSection && !m_bOneShot) || m_Section == m_nEndSection;
}

inline void CADSREnvelopeGenerator::HoldEnd(float level) {
    // The end section holds the final level; a level of exactly 0 ends the note.
    m_fValue = level;
    m_fPosition = static_cast<float>(m_nEndSection);
    WriteOutput();
    if (level == 0.0f) EnterIdle();
}

void CADSREnvelopeGenerator::ReSampleDigital() {
    if (m_pParameters == nullptr) return;
    TakeEnvelopeWay(
        m_Section, m_nEndSection, m_bHold, m_nCounter, [this] { ReSampleEnd(); }, [this] { ReSampleMoving(); },
        [this] { ReSampleRest(); });
}

// The final level is read again on each call, so a note held at a level above 0 still ends once
// modulation brings that level to 0.
void CADSREnvelopeGenerator::ReSampleEnd() { HoldEnd(StartLevel()); }

void CADSREnvelopeGenerator::ReSampleRest() {
    // A held stage stays at its first tick, where the curve and the position are those of any
    // duration (the fraction 0 / 1 adds nothing to the section): its duration is not needed.
    const int section = m_Section;
    float* const* sources = m_pModulators;
    const SEnvelopeStageModulateable& stage = Chunk()->m_Stages[section];
    const float S = StartLevel();
    const float T = stage.m_Level.GetValueClipped(sources);
    m_fValue = m_Curve.LookUp(S, T, stage.m_Slope.GetIntValueClipped(sources));
    m_fPosition = static_cast<float>(section);
    WriteOutput();
    m_ePreviousState = m_eCurrentState;
}

void CADSREnvelopeGenerator::ReSampleMoving() {
    SADSREnvelopeGeneratorChunk* c = Chunk();
    const float ticksPerSample = m_fReciprocalTick;
    float S = StartLevel();
    int D = StageDuration(c->m_Stages[m_Section], ticksPerSample);
    // The duration is read anew each tick and may have shrunk below the count: at tick 50, a fall
    // to 40 ends the section at once. The start level and duration then have to be read again, as
    // both belong to the new section.
    if (!m_bHold && m_nCounter >= D) {
        AdvanceSection();
        S = StartLevel();
        if (m_Section >= m_nEndSection) {
            HoldEnd(S);
            return;
        }
        D = StageDuration(c->m_Stages[m_Section], ticksPerSample);
    }
    const SEnvelopeStageModulateable& stage = c->m_Stages[m_Section];
    // The curve moves every tick, so it is read without asking the kept one; the fraction is
    // also the position within the section.
    const float fraction = static_cast<float>(m_nCounter) / static_cast<float>(D);
    m_fValue = CurveAt(fraction, S, stage.m_Level.GetValueClipped(m_pModulators),
                       stage.m_Slope.GetIntValueClipped(m_pModulators));
    m_fPosition = fraction + static_cast<float>(m_Section);
    WriteOutput();
    if (!m_bHold) {
        ++m_nCounter;
        // A duration of 4 plays the fractions 0, 0.25, 0.5 and 0.75. The target itself is heard on
        // the next tick, as the start level of the following section.
        if (m_nCounter >= D) AdvanceSection();
    }
    m_ePreviousState = m_eCurrentState;
}

void CADSREnvelopeGenerator::ReSampleAnalog() {
    const SAnalogEnvelopeModel* M = m_pAnalogModel;
    if (m_pParameters == nullptr) return;
    if (M == nullptr || m_Section < 0 || m_Section > 2) {
        // With no model or outside the three stages the level stands still, but amount and drift
        // still reach the output.
        WriteOutput();
        return;
    }
    SADSREnvelopeGeneratorChunk* c = Chunk();
    const int L = M->m_nTableSize;
    const float e = *NextDenormalNoise(2 * m_pVoice->m_nTickLength);
    const SEnvelopeStageModulateable& stage = c->m_Stages[m_Section];
    float slope = stage.m_Slope.GetValueClipped(m_pModulators);
    float time = stage.m_Time.GetValueClipped(m_pModulators);
    // A note handed over to the other graph releases with a fixed slope and time, whatever its
    // stage says.
    if (m_Section == 2 && m_eCurrentState == eMidiNoteHandedOver) {
        slope = 0.5f;
        time = 33.0f / 127.0f;
    }
    // The overshoot moves the target u beyond the level C. An exponential only approaches its
    // target, so this lets it reach C in finite time: with r = 0.25 the attack heads for 1.25 and
    // is cut at 1.
    const float r = ModelLookUp(M->m_fOvershootTable, L, slope);
    const float q = ModelLookUp(M->m_fLogRatioTable, L, slope);
    float C;
    float u;
    const float* timeTable;
    float o;
    if (m_Section == 0) {
        C = 1.0f;
        u = 1.0f + r;
        timeTable = M->m_fAttackTimeTable;
        o = M->m_fAttackFraction;
    } else {
        C = ModelLookUp(M->m_fLevelTable, L, stage.m_Level.GetValueClipped(m_pModulators));
        u = C - r;
        timeTable = m_Section == 1 ? M->m_fDecayTimeTable : M->m_fReleaseTimeTable;
        o = m_Section == 1 ? M->m_fDecayFraction : M->m_fReleaseFraction;
    }
    const float ticksPerSample = m_fReciprocalTick;
    float N;
    if (m_bTempoSync) {
        // A synced time spans up to eight beats: 0.5 gives four.
        N = m_pVoice->m_fSamplesPerBeat * 8.0f * time * ticksPerSample;
    } else {
        N = ModelLookUp(timeTable, L, time) * m_fSampleRate * ticksPerSample;
    }
    // The exponentials are computed only when the duration changes. OnNoteOn sets the kept
    // duration to -1 so that a new note computes its own.
    if (N != m_fLastDuration) {
        m_fLastDuration = N;
        const float K = M->m_fTimeFactor * q;
        // The duration is shared between two smoothing stages. With N = 100 and o = 0.2, the
        // second gets 20 ticks and the first 90. If the second rounds to none, its coefficient of
        // 0 switches it off.
        const float m2 = std::floor(N * o + 0.5f);
        if (m2 >= 1.0f) {
            float m1 = std::floor(N * (1.0f - o * 0.5f) + 0.5f);
            if (m1 < 1.0f) m1 = 1.0f;
            m_fCoefficient1 = std::exp(K / m1);
            m_fCoefficient2 = std::exp(K / m2);
        } else {
            float m1 = std::floor(N + 0.5f);
            if (m1 < 1.0f) m1 = 1.0f;
            m_fCoefficient1 = std::exp(K / m1);
            m_fCoefficient2 = 0.0f;
        }
    }
    if (!m_bCompleted) {
        const float B = m_fCoefficient1;
        const float W = m_fCoefficient2;
        // Two one-pole smoothers in series. From rest with B = 0.9, u = 1.25 and W = 0.5, the
        // state becomes 0.125 and next 0.0625, leaving out the tiny noise e.
        m_fAnalogState = e + (1.0f - B) * u + B * m_fAnalogState;
        const float next = (1.0f - W) * m_fAnalogState + W * m_fValue;
        // The value may reach C from either side but not cross it, which hides the overshoot.
        if (m_fValue < C) {
            m_fValue = next < C ? next : C;
        } else {
            m_fValue = next > C ? next : C;
        }
    }
    ++m_nCounter;
    // State and value are both put on C, so that the decay starts from the level heard and not
    // from the overshooting state.
    if (m_Section == 0 && m_fValue >= C - 0.0005f) {
        m_fValue = C;
        m_fAnalogState = C;
        m_Section = 1;
        m_nCounter = 0;
    } else if (m_Section == 1 && m_bOneShot && m_fValue <= C + 0.0005f) {
        m_fValue = C;
        m_fAnalogState = C;
        m_Section = 2;
        m_nCounter = 0;
    } else if (m_Section == 2 && !m_bCompleted && m_fValue <= C) {
        m_eCurrentState = eMidiNoteEnded;
        m_ePreviousState = eMidiNoteEnded;
        m_bCompleted = true;
        m_fValue = C;
    }
    WriteOutput();
    const float fraction = N > 0.0f ? static_cast<float>(m_nCounter) / N : 1.0f;
    // The count runs on during a sustain, so the fraction is capped at 1 and the position rests at
    // 2.
    m_fPosition = (fraction < 1.0f ? fraction : 1.0f) + static_cast<float>(m_Section);
    m_fPositionScale = 3.0f;
    m_ePreviousState = m_eCurrentState;
}

void CADSREnvelopeGenerator::OnNoteOn(short note, short velocity) {
    CMIDISynth::OnNoteOn(note, velocity);
    const bool mono = m_pVoice->m_bMono;
    const EVoiceTriggerMode trigger = m_pVoice->m_eTriggerMode;
    // In mono, a note-on at the very time of the note-off continues the envelope: the snapshot
    // undoes what OnNoteOff did, as if the key had never been let go.
    if (mono && m_nNoteOnTime > 0 && m_nNoteOnTime == m_nNoteOffTime) {
        m_bCompleted = m_Snapshot.m_bCompleted;
        m_bHold = m_Snapshot.m_bHold;
        m_Section = m_Snapshot.m_Section;
        m_nCounter = m_Snapshot.m_nCounter;
        m_fValue = m_Snapshot.m_fValue;
        m_fAnalogState = m_Snapshot.m_fAnalogState;
        m_fOutput = m_Snapshot.m_fOutput;
        m_fLevelAtNoteOff = m_Snapshot.m_fLevelAtNoteOff;
    }
    // Taken after the snapshot is restored and before a reset clears the value, as StartLevel may
    // attack from it.
    m_fLevelAtNoteOn = m_fValue;
    m_Curve.Forget();
    m_fLastDuration = -1.0f;
    m_fCoefficient1 = 0.0f;
    m_fCoefficient2 = 0.0f;
    SADSREnvelopeGeneratorChunk* c = Chunk();
    m_bOneShot = c != nullptr && c->m_nOneShot != 0;
    m_bTempoSync = c != nullptr && c->m_nTempoSync != 0;
    m_bTriggerMode2 = trigger == EVoiceTriggerMode::kLegato;
    m_fLevelAtNoteOff = -1.0f;
    m_nSustainSection = 2;
    m_nReleaseSection = 2;
    m_nEndSection = kEndSection;
    m_pAnalogModel = c != nullptr ? SelectModel(m_pVoice->m_pServices, c->m_nModel) : nullptr;
    m_bAnalog = m_pAnalogModel != nullptr;
    // A one-shot that has finished under a held legato line is not started again by the next note.
    // The test must come before m_bCompleted is cleared below.
    if (mono && m_bOneShot && trigger == EVoiceTriggerMode::kLegato && m_bCompleted &&
        m_pVoice->m_eGraphStateBeforeNote == eMidiNotePlaying)
        m_bRestart = false;
    m_bCompleted = false;
    // A restart returns to the attack but keeps the level; only a reset also clears the level.
    if (m_bRestart) {
        m_Section = 0;
        m_nCounter = 0;
        m_bHold = false;
    }
    if (m_bReset) {
        m_fValue = 0.0f;
        m_fAnalogState = 0.0f;
        m_fOutput = 0.0f;
    }
    assert(m_Section <= 3 && "m_Section <= 3");
    // The assert is gone when NDEBUG is defined, so the section is also forced into range here.
    if (m_Section > 3 || m_Section < 0) m_Section = 3;
}

void CADSREnvelopeGenerator::OnNoteOff(short velocity) {
    CMIDISynth::OnNoteOff(velocity);
    // Taken before the changes below, so that a note-on at the same time can return to this state.
    m_Snapshot.m_bCompleted = m_bCompleted;
    m_Snapshot.m_bHold = m_bHold;
    m_Snapshot.m_Section = m_Section;
    m_Snapshot.m_nCounter = m_nCounter;
    m_Snapshot.m_fValue = m_fValue;
    m_Snapshot.m_fAnalogState = m_fAnalogState;
    m_Snapshot.m_fOutput = m_fOutput;
    m_Snapshot.m_fLevelAtNoteOff = m_fLevelAtNoteOff;
    if (m_bCompleted) return;
    if (m_bOneShot) {
        // A one-shot envelope runs on through its release whatever the key does.
        if (m_eCurrentState == eMidiNoteEnded) m_eCurrentState = eMidiNotePlaying;
        return;
    }
    // A digital note let go within its first tick of attack skips the release and goes straight to
    // the end section.
    if (!m_bAnalog && m_Section == 0 && m_nCounter <= 1) {
        m_fValue = 0.0f;
        m_fLevelAtNoteOff = 0.0f;
        m_Section = kEndSection;
        m_bCompleted = true;
        return;
    }
    m_eCurrentState = eMidiNoteReleased;
    m_ePreviousState = eMidiNoteReleased;
    m_bHold = false;
    m_Section = 2;
    m_nCounter = 0;
    // The digital release starts its curve from this level. The analog one goes on from m_fValue
    // and m_fAnalogState and needs no kept level.
    if (!m_bAnalog) m_fLevelAtNoteOff = m_fValue;
}

void CADSREnvelopeGenerator::Reset(bool clear) {
    CMIDISynth::Reset(clear);
    if (clear) {
        m_bHold = false;
        m_Section = 0;
        m_nCounter = 0;
    }
}

void CADSREnvelopeGenerator::UpdateFunctionPointers() {
    m_pRenderEntry = m_bAnalog ? static_cast<RenderEntry>(&CADSREnvelopeGenerator::ReSampleAnalog)
                               : static_cast<RenderEntry>(&CADSREnvelopeGenerator::ReSampleDigital);
    // There is no separate adding form: both entries set the modulation output to a new value.
    m_pRenderEntryAdd = m_pRenderEntry;
}
