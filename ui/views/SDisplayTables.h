// The engine's tables the display renderers read, handed to the user interface by whoever owns
// the engine, so that the views never reach the DSP code themselves.
#pragma once

// What the oscillator's set-up gives for one setting: the runtime algorithm (0 to 8), three level
// words (16.16: a band-limited level and the morph towards the next) and three weights.
struct SDisplayAlgorithm {
    int runtime = 0;
    int level[3] = {0, 0, 0};
    float weight[3] = {1.0f, 0.0f, 0.0f};
};

// Where the loaded waveforms, wave sequences and noise recordings are read for display. A level
// is a run of interleaved (value, delta) pairs; every accessor answers null (or 0) for what is
// not loaded.
class CDisplayWaveformSource {
public:
    virtual ~CDisplayWaveformSource() = default;
    // Level `level` of waveform `index`, with its number of samples in *length.
    virtual const float* GetLevel(int index, int level, int* length) const = 0;
    // The length member of waveform `index` (the phase unit of the difference algorithm).
    virtual int GetWaveformLength(int /*index*/) const { return 0; }
    // The number of waveforms of wave sequence `index`, and a level of one of them.
    virtual int GetWavesequenceSize(int /*index*/) const { return 0; }
    virtual const float* GetWavesequenceLevel(int /*index*/, int /*waveform*/, int /*level*/, int* /*length*/) const {
        return nullptr;
    }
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
