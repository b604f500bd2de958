// The LFO's own four-section envelope: delay, fade-in, hold and release, one value per tick.
#pragma once

#include <cstdint>

#include "dsp/voice/CMIDISynth.h"
#include "engine/CADSREnvelopeGenerator.h"

struct SAREnvelopeGeneratorChunk;

class CAREnvelopeGenerator : public CMIDISynth {
public:
    CAREnvelopeGenerator(int rate, CMidiSynthEngine* engine, CMidiChannel* channel, CMidiLayer* layer,
                         CComplexMidiSynth* owner);
    ~CAREnvelopeGenerator() override;

    void OnNoteOn(short note, short velocity) override;
    void OnNoteOff(short velocity) override;
    void Reset(bool clear) override;
    void UpdateFunctionPointers() override;
    // The render entry (not virtual: the entry pointer then calls it without a table look-up).
    void ReSample();
    // ReSampleSynth for the LFO that owns the envelope and ticks it: its entry is always
    // ReSample, which this calls without the entry pointer.
    void Tick() {
        const int tick = m_pVoice->m_nTickLength;
        if (tick != m_nTickLength && tick > 0) {
            m_nTickLength = tick;
            m_fReciprocalTick = 1.0f / static_cast<float>(tick);
        }
        ReSample();
    }

    // Skips sections whose time value is below 2 and returns the current section's length in
    // ticks.
    int GetCurrentSectionDuration();

    float GetValue() const { return m_fValue; }
    int GetSection() const { return m_Section; }
    int GetCounter() const { return m_nCounter; }
    bool IsHolding() const { return m_bHold; }
    bool IsCompleted() const { return m_bCompleted; }

private:
    struct SSnapshot {
        bool m_bHold = false;
        bool m_bCompleted = false;
        int32_t m_Section = 0;
        int32_t m_nCounter = 0;
        float m_fValue = 0.0f;
        float m_fLevelAtNoteOff = -1.0f;
    };

    // Defined in the header so that the tick inlines them from whichever source calls it.
    inline SAREnvelopeGeneratorChunk* Chunk() const;
    inline void Advance();
    inline float StartLevel() const;
    // The tick's three ways: a stage that moves (or that holds after its first tick), a stage
    // at rest at its first tick, and the end section.
    // Out of line, so that the entry that chooses among them saves no registers.
    [[gnu::noinline]] void ReSampleMoving();
    [[gnu::noinline]] void ReSampleRest();
    [[gnu::noinline]] void ReSampleEnd();

    int32_t m_Section;
    int32_t m_nCounter;
    bool m_bHold;
    bool m_bCompleted;
    float m_fValue;
    float m_fLevelAtNoteOn;
    float m_fLevelAtNoteOff;
    int32_t m_nEndSection;
    int32_t m_nReleaseSection;
    bool m_bTriggerMode1;
    bool m_bTriggerMode2;
    bool m_bMono;
    SSnapshot m_Snapshot;
    CADSREnvelopeGenerator::CCurve m_Curve;
    float m_fOutputWords[2];
};
