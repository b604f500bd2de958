// Stereo echo insert effect: two delay lines, free or tempo-synced times, tone filters in the feedback loop, placement and ping-pong.
#include "dsp/filters_effects/CEcho.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/AllBelow.h"
#include "dsp/common/Clip01.h"
#include "dsp/common/SimdForms.h"
#include "dsp/common/StereoCopy.h"
#include "dsp/core/CRenderContext.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/EchoFrames.h"
#include "foundation/EffectChunks.h"

namespace {

// Stereo mode moves in pairs of frames, so it runs over the even part of the line; ping-pong
// uses every frame of it. The read positions wrap with the same ring as the write position.
int RingLength(int length, bool pingPong) { return pingPong ? length : (length & ~1); }

// Stereo mode, frame by frame, one line after the other: the lines move in pairs of frames.
void RunStereoScalar(SEchoFrames& d, float (&fs)[2][2], float (&dcState)[2]) {
    const SToneSection* tone = d.tone;
    float* a = d.line[0];
    float* b = d.line[1];
    const float* inL = d.in[0];
    const float* inR = d.in[1];
    SRingCursor c = d.at;
    for (int k = 0; k + 1 < d.n; k += 2) {
        // The positions stay fixed for both frames of the pair. Delays are even, so with a delay
        // of 2 the pair reads what the pair before it wrote and never a frame written within
        // itself; this is what lets the frames of a pair be worked on together.
        const int w = c.w, p1 = c.p1, p2 = c.p2;
        for (int j = 0; j < 2; ++j) {
            const int f = k + j;
            const float z = d.noise[f];
            const float f1 = tone[1].Run(tone[0].Run(a[p1 + j], z, fs[0][0]), z, fs[0][1]);
            const float f2 = tone[1].Run(tone[0].Run(b[p2 + j], z, fs[1][0]), z, fs[1][1]);
            // The lines are read above before they are written here. What returns to the line is
            // the filtered echo times U, while the input enters at full level.
            a[w + j] = z + d.U * f1 + inL[f];
            b[w + j] = z + d.U * f2 + inR[f];
            const float v1 = f1 + d.dcA * dcState[0] + z;
            // For a steady echo v1 settles to the stored state and the difference becomes zero,
            // which removes the DC. This happens on the way to the output only; the lines take f1
            // and f2 without it.
            const float e1 = d.dcB * (v1 - dcState[0]);
            dcState[0] = v1;
            const float v2 = f2 + d.dcA * dcState[1] + z;
            const float e2 = d.dcB * (v2 - dcState[1]);
            dcState[1] = v2;
            d.out[0][f] = d.dry * inL[f] + d.g1L * e1 + d.g2L * e2;
            d.out[1][f] = d.dry * inR[f] + d.g1R * e1 + d.g2R * e2;
        }
        echoframes::StepPair(c, d.ring);
    }
    d.at = c;
}

// Ping-pong, frame by frame: the first line takes the mono input and the second line's echo, the
// second the first's.
void RunPingPongScalar(SEchoFrames& d, float (&fs)[2][2]) {
    const SToneSection* tone = d.tone;
    SRingCursor c = d.at;
    for (int k = 0; k < (d.n & ~1); ++k) {
        const float z = d.noise[k];
        const float inL = d.in[0][k], inR = d.in[1][k];
        const float f1 = tone[1].Run(tone[0].Run(d.line[0][c.p1], z, fs[0][0]), z, fs[0][1]);
        const float f2 = tone[1].Run(tone[0].Run(d.line[1][c.p2], z, fs[1][0]), z, fs[1][1]);
        d.line[0][c.w] = z + 0.5f * (inL + inR) + d.U * f2;
        // The hand-over to the second line is not scaled, so U acts once per round trip. With flat
        // filters, U = 0.5 and a mono input of 1, the echoes are 1 from the first line, 1 from the
        // second, then 0.5 and 0.5.
        d.line[1][c.w] = z + f1;
        d.out[0][k] = d.dry * inL + d.g1L * f1 + d.g2L * f2;
        d.out[1][k] = d.dry * inR + d.g1R * f1 + d.g2R * f2;
        echoframes::Step(c, d.ring);
    }
    d.at = c;
}

// The same frames with the two lines' filters side by side in lanes 0 and 1.
void RunPingPongLanes(SEchoFrames& d, float (&fs)[2][2]) {
    const SToneLanes tone[2] = {SToneLanes(d.tone[0]), SToneLanes(d.tone[1])};
    F4 s0, s1;
    // The filter states live in s0 and s1 during the loop and have to be stored back after it, or
    // the next block would filter from old states.
    echoframes::LoadLineStates(fs, s0, s1);
    const F4 dry(d.dry);
    const F4 g1 = LanePair(d.g1L, d.g1R), g2 = LanePair(d.g2L, d.g2R);
    float* a = d.line[0];
    float* b = d.line[1];
    SRingCursor c = d.at;
    for (int k = 0; k < (d.n & ~1); ++k) {
        const float z = d.noise[k];
        const F4 in = LanePair(d.in[0][k], d.in[1][k]);
        const F4 echo = tone[1].Run(tone[0].Run(LanePair(a[c.p1], b[c.p2]), F4(z), s0), F4(z), s1);
        // The lanes cross here: the first line takes lane 1, the second line's echo, and the
        // second takes lane 0. The terms are added in the same order as in RunPingPongScalar,
        // because float sums depend on their order and both forms must agree bit for bit.
        a[c.w] = z + 0.5f * (Lane0(in) + Lane1(in)) + d.U * Lane1(echo);
        b[c.w] = z + Lane0(echo);
        const F4 out = dry * in + g1 * BroadcastLane0(echo) + g2 * BroadcastLane1(echo);
        d.out[0][k] = Lane0(out);
        d.out[1][k] = Lane1(out);
        echoframes::Step(c, d.ring);
    }
    echoframes::StoreLineStates(s0, s1, fs);
    d.at = c;
}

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
    // The length is still 0, so this call always sets it and runs Reset. No memory is laid out
    // yet, so that Reset clears the states and leaves the line flags alone.
    SetSamplingRate(rate);
}

CEcho::~CEcho() = default;

int CEcho::LengthAt(int rate) {
    // The product is taken in 64 bits so that a high rate cannot overflow before the limit
    // applies. 48000 gives 192000 frames, 96000 would give 384000 and is held at kMaxLineLength; a
    // rate of zero or less counts as 1.
    const int64_t wanted = 4 * static_cast<int64_t>(rate > 0 ? rate : 1);
    const int length = static_cast<int>(std::min<int64_t>(wanted, kMaxLineLength));
    return length < 4 ? 4 : length;
}

void CEcho::SetSamplingRate(int rate) {
    if (rate == m_nSamplingRate) return;
    CEffect::SetSamplingRate(rate);
    const int length = LengthAt(rate);
    // Two rates that both reach the limit share a length, and the lines then keep their echoes. A
    // length beyond the laid-out capacity makes HasMemory false, and Process passes the input on
    // until LayOutMemory provides longer lines.
    if (length != m_nLength) {
        m_nLength = length;
        Reset(true);
    }
}

int CEcho::MemoryFloatsAt(int rate, int /*factor*/) const { return 2 * LineFloats(LengthAt(rate)); }

void CEcho::LayOutMemory(float* memory, int rate, int /*factor*/) {
    // Rounding a line up to 16 floats, or 64 bytes, puts the second line on a 64-byte boundary
    // whenever the first is on one: 352799 frames take 352800 floats. With null memory the
    // capacity is 0 and HasMemory is false.
    m_nLineCapacity = memory != nullptr ? LineFloats(LengthAt(rate)) : 0;
    m_pLine[0] = memory;
    m_pLine[1] = memory != nullptr ? memory + m_nLineCapacity : nullptr;
    // The lines come zeroed (and their pages touched, off the render thread); they are cleared
    // again only once they have been written.
    m_bUntouched = true;
    m_bHoldsSilence = true;
    m_nQuietFrames = 0;
}

void CEcho::Reset(bool clear) {
    m_nQuietFrames = 0;
    if (clear && HasMemory()) {
        // The whole capacity is cleared, not just the current ring: the stereo ring leaves out the
        // last frame of an odd length, which ping-pong would read.
        if (!m_bUntouched)
            for (float* line : m_pLine) std::memset(line, 0, sizeof(float) * static_cast<size_t>(m_nLineCapacity));
        m_bUntouched = true;
        m_bHoldsSilence = true;
    }
    m_nWrite = 0;
    std::memset(m_fFilterState, 0, sizeof(m_fFilterState));
    std::memset(m_fDcState, 0, sizeof(m_fDcState));
}

float CEcho::LoopGain(float feedback, float gain1, float gain2) {
    // Gains below 1 do not count, so a cut never raises the loop gain. Feedback 1 with gains 2 and
    // 0.5 gives a boost of 1 and 0.99 / 2 = 0.495; with gains 1 and 0.5 it stays 0.99.
    const float boost = std::max(0.0f, std::max(gain1 - 1.0f, gain2 - 1.0f));
    return 0.99f * feedback / (1.0f + boost);
}

int CEcho::DelayFrames(int32_t divisionWord, float time, bool sync) const {
    double frames;
    if (sync) {
        int k = divisionWord >> 7;
        // The limit keeps the table reads in range: 44 reads triplet entry 2 and multiplier entry
        // 44 / 3 + 1 = 15, the last of its 16.
        k = k < 0 ? 0 : (k > kMaxDivision ? kMaxDivision : k);
        const double tempo = m_pContext->GetTempoBPM();
        const double per = CSynthTables::BeatFrequencyTriplets[k % 3] *
                           static_cast<double>(CSynthTables::BeatFrequencyMultiplier[k / 3 + 1]) * tempo;
        frames = per > 0.0 ? static_cast<double>(m_nSamplingRate) / per : static_cast<double>(m_nLength);
    } else {
        // A time of 1 means two seconds: 0.25 at 48000 gives 24000 frames.
        frames = 2.0 * static_cast<double>(m_nSamplingRate) * static_cast<double>(time);
    }
    // Compared as doubles before the cast, so a huge or infinite frame count becomes the line
    // length and is never converted to an integer it does not fit.
    int64_t d = frames < static_cast<double>(m_nLength) ? static_cast<int64_t>(frames) : m_nLength;
    if (d < 0) d = 0;
    // After rounding down to even, the delay is shorter than the ring in both modes: a length of
    // 352799 allows at most 352796, under the stereo ring of 352798.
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
        // The delay is shorter than the ring, so adding the ring once is enough: write position
        // 10, delay 24 and ring 192000 give 191986. The write position must already be inside the
        // ring.
        int p = m_nWrite - d[line];
        if (p < 0) p += ring;
        *out[line] = p;
    }
}

bool CEcho::PassesSilence(int n) {
    if (!CEcho::PassesSilentTicks(n)) return false;
    // A silent block that goes through Process also advances the noise by n, so skipping the block
    // this way leaves the noise at the same place.
    if (n > 0) AdvanceNoise(n);
    return true;
}

void CEcho::PassSilentTicks(int n, int count) {
    if (n <= 0) return;
    // Only the noise has to move: a block passed on in silence leaves the lines, the write
    // position and the filter states as they were.
    SkipNoise(n, count);
}

void CEcho::ProcessStereo(float* inL, float* inR, float* outL, float* outR, int n) {
    Process(inL, inR, outL, outR, n, true);
}

void CEcho::ProcessStereoReference(float* inL, float* inR, float* outL, float* outR, int n) {
    Process(inL, inR, outL, outR, n, false);
}

void CEcho::Process(float* inL, float* inR, float* outL, float* outR, int n, bool lanes) {
    if (n <= 0) return;
    // Taken before any of the early returns, so the noise moves on equally whether the block is
    // bypassed, silent or processed.
    const float* noise = AdvanceNoise(n);
    const float* tangent = CSynthTables::TangentTable.Get();
    // Without memory (no slot selects it) the echo passes its input on.
    if (IsBypassed() || tangent == nullptr || !HasMemory()) {
        CopyStereo(inL, inR, outL, outR, n);
        return;
    }
    // Silence into lines of zeros: the echoes are zeros too, wherever the lines are read.
    if (m_bHoldsSilence && AllBelow(inL, n, kSilenceLevel) && AllBelow(inR, n, kSilenceLevel)) {
        // Silence means below kSilenceLevel, not exactly zero, so the input is copied and not
        // replaced by zeros. The write position can stand still because every place in the lines
        // holds the same zeros.
        CopyStereo(inL, inR, outL, outR, n);
        return;
    }
    const SEchoChunk& r = *m_pRecord;
    const bool pingPong = r.m_nPingPong != 0;
    const int ring = RingLength(m_nLength, pingPong);
    if (AllBelow(inL, n, kSilenceLevel) && AllBelow(inR, n, kSilenceLevel)) {
        // Once the silence has run through the whole ring, lines whose echoes have died below the
        // silence level are cleared and held silent.
        m_nQuietFrames += n;
        if (m_nQuietFrames >= ring) {
            // Starting the count again limits the scan of both lines to once per ring of silence.
            // With a ring of 192000 and blocks of 64 frames that is one scan in 3000 blocks; if
            // the echoes are still above the level, the next comes a full ring later.
            m_nQuietFrames = 0;
            const float* state = &m_fFilterState[0][0];
            if (AllBelow(m_pLine[0], ring, kSilenceLevel) && AllBelow(m_pLine[1], ring, kSilenceLevel) &&
                AllBelow(state, 4, kSilenceLevel) && AllBelow(m_fDcState, 2, kSilenceLevel)) {
                Reset(true);
                CopyStereo(inL, inR, outL, outR, n);
                return;
            }
        }
    } else {
        m_nQuietFrames = 0;
    }
    m_bHoldsSilence = false;
    // Has to be dropped before the lines are written: a later Reset skips the clearing while it is
    // set, and the old echoes would come back.
    m_bUntouched = false;
    float* const* mods = GetModulators();
    // The ring can shrink by a frame when ping-pong is switched off: position 352798 is valid in a
    // ring of 352799 but not in one of 352798. CalculateDelays relies on this wrap.
    if (m_nWrite >= ring) m_nWrite = 0;
    int read[2];
    CalculateDelays(&read[0], &read[1]);

    SEchoFrames d;
    d.noise = noise;
    d.in[0] = inL;
    d.in[1] = inR;
    d.out[0] = outL;
    d.out[1] = outR;
    d.line[0] = m_pLine[0];
    d.line[1] = m_pLine[1];
    d.n = n;
    d.ring = ring;
    float gains[2];
    for (int i = 0; i < 2; ++i) {
        const SEQ2Band& band = r.m_Filters.m_Bands[i];
        const double t = tangent[ReadPitchIndex(band.m_Frequency)];
        gains[i] = ReadTable(band.m_Gain, CSynthTables::SaturationGainTable);
        d.tone[i] = SToneSection::Make(t, gains[i], band.m_nType == 0, i == 0);
    }
    const float feedback = ReadTable(r.m_Feedback, CSynthTables::VolumeTableDoubleSided);
    // Needs both gains, so it comes after the loop that reads them.
    d.U = LoopGain(feedback, gains[0], gains[1]);
    const float E = ReadTable(r.m_Mix, CSynthTables::VolumeTableLinear);
    const float s = r.m_Width.GetValue(mods);
    const float c = r.m_Centre.GetValue(mods);
    // B and C place the first and second line's echo from left (0) to right (1). Centre 0.5 and
    // width 1 give 0 and 1, one line per side; width 0 puts both at 0.5. Centre 0.75 with width 1
    // would put C at 1.25, which is clipped to 1.
    const float B = Clip01(c - 0.5f * s);
    const float C = Clip01(c + 0.5f * s);
    d.dry = 1.0f - E;
    d.g1L = E * (1.0f - B);
    d.g1R = E * B;
    d.g2L = E * (1.0f - C);
    d.g2R = E * C;

    d.at = SRingCursor{m_nWrite, read[0], read[1]};
    if (!pingPong) {
        m_pContext->GetDcBlockerCoefficients(&d.dcB, &d.dcA);
        // A position left odd by ping-pong blocks must still have its pair inside the ring.
        if (d.at.w + 1 >= ring) d.at.w = 0;
        if (d.at.p1 + 1 >= ring) d.at.p1 = 0;
        if (d.at.p2 + 1 >= ring) d.at.p2 = 0;
        if (lanes && simdforms::Runs(eKernelFamily::kEchoFrames, eSimdForm::kAvx2)) {
            RunStereoLanesWide(d, m_fFilterState, m_fDcState);
        } else if (lanes) {
            echoframes::RunStereoLanes(d, m_fFilterState, m_fDcState);
        } else {
            // Reached only through ProcessStereoReference; the lane forms above must give the same
            // bits.
            RunStereoScalar(d, m_fFilterState, m_fDcState);
        }
    } else if (lanes) {
        RunPingPongLanes(d, m_fFilterState);
    } else {
        RunPingPongScalar(d, m_fFilterState);
    }
    // The odd frame never enters the lines, and the write position moves by n - 1.
    if ((n & 1) != 0) {  // blocks are even; an odd last frame passes dry
        outL[n - 1] = inL[n - 1];
        outR[n - 1] = inR[n - 1];
    }
    // Only the write position is kept. The read positions are worked out afresh from it in each
    // processed block, so a changed delay time takes effect as a jump at the start of a block.
    m_nWrite = d.at.w;
}
