// The effects' parts of the channel's parameter record, with the effect LFO and the two-band equaliser inside them.
#pragma once

#include <cstdint>

#include "foundation/CDriveCurve.h"
#include "foundation/CModulateableParameter.h"
#include "foundation/SSynthChunkHeader.h"

// See SSynthChunkHeader.h for the notation of the comments.

// The effect LFO of the tremolo (its whole record, k0..k8 as listed), the chorus and the
// phaser (their own parameter numbers, see there).
struct SLFOChunk {
    SSynthChunkHeader m_Header;
    int32_t m_nOff = 0;              // k0
    int32_t m_nTempoSync = 0;        // k4
    CModulateableParameter m_Rate;   // k2
    CModulateableParameter m_Depth;  // k1
    CModulateableParameter m_Unused;
    int32_t m_nWaveform = 0;               // k3
    CModulateableParameter m_StereoPhase;  // k7
    CModulateableParameter m_Detune;       // k8
    int32_t m_nBeatMultiplier = 0;         // k5
    int32_t m_nTriplet = 0;                // k6
};

// One band of a two-band equaliser: its type switch, frequency and gain.
struct SEQ2Band {
    int32_t m_nType = 0;
    CModulateableParameter m_Frequency;
    CModulateableParameter m_Gain;
};

// A two-band equaliser inside other effects.
struct SEQ2EffectChunk {
    int32_t m_nBypass = 0;
    int32_t m_nOn = 0;
    SEQ2Band m_Bands[2];
};

// 7 parameters.
struct SLoFiEffectChunk {
    SSynthChunkHeader m_Header;
    int32_t m_nBypass = 0;               // k0
    CModulateableParameter m_Mix;        // k1
    CModulateableParameter m_BitDepth;   // k2
    CModulateableParameter m_Hold;       // k3
    int32_t m_nParameter4 = 0;           // k4
    CModulateableParameter m_Cutoff;     // k5
    CModulateableParameter m_Resonance;  // k6
};

// 28 parameters. Pre-filters: band 1 type k3, frequency k2, gain k4; band 2 k6, k5, k7.
// Post-filters: band 1 k9, k8, k10; band 2 k12, k11, k13. The curve's segments: start, final,
// length, slope = k15, k17, k16, k18; -, k20, k19, k21; -, k23, k22, k24; -, k26, k25, k27.
struct SDistortionEffectChunk {
    SSynthChunkHeader m_Header;
    int32_t m_nBypass = 0;         // k0
    CModulateableParameter m_Mix;  // k1
    SEQ2EffectChunk m_PreFilters;
    SEQ2EffectChunk m_PostFilters;
    CModulateableParameter m_Drive;  // k14
    CModulateableParameter m_EnvelopeAmount;
    int32_t m_nEnvelopeAttack = 0;
    int32_t m_nEnvelopeRelease = 0;
    int32_t m_nUnused = 0;
    CDriveCurve m_DriveCurve;
};

// 15 parameters. LFO: tempo sync k8, rate k6, waveform k11, stereo phase k13, detune k14,
// beat multiplier k9, triplet k10.
struct SPhaserEffectChunk {
    SSynthChunkHeader m_Header;
    int32_t m_nBypass = 0;               // k0
    CModulateableParameter m_Frequency;  // k2
    CModulateableParameter m_Spread;     // k3
    CModulateableParameter m_Feedback;   // k12
    CModulateableParameter m_Mix;        // k7
    int32_t m_nSweepRange = 0;           // k4
    int32_t m_nSpreadModulation = 0;     // k5
    int32_t m_nStages = 0;               // k1
    SLFOChunk m_LFO;
};

// 17 parameters.
struct SEnsembleEffectChunk {
    SSynthChunkHeader m_Header;
    int32_t m_nBypass = 0;  // k0
    CModulateableParameter m_Unused1;
    CModulateableParameter m_Delay;             // k5
    CModulateableParameter m_Spacing;           // k9
    CModulateableParameter m_PhaseSpread;       // k4
    CModulateableParameter m_Parameter8;        // k8
    CModulateableParameter m_Parameter12;       // k12
    CModulateableParameter m_Parameter15;       // k15
    CModulateableParameter m_Width;             // k3
    CModulateableParameter m_Centre;            // k16
    CModulateableParameter m_Mix;               // k1
    CModulateableParameter m_LFO1DelayDepth;    // k6
    CModulateableParameter m_LFO1SpacingDepth;  // k10
    CModulateableParameter m_LFO2DelayDepth;    // k7
    CModulateableParameter m_LFO2SpacingDepth;  // k11
    CModulateableParameter m_LFO1Rate;          // k13
    CModulateableParameter m_LFO2Rate;          // k14
    int32_t m_nVoices = 0;                      // k2
    int32_t m_nFiltersOn = 0;
    int32_t m_nUnused2 = 0;
    SEQ2EffectChunk m_Filters;
};

// 19 parameters.
struct SEQ4EffectChunk {
    SSynthChunkHeader m_Header;
    int32_t m_nBypass = 0;                        // k0
    int32_t m_nParameter4 = 0;                    // k4
    CModulateableParameter m_LowShelfFrequency;   // k5
    CModulateableParameter m_LowShelfGain;        // k6
    int32_t m_nParameter13 = 0;                   // k13
    CModulateableParameter m_HighShelfFrequency;  // k14
    CModulateableParameter m_HighShelfGain;       // k15
    CModulateableParameter m_Peak1Frequency;      // k7
    CModulateableParameter m_Peak1Gain;           // k8
    CModulateableParameter m_Peak1Quality;        // k9
    CModulateableParameter m_Peak2Frequency;      // k10
    CModulateableParameter m_Peak2Gain;           // k11
    CModulateableParameter m_Peak2Quality;        // k12
    int32_t m_nLowPassOn = 0;                     // k16
    int32_t m_nLowPassSlope = 0;                  // k17
    CModulateableParameter m_LowPassCutoff;       // k18
    int32_t m_nHighPassOn = 0;                    // k1
    int32_t m_nHighPassSlope = 0;                 // k2
    CModulateableParameter m_HighPassCutoff;      // k3
};

// 25 parameters. Equaliser 2: on k20, band 1 frequency k21, gain k22, band 2 k23, k24;
// equaliser 1: on k15, k16, k17, k18, k19.
struct SReverbChunk {
    SSynthChunkHeader m_Header;
    int32_t m_nBypass = 0;                // k0
    int32_t m_nParameter11 = 0;           // k11
    CModulateableParameter m_Size;        // k12
    CModulateableParameter m_Position;    // k9
    CModulateableParameter m_Mix;         // k10
    CModulateableParameter m_Decay;       // k13
    int32_t m_nDensity = 0;               // k1
    int32_t m_nSpread = 0;                // k2
    int32_t m_nModulationDepth = 0;       // k3
    int32_t m_nModulationRate = 0;        // k4
    CModulateableParameter m_Parameter5;  // k5
    CModulateableParameter m_Parameter6;  // k6
    CModulateableParameter m_Parameter7;  // k7
    CModulateableParameter m_Parameter8;  // k8
    CModulateableParameter m_Balance;     // k14
    SEQ2EffectChunk m_Equaliser2;
    SEQ2EffectChunk m_Equaliser1;
};

// 7 parameters.
struct SCompressorChunk {
    SSynthChunkHeader m_Header;
    int32_t m_nBypass = 0;  // k0
    int32_t m_nSideChainSource = 0;
    CModulateableParameter m_MakeUpGain;  // k3
    CModulateableParameter m_Threshold;   // k4
    CModulateableParameter m_Ratio;       // k5
    CModulateableParameter m_Knee;        // k6
    CModulateableParameter m_Attack;      // k1
    CModulateableParameter m_Release;     // k2
};

// 15 parameters. LFO: tempo sync k6, rate k2, depth k1, waveform k9, stereo phase k11,
// detune k12, beat multiplier k7, triplet k8.
struct SChorusChunk {
    SSynthChunkHeader m_Header;
    int32_t m_nBypass = 0;                // k0
    CModulateableParameter m_LeftDelay;   // k3
    CModulateableParameter m_RightDelay;  // k4
    CModulateableParameter m_Mix;         // k5
    CModulateableParameter m_Width;       // k13
    CModulateableParameter m_Centre;      // k14
    int32_t m_nUnused = 0;
    CModulateableParameter m_Feedback;  // k10
    SLFOChunk m_LFO;
};

// 17 parameters. Filters: band 1 type k4, frequency k3, gain k5; band 2 k7, k6, k8.
struct SEchoChunk {
    SSynthChunkHeader m_Header;
    int32_t m_nBypass = 0;               // k0
    int32_t m_nLeftSyncDivision = 0;     // k1
    int32_t m_nRightSyncDivision = 0;    // k15
    int32_t m_nPingPong = 0;             // k16
    int32_t m_nTempoSync = 0;            // k12
    CModulateableParameter m_LeftTime;   // k13
    CModulateableParameter m_RightTime;  // k14
    CModulateableParameter m_Feedback;   // k2
    CModulateableParameter m_Unused;
    CModulateableParameter m_Mix;     // k9
    CModulateableParameter m_Width;   // k10
    CModulateableParameter m_Centre;  // k11
    SEQ2EffectChunk m_Filters;
};

// 25 parameters.
struct SVocoderChunk {
    static constexpr int kBands = 16;
    SSynthChunkHeader m_Header;
    int32_t m_nBypass = 0;                // k0
    int32_t m_nModulatorSource = 0;       // k1
    int32_t m_nParameter2 = 0;            // k2
    CModulateableParameter m_OutputGain;  // k24
    CModulateableParameter m_Amount;      // k3
    CModulateableParameter m_Bandwidth;   // k5
    CModulateableParameter m_Shift;       // k4
    CModulateableParameter m_Attack;      // k6
    CModulateableParameter m_Release;     // k7
    int32_t m_nBandLevels[kBands] = {};   // k8..k23
    int32_t m_nUnused[kBands] = {};
};
