// The transform's butterfly stages four butterflies at a time in AVX2 registers; this file alone is built for AVX2.
#include "dsp/oscillators/CFFTProcessor.h"
#include "dsp/oscillators/FFTButterflyStage.h"

#ifndef __AVX2__
#error "this file is built with AVX2 enabled"
#endif

void CFFTProcessor::ButterflyStageWide(SComplexNumber* data, int s, bool forward) const {
    RunButterflyStage<F8>(m_pTwiddles, data, m_nLength, s, forward);
}
