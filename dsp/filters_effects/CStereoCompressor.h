// Stereo-linked compressor insert effect with a selectable side chain, a knee-smoothed gain table and make-up gain.
#pragma once

#include "dsp/filters_effects/CEffect.h"

struct SCompressorChunk;

class CStereoCompressor : public CEffect {
public:
    static constexpr int kTableSize = 1025;    // gain at envelope amplitude k / 256, up to 4
    static constexpr int kCurvePoints = 1281;  // -60 dB to +20 dB in 1/16 dB steps

    CStereoCompressor(int rate, CRenderContext* context, CMidiLayer* layer, SCompressorChunk* record);
    ~CStereoCompressor() override;

    void ProcessStereo(float* inL, float* inR, float* outL, float* outR, int n) override;
    // Sets the envelope to 0; the argument is ignored.
    void Reset(bool clear) override;
    // The gain table's clamp hides an envelope that is not finite.
    bool KeepsNumbers() const override;
    void Rewind() override;

    // Rebuilds the gain table for a knee half-width in 1/16 dB points (0..254), a threshold
    // value (0..16256: -20 dB to 0 dB) and a ratio value (0..16256: 1:1 to 20:1); nothing when
    // all three equal those of the current table.
    void CalculateTable(int knee, int threshold, int ratio);

    const float* GetGainTable() const { return m_fGainTable; }
    float GetEnvelope() const { return m_fEnvelope; }

    // The side-chain source of a choice word, kept inside 0..3.
    static int SideChainSource(int32_t word);

private:
    SCompressorChunk* m_pRecord;
    float m_fGainTable[kTableSize];
    float m_fCurveGains[kCurvePoints];
    int m_nTableKnee;
    int m_nTableThreshold;
    int m_nTableRatio;
    float m_fEnvelope;
};
