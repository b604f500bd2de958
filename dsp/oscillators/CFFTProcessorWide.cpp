// The transform's butterfly stages four butterflies at a time in AVX2 registers; this file alone is built for AVX2.
#include "dsp/common/Simd.h"
#include "dsp/oscillators/CFFTProcessor.h"
#include "dsp/oscillators/FFTButterflyStage.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

namespace {

// Four butterflies a vector (RunButterflyStage; no fused multiply-add, so the bits are the base's).
struct SFourPairs {
    using V = F8;
    static constexpr int kPairs = 4;
    static V Sign(bool forward) {
        return forward ? F8(_mm256_setr_ps(0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f))
                       : F8(_mm256_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f, -0.0f, 0.0f));
    }
    static V Twiddles(const SComplexNumber* twiddles, int k, int groups) {
        const auto pair = [&](int i) {
            return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&twiddles[i * groups])));
        };
        return V(F4(_mm_movelh_ps(pair(k), pair(k + 1))), F4(_mm_movelh_ps(pair(k + 2), pair(k + 3))));
    }
    static V Reals(V w) { return V(_mm256_moveldup_ps(w.v)); }
    static V SignedImaginaries(V w, V sign) { return V(_mm256_xor_ps(_mm256_movehdup_ps(w.v), sign.v)); }
    static V SwapParts(V d) { return V(_mm256_permute_ps(d.v, _MM_SHUFFLE(2, 3, 0, 1))); }
};

}  // namespace

void CFFTProcessor::ButterflyStageWide(SComplexNumber* data, int s, bool forward) const {
    RunButterflyStage<SFourPairs>(m_pTwiddles, data, m_nLength, s, forward);
}
