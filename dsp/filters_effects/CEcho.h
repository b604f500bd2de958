// Stereo echo insert effect: two delay lines, free or tempo-synced times, tone filters in the feedback loop, placement and ping-pong.
#pragma once

#include "dsp/filters_effects/CEffect.h"
#include "dsp/filters_effects/SToneSection.h"

struct SEchoChunk;
struct SEchoFrames;

class CEcho : public CEffect {
public:
    // The longest line: four seconds at the running rate, held at this.
    static constexpr int kMaxLineLength = 352799;
    // The multiplier table has 16 entries read at division / 3 + 1.
    static constexpr int kMaxDivision = 44;

    CEcho(int rate, CRenderContext* context, CMidiLayer* layer, SEchoChunk* record);
    ~CEcho() override;

    // The two lines run side by side in two lanes.
    void ProcessStereo(float* inL, float* inR, float* outL, float* outR, int n) override;
    // The same block one line after the other, frame by frame: the form ProcessStereo is held
    // to, bit for bit.
    void ProcessStereoReference(float* inL, float* inR, float* outL, float* outR, int n);
    // Nothing when the rate is unchanged; a new line length clears the lines.
    void SetSamplingRate(int rate) override;
    // clear: zero the lines; always: write position 0 and all filter and DC states cleared.
    void Reset(bool clear) override;
    // Both lines of the rate's length, each from a 64-byte boundary.
    int MemoryFloatsAt(int rate, int factor) const override;
    bool HasMemory() const override { return m_pLine[1] != nullptr && m_nLength <= m_nLineCapacity; }
    bool PassesSilence(int n) override;
    bool PassesSilentTicks(int n) const override {
        if (n <= 0) return true;
        const bool passes = IsBypassed() || CSynthTables::TangentTable.Get() == nullptr || !HasMemory();
        return passes || m_bHoldsSilence;
    }
    void PassSilentTicks(int n, int count) override;

    // The two delays in frames for the record's current settings (limited to the line and
    // even), the first from the left settings, the second from the right ones.
    void CalculateDelayTimes(int* first, int* second) const;
    // The read positions of both lines for the current write position.
    void CalculateDelays(int* first, int* second) const;
    // 0.99 x feedback, lowered by the larger boost of the two filters.
    static float LoopGain(float feedback, float gain1, float gain2);

    int GetLineLength() const { return m_nLength; }
    int GetWritePosition() const { return m_nWrite; }

private:
    void Process(float* inL, float* inR, float* outL, float* outR, int n, bool lanes);
    int DelayFrames(int32_t divisionWord, float time, bool sync) const;
    void LayOutMemory(float* memory, int rate, int factor) override;
    // The line length at a running rate, and the floats a line takes in the block.
    static int LengthAt(int rate);
    static int LineFloats(int length) { return (length + 15) & ~15; }
    // echoframes::RunStereoLanes, built apart for AVX2.
    static void RunStereoLanesWide(SEchoFrames& d, float (&filters)[2][2], float (&dcState)[2]);

    SEchoChunk* m_pRecord;
    // The two lines in the block, and the frames each holds.
    float* m_pLine[2] = {nullptr, nullptr};
    int m_nLineCapacity = 0;
    int m_nLength;
    int m_nWrite;
    // [line][section]
    float m_fFilterState[2][2];
    float m_fDcState[2];
    // Both lines hold zeros: set when they are cleared, dropped by the first block that is not
    // silence.
    bool m_bHoldsSilence;
    // The lines hold the zeros they were allocated with: nothing has written them yet.
    bool m_bUntouched = false;
    // Frames of silence in a row the sounding lines have taken in: once they span the ring, the
    // lines are looked at and, where their echoes have died below the silence level, cleared,
    // so that the echo holds silence again until it is fed.
    int64_t m_nQuietFrames = 0;
};
