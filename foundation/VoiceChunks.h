// The voice modules' parts of the channel's parameter record: arpeggiator, oscillators, filters, envelopes and LFOs.
#pragma once

#include <cstdint>

#include "foundation/CModulateableParameter.h"
#include "foundation/SSynthChunkHeader.h"

// See SSynthChunkHeader.h for the notation of the comments.

// The cells of two levels, one time and one shape of an envelope stage.
struct SEnvelopeStageModulateable {
    CModulateableParameter m_Level;
    CModulateableParameter m_Time;
    CModulateableParameter m_Slope;
};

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
