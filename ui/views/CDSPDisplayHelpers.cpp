// The curves the effect, filter, envelope and LFO panels draw: magnitude responses over a
// logarithmic frequency axis, transfer curves and shapes in time, computed from normalised
// parameter values (0 to 1) on the main thread, with the helpers that reduce and map them.
#include "ui/views/CDSPDisplayHelpers.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>

#include "ui/views/CBiquadFilterCoefficients.h"

// Computes display curves from control values and lookup tables that SetTables must supply first.
// The frequency responses build filters or comb terms, evaluate them along the shared logarithmic
// axis and convert the magnitude to decibels. The filter, LFO, envelope and oscillator curves are
// first drawn at a fixed resolution into a shared buffer, then FindWaveformPeaks reduces them to a
// low and a high value per point, so their output needs twice as many floats as points. The axis,
// the buffers and the tables are globals without locking, so calls must not overlap.
float gFrequencyTable[kMaxDisplayPoints];
// The count the axis was last built for; 0 means it has not been built yet. Entries from this
// index on are not part of the current axis.
int gFrequencyTableSize = 0;

namespace {

using Complex = std::complex<float>;

constexpr double kTwoPi = 6.283185307179586;
// A power of two, so that masking with kPhaseWrap - 1 wraps a phase. Steps of 65536 cover one
// period in 2048 samples.
constexpr int kPhaseWrap = 1 << 27;
// An odd count gives 1280 equal intervals with both ends included; a range of 80 dB is then
// sampled every 0.0625 dB.
constexpr int kCompressorPoints = 1281;

// Intermediate curves; every view draws on the main thread, one at a time.
float gDrawBuffer[kMaxDisplayPoints];
// The extra room takes the repeated end values that MAFilter puts around the curve.
float gMABuffer[kMaxDisplayPoints + 2048];

SDisplayTables gTables;
uint32_t gRandomSeed = 1;
int gFrequencyTableComputations = 0;

// The voice filter types as display models: the first stage at the filter's quality and gain,
// an optional second stage of the same mode with its own quality and gain (1, the resonance
// compensation f, or the stronger one of type 6).
struct SFilterDisplay {
    eFilterModes mode;
    int stages;
    bool secondAtUnitQ;
    // Index into the secondGains array of RenderFilterResponse, so it must stay within 0 to 2.
    int secondGain;
};
// Indexed by the filter type, so the order of the rows matters and their number has to match the
// range check in RenderFilterResponse.
constexpr SFilterDisplay kFilterDisplays[13] = {
    {kFilterModeLowPass, 1, false, 0},  {kFilterModeLowPass, 2, true, 1},   {kFilterModeHighPass, 1, false, 0},
    {kFilterModeHighPass, 2, false, 0}, {kFilterModeBandPass, 2, false, 0}, {kFilterModeNotch, 2, false, 0},
    {kFilterModeLowPass, 2, true, 2},   {kFilterModeLowPass, 1, false, 0},  {kFilterModeHighPass, 1, false, 0},
    {kFilterModeBandPass, 1, false, 0}, {kFilterModeNotch, 1, false, 0},    {kFilterModeLowPass, 1, false, 0},
    {kFilterModeHighPass, 1, false, 0},
};

// Guards the fixed-size axis and the divisions by count; renderers call it before they touch
// either.
bool ValidCount(int count) { return count >= 1 && count <= kMaxDisplayPoints; }

// Truncates rather than rounds: 0.5 gives 63, and only a full 1 reaches entry 127.
int Index127(float value) { return static_cast<int>(std::clamp(value, 0.0f, 1.0f) * 127.0f); }

// The axis entry of a normalised frequency control: clamped to 0..126/127 of the axis.
float AxisFrequency(float value, int count) {
    // Keeping below 1 means the product with count stays on the axis; the minimum on the next line
    // covers rounding.
    const float v = std::clamp(value, 0.0f, 126.0f / 127.0f);
    return gFrequencyTable[std::min(static_cast<int>(v * count), count - 1)];
}

// A band that adds (gain - 1) times a filter to the dry signal: a shelf or a peak.
Complex Boost(const CBiquadFilterCoefficients& f, float x) { return 1.0f + f.getComplexResponseAt(x); }

// A value table with slopes (128 values, then 128 slopes) at a 14-bit position, clamped at its ends.
float SlopedLookup(const float* table, float value) {
    // 16256 is 127 x 128, so the upper bits select the entry and the lower seven the distance to
    // the next one. A value of 0.5 gives 8128, which is entry 63 plus 64 slope steps. At 1 the
    // remainder is 0 and the last slope adds nothing.
    const int v = static_cast<int>(std::clamp(value, 0.0f, 1.0f) * 16256.0f);
    return table[v >> 7] + table[128 + (v >> 7)] * static_cast<float>(v & 127);
}

// A plain table of 128 values at a 14-bit position, interpolated and clamped at its ends.
float PlainLookup(const float* table, float value) {
    const int v = static_cast<int>(std::clamp(value, 0.0f, 1.0f) * 16256.0f);
    const int i = v >> 7;
    // Entry 127 has no successor; there the remainder is 0, and the clamp just keeps the read
    // inside the table.
    const float next = table[std::min(i + 1, 127)];
    return table[i] + (next - table[i]) * static_cast<float>(v & 127) / 128.0f;
}

}  // namespace

void InitializeFrequencyTable(int count) {
    // The axis is rebuilt only when the count changes. Renderers share it at different counts, so
    // each one has to call this before reading an entry.
    if (!ValidCount(count) || count == gFrequencyTableSize) return;
    for (int i = 0; i < count; ++i) {
        // Equal steps of i multiply the tangent's argument by equal factors. Entries start near
        // 0.000295, pass 0.0119 halfway and stay below about 0.52, well clear of the pole at 1 in
        // the filter calculation.
        gFrequencyTable[i] = static_cast<float>(
            std::tan(0.000295293996069111 * std::pow(1625.4986772154357, static_cast<double>(i) / count)));
    }
    gFrequencyTableSize = count;
    // Counts real rebuilds only; calls that return early leave it alone.
    ++gFrequencyTableComputations;
}

int FrequencyTableComputations() { return gFrequencyTableComputations; }

// The struct is copied, but the tables it points to are not, so they must stay alive for as long
// as curves are drawn.
void CDSPDisplayHelpers::SetTables(const SDisplayTables& tables) { gTables = tables; }

const SDisplayTables& CDSPDisplayHelpers::GetTables() { return gTables; }

// RenderLFOResponse starts a fresh generator from this seed on each call, so repeated draws show
// the same random steps instead of flickering.
void CDSPDisplayHelpers::SetRandomSeed(uint32_t seed) { gRandomSeed = seed; }

// The floor of 1e-5 limits the result to -100 dB and keeps a complete cancellation from reaching
// the logarithm as 0. A magnitude of 0.5 gives about -6 dB.
float CDSPDisplayHelpers::MagnitudeToDb(float magnitude) { return 20.0f * std::log10(std::max(magnitude, 1e-5f)); }

bool CDSPDisplayHelpers::RenderEQ2Response(float* out, int count, float lowGain, float lowFrequency, float lowType,
                                           float highGain, float highFrequency, float highType) {
    // On failure the output is left as it was. On success this renderer writes one value per
    // point, not a pair.
    if (out == nullptr || !ValidCount(count) || gTables.SaturationGainTable == nullptr) return false;
    InitializeFrequencyTable(count);
    const float gl = gTables.SaturationGainTable[Index127(lowGain)];
    const float gh = gTables.SaturationGainTable[Index127(highGain)];
    const float fl = AxisFrequency(lowFrequency, count), fh = AxisFrequency(highFrequency, count);
    // A type above 0 turns the shelf into a cut: the low band becomes a high-pass and the high
    // band a low-pass, both at unit gain, and the band's gain control no longer matters.
    const bool lowCut = lowType > 0.0f, highCut = highType > 0.0f;
    // For a shelf the filter carries only the difference to the dry signal. A table gain of 2
    // gives a low-pass of gain 1, so Boost yields 2 (+6 dB) far below the corner and 1 (0 dB) far
    // above it.
    const CBiquadFilterCoefficients low(lowCut ? kFilterModeHighPass : kFilterModeLowPass, fl,
                                        lowCut ? 1.0f : gl - 1.0f);
    const CBiquadFilterCoefficients high(highCut ? kFilterModeLowPass : kFilterModeHighPass, fh,
                                         highCut ? 1.0f : gh - 1.0f);
    for (int i = 0; i < count; ++i) {
        const float x = gFrequencyTable[i];
        const Complex l = lowCut ? low.getComplexResponseAt(x) : Boost(low, x);
        const Complex h = highCut ? high.getComplexResponseAt(x) : Boost(high, x);
        // The bands are in series, so their complex responses multiply before the magnitude is
        // taken.
        out[i] = MagnitudeToDb(std::abs(l * h));
    }
    return true;
}

bool CDSPDisplayHelpers::RenderEQ4Response(float* out, int count, float eq1g, float eq1f, float eq4g, float eq4f,
                                           float eq2g, float eq2f, float eq2r, float eq3g, float eq3f, float eq3r,
                                           float eq0t, float eq0f, float eq0s, float eq5t, float eq5f, float eq5s) {
    if (out == nullptr || !ValidCount(count) || gTables.SaturationGainTable == nullptr ||
        gTables.FilterQTable == nullptr)
        return false;
    InitializeFrequencyTable(count);
    const float* gains = gTables.SaturationGainTable;
    const float shelfQ = 0.7071f;
    const CBiquadFilterCoefficients lowShelf(kFilterModeLowPass, AxisFrequency(eq1f, count), shelfQ,
                                             gains[Index127(eq1g)] - 1.0f);
    const CBiquadFilterCoefficients highShelf(kFilterModeHighPass, AxisFrequency(eq4f, count), shelfQ,
                                              gains[Index127(eq4g)] - 1.0f);
    // A band-pass scaled by gain - 1 peaks at exactly that value at its centre, so adding the dry
    // signal gives the table gain there and 1 far away. A gain of 1 makes the band flat.
    const CBiquadFilterCoefficients peak1(kFilterModeBandPass, AxisFrequency(eq2f, count),
                                          gTables.FilterQTable[Index127(eq2r)], gains[Index127(eq2g)] - 1.0f);
    const CBiquadFilterCoefficients peak2(kFilterModeBandPass, AxisFrequency(eq3f, count),
                                          gTables.FilterQTable[Index127(eq3r)], gains[Index127(eq3g)] - 1.0f);
    // The slope value picks 1 to 4 sections (12 to 48 dB per octave).
    auto sections = [](float slope) { return 1 + std::min(static_cast<int>(std::clamp(slope, 0.0f, 1.0f) * 4.0f), 3); };
    // Four is the largest count the slope can select: 0.5 gives 3 sections, and 1 would give 5
    // without the limit.
    CBiquadFilterCoefficients highPass[4], lowPass[4];
    // With 0 sections the generator writes nothing and the loops below skip the cascade, so a band
    // that is off costs no evaluation.
    const int hpSections = eq0t > 0.0f ? sections(eq0s) : 0;
    const int lpSections = eq5t > 0.0f ? sections(eq5s) : 0;
    CBiquadFilterCoefficients::GenerateButterworthHPCoefficients(hpSections, AxisFrequency(eq0f, count), highPass);
    CBiquadFilterCoefficients::GenerateButterworthLPCoefficients(lpSections, AxisFrequency(eq5f, count), lowPass);
    for (int i = 0; i < count; ++i) {
        const float x = gFrequencyTable[i];
        Complex h = Boost(lowShelf, x) * Boost(highShelf, x) * Boost(peak1, x) * Boost(peak2, x);
        for (int s = 0; s < hpSections; ++s) h *= highPass[s].getComplexResponseAt(x);
        for (int s = 0; s < lpSections; ++s) h *= lowPass[s].getComplexResponseAt(x);
        out[i] = MagnitudeToDb(std::abs(h));
    }
    return true;
}

bool CDSPDisplayHelpers::RenderPhaserResponse(float* out, int count, int stages, float mix, float feedback,
                                              float spread, float frequency) {
    if (out == nullptr || !ValidCount(count) || stages < 0 || stages > 3) return false;
    InitializeFrequencyTable(count);
    // Stage settings 0 to 3 mean 4, 8, 12 or 16 all-passes; the array holds the largest case.
    const int n = 4 * (stages + 1);
    CBiquadFilterCoefficients allpass[16];
    for (int s = 0; s < n; ++s) {
        // The all-passes are spaced evenly along the logarithmic axis. With 100 points, frequency
        // 0.5 and spread 0.1 they sit at 50, 60, 70 and so on; those past the end collect at point
        // 99.
        const int point = std::clamp(static_cast<int>(count * frequency + s * count * spread), 0, count - 1);
        allpass[s] = CBiquadFilterCoefficients(kFilterModeAllpass, gFrequencyTable[point], 1.0f);
    }
    // Feedback 0.5 means none, 0 gives 0.98 and 1 gives -0.98. Since the all-pass chain has
    // magnitude 1, the denominator below stays at least 0.02 away from 0 for controls within 0 to
    // 1.
    const float fb = (feedback - 0.5f) * -1.96f;
    for (int i = 0; i < count; ++i) {
        const float x = gFrequencyTable[i];
        Complex a = 1.0f;
        for (int s = 0; s < n; ++s) a *= allpass[s].getComplexResponseAt(x);
        const Complex h = a / (1.0f - fb * a);
        // Notches appear where the chain inverts the phase: without feedback and at mix 0.5, a =
        // -1 cancels the dry half entirely.
        out[i] = MagnitudeToDb(std::abs((1.0f - mix) + mix * h));
    }
    return true;
}

bool CDSPDisplayHelpers::RenderChorusResponse(float* out, int count, float mix, float feedback, float delay) {
    if (out == nullptr || !ValidCount(count)) return false;
    InitializeFrequencyTable(count);
    // Maps feedback 0 to 1 onto 0.99 to -0.99, with no feedback at 0.5; staying short of 1 keeps
    // the comb's denominator away from 0.
    const float e = (feedback - 0.5f) * -1.98f;
    for (int i = 0; i < count; ++i) {
        // The phase lag of a pure delay grows linearly with frequency, so on the logarithmic axis
        // the teeth of the comb crowd together towards the right.
        const float theta = delay * 4410.0f * gFrequencyTable[i];
        const Complex z(std::cos(theta), -std::sin(theta));
        const Complex h = z / (1.0f + e * z);
        out[i] = MagnitudeToDb(std::abs((1.0f - mix) + mix * h));
    }
    return true;
}

bool CDSPDisplayHelpers::RenderFilterResponse(float* out, int count, float cutoff, float resonance, float gain,
                                              int type, int flag) {
    if (out == nullptr || !ValidCount(count) || type < 0 || type > 12 || gTables.FilterQTable == nullptr) return false;
    constexpr int kAxis = 1024;
    // The curve is always evaluated at 1024 points, whatever the display asks for, so that a
    // narrow resonance peak is not missed between points. This also replaces an axis another
    // renderer has built.
    InitializeFrequencyTable(kAxis);
    const float fc = gFrequencyTable[static_cast<int>(std::clamp(cutoff, 0.0f, 1.0f) * 1023.0f)];
    const float r = std::clamp(resonance, 0.0f, 1.0f);
    const float q = gTables.FilterQTable[Index127(r)];
    // A gain control of 0.5 is unity.
    const float g = 2.0f * gain;
    const bool flat = (flag & 1) != 0;
    // Compensation lowers the level as resonance rises: 0.2 halves it and 1 leaves a sixth. Bit 0
    // of flag switches this off, along with the stronger variant below.
    const float f = flat ? 1.0f : 1.0f / (1.0f + 5.0f * r);
    const SFilterDisplay& model = kFilterDisplays[type];
    const float secondGains[3] = {1.0f, f, flat ? 1.0f : 1.0f / (1.0f + 17.0f * r)};
    // Only type 0 compensates in its single stage; types 1 and 6 carry the compensation in their
    // second stage instead.
    const CBiquadFilterCoefficients first(model.mode, fc, q, type == 0 ? g * f : g);
    const CBiquadFilterCoefficients second(model.mode, fc, model.secondAtUnitQ ? 1.0f : q,
                                           secondGains[model.secondGain]);
    const bool twoStages = model.stages == 2;
    for (int i = 0; i < kAxis; ++i) {
        const float x = gFrequencyTable[i];
        Complex h = first.getComplexResponseAt(x);
        if (twoStages) h *= second.getComplexResponseAt(x);
        gDrawBuffer[i] = MagnitudeToDb(std::abs(h));
    }
    // Writes 2 x count floats; the smoothing softens the steps left by the reduction.
    return FindWaveformPeaks(gDrawBuffer, kAxis, false, out, count, -60.0f, true);
}

bool CDSPDisplayHelpers::RenderCompressorResponse(float* out, int count, float knee, float threshold, float ratio,
                                                  float fromDb, float toDb) {
    if (out == nullptr || !ValidCount(count)) return false;
    // The threshold control covers -20 to 0 dB and the ratio control 1 to 20.
    const float t = 20.0f * threshold - 20.0f;
    const float r = 1.0f + 19.0f * ratio;
    const float step = (toDb - fromDb) / (kCompressorPoints - 1);
    for (int k = 0; k < kCompressorPoints; ++k) {
        const float level = fromDb + step * k;
        // A hard knee at first: with t = -10 and r = 4, an input of -2 dB comes out at -10 + 8 / 4
        // = -8 dB.
        gDrawBuffer[k] = level < t ? level : t + (level - t) / r;
    }
    // The soft knee comes from averaging the hard curve; straight parts hardly change and the
    // corner is rounded. The width runs from 3 to 511 points and is always odd, so the window is
    // centred and the corner does not shift.
    const int width = ((static_cast<int>(std::clamp(knee, 0.0f, 1.0f) * 16256.0f) >> 6) * 2) + 3;
    MAFilter(gDrawBuffer, kCompressorPoints, width);
    // Positions have 12 fractional bits. With 100 points delta is 52428, and point 50 falls at
    // index 639 with a fraction of 0.99. Dividing by count rather than count - 1 keeps the last
    // index below 1280, so reading k + 1 stays inside the curve.
    const int64_t delta = static_cast<int64_t>(kCompressorPoints - 1) * 4096 / count;
    for (int i = 0; i < count; ++i) {
        const int64_t position = delta * i;
        const int k = static_cast<int>(position >> 12);
        const float fraction = static_cast<float>(position & 4095) / 4096.0f;
        out[i] = gDrawBuffer[k] + fraction * (gDrawBuffer[k + 1] - gDrawBuffer[k]);
    }
    return true;
}

bool CDSPDisplayHelpers::RenderLoFiResponse(float* out, int count, float mix, float bits, float hold) {
    if (out == nullptr || !ValidCount(count) || gTables.BitDepthTable2 == nullptr ||
        gTables.SampleAndHoldTable == nullptr)
        return false;
    const float levels = SlopedLookup(gTables.BitDepthTable2, bits);
    const float length = PlainLookup(gTables.SampleAndHoldTable, hold);
    float held = 0.0f, counter = 0.0f;
    for (int i = 0; i < count; ++i) {
        const float s = static_cast<float>(std::sin(kTwoPi * i / count));
        // Quantises towards zero: with 4 levels, a held 0.7 becomes trunc(2.8) / 4 = 0.5.
        out[i] = (1.0f - mix) * s + mix * std::trunc(levels * held) / levels;
        counter += 1.0f;
        if (counter >= length) {
            held = s;
            // Subtracting the length instead of resetting keeps the fractional part, so a length
            // of 2.5 alternates between holds of 3 and 2 points.
            counter -= length;
        }
    }
    return true;
}

bool CDSPDisplayHelpers::FindWaveformPeaks(const float* source, int sourceCount, bool mode, float* out, int points,
                                           float pad, bool smooth) {
    if (source == nullptr || out == nullptr || sourceCount < 0 || points < 1) return false;
    // Without mode, the runs follow the fractional ratio and spread over the whole source. With
    // mode, all runs have the same rounded-up length, and the excess at the end reads pad: 2048
    // samples on 300 points make runs of 7, and pairs from 293 on hold only pad.
    const double d = static_cast<double>(sourceCount) / points;
    const int run = (sourceCount - 1) / points + 1;
    for (int j = 0; j < points; ++j) {
        int begin = mode ? j * run : static_cast<int>(j * d);
        int end = mode ? begin + run : static_cast<int>((j + 1) * d);
        // More points than samples: each pair still takes the sample it falls on.
        end = std::max(end, begin + 1);
        // Starting values for the search; samples must lie within -1000 to 1000 for both to be
        // replaced.
        float lo = 1000.0f, hi = -1000.0f;
        for (int k = begin; k < end; ++k) {
            const float v = k < sourceCount ? source[k] : pad;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        out[2 * j] = lo;
        out[2 * j + 1] = hi;
    }
    if (smooth) {
        // Smoothing works in place with weights 1/4, 1/2, 1/4, so the unsmoothed left neighbour
        // has to be kept aside before it is overwritten. The ends count themselves as the missing
        // neighbour: highs 0, 1, 0 become 0.25, 0.5, 0.25.
        float previousLo = out[0], previousHi = out[1];
        for (int j = 0; j < points; ++j) {
            const int next = std::min(j + 1, points - 1);
            const float lo = out[2 * j], hi = out[2 * j + 1];
            out[2 * j] = 0.25f * previousLo + 0.5f * lo + 0.25f * out[2 * next];
            out[2 * j + 1] = 0.25f * previousHi + 0.5f * hi + 0.25f * out[2 * next + 1];
            previousLo = lo;
            previousHi = hi;
        }
    }
    return true;
}

bool CDSPDisplayHelpers::MAFilter(float* values, int count, int width) {
    if (values == nullptr || count < 1 || width < 1) return false;
    const int before = width < 3 ? 0 : (width - 1) / 2;
    // One more than on the left, because the running sum already takes in the next value after the
    // last result. Width 3 pads 1 before and 2 after.
    const int after = (width - 1) / 2 + 1;
    if (static_cast<int64_t>(before) + count + after > static_cast<int64_t>(std::size(gMABuffer))) return false;
    // Repeating the end values keeps a level curve level at its edges; padding with zeros would
    // pull it down.
    std::fill(gMABuffer, gMABuffer + before, values[0]);
    std::memcpy(gMABuffer + before, values, sizeof(float) * static_cast<size_t>(count));
    std::fill(gMABuffer + before + count, gMABuffer + before + count + after, values[count - 1]);
    // The running sum makes the cost independent of the width, and double precision limits the
    // drift from repeated adding and subtracting. The values 0, 0, 3 at width 3 become 0, 1, 2.
    double sum = 0.0;
    for (int k = 0; k < width; ++k) sum += gMABuffer[k];
    for (int i = 0; i < count; ++i) {
        values[i] = static_cast<float>(sum / width);
        sum += gMABuffer[i + width] - gMABuffer[i];
    }
    return true;
}

float CDSPDisplayHelpers::EnvelopeFollower(float x, float& state, float attack, float release) {
    const float a = std::fabs(x);
    const float e = state;
    // The coefficient is the share of the old distance that remains: from state 0 with input 1, an
    // attack of 0.9 moves to 0.1. A coefficient of 0 follows at once and 1 never moves. The caller
    // keeps state between calls.
    state = (a > e ? attack : release) * (e - a) + a;
    return state;
}

bool CDSPDisplayHelpers::RenderLFOResponse(float* out, int points, int waveform, bool bipolar, float amount,
                                           float randomness, float steps, float phase) {
    if (out == nullptr || !ValidCount(points)) return false;
    constexpr int kSamples = 2048;
    int length = 0;
    const CHeldDisplayWave wave(gTables.waveforms, false, waveform);
    const float* level = wave.Level(-1, 0, &length);
    if (level == nullptr || length < 1 || gTables.LinearTable2 == nullptr) {
        // Missing tables draw a flat line rather than leave old contents, although the call still
        // reports failure.
        std::fill(out, out + 2 * points, 0.0f);
        return false;
    }
    std::minstd_rand random(gRandomSeed);
    // A phase of 1 is a whole period and the mask brings it back to 0.
    int phi = static_cast<int>(std::clamp(phase, 0.0f, 1.0f) * kPhaseWrap) & (kPhaseWrap - 1);
    // Each value is held for 1 to 1024 of the 2048 samples.
    const int hold = static_cast<int>(std::clamp(steps, 0.0f, 1.0f) * 1023.0f) + 1;
    int counter = 0;
    float held = 0.0f;
    for (int i = 0; i < kSamples; ++i) {
        // The phase reduced to 16 bits times the length is a position with 16 fractional bits:
        // half a period in a level of 256 samples gives index 128.
        const int64_t position = static_cast<int64_t>(length) * (phi >> 11);
        const int k = static_cast<int>(position >> 16) % length;
        const float* weights = gTables.LinearTable2 + 2 * ((position >> 8) & 255);
        const float w = weights[0] * level[2 * k] + weights[1] * level[2 * ((k + 1) % length)];
        // Drawn for every sample, even when the value is being held, so the number that belongs to
        // a sample does not depend on the steps setting. The range is -1 to 1 with both ends
        // included.
        const float r = static_cast<float>(static_cast<int>(random() % 32769) - 16384) / 16384.0f;
        if (counter == 0) {
            // The unipolar form shifts the wave and the noise up and halves them: at amount 1
            // without randomness, -1 to 1 becomes 0 to 1.
            held = bipolar ? amount * w + randomness * r : 0.5f * amount * (w + 1.0f) + 0.5f * randomness * (r + 1.0f);
        }
        counter = (counter + 1) % hold;
        gDrawBuffer[i] = held;
        phi = (phi + 65536) & (kPhaseWrap - 1);
    }
    return FindWaveformPeaks(gDrawBuffer, kSamples, false, out, points, 0.0f, false);
}

bool CDSPDisplayHelpers::RenderADSREnvelope(float* out, int points, int curveMode, float attack, float attackCurve,
                                            float decay, float decayCurve, float sustain, float release,
                                            float releaseCurve) {
    if (out == nullptr || !ValidCount(points) || gTables.EnvelopeCurves2 == nullptr) return false;
    constexpr int kLength = 1024;
    // Adding 1 gives each segment a share of 1 to 128, so the total cannot be 0 and even the
    // shortest segment gets at least 3 of the 1024 samples, which the division by length relies
    // on.
    const int units[3] = {Index127(attack) + 1, Index127(decay) + 1, Index127(release) + 1};
    const int total = units[0] + units[1] + units[2];
    const float s = std::clamp(sustain, 0.0f, 1.0f);
    const float from[3] = {0.0f, 1.0f, s}, to[3] = {1.0f, s, 0.0f};
    const float curves[3] = {attackCurve, decayCurve, releaseCurve};
    int start = 0, elapsed = 0;
    for (int segment = 0; segment < 3; ++segment) {
        elapsed += units[segment];
        // Ends are computed from the running total, not from rounded lengths, so the last one is
        // exactly 1024 and no gap remains. Shares of 1, 1 and 128 end at 7, 15 and 1024.
        const int end = kLength * elapsed / total;
        const int length = end - start;
        // Curve modes from 1 up confine the control to shapes between 0.2 and 0.45.
        const float c = std::clamp(curveMode < 1 ? curves[segment] : 0.2f + 0.25f * curves[segment], 0.0f, 1.0f);
        const int shape = static_cast<int>(c * 4095.0f);
        const float* lower = gTables.EnvelopeCurves2[shape >> 8];
        // The row index reaches 15, so the table needs 17 rows for this read.
        const float* upper = gTables.EnvelopeCurves2[(shape >> 8) + 1];
        const float between = static_cast<float>(shape & 255) / 256.0f;
        for (int k = 0; k < length; ++k) {
            // 262144 is 1024 x 256: the upper part is an index up to 1023 and the lower 8 bits the
            // fraction. Reading p + 1 needs 1025 values per row.
            const int64_t along = static_cast<int64_t>(k) * 262144 / length;
            const int p = static_cast<int>(along >> 8);
            const float f = static_cast<float>(along & 255) / 256.0f;
            const float a = lower[p] + f * (lower[p + 1] - lower[p]);
            const float b = upper[p] + f * (upper[p + 1] - upper[p]);
            const float curve = a + between * (b - a);
            gDrawBuffer[start + k] = from[segment] + (to[segment] - from[segment]) * curve;
        }
        start = end;
    }
    return FindWaveformPeaks(gDrawBuffer, kLength, false, out, points, 0.0f, true);
}

namespace {

constexpr int kPeriodSamples = 2048;

// One waveform's band-limited levels, from a waveform of the list or from one place of a sequence,
// held for the drawing.
struct SLevelSource {
    const CHeldDisplayWave* wave;
    int element;  // -1: a waveform of the list

    const float* Level(int level, int* length) const { return wave->Level(element, level, length); }
};

// The read of level word `word` at phase `phi` (one period is 2^27), or at a 16.16 position of
// the level when `position` is not negative.
float ReadLevel(const SLevelSource& s, int word, int phi, int64_t position = -1) {
    int length = 0;
    // The upper 16 bits of a word choose the level and the lower 16 the morph: 0x28000 means level
    // 2 with morph 0.5.
    const float* level = s.Level(word >> 16, &length);
    if (level == nullptr || length < 1) return 0.0f;
    const float morph = static_cast<float>(word & 65535) / 65536.0f;
    const int64_t p = position >= 0 ? position : static_cast<int64_t>(length) * ((phi & (kPhaseWrap - 1)) >> 11);
    const int k = static_cast<int>((p >> 16) % length);
    const int next = (k + 1) % length;
    const float* weights = gTables.LinearTable2 + 2 * ((p >> 8) & 255);
    // Samples are stored in pairs, a value and the amount that full morph adds to it. Both
    // neighbours are morphed first and then interpolated by the weight pair.
    return weights[0] * (level[2 * k] + morph * level[2 * k + 1]) +
           weights[1] * (level[2 * next] + morph * level[2 * next + 1]);
}

// The 16.16 position of a 16-bit phase in a level of the word's length.
int64_t LevelPosition(const SLevelSource& s, int word, double phase16) {
    int length = 0;
    s.Level(word >> 16, &length);
    // The phase stays a double here, so a fractional warped phase still counts in the
    // interpolation, which a phase in whole 16-bit steps would lose.
    return static_cast<int64_t>(length * phase16);
}

// Sample i of one period by the runtime algorithm; reads go through `read`, which may blend two
// waveforms of a sequence.
template <typename Read>
float AlgorithmSample(const SDisplayAlgorithm& d, int selector, float p2, int waveformLength, bool shiftByPeriod, int i,
                      Read read) {
    const int phi = i * 65536;
    switch (d.runtime) {
        // The sum may pass one period; ReadLevel masks it. A third argument of -1 tells the reader
        // to use the integer phase.
        case 0: return read(d.level[0], phi + static_cast<int>(p2 * kPhaseWrap), -1.0);
        case 1:
        case 2: return d.weight[0] * read(d.level[0], phi, -1.0) + d.weight[1] * read(d.level[1], phi, -1.0);
        case 3:
            return d.weight[0] * read(d.level[0], phi, -1.0) + d.weight[1] * read(d.level[1], phi, -1.0) +
                   d.weight[2] * read(d.level[2], phi, -1.0);
        case 4: {
            // The second form scales the shift by the waveform's length: at 2048 samples p2 spans
            // a whole period, at 256 only an eighth.
            const int shift = shiftByPeriod ? static_cast<int>(p2 * kPhaseWrap)
                                            : static_cast<int>(static_cast<double>(waveformLength) * 65536.0 * p2);
            // Subtracting a shifted copy turns a saw into a pulse whose width follows the shift;
            // with no shift the result is silence.
            return read(d.level[0], phi, -1.0) - read(d.level[0], phi + shift, -1.0);
        }
        case 5: {
            const int window = selector >= 9 && selector <= 11 ? selector - 9 : 0;
            // The inner wave runs 1 to 16 times faster and restarts through the modulo, while the
            // window is read at the original rate; p2 = 0.25 doubles the speed.
            const double faster = std::pow(2.0, 4.0 * p2) * phi / 2048.0;
            const int phase16 = static_cast<int>(static_cast<int64_t>(faster) % 65536);
            return gTables.syncWindows[window][i] * read(d.level[0], phase16 << 11, -1.0);
        }
        case 6: {
            const double faster = std::pow(2.0, 6.0 * p2) * phi;
            // The faster wave plays once and then rests at phase 0. At p2 = 0.5 it is 8 times
            // faster and fills the first 256 of 2048 samples.
            return read(d.level[0], faster < kPhaseWrap ? static_cast<int>(faster) : 0, -1.0);
        }
        case 7: {
            double omega = selector == 7 ? p2 + 1.0 : (selector == 6 ? 1.0 - p2 : 2.0 * p2);
            // Staying below 2 keeps table + 1 within the three warp tables. An omega of 0.5 reads
            // halfway between tables 0 and 1.
            omega = std::clamp(omega, 0.0, 1.999999);
            const int table = static_cast<int>(omega);
            const float* t0 = gTables.phaseWarpTables[table];
            const float* t1 = gTables.phaseWarpTables[table + 1];
            const double phase16 = t0[i] + (omega - table) * (t1[i] - t0[i]);
            return read(d.level[0], 0, phase16);
        }
        case 8: {
            const float q = SlopedLookup(gTables.BitDepthTable, p2);
            // The quantising is applied to whatever read returns, so for a sequence it follows the
            // blend of the two waveforms.
            return std::trunc(q * read(d.level[0], phi, -1.0)) / q;
        }
        default: return 0.0f;
    }
}

bool OscillatorTablesPresent() {
    return gTables.waveforms != nullptr && gTables.LinearTable2 != nullptr && gTables.syncWindows != nullptr &&
           gTables.phaseWarpTables != nullptr && gTables.BitDepthTable != nullptr;
}

bool Cleared(float* out, int points) {
    // Clears both halves of each pair, so points must have been validated already; the return
    // value lets callers clear and fail in one statement.
    std::fill(out, out + 2 * points, 0.0f);
    return false;
}

// The noise recording through the selector's one- or two-pole shelf and pass filters; the last
// 2048 of its first 4096 samples stay in the draw buffer.
bool RenderNoise(int algorithm, int noise, float p1, float p2) {
    int count = 0;
    const float* source = gTables.waveforms->GetNoise(noise, &count);
    // The tangent table is tested here because OscillatorTablesPresent does not cover it.
    if (source == nullptr || count < 2 * kPeriodSamples || gTables.TangentTable == nullptr) return false;
    auto tangent = [](float p) {
        return gTables.TangentTable[1536 + static_cast<int>(std::clamp(p, 0.0f, 1.0f) * 8192.0f)];
    };
    const float k1 = tangent(p1);
    // One pole with state s: l x (s1 + s) is its low-pass output and g x (s1 - s) its high-pass
    // output, and the cases below combine these two.
    const float g = 1.0f / (1.0f + k1), l = g * k1, f = g * (1.0f - k1);
    // The shelf gain runs from 0.1 at p2 = 0 through 1 at 0.5 to 10 at 1. The cases with a second
    // pole use p2 as its frequency instead.
    const float gain = static_cast<float>(std::pow(10.0, 2.0 * (p2 - 0.5)));
    const float k2 = tangent(p2);
    const float g2 = 1.0f / (1.0f + k2), f2 = g2 * (1.0f - k2);
    float s = 0.0f, u = 0.0f;
    for (int n = 0; n < 2 * kPeriodSamples; ++n) {
        const float x = source[n];
        const float s1 = f * s + x;
        float y;
        switch (algorithm) {
            case 1: y = g * (s1 - s); break;
            case 2: y = x + l * (gain - 1.0f) * (s1 + s); break;
            case 3: y = x + g * (gain - 1.0f) * (s1 - s); break;
            case 4: {
                // Low-pass at p1 feeding a high-pass at p2; case 5 instead runs both on the input
                // and adds them.
                const float u1 = f2 * u + l * (s1 + s);
                y = g2 * (u1 - u);
                u = u1;
                break;
            }
            case 5: {
                const float u1 = f2 * u + x;
                y = g2 * (u1 - u) + l * (s1 + s);
                u = u1;
                break;
            }
            default: y = l * (s1 + s); break;
        }
        s = s1;
        // The second 2048 samples overwrite the first, which only serve to let the filter states
        // settle from 0.
        gDrawBuffer[n & (kPeriodSamples - 1)] = y;
    }
    return true;
}

}  // namespace

bool CDSPDisplayHelpers::RenderOscWaveform(float* out, int points, float p1, float p2, float dc, int algorithm,
                                           int oscillatorType, int waveform) {
    if (out == nullptr || !ValidCount(points)) return false;
    if (!OscillatorTablesPresent()) return Cleared(out, points);
    if (oscillatorType == 5) {
        if (!RenderNoise(algorithm, waveform, p1, p2)) return Cleared(out, points);
    } else {
        // Types 0 to 4 have fixed entries in the waveform list, with 3 and 4 sharing one; other
        // types use the waveform argument.
        static constexpr int kBuiltIn[5] = {0, 1, 2, 3, 3};
        const int index = oscillatorType >= 0 && oscillatorType < 5 ? kBuiltIn[oscillatorType] : waveform;
        int length = 0;
        SDisplayAlgorithm d;
        const CHeldDisplayWave wave(gTables.waveforms, false, index);
        if (wave.Level(-1, 0, &length) == nullptr ||
            !gTables.waveforms->GetAlgorithmDetails(oscillatorType, algorithm, p1, p2, &d))
            return Cleared(out, points);
        const SLevelSource s{&wave, -1};
        auto read = [&](int word, int phi, double phase16) {
            return ReadLevel(s, word, phi, phase16 >= 0.0 ? LevelPosition(s, word, phase16) : -1);
        };
        const int waveformLength = wave.WaveformLength();
        for (int i = 0; i < kPeriodSamples; ++i) {
            gDrawBuffer[i] = AlgorithmSample(d, algorithm, p2, waveformLength, false, i, read);
        }
    }
    // The offset is added after the algorithm, so it is neither quantised nor windowed.
    for (int i = 0; i < kPeriodSamples; ++i) gDrawBuffer[i] += dc;
    return FindWaveformPeaks(gDrawBuffer, kPeriodSamples, true, out, points, 0.0f, false);
}

bool CDSPDisplayHelpers::RenderOscWavetable(float* out, int points, float position, float p1, float p2, float dc,
                                            int algorithm, int /*oscillatorType*/, int waveform) {
    if (out == nullptr || !ValidCount(points)) return false;
    if (!OscillatorTablesPresent()) return Cleared(out, points);
    const CHeldDisplayWave wave(gTables.waveforms, true, waveform);
    const int size = wave.SequenceSize();
    SDisplayAlgorithm d;
    if (size < 1 || !gTables.waveforms->GetAlgorithmDetails(-1, algorithm, p1, p2, &d)) return Cleared(out, points);
    // A sequence of one waveform has no neighbour to morph to: both reads take it.
    const int pos = std::max(0, static_cast<int>((size - 2) * 16384.0f * std::clamp(position, 0.0f, 1.0f)));
    // With 5 waveforms and position 0.5, pos is 24576: element 1 blended half and half with
    // element 2.
    const int e = std::min(pos >> 14, size - 1);
    const int e1 = std::min(e + 1, size - 1);
    const float f = static_cast<float>(pos & 16383) / 16384.0f;
    const SLevelSource a{&wave, e}, b{&wave, e1};
    auto read = [&](int word, int phi, double phase16) {
        // Each neighbour resolves the phase against its own level length, so the two waveforms
        // need not be equally long.
        const float ra = ReadLevel(a, word, phi, phase16 >= 0.0 ? LevelPosition(a, word, phase16) : -1);
        const float rb = ReadLevel(b, word, phi, phase16 >= 0.0 ? LevelPosition(b, word, phase16) : -1);
        return (1.0f - f) * ra + f * rb;
    };
    for (int i = 0; i < kPeriodSamples; ++i) {
        // The shift is taken as a fraction of the period here, so no single waveform length is
        // needed and 0 is passed.
        gDrawBuffer[i] = AlgorithmSample(d, algorithm, p2, 0, true, i, read) + dc;
    }
    return FindWaveformPeaks(gDrawBuffer, kPeriodSamples, true, out, points, 0.0f, false);
}
