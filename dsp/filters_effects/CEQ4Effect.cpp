// Four-band equaliser insert effect: optional steep high-pass and low-pass, a low shelf, two peaks and a high shelf with gliding coefficients.
#include "dsp/filters_effects/CEQ4Effect.h"

#include <cstring>

#include "dsp/common/StereoCopy.h"
#include "dsp/core/CRenderContext.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CButterworthCascade.h"
#include "foundation/EffectChunks.h"

// Turns the record into ten band coefficients once per block, then filters the block in two
// stages: the optional steep cascades over the whole block first, then the four bands frame by
// frame. The first stage hands its result on through bandL and bandR, which point at the input,
// the scratch buffers or the reused input, depending on which cascades are on. Coefficients and
// cutoffs glide from the previous block's values, so each processed block must leave its own
// behind for the next; Reset breaks that chain. The two scratch channels are halves of one
// allocation.
CEQ4Effect::CEQ4Effect(int rate, CRenderContext* context, CMidiLayer* layer, SEQ4EffectChunk* record)
    : CEffect(context, layer, &record->m_nBypass), m_pRecord(record) {
    m_pScratchL = m_Scratch.Allocate(2 * kMaxBlockSize);
    m_pScratchR = m_pScratchL + kMaxBlockSize;
    std::memset(m_fPrevious, 0, sizeof(m_fPrevious));
    CEffect::SetSamplingRate(rate);
    Reset(true);
}

CEQ4Effect::~CEQ4Effect() = default;

int CEQ4Effect::SectionCount(int32_t word) {
    // Each 128 of the word adds a section: 0 gives 1, 128 gives 2, 384 gives 4. Negative words
    // shift to a negative number and are raised to 1.
    const int sections = (word >> 7) + 1;
    return sections < 1 ? 1
                        : (sections > CButterworthCascade::kMaxSections ? CButterworthCascade::kMaxSections : sections);
}

void CEQ4Effect::Reset(bool) {
    // m_fPrevious need not be cleared here: with this flag set, the next processed block
    // overwrites it with its own target coefficients before using it.
    m_bRestart = true;
    m_PreviousLowPassCutoff.Reset();
    m_PreviousHighPassCutoff.Reset();
    std::memset(m_fLowShelf, 0, sizeof(m_fLowShelf));
    std::memset(m_fPeak1, 0, sizeof(m_fPeak1));
    std::memset(m_fPeak2, 0, sizeof(m_fPeak2));
    std::memset(m_fHighShelf, 0, sizeof(m_fHighShelf));
    std::memset(m_dHighPass, 0, sizeof(m_dHighPass));
    std::memset(m_fLowPass, 0, sizeof(m_fLowPass));
}

void CEQ4Effect::ProcessStereo(float* inL, float* inR, float* outL, float* outR, int n) {
    if (n <= 0) return;
    // Each scratch half holds kMaxBlockSize frames, and the cascades write n frames into them.
    if (n > kMaxBlockSize) n = kMaxBlockSize;
    // The bands read this pointer in the last loop, after the cascades have made their own
    // AdvanceNoise calls, so it has to stay valid across them. A block makes one call with no
    // cascade on, two with one and three with both.
    const float* noise = AdvanceNoise(n);
    float* tangent = m_pContext->GetTangentTable();
    if (tangent == nullptr) {  // the rate tables are not built yet: pass the input through
        CopyStereo(inL, inR, outL, outR, n);
        return;
    }
    SEQ4EffectChunk& r = *m_pRecord;
    const float* gains = CSynthTables::SaturationGainTable;
    const float* qualities = CSynthTables::FilterQ2Table.Get();
    auto squaredGain = [&](const CModulateableParameter& p) {
        const double g = ReadTable(p, gains);
        // The table's gain counts twice: an entry of 2 makes a band gain of 4.
        return g * g;
    };

    // Band coefficients.
    float next[kCoefficients];
    {
        const double t = tangent[ReadChannelPitchIndex(r.m_LowShelfFrequency)];
        const double a = 1.0 / (1.0 + t);
        next[0] = static_cast<float>(a * (1.0 - t));
        // With t = 1 and a squared gain of 4, p is 0 and k is 0.5 * 3 = 1.5. A steady input of 1
        // then settles at v = 1 and leaves the shelf as 1 + 1.5 * (1 + 1) = 4.
        next[1] = static_cast<float>(a * t * (squaredGain(r.m_LowShelfGain) - 1.0));
    }
    {
        const double t = tangent[ReadChannelPitchIndex(r.m_HighShelfFrequency)];
        const double a = 1.0 / (1.0 + t);
        next[2] = static_cast<float>(a * (1.0 - t));
        next[3] = static_cast<float>(a * (squaredGain(r.m_HighShelfGain) - 1.0));
    }
    const CModulateableParameter* peaks[2][3] = {{&r.m_Peak1Frequency, &r.m_Peak1Gain, &r.m_Peak1Quality},
                                                 {&r.m_Peak2Frequency, &r.m_Peak2Gain, &r.m_Peak2Quality}};
    for (int b = 0; b < 2; ++b) {
        const double t = tangent[ReadChannelPitchIndex(*peaks[b][0])];
        const double g = squaredGain(*peaks[b][1]);
        // Scaling the quality by g below 1 makes a cut the exact inverse of the boost by 1/g at
        // the same frequency and quality, so the two cancel. Without it a cut would be narrower
        // than its matching boost.
        const double q = ReadTable128(*peaks[b][2], qualities, false) * (g < 1.0 ? g : 1.0);
        // With t = 1, quality 1 and g = 4, inverse is 1/3, a1 is 0, a2 is -1/3 and k is 1. The
        // gain at the centre is 1 + 2k / (1 + a2) = 1 + 2 / (2/3) = 4, which is g; at 0 Hz and at
        // Nyquist it stays 1.
        const double inverse = 1.0 / (q * (1.0 + t * t) + t);
        next[4 + 3 * b] = static_cast<float>(2.0 * q * (1.0 - t * t) * inverse);
        next[5 + 3 * b] = static_cast<float>((t - q * (1.0 + t * t)) * inverse);
        next[6 + 3 * b] = static_cast<float>(inverse * (g - 1.0) * t);
    }
    if (m_bRestart) {
        // Makes every change below zero, so the first block after a Reset runs at its target
        // coefficients from its first frame.
        std::memcpy(m_fPrevious, next, sizeof(next));
        m_bRestart = false;
    }
    float change[kCoefficients];
    for (int i = 0; i < kCoefficients; ++i) change[i] = next[i] - m_fPrevious[i];

    // The steep filters.
    const bool lowPassOn = r.m_nLowPassOn != 0;
    const bool highPassOn = r.m_nHighPassOn != 0;
    const float lowPassCutoff = ReadTable(r.m_LowPassCutoff, CSynthTables::FilterFrequencyTable.Get());
    const float highPassCutoff = ReadTable(r.m_HighPassCutoff, CSynthTables::FilterFrequencyTable.Get());
    // Both ramps advance even while their filter is off, so they keep up with the parameters and
    // do not hold a cutoff from the time the filter last ran.
    const float lowPassFrom = m_PreviousLowPassCutoff.Advance(lowPassCutoff);
    const float highPassFrom = m_PreviousHighPassCutoff.Advance(highPassCutoff);
    const float* bandL = inL;
    const float* bandR = inR;
    if (highPassOn) {
        float* hpNoise = const_cast<float*>(AdvanceNoise(n));
        CButterworthCascade::BiquadFilterHP(inL, inR, m_pScratchL, m_pScratchR, hpNoise, n,
                                            SectionCount(r.m_nHighPassSlope), highPassFrom, highPassCutoff, tangent,
                                            m_dHighPass[0], m_dHighPass[1], m_dHighPass[2], m_dHighPass[3],
                                            m_dHighPass[4], m_dHighPass[5]);
        bandL = m_pScratchL;
        bandR = m_pScratchR;
        if (lowPassOn) {
            float* lpNoise = const_cast<float*>(AdvanceNoise(n));
            // The high-passed signal now sits in the scratch buffers, so they are the source here,
            // and the input buffers, no longer needed, take the result. Both cascades thus write
            // to buffers other than the ones they read.
            CButterworthCascade::BiquadFilterLP(m_pScratchL, m_pScratchR, inL, inR, lpNoise, n,
                                                SectionCount(r.m_nLowPassSlope), lowPassFrom, lowPassCutoff, tangent,
                                                m_fLowPass[0], m_fLowPass[1], m_fLowPass[2], m_fLowPass[3],
                                                m_fLowPass[4], m_fLowPass[5]);
            bandL = inL;
            bandR = inR;
        }
    } else if (lowPassOn) {
        float* lpNoise = const_cast<float*>(AdvanceNoise(n));
        CButterworthCascade::BiquadFilterLP(
            inL, inR, m_pScratchL, m_pScratchR, lpNoise, n, SectionCount(r.m_nLowPassSlope), lowPassFrom, lowPassCutoff,
            tangent, m_fLowPass[0], m_fLowPass[1], m_fLowPass[2], m_fLowPass[3], m_fLowPass[4], m_fLowPass[5]);
        bandL = m_pScratchL;
        bandR = m_pScratchR;
    }

    // The four bands, their coefficients gliding from the previous block's.
    const float frames = static_cast<float>(n);
    const float* ins[2] = {bandL, bandR};
    float* outs[2] = {outL, outR};
    for (int k = 0; k < n; ++k) {
        float c[kCoefficients];
        const float position = static_cast<float>(k);
        // Frame 0 uses exactly the previous coefficients and the last frame stops one step short
        // of the new ones. From 0 to 1 over 4 frames the values are 0, 0.25, 0.5 and 0.75; the
        // next block opens at 1.
        for (int i = 0; i < kCoefficients; ++i) c[i] = m_fPrevious[i] + position * change[i] / frames;
        const float z = noise[k];
        for (int s = 0; s < 2; ++s) {
            float x = ins[s][k];
            {
                const float v = x + c[0] * m_fLowShelf[s] + z;
                x = x + c[1] * (m_fLowShelf[s] + v);
                m_fLowShelf[s] = v;
            }
            {
                float* st = m_fPeak1[s];
                const float v = x + c[4] * st[0] + c[5] * st[1] + z;
                // st[1] is still the value of two frames ago here; shifting the states before this
                // line would change the filter.
                x = x + c[6] * (v - st[1]);
                st[1] = st[0];
                st[0] = v;
            }
            {
                float* st = m_fPeak2[s];
                const float v = x + c[7] * st[0] + c[8] * st[1] + z;
                x = x + c[9] * (v - st[1]);
                st[1] = st[0];
                st[0] = v;
            }
            {
                const float v = x + c[2] * m_fHighShelf[s] + z;
                x = x + c[3] * (v - m_fHighShelf[s]);
                m_fHighShelf[s] = v;
            }
            outs[s][k] = x;
        }
    }
    // Stores the targets themselves, not the last interpolated values, so the glide joins up at
    // the block edge and rounding does not build up from block to block.
    std::memcpy(m_fPrevious, next, sizeof(next));
}
