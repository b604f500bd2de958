// Stereo chorus insert effect: two LFO-modulated delay lines with feedback, read with eight-tap sinc interpolation and placed by centre and width.
#pragma once

#include <cstdint>
#include <memory>

#include "dsp/common/CBlockRamp.h"
#include "dsp/filters_effects/CEffect.h"
#include "dsp/filters_effects/IEffectLFO.h"

struct SChorusChunk;
struct SChorusBlock;

class CChorus : public CEffect {
public:
    // The layer's line length.
    static constexpr int kDefaultLength = 16384;
    // Read positions are write x 65536 - delay in 32 bits, so the line stays below 32768.
    static constexpr int kMaxLength = 16384;

    // length: frames per delay line, a power of two (others are rounded down to one, at least 64).
    // lfo: the sweep, made by the effect chain.
    CChorus(int length, int64_t rate, CRenderContext* context, CMidiLayer* layer, SChorusChunk* record,
            std::unique_ptr<IEffectLFO> lfo);
    ~CChorus() override;

    void ProcessStereo(float* inL, float* inR, float* outL, float* outR, int n) override;
    // The same block a frame at a time: the form ProcessStereo's vectors of frames are held to,
    // bit for bit.
    void ProcessStereoReference(float* inL, float* inR, float* outL, float* outR, int n);
    // The two lines and their guards (128 KB at the default length, at every rate).
    int MemoryFloatsAt(int /*rate*/, int /*factor*/) const override { return 2 * (m_nLength + 16); }
    bool HasMemory() const override { return m_pLine[1] != nullptr; }
    void SetSamplingRate(int rate) override;
    // Previous gains and delays to none, write position 0, LFO phase restarted; clear zeroes the
    // lines and their guard.
    void Reset(bool clear) override;
    void Rewind() override;

    // The target delays of the record in 1/65536 frames for LFO outputs oL and oR.
    void TargetDelays(float oL, float oR, double* left, double* right) const;
    // The feedback factor: 0.99 x the double-sided volume table value.
    float GetFeedback() const;
    double GetDelayScale() const { return m_dDelayScale; }
    int GetLength() const { return m_nLength; }
    double GetPreviousDelay(int side) const { return m_PreviousDelay[side & 1].Previous(); }

private:
    // vectors: frames a vector at a time where the delays allow it.
    void Process(float* inL, float* inR, float* outL, float* outR, int n, bool vectors);
    // ChorusFrames over count vectors of eight frames from frame k and write on, built apart for
    // AVX2.
    static void ChorusEightFrames(const SChorusBlock& block, int k, int write, int count);
    void LayOutMemory(float* memory, int rate, int factor) override;

    SChorusChunk* m_pRecord;
    std::unique_ptr<IEffectLFO> m_pLFO;
    int m_nLength;
    float* m_pLine[2] = {nullptr, nullptr};
    // The lines hold zeros: nothing has written them since they were allocated or cleared, so a
    // clear has nothing to do.
    bool m_bUntouched = false;
    int m_nWrite;
    // dry, L->L, L->R, R->L, R->R
    CBlockRamp<float> m_PreviousGain[5];
    CBlockRamp<double> m_PreviousDelay[2];
    double m_dDelayScale;
};
