// The small stereo LFO of the tremolo, chorus and phaser: one left/right pair of values per block.
#include "engine/CBaseLFO.h"

#include "dsp/core/CRenderContext.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/oscillators/SPeriodicWaveform.h"
#include "dsp/voice/CMIDISynth.h"
#include "engine/CChannelInterface.h"
#include "foundation/EffectChunks.h"

// The block size starts at 0, so the phases stand still until SetPlaybackBufferSize supplies one.
// The tempo and modulators come from the channel's context, which may be null.
CBaseLFO::CBaseLFO(long rate, CMidiSynthEngine*, CMidiChannel* channel, float depthScale, float outputOffset,
                   float waveOffset, int defaultWaveform)
    : m_fDepthScale(depthScale),
      m_pChunk(nullptr),
      m_nBlockSize(0),
      m_nResetField(0),
      m_nPhaseLeft(0),
      m_nPhaseRight(0),
      m_fOutputOffset(outputOffset),
      m_fWaveOffset(waveOffset),
      m_nSampleRate(0),
      m_fReciprocalSampleRate(0.0f),
      m_nConstant(3),
      m_nDefaultWaveform(defaultWaveform),
      m_pContext(RenderContextOf(channel)) {
    SetSamplingRate(rate);
}

// Attaching a chunk overwrites its off flag and depth, so values to be kept must be written after
// this call. With null, ReSampleStereo yields the plain output offset.
void CBaseLFO::SetChunk(SLFOChunk* chunk) {
    m_pChunk = chunk;
    if (chunk == nullptr) return;
    chunk->m_nOff = 0;
    chunk->m_Depth.m_nValue = 16384;
}

void CBaseLFO::SetSamplingRate(long rate) {
    m_nSampleRate = rate;
    // A rate of zero or less gives a zero reciprocal, hence zero increments: the phases freeze
    // instead of a division by zero.
    m_fReciprocalSampleRate = rate > 0 ? 1.0f / static_cast<float>(rate) : 0.0f;
}

void CBaseLFO::Reset() {
    m_nResetField = 0;
    m_nPhaseLeft = 0;
    m_nPhaseRight = 0;
}

float* const* CBaseLFO::Modulators() const {
    float* const* channel = m_pContext != nullptr ? m_pContext->GetModulators() : nullptr;
    return channel != nullptr ? channel : CMIDISynth::SilentModulators();
}

// On false, length and samples are left untouched, so callers must not use them.
bool CBaseLFO::GetShape(bool fromChunk, int& length, const float*& samples) const {
    CWaveTableManager* manager = m_pContext != nullptr ? m_pContext->GetWaveTables() : nullptr;
    if (manager == nullptr) return false;
    const int index = fromChunk && m_pChunk != nullptr
                          ? CModulateableParameter::ClampIndex(m_pChunk->m_nWaveform, kNumberOfShapes)
                          : m_nDefaultWaveform;
    const SPeriodicWaveform* shape = manager->GetLFOWaveform(index);
    if (shape == nullptr || shape->m_pSamples == nullptr || shape->m_nLength < 2) return false;
    length = shape->m_nLength;
    samples = shape->m_pSamples;
    return true;
}

double CBaseLFO::Increments(int length, double* right) const {
    float* const* mods = Modulators();
    const double k = static_cast<double>(m_fReciprocalSampleRate) * 65536.0 * length;
    double inc;
    if (m_pChunk->m_nTempoSync != 0) {
        inc =
            CSynthTables::BeatFrequencyTriplets[CModulateableParameter::ClampIndex(m_pChunk->m_nTriplet, 3)] * k *
            CSynthTables::BeatFrequencyMultiplier[CModulateableParameter::ClampIndex(m_pChunk->m_nBeatMultiplier, 16)] *
            (m_pContext != nullptr ? m_pContext->GetTempoBPM() : 2.0f) * static_cast<double>(m_nBlockSize);
    } else {
        inc = k * m_pChunk->m_Rate.GetValue(mods, CSynthTables::LFOFrequencyTable) * static_cast<double>(m_nBlockSize);
    }
    *right = inc * m_pChunk->m_Detune.GetValue(mods, CSynthTables::LFODetuneTable);
    return inc;
}

float CBaseLFO::Value(const float* v, int length, int64_t phase, float depth) const {
    // The mask wraps only because the length is a power of two; it also brings a negative phase
    // into range.
    const int64_t wrapped = phase & (static_cast<int64_t>(length) * 65536 - 1);
    const int i = static_cast<int>(wrapped >> 16);
    const int j = static_cast<int>((wrapped >> 8) & 255);
    // The top 8 fraction bits pick a weight pair: phase 98304 is sample 1.5, so i = 1, j = 128 and
    // the weights are entries 256 and 257. At the last index this reads v[length], so the shape
    // needs one sample beyond its length.
    const float w = v[i] * CSynthTables::SincTable2[2 * j] + v[i + 1] * CSynthTables::SincTable2[2 * j + 1];
    return m_fOutputOffset + depth * (m_fWaveOffset + w);
}

void CBaseLFO::ReSampleStereo(float* out) {
    int length = 0;
    const float* v = nullptr;
    if (m_pChunk == nullptr || !GetShape(true, length, v)) {
        out[0] = m_fOutputOffset;
        out[1] = m_fOutputOffset;
        return;
    }
    float* const* mods = Modulators();
    double right = 0.0;
    const double inc = Increments(length, &right);
    // Off only zeroes the depth, which leaves exactly the output offset; the phases below keep
    // running.
    const float depth = m_pChunk->m_nOff != 0
                            ? 0.0f
                            : m_fDepthScale * m_pChunk->m_Depth.GetValue(mods, CSynthTables::VolumeTableLinear);
    out[0] = Value(v, length, m_nPhaseLeft, depth);
    const int64_t g = m_pChunk->m_StereoPhase.GetIntValueClipped(mods);
    // The stereo phase is added for reading only and never accumulates. A value of 16384 is a full
    // cycle, 8192 half of one.
    out[1] = Value(v, length, m_nPhaseRight + g * length * 4, depth);
    const int64_t mask = static_cast<int64_t>(length) * 65536 - 1;
    m_nPhaseLeft = (m_nPhaseLeft + static_cast<int64_t>(inc)) & mask;
    m_nPhaseRight = (m_nPhaseRight + static_cast<int64_t>(right)) & mask;
}

void CBaseLFO::ReSampleStereo() {
    int length = 0;
    const float* v = nullptr;
    // The shape supplies just the length here, for the increments and the wrap.
    if (m_pChunk == nullptr || !GetShape(false, length, v)) return;
    double right = 0.0;
    const double inc = Increments(length, &right);
    const int64_t mask = static_cast<int64_t>(length) * 65536 - 1;
    m_nPhaseLeft = (m_nPhaseLeft + static_cast<int64_t>(inc)) & mask;
    m_nPhaseRight = (m_nPhaseRight + static_cast<int64_t>(right)) & mask;
}
