// Ensemble insert effect: two to eight voices read one delay line at staggered, LFO-moved delays, spread in stereo, tone-filtered and mixed with the dry signal.
#include "dsp/filters_effects/CEnsembleEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "dsp/common/Clip01.h"
#include "dsp/common/SimdForms.h"
#include "dsp/common/SincRingReader.h"
#include "dsp/common/StereoCopy.h"
#include "dsp/core/CRenderContext.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/EnsembleFrames.h"
#include "dsp/filters_effects/SToneSection.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "dsp/oscillators/SPeriodicWaveform.h"
#include "foundation/EffectChunks.h"

CEnsembleEffect::CEnsembleEffect(int rate, CRenderContext* context, CMidiLayer* layer, SEnsembleEffectChunk* record)
    : CEffect(context, layer, &record->m_nBypass),
      m_pRecord(record),
      m_nWrite(0),
      m_nPhases{},
      m_fValues{},
      m_dDelayScale(0.0),
      m_fFilterState{} {
    m_nSamplingRate = rate - 1;
    SetSamplingRate(rate);
    Reset(true);
}

CEnsembleEffect::~CEnsembleEffect() = default;

void CEnsembleEffect::LayOutMemory(float* memory, int /*rate*/, int /*factor*/) {
    m_pLine = memory;
    m_bUntouched = true;
}

void CEnsembleEffect::SetSamplingRate(int rate) {
    if (rate == m_nSamplingRate) return;
    CEffect::SetSamplingRate(rate);
    m_dDelayScale = static_cast<double>(static_cast<float>(rate) * 0.1f) * 16384.0;
}

void CEnsembleEffect::Reset(bool clear) {
    std::memset(m_fFilterState, 0, sizeof(m_fFilterState));
    m_nWrite = 0;
    std::memset(m_nPhases, 0, sizeof(m_nPhases));
    for (CBlockRamp<double>& d : m_PreviousDelay) d.Reset();
    if (clear && HasMemory() && !m_bUntouched) {
        std::memset(m_pLine, 0, sizeof(float) * (kLineLength + kGuard));
        m_bUntouched = true;
    }
}

int CEnsembleEffect::VoiceCount(int32_t word) {
    int choice = word >> 7;
    choice = choice < 0 ? 0 : (choice > 6 ? 6 : choice);
    return choice + 2;
}

float CEnsembleEffect::Pan(int i, int voices, float centre, float width) {
    return Clip01(centre - 0.5f * width + static_cast<float>(i) * width / static_cast<float>(voices - 1));
}

void CEnsembleEffect::renderLFO(int* phases, float* values, int voices, float spread, float rate, int n) {
    CWaveTableManager* manager = m_pContext != nullptr ? m_pContext->GetWaveTables() : nullptr;
    const SPeriodicWaveform* shape = manager != nullptr ? manager->GetLFOWaveform(0) : nullptr;
    if (shape == nullptr || shape->m_pSamples == nullptr || shape->m_nLength < 2) {
        for (int i = 0; i < kMaxVoices; ++i) values[i] = 0.5f;
        return;
    }
    const int64_t length = shape->m_nLength;
    const int64_t wrap = length * 65536;
    const float* s = shape->m_pSamples;
    const int64_t advance = static_cast<int64_t>(static_cast<double>(n) * static_cast<double>(m_fSamplePeriod) *
                                                 65536.0 * static_cast<double>(length) * static_cast<double>(rate));
    for (int i = 0; i < kMaxVoices; ++i) {
        const int64_t offset = static_cast<int64_t>(spread / static_cast<float>(voices) * static_cast<float>(length) *
                                                    static_cast<float>(i));
        const int64_t phase = phases[i];
        const int index = static_cast<int>(((phase + (offset << 16)) & (wrap - 1)) >> 16);
        const int fraction = static_cast<int>((phase >> 8) & 255);
        values[i] = 0.5f * (1.0f + s[index] * CSynthTables::SincTable2[2 * fraction] +
                            s[index + 1] * CSynthTables::SincTable2[2 * fraction + 1]);
        int64_t next = (phase + advance) % wrap;
        if (next < 0) next += wrap;
        phases[i] = static_cast<int>(next);
    }
}

void CEnsembleEffect::VoiceDelays(const float* x, const float* y, int voices, double* delays) const {
    const SEnsembleEffectChunk& r = *m_pRecord;
    float* const* mods = GetModulators();
    const float d0 = r.m_Delay.GetValueClipped(mods);
    const float s0 = r.m_Spacing.GetValueClipped(mods);
    const float a1 = r.m_LFO1DelayDepth.GetValue(mods);
    const float b1 = r.m_LFO1SpacingDepth.GetValue(mods);
    const float a2 = r.m_LFO2DelayDepth.GetValue(mods);
    const float b2 = r.m_LFO2SpacingDepth.GetValue(mods);
    float sum = 0.0f;
    for (int i = 0; i < voices; ++i) {
        double d =
            m_dDelayScale * static_cast<double>(d0 + 1.0f / 128.0f + sum + 0.25f * a1 * x[i] + 0.25f * a2 * y[i]);
        // The spacing can add up past the line at high rates: hold such delays at its end
        // rather than let the read wrap onto recent frames.
        if (d > MaxDelay()) d = MaxDelay();
        delays[i] = d;
        sum += s0 + 0.25f * b1 * x[i] + 0.25f * b2 * y[i];
    }
}

void CEnsembleEffect::ProcessStereo(float* inL, float* inR, float* outL, float* outR, int n) {
    Process(inL, inR, outL, outR, n, true);
}

void CEnsembleEffect::ProcessStereoReference(float* inL, float* inR, float* outL, float* outR, int n) {
    Process(inL, inR, outL, outR, n, false);
}

void CEnsembleEffect::Process(float* inL, float* inR, float* outL, float* outR, int n, bool vectors) {
    if (n <= 0) return;
    const float* noise = AdvanceNoise(n);
    const float* tangent = CSynthTables::TangentTable.Get();
    // Without memory (no slot selects it) the ensemble passes its input on.
    if (tangent == nullptr || !HasMemory()) {
        CopyStereo(inL, inR, outL, outR, n);
        return;
    }
    m_bUntouched = false;
    const SEnsembleEffectChunk& r = *m_pRecord;
    float* const* mods = GetModulators();
    const int voices = VoiceCount(r.m_nVoices);
    const float phi = r.m_PhaseSpread.GetValueClipped(mods);
    renderLFO(m_nPhases[0], m_fValues[0], voices, phi, ReadTable(r.m_LFO1Rate, CSynthTables::LFOFrequencyTable), n);
    renderLFO(m_nPhases[1], m_fValues[1], voices, phi, ReadTable(r.m_LFO2Rate, CSynthTables::LFOFrequencyTable), n);

    double target[kMaxVoices];
    VoiceDelays(m_fValues[0], m_fValues[1], voices, target);
    int64_t delay[kMaxVoices], step[kMaxVoices];
    for (int i = 0; i < voices; ++i) {
        const CBlockRamp<double>::SSpan span = m_PreviousDelay[i].Advance(target[i], n);
        delay[i] = static_cast<int64_t>(span.m_Start);
        step[i] = static_cast<int64_t>(span.m_Step);
    }
    const float W = r.m_Width.GetValueClipped(mods);
    const float C = r.m_Centre.GetValue(mods);
    float pan[kMaxVoices];
    for (int i = 0; i < voices; ++i) pan[i] = Pan(i, voices, C, W);
    const float w = r.m_Mix.GetValueClipped(mods);

    SToneSection tone[2];
    for (int i = 0; i < 2; ++i) {
        const SEQ2Band& band = r.m_Filters.m_Bands[i];
        if (r.m_nFiltersOn == 0) {
            tone[i] = SToneSection::Make(1.0, 1.0, true, i == 0);
        } else {
            const double t = tangent[ReadPitchIndex(band.m_Frequency)];
            const double gain = ReadTable(band.m_Gain, CSynthTables::SaturationGainTable);
            tone[i] = SToneSection::Make(t, gain, band.m_nType == 0, i == 0);
        }
    }

    const float* sinc = CSynthTables::SincTable8;
    float* line = m_pLine;
    constexpr int mask = kLineLength - 1;
    // Four frames at once, a frame to a lane, where every voice's delay over the block keeps the
    // newest point the four read before the first they write.
    int64_t least = INT64_MAX;
    for (int v = 0; v < voices; ++v) {
        const int64_t last = delay[v] + static_cast<int64_t>(n - 1) * step[v];
        least = std::min(least, (delay[v] < last ? delay[v] : last) >> kFractionBits);
    }
    const bool fours = vectors && least >= 12;
    // Eight at once with AVX2, the newest point eight read before the first they write.
    const bool eights = vectors && simdforms::Runs(eKernelFamily::kEnsembleFrames, eSimdForm::kAvx2) && least >= 16;
    const SEnsembleFrames frames{line, inL, inR, outL, outR, noise, delay, step, pan, voices, sinc, {tone[0], tone[1]},
                                 w};
    int write = m_nWrite;
    for (int k = 0; k < n;) {
        // The guard copies at the line's start, and its end, take the frames one by one; the
        // vectors go as many at a time as fit before the block's end and the line's.
        const int lanes = eights && k + 8 <= n && write >= kGuard && write + 8 <= kLineLength  ? 8
                          : fours && k + 4 <= n && write >= kGuard && write + 4 <= kLineLength ? 4
                                                                                               : 1;
        if (lanes > 1) {
            const int count = std::min((n - k) / lanes, (kLineLength - write) / lanes);
            if (lanes == 8) {
                EightFrameRuns(frames, m_fFilterState, k, write, count);
            } else {
                ensembleframes::VectorRuns<F4>(frames, m_fFilterState, k, write, count);
            }
            write = (write + lanes * count) & mask;
            k += lanes * count;
            continue;
        }
        const float m = 0.5f * (inL[k] + inR[k]);
        float wetL = 0.0f, wetR = 0.0f;
        const int64_t base = static_cast<int64_t>(write) << kFractionBits;
        for (int v = 0; v < voices; ++v) {
            const int64_t p = base - delay[v];
            const float sum = ReadRingSinc8<kFractionBits>(line, mask, p, sinc);
            wetL += (1.0f - pan[v]) * sum;
            wetR += pan[v] * sum;
            delay[v] += step[v];
        }
        line[write] = m;
        if (write < kGuard) line[kLineLength + write] = m;
        const float z = noise[k];
        const float fl = tone[1].Run(tone[0].Run(wetL, z, m_fFilterState[0][0]), z, m_fFilterState[1][0]);
        const float fr = tone[1].Run(tone[0].Run(wetR, z, m_fFilterState[0][1]), z, m_fFilterState[1][1]);
        outL[k] = w * fl + (1.0f - w) * inL[k];
        outR[k] = w * fr + (1.0f - w) * inR[k];
        write = (write + 1) & mask;
        ++k;
    }
    m_nWrite = write;
    // Voices that did not run start at their target when they are switched on again.
    for (int i = voices; i < kMaxVoices; ++i) m_PreviousDelay[i].Reset();
}
