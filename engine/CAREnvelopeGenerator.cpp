// The LFO's own four-section envelope: delay, fade-in, hold and release, one value per tick.
#include "engine/CAREnvelopeGenerator.h"

#include "engine/CADSREnvelopeGenerator.h"
#include "foundation/VoiceChunks.h"

// Produces a control value for each tick from a section number, a tick counter and a hold flag.
// OnNoteOn fixes parts of the chunk and chooses where to start, ReSample picks one of three ways
// to fill m_fOutputWords[0], and OnNoteOff jumps to section 2. That section serves twice: Advance
// enters it held, as the sustain, and OnNoteOff clears the hold so that it runs as the release.
// OnNoteOff also keeps a snapshot, from which a mono note-on at the same time takes up the
// envelope again.
CAREnvelopeGenerator::CAREnvelopeGenerator(int rate, CMidiSynthEngine* engine, CMidiChannel* channel, CMidiLayer* layer,
                                           CComplexMidiSynth* owner)
    : CMIDISynth(rate, engine, channel, layer, owner, 0),
      m_Section(0),
      m_nCounter(0),
      m_bHold(false),
      m_bCompleted(false),
      m_fValue(0.0f),
      m_fLevelAtNoteOn(0.0f),
      m_fLevelAtNoteOff(-1.0f),
      m_nEndSection(3),
      m_nReleaseSection(2),
      m_bTriggerMode1(false),
      m_bTriggerMode2(false),
      m_bMono(false),
      m_fOutputWords{0.0f, 0.0f} {
    m_nKind = kKindAREnvelope;
    m_bLowRes = true;
    m_pOutputBuffer = &m_fOutputWords[0];
    m_pOutputBuffer2 = &m_fOutputWords[1];
    UpdateFunctionPointers();
}

CAREnvelopeGenerator::~CAREnvelopeGenerator() = default;

inline SAREnvelopeGeneratorChunk* CAREnvelopeGenerator::Chunk() const {
    return reinterpret_cast<SAREnvelopeGeneratorChunk*>(m_pParameters);
}

void CAREnvelopeGenerator::OnNoteOn(short note, short velocity) {
    SAREnvelopeGeneratorChunk* c = Chunk();
    if (c != nullptr) {
        // The delay aims at level 0. Its slope 8192 falls exactly on curve table 4 (8192 >> 11 is
        // 4, remainder 0), so unmodulated it blends in no second table.
        c->m_Stages[0].m_Level.m_nValue = 0;
        c->m_Stages[0].m_Slope.m_nValue = 8192;
        c->m_Stages[1].m_Level.m_nValue = 16252;
        c->m_Stages[3].m_Level.m_nValue = c->m_Stages[2].m_Level.m_nValue;
        c->m_Stages[3].m_Time.m_nValue = 8192;
        c->m_Stages[3].m_Slope.m_nValue = 8192;
    }
    CMIDISynth::OnNoteOn(note, velocity);
    m_bMono = m_pVoice->m_bMono;
    const EVoiceTriggerMode trigger = m_pVoice->m_eTriggerMode;
    // A mono note that starts at the very time the last one ended undoes that note-off: the
    // section, counter and value return to what they were before the release began.
    if (m_bMono && m_nNoteOnTime > 0 && m_nNoteOnTime == m_nNoteOffTime) {
        m_bHold = m_Snapshot.m_bHold;
        m_bCompleted = m_Snapshot.m_bCompleted;
        m_Section = m_Snapshot.m_Section;
        m_nCounter = m_Snapshot.m_nCounter;
        m_fValue = m_Snapshot.m_fValue;
        m_fLevelAtNoteOff = m_Snapshot.m_fLevelAtNoteOff;
    }
    m_bTriggerMode1 = trigger == EVoiceTriggerMode::kRestart;
    m_bTriggerMode2 = trigger == EVoiceTriggerMode::kLegato;
    // Taken after the restore above, so that a restarting note rises from the restored value.
    m_fLevelAtNoteOn = m_fValue;
    m_Curve.Forget();
    m_bCompleted = false;
    m_nEndSection = 3;
    m_nReleaseSection = 2;
    m_fLevelAtNoteOff = -1.0f;
    if (m_bRestart) {
        m_Section = 0;
        m_nCounter = 0;
        m_bHold = false;
    }
    m_eCurrentState = eMidiNotePlaying;
}

void CAREnvelopeGenerator::OnNoteOff(short velocity) {
    CMIDISynth::OnNoteOff(velocity);
    // Saved before anything below changes, and also when the envelope has completed, since the
    // next mono note-on may ask for it.
    m_Snapshot.m_bHold = m_bHold;
    m_Snapshot.m_bCompleted = m_bCompleted;
    m_Snapshot.m_Section = m_Section;
    m_Snapshot.m_nCounter = m_nCounter;
    m_Snapshot.m_fValue = m_fValue;
    m_Snapshot.m_fLevelAtNoteOff = m_fLevelAtNoteOff;
    if (m_bCompleted) return;
    // No tick has moved the envelope since its start, so it is completed at 0 and the release
    // below starts from 0.
    if (m_Section == 0 && m_nCounter == 0) {
        m_fValue = 0.0f;
        m_bCompleted = true;
    }
    m_eCurrentState = eMidiNoteReleased;
    m_bHold = false;
    m_Section = 2;
    m_nCounter = 0;
    m_fLevelAtNoteOff = m_fValue;
}

void CAREnvelopeGenerator::Reset(bool clear) {
    CMIDISynth::Reset(clear);
    if (clear) {
        // m_fValue is left alone, and the next OnNoteOn still takes it as its level at note-on.
        m_Section = 0;
        m_nCounter = 0;
        m_bHold = false;
    }
}

void CAREnvelopeGenerator::UpdateFunctionPointers() {
    m_pRenderEntry = static_cast<RenderEntry>(&CAREnvelopeGenerator::ReSample);
    m_pRenderEntryAdd = m_pRenderEntry;
}

inline void CAREnvelopeGenerator::Advance() {
    m_nCounter = 0;
    ++m_Section;
    if (m_Section > m_nEndSection) m_Section = m_nEndSection;
    // Section 2 waits here until OnNoteOff; section 3 has nothing after it.
    m_bHold = m_Section == m_nReleaseSection || m_Section == m_nEndSection;
}

int CAREnvelopeGenerator::GetCurrentSectionDuration() {
    SAREnvelopeGeneratorChunk* c = Chunk();
    // With the times of sections 0 and 1 both below 2, one call goes from 0 to 2, where the hold
    // set by Advance ends the loop.
    while (!m_bHold && m_Section < m_nEndSection &&
           c->m_Stages[m_Section].m_Time.GetIntValueClipped(m_pModulators) < 2) {
        Advance();
    }
    const int section = m_Section > 3 ? 3 : m_Section;
    const int32_t v = c->m_Stages[section].m_Time.GetIntValueClipped(m_pModulators);
    return static_cast<int>(
               CADSREnvelopeGenerator::TableDuration(v, m_pVoice->m_nOverSampleFactor, m_fReciprocalTick)) +
           1;
}

inline float CAREnvelopeGenerator::StartLevel() const {
    // Only a kRestart note that interrupts an unfinished envelope starts from the old value;
    // others start from 0.
    if (m_Section == 0) return (m_bTriggerMode1 && m_eStateBeforeNoteOn != eMidiNoteEnded) ? m_fLevelAtNoteOn : 0.0f;
    if (m_Section == m_nReleaseSection && m_eCurrentState == eMidiNoteReleased && m_fLevelAtNoteOff >= 0.0f)
        return m_fLevelAtNoteOff;
    // A section starts at the level of the stage before it: section 1 from stage 0, the sustain
    // from stage 1, the end from stage 2.
    const int stage = m_Section - 1 > 2 ? 2 : m_Section - 1;
    return Chunk()->m_Stages[stage].m_Level.GetValueClipped(m_pModulators);
}

void CAREnvelopeGenerator::ReSample() {
    // The three ways read the chunk without a check of their own, so this one guards them all.
    if (m_pParameters == nullptr) return;
    TakeEnvelopeWay(
        m_Section, m_nEndSection, m_bHold, m_nCounter, [this] { ReSampleEnd(); }, [this] { ReSampleMoving(); },
        [this] { ReSampleRest(); });
}

void CAREnvelopeGenerator::ReSampleEnd() {
    const float S = StartLevel();
    m_fValue = S;
    // A final level other than 0 keeps the envelope alive, holding that level.
    if (S == 0.0f) {
        m_eCurrentState = eMidiNoteEnded;
        m_ePreviousState = eMidiNoteEnded;
        m_bCompleted = true;
    }
    m_fOutputWords[0] = m_fValue;
}

void CAREnvelopeGenerator::ReSampleRest() {
    // A held stage stays at its first tick, where the curve is that of any duration.
    float* const* sources = m_pModulators;
    const SEnvelopeStageModulateable& stage = Chunk()->m_Stages[m_Section];
    const float S = StartLevel();
    const float T = stage.m_Level.GetValueClipped(sources);
    const float value = m_Curve.LookUp(S, T, stage.m_Slope.GetIntValueClipped(sources));
    m_fValue = value;
    m_fOutputWords[0] = value;
}

void CAREnvelopeGenerator::ReSampleMoving() {
    SAREnvelopeGeneratorChunk* c = Chunk();
    // The start level and the section are read before GetCurrentSectionDuration, which may advance
    // m_Section. A tick that skips sections thus still gives the value of the stage it began in,
    // and the new section shows from the next tick.
    const float S = StartLevel();
    const int begin = m_Section;
    const int D = GetCurrentSectionDuration();
    const SEnvelopeStageModulateable& stage = c->m_Stages[begin];
    // The curve moves every tick, so it is read without asking the kept one.
    m_fValue = CADSREnvelopeGenerator::LookUpCurve(S, stage.m_Level.GetValueClipped(m_pModulators), m_nCounter, D,
                                                   stage.m_Slope.GetIntValueClipped(m_pModulators));
    // The duration call may have just entered a hold; the counter then stays 0, which sends the
    // next tick to ReSampleRest.
    if (!m_bHold) {
        ++m_nCounter;
        if (m_nCounter >= D) Advance();
    }
    m_fOutputWords[0] = m_fValue;
}
