// Lo-fi insert effect: anti-aliased sample-and-hold, bit-depth quantiser and a resonant low-pass, mixed with the dry signal.
#include "dsp/filters_effects/CLoFiEffect.h"

#include <cmath>
#include <cstring>

#include "dsp/common/StereoCopy.h"
#include "dsp/core/CRenderContext.h"
#include "dsp/core/CSynthTables.h"
#include "foundation/EffectChunks.h"

namespace {

// Second-order low-pass in the bilinear form shared by every stage of the effect.
struct SSection {
    float g, a1, a2;

    // With twoQ equal to 2q, a constant input x settles at s = inputScale * x / 4 and y =
    // inputScale * x, so inputScale is the gain at the bottom of the pass band. For t = 1, q = 1,
    // inputScale = 1: b = 1/3, g = 1/3, a1 = 0, a2 = -1/3.
    static SSection Make(double t, double q, double twoQ, double inputScale) {
        const double b = 1.0 / (q * (1.0 + t * t) + t);
        return SSection{static_cast<float>(q * t * t * b * inputScale), static_cast<float>(twoQ * (1.0 - t * t) * b),
                        static_cast<float>((t - q * (1.0 + t * t)) * b)};
    }

    // s = z + g x + a1 s1 + a2 s2; y = s + 2 s1 + s2.
    float Run(float x, float z, float* state) const {
        const float s = z + g * x + a1 * state[0] + a2 * state[1];
        const float y = s + 2.0f * state[0] + state[1];
        // The older value is saved before the newer one is overwritten, and y has to be formed
        // before both.
        state[1] = state[0];
        state[0] = s;
        return y;
    }
};

}  // namespace

CLoFiEffect::CLoFiEffect(int rate, CRenderContext* context, CMidiLayer* layer, SLoFiEffectChunk* record)
    : CEffect(context, layer, &record->m_nBypass), m_pRecord(record) {
    CEffect::SetSamplingRate(rate);
    // The members have no initialisers, so this call gives the phase, held values and filter
    // states their first values.
    Reset(true);
}

CLoFiEffect::~CLoFiEffect() = default;

void CLoFiEffect::Reset(bool) {
    m_fPhase = 0.0f;
    m_fHeld[0] = m_fHeld[1] = 0.0f;
    std::memset(m_fPreFilter, 0, sizeof(m_fPreFilter));
    std::memset(m_fLowPass, 0, sizeof(m_fLowPass));
}

void CLoFiEffect::ProcessStereo(float* inL, float* inR, float* outL, float* outR, int n) {
    // The noise is taken before the table check, so a block passed through dry uses up its noise
    // too.
    const float* noise = AdvanceNoise(n);
    const float* tangent = m_pContext->GetTangentTable();
    if (tangent == nullptr) {  // the rate tables are not built yet: pass the input through
        CopyStereo(inL, inR, outL, outR, n);
        return;
    }
    const float w = m_pRecord->m_Mix.GetValueClipped(GetModulators());
    const float dry = 1.0f - w;
    // Quantising is trunc(levels * x) / levels, which rounds towards zero on both sides: with 8
    // levels, 0.3 gives 2/8 = 0.25, -0.3 gives -0.25, and anything smaller than 1/8 gives 0.
    const float levels = ReadTable(m_pRecord->m_BitDepth, CSynthTables::BitDepthTable2);
    const float hold = ReadTable128(m_pRecord->m_Hold, CSynthTables::SampleAndHoldTable, true);
    const int cutoff = ReadChannelPitchIndex(m_pRecord->m_Cutoff);
    const double q = ReadTable128(m_pRecord->m_Resonance, CSynthTables::FilterQ2Table.Get(), false);
    const SSection lowPass = SSection::Make(tangent[cutoff], q, 2.0 * q, 1.0);

    // The hold length is cut to tenths of a running frame, and step is the share of a hold that
    // one frame covers. A hold of 2.57 at factor 2 gives 51 tenths, so about 5.1 frames per held
    // value. Ten tenths or fewer give a step of at least 1, meaning no hold; zero is caught before
    // the division.
    const float tenths = std::trunc(10.0f * hold * static_cast<float>(m_nOverSampleFactor));
    const float step = tenths > 0.0f ? 10.0f / tenths : 1.0f;

    float* const ins[2] = {inL, inR};
    float* const outs[2] = {outL, outR};
    if (step < 1.0f) {
        // Anti-alias pre-filter at 0.49 times the held rate, from the table of the running
        // oversampling; its input gain carries the wet share.
        static const float* const kHoldTangents[4] = {
            CSynthTables::SampleAndHoldTanTable, CSynthTables::SampleAndHoldTanTable2,
            CSynthTables::SampleAndHoldTanTable3, CSynthTables::SampleAndHoldTanTable4};
        // The index requires an oversampling factor of 1 to 4.
        const double t = ReadTable128(m_pRecord->m_Hold, kHoldTangents[m_nOverSampleFactor - 1], true);
        const SSection pre = SSection::Make(t, 0.707, 1.414, w);
        for (int k = 0; k < n; ++k) {
            const float z = noise[k];
            float held[2];
            float filtered[2];
            // The pre-filter runs on every frame, also those whose result is not sampled, because
            // its recursion needs an unbroken input. The two passes share coefficients but each
            // has its own state.
            for (int c = 0; c < 2; ++c) {
                filtered[c] = pre.Run(pre.Run(ins[c][k], z, m_fPreFilter[c][0]), z, m_fPreFilter[c][1]);
            }
            m_fPhase += step;
            if (m_fPhase >= 1.0f) {
                // Subtracting 1 instead of clearing keeps the remainder, so fractional holds come
                // out right on average. With 16 tenths the step is 0.625 and new values are taken
                // on frames 2, 4, 5, 7 and 8: five in eight frames, or 1.6 frames each. As step is
                // below 1, one subtraction is enough.
                m_fPhase -= 1.0f;
                for (int c = 0; c < 2; ++c) m_fHeld[c] = std::trunc(levels * filtered[c]) / levels;
            }
            held[0] = m_fHeld[0];
            held[1] = m_fHeld[1];
            for (int c = 0; c < 2; ++c) {
                const float y = lowPass.Run(held[c], z, m_fLowPass[c]);
                outs[c][k] = w * y + dry * ins[c][k];
            }
        }
    } else {
        // Without a hold, the phase, held values and pre-filter states stay as they were; the
        // low-pass state is shared with the other branch, so it carries on across a switch.
        for (int k = 0; k < n; ++k) {
            const float z = noise[k];
            for (int c = 0; c < 2; ++c) {
                const float x = ins[c][k];
                const float y = lowPass.Run(std::trunc(levels * x) / levels, z, m_fLowPass[c]);
                outs[c][k] = w * y + dry * x;
            }
        }
    }
}
