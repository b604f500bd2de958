// Stereo chorus insert effect: two LFO-modulated delay lines with feedback, read with eight-tap sinc interpolation and placed by centre and width.
#include "dsp/filters_effects/CChorus.h"

#include <cmath>
#include <cstring>

#include "dsp/core/CSynthTables.h"
#include "engine/CChorusLFO.h"
#include "engine/CMidiChannel.h"
#include "foundation/EngineStructures.h"

namespace {

float Clip01(float x) { return (std::fabs(x) - std::fabs(x - 1.0f) + 1.0f) * 0.5f; }

int PowerOfTwoLength(int length) {
    if (length > CChorus::kMaxLength) length = CChorus::kMaxLength;
    int p = 64;
    while (p * 2 <= length) p *= 2;
    return p;
}

}  // namespace

CChorus::CChorus(int length, int64_t rate, CMidiChannel* channel, CMidiLayer* layer, SChorusChunk* record)
    : CEffect(channel, layer, &record->m_nBypass),
      m_pRecord(record),
      m_pLFO(nullptr),
      m_nLength(PowerOfTwoLength(length)),
      m_pRaw{},
      m_pLine{},
      m_nWrite(0),
      m_fPreviousGain{},
      m_dPreviousDelay{},
      m_dDelayScale(0.0) {
    m_pLFO = new CChorusLFO(static_cast<long>(rate), channel->GetEngine(), channel);
    m_pLFO->SetChunk(&record->m_LFO);
    for (int line = 0; line < 2; ++line) {
        m_pLine[line] = CSynthTables::Allocate32ByteAlignedMemory(m_nLength + 16, &m_pRaw[line], 4);
        std::memset(m_pLine[line], 0, sizeof(float) * static_cast<size_t>(m_nLength + 16));
    }
    SetSamplingRate(static_cast<int>(rate));
    Reset(true);
}

CChorus::~CChorus() {
    delete m_pLFO;
    for (void* raw : m_pRaw) delete[] static_cast<char*>(raw);
}

void CChorus::SetSamplingRate(int rate) {
    CEffect::SetSamplingRate(rate);
    m_pLFO->SetSamplingRate(rate);
    m_dDelayScale = static_cast<double>(static_cast<float>(rate) * 0.01f) * 65536.0;
}

void CChorus::Reset(bool clear) {
    for (float& g : m_fPreviousGain) g = -1.0f;
    m_dPreviousDelay[0] = -1.0;
    m_dPreviousDelay[1] = -1.0;
    m_nWrite = 0;
    m_pLFO->Reset();
    if (clear) {
        for (float* line : m_pLine) std::memset(line, 0, sizeof(float) * static_cast<size_t>(m_nLength + 8));
    }
}

void CChorus::Rewind() { m_pLFO->Reset(); }

void CChorus::TargetDelays(float oL, float oR, double* left, double* right) const {
    float* const* mods = GetModulators();
    *left = m_dDelayScale * static_cast<double>(oL + m_pRecord->m_LeftDelay.GetValueClipped(mods));
    *right = m_dDelayScale * static_cast<double>(oR + m_pRecord->m_RightDelay.GetValueClipped(mods));
}

float CChorus::GetFeedback() const {
    const float f = 0.99f * ReadTable(m_pRecord->m_Feedback, CSynthTables::VolumeTableDoubleSided);
    return f > 0.99f ? 0.99f : (f < -0.99f ? -0.99f : f);
}

void CChorus::ProcessStereo(float* inL, float* inR, float* outL, float* outR, int n) {
    if (n <= 0) return;
    m_pLFO->SetPlaybackBufferSize(static_cast<short>(n));
    if (IsBypassed()) {
        m_pLFO->ReSampleStereo();
        std::memcpy(outL, inL, sizeof(float) * static_cast<size_t>(n));
        std::memcpy(outR, inR, sizeof(float) * static_cast<size_t>(n));
        return;
    }
    const SChorusChunk& r = *m_pRecord;
    float* const* mods = GetModulators();
    float o[2] = {0.0f, 0.0f};
    m_pLFO->ReSampleStereo(o);

    double target[2];
    TargetDelays(o[0], o[1], &target[0], &target[1]);
    // The longest delay the line holds, so that a read never laps the write position.
    const double longest = static_cast<double>(m_nLength - 8) * 65536.0;
    int32_t start[2], step[2];
    for (int side = 0; side < 2; ++side) {
        if (target[side] > longest) target[side] = longest;
        if (target[side] < 0.0) target[side] = 0.0;
        const double previous = m_dPreviousDelay[side] < 0.0 ? target[side] : m_dPreviousDelay[side];
        start[side] = static_cast<int32_t>(previous);
        step[side] = static_cast<int32_t>((target[side] - previous) / n);
    }

    const float w = r.m_Mix.GetValueClipped(mods);
    const float s = r.m_Width.GetValue(mods);
    const float c = r.m_Centre.GetValue(mods);
    const float a = Clip01(c - 0.5f * s);
    const float b = Clip01(c + 0.5f * s);
    const float gains[5] = {1.0f - w, w * (1.0f - a), w * a, w * (1.0f - b), w * b};
    float from[5], slope[5];
    const float frames = static_cast<float>(n);
    for (int g = 0; g < 5; ++g) {
        from[g] = m_fPreviousGain[g] < 0.0f ? gains[g] : m_fPreviousGain[g];
        slope[g] = (gains[g] - from[g]) / frames;
    }
    const float f = GetFeedback();
    const float* sinc = CSynthTables::SincTable8;
    const int mask = m_nLength - 1;
    const float* ins[2] = {inL, inR};
    int write = m_nWrite;
    for (int k = 0; k < n; ++k) {
        float d[2];
        for (int side = 0; side < 2; ++side) {
            float* line = m_pLine[side];
            const uint32_t delay = static_cast<uint32_t>(start[side] + k * step[side]);
            const int32_t p = static_cast<int32_t>(static_cast<uint32_t>(write) * 65536u - delay);
            const int i = (p >> 16) & mask;
            const float* taps = sinc + ((p >> 8) & 255) * 8;
            float sum = 0.0f;
            for (int j = 0; j < 8; ++j) sum += taps[j] * line[i + j];
            d[side] = sum;
            float stored = ins[side][k] + f * sum;
            // A feedback tail that has died away is let go before it turns denormal.
            stored = std::fabs(stored) < 1e-20f ? 0.0f : stored;
            line[write] = stored;
            if (write <= 7) line[m_nLength + write] = stored;
        }
        const float kf = static_cast<float>(k);
        const float dry = from[0] + kf * slope[0];
        outL[k] = dry * inL[k] + (from[1] + kf * slope[1]) * d[0] + (from[3] + kf * slope[3]) * d[1];
        outR[k] = dry * inR[k] + (from[2] + kf * slope[2]) * d[0] + (from[4] + kf * slope[4]) * d[1];
        write = (write + 1) & mask;
    }
    m_nWrite = write;
    m_dPreviousDelay[0] = target[0];
    m_dPreviousDelay[1] = target[1];
    for (int g = 0; g < 5; ++g) m_fPreviousGain[g] = gains[g];
}
