// Stereo-linked compressor insert effect with a selectable side chain, a knee-smoothed gain table and make-up gain.
#include "dsp/filters_effects/CStereoCompressor.h"

#include <cmath>
#include <cstring>

#include "dsp/core/CRenderContext.h"
#include "dsp/core/CSynthTables.h"
#include "foundation/EffectChunks.h"

// Compresses a stereo block with one gain shared by both channels, taken from an envelope that
// follows the chosen detector signal. Each block reads the modulated settings, rebuilds the gain
// table if its three inputs changed, then steps the envelope and looks up a gain per frame. The
// envelope carries over between blocks until Reset or Rewind zeroes it, while the table survives
// both.
CStereoCompressor::CStereoCompressor(int rate, CRenderContext* context, CMidiLayer* layer, SCompressorChunk* record)
    : CEffect(context, layer, &record->m_nBypass),
      m_pRecord(record),
      m_fGainTable{},
      m_fCurveGains{},
      m_nTableKnee(-1),
      m_nTableThreshold(-1),
      m_nTableRatio(-1),
      m_fEnvelope(0.0f) {
    CEffect::SetSamplingRate(rate);
}

CStereoCompressor::~CStereoCompressor() = default;

void CStereoCompressor::Reset(bool) { m_fEnvelope = 0.0f; }

void CStereoCompressor::Rewind() { m_fEnvelope = 0.0f; }

int CStereoCompressor::SideChainSource(int32_t word) {
    // The choice sits above the low seven bits: a word of 300 gives source 2.
    const int source = word >> 7;
    return source < 0 ? 0 : (source > 3 ? 3 : source);
}

void CStereoCompressor::CalculateTable(int knee, int threshold, int ratio) {
    // The keys start at -1, which no setting in range equals, so the first block builds the table.
    if (knee == m_nTableKnee && threshold == m_nTableThreshold && ratio == m_nTableRatio) return;
    m_nTableKnee = knee;
    m_nTableThreshold = threshold;
    m_nTableRatio = ratio;

    const double t = -20.0 + 20.0 * threshold / CModulateableParameter::kFullScale;
    const double r = 1.0 + 19.0 * ratio / CModulateableParameter::kFullScale;
    double curve[kCurvePoints];
    for (int i = 0; i < kCurvePoints; ++i) {
        const double f = -60.0 + i / 16.0;
        // Above the threshold the excess is divided by the ratio: with t = -20 and r = 4, an input
        // at 0 dB comes out at -15 dB.
        curve[i] = f < t ? f : t + (f - t) / r;
    }
    // Knee: a moving average of 2g + 3 points over every point whose window fits.
    const int g = knee < 0 ? 0 : knee;
    double smoothed[kCurvePoints];
    std::memcpy(smoothed, curve, sizeof(curve));
    // Points too near either end keep their unsmoothed value. A knee of 10 averages 23 points, and
    // a knee of 0 still averages three.
    for (int i = g + 1; i <= kCurvePoints - 3 - g; ++i) {
        double sum = 0.0;
        for (int j = i - g - 1; j <= i + g + 1; ++j) sum += curve[j];
        smoothed[i] = sum / (2 * g + 3);
    }
    for (int i = 0; i < kCurvePoints; ++i) {
        const double f = -60.0 + i / 16.0;
        m_fCurveGains[i] = static_cast<float>(std::pow(10.0, (smoothed[i] - f) / 20.0));
    }
    // Amplitude zero has no finite level in decibels, so its entry is set directly to unity.
    m_fGainTable[0] = 1.0f;
    for (int k = 1; k < kTableSize; ++k) {
        // Turns amplitude k / 256 into a place on the decibel curve: k = 256 is 0 dB, point 960.
        double position = (20.0 * std::log10(k / 256.0) + 60.0) * 16.0;
        if (position < 0.0) position = 0.0;
        if (position > kCurvePoints - 1) position = kCurvePoints - 1;
        int i = static_cast<int>(position);
        // Leaves room for the i + 1 read below.
        if (i > kCurvePoints - 2) i = kCurvePoints - 2;
        const double fraction = position - i;
        m_fGainTable[k] = static_cast<float>(m_fCurveGains[i] + fraction * (m_fCurveGains[i + 1] - m_fCurveGains[i]));
    }
}

// A NaN envelope stays NaN from frame to frame, though the output remains finite for finite input
// and make-up.
bool CStereoCompressor::KeepsNumbers() const { return std::isfinite(m_fEnvelope); }

void CStereoCompressor::ProcessStereo(float* inL, float* inR, float* outL, float* outR, int n) {
    const float* noise = AdvanceNoise(n);
    SCompressorChunk& r = *m_pRecord;
    float* const* mods = GetModulators();

    const float makeUp = ReadTable(r.m_MakeUpGain, CSynthTables::SaturationGainTable);
    const int threshold = r.m_Threshold.GetIntValueClipped(mods);
    const int ratio = r.m_Ratio.GetIntValueClipped(mods);
    const int knee = r.m_Knee.GetIntValueClipped(mods) >> 6;
    CalculateTable(knee, threshold, ratio);

    const float* durations = CSynthTables::EnvelopeDurationTable.Get();
    const double attackFrames = durations != nullptr ? ReadTable(r.m_Attack, durations) * m_nOverSampleFactor : 0.0;
    const double releaseFrames = durations != nullptr ? ReadTable(r.m_Release, durations) * m_nOverSampleFactor : 0.0;
    // exp(-6.9078) is about 0.001, so after that many frames a thousandth of the distance to a
    // steady level remains. Zero frames give a coefficient of 0, and the envelope jumps at once.
    const float ca = attackFrames > 0.0 ? static_cast<float>(std::exp(-6.9078 / attackFrames)) : 0.0f;
    const float cr = releaseFrames > 0.0 ? static_cast<float>(std::exp(-6.9078 / releaseFrames)) : 0.0f;

    float* lefts[4] = {inL, nullptr, nullptr, nullptr};
    float* rights[4] = {inR, nullptr, nullptr, nullptr};
    m_pContext->GetSideChainInputs(lefts, rights);
    const int source = SideChainSource(r.m_nSideChainSource);
    // A source lacking either channel falls back to the effect's own input for both.
    const float* detectorL = lefts[source] != nullptr && rights[source] != nullptr ? lefts[source] : inL;
    const float* detectorR = lefts[source] != nullptr && rights[source] != nullptr ? rights[source] : inR;

    float e = m_fEnvelope;
    for (int k = 0; k < n; ++k) {
        const float m = std::fabs(0.5f * (detectorL[k] + detectorR[k]));
        if (e < m) {
            e = ca * e + (1.0f - ca) * m;
        } else {
            e = cr * e + (1.0f - cr) * m;
        }
        e += noise[k];
        // NaN lands on the table's first entry.
        const float clamped = e > 0.0f ? (e < 3.9960938f ? e : 3.9960938f) : 0.0f;
        // The scale is 256 entries times 1024 steps, so the high bits pick the entry and the low
        // ten the fraction: 128.5 / 256 gives entry 128, halfway. The clamp at 1023 / 256 keeps i
        // + 1 within the table.
        const int u = static_cast<int>(clamped * 262144.0f);
        const int i = u >> 10;
        const float gain = makeUp * (m_fGainTable[i] +
                                     static_cast<float>(u & 1023) / 1024.0f * (m_fGainTable[i + 1] - m_fGainTable[i]));
        outL[k] = inL[k] * gain;
        outR[k] = inR[k] * gain;
    }
    m_fEnvelope = e;
}
