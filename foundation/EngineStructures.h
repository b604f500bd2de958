// The per-channel parameter record shared by the engine, the live preset and the DSP modules: its header, matrix and controller mappings, the layer holding one nested record per module and effect (VoiceChunks.h, EffectChunks.h).
#pragma once

#include <cstdint>

#include "foundation/CModulateableParameter.h"
#include "foundation/EffectChunks.h"
#include "foundation/SSynthChunkHeader.h"
#include "foundation/VoiceChunks.h"

// See SSynthChunkHeader.h for the notation of the comments.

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
    // The next record of the preset's list of free or retired records this one is on.
    SControllerMapping* m_pNextSpare = nullptr;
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
