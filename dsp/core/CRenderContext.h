// What a DSP module reads of the channel it renders for: block geometry, rates, tempo, side chain, positioned filter tables, the waveforms, anti-denormal noise and the seeded random source.
#pragma once

#include <cstdint>

#include "dsp/core/SeedStep.h"

class CWaveTableManager;

// The channel derives from this class and keeps its fields current; a module holds a pointer
// to it and never sees the channel. Every getter a module calls per sample is inline. Tests
// derive from it to fill the fields themselves and hand an effect a context without a channel.
class CRenderContext {
public:
    static constexpr int kDenormalBufferSize = 16384;
    // The part of the noise buffer a cursor walks through.
    static constexpr int kDenormalCursorRange = 1024;
    static constexpr uint32_t kDefaultRandomSeed = 0x4D69726Fu;

    virtual ~CRenderContext() = default;
    CRenderContext(const CRenderContext&) = delete;
    CRenderContext& operator=(const CRenderContext&) = delete;

    // ---- Block geometry and rates ----
    // The most the channel oversamples at a host rate: four times up to 48 kHz, twice above.
    // Buffers that follow the engine rate are sized for it.
    static constexpr int HighestOverSampleFactor(int hostRate) { return hostRate > 48000 ? 2 : 4; }

    // Frames of one tick at the engine rate: sub-block size x oversampling factor.
    int GetBufferSize() const { return m_nSubBlockSize * m_nOverSampleFactor; }
    int GetOverSampleFactor() const { return m_nOverSampleFactor; }
    int GetSubBlockSize() const { return m_nSubBlockSize; }
    int GetSampleRate() const { return m_nSampleRate; }

    // ---- Transport ----

    // Beats per second (not per minute).
    float GetTempoBPM() const { return m_fBeatsPerSecond; }
    int GetRunningCounter() const { return static_cast<int>(m_nRunningCounter); }

    // ---- Side chain and filter support ----

    float* GetSideChainInput(bool right) const { return right ? m_pSideChainRight : m_pSideChainLeft; }
    // Entry 1: the side-chain input; a context with a layer also fills entry 2 (the layer's
    // voice mix) and 3 (the layer output). Entries it has nothing for stay as they are.
    virtual void GetSideChainInputs(float** lefts, float** rights) const;
    void GetDcBlockerCoefficients(float* b, float* a) const {
        *b = m_fDcBlockerB;
        *a = m_fDcBlockerA;
    }
    float* GetTangentTable() const { return m_pTangentTable; }
    float* GetTangentTable2() const { return m_pTangentTable2; }
    float* GetTangentTable3() const { return m_pTangentTable3; }
    float* GetZdfTangentTable() const { return m_pZdfTangentTable; }
    float* GetZdfTangentTable2() const { return m_pZdfTangentTable2; }
    float* GetZdfTangentTableG2() const { return m_pZdfTangentTableG2; }
    float* GetZdfTangentTableG3() const { return m_pZdfTangentTableG3; }
    float* GetZdfTangentTableG4() const { return m_pZdfTangentTableG4; }
    float* GetZdfResonanceScalingTable() const { return m_pZdfResonanceScalingTable; }
    float* GetCombFrequencyTable() const { return m_pCombFrequencyTable; }
    // The start entries of the positioned tables (tangent, ZDF tangent, ZDF resonance scaling).
    int GetTangentTableStart() const { return m_nTangentTableStart; }
    int GetZdfTangentTableStart() const { return m_nZdfTangentTableStart; }
    int GetZdfResonanceScalingTableStart() const { return m_nZdfResonanceScalingTableStart; }
    // log2(factor) x 12 / 108: the filters' pitch offset for the oversampling factor.
    float GetOverSamplePitchOffset() const { return m_fOverSamplePitchOffset; }

    // ---- Waveforms ----

    // The waveform manager the channel plays (its LFO shapes, tables and wavetables); null
    // without one.
    CWaveTableManager* GetWaveTables() const { return m_pWaveTables; }

    // ---- Modulation ----

    // The channel's modulator table, which the effects and the layer's output level read their
    // parameters through; null in a context without a channel, whose sources all read 0.
    float* const* GetModulators() const { return m_pModulators; }

    // ---- Anti-denormal noise and randomness ----

    // Advances the noise cursor by step (to 0 when fewer than step entries remain below 1024,
    // else modulo 1024) and returns the noise from the new cursor on; at least
    // kDenormalBufferSize - 1024 values may be read from it. Every context of the process walks
    // the same noise, filled from a fixed start value, so renders repeat bit for bit.
    const float* AdvanceDenormalNoise(int step) {
        m_nDenormalCursor = StepDenormalCursor(m_nDenormalCursor, step);
        return m_pDenormalRandomBuffer + m_nDenormalCursor;
    }
    // What count calls of AdvanceDenormalNoise(step) in a row do to the cursor.
    void SkipDenormalNoise(int step, int count) {
        for (int i = 0; i < count; ++i) m_nDenormalCursor = StepDenormalCursor(m_nDenormalCursor, step);
    }
    // Where AdvanceDenormalNoise(step) takes a cursor.
    static int StepDenormalCursor(int cursor, int step) {
        cursor += step;
        if (kDenormalCursorRange - cursor < step)
            cursor = 0;
        else
            cursor %= kDenormalCursorRange;
        return cursor < 0 ? 0 : cursor;
    }
    int GetDenormalNoiseCursor() const { return m_nDenormalCursor; }
    static const float* GetDenormalRandomBuffer() { return m_pDenormalRandomBuffer; }

    void SetRandomSeed(uint32_t seed) { m_nRandomSeed = seed; }
    uint32_t GetRandomSeed() const { return m_nRandomSeed; }
    // One step of the generator (x := x * 196314165 + 907633515); the new state.
    uint32_t AdvanceRandomSeed() {
        m_nRandomSeed = NextSeed(m_nRandomSeed);
        return m_nRandomSeed;
    }

protected:
    // Fills the process-wide noise buffer when it is the first context.
    explicit CRenderContext(int sampleRate);

    // kDenormalBufferSize values between 2^-67 and 2^-66; never freed.
    static float* m_pDenormalRandomBuffer;

    int m_nSampleRate;
    int m_nOverSampleFactor = 1;
    int m_nSubBlockSize = 64;

    float m_fBeatsPerSecond = 2.0f;
    uint32_t m_nRunningCounter = 0;

    float* m_pSideChainLeft = nullptr;
    float* m_pSideChainRight = nullptr;

    int m_nDenormalCursor = 0;
    uint32_t m_nRandomSeed = kDefaultRandomSeed;

    float m_fDcBlockerB = 1.0f;
    float m_fDcBlockerA = 1.0f;
    float* m_pTangentTable = nullptr;
    float* m_pTangentTable2 = nullptr;
    float* m_pTangentTable3 = nullptr;
    float* m_pZdfTangentTable = nullptr;
    float* m_pZdfTangentTable2 = nullptr;
    float* m_pZdfTangentTableG2 = nullptr;
    float* m_pZdfTangentTableG3 = nullptr;
    float* m_pZdfTangentTableG4 = nullptr;
    float* m_pZdfResonanceScalingTable = nullptr;
    float* m_pCombFrequencyTable = nullptr;
    int m_nTangentTableStart = 1536;
    int m_nZdfTangentTableStart = 3072;
    int m_nZdfResonanceScalingTableStart = 3456;
    float m_fOverSamplePitchOffset = 0.0f;
    float* const* m_pModulators = nullptr;
    CWaveTableManager* m_pWaveTables = nullptr;
};
