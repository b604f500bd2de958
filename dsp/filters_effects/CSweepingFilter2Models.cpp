// The voice filter's model ticks: the shared per-tick preparation and the routines of each model.
#include <cstring>

#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/CFilterBatch.h"
#include "dsp/filters_effects/CSweepingFilter2.h"
#include "dsp/filters_effects/CZeroDelayFilterModels.h"
#include "foundation/CModulateableParameter.h"
#include "foundation/VoiceChunks.h"

// ---- Cutoff and gain ----

// Defined here, where the tick's preparation reads them inline (a call each would not be).
inline float CSweepingFilter2::GainOf(const SSweepingFilterChunk& p) const {
    if (m_bGainBypassed) {
        return 2.0f * static_cast<float>(p.m_Gain.m_nValue) / static_cast<float>(CModulateableParameter::kFullScale);
    }
    return 2.0f * p.m_Gain.GetValue(m_pModulators);
}

inline int32_t CSweepingFilter2::CutoffOf(const SSweepingFilterChunk& p) const {
    const int bend = m_pVoice->m_nPitchBendSemitones;
    const float k = p.m_KeyTracking.GetValue(m_pModulators);
    const float c = p.m_Cutoff.GetValue(m_pModulators);
    const float index = ((m_fNotePitch + static_cast<float>((bend - 128) >> 1)) * k + c * 8190.0f) * 512.0f;
    // Written so that NaN lands on 0.
    if (!(index > 0.0f)) {
        return 0;
    }
    if (index >= static_cast<float>(kMaxCutoffIndex)) {
        return kMaxCutoffIndex;
    }
    return static_cast<int32_t>(index);
}

float CSweepingFilter2::GetGain() {
    const SSweepingFilterChunk* p = Chunk();
    return p == nullptr ? 0.0f : GainOf(*p);
}

int32_t CSweepingFilter2::GetCutoff() {
    const SSweepingFilterChunk* p = Chunk();
    return p == nullptr ? 0 : CutoffOf(*p);
}

// ---- The tick's block ----

bool CSweepingFilter2::PrepareBlock(SZeroDelayFilterBlock& b, bool add) {
    if (NoteHasEnded(add)) {
        return false;
    }
    const SSweepingFilterChunk* p = Chunk();
    const int n = m_nTickLength;
    float* out = m_pOutputBuffer;
    const float* t1 = m_pVoice->m_pZdfTangentTable;
    const float* t2 = m_pVoice->m_pZdfTangentTable2;
    const float* rs = m_pVoice->m_pZdfResonanceScalingTable;
    // An odd tick cannot be taken in pairs; the engine's ticks are multiples of 16.
    if (p == nullptr || out == nullptr || n <= 0 || (n & 1) != 0 || t1 == nullptr || t2 == nullptr || rs == nullptr) {
        Silence(add);
        return false;
    }

    if (m_nPortamentoBlocks > 0) {
        --m_nPortamentoBlocks;
        m_fNotePitch += m_fPitchStep;
    }

    const int32_t target = CutoffOf(*p);
    const int32_t start = m_nLastCutoffIndex < 0 ? target : m_nLastCutoffIndex;
    b.m_nCutoffStart = start;
    b.m_nCutoffStep = (target - start) / n;
    m_nLastCutoffIndex = target;

    b.m_fResonance = p->m_Resonance.GetValueClipped(m_pModulators);
    b.m_fSaturation = p->m_Saturation.GetValueClipped(m_pModulators);
    b.m_fDrive = p->m_Drive.GetValue(m_pModulators, CSynthTables::DriveTable);
    b.m_bCompensation = p->m_nCompensation != 0;
    b.m_nSubMode = m_nSubMode;
    b.m_nPoles = m_nPoles;

    // The ladders lower the gain by the resonance they add back with their (k + 1) factor.
    float gain = GainOf(*p);
    if (m_nModel == kModelLadder) {
        gain /= 5.0f * b.m_fResonance + 1.0f;
    } else if (m_nModel == kModelDiodeLadder && !b.m_bCompensation) {
        gain /= 18.0f * b.m_fResonance + 1.0f;
    }
    const CBlockRamp<float>::SSpan ramp = m_LastGain.Advance(gain, static_cast<float>(n));
    b.m_fGainStart = ramp.m_Start;
    b.m_fGainStep = ramp.m_Step;

    const bool tt303 = p->m_nTT303 != 0;
    const float* rx = CSynthTables::ResonanceScalingTableOne.Get();
    if (tt303) {
        rx = m_nModel == kModelLadder        ? CSynthTables::ResonanceScalingTableTT303_Ladder.Get()
             : m_nModel == kModelDiodeLadder ? CSynthTables::ResonanceScalingTableTT303_DiodeLadder.Get()
                                             : CSynthTables::ResonanceScalingTableTT303_SVF.Get();
    }
    if (rx == nullptr) {
        Silence(add);
        return false;
    }
    b.m_pResonanceTable = rx;
    b.m_pTangent = t1;
    b.m_pTangent2 = t2;
    b.m_pTangentG2 = m_pVoice->m_pZdfTangentTableG2;
    b.m_pTangentG3 = m_pVoice->m_pZdfTangentTableG3;
    b.m_pTangentG4 = m_pVoice->m_pZdfTangentTableG4;
    b.m_pResonanceScaling = rs;
    b.m_pTanH = CSynthTables::TanHTable;
    b.m_pTanHAsym = CSynthTables::TanHTableAsym;
    if (m_nModel == kModelDiodeLadder &&
        (b.m_pTangentG2 == nullptr || b.m_pTangentG3 == nullptr || b.m_pTangentG4 == nullptr)) {
        Silence(add);
        return false;
    }

    const float* noise = NextDenormalNoise(2 * n);
    const SInputPin& pin = m_Inputs[1];
    // Without an input the filter hears the anti-denormal noise, never stale memory.
    b.m_pInput = pin.m_bConnected && pin.m_pBuffer != nullptr && pin.m_pBuffer != SelfBuffer() ? pin.m_pBuffer : noise;
    b.m_pDenormalNoise = noise;
    b.m_pOutput = out;
    b.m_nFrames = n;
    b.m_pStateLeft = m_fLeftState;
    b.m_pStateRight = m_fRightState;
    return true;
}

void CSweepingFilter2::RenderModel(bool add, void (*routine)(const SZeroDelayFilterBlock&, bool)) {
    if (m_pBatch != nullptr && routine != nullptr) {
        // Prepared where the batch keeps it (PrepareBlock sets every field), not copied there.
        if (SZeroDelayFilterBlock* kept = m_pBatch->NextBlock()) {
            if (PrepareBlock(*kept, add)) m_pBatch->Keep(routine, add);
            return;
        }
    }
    SZeroDelayFilterBlock b;
    if (!PrepareBlock(b, add)) return;
    if (m_pBatch != nullptr) {
        m_pBatch->Queue(b, routine, add);
    } else {
        routine(b, add);
    }
}

void CSweepingFilter2::LadderZeroDelayBasicStereo(bool add) { RenderModel(add, &CZeroDelayFilterModels::LadderBasic); }

void CSweepingFilter2::LadderZeroDelayNormalStereo(bool add) {
    RenderModel(add, &CZeroDelayFilterModels::LadderNormal);
}

void CSweepingFilter2::DiodeLadderZeroDelayBasicStereo(bool add) {
    RenderModel(add, &CZeroDelayFilterModels::DiodeLadderBasic);
}

void CSweepingFilter2::StateVariableZeroDelayBasicStereo(bool add) {
    RenderModel(add, &CZeroDelayFilterModels::StateVariableBasic);
}

void CSweepingFilter2::StateVariableZeroDelayNormalStereo(bool add) {
    RenderModel(add, &CZeroDelayFilterModels::StateVariableNormal);
}

void CSweepingFilter2::MS20LPZeroDelayBasicStereo(bool add) { RenderModel(add, &CZeroDelayFilterModels::MS20LPBasic); }

void CSweepingFilter2::MS20LPZeroDelayNormalStereo(bool add) {
    RenderModel(add, &CZeroDelayFilterModels::MS20LPNormal);
}

void CSweepingFilter2::MS20HPZeroDelayBasicStereo(bool add) { RenderModel(add, &CZeroDelayFilterModels::MS20HPBasic); }

void CSweepingFilter2::MS20HPZeroDelayNormalStereo(bool add) {
    RenderModel(add, &CZeroDelayFilterModels::MS20HPNormal);
}

void CSweepingFilter2::ReSampleLadderBasic() { LadderZeroDelayBasicStereo(false); }
void CSweepingFilter2::ReSampleAddOutputLadderBasic() { LadderZeroDelayBasicStereo(true); }
void CSweepingFilter2::ReSampleLadderNormal() { LadderZeroDelayNormalStereo(false); }
void CSweepingFilter2::ReSampleAddOutputLadderNormal() { LadderZeroDelayNormalStereo(true); }
void CSweepingFilter2::ReSampleDiodeLadderBasic() { DiodeLadderZeroDelayBasicStereo(false); }
void CSweepingFilter2::ReSampleAddOutputDiodeLadderBasic() { DiodeLadderZeroDelayBasicStereo(true); }
void CSweepingFilter2::ReSampleStateVariableBasic() { StateVariableZeroDelayBasicStereo(false); }
void CSweepingFilter2::ReSampleAddOutputStateVariableBasic() { StateVariableZeroDelayBasicStereo(true); }
void CSweepingFilter2::ReSampleStateVariableNormal() { StateVariableZeroDelayNormalStereo(false); }
void CSweepingFilter2::ReSampleAddOutputStateVariableNormal() { StateVariableZeroDelayNormalStereo(true); }
void CSweepingFilter2::ReSampleMS20LPBasic() { MS20LPZeroDelayBasicStereo(false); }
void CSweepingFilter2::ReSampleAddOutputMS20LPBasic() { MS20LPZeroDelayBasicStereo(true); }
void CSweepingFilter2::ReSampleMS20LPNormal() { MS20LPZeroDelayNormalStereo(false); }
void CSweepingFilter2::ReSampleAddOutputMS20LPNormal() { MS20LPZeroDelayNormalStereo(true); }
void CSweepingFilter2::ReSampleMS20HPBasic() { MS20HPZeroDelayBasicStereo(false); }
void CSweepingFilter2::ReSampleAddOutputMS20HPBasic() { MS20HPZeroDelayBasicStereo(true); }
void CSweepingFilter2::ReSampleMS20HPNormal() { MS20HPZeroDelayNormalStereo(false); }
void CSweepingFilter2::ReSampleAddOutputMS20HPNormal() { MS20HPZeroDelayNormalStereo(true); }
