// The engine's tables the display renderers read, handed to the user interface by whoever owns
// the engine, so that the views never reach the DSP code themselves.
#pragma once

// Where the band-limited levels of the loaded waveforms are read for display.
class CDisplayWaveformSource {
public:
    virtual ~CDisplayWaveformSource() = default;
    // Level `level` of waveform `index` as interleaved (value, delta) pairs, with its number of
    // samples in *length; null when the waveform is not loaded.
    virtual const float* GetLevel(int index, int level, int* length) const = 0;
};

struct SDisplayTables {
    const float* SaturationGainTable = nullptr;     // 128 gains (trunc(value x 127))
    const float* FilterQTable = nullptr;            // 128 qualities (trunc(value x 127))
    const float* BitDepthTable2 = nullptr;          // 128 values followed by 128 slopes
    const float* SampleAndHoldTable = nullptr;      // 128 hold lengths
    const float* LinearTable2 = nullptr;            // 256 pairs of linear weights
    const float (*EnvelopeCurves2)[1025] = nullptr; // 17 curves of 1025 points
    const CDisplayWaveformSource* waveforms = nullptr;
};
