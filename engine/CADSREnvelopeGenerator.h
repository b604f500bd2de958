// The voice's user-facing attack/decay/release envelope with sustain hold, digital curves or an analog model, tempo sync and drift.
#pragma once

#include <bit>
#include <cstdint>

#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CDriftGenerator.h"
#include "dsp/voice/CMIDISynth.h"
#include "dsp/voice/CModulationSource.h"
#include "foundation/CModulateableParameter.h"
#include "foundation/VoiceChunks.h"

class IVoiceServices;
struct SADSREnvelopeGeneratorChunk;
struct SEnvelopeStageModulateable;
struct SAnalogEnvelopeModel;

// The choice of the way an envelope's tick goes, made apart from the ways, which save what they
// need on their own: the end section holds its level, a stage moves along its curve, or a held
// stage rests at its first tick.
template <class End, class Moving, class Rest>
inline void TakeEnvelopeWay(int32_t section, int32_t endSection, bool hold, int32_t counter, End end, Moving moving,
                            Rest rest) {
    if (section >= endSection)
        end();
    else if (!hold || counter != 0)
        moving();
    else
        rest();
}

// A control-rate module: one value per tick, written to its slot of the modulation-source table.
// Sections: 0 attack, 1 decay, 2 release (the sustain is the hold at its start), 3 end.
class CADSREnvelopeGenerator : public CMIDISynth, public CModulationSource {
public:
    static constexpr int kEndSection = 3;
    static constexpr float kDriftScale = 0.1f;

    CADSREnvelopeGenerator(int rate, CMidiSynthEngine* engine, CMidiChannel* channel, CMidiLayer* layer,
                           CComplexMidiSynth* owner, float* output, int sourceIndex);
    ~CADSREnvelopeGenerator() override;

    void OnNoteOn(short note, short velocity) override;
    void OnNoteOff(short velocity) override;
    bool HasCompletedProcessing() override { return m_bCompleted; }
    void Reset(bool clear) override;
    // The drift starts over too: a unit that starts over drifts as from its first start.
    void PrepareForPlayback() override;
    // The drift starts from seed (its first segment drawn twice over, as the envelope always
    // drew it); the place PrepareForPlayback goes back to.
    void SeedDrift(uint32_t seed);
    void UpdateFunctionPointers() override;
    // The render entries (not virtual: the entry pointer then calls them without a table
    // look-up).
    void ReSampleDigital();
    void ReSampleAnalog();

    // The stage's digital duration in ticks (at least 1).
    int GetDuration(const SEnvelopeStageModulateable& stage, float ticksPerSample);
    float GetOutput();

    // The curve between start and target after counter of duration ticks, shaped by the stage's
    // slope (0..16256) between two of the engine's nine curve tables. Shared with the LFO's
    // attack-release envelope. Inline, as CurveAt: a moving stage reads it every tick.
    static float LookUpCurve(float start, float target, int counter, int duration, int32_t slope) {
        if (duration < 1) duration = 1;
        return CurveAt(static_cast<float>(counter) / static_cast<float>(duration), start, target, slope);
    }
    // The same at the stage's fraction counter / duration, which a moving stage also takes as
    // its position.
    static float CurveAt(float fraction, float start, float target, int32_t slope) {
        int f = static_cast<int>(fraction * 262144.0f);
        if (f < 0) f = 0;
        if (f > 262143) f = 262143;
        const int i = f >> 8;
        const float g = static_cast<float>(f & 255) / 256.0f;
        const int32_t c = CModulateableParameter::ClampToFullScale(slope);
        const int k = c >> 11;
        const float h = static_cast<float>(c & 2047) / 2048.0f;
        const float* A = CSynthTables::EnvelopeCurves[k];
        const float* B = CSynthTables::EnvelopeCurves[k + 1];
        const float a = A[i] + g * (A[i + 1] - A[i]);
        const float b = B[i] + g * (B[i + 1] - B[i]);
        const float va = start + (target - start) * a;
        const float vb = start + (target - start) * b;
        return va + h * (vb - va);
    }

    // The curve of a stage at rest, at its first tick (the fraction 0 of any duration), kept
    // with the levels and the slope it was read for: a stage at rest asks the same ones tick
    // after tick and gets the same value without reading the tables again.
    class CCurve {
    public:
        float LookUp(float start, float target, int32_t slope) {
            const uint32_t s = std::bit_cast<uint32_t>(start);
            const uint32_t t = std::bit_cast<uint32_t>(target);
            if (!m_bKept || s != m_nStart || t != m_nTarget || slope != m_nSlope) {
                m_fValue = CurveAt(0.0f, start, target, slope);
                m_nStart = s;
                m_nTarget = t;
                m_nSlope = slope;
                m_bKept = true;
            }
            return m_fValue;
        }
        void Forget() { m_bKept = false; }

    private:
        bool m_bKept = false;
        uint32_t m_nStart = 0;
        uint32_t m_nTarget = 0;
        int32_t m_nSlope = 0;
        float m_fValue = 0.0f;
    };
    // A stage time's digital duration in ticks: int(factor x ticksPerSample x the duration
    // table at the time value); no lower limit.
    static float TableDuration(int32_t timeValue, int factor, float ticksPerSample);

    // The analog model selected by a model selector: (selector >> 7) - 1, or none when that
    // index is outside the engine's models the services give (a corrupt preset falls back to
    // the digital engine).
    static const SAnalogEnvelopeModel* SelectModel(const IVoiceServices* services, int32_t selector);

    int GetSection() const { return m_Section; }
    int GetCounter() const { return m_nCounter; }
    bool IsHolding() const { return m_bHold; }
    bool IsAnalog() const { return m_bAnalog; }
    // True when its ticks without a note leave nothing that a reader, the channel or the next
    // note sees: it has ended, so that a note starts it from its reset (value, section, counter
    // and the level it starts from); it is digital (the analog model draws the channel's noise
    // every tick); and no drift moves on.
    bool IdlesWithoutTrace() const {
        if (m_eCurrentState != eMidiNoteEnded || m_bAnalog) return false;
        const auto* c = reinterpret_cast<const SADSREnvelopeGeneratorChunk*>(m_pParameters);
        return c == nullptr || (c->m_DriftAmount.GetNumberOfModulations() == 0 && c->m_DriftAmount.m_nValue <= 0);
    }
    float GetCurrentValue() const { return m_fValue; }
    float GetOutputValue() const { return m_fOutput; }
    float GetLevelAtNoteOff() const { return m_fLevelAtNoteOff; }
    const SAnalogEnvelopeModel* GetAnalogModel() const { return m_pAnalogModel; }

private:
    struct SSnapshot {
        bool m_bCompleted = false;
        bool m_bHold = false;
        int32_t m_Section = 0;
        int32_t m_nCounter = 0;
        float m_fValue = 0.0f;
        float m_fAnalogState = 0.0f;
        float m_fOutput = 0.0f;
        float m_fLevelAtNoteOff = -1.0f;
    };

    // Defined in the header so that the tick inlines them from whichever source calls it.
    inline SADSREnvelopeGeneratorChunk* Chunk() const;
    inline float StartLevel() const;
    inline void EnterIdle();
    inline void AdvanceSection();
    // GetOutput's and GetDuration's work, for the tick.
    inline void WriteOutput();
    inline int StageDuration(const SEnvelopeStageModulateable& stage, float ticksPerSample);
    // The tick's three ways: a stage that moves (or that holds after its first tick), a stage
    // at rest at its first tick, and the end section, whose hold of the final level HoldEnd is.
    // Out of line, so that the entry that chooses among them saves no registers.
    [[gnu::noinline]] void ReSampleMoving();
    [[gnu::noinline]] void ReSampleRest();
    [[gnu::noinline]] void ReSampleEnd();
    inline void HoldEnd(float level);

    int32_t m_Section;
    int32_t m_nCounter;
    bool m_bHold;
    bool m_bCompleted;
    float m_fValue;
    float m_fAnalogState;
    float m_fOutput;
    float m_fLevelAtNoteOn;
    float m_fLevelAtNoteOff;
    int32_t m_nSustainSection;
    int32_t m_nReleaseSection;
    int32_t m_nEndSection;
    bool m_bAnalog;
    bool m_bOneShot;
    bool m_bTempoSync;
    bool m_bTriggerMode2;
    const SAnalogEnvelopeModel* m_pAnalogModel;
    float m_fLastDuration;
    float m_fCoefficient1;
    float m_fCoefficient2;
    SSnapshot m_Snapshot;
    CCurve m_Curve;
    // The amount is read every tick, mostly under a routing whose source stays still.
    CModulateableParameter::CKeptValue m_KeptAmount;
    CDriftGenerator m_Drift;
};
