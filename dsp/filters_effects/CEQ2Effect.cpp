// A stereo pair of first-order shelving filters, a low shelf followed by a high shelf, embedded in the reverb.
#include "dsp/filters_effects/CEQ2Effect.h"

#include "dsp/core/CRenderContext.h"
#include "dsp/core/CSynthTables.h"
#include "foundation/EffectChunks.h"

// Works out both shelves' coefficients once per block from the record, then runs the left channel
// and after it the right, carrying one state per filter and channel into the next block.
// ProcessStereo and ProcessStereoAddOutput share this path and differ just in whether the result
// replaces the output or is added to it. The record is held by pointer, so it must outlive the
// effect, and a changed setting takes hold at the next block.
CEQ2Effect::CEQ2Effect(int rate, CRenderContext* context, CMidiLayer* layer, SEQ2EffectChunk* record)
    : CEffect(context, layer, &record->m_nBypass), m_pRecord(record), m_fLowState{}, m_fHighState{} {
    CEffect::SetSamplingRate(rate);
    Reset(true);
}

CEQ2Effect::~CEQ2Effect() = default;

void CEQ2Effect::Reset(bool) {
    m_fLowState[0] = m_fLowState[1] = 0.0f;
    m_fHighState[0] = m_fHighState[1] = 0.0f;
}

void CEQ2Effect::ProcessStereo(float* inL, float* inR, float* outL, float* outR, int n) {
    Process(inL, inR, outL, outR, n, false);
}

void CEQ2Effect::ProcessStereoAddOutput(float* inL, float* inR, float* outL, float* outR, int n) {
    Process(inL, inR, outL, outR, n, true);
}

void CEQ2Effect::Process(float* inL, float* inR, float* outL, float* outR, int n, bool add) {
    // Drawn before the table check, so the noise moves on by n frames on either path.
    const float* noise = AdvanceNoise(n);
    const float* tangent = CSynthTables::TangentTable.Get();
    if (tangent == nullptr) {  // the rate tables are not built yet: pass the input through
        for (int k = 0; k < n; ++k) {
            outL[k] = add ? outL[k] + inL[k] : inL[k];
            outR[k] = add ? outR[k] + inR[k] : inR[k];
        }
        return;
    }

    // Band 0: gain G at 0 Hz, 1 at Nyquist. Band 1: 1 at 0 Hz, G at Nyquist.
    const double tLow = tangent[ReadPitchIndex(m_pRecord->m_Bands[0].m_Frequency)];
    const double gLow = ReadTable(m_pRecord->m_Bands[0].m_Gain, CSynthTables::SaturationGainTable);
    const double tHigh = tangent[ReadPitchIndex(m_pRecord->m_Bands[1].m_Frequency)];
    const double gHigh = ReadTable(m_pRecord->m_Bands[1].m_Gain, CSynthTables::SaturationGainTable);
    const double aLow = 1.0 / (1.0 + tLow);
    const double aHigh = 1.0 / (1.0 + tHigh);
    // With t = 1 and a gain of 2, p is 0 and k is 0.5. A steady input of 1 then gives v = u = 0.5
    // (noise aside) and y1 = 1 + 0.5 + 0.5 = 2, the low shelf's full gain.
    const float pLow = static_cast<float>(aLow * (1.0 - tLow));
    const float kLow = static_cast<float>(aLow * tLow * (gLow - 1.0));
    const float pHigh = static_cast<float>(aHigh * (1.0 - tHigh));
    const float kHigh = static_cast<float>(aHigh * (gHigh - 1.0));

    float* const ins[2] = {inL, inR};
    float* const outs[2] = {outL, outR};
    for (int c = 0; c < 2; ++c) {
        float u = m_fLowState[c];
        float h = m_fHighState[c];
        const float* in = ins[c];
        float* out = outs[c];
        for (int k = 0; k < n; ++k) {
            const float z = noise[k];
            const float x = in[k];
            const float v = kLow * x + pLow * u + z;
            const float y1 = x + v + u;
            u = v;
            const float w = kHigh * y1 + pHigh * h + z;
            // The state is subtracted here where the low shelf adds it: for a steady signal w
            // equals h, so the two cancel and y1 passes unchanged.
            const float y2 = y1 + w - h;
            h = w;
            out[k] = add ? out[k] + y2 : y2;
        }
        m_fLowState[c] = u;
        m_fHighState[c] = h;
    }
}
