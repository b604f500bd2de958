// The voice filter module: thirteen analog-modelled zero-delay types with swept cutoff, key tracking and portamento, output gain, and a hiss-adding bypass.
#pragma once

#include <cstdint>

#include "dsp/common/CBlockRamp.h"
#include "dsp/filters_effects/CHissNoiseStream.h"
#include "dsp/filters_effects/SZeroDelayFilterBlock.h"
#include "dsp/filters_effects/eAnalogModelingQualities.h"
#include "dsp/voice/CMIDISynth.h"

class CFilterBatch;
struct SSweepingFilterChunk;

// Reads the interleaved stereo block of the module on input 1 and writes (or adds) the filtered
// block to its output buffer, one tick per render. Parameters are read once per tick; the cutoff
// index and the gain are ramped linearly from where the previous tick ended. The processing
// routine is chosen by UpdateDiscreteParameters / UpdateFunctionPointers, never per sample.
class CSweepingFilter2 : public CMIDISynth {
public:
    // Model numbers.
    static constexpr int kModelLadder = 2;
    static constexpr int kModelDiodeLadder = 3;
    static constexpr int kModelStateVariable = 4;
    static constexpr int kModelMS20 = 5;
    static constexpr int kNumberOfTypes = 13;
    // Top of the cutoff index: 8190 pitch steps x 512.
    static constexpr int32_t kMaxCutoffIndex = 8190 * 512;

    CSweepingFilter2(long rate, CMidiSynthEngine* engine, CMidiChannel* channel, CMidiLayer* layer,
                     CComplexMidiSynth* voice);
    ~CSweepingFilter2() override;

    // ---- Module slots ----
    void OnNoteOn(short note, short velocity) override;
    void OnNoteOff(short velocity) override;
    bool IsInputPinLowRes(int pin) override;
    void CopyStateFromOtherSynth(CMIDISynth* other) override;
    void PrepareForPlayback() override;
    void Reset(bool full) override;
    void SetPlaybackRate(long rate) override;
    void UpdateDiscreteParameters() override;
    void UpdateFunctionPointers() override;

    // ---- Settings from the voice graph ----
    // Takes effect at the next UpdateFunctionPointers.
    void SetFilterModeling(eAnalogModelingQualities quality) { m_eQuality = quality; }
    // The engine's hiss model of that index; an index outside the models (a damaged preset) is
    // clamped into their range.
    void SetNoiseType(int type);
    // A filter followed by a second one in serial routing uses its gain without modulation.
    void SetGainBypassed(bool bypassed) { m_bGainBypassed = bypassed; }
    // While batch is set, a model tick prepares its block and leaves the filtering to the
    // batch (the bypass, which reads its input at once, always runs in place).
    void SetBatch(CFilterBatch* batch) { m_pBatch = batch; }
    // True when the ticks run a filter model, not the bypass.
    bool RendersModel() const { return !m_bBypassed; }

    // Twice the gain parameter (modulated unless the gain is bypassed).
    float GetGain();
    // The target cutoff index of the tick: ((note pitch + (bend - 128) / 2) x key tracking +
    // cutoff x 8190) x 512, clamped to 0 to 8190 x 512.
    int32_t GetCutoff();

    // ---- Processing routines (one tick each) ----
    void ReSampleBypassed();
    void ReSampleAddOutputBypassed();
    void ReSampleLadderBasic();
    void ReSampleAddOutputLadderBasic();
    void ReSampleLadderNormal();
    void ReSampleAddOutputLadderNormal();
    void ReSampleDiodeLadderBasic();
    void ReSampleAddOutputDiodeLadderBasic();
    void ReSampleStateVariableBasic();
    void ReSampleAddOutputStateVariableBasic();
    void ReSampleStateVariableNormal();
    void ReSampleAddOutputStateVariableNormal();
    void ReSampleMS20LPBasic();
    void ReSampleAddOutputMS20LPBasic();
    void ReSampleMS20LPNormal();
    void ReSampleAddOutputMS20LPNormal();
    void ReSampleMS20HPBasic();
    void ReSampleAddOutputMS20HPBasic();
    void ReSampleMS20HPNormal();
    void ReSampleAddOutputMS20HPNormal();

    void LadderZeroDelayBasicStereo(bool add);
    void LadderZeroDelayNormalStereo(bool add);
    void DiodeLadderZeroDelayBasicStereo(bool add);
    void StateVariableZeroDelayBasicStereo(bool add);
    void StateVariableZeroDelayNormalStereo(bool add);
    void MS20LPZeroDelayBasicStereo(bool add);
    void MS20LPZeroDelayNormalStereo(bool add);
    void MS20HPZeroDelayBasicStereo(bool add);
    void MS20HPZeroDelayNormalStereo(bool add);

    // ---- State, for the voice graph and tests ----
    int GetTypeNumber() const { return m_nTypeNumber; }
    int GetModel() const { return m_nModel; }
    int GetSubMode() const { return m_nSubMode; }
    int GetPoles() const { return m_nPoles; }
    eAnalogModelingQualities GetFilterModeling() const { return m_eQuality; }
    int GetNoiseType() const { return m_nNoiseType; }
    bool IsGainBypassed() const { return m_bGainBypassed; }
    float GetNotePitch() const { return m_fNotePitch; }
    int GetPortamentoBlocks() const { return m_nPortamentoBlocks; }
    int32_t GetLastCutoffIndex() const { return m_nLastCutoffIndex; }
    float GetLastGain() const { return m_LastGain.Previous(); }
    const float* GetLeftState() const { return m_fLeftState; }
    const float* GetRightState() const { return m_fRightState; }
    CHissNoiseStream& GetNoiseStream() { return m_Noise; }
    RenderEntry GetRenderEntry() const { return m_pRenderEntry; }
    RenderEntry GetRenderEntryAdd() const { return m_pRenderEntryAdd; }

private:
    // The header is the record's first member. Inline: every tick reads it three times.
    SSweepingFilterChunk* Chunk() const { return reinterpret_cast<SSweepingFilterChunk*>(m_pParameters); }
    // GetGain and GetCutoff of a record at hand, inline where the tick prepares its block.
    inline float GainOf(const SSweepingFilterChunk& p) const;
    inline int32_t CutoffOf(const SSweepingFilterChunk& p) const;
    // Model, sub-mode and poles of a type number 0 to 12.
    void ApplyType(int type);
    // Integrator states 0; the next tick starts its ramps at the targets.
    void ClearState();
    // The steps every model tick shares: ended check, portamento, cutoff sweep, gain ramp,
    // parameters and tables. False when nothing is to be rendered (the output is cleared
    // for the write variant).
    bool PrepareBlock(SZeroDelayFilterBlock& block, bool add);
    void Bypassed(bool add);
    // Prepares the tick's block and filters it with routine, or leaves it to the batch.
    void RenderModel(bool add, void (*routine)(const SZeroDelayFilterBlock&, bool));
    // Clears the output block of the write variant.
    void Silence(bool add);

    int32_t m_nLastCutoffIndex;
    CBlockRamp<float> m_LastGain;
    float m_fLeftState[4];
    float m_fRightState[4];
    int32_t m_nTypeNumber;
    int32_t m_nSubMode;
    int32_t m_nPoles;
    int32_t m_nModel;
    eAnalogModelingQualities m_eQuality;
    CHissNoiseStream m_Noise;
    int32_t m_nNoiseType;
    bool m_bPortamento;
    bool m_bBypassed;
    bool m_bGainBypassed;
    float m_fNotePitch;
    float m_fPitchStep;
    int32_t m_nPortamentoBlocks;
    CFilterBatch* m_pBatch = nullptr;
};
