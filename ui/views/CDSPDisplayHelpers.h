// The curves the effect, filter, envelope and LFO panels draw: magnitude responses over a
// logarithmic frequency axis, transfer curves and shapes in time, computed from normalised
// parameter values (0 to 1) on the main thread, with the helpers that reduce and map them.
#pragma once

#include <cstdint>

#include "ui/views/SDisplayTables.h"

// The display frequency axis: entry i of count is tan(0.000295293996069111 x
// 1625.4986772154357^(i / count)), a normalised frequency (1 = Nyquist) over 128 semitones.
// A call with the count already computed does nothing; counts outside 1..kMaxDisplayPoints leave
// the axis as it is.
inline constexpr int kMaxDisplayPoints = 4096;
extern float gFrequencyTable[kMaxDisplayPoints];
extern int gFrequencyTableSize;
void InitializeFrequencyTable(int count);
// How many times the axis was computed (it is computed only when its count changes).
int FrequencyTableComputations();

// Named apart from the engine's DSP helpers, which the user interface never links against
// directly. Every renderer that writes one value per point needs `count` values in out; those
// that write (minimum, maximum) pairs need 2 x count. A count outside 1..kMaxDisplayPoints, or a
// renderer whose engine tables were not handed over, writes nothing and answers false.
class CDSPDisplayHelpers {
public:
    // The engine's tables; copied.
    static void SetTables(const SDisplayTables& tables);
    static const SDisplayTables& GetTables();
    // The seed of the LFO's random part; every drawing starts from it, so a redraw is the same.
    static void SetRandomSeed(uint32_t seed);

    // 20 log10(max(m, 1e-5)): never below -100 dB.
    static float MagnitudeToDb(float magnitude);

    static bool RenderEQ2Response(float* out, int count, float lowGain, float lowFrequency, float lowType,
                                  float highGain, float highFrequency, float highType);
    // The values in the order eq1g, eq1f, eq4g, eq4f, eq2g, eq2f, eq2r, eq3g, eq3f, eq3r, eq0t,
    // eq0f, eq0s, eq5t, eq5f, eq5s: the low shelf, the high shelf, two peaks, and the switched
    // high-pass and low-pass cascades with their slopes.
    static bool RenderEQ4Response(float* out, int count, float eq1g, float eq1f, float eq4g, float eq4f, float eq2g,
                                  float eq2f, float eq2r, float eq3g, float eq3f, float eq3r, float eq0t, float eq0f,
                                  float eq0s, float eq5t, float eq5f, float eq5s);
    // stages 0 to 3 stand for 4, 8, 12 and 16 allpass stages.
    static bool RenderPhaserResponse(float* out, int count, int stages, float mix, float feedback, float spread,
                                     float frequency);
    static bool RenderChorusResponse(float* out, int count, float mix, float feedback, float delay);
    // (minimum, maximum) pairs: out holds 2 x count.
    static bool RenderFilterResponse(float* out, int count, float cutoff, float resonance, float gain, int type,
                                     int flag);
    // Output level in dB for count input levels from fromDb to toDb.
    static bool RenderCompressorResponse(float* out, int count, float knee, float threshold, float ratio, float fromDb,
                                         float toDb);
    // One sine period after bit reduction and sample-and-hold.
    static bool RenderLoFiResponse(float* out, int count, float mix, float bits, float hold);

    // Reduces source to `points` (minimum, maximum) pairs (out holds 2 x points); samples past
    // the source count as pad. With mode set the pairs cover consecutive runs of
    // (sourceCount - 1) / points + 1 samples; with smooth each pair is blended 1/4, 1/2, 1/4 with
    // its neighbours.
    static bool FindWaveformPeaks(const float* source, int sourceCount, bool mode, float* out, int points, float pad,
                                  bool smooth);
    // Centred moving average of `width` values in place; count + width must fit the scratch buffer.
    static bool MAFilter(float* values, int count, int width);
    static float EnvelopeFollower(float x, float& state, float attack, float release);

    // (minimum, maximum) pairs of one LFO period; a flat 0 when the waveform is not loaded.
    static bool RenderLFOResponse(float* out, int points, int waveform, bool bipolar, float amount, float randomness,
                                  float steps, float phase);
    // (minimum, maximum) pairs of an attack, decay and release over 1024 points.
    static bool RenderADSREnvelope(float* out, int points, int curveMode, float attack, float attackCurve, float decay,
                                   float decayCurve, float sustain, float release, float releaseCurve);

    // One oscillator period as (minimum, maximum) pairs (out holds 2 x points), by type t
    // (5 noise, 0 to 4 the built-in waveforms, 6 and above waveform w), selector and values;
    // false, with out cleared, when what it reads is not loaded.
    static bool RenderOscWaveform(float* out, int points, float p1, float p2, float dc, int algorithm,
                                  int oscillatorType, int waveform);
    // The same over wave sequence w, morphed between neighbouring waveforms by position.
    static bool RenderOscWavetable(float* out, int points, float position, float p1, float p2, float dc, int algorithm,
                                   int oscillatorType, int waveform);
};
