// The oscillator's sub-oscillator, its recorded-noise player and the side-chain audio input render.
#include <cmath>

#include "dsp/core/CSynthTables.h"
#include "dsp/core/SeedStep.h"
#include "dsp/filters_effects/SNoiseModel.h"
#include "dsp/oscillators/CAdditiveWaveTableSynth.h"
#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/voice/IVoiceServices.h"

namespace {

inline int32_t Level(float x) {
    const float clamped = (std::fabs(x) - std::fabs(x - 44.0f) + 44.0f) * 0.5f;
    return static_cast<int32_t>(clamped * 65536.0f);
}

}  // namespace

float CAdditiveWaveTableSynth::NoiseIncrement(int rate) {
    if (rate <= 0) return 1.0f;
    // At and above 44100 Hz the recording advances by whole fractions (1, 1/2, 1/3, ...); below,
    // where the integer quotient would be 0, it is read at its own pace: 44100 / rate.
    const int quotient = rate / 44100;
    return quotient >= 1 ? 1.0f / static_cast<float>(quotient) : 44100.0f / static_cast<float>(rate);
}

void CAdditiveWaveTableSynth::PickNoiseSegment(SNoiseModel* model) {
    const int32_t count = model->m_nCrossingCount < 0
                              ? 0
                              : (model->m_nCrossingCount > SNoiseModel::kMaxCrossings ? SNoiseModel::kMaxCrossings
                                                                                      : model->m_nCrossingCount);
    const uint32_t r = m_nNoiseSeed;
    if (count == 0) {
        m_fNoisePos = 0.0f;
        m_fNoiseEnd = -1.0f;
    } else {
        // Models with fewer segments than one subtraction can bring back are wrapped fully. The
        // cursor is the channel's (a module without a channel keeps its own).
        IVoiceServices* services = m_pVoice->m_pServices;
        int32_t& cursor = services != nullptr ? services->NoiseCursor(*model) : m_nOwnNoiseCursor;
        int32_t c = (cursor < 0 ? model->m_nStartCrossing : cursor) + static_cast<int32_t>((r >> 8) & 15u) + 15;
        if (c >= count) c -= count;
        c = ((c % count) + count) % count;
        cursor = c;
        int32_t j = c - 1 - static_cast<int32_t>((r >> 16) & 15u);
        if (j < 0) j += count;
        j = ((j % count) + count) % count;
        m_fNoisePos = static_cast<float>(model->m_nCrossings[c]);
        m_fNoiseEnd = static_cast<float>(model->m_nCrossings[j]);
    }
    m_nNoiseSeed = NextSeed(r);
}

void CAdditiveWaveTableSynth::RenderNoise(float cutoff, float* output, int count, float volume, float step) {
    SNoiseModel* model = m_pNoiseModel;
    const float* tangent = m_pVoice->m_pTangentTable;
    double g = 1.0;
    if (tangent != nullptr) {
        int at = static_cast<int>(cutoff * 8192.0f);
        at = at < 0 ? 0 : (at > 8192 ? 8192 : at);
        g = tangent[at];
    }
    const float b = static_cast<float>(g / (1.0 + g));
    const float a = static_cast<float>((1.0 - g) / (1.0 + g));
    if (model == nullptr || model->m_pData == nullptr || model->m_nLength < 1) {
        for (int k = 0; k < count; ++k) output[k] = 0.0f;
        return;
    }
    const float inc = NoiseIncrement(m_nSampleRate);
    const float length = static_cast<float>(model->m_nLength);
    const float first = model->m_nCrossingCount > 0 ? static_cast<float>(model->m_nCrossings[0]) : 0.0f;
    const float* data = model->m_pData;
    float y = m_fNoiseFilterState;
    float vol = volume;
    // The read position and the stretch's end stay in registers: written through output, the
    // members would be stored and loaded again every sample.
    float position = m_fNoisePos;
    float end = m_fNoiseEnd;
    for (int k = 0; k < count; ++k) {
        float p = position;
        if (!(p >= 0.0f && p < length)) p = first;  // never read outside the recording
        const int32_t h = static_cast<int32_t>(p * 256.0f);
        const float x0 = data[h >> 8];
        const float x1 = data[(h >> 8) + 1];  // the guard value follows the last sample
        const float next = p + inc;
        // A new stretch starts where the read reaches the end of the current one (exactly, at
        // the rates where the step divides a sample; by passing it, where it does not).
        if (p < end && next >= end) {
            m_fNoisePos = next;
            PickNoiseSegment(model);
            position = m_fNoisePos;
            end = m_fNoiseEnd;
        } else {
            position = next >= length ? first : next;
        }
        const float x = x0 + static_cast<float>(h & 255) * (1.0f / 256.0f) * (x1 - x0);
        const float w = x + a * y;
        output[k] = vol * b * (w + y);
        y = w;
        vol += step;
    }
    m_fNoisePos = position;
    m_fNoiseFilterState = y;
}

void CAdditiveWaveTableSynth::RenderSubOscillator(bool read) {
    Chunk* c = Parameters();
    float* const* sources = Sources();
    const int n = BlockLength() > kBufferFrames ? kBufferFrames : BlockLength();
    const float inv = 1.0f / static_cast<float>(n > 0 ? n : 1);
    const int mode = c->m_nSubMode >> 7;

    const double speed = UpdateSubPlaySpeed();
    const float vt = c->m_SubVolume.GetValue(sources) * getScalingVolume();
    const float vs = m_fPrevSubVolume >= 0.0f ? m_fPrevSubVolume : vt;
    const float step = (vt - vs) * inv;
    m_bSubSilent = vt == 0.0f && vs == 0.0f;

    if (mode == 5) {
        IVoiceServices* services = m_pVoice->m_pServices;
        const int models = services != nullptr ? services->CountNoiseModels(false) : 0;
        if (models == 0) {
            COscillatorKernels::WriteNoiseMono(m_pSubBuffer, NoiseFrom(), n, 0.0f);
        } else {
            int number = c->m_nSubWaveform;
            if (number < 0 || number >= models) number = 0;
            SNoiseModel* model = services->GetNoiseModel(number, false);
            if (model != m_pNoiseModel) {
                m_nNoiseSeed = services->NextRandomSeed() & 0xFFFFu;
                m_pNoiseModel = model;
                PickNoiseSegment(model);
            }
            RenderNoise(1.0f, m_pSubBuffer, n & ~1, vs, step);
        }
        m_fPrevSubVolume = vt;
        m_SubTable.Release();  // noise plays no table
        return;
    }

    const int number = static_cast<uint32_t>(mode) > 4u ? c->m_nSubWaveform : (mode == 4 ? 3 : mode);
    CWaveTableManager* manager = m_pVoice->m_pWaveTables;
    // As the voices do: the block reads the table only under a reference of its own, the sub
    // keeps one between blocks so that the worker's unload pass leaves what it plays, and a
    // table chosen outside a preset load that is not loaded yet is asked of the worker; the sub
    // stays silent until it is there.
    const CPeriodicWaveTable* table = m_SubTable.Begin(manager, number, m_pVoice->m_pServices);
    const bool readable = table != nullptr;

    const float rateRatio = m_fReciprocalSampleRate * (readable ? table->m_fSamplingRate : 44100.0f);
    const float s = static_cast<float>(speed * static_cast<double>(rateRatio));
    // The level and the increment hold while the speed, the table's interval and the
    // oversampling's pitch offset keep their bits (as a held note's sub does, sounding or not).
    const float interval = readable ? table->m_fInverseInterval : 1.0f / 3.0f;
    const float overPitch = LevelPitchOffset();
    if (!m_bSubLevelKept || !SameBits(s, m_fSubLevelSpeed) || !SameBits(interval, m_fSubLevelInterval) ||
        !SameBits(overPitch, m_fSubLevelPitch)) {
        if (s != m_fSubLogSpeedOf) {
            m_fSubLogSpeedOf = s;
            m_fSubLogSpeed = s > 1e-5f ? 17.31234f * std::log(s) : -199.31567f;
        }
        m_bSubLevelKept = true;
        m_fSubLevelSpeed = s;
        m_fSubLevelInterval = interval;
        m_fSubLevelPitch = overPitch;
        m_nSubLevel = Level(interval * m_fSubLogSpeed + 36.0f * overPitch);
        const double scaled = static_cast<double>(s) * 65536.0;
        m_nSubIncrement = static_cast<int32_t>(scaled > 2.0e9 ? 2.0e9 : scaled);
    }
    const int32_t level = m_nSubLevel;
    const int32_t i1 = m_nSubIncrement;
    const int32_t i0 = m_nPrevSubIncrement >= 0 ? m_nPrevSubIncrement : i1;
    // A held increment has no step (inv is finite and above 0, so the product is 0 exactly).
    const int32_t j = i1 == i0 ? 0 : static_cast<int32_t>(inv * static_cast<float>(i1 - i0));
    const uint32_t phase = m_nSubPhase & COscillatorKernels::kPhaseMask;
    const int pairs = n & ~1;
    const uint32_t modulation = static_cast<uint32_t>(c->m_nModulationType >> 7);
    const float offset = (modulation == eModulationAmplitude || modulation == eModulationFrequency) ? 1.0f : 0.0f;

    if (m_bSubSilent || !readable) {
        const float* noise = NoiseFrom();
        if (read || !m_bSubSilent) COscillatorKernels::WriteNoiseMono(m_pSubBuffer, noise, n, offset);
        m_nSubPhase = COscillatorKernels::AdvancePhase(phase, i0, j, pairs);
    } else if (pairs > 0) {
        SOscillatorReadBlock b;
        b.m_nCount = pairs;
        b.m_nRampLength = n;
        b.m_nPhase = phase;
        b.m_nIncrement = i0;
        b.m_nIncrementStep = j;
        b.m_nLevel[1] = level;
        b.m_nPrevLevel[1] = m_nPrevSubLevel;
        b.m_pLevels = table->m_pLevels;
        m_pSamples[0] = m_fSubHeldSample;
        COscillatorKernels::RenderSamples(b, m_pPhases, m_pSamples + 1);
        COscillatorKernels::MixMono(m_pSubBuffer, m_pSamples, pairs, vs, step, offset);
        m_fSubHeldSample = m_pSamples[pairs];
        m_nSubPhase = b.m_nPhase;
    }
    m_nPrevSubIncrement = i1;
    m_nPrevSubLevel = level;
    m_fPrevSubVolume = vt;
    m_SubTable.End();
}

void CAdditiveWaveTableSynth::ReSampleAudioInput(bool addOutput) {
    UpdateCurrentNote();
    RenderSubOscillator();
    Chunk* c = Parameters();
    float* const* sources = Sources();
    const int n = BlockLength() > kBufferFrames ? kBufferFrames : BlockLength();
    const float inv = 1.0f / static_cast<float>(n > 0 ? n : 1);
    const float volume = c->m_Volume.GetValue(sources);
    const int voices = GetLastWaveIndex();
    const bool direct = c->m_nModulationType < 128;
    float* output = GetOutputBuffer(false);
    float* target = direct ? output : m_pModBuffer;
    const float* input = m_nSideChainInput == 1 ? m_pVoice->m_pSideChainRight : m_pVoice->m_pSideChainLeft;
    const SUnisonVoices& spread = SpreadUnisonVoices(ReadUnisonBlock(0.0f), voices, 0.0f);
    const float waveVolume = GetWaveVolume(0);
    for (int i = 0; i < voices; ++i) {
        const bool keep = i > 0 || (direct && addOutput);
        const float vt = volume * waveVolume * spread.m_fVolume[i];
        const float vs = m_fPrevVolume[i] >= 0.0f ? m_fPrevVolume[i] : vt;
        const float pan = spread.m_fPan[i];
        const float ps = m_fPrevPan[i] >= 0.0f ? m_fPrevPan[i] : pan;
        const float gL = vs * (1.0f - ps);
        const float gR = vs * ps;
        if (input != nullptr)
            COscillatorKernels::MixStereo(target, input, n, gL, (vt * (1.0f - pan) - gL) * inv, gR,
                                          (vt * pan - gR) * inv, keep);
        else if (!keep)
            COscillatorKernels::WriteNoiseStereo(target, NoiseFrom(), n);
        m_fPrevVolume[i] = vt;
        m_fPrevPan[i] = pan;
    }
    FinishAdd(direct, addOutput);
}

void CAdditiveWaveTableSynth::ReSampleAudioInput() { ReSampleAudioInput(false); }
void CAdditiveWaveTableSynth::ReSampleAddOutputAudioInput() { ReSampleAudioInput(true); }
