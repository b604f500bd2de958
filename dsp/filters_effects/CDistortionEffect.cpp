// Waveshaping distortion insert effect: tone filters, envelope bias, drive, a drawn 512-segment curve, DC blocker and dry/wet mix.
#include "dsp/filters_effects/CDistortionEffect.h"

#include <cmath>
#include <cstring>

#include "dsp/common/StereoCopy.h"
#include "dsp/core/CRenderContext.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/SToneSection.h"
#include "foundation/EffectChunks.h"

CDistortionEffect::CDistortionEffect(int rate, CRenderContext* context, CMidiLayer* layer,
                                     SDistortionEffectChunk* record)
    : CEffect(context, layer, &record->m_nBypass), m_pRecord(record), m_fDcState{} {
    CEffect::SetSamplingRate(rate);
    Reset(true);
}

CDistortionEffect::~CDistortionEffect() = default;

void CDistortionEffect::Reset(bool) {
    std::memset(m_fFilterState, 0, sizeof(m_fFilterState));
    m_fEnvelope = 0.0f;
    m_PreviousWet.Reset();
    m_PreviousDry.Reset();
}

int CDistortionEffect::EnvelopeCoefficientIndex(int32_t word) {
    const int index = static_cast<int16_t>(word & 0xFFFF) >> 7;
    return index < 0 ? 0 : (index > 127 ? 127 : index);
}

void CDistortionEffect::ProcessStereo(float* inL, float* inR, float* outL, float* outR, int n) {
    const float* noise = AdvanceNoise(n);
    const float* tangent = CSynthTables::TangentTable.Get();
    const float* coefficients = CSynthTables::VocoderEnvCoefs.Get();
    if (tangent == nullptr || coefficients == nullptr || n <= 0) {  // rate tables not built yet
        if (n > 0) {
            CopyStereo(inL, inR, outL, outR, n);
        }
        return;
    }
    SDistortionEffectChunk& r = *m_pRecord;
    float* const* mods = GetModulators();

    const float w = r.m_Mix.GetValueClipped(mods);
    const float dry = 1.0f - w;
    const SEQ2Band* bands[4] = {&r.m_PreFilters.m_Bands[0], &r.m_PreFilters.m_Bands[1], &r.m_PostFilters.m_Bands[0],
                                &r.m_PostFilters.m_Bands[1]};
    SToneSection tone[4];
    for (int i = 0; i < 4; ++i) {
        const double t = tangent[ReadPitchIndex(bands[i]->m_Frequency)];
        const double gain = ReadTable(bands[i]->m_Gain, CSynthTables::SaturationGainTable);
        tone[i] = SToneSection::Make(t, gain, bands[i]->m_nType == 0, (i & 1) == 0, i == 1 ? 0.25 : 1.0);
    }
    const float drive = ReadTable(r.m_Drive, CSynthTables::DriveTable);
    const float amount = r.m_EnvelopeAmount.GetValue(mods);
    const float attack = coefficients[EnvelopeCoefficientIndex(r.m_nEnvelopeAttack)];
    const float release = coefficients[EnvelopeCoefficientIndex(r.m_nEnvelopeRelease)];
    float b = 0.0f, c = 0.0f;
    m_pContext->GetDcBlockerCoefficients(&b, &c);
    const float* curve = r.m_DriveCurve.m_fCurveData;

    // Wet and dry start together: when either has no previous block, both jump.
    if (m_PreviousWet.IsFirst() || m_PreviousDry.IsFirst()) {
        m_PreviousWet.SetPrevious(w);
        m_PreviousDry.SetPrevious(dry);
    }
    const float wetStart = m_PreviousWet.Advance(w);
    const float dryStart = m_PreviousDry.Advance(dry);
    const float wetChange = w - wetStart;
    const float dryChange = dry - dryStart;
    const float frames = static_cast<float>(n);

    float e = m_fEnvelope;
    float* const ins[2] = {inL, inR};
    float* const outs[2] = {outL, outR};
    for (int k = 0; k < n; ++k) {
        const float z = noise[k];
        float u[2];
        for (int s = 0; s < 2; ++s) {
            u[s] = tone[1].Run(tone[0].Run(ins[s][k], z, m_fFilterState[0][s]), z, m_fFilterState[1][s]);
        }
        const float envelopeIn = 0.5f * amount * (std::fabs(u[0]) + std::fabs(u[1]));
        if (e < envelopeIn) {
            e = attack * e + (1.0f - attack) * envelopeIn;
        } else {
            e = release * e + (1.0f - release) * envelopeIn;
        }
        // A decayed bias is let go before it turns denormal.
        e = e < 1e-30f ? 0.0f : e;
        const float wetShare = wetStart + static_cast<float>(k) * wetChange / frames;
        const float dryShare = dryStart + static_cast<float>(k) * dryChange / frames;
        for (int s = 0; s < 2; ++s) {
            // The curve spans inputs -1..1 over 2^21 steps; NaN lands on the low end.
            float q = ((u[s] + e) * drive + 1.0f) * 1048576.0f;
            q = q > 0.0f ? (q < 2097151.0f ? q : 2097151.0f) : 0.0f;
            const int qi = static_cast<int>(q);
            const int j = qi >> 12;
            const float f = static_cast<float>(qi & 4095);
            const float y = curve[2 * j] * (4095.0f - f) + curve[2 * j + 1] * f;
            const float v = y + c * m_fDcState[s] + z;
            const float blocked = b * (v - m_fDcState[s]);
            m_fDcState[s] = v;
            const float wet = tone[3].Run(tone[2].Run(blocked, z, m_fFilterState[2][s]), z, m_fFilterState[3][s]);
            outs[s][k] = wet * wetShare + ins[s][k] * dryShare;
        }
    }
    m_fEnvelope = e;
}
