// Stereo echo insert effect: two delay lines, free or tempo-synced times, tone filters in the feedback loop, placement and ping-pong.
#include "dsp/filters_effects/CEcho.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/AllBelow.h"
#include "dsp/common/Clip01.h"
#include "dsp/common/StereoCopy.h"
#include "dsp/core/CRenderContext.h"
#include "dsp/core/CSynthTables.h"
#include "foundation/EffectChunks.h"

namespace {

// Stereo mode moves in pairs of frames, so it runs over the even part of the line; ping-pong
// uses every frame of it. The read positions wrap with the same ring as the write position.
int RingLength(int length, bool pingPong) { return pingPong ? length : (length & ~1); }

}  // namespace

CEcho::CEcho(int rate, CRenderContext* context, CMidiLayer* layer, SEchoChunk* record)
    : CEffect(context, layer, &record->m_nBypass),
      m_pRecord(record),
      m_nLength(0),
      m_nWrite(0),
      m_fFilterState{},
      m_fDcState{},
      m_bHoldsSilence(false) {
    m_nSamplingRate = rate - 1;  // so that the first call computes everything
    SetSamplingRate(rate);
}

CEcho::~CEcho() = default;

void CEcho::SetSamplingRate(int rate) {
    if (rate == m_nSamplingRate) return;
    CEffect::SetSamplingRate(rate);
    const int64_t wanted = 4 * static_cast<int64_t>(rate > 0 ? rate : 1);
    const int length = static_cast<int>(std::min<int64_t>(wanted, kMaxLineLength));
    if (length != m_nLength) {
        m_nLength = length < 4 ? 4 : length;
        Reset(true);
    }
}

void CEcho::PrepareMemory() {
    if (HasMemory()) return;
    for (CAlignedBuffer& line : m_Line) line.Allocate(kBufferFrames);
    if (!HasMemory()) return;
    // The lines come zeroed (and their pages touched, off the render thread); they are cleared
    // again only once they have been written.
    m_bUntouched = true;
    m_bHoldsSilence = true;
}

void CEcho::Reset(bool clear) {
    if (clear && HasMemory()) {
        if (!m_bUntouched) {
            for (CAlignedBuffer& line : m_Line)
                std::memset(line.Get(), 0, sizeof(float) * static_cast<size_t>(m_nLength));
        }
        m_bHoldsSilence = true;
    }
    m_nWrite = 0;
    std::memset(m_fFilterState, 0, sizeof(m_fFilterState));
    std::memset(m_fDcState, 0, sizeof(m_fDcState));
}

float CEcho::LoopGain(float feedback, float gain1, float gain2) {
    const float boost = std::max(0.0f, std::max(gain1 - 1.0f, gain2 - 1.0f));
    return 0.99f * feedback / (1.0f + boost);
}

int CEcho::DelayFrames(int32_t divisionWord, float time, bool sync) const {
    double frames;
    if (sync) {
        int k = divisionWord >> 7;
        k = k < 0 ? 0 : (k > kMaxDivision ? kMaxDivision : k);
        const double tempo = m_pContext->GetTempoBPM();
        const double per = CSynthTables::BeatFrequencyTriplets[k % 3] *
                           static_cast<double>(CSynthTables::BeatFrequencyMultiplier[k / 3 + 1]) * tempo;
        frames = per > 0.0 ? static_cast<double>(m_nSamplingRate) / per : static_cast<double>(m_nLength);
    } else {
        frames = 2.0 * static_cast<double>(m_nSamplingRate) * static_cast<double>(time);
    }
    int64_t d = frames < static_cast<double>(m_nLength) ? static_cast<int64_t>(frames) : m_nLength;
    if (d < 0) d = 0;
    if (d >= m_nLength - 1) d = m_nLength - 2;
    return static_cast<int>(d) & ~1;
}

void CEcho::CalculateDelayTimes(int* first, int* second) const {
    const SEchoChunk& r = *m_pRecord;
    float* const* mods = GetModulators();
    const bool sync = r.m_nTempoSync != 0;
    *first = DelayFrames(r.m_nLeftSyncDivision, r.m_LeftTime.GetValueClipped(mods), sync);
    *second = DelayFrames(r.m_nRightSyncDivision, r.m_RightTime.GetValueClipped(mods), sync);
}

void CEcho::CalculateDelays(int* first, int* second) const {
    int d[2];
    CalculateDelayTimes(&d[0], &d[1]);
    const int ring = RingLength(m_nLength, m_pRecord->m_nPingPong != 0);
    int* out[2] = {first, second};
    for (int line = 0; line < 2; ++line) {
        int p = m_nWrite - d[line];
        if (p < 0) p += ring;
        *out[line] = p;
    }
}

bool CEcho::PassesSilence(int n) {
    if (!CEcho::PassesSilentTicks(n)) return false;
    if (n > 0) AdvanceNoise(n);
    return true;
}

void CEcho::PassSilentTicks(int n, int count) {
    if (n <= 0) return;
    SkipNoise(n, count);
}

void CEcho::ProcessStereo(float* inL, float* inR, float* outL, float* outR, int n) {
    if (n <= 0) return;
    const float* noise = AdvanceNoise(n);
    const float* tangent = CSynthTables::TangentTable.Get();
    // Without memory (its slot was never selected) the echo passes its input on.
    if (IsBypassed() || tangent == nullptr || !HasMemory()) {
        CopyStereo(inL, inR, outL, outR, n);
        return;
    }
    // Silence into lines of zeros: the echoes are zeros too, wherever the lines are read.
    if (m_bHoldsSilence && AllBelow(inL, n, kSilenceLevel) && AllBelow(inR, n, kSilenceLevel)) {
        CopyStereo(inL, inR, outL, outR, n);
        return;
    }
    m_bHoldsSilence = false;
    m_bUntouched = false;
    const SEchoChunk& r = *m_pRecord;
    float* const* mods = GetModulators();
    const bool pingPong = r.m_nPingPong != 0;
    const int ring = RingLength(m_nLength, pingPong);
    if (m_nWrite >= ring) m_nWrite = 0;
    int read[2];
    CalculateDelays(&read[0], &read[1]);

    SToneSection tone[2];
    float gains[2];
    for (int i = 0; i < 2; ++i) {
        const SEQ2Band& band = r.m_Filters.m_Bands[i];
        const double t = tangent[ReadPitchIndex(band.m_Frequency)];
        gains[i] = ReadTable(band.m_Gain, CSynthTables::SaturationGainTable);
        tone[i] = SToneSection::Make(t, gains[i], band.m_nType == 0, i == 0);
    }
    const float feedback = ReadTable(r.m_Feedback, CSynthTables::VolumeTableDoubleSided);
    const float U = LoopGain(feedback, gains[0], gains[1]);
    const float E = ReadTable(r.m_Mix, CSynthTables::VolumeTableLinear);
    const float s = r.m_Width.GetValue(mods);
    const float c = r.m_Centre.GetValue(mods);
    const float B = Clip01(c - 0.5f * s);
    const float C = Clip01(c + 0.5f * s);
    const float dry = 1.0f - E;
    const float g1L = E * (1.0f - B), g1R = E * B, g2L = E * (1.0f - C), g2R = E * C;

    float* a = m_Line[0].Get();
    float* b = m_Line[1].Get();
    float(&fs)[2][2] = m_fFilterState;
    int w = m_nWrite;
    int p1 = read[0];
    int p2 = read[1];
    if (!pingPong) {
        float dcB = 0.0f, dcA = 0.0f;
        m_pContext->GetDcBlockerCoefficients(&dcB, &dcA);
        // A position left odd by ping-pong blocks must still have its pair inside the ring.
        if (w + 1 >= ring) w = 0;
        if (p1 + 1 >= ring) p1 = 0;
        if (p2 + 1 >= ring) p2 = 0;
        for (int k = 0; k + 1 < n; k += 2) {
            for (int j = 0; j < 2; ++j) {
                const int f = k + j;
                const float z = noise[f];
                const float f1 = tone[1].Run(tone[0].Run(a[p1 + j], z, fs[0][0]), z, fs[0][1]);
                const float f2 = tone[1].Run(tone[0].Run(b[p2 + j], z, fs[1][0]), z, fs[1][1]);
                a[w + j] = z + U * f1 + inL[f];
                b[w + j] = z + U * f2 + inR[f];
                const float v1 = f1 + dcA * m_fDcState[0] + z;
                const float e1 = dcB * (v1 - m_fDcState[0]);
                m_fDcState[0] = v1;
                const float v2 = f2 + dcA * m_fDcState[1] + z;
                const float e2 = dcB * (v2 - m_fDcState[1]);
                m_fDcState[1] = v2;
                outL[f] = dry * inL[f] + g1L * e1 + g2L * e2;
                outR[f] = dry * inR[f] + g1R * e1 + g2R * e2;
            }
            w += 2;
            p1 += 2;
            p2 += 2;
            if (w + 1 >= ring) w = 0;
            if (p1 + 1 >= ring) p1 = 0;
            if (p2 + 1 >= ring) p2 = 0;
        }
    } else {
        for (int k = 0; k < (n & ~1); ++k) {
            const float z = noise[k];
            const float f1 = tone[1].Run(tone[0].Run(a[p1], z, fs[0][0]), z, fs[0][1]);
            const float f2 = tone[1].Run(tone[0].Run(b[p2], z, fs[1][0]), z, fs[1][1]);
            a[w] = z + 0.5f * (inL[k] + inR[k]) + U * f2;
            b[w] = z + f1;
            outL[k] = dry * inL[k] + g1L * f1 + g2L * f2;
            outR[k] = dry * inR[k] + g1R * f1 + g2R * f2;
            if (++w >= ring) w = 0;
            if (++p1 >= ring) p1 = 0;
            if (++p2 >= ring) p2 = 0;
        }
    }
    if ((n & 1) != 0) {  // blocks are even; an odd last frame passes dry
        outL[n - 1] = inL[n - 1];
        outR[n - 1] = inR[n - 1];
    }
    m_nWrite = w;
}
