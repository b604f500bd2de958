// The per-channel parameter record shared by the engine, the live preset and the DSP modules, with one nested record per module and effect.
#pragma once

#include <cstdint>

#include "foundation/CDriveCurve.h"
#include "foundation/CModulateableParameter.h"

// Notation of the comments: "kN" is the preset parameter at position N of the record's group
// (its preset index is the group's first index plus N); a field without kN has no preset
// parameter and keeps its initial value unless its module writes it. Every int starts at 0 and
// every CModulateableParameter ("mod") at value 0 without modulations or automation.

// The 16-byte identification area at the start of every module record (all zero here). The
// record's first int, which follows it, is the module's bypass switch.
struct SSynthChunkHeader {
    uint8_t m_Identification[16] = {};
};

// The header of the whole record: "TVPF", numbers 1 and 1, the record size in bytes.
struct SComplexMidiSynthChunkHeader {
    char m_Tag[4] = {};
    uint16_t m_nNumber1 = 0;
    uint16_t m_nNumber2 = 0;
    int64_t m_nSize = 0;
    uint32_t m_nReserved = 0;
};

// One row of the modulation matrix, in parameter-value form.
struct SModulationMatrixRow {
    int32_t m_nSource = 0;  // (source index + 1) * 128, 0 = none
    int32_t m_nVia = 0;     // the same form
    int32_t m_nType = 128;  // 0 scaling, 128 additive
    int32_t m_nAmount = 8192;
    int32_t m_nCurve = 8192;  // curve index * 1024; 8192 = none
    int32_t m_nTarget = 0;    // parameter index; 0 = none
};

// What a controller value goes through before it reaches a mapped parameter.
struct SParameterTransformation {
    float m_fScale = CModulateableParameter::kFullScale;
    uint8_t m_Reserved[12] = {};
};

// The parameters mapped to one controller of one MIDI channel slot.
struct SControllerMapping {
    static constexpr int kMaxMappings = 8;
    int16_t m_nParameters[kMaxMappings] = {};
    uint8_t m_nFlags[kMaxMappings] = {};
    SParameterTransformation m_Transformations[kMaxMappings];
    int32_t m_nCount = 0;
    uint8_t m_nDiscrete = 0;
};

// The cells of two levels, one time and one shape of an envelope stage.
struct SEnvelopeStageModulateable {
    CModulateableParameter m_Level;
    CModulateableParameter m_Time;
    CModulateableParameter m_Slope;
};

// ---- Voice modules ----

// 298 parameters.
struct SArpeggiatorChunk {
    static constexpr int kSteps = 32;
    SSynthChunkHeader m_Header;
    int32_t m_nOff = 0;            // k0, non-zero = off
    int32_t m_nOctaves = 0;        // k1
    int32_t m_nMode = 0;           // k6
    int32_t m_nPatternLength = 0;  // k4
    int32_t m_nParameter5 = 0;     // k5
    int32_t m_nUnused = 0;
    CModulateableParameter m_Gate;            // k7
    CModulateableParameter m_VelocityAmount;  // k8
    CModulateableParameter m_Swing;           // k9
    int32_t m_nVelocityMode = 0;              // k2
    int32_t m_nRate = 0;                      // k3
    int32_t m_nStepVelocity[kSteps] = {};     // k10..k41
    int32_t m_nStepLength[kSteps] = {};       // k42..k73
    int32_t m_nOrderCommand[kSteps] = {};     // k74..k105
    int32_t m_nChordOffset1[kSteps] = {};     // k106..k137
    int32_t m_nChordOffset2[kSteps] = {};     // k202..k233
    int32_t m_nChordOffset3[kSteps] = {};     // k234..k265
    int32_t m_nChordOffset4[kSteps] = {};     // k266..k297
    int32_t m_nTie[kSteps] = {};              // k138..k169
    int32_t m_nFullGate[kSteps] = {};         // k170..k201
};

// 30 parameters.
struct SAdditiveWaveTableChunk {
    SSynthChunkHeader m_Header;
    int32_t m_nBypass = 0;  // k0
    int32_t m_nUnused1 = 0;
    int32_t m_nUnisonVoices = 0;          // k1
    CModulateableParameter m_Volume;      // k5
    CModulateableParameter m_CoarseTune;  // k6
    CModulateableParameter m_FineTune;    // k16
    int32_t m_nUnused2 = 0;
    CModulateableParameter m_KeyTrackCentre;  // k2
    CModulateableParameter m_KeyTrackAmount;  // k3
    int32_t m_nUnused3 = 0;
    int32_t m_nUnused4 = 0;
    CModulateableParameter m_Pan;  // k8
    CModulateableParameter m_Unused5;
    CModulateableParameter m_Phase;            // k9
    CModulateableParameter m_Tone;             // k10
    CModulateableParameter m_DriftAmount;      // k14
    CModulateableParameter m_DriftSpeed;       // k15
    int32_t m_nWaveformNumber = 0;             // k13
    int32_t m_nWaveType = 0;                   // k7
    int32_t m_nAlgorithm = 0;                  // k17
    int32_t m_nRandomPhase = 0;                // k12
    CModulateableParameter m_WaveIndex;        // k11
    CModulateableParameter m_SideVoiceVolume;  // k22
    CModulateableParameter m_Detune;           // k21
    CModulateableParameter m_UnisonWidth;      // k4
    CModulateableParameter m_PhaseSpread;      // k20
    CModulateableParameter m_ToneSpread;       // k19
    CModulateableParameter m_WaveIndexSpread;  // k18
    CModulateableParameter m_DetuneCurve;      // k23
    int32_t m_nModulationType = 0;             // k24
    int32_t m_nSubMode = 0;                    // k25
    int32_t m_nSubWaveform = 0;                // k26
    CModulateableParameter m_SubSemitones;     // k27
    CModulateableParameter m_SubVolume;        // k28
    CModulateableParameter m_SubPhase;         // k29
};

// 10 parameters.
struct SSweepingFilterChunk {
    SSynthChunkHeader m_Header;
    int32_t m_nBypass = 0;                 // k0
    int32_t m_nType = 0;                   // k3
    int32_t m_nCompensation = 0;           // k4
    int32_t m_nTT303 = 0;                  // k9
    CModulateableParameter m_KeyTracking;  // k8
    CModulateableParameter m_Cutoff;       // k2
    CModulateableParameter m_Resonance;    // k1
    CModulateableParameter m_Gain;         // k5
    CModulateableParameter m_Saturation;   // k6
    CModulateableParameter m_Drive;        // k7
};

// 15 parameters. Stages: attack (level k2, time k1, slope k3), decay (k5, k4, k6), release
// (k8, k7, k9).
struct SADSREnvelopeGeneratorChunk {
    SSynthChunkHeader m_Header;
    int32_t m_nBypass = 0;
    SEnvelopeStageModulateable m_Stages[3];
    CModulateableParameter m_InitialLevel;  // k0
    CModulateableParameter m_Amount;        // k10
    CModulateableParameter m_DriftAmount;   // k11
    CModulateableParameter m_Unused1;
    int32_t m_nUnused2 = 0;
    int32_t m_nBipolar = 0;  // k12
    int32_t m_nModel = 0;    // k13
    int32_t m_nOneShot = 0;  // k14
    int32_t m_nUnused3 = 0;
    int32_t m_nTempoSync = 0;
    int32_t m_nUnused4 = 0;
};

// The LFO's attack-release envelope. Stage 0 time k8 (delay); stage 1 time k9, slope k10
// (fade-in); stage 2 level k13, time k11, slope k12 (release); stage 3 unbound.
struct SAREnvelopeGeneratorChunk {
    SSynthChunkHeader m_Header;
    int32_t m_nBypass = 0;
    SEnvelopeStageModulateable m_Stages[4];
};

// 17 parameters; read by the voices' LFO and the channel's LFO of the same number.
struct SLFO2Chunk {
    SSynthChunkHeader m_Header;
    int32_t m_nBypass = 0;
    int32_t m_nBipolar = 0;                 // k0
    CModulateableParameter m_Rate;          // k1
    CModulateableParameter m_Amount;        // k2
    CModulateableParameter m_PhaseOffset;   // k3
    CModulateableParameter m_RandomAmount;  // k4
    CModulateableParameter m_Steps;         // k14
    int32_t m_nTriggerType = 0;             // k16
    int32_t m_nWaveform = 0;                // k15
    int32_t m_nTempoSync = 0;               // k5
    int32_t m_nBeatMultiplier = 0;          // k6
    int32_t m_nTriplet = 0;                 // k7
    SAREnvelopeGeneratorChunk m_Envelope;
};

// ---- Effects ----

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

// ---- Layer and channel ----

// The layer part of the record (preset indexes 10 to 25 for its head).
struct SComplexMidiSynthLayerChunk {
    SSynthChunkHeader m_Header;
    int32_t m_nBypass = 0;
    int32_t m_nReserved[16] = {};
    int32_t m_nEffectSlots[6] = {};  // parameters 20..25: effect number * 128
    int32_t m_nParameter19 = 0;
    int32_t m_nParameter16 = 0;
    int32_t m_nParameter17 = 0;
    int32_t m_nParameter13 = 0;
    int32_t m_nParameter12 = 0;
    int32_t m_nParameter11 = 0;
    int32_t m_nParameter14 = 0;
    int32_t m_nParameter15 = 0;
    CModulateableParameter m_Parameter18;
    CModulateableParameter m_Unused;
    CModulateableParameter m_OutputLevel;  // parameter 10

    SArpeggiatorChunk m_Arpeggiator;
    SAdditiveWaveTableChunk m_Oscillators[2];
    SSweepingFilterChunk m_Filters[2];
    SADSREnvelopeGeneratorChunk m_Envelopes[4];
    SLFO2Chunk m_LFOs[3];
    SLoFiEffectChunk m_LoFi;
    SDistortionEffectChunk m_Distortion;
    SPhaserEffectChunk m_Phaser;
    SEnsembleEffectChunk m_Ensemble;
    SEQ4EffectChunk m_EQ4;
    SReverbChunk m_Reverb;
    SCompressorChunk m_Compressor;
    SChorusChunk m_Chorus;
    SEchoChunk m_Echo;
    SVocoderChunk m_Vocoder;
    SLFOChunk m_Tremolo;
};

// The parameter record of one MIDI channel. Every parameter of the live preset is a cell in it;
// every module reads its own part. Never written to a file as a whole.
struct SComplexMidiSynthChunk {
    static constexpr int kMatrixRows = 36;
    static constexpr int kMidiChannelSlots = 16;
    static constexpr int kControllerSlots = 132;

    SComplexMidiSynthChunk() = default;
    ~SComplexMidiSynthChunk() = default;
    SComplexMidiSynthChunk(const SComplexMidiSynthChunk&) = delete;
    SComplexMidiSynthChunk& operator=(const SComplexMidiSynthChunk&) = delete;

    SComplexMidiSynthChunkHeader m_Header;
    char m_strPresetName[64] = {};
    SModulationMatrixRow m_ModulationMatrix[kMatrixRows];
    // slot = channel * 132 + controller; records owned by the live preset's mapping functions.
    SControllerMapping* m_pControllerMappings[kMidiChannelSlots * kControllerSlots] = {};

    // Global block (channel-level parameters 0 to 9).
    CModulateableParameter m_MasterVolume;  // parameter 0
    int32_t m_nScaleIndex = 0;              // written by SetPresetScale
    int32_t m_nParameter1 = 0;
    int32_t m_nUnused = 0;
    int32_t m_nParameter8 = 0;
    int32_t m_nParameter9 = 0;
    int32_t m_nParameter2 = 0;
    int32_t m_nNumberOfVoices = 0;  // parameter 4
    int32_t m_nParameter7 = 0;
    int32_t m_nParameter5 = 0;
    int32_t m_nParameter6 = 0;
    int32_t m_nParameter3 = 0;

    SComplexMidiSynthLayerChunk m_Layer;
};
