// Waveshaping distortion insert effect: tone filters, envelope bias, drive, a drawn 512-segment curve, DC blocker and dry/wet mix.
#include "dsp/filters_effects/CDistortionEffect.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dsp/common/SimdForms.h"
#include "dsp/common/StereoCopy.h"
#include "dsp/core/CRenderContext.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/DistortionFrames.h"
#include "foundation/EffectChunks.h"

// Shapes a stereo block through a curve whose input is biased by an envelope common to both sides.
// Process gathers the block's settings from the record and rate tables into one SDistortionFrames,
// then hands it to a scalar loop or one of two lane forms, which continue from the same filter, DC
// and envelope state. Per frame the path is two tone filters, envelope, drive and curve, DC
// blocker, two more tone filters and the mix with the dry input. The constructor resets that state
// before the first block.
CDistortionEffect::CDistortionEffect(int rate, CRenderContext* context, CMidiLayer* layer,
                                     SDistortionEffectChunk* record)
    : CEffect(context, layer, &record->m_nBypass), m_pRecord(record), m_fDcState{} {
    CEffect::SetSamplingRate(rate);
    Reset(true);
}

CDistortionEffect::~CDistortionEffect() = default;

// Zeroes the running state of both sides, DC blocker included. The two mix ramps are reset
// together because Process treats them as a pair.
void CDistortionEffect::Reset(bool) {
    std::memset(m_fFilterState, 0, sizeof(m_fFilterState));
    std::memset(m_fDcState, 0, sizeof(m_fDcState));
    m_fEnvelope = 0.0f;
    m_PreviousWet.Reset();
    m_PreviousDry.Reset();
}

bool CDistortionEffect::KeepsNumbers() const { return std::isfinite(m_fEnvelope); }

int CDistortionEffect::EnvelopeCoefficientIndex(int32_t word) {
    // The clamp catches both ends of the signed range: 6400 gives 50, 16384 would give 128 and is
    // held at 127, and 0x8000 reads as -32768 and gives 0.
    const int index = static_cast<int16_t>(word & 0xFFFF) >> 7;
    return index < 0 ? 0 : (index > 127 ? 127 : index);
}

namespace {

// The frame-by-frame form, one side after the other.
float RunFramesScalar(const SDistortionFrames& d, float* const* ins, float* const* outs, int n, float (&filters)[4][2],
                      float (&dcState)[2], float e) {
    const SToneSection* tone = d.tone;
    for (int k = 0; k < n; ++k) {
        const float z = d.noise[k];
        float u[2];
        // Both sides pass the first two filters before anything else, since the envelope needs
        // both results and must be up to date before either side is shaped.
        for (int s = 0; s < 2; ++s) {
            u[s] = tone[1].Run(tone[0].Run(ins[s][k], z, filters[0][s]), z, filters[1][s]);
        }
        // The follower's input is the mean level of the two sides times the amount: 0.4 and -0.2
        // with an amount of 1 give 0.3.
        e = distortionframes::FollowEnvelope(d, e, 0.5f * d.amount * (std::fabs(u[0]) + std::fabs(u[1])));
        // Frame 0 has exactly the starting share and the last frame stops one step short of the
        // target. From 0.2 with a change of 0.4 over 64 frames, frame 32 has 0.4.
        const float wetShare = d.wetStart + static_cast<float>(k) * d.wetChange / d.frames;
        const float dryShare = d.dryStart + static_cast<float>(k) * d.dryChange / d.frames;
        for (int s = 0; s < 2; ++s) {
            // The curve spans inputs -1..1 over 2^21 steps; NaN lands on the low end.
            float q = ((u[s] + e) * d.drive + 1.0f) * 1048576.0f;
            // The upper limit keeps the segment index at 511, the last one, since 2097151 >> 12 is
            // 511.
            q = q > 0.0f ? (q < 2097151.0f ? q : 2097151.0f) : 0.0f;
            const int qi = static_cast<int>(q);
            const int j = qi >> 12;
            const float f = static_cast<float>(qi & 4095);
            // Each segment has its own two end values, so neighbours need not meet. The weights
            // add up to 4095, not 1, so y is 4095 times the blended entry. A driven input of 0
            // gives q = 1048576, the very start of segment 256.
            const float y = d.curve[2 * j] * (4095.0f - f) + d.curve[2 * j + 1] * f;
            const float v = y + d.c * dcState[s] + z;
            const float blocked = d.b * (v - dcState[s]);
            // The state is replaced only after the difference has used the previous value.
            dcState[s] = v;
            const float wet = tone[3].Run(tone[2].Run(blocked, z, filters[2][s]), z, filters[3][s]);
            // The dry part is the input before any filter. It is read in the same statement that
            // overwrites the frame, so a side may be processed in place.
            outs[s][k] = wet * wetShare + ins[s][k] * dryShare;
        }
    }
    return e;
}

}  // namespace

void CDistortionEffect::ProcessStereo(float* inL, float* inR, float* outL, float* outR, int n) {
    Process(inL, inR, outL, outR, n, true);
}

void CDistortionEffect::ProcessStereoReference(float* inL, float* inR, float* outL, float* outR, int n) {
    Process(inL, inR, outL, outR, n, false);
}

void CDistortionEffect::Process(float* inL, float* inR, float* outL, float* outR, int n, bool lanes) {
    // The noise advances ahead of the early return, so a block that is merely copied still moves
    // it on.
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

    SDistortionFrames d;
    d.noise = noise;
    const float w = r.m_Mix.GetValueClipped(mods);
    const float dry = 1.0f - w;
    // This order must match the first index of m_fFilterState. Only the second entry gets the
    // factor 0.25 below.
    const SEQ2Band* bands[4] = {&r.m_PreFilters.m_Bands[0], &r.m_PreFilters.m_Bands[1], &r.m_PostFilters.m_Bands[0],
                                &r.m_PostFilters.m_Bands[1]};
    for (int i = 0; i < 4; ++i) {
        const double t = tangent[ReadPitchIndex(bands[i]->m_Frequency)];
        const double gain = ReadTable(bands[i]->m_Gain, CSynthTables::SaturationGainTable);
        d.tone[i] = SToneSection::Make(t, gain, bands[i]->m_nType == 0, (i & 1) == 0, i == 1 ? 0.25 : 1.0);
    }
    d.drive = ReadTable(r.m_Drive, CSynthTables::DriveTable);
    d.amount = r.m_EnvelopeAmount.GetValue(mods);
    d.attack = coefficients[EnvelopeCoefficientIndex(r.m_nEnvelopeAttack)];
    d.release = coefficients[EnvelopeCoefficientIndex(r.m_nEnvelopeRelease)];
    d.attackRest = 1.0f - d.attack;
    d.releaseRest = 1.0f - d.release;
    d.b = 0.0f;
    d.c = 0.0f;
    m_pContext->GetDcBlockerCoefficients(&d.b, &d.c);
    d.curve = r.m_DriveCurve.m_fCurveData;

    // Wet and dry start together: when either has no previous block, both jump.
    if (m_PreviousWet.IsFirst() || m_PreviousDry.IsFirst()) {
        m_PreviousWet.SetPrevious(w);
        m_PreviousDry.SetPrevious(dry);
    }
    // The starting shares are fetched before the changes, which are measured from them: a start of
    // 0.5 and a target of 0.8 give a change of 0.3.
    d.wetStart = m_PreviousWet.Advance(w);
    d.dryStart = m_PreviousDry.Advance(dry);
    d.wetChange = w - d.wetStart;
    d.dryChange = dry - d.dryStart;
    d.frames = static_cast<float>(n);

    float* const ins[2] = {inL, inR};
    float* const outs[2] = {outL, outR};
    // Each form updates the filter and DC arrays in place but takes the envelope by value, so its
    // result has to be stored back.
    if (!lanes) {
        m_fEnvelope = RunFramesScalar(d, ins, outs, n, m_fFilterState, m_fDcState, m_fEnvelope);
    } else if (simdforms::Runs(eKernelFamily::kDistortionFrames, eSimdForm::kAvx2)) {
        m_fEnvelope = RunLanesWide(d, ins, outs, n, m_fFilterState, m_fDcState, m_fEnvelope);
    } else {
        m_fEnvelope = distortionframes::RunFramesLanes(d, ins, outs, n, m_fFilterState, m_fDcState, m_fEnvelope);
    }
}
