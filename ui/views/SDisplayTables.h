// The engine's tables the display renderers read, handed to the user interface by whoever owns
// the engine, so that the views never reach the DSP code themselves.
#pragma once

#include <cstdint>

// What the oscillator's set-up gives for one setting: the runtime algorithm (0 to 8), three level
// words (16.16: a band-limited level and the morph towards the next) and three weights.
struct SDisplayAlgorithm {
    int runtime = 0;
    int level[3] = {0, 0, 0};
    float weight[3] = {1.0f, 0.0f, 0.0f};
};

// One waveform or wave sequence a drawing reads, held by its source from Hold to Release so that
// no load rewrites and no unload frees its levels meanwhile. The fields are the source's own.
struct SDisplayWave {
    int index = -1;
    bool sequence = false;
    const void* resource = nullptr;
    void* owner = nullptr;
    uint32_t generation = 0;
};

// Where the loaded waveforms, wave sequences and noise recordings are read for display. A level
// is a run of interleaved (value, delta) pairs; every accessor answers null (or 0) for what is
// not loaded. The levels are read only through a hold, since the engine's worker loads and frees
// them beside the drawing.
class CDisplayWaveformSource {
public:
    virtual ~CDisplayWaveformSource() = default;
    // Holds waveform `index` (wave sequence `index` with `sequence`) once its load is complete,
    // filling *wave; false, holding nothing, while it is missing, not loaded yet, being loaded or
    // being freed. Each hold is given back by one Release.
    virtual bool Hold(bool /*sequence*/, int /*index*/, SDisplayWave* /*wave*/) const { return false; }
    virtual void Release(const SDisplayWave& /*wave*/) const {}
    // Level `level` of the held waveform (frame -1), or of waveform `frame` of the held sequence,
    // with its number of samples in *length.
    virtual const float* GetLevel(const SDisplayWave& /*wave*/, int /*frame*/, int /*level*/, int* /*length*/) const {
        return nullptr;
    }
    // The length member of the held waveform (the phase unit of the difference algorithm).
    virtual int GetWaveformLength(const SDisplayWave& /*wave*/) const { return 0; }
    // The number of waveforms of the held sequence.
    virtual int GetWavesequenceSize(const SDisplayWave& /*wave*/) const { return 0; }
    // The samples of noise model `index`, with their number in *count.
    virtual const float* GetNoise(int /*index*/, int* /*count*/) const { return nullptr; }
    // The name of noise model (wave type 5), waveform (6) or wavetable (8) `index`; null when
    // there is none. The text lives as long as the source.
    virtual const char* GetName(int /*waveType*/, int /*index*/) const { return nullptr; }
    // The oscillator's algorithm details for a type (-1 for a wavetable), selector and values.
    virtual bool GetAlgorithmDetails(int /*oscillatorType*/, int /*algorithm*/, float /*p1*/, float /*p2*/,
                                     SDisplayAlgorithm* /*out*/) const {
        return false;
    }
};

// A waveform or wave sequence held for one drawing (nothing without a source, or while it is not
// loaded), given back when the drawing ends.
class CHeldDisplayWave {
public:
    CHeldDisplayWave(const CDisplayWaveformSource* source, bool sequence, int index)
        : m_pSource(source), m_bHeld(source != nullptr && source->Hold(sequence, index, &m_Wave)) {}
    ~CHeldDisplayWave() {
        if (m_bHeld) m_pSource->Release(m_Wave);
    }
    CHeldDisplayWave(const CHeldDisplayWave&) = delete;
    CHeldDisplayWave& operator=(const CHeldDisplayWave&) = delete;

    bool IsHeld() const { return m_bHeld; }
    const float* Level(int frame, int level, int* length) const {
        return m_bHeld ? m_pSource->GetLevel(m_Wave, frame, level, length) : nullptr;
    }
    int WaveformLength() const { return m_bHeld ? m_pSource->GetWaveformLength(m_Wave) : 0; }
    int SequenceSize() const { return m_bHeld ? m_pSource->GetWavesequenceSize(m_Wave) : 0; }

private:
    const CDisplayWaveformSource* m_pSource;
    SDisplayWave m_Wave;
    bool m_bHeld;
};

struct SDisplayTables {
    const float* SaturationGainTable = nullptr;      // 128 gains (trunc(value x 127))
    const float* FilterQTable = nullptr;             // 128 qualities (trunc(value x 127))
    const float* BitDepthTable2 = nullptr;           // 128 values followed by 128 slopes
    const float* SampleAndHoldTable = nullptr;       // 128 hold lengths
    const float* LinearTable2 = nullptr;             // 256 pairs of linear weights
    const float (*EnvelopeCurves2)[1025] = nullptr;  // 17 curves of 1025 points
    const float* BitDepthTable = nullptr;            // 128 values followed by 128 slopes
    const float* TangentTable = nullptr;             // 9729 tangents
    const float (*syncWindows)[2049] = nullptr;      // 5 windows
    const float (*phaseWarpTables)[2049] = nullptr;  // 3 tables of 16-bit phases
    const CDisplayWaveformSource* waveforms = nullptr;
};
