// Stereo chorus insert effect: two LFO-modulated delay lines with feedback, read with eight-tap sinc interpolation and placed by centre and width.
#include "dsp/filters_effects/CChorus.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/Clip01.h"
#include "dsp/common/Simd.h"
#include "dsp/common/SimdForms.h"
#include "dsp/common/SincRingReader.h"
#include "dsp/common/StereoCopy.h"
#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/ChorusFrames.h"
#include "foundation/EffectChunks.h"

namespace {

// The ring is indexed with length - 1 as a bit mask, which needs a power of two: 5000 becomes
// 4096, and anything below 128, even a negative length, becomes 64.
int PowerOfTwoLength(int length) {
    if (length > CChorus::kMaxLength) length = CChorus::kMaxLength;
    int p = 64;
    while (p * 2 <= length) p *= 2;
    return p;
}

}  // namespace

CChorus::CChorus(int length, int64_t rate, CRenderContext* context, CMidiLayer* layer, SChorusChunk* record,
                 std::unique_ptr<IEffectLFO> lfo)
    : CEffect(context, layer, &record->m_nBypass),
      m_pRecord(record),
      m_pLFO(std::move(lfo)),
      m_nLength(PowerOfTwoLength(length)),
      m_nWrite(0),
      m_dDelayScale(0.0) {
    // The record and the LFO must both exist here, since they are used at once. The Reset below
    // finds no line memory yet and so clears nothing.
    m_pLFO->SetChunk(&record->m_LFO);
    SetSamplingRate(static_cast<int>(rate));
    Reset(true);
}

CChorus::~CChorus() = default;

void CChorus::LayOutMemory(float* memory, int /*rate*/, int /*factor*/) {
    m_pLine[0] = memory;
    // Each line takes its length plus 16 floats, as MemoryFloatsAt counts them. Null memory leaves
    // the second pointer null, which is what HasMemory tests.
    m_pLine[1] = memory != nullptr ? memory + m_nLength + 16 : nullptr;
    // This relies on the memory arriving zeroed, because the next clearing Reset will skip its
    // memset.
    m_bUntouched = true;
}

void CChorus::SetSamplingRate(int rate) {
    CEffect::SetSamplingRate(rate);
    m_pLFO->SetSamplingRate(rate);
    // A delay value of 1 stands for 10 ms: at 48000 Hz that is 480 frames, or 31457280 in 1/65536
    // frames.
    m_dDelayScale = static_cast<double>(static_cast<float>(rate) * 0.01f) * 65536.0;
}

void CChorus::Reset(bool clear) {
    for (CBlockRamp<float>& g : m_PreviousGain) g.Reset();
    for (CBlockRamp<double>& d : m_PreviousDelay) d.Reset();
    m_nWrite = 0;
    m_pLFO->Reset();
    if (clear && HasMemory() && !m_bUntouched) {
        // The eight floats past the length are the guard copies that Process writes; left
        // uncleared, they would let old sound back in at the ring's end.
        for (float* line : m_pLine) std::memset(line, 0, sizeof(float) * static_cast<size_t>(m_nLength + 8));
        m_bUntouched = true;
    }
}

// Restarts the sweep alone; the lines, the write position and the ramps carry on.
void CChorus::Rewind() { m_pLFO->Reset(); }

// The LFO output is added after the record's value is clipped, so the sum can fall below 0 or
// exceed the line. Process limits it.
void CChorus::TargetDelays(float oL, float oR, double* left, double* right) const {
    float* const* mods = GetModulators();
    *left = m_dDelayScale * static_cast<double>(oL + m_pRecord->m_LeftDelay.GetValueClipped(mods));
    *right = m_dDelayScale * static_cast<double>(oR + m_pRecord->m_RightDelay.GetValueClipped(mods));
}

float CChorus::GetFeedback() const {
    const float f = 0.99f * ReadTable(m_pRecord->m_Feedback, CSynthTables::VolumeTableDoubleSided);
    // Bounding the factor at 0.99 keeps it below 1 in magnitude for either sign, whatever the
    // table yields.
    return f > 0.99f ? 0.99f : (f < -0.99f ? -0.99f : f);
}

void CChorus::ProcessStereo(float* inL, float* inR, float* outL, float* outR, int n) {
    Process(inL, inR, outL, outR, n, true);
}

void CChorus::ProcessStereoReference(float* inL, float* inR, float* outL, float* outR, int n) {
    Process(inL, inR, outL, outR, n, false);
}

// Takes one LFO value per side for the block, ramps delays and gains towards the new targets, then
// runs the frames in eights, fours or singly. The mixture of sizes may change from block to block,
// as it depends on the delays and the write position.
void CChorus::Process(float* inL, float* inR, float* outL, float* outR, int n, bool vectors) {
    if (n <= 0) return;
    if (!HasMemory()) {
        CopyStereo(inL, inR, outL, outR, n);
        return;
    }
    if (PassBypassedBlock(*m_pLFO, IsBypassed(), inL, inR, outL, outR, n)) return;
    // Set only after the early returns: a block that never reaches the lines leaves them marked as
    // zero, and a later clear stays free.
    m_bUntouched = false;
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
        const CBlockRamp<double>::SSpan delay = m_PreviousDelay[side].Advance(target[side], n);
        start[side] = static_cast<int32_t>(delay.m_Start);
        step[side] = static_cast<int32_t>(delay.m_Step);
    }

    const float w = r.m_Mix.GetValueClipped(mods);
    const float s = r.m_Width.GetValue(mods);
    const float c = r.m_Centre.GetValue(mods);
    // a and b are the places of the left and right voice between left (0) and right (1). Centre
    // 0.5 with width 1 gives 0 and 1, fully apart; width 0 puts both at 0.5. The two gains of a
    // voice add up to w.
    const float a = Clip01(c - 0.5f * s);
    const float b = Clip01(c + 0.5f * s);
    const float gains[5] = {1.0f - w, w * (1.0f - a), w * a, w * (1.0f - b), w * b};
    CBlockRamp<float>::SSpan ramp[5];
    const float frames = static_cast<float>(n);
    for (int g = 0; g < 5; ++g) ramp[g] = m_PreviousGain[g].Advance(gains[g], frames);
    const float f = GetFeedback();
    const float* sinc = CSynthTables::SincTable8;
    const int mask = m_nLength - 1;
    const float* ins[2] = {inL, inR};
    // One frame of a side: the line's read, and the input with the feedback written.
    const auto frame = [&](int side, int k, int at) {
        float* line = m_pLine[side];
        const uint32_t delay = static_cast<uint32_t>(start[side] + k * step[side]);
        // Unsigned arithmetic lets the position wrap below zero: at = 10 with a delay of 100.5
        // frames gives -90.5, which the mask folds to 16293.5 in a line of 16384.
        const int32_t p = static_cast<int32_t>(static_cast<uint32_t>(at) * 65536u - delay);
        const float sum = ReadRingSinc8<16>(line, mask, p, sinc);
        float stored = ins[side][k] + f * sum;
        // A feedback tail that has died away is let go before it turns denormal.
        stored = std::fabs(stored) < 1e-20f ? 0.0f : stored;
        line[at] = stored;
        // The first eight frames are repeated behind the line's end, so that an eight-tap read
        // starting near the end runs on without wrapping.
        if (at <= 7) line[m_nLength + at] = stored;
        return sum;
    };
    const SChorusBlock block{{m_pLine[0], m_pLine[1]},
                             mask,
                             {start[0], start[1]},
                             {step[0], step[1]},
                             {inL, inR},
                             f,
                             sinc,
                             {ramp[0], ramp[1], ramp[2], ramp[3], ramp[4]},
                             outL,
                             outR};
    // The shortest delay of the block, in whole frames (the delays ramp in a line).
    const auto shortest = [&](int side) {
        const int64_t first = start[side], last = first + static_cast<int64_t>(n - 1) * step[side];
        return (first < last ? first : last) >> 16;
    };
    const int64_t least = shortest(0) < shortest(1) ? shortest(0) : shortest(1);
    // The last frame of a four reads around write + 3 - 12, that of an eight around write + 7 -
    // 16. Both are write - 9, which leaves the same room for the taps that reach ahead.
    const bool fours = vectors && least >= 12;
    const bool eights = vectors && simdforms::Runs(eKernelFamily::kChorusFrames, eSimdForm::kAvx2) && least >= 16;
    int write = m_nWrite;
    for (int k = 0; k < n;) {
        // Frames a vector at a time where the newest point they read lies before the first they
        // write; the guard copies at the line's start, and the line's end, take the frames one
        // by one.
        if (eights && k + 8 <= n && write > 7 && write + 8 <= mask + 1) {
            // As many vectors of eight as fit before the block's end and the line's.
            const int count = std::min((n - k) / 8, (mask + 1 - write) / 8);
            // With 64 frames left and write = 16360 in a line of 16384, count is 3. Write then
            // wraps to 0, eight single frames fill the guard, and four more vectors finish the
            // block.
            ChorusEightFrames(block, k, write, count);
            write = (write + 8 * count) & mask;
            k += 8 * count;
            continue;
        }
        if (fours && k + 4 <= n && write > 7 && write + 4 <= mask + 1) {
            ChorusFrames<F4>(block, k, write);
            write = (write + 4) & mask;
            k += 4;
            continue;
        }
        // Both lines advance before either output is stored, since each output mixes both voices
        // and the inputs may share the output buffers.
        const float d0 = frame(0, k, write), d1 = frame(1, k, write);
        const float dry = ramp[0].At(k);
        outL[k] = dry * inL[k] + ramp[1].At(k) * d0 + ramp[3].At(k) * d1;
        outR[k] = dry * inR[k] + ramp[2].At(k) * d0 + ramp[4].At(k) * d1;
        write = (write + 1) & mask;
        ++k;
    }
    m_nWrite = write;
}
