// The live parameter set of one MIDI channel: construction, cell binding, values, defaults, persistability and texts.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dsp/core/CSynthTables.h"
#include "foundation/CChunkInstance.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CMasterChunk.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/CParameterValueList.h"
#include "foundation/CPresetEngineServices.h"
#include "foundation/CStringHelpers.h"
#include "foundation/ComplexMidiSynthPresetParts.h"
#include "foundation/generated/CommandTags.h"
#include "foundation/generated/ParameterNames.h"

// Holds one channel's synth parameters under a flat index: Bind ties an index to a 32-bit cell
// inside the preset record, and m_fValues keeps the float value beside it. The constructor sets
// the order the rest depends on: scales, record, cell addresses, modulation targets, then
// defaults. A write turns a float or normalized value into a cell value, stores both through
// WriteCell and then tells the client; the matrix amounts go through UpdateModulation instead.
// Texts are formatted from 16-bit values, split into a list position or table point and a
// remainder of 0 to 127. The scale factors are globals shared between presets, and voices, waves
// and the sample rate are asked of CPresetEngineServices.
CLivePresetInterface* LivePresetInterface(CComplexMidiSynthPreset* preset) { return preset; }
const CLivePresetInterface* LivePresetInterface(const CComplexMidiSynthPreset* preset) { return preset; }

namespace {

using presetparts::kCount;

// Per parameter: the factor from the float value to the cell and back.
float g_fParameterScale[kCount];
float g_fParameterInverseScale[kCount];
// The master chunk the two scale tables were computed from. The constructor compares it with the
// current one and recomputes the tables when they differ.
const CMasterChunk* g_pScaledMaster = nullptr;
// Kept apart from the pointer because the master chunk may be null: a null master would equal the
// pointer's initial value, and the scales would then stay at zero.
bool g_bScaled = false;

// Writes at most maxChars characters and then a terminator, so out must hold maxChars + 1 bytes;
// that is why a 64-byte buffer is passed with 63. A null text gives an empty string, and a longer
// one is cut.
void CopyBounded(char* out, const char* text, size_t maxChars) {
    size_t n = 0;
    if (text != nullptr) {
        while (n < maxChars && text[n] != '\0') {
            out[n] = text[n];
            ++n;
        }
    }
    out[n] = '\0';
}

// The integer part of value, held inside the int32 range (NaN gives 0).
int32_t Truncate(double value) {
    // NaN is the one value that differs from itself. It has to be caught here, since it would fail
    // both range tests below and reach a cast whose result is undefined.
    if (!(value == value)) {
        return 0;
    }
    // The limits are tested while the value is still a double, because casting a double outside
    // the int32 range is undefined behaviour.
    if (value >= 2147483647.0) {
        return 2147483647;
    }
    if (value <= -2147483648.0) {
        return static_cast<int32_t>(-2147483647 - 1);
    }
    return static_cast<int32_t>(value);
}

int16_t TruncateShort(double value) {
    // Drops the fraction first and clamps second: an amount of 2.0 times 16384 is 32768, which is
    // held at 32767 instead of wrapping to a negative number.
    const int32_t v = Truncate(value);
    return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

// A value table with slopes at a 14-bit value: T[v >> 7] + S[v >> 7] * (v & 127).
float Slope(const float* table, int i, int f) {
    // The table is 256 floats long, 128 values followed by 128 slopes, and a slope is the change
    // per single step of f. A value of 8256 splits into i = 64 and f = 64 and reads table[64] + 64
    // * table[192]. A null table gives 0.
    return table != nullptr ? table[i] + static_cast<float>(f) * table[128 + i] : 0.0f;
}

// A table of 128 points without slopes, interpolated between neighbouring points.
float Points128(const float* table, int i, int f) {
    if (table == nullptr) {
        return 0.0f;
    }
    // The last point has no right neighbour, so it is paired with itself: the curve stays flat
    // from point 127 on, and nothing past the 128 points is read.
    const int next = i < 127 ? i + 1 : 127;
    return table[i] + static_cast<float>(f) / 128.0f * (table[next] - table[i]);
}

}  // namespace

// Fills both scale tables from the definitions. It writes globals, so one call serves all presets
// built on the same master chunk. A parameter without a definition, and with a null master all of
// them, is treated as continuous and gets the full scale.
void CComplexMidiSynthPreset::InitializeParameterMetadata() {
    const CMasterChunk* master = CParameterMetadata::GetInstance()->GetMasterChunk();
    for (int i = 0; i < kCount; ++i) {
        const SParameterDefinition* p = master != nullptr ? master->GetParameter(i) : nullptr;
        float scale = CModulateableParameter::kFullScale;
        if (p != nullptr && p->isDiscrete) {
            // A discrete value is stored shifted left by 7 bits: choice 3 becomes cell 384, and
            // the readers get it back with >> 7. Shorts and wave numbers are stored as they are,
            // so their factor is 1.
            scale = (p->isShort || p->isWaveform) ? 1.0f : 128.0f;
        } else if (p != nullptr && (p->isShort || p->isWaveform)) {
            scale = 1.0f;
        }
        g_fParameterScale[i] = scale;
        g_fParameterInverseScale[i] = 1.0f / scale;
    }
    // Recorded after the loop, so the pair says which master the finished tables belong to.
    g_pScaledMaster = master;
    g_bScaled = true;
}

// Builds the preset around the given record, or around one of its own when record is null. The
// parameter addresses will point into that record, so a record passed in must stay at its address
// for as long as the preset is used.
CComplexMidiSynthPreset::CComplexMidiSynthPreset(SComplexMidiSynthChunk* record, CMidiChannel* channel)
    : m_pChannel(channel),
      m_pRecord(nullptr),
      m_pRootChunkInstance(nullptr),
      m_nLoadSource(0),
      m_nLoadArgument(0),
      m_bOwnsRecord(false),
      m_bRendering(false),
      m_pClientContext(nullptr),
      m_pParameterChangedCallback(nullptr),
      m_pPresetLoadedCallback(nullptr),
      m_pThirdCallback(nullptr),
      m_pPresetLoadingCallback(nullptr),
      m_nCurrentPresetVersion(kVersion),
      m_nLoadedPresetVersion(kVersion),
      m_nPresetScaleIndex(0),
      m_nNumberOfControllerMappings(0),
      m_nNumberOfModulations(0) {
    std::memset(m_nSourceUsage, 0, sizeof(m_nSourceUsage));
    m_strScaleName[0] = m_strPresetId[0] = m_strCategory1[0] = m_strCategory2[0] = '\0';
    m_strAttributes[0] = m_strAuthor[0] = m_strCopyright[0] = m_strBank[0] = '\0';
    m_strBankFileName[0] = m_strBankPresetName[0] = m_strSkinName[0] = m_strDescription[0] = '\0';
    std::memset(m_fValues, 0, sizeof(m_fValues));

    m_nChunkSize = static_cast<int32_t>(sizeof(SComplexMidiSynthChunk));
    m_nNumberOfParameters = m_cstNumberOfParameters;
    m_pMasterChunk = CParameterMetadata::GetInstance()->GetMasterChunk();
    // The scales must be ready before ResetParameters below, which multiplies each default by its
    // factor.
    if (!g_bScaled || g_pScaledMaster != m_pMasterChunk) {
        InitializeParameterMetadata();
    }
    if (m_pMasterChunk != nullptr) {
        m_pRootChunkInstance = m_pMasterChunk->CreateChunkInstance();
    }
    if (record == nullptr) {
        record = new SComplexMidiSynthChunk();
        // Tells the destructor that the record has to be deleted here; a record handed in by the
        // caller leaves the flag false.
        m_bOwnsRecord = true;
    }
    // Set before the cells are bound, because InitializeParameterAddresses takes the addresses of
    // this record's fields.
    m_pRecord = record;
    m_pChunk = &record->m_Header;
    m_pName = record->m_strPresetName;

    InitializeParameterAddresses();
    // The cells the matrix may target, looked up at every routing's step (an apply's among
    // them) without reaching each parameter's definition.
    for (int i = 0; i < m_cstNumberOfParameters; ++i) {
        const SParameterDefinition* p = GetDefinition(i);
        // A parameter may have a modulateable cell and still be no target, when its definition
        // allows no modulators. Its entry is then null, and GetModulateableParameter reports it as
        // not modulateable.
        m_pModulationTargets[i] = p != nullptr && p->numberOfModulators != 0 ? m_pModulateableCells[i] : nullptr;
    }
    InitializeWaveChoices();
    // Writes the defaults through the address table, so it has to come after the binding; on an
    // unbound table the record's cells would not be reached.
    ResetParameters();
    DeleteControllers();
    ReserveMappingRecords();
    SetName("<empty preset>");
    // The name fields are filled with a limit of 63 characters, so each needs room for 64 bytes
    // with the terminator.
    CopyBounded(m_strSkinName, "Quorvaline Blue", 63);
    CopyBounded(m_strScaleName, "Chromatic", 63);
    // Exactly four bytes are copied, without a terminator: the tag is a fixed-size field, not a C
    // string.
    std::memcpy(record->m_Header.m_Tag, "TVPF", 4);
    record->m_Header.m_nNumber1 = 1;
    record->m_Header.m_nNumber2 = 1;
    record->m_Header.m_nSize = static_cast<int64_t>(sizeof(SComplexMidiSynthChunk));
    // Looked up by name, so it must follow the line that sets m_strScaleName.
    m_nPresetScaleIndex = CPresetEngineServices::Get()->GetScaleIndex(m_pChannel, m_strScaleName);
}

// Undoes what the constructor made. The controllers are deleted while the record still exists, and
// both steps are skipped for a caller's record, whose contents stay as they are. The root chunk
// instance belongs to the preset in either case, and deleting a null one does nothing.
CComplexMidiSynthPreset::~CComplexMidiSynthPreset() {
    if (m_bOwnsRecord) {
        DeleteControllers();
        delete m_pRecord;
    }
    delete m_pRootChunkInstance;
}

// Cancels a pending load and nothing more: parameter values, bindings and modulations keep their
// state. ResetParameters is the method that restores the defaults.
void CComplexMidiSynthPreset::Reset() { m_Load.pending = false; }

// ---- Cell binding ----

void CComplexMidiSynthPreset::Bind(int index, int32_t* cell) {
    // For a plain integer cell. The null in the second table marks the parameter as one without
    // modulation, so its text is made from the raw cell. The index is not checked here; the
    // callers pass fixed offsets inside the tables.
    m_pParameterAddresses[index] = cell;
    m_pModulateableCells[index] = nullptr;
}

void CComplexMidiSynthPreset::Bind(int index, CModulateableParameter* parameter) {
    // For a modulateable parameter the address table points at the value inside the object, so
    // WriteCell can treat both kinds alike, while the second table keeps the object itself for
    // modulation and automation.
    m_pParameterAddresses[index] = &parameter->m_nValue;
    m_pModulateableCells[index] = parameter;
}

// Clears the tables and then binds the whole record. An index that no Bind names keeps a null
// address: WriteCell then stores just the float, and GetParameterAddress answers null, which its
// callers test for.
void CComplexMidiSynthPreset::InitializeParameterAddresses() {
    std::memset(m_pParameterAddresses, 0, sizeof(m_pParameterAddresses));
    std::memset(m_pModulateableCells, 0, sizeof(m_pModulateableCells));
    // Zero means unlocked. The setters ignore a parameter whose lock is not 0, so clearing the
    // locks here lets the constructor's reset reach all of them.
    std::memset(m_nParameterLocks, 0, sizeof(m_nParameterLocks));
    SComplexMidiSynthChunk* r = m_pRecord;
    Bind(ParameterIndex::kMasterVolume, &r->m_MasterVolume);
    Bind(ParameterIndex::kVelocityCurve, &r->m_nParameter1);
    Bind(ParameterIndex::kBufferSize, &r->m_nParameter8);
    Bind(ParameterIndex::kFineTune, &r->m_nParameter9);
    Bind(ParameterIndex::kTranspose, &r->m_nParameter2);
    Bind(ParameterIndex::kPolyphony, &r->m_nNumberOfVoices);
    Bind(ParameterIndex::kOversampling, &r->m_nParameter7);
    Bind(ParameterIndex::kVoiceStealing, &r->m_nParameter5);
    Bind(ParameterIndex::kVoiceTriggerMode, &r->m_nParameter6);
    Bind(ParameterIndex::kKeyboardMapping, &r->m_nParameter3);
    InitializeLayerParameters(ParameterIndex::kHeadroom, &r->m_Layer);
    // The matrix is laid out by column, not by row: each column is a run of kMatrixRows
    // consecutive indexes. The amount of row 2 is therefore kMatrixAmounts + 2, and its source is
    // kMatrixSources + 2.
    for (int row = 0; row < kMatrixRows; ++row) {
        SModulationMatrixRow& matrixRow = r->m_ModulationMatrix[row];
        Bind(kMatrixTargets + row, &matrixRow.m_nTarget);
        Bind(kMatrixSources + row, &matrixRow.m_nSource);
        Bind(kMatrixTypes + row, &matrixRow.m_nType);
        // Bound so that the amount can be read like other cells. The setters do not write through
        // this address; they pass the new amount to UpdateModulation.
        Bind(kMatrixAmounts + row, &matrixRow.m_nAmount);
        Bind(kMatrixVias + row, &matrixRow.m_nVia);
    }
}

void CComplexMidiSynthPreset::InitializeLayerParameters(int first, SComplexMidiSynthLayerChunk* layer) {
    // The layer head's parameters are named by their absolute indexes.
    (void)first;
    namespace P = ParameterIndex;
    // The slots are listed by name, so the six parameters need not have consecutive indexes.
    const int insertSlots[6] = {P::kInsert1, P::kInsert2, P::kInsert3, P::kInsert4, P::kInsert5, P::kInsert6};
    for (int i = 0; i < 6; ++i) {
        Bind(insertSlots[i], &layer->m_nEffectSlots[i]);
    }
    Bind(P::kEffectsOff, &layer->m_nParameter19);
    Bind(P::kPitchBendUp, &layer->m_nParameter16);
    Bind(P::kPitchBendDown, &layer->m_nParameter17);
    Bind(P::kFilterRouting, &layer->m_nParameter13);
    Bind(P::kVoiceMode, &layer->m_nParameter12);
    Bind(P::kGlideAlways, &layer->m_nParameter11);
    Bind(P::kFilterNonlinearities, &layer->m_nParameter14);
    Bind(P::kBackgroundNoise, &layer->m_nParameter15);
    Bind(P::kGlideTime, &layer->m_Parameter18);
    Bind(P::kHeadroom, &layer->m_OutputLevel);

    InitializeArpeggiatorParameters(P::kArpeggiatorFirst, &layer->m_Arpeggiator);
    InitializeOscillatorParameters(P::kOscillator1First, &layer->m_Oscillators[0]);
    InitializeFilterParameters(P::kFilter1First, &layer->m_Filters[0]);
    InitializeOscillatorParameters(P::kOscillator2First, &layer->m_Oscillators[1]);
    InitializeFilterParameters(P::kFilter2First, &layer->m_Filters[1]);
    for (int i = 0; i < 4; ++i) {
        // Envelopes follow each other at a fixed stride: envelope 2 begins at kEnvelope1First + 2
        // * kEnvelopeParameters. The LFOs below are spaced in the same way.
        InitializeADSREnvelopeParameter(P::kEnvelope1First + P::kEnvelopeParameters * i, &layer->m_Envelopes[i]);
    }
    for (int i = 0; i < 3; ++i) {
        InitializeVoiceLFOParameters(P::kLFO1First + P::kLFOParameters * i, &layer->m_LFOs[i]);
    }
    SLoFiEffectChunk& lofi = layer->m_LoFi;
    const int lofiFirst = P::kLoFiFirst;
    // The offset added to the first index decides which parameter a cell serves, here and in the
    // blocks below. The order of the Bind lines has no effect, but changing an offset moves the
    // parameter to another definition.
    Bind(lofiFirst + 0, &lofi.m_nBypass);
    Bind(lofiFirst + 1, &lofi.m_Mix);
    Bind(lofiFirst + 2, &lofi.m_BitDepth);
    Bind(lofiFirst + 3, &lofi.m_Hold);
    Bind(lofiFirst + 4, &lofi.m_nParameter4);
    Bind(lofiFirst + 5, &lofi.m_Cutoff);
    Bind(lofiFirst + 6, &lofi.m_Resonance);
    InitializeDistortionParameters(P::kDistortionFirst, &layer->m_Distortion);
    InitializeEnsembleParameters(P::kEnsembleFirst, &layer->m_Ensemble);
    InitializePhaserParameters(P::kPhaserFirst, &layer->m_Phaser);
    InitializeEQ4Parameters(P::kEqualiserFirst, &layer->m_EQ4);
    InitializeVocoderParameters(P::kVocoderFirst, &layer->m_Vocoder);
    InitializeTremoloParameters(P::kTremoloFirst, &layer->m_Tremolo);
    InitializeChorusParameters(P::kChorusFirst, &layer->m_Chorus);
    InitializeReverbParameters(P::kReverbFirst, &layer->m_Reverb);
    InitializeEchoParameters(P::kEchoFirst, &layer->m_Echo);
    SCompressorChunk& compressor = layer->m_Compressor;
    const int compressorFirst = P::kCompressorFirst;
    // The attack and release take offsets 1 and 2 although they are bound last; the seven cells
    // fill offsets 0 to 6 without a gap.
    Bind(compressorFirst + 0, &compressor.m_nBypass);
    Bind(compressorFirst + 3, &compressor.m_MakeUpGain);
    Bind(compressorFirst + 4, &compressor.m_Threshold);
    Bind(compressorFirst + 5, &compressor.m_Ratio);
    Bind(compressorFirst + 6, &compressor.m_Knee);
    Bind(compressorFirst + 1, &compressor.m_Attack);
    Bind(compressorFirst + 2, &compressor.m_Release);
}

// The first ten offsets are single settings, and the rest are per-step runs that start 32 apart,
// from 10 to 266.
void CComplexMidiSynthPreset::InitializeArpeggiatorParameters(int first, SArpeggiatorChunk* c) {
    Bind(first + 0, &c->m_nOff);
    Bind(first + 1, &c->m_nOctaves);
    Bind(first + 6, &c->m_nMode);
    Bind(first + 4, &c->m_nPatternLength);
    Bind(first + 5, &c->m_nParameter5);
    Bind(first + 7, &c->m_Gate);
    Bind(first + 8, &c->m_VelocityAmount);
    Bind(first + 9, &c->m_Swing);
    Bind(first + 2, &c->m_nVelocityMode);
    Bind(first + 3, &c->m_nRate);
    // Since the runs start 32 apart, kSteps must not exceed 32, or one run would overwrite the
    // next. The tie of step 5 is at first + 138 + 5 = first + 143. The chord offsets are split:
    // the first run is at 106, and the other three follow the ties and full gates from 202 on.
    for (int s = 0; s < SArpeggiatorChunk::kSteps; ++s) {
        Bind(first + 10 + s, &c->m_nStepVelocity[s]);
        Bind(first + 42 + s, &c->m_nStepLength[s]);
        Bind(first + 74 + s, &c->m_nOrderCommand[s]);
        Bind(first + 106 + s, &c->m_nChordOffset1[s]);
        Bind(first + 202 + s, &c->m_nChordOffset2[s]);
        Bind(first + 234 + s, &c->m_nChordOffset3[s]);
        Bind(first + 266 + s, &c->m_nChordOffset4[s]);
        Bind(first + 138 + s, &c->m_nTie[s]);
        Bind(first + 170 + s, &c->m_nFullGate[s]);
    }
}

// The thirty cells cover offsets 0 to 29. The wave type at 7 lies before the wave number at 13,
// and ResetParameters, which goes through the indexes upwards, relies on a type being written
// before its wave.
void CComplexMidiSynthPreset::InitializeOscillatorParameters(int first, SAdditiveWaveTableChunk* c) {
    Bind(first + 0, &c->m_nBypass);
    Bind(first + 1, &c->m_nUnisonVoices);
    Bind(first + 5, &c->m_Volume);
    Bind(first + 6, &c->m_CoarseTune);
    Bind(first + 16, &c->m_FineTune);
    Bind(first + 2, &c->m_KeyTrackCentre);
    Bind(first + 3, &c->m_KeyTrackAmount);
    Bind(first + 8, &c->m_Pan);
    Bind(first + 9, &c->m_Phase);
    Bind(first + 10, &c->m_Tone);
    Bind(first + 14, &c->m_DriftAmount);
    Bind(first + 15, &c->m_DriftSpeed);
    Bind(first + 13, &c->m_nWaveformNumber);
    Bind(first + 7, &c->m_nWaveType);
    Bind(first + 17, &c->m_nAlgorithm);
    Bind(first + 12, &c->m_nRandomPhase);
    Bind(first + 11, &c->m_WaveIndex);
    Bind(first + 22, &c->m_SideVoiceVolume);
    Bind(first + 21, &c->m_Detune);
    Bind(first + 4, &c->m_UnisonWidth);
    Bind(first + 20, &c->m_PhaseSpread);
    Bind(first + 19, &c->m_ToneSpread);
    Bind(first + 18, &c->m_WaveIndexSpread);
    Bind(first + 23, &c->m_DetuneCurve);
    Bind(first + 24, &c->m_nModulationType);
    Bind(first + 25, &c->m_nSubMode);
    Bind(first + 26, &c->m_nSubWaveform);
    Bind(first + 27, &c->m_SubSemitones);
    Bind(first + 28, &c->m_SubVolume);
    Bind(first + 29, &c->m_SubPhase);
}

// Both filters are bound through this method with a different first index and chunk, so the ten
// offsets 0 to 9 mean the same setting in either filter.
void CComplexMidiSynthPreset::InitializeFilterParameters(int first, SSweepingFilterChunk* c) {
    Bind(first + 0, &c->m_nBypass);
    Bind(first + 3, &c->m_nType);
    Bind(first + 4, &c->m_nCompensation);
    Bind(first + 9, &c->m_nTT303);
    Bind(first + 8, &c->m_KeyTracking);
    Bind(first + 2, &c->m_Cutoff);
    Bind(first + 1, &c->m_Resonance);
    Bind(first + 5, &c->m_Gain);
    Bind(first + 6, &c->m_Saturation);
    Bind(first + 7, &c->m_Drive);
}

void CComplexMidiSynthPreset::InitializeADSREnvelopeParameter(int first, SADSREnvelopeGeneratorChunk* c) {
    // Stages: level, time, slope = k2, k1, k3; k5, k4, k6; k8, k7, k9.
    for (int s = 0; s < 3; ++s) {
        // Stage s takes three neighbouring offsets beginning with its time, at 3 * s + 1. The last
        // stage ends at 9, which leaves 0 for the initial level and 10 to 14 for the settings of
        // the whole envelope.
        Bind(first + 3 * s + 2, &c->m_Stages[s].m_Level);
        Bind(first + 3 * s + 1, &c->m_Stages[s].m_Time);
        Bind(first + 3 * s + 3, &c->m_Stages[s].m_Slope);
    }
    Bind(first + 0, &c->m_InitialLevel);
    Bind(first + 10, &c->m_Amount);
    Bind(first + 11, &c->m_DriftAmount);
    Bind(first + 12, &c->m_nBipolar);
    Bind(first + 13, &c->m_nModel);
    // The editors offer a one-shot switch for every envelope and no tempo-sync control, so the
    // last envelope parameter is the one-shot flag; the tempo-sync word keeps its place in the
    // record and stays 0 unless code sets it.
    Bind(first + 14, &c->m_nOneShot);
}

// The LFO carries an envelope of its own, of which six fields are parameters. The level and slope
// of the first stage and the level of the second are not bound, so a write by parameter index does
// not reach them.
void CComplexMidiSynthPreset::InitializeVoiceLFOParameters(int first, SLFO2Chunk* c) {
    Bind(first + 0, &c->m_nBipolar);
    Bind(first + 1, &c->m_Rate);
    Bind(first + 2, &c->m_Amount);
    Bind(first + 3, &c->m_PhaseOffset);
    Bind(first + 4, &c->m_RandomAmount);
    Bind(first + 14, &c->m_Steps);
    Bind(first + 16, &c->m_nTriggerType);
    Bind(first + 15, &c->m_nWaveform);
    Bind(first + 5, &c->m_nTempoSync);
    Bind(first + 6, &c->m_nBeatMultiplier);
    Bind(first + 7, &c->m_nTriplet);
    Bind(first + 8, &c->m_Envelope.m_Stages[0].m_Time);
    Bind(first + 9, &c->m_Envelope.m_Stages[1].m_Time);
    Bind(first + 10, &c->m_Envelope.m_Stages[1].m_Slope);
    Bind(first + 13, &c->m_Envelope.m_Stages[2].m_Level);
    Bind(first + 11, &c->m_Envelope.m_Stages[2].m_Time);
    Bind(first + 12, &c->m_Envelope.m_Stages[2].m_Slope);
}

void CComplexMidiSynthPreset::InitializeDistortionParameters(int first, SDistortionEffectChunk* c) {
    Bind(first + 0, &c->m_nBypass);
    Bind(first + 1, &c->m_Mix);
    // The two filter pairs use the same pattern, frequency, type, gain, in steps of three: the
    // pre-filters take 2 to 7 and the post-filters 8 to 13.
    Bind(first + 3, &c->m_PreFilters.m_Bands[0].m_nType);
    Bind(first + 2, &c->m_PreFilters.m_Bands[0].m_Frequency);
    Bind(first + 4, &c->m_PreFilters.m_Bands[0].m_Gain);
    Bind(first + 6, &c->m_PreFilters.m_Bands[1].m_nType);
    Bind(first + 5, &c->m_PreFilters.m_Bands[1].m_Frequency);
    Bind(first + 7, &c->m_PreFilters.m_Bands[1].m_Gain);
    Bind(first + 9, &c->m_PostFilters.m_Bands[0].m_nType);
    Bind(first + 8, &c->m_PostFilters.m_Bands[0].m_Frequency);
    Bind(first + 10, &c->m_PostFilters.m_Bands[0].m_Gain);
    Bind(first + 12, &c->m_PostFilters.m_Bands[1].m_nType);
    Bind(first + 11, &c->m_PostFilters.m_Bands[1].m_Frequency);
    Bind(first + 13, &c->m_PostFilters.m_Bands[1].m_Gain);
    Bind(first + 14, &c->m_Drive);
    SDriveCurveSegment* segments = c->m_DriveCurve.segments;
    // The first segment alone has a start value as a parameter, at 15. Its other three fields fit
    // the formula of the loop below, which for s = 0 would give 16, 17 and 18.
    Bind(first + 15, &segments[0].startValue);
    Bind(first + 17, &segments[0].finalValue);
    Bind(first + 16, &segments[0].length);
    Bind(first + 18, &segments[0].slope);
    for (int s = 1; s < CDriveCurve::kNumberOfSegments; ++s) {
        const int base = first + 16 + 3 * s;  // 19, 22, 25: length; then final, slope
        Bind(base + 1, &segments[s].finalValue);
        Bind(base, &segments[s].length);
        Bind(base + 2, &segments[s].slope);
    }
}

// The settings of the two LFOs are interleaved with the others: the delay depths are at 6 and 7,
// the spacing depths at 10 and 11 and the rates at 13 and 14.
void CComplexMidiSynthPreset::InitializeEnsembleParameters(int first, SEnsembleEffectChunk* c) {
    Bind(first + 0, &c->m_nBypass);
    Bind(first + 5, &c->m_Delay);
    Bind(first + 9, &c->m_Spacing);
    Bind(first + 4, &c->m_PhaseSpread);
    Bind(first + 8, &c->m_Parameter8);
    Bind(first + 12, &c->m_Parameter12);
    Bind(first + 15, &c->m_Parameter15);
    Bind(first + 3, &c->m_Width);
    Bind(first + 16, &c->m_Centre);
    Bind(first + 1, &c->m_Mix);
    Bind(first + 6, &c->m_LFO1DelayDepth);
    Bind(first + 10, &c->m_LFO1SpacingDepth);
    Bind(first + 7, &c->m_LFO2DelayDepth);
    Bind(first + 11, &c->m_LFO2SpacingDepth);
    Bind(first + 13, &c->m_LFO1Rate);
    Bind(first + 14, &c->m_LFO2Rate);
    Bind(first + 2, &c->m_nVoices);
}

// The LFO's fields do not form one block: its rate is at 6, its tempo settings at 8 to 10, its
// waveform at 11 and its stereo settings at 13 and 14, with the mix at 7 and the feedback at 12
// between them.
void CComplexMidiSynthPreset::InitializePhaserParameters(int first, SPhaserEffectChunk* c) {
    Bind(first + 0, &c->m_nBypass);
    Bind(first + 2, &c->m_Frequency);
    Bind(first + 3, &c->m_Spread);
    Bind(first + 12, &c->m_Feedback);
    Bind(first + 7, &c->m_Mix);
    Bind(first + 4, &c->m_nSweepRange);
    Bind(first + 5, &c->m_nSpreadModulation);
    Bind(first + 1, &c->m_nStages);
    Bind(first + 8, &c->m_LFO.m_nTempoSync);
    Bind(first + 6, &c->m_LFO.m_Rate);
    Bind(first + 11, &c->m_LFO.m_nWaveform);
    Bind(first + 13, &c->m_LFO.m_StereoPhase);
    Bind(first + 14, &c->m_LFO.m_Detune);
    Bind(first + 9, &c->m_LFO.m_nBeatMultiplier);
    Bind(first + 10, &c->m_LFO.m_nTriplet);
}

// The offsets run through the bands from low to high: high-pass 1 to 3, low shelf 4 to 6, the
// peaks 7 to 12, high shelf 13 to 15, low-pass 16 to 18. The Bind lines follow another order.
void CComplexMidiSynthPreset::InitializeEQ4Parameters(int first, SEQ4EffectChunk* c) {
    Bind(first + 0, &c->m_nBypass);
    Bind(first + 4, &c->m_nParameter4);
    Bind(first + 5, &c->m_LowShelfFrequency);
    Bind(first + 6, &c->m_LowShelfGain);
    Bind(first + 13, &c->m_nParameter13);
    Bind(first + 14, &c->m_HighShelfFrequency);
    Bind(first + 15, &c->m_HighShelfGain);
    Bind(first + 7, &c->m_Peak1Frequency);
    Bind(first + 8, &c->m_Peak1Gain);
    Bind(first + 9, &c->m_Peak1Quality);
    Bind(first + 10, &c->m_Peak2Frequency);
    Bind(first + 11, &c->m_Peak2Gain);
    Bind(first + 12, &c->m_Peak2Quality);
    Bind(first + 16, &c->m_nLowPassOn);
    Bind(first + 17, &c->m_nLowPassSlope);
    Bind(first + 18, &c->m_LowPassCutoff);
    Bind(first + 1, &c->m_nHighPassOn);
    Bind(first + 2, &c->m_nHighPassSlope);
    Bind(first + 3, &c->m_HighPassCutoff);
}

void CComplexMidiSynthPreset::InitializeVocoderParameters(int first, SVocoderChunk* c) {
    Bind(first + 0, &c->m_nBypass);
    Bind(first + 1, &c->m_nModulatorSource);
    Bind(first + 2, &c->m_nParameter2);
    Bind(first + 24, &c->m_OutputGain);
    Bind(first + 3, &c->m_Amount);
    Bind(first + 5, &c->m_Bandwidth);
    Bind(first + 4, &c->m_Shift);
    Bind(first + 6, &c->m_Attack);
    Bind(first + 7, &c->m_Release);
    // The band levels start at offset 8 and the output gain is at 24, so there is room for 16
    // bands. A larger kBands would take over the gain's index.
    for (int b = 0; b < SVocoderChunk::kBands; ++b) {
        Bind(first + 8 + b, &c->m_nBandLevels[b]);
    }
}

// Binds the same kind of fields as the LFO inside the chorus, but at other offsets, so the two
// lists cannot be exchanged.
void CComplexMidiSynthPreset::InitializeTremoloParameters(int first, SLFOChunk* c) {
    Bind(first + 0, &c->m_nOff);
    Bind(first + 4, &c->m_nTempoSync);
    Bind(first + 2, &c->m_Rate);
    Bind(first + 1, &c->m_Depth);
    Bind(first + 3, &c->m_nWaveform);
    Bind(first + 7, &c->m_StereoPhase);
    Bind(first + 8, &c->m_Detune);
    Bind(first + 5, &c->m_nBeatMultiplier);
    Bind(first + 6, &c->m_nTriplet);
}

// The LFO's fields are mixed with the effect's own: depth and rate come first at 1 and 2, and the
// remaining ones are at 6 to 9, 11 and 12.
void CComplexMidiSynthPreset::InitializeChorusParameters(int first, SChorusChunk* c) {
    Bind(first + 0, &c->m_nBypass);
    Bind(first + 3, &c->m_LeftDelay);
    Bind(first + 4, &c->m_RightDelay);
    Bind(first + 5, &c->m_Mix);
    Bind(first + 13, &c->m_Width);
    Bind(first + 14, &c->m_Centre);
    Bind(first + 10, &c->m_Feedback);
    Bind(first + 6, &c->m_LFO.m_nTempoSync);
    Bind(first + 2, &c->m_LFO.m_Rate);
    Bind(first + 1, &c->m_LFO.m_Depth);
    Bind(first + 9, &c->m_LFO.m_nWaveform);
    Bind(first + 11, &c->m_LFO.m_StereoPhase);
    Bind(first + 12, &c->m_LFO.m_Detune);
    Bind(first + 7, &c->m_LFO.m_nBeatMultiplier);
    Bind(first + 8, &c->m_LFO.m_nTriplet);
}

void CComplexMidiSynthPreset::InitializeReverbParameters(int first, SReverbChunk* c) {
    Bind(first + 0, &c->m_nBypass);
    Bind(first + 11, &c->m_nParameter11);
    Bind(first + 12, &c->m_Size);
    Bind(first + 9, &c->m_Position);
    Bind(first + 10, &c->m_Mix);
    Bind(first + 13, &c->m_Decay);
    Bind(first + 1, &c->m_nDensity);
    Bind(first + 2, &c->m_nSpread);
    Bind(first + 3, &c->m_nModulationDepth);
    Bind(first + 4, &c->m_nModulationRate);
    Bind(first + 5, &c->m_Parameter5);
    Bind(first + 6, &c->m_Parameter6);
    Bind(first + 7, &c->m_Parameter7);
    Bind(first + 8, &c->m_Parameter8);
    Bind(first + 14, &c->m_Balance);
    // The second equaliser is bound first but has the later offsets, 20 to 24; the first one has
    // 15 to 19. Both use the order on, frequency, gain, frequency, gain.
    Bind(first + 20, &c->m_Equaliser2.m_nOn);
    Bind(first + 21, &c->m_Equaliser2.m_Bands[0].m_Frequency);
    Bind(first + 22, &c->m_Equaliser2.m_Bands[0].m_Gain);
    Bind(first + 23, &c->m_Equaliser2.m_Bands[1].m_Frequency);
    Bind(first + 24, &c->m_Equaliser2.m_Bands[1].m_Gain);
    Bind(first + 15, &c->m_Equaliser1.m_nOn);
    Bind(first + 16, &c->m_Equaliser1.m_Bands[0].m_Frequency);
    Bind(first + 17, &c->m_Equaliser1.m_Bands[0].m_Gain);
    Bind(first + 18, &c->m_Equaliser1.m_Bands[1].m_Frequency);
    Bind(first + 19, &c->m_Equaliser1.m_Bands[1].m_Gain);
}

// The settings that belong to a left and right pair are not all neighbours: the sync divisions are
// at 1 and 15, while the times are at 13 and 14.
void CComplexMidiSynthPreset::InitializeEchoParameters(int first, SEchoChunk* c) {
    Bind(first + 0, &c->m_nBypass);
    Bind(first + 1, &c->m_nLeftSyncDivision);
    Bind(first + 15, &c->m_nRightSyncDivision);
    Bind(first + 16, &c->m_nPingPong);
    Bind(first + 12, &c->m_nTempoSync);
    Bind(first + 13, &c->m_LeftTime);
    Bind(first + 14, &c->m_RightTime);
    Bind(first + 2, &c->m_Feedback);
    Bind(first + 9, &c->m_Mix);
    Bind(first + 10, &c->m_Width);
    Bind(first + 11, &c->m_Centre);
    Bind(first + 4, &c->m_Filters.m_Bands[0].m_nType);
    Bind(first + 3, &c->m_Filters.m_Bands[0].m_Frequency);
    Bind(first + 5, &c->m_Filters.m_Bands[0].m_Gain);
    Bind(first + 7, &c->m_Filters.m_Bands[1].m_nType);
    Bind(first + 6, &c->m_Filters.m_Bands[1].m_Frequency);
    Bind(first + 8, &c->m_Filters.m_Bands[1].m_Gain);
}

// ---- Access ----

int32_t* CComplexMidiSynthPreset::GetParameterAddress(int index) const {
    // Null has two meanings for the caller: the index is out of range, or the parameter has no
    // cell in the record.
    if (index < 0 || index >= m_cstNumberOfParameters) {
        return nullptr;
    }
    return m_pParameterAddresses[index];
}

const SParameterDefinition* CComplexMidiSynthPreset::GetDefinition(int index) const {
    // Accepts just the parameters the preset stores. The metadata can describe further indexes,
    // such as the editor's settings, and those are looked up directly in the master chunk where
    // they are needed.
    if (index < 0 || index >= m_cstNumberOfParameters || m_pMasterChunk == nullptr) {
        return nullptr;
    }
    return m_pMasterChunk->GetParameter(index);
}

bool CComplexMidiSynthPreset::IsParameterDiscrete(int index) const {
    const SParameterDefinition* p = GetDefinition(index);
    return p != nullptr && p->isDiscrete;
}

const char* CComplexMidiSynthPreset::GetParameterName(int index) const {
    const SParameterDefinition* p = GetDefinition(index);
    return p != nullptr ? p->name : nullptr;
}

int CComplexMidiSynthPreset::GetParameterIndex(const char* parameterId) const {
    // Gives -1 when there is no master chunk to search.
    return m_pMasterChunk != nullptr ? m_pMasterChunk->GetParameterIndex(parameterId) : -1;
}

CParameterValueList* CComplexMidiSynthPreset::GetParameterValueList(int index) const {
    // Any parameter of the metadata: the dropdowns of the editor's settings and commands, which
    // the preset does not store, list their choices from it too.
    const SParameterDefinition* p = m_pMasterChunk != nullptr ? m_pMasterChunk->GetParameter(index) : nullptr;
    return p != nullptr ? p->pValueList : nullptr;
}

CChunkInstance* CComplexMidiSynthPreset::GetChunkInstance(const char* name) const {
    return m_pRootChunkInstance != nullptr ? m_pRootChunkInstance->GetSubChunk(name) : nullptr;
}

CModulateableParameter* CComplexMidiSynthPreset::GetModulateableParameter(int index) const {
    // Reads the table of permitted targets and not the table of modulateable cells, so a parameter
    // whose definition allows no modulators gives null even though its cell is modulateable.
    return index >= 0 && index < m_cstNumberOfParameters ? m_pModulationTargets[index] : nullptr;
}

CSynthVoice* CComplexMidiSynthPreset::GetLastVoice() const {
    return CPresetEngineServices::Get()->GetLastVoice(m_pChannel);
}

CModulationSource* CComplexMidiSynthPreset::GetModulationSourceDetails(int index) const {
    CSynthVoice* voice = GetLastVoice();
    return voice != nullptr ? CPresetEngineServices::Get()->GetModulationSource(voice, index) : nullptr;
}

// Computes what the parameter amounts to in the most recent voice. It returns false, and leaves
// value untouched, when the parameter is not a modulation target, has no modulations or no voice
// outputs can be had.
bool CComplexMidiSynthPreset::GetLastVoiceModulatedValue(int index, float& value) const {
    const CModulateableParameter* parameter = GetModulateableParameter(index);
    if (parameter == nullptr || parameter->GetNumberOfModulations() == 0) return false;
    // The parameter reads its sources through pointers: here they point at a copy of the
    // voice's published outputs, never at the cells the render thread is writing.
    float outputs[kNumberOfModulationSources];
    if (!CPresetEngineServices::Get()->GetLastVoiceModulators(m_pChannel, outputs, kNumberOfModulationSources)) {
        return false;
    }
    // The pointers refer to the local array above, so they are valid just for the GetValue call
    // that follows and must not be kept.
    float* sources[kNumberOfModulationSources];
    for (int i = 0; i < kNumberOfModulationSources; ++i) sources[i] = &outputs[i];
    value = parameter->GetValue(sources);
    return true;
}

bool CComplexMidiSynthPreset::GetLastVoiceSourceOutput(int index, float& value) const {
    // The index is checked before the outputs are fetched, since it is used below to pick one
    // element of the local array. On false, value is not written.
    if (index < 0 || index >= kNumberOfModulationSources) return false;
    float outputs[kNumberOfModulationSources];
    if (!CPresetEngineServices::Get()->GetLastVoiceModulators(m_pChannel, outputs, kNumberOfModulationSources)) {
        return false;
    }
    value = outputs[index];
    return true;
}

bool CComplexMidiSynthPreset::GetLastVoiceSourceRange(int index, float& minimum, float& maximum) const {
    return CPresetEngineServices::Get()->GetLastVoiceSourceRange(m_pChannel, index, &minimum, &maximum);
}

bool CComplexMidiSynthPreset::GetLastVoiceSourcePosition(int index, float& position) const {
    return CPresetEngineServices::Get()->GetLastVoiceSourcePosition(m_pChannel, index, &position);
}

void CComplexMidiSynthPreset::SetPresetScale(int scaleIndex) {
    char name[64];
    // The engine gets a copy of the name, which it may change. If the load fails, the method
    // returns with the preset's name and index still describing the scale that was set before.
    CopyBounded(name, m_strScaleName, 63);
    if (!CPresetEngineServices::Get()->LoadPresetScale(m_pChannel, scaleIndex, name)) {
        return;
    }
    // The index is stored twice, in the preset and in its record, and the name beside it. The
    // three are updated together so that they describe the same scale.
    m_nPresetScaleIndex = scaleIndex;
    m_pRecord->m_nScaleIndex = scaleIndex;
    CopyBounded(m_strScaleName, name, 63);
}

void CComplexMidiSynthPreset::SetClient(void* context, ParameterChangedCallback parameterChanged,
                                        PresetCallback presetLoaded, PresetCallback third,
                                        PresetCallback presetLoading) {
    // The context goes first: a callback that sees new functions hands them the new client.
    m_pClientContext = context;
    m_pParameterChangedCallback = parameterChanged;
    m_pPresetLoadedCallback = presetLoaded;
    m_pThirdCallback = third;
    m_pPresetLoadingCallback = presetLoading;
}

// ---- Values ----

void CComplexMidiSynthPreset::Notify(int index, bool notify) {
    if (!notify) return;
    // The function is loaded once into a local, so the test and the call use the same pointer even
    // if SetClient runs in between. The context is loaded after the function, the reverse of the
    // order in which SetClient stores them; a thread that sees a new function thus also sees the
    // context stored before it.
    if (ParameterChangedCallback changed = m_pParameterChangedCallback.load()) changed(m_pClientContext.load(), index);
}

void CComplexMidiSynthPreset::WriteCell(int index, double cellValue, float cachedValue) {
    // A parameter without a cell still gets its float stored below, so it can be read back through
    // GetParameterFloatValue.
    if (int32_t* cell = m_pParameterAddresses[index]) {
        *cell = Truncate(cellValue);
    }
    m_fValues[index] = cachedValue;
}

void CComplexMidiSynthPreset::SetParameterFloatValue(int index, float value, bool notify) {
    // A locked parameter is left alone without a notification, just like an index out of range.
    if (index < 0 || index >= m_cstNumberOfParameters || m_nParameterLocks[index] != 0) {
        return;
    }
    if (index >= kMatrixAmounts && index < kMatrixAmounts + kMatrixRows) {
        const int row = index - kMatrixAmounts;
        const SModulationMatrixRow& r = m_pRecord->m_ModulationMatrix[row];
        // Passes the row's other fields unchanged and replaces the amount, in units of 1/16384:
        // 0.5 becomes 8192. This path does not touch m_fValues, which is why
        // GetParameterFloatValue works the amount out from the row.
        UpdateModulation(static_cast<int16_t>(row), static_cast<int16_t>(r.m_nTarget),
                         static_cast<int16_t>(r.m_nSource), static_cast<int16_t>(r.m_nType),
                         TruncateShort(static_cast<double>(value) * 16384.0), static_cast<int16_t>(r.m_nVia),
                         static_cast<int16_t>(r.m_nCurve));
    } else {
        WriteCell(index, FloatCellValue(index, value), value);
        HoldChosenWaves(index);
    }
    // Comes after the write on both paths, so a callback that reads the parameter back gets the
    // new value.
    Notify(index, notify);
}

void CComplexMidiSynthPreset::SetParameterNormalizedFloatValue(int index, float x, bool notify) {
    if (index < 0 || index >= m_cstNumberOfParameters || m_nParameterLocks[index] != 0) {
        return;
    }
    if (index >= kMatrixAmounts && index < kMatrixAmounts + kMatrixRows) {
        // A matrix amount has no separate normalized form: x is used directly as its float value.
        SetParameterFloatValue(index, x, notify);
        return;
    }
    float cached = 0.0f;
    const double v = NormalizedCellValue(index, x, cached);
    // The cell and the float are stored from one conversion, so m_fValues holds the same unit that
    // SetParameterFloatValue would have stored, not x itself, for shorts, waves and discrete
    // parameters.
    WriteCell(index, v, cached);
    HoldChosenWaves(index);
    Notify(index, notify);
}

double CComplexMidiSynthPreset::FloatCellValue(int index, float value) const {
    // The added 0.5 turns the later truncation into rounding to the nearest for values from 0 up:
    // discrete choice 3 gives 384.5 and the cell becomes 384.
    return static_cast<double>(value) * g_fParameterScale[index] + 0.5;
}

// Turns a position of 0 to 1 into the cell value, and returns through cached the float that
// belongs to it. The kinds are tested in the order short, waveform, discrete, so a definition with
// several flags set is handled as the first that matches.
double CComplexMidiSynthPreset::NormalizedCellValue(int index, float x, float& cached) const {
    const SParameterDefinition* p = GetDefinition(index);
    if (p != nullptr && p->isShort) {
        // A short spans 0 to 32768 and is its own float value: x = 0.25 gives 8192 in both.
        const double v = static_cast<double>(x) * 32768.0;
        cached = static_cast<float>(v);
        return v;
    }
    if (p != nullptr && p->isWaveform) {
        // A wave of the list the cell's kind chooses among, spread as a discrete parameter's
        // values are (a controller bound to the wave steps through the list from 0 to 127).
        const int waves = CPresetEngineServices::Get()->GetNumberOfWaveResources(m_pChannel, WaveKindOf(index));
        const double position = x < 0.0f ? 0.0 : (x > 1.0f ? 1.0 : static_cast<double>(x));
        // Adding 0.49 before floor picks the nearest wave, with an exact half going down. With 5
        // waves, x = 0.5 gives floor(2.49) = 2, and x = 0.125 gives floor(0.99) = 0. A list of one
        // wave or none gives 0.
        const double v = waves > 1 ? std::floor(static_cast<double>(waves - 1) * position + 0.49) : 0.0;
        cached = static_cast<float>(v);
        return v;
    }
    if (p != nullptr && p->isDiscrete) {
        // With 4 values, x = 1 gives floor(3.49) = 3, cached as 3 and stored as cell 384; x = 0.5
        // gives floor(1.99) = 1 and cell 128.
        const double v = std::floor(static_cast<double>(p->numberOfValues - 1) * x + 0.49);
        cached = static_cast<float>(v);
        return v * g_fParameterScale[index] + 0.5;
    }
    // A continuous parameter keeps x as its float, and the cell receives it in full-scale units.
    cached = x;
    return static_cast<double>(x) * CModulateableParameter::kFullScale + 0.5;
}

// Tells which cell value a set would leave behind, without writing anything. It uses the same
// conversions and the same truncation as the setters, so the three have to be changed together. A
// parameter without a cell gives 0.
int32_t CComplexMidiSynthPreset::GetFloatValueCell(int index, float value, bool normalized) const {
    const int32_t* cell = GetParameterAddress(index);
    if (cell == nullptr) {
        return 0;
    }
    // Where the setter writes nothing, or a matrix row's amount (which it writes through the row).
    if (m_nParameterLocks[index] != 0 || (index >= kMatrixAmounts && index < kMatrixAmounts + kMatrixRows)) {
        return *cell;
    }
    // Needed by the conversion's signature; the float is dropped, as just the cell value is asked
    // for.
    float cached = 0.0f;
    return Truncate(normalized ? NormalizedCellValue(index, value, cached) : FloatCellValue(index, value));
}

// Answers whether setting x would change nothing. That is also true of an index out of range and
// of a locked parameter, since the setter ignores both.
bool CComplexMidiSynthPreset::IsAtNormalizedValue(int index, float x) const {
    if (index < 0 || index >= m_cstNumberOfParameters || m_nParameterLocks[index] != 0) {
        return true;
    }
    if (index >= kMatrixAmounts && index < kMatrixAmounts + kMatrixRows) {
        // Uses the setter's conversion to 1/16384 units, so the comparison is between two integers
        // and needs no tolerance.
        return m_pRecord->m_ModulationMatrix[index - kMatrixAmounts].m_nAmount ==
               TruncateShort(static_cast<double>(x) * 16384.0);
    }
    float cached = 0.0f;
    const int32_t value = Truncate(NormalizedCellValue(index, x, cached));
    const int32_t* cell = m_pParameterAddresses[index];
    // Both the cell and the float must match. Different floats can truncate to the same cell, and
    // SetGlideTarget changes the float without the cell.
    return (cell == nullptr || *cell == value) && m_fValues[index] == cached;
}

float CComplexMidiSynthPreset::GetParameterFloatValue(int index) const {
    if (index < 0 || index >= m_cstNumberOfParameters) {
        return 0.0f;
    }
    if (index >= kMatrixAmounts && index < kMatrixAmounts + kMatrixRows) {
        // Taken from the row because the setter leaves m_fValues alone for these indexes: an
        // amount of 8192 reads as 0.5.
        return static_cast<float>(m_pRecord->m_ModulationMatrix[index - kMatrixAmounts].m_nAmount) / 16384.0f;
    }
    return m_fValues[index];
}

// Stores the float alone: the cell keeps its old value, locks are not consulted and the client is
// not told. GetParameterFloatValue then gives the target at once, while IsAtNormalizedValue stays
// false for it as long as the cell differs. Matrix amounts are refused because their value lives
// in the row.
void CComplexMidiSynthPreset::SetGlideTarget(int index, float value) {
    if (index < 0 || index >= m_cstNumberOfParameters ||
        (index >= kMatrixAmounts && index < kMatrixAmounts + kMatrixRows))
        return;
    m_fValues[index] = value;
}

// The integer as the definition holds it, without scaling and without the polyphony limit;
// GetParameterDefaultFloatValue gives the value that fits SetParameterFloatValue.
int CComplexMidiSynthPreset::GetParameterDefaultValue(int index) const {
    const SParameterDefinition* p = GetDefinition(index);
    return p != nullptr ? p->defaultValue : 0;
}

float CComplexMidiSynthPreset::GetParameterDefaultFloatValue(int index) const {
    const SParameterDefinition* p = GetDefinition(index);
    if (p == nullptr || p->isWaveform) {
        return 0.0f;
    }
    if (p->isShort) {
        return static_cast<float>(p->defaultValue);
    }
    int defaultValue = p->defaultValue;
    if (index == ParameterIndex::kPolyphony) {
        // The default polyphony is capped at a quarter of what the engine allows: with a maximum
        // of 64 voices, a default of 32 becomes 16.
        const int limit = CPresetEngineServices::Get()->GetMaxPolyphony() / 4;
        if (defaultValue > limit) {
            defaultValue = limit;
        }
    }
    // Defaults are written in steps of 128 cell units. For a discrete parameter the two factors
    // cancel, so default 3 gives 3.0; for a continuous one, default 64 gives 8192 divided by the
    // full scale.
    return g_fParameterInverseScale[index] * static_cast<float>(defaultValue * 128);
}

void CComplexMidiSynthPreset::ResetParameters() {
    // Each wave's type is written before its wave (the definitions list it first), and every
    // default wave is a built-in table or none: no step between them asks a load.
    for (int i = 0; i < m_cstNumberOfParameters; ++i) {
        // Goes through the ordinary setter, so a locked parameter keeps its value. Passing false
        // keeps the client from being called once for each parameter.
        SetParameterFloatValue(i, GetParameterDefaultFloatValue(i), false);
    }
    ResetModulations(true);
}

// The null stands for the live cells; a set of saved values can be judged by the same rules
// through IsPersistableIn.
bool CComplexMidiSynthPreset::IsParameterPersistable(int index) const { return IsPersistableIn(index, nullptr); }

const int32_t* CComplexMidiSynthPreset::CellIn(int index, const SSavedValues* values) const {
    // The address table is made once with the preset: whether a parameter has a cell never
    // changes.
    const int32_t* live = GetParameterAddress(index);
    // The live table decides whether a cell exists even when saved values are asked for, so a
    // parameter without a cell gives null for both and the conditions treat them alike.
    return live == nullptr || values == nullptr ? live : &values->cells[index];
}

bool CComplexMidiSynthPreset::IsPersistableIn(int index, const SSavedValues* values) const {
    const SParameterDefinition* p = GetDefinition(index);
    // Without a definition there is no rule to apply, so a stored parameter is kept and an index
    // out of range is not.
    if (p == nullptr) {
        return index >= 0 && index < m_cstNumberOfParameters;
    }
    // An array element is kept while its number is within the count held by another parameter. A
    // count cell of 512 means 4, so elements 1 to 4 pass and element 5 is dropped. A count
    // parameter index below 1 means that the element belongs to no array.
    if (p->arrayIndex >= 0 && p->arrayParameterIndex >= 1 && p->arrayParameterIndex < m_cstNumberOfParameters &&
        p->arrayIndex <= 64) {
        const int32_t* cell = CellIn(p->arrayParameterIndex, values);
        if (cell != nullptr && p->arrayIndex > (*cell >> 7)) {
            return false;
        }
    }
    const SPersistCondition& condition = p->persistIf;
    // Index 0 or an unknown operation means there is no condition, and the parameter is kept. This
    // test comes after the array test, so an element has to pass both.
    if (condition.parameterIndex >= 1 && condition.parameterIndex < m_cstNumberOfParameters &&
        condition.operation >= 0 && condition.operation <= 5) {
        const int32_t* cell = CellIn(condition.parameterIndex, values);
        // The condition compares list positions, not raw cells: with operation 1 and value 2, a
        // cell of 256 gives 2 and the parameter is kept. A parameter without a cell counts as 0.
        const int32_t value = cell != nullptr ? (*cell >> 7) : 0;
        switch (condition.operation) {
            case 0: return value != condition.value;
            case 1: return value == condition.value;
            case 2: return value > condition.value;
            case 3: return value >= condition.value;
            case 4: return value < condition.value;
            // The range test above leaves just operation 5 for this branch.
            default: return value <= condition.value;
        }
    }
    return true;
}

// ---- Texts ----

char* CComplexMidiSynthPreset::GetParameterText(int index, char* text, int length, bool compact) const {
    if (text == nullptr || length <= 0) {
        return text;
    }
    text[0] = '\0';
    // Stays 0 for an index without a cell, so such a parameter is formatted as if its value were
    // 0.
    int16_t value = 0;
    if (index >= CommandTag::kGlobalOversampling && index <= CommandTag::kOfflineBufferSize) {
        // Engine settings are not stored in the preset, so the value is asked of the engine. It is
        // multiplied by 128 to take the form of a discrete cell, which the formatting shifts back
        // down.
        value = TruncateShort(
            CPresetEngineServices::Get()->GetEngineSetting(m_pChannel, index - CommandTag::kGlobalOversampling) *
            128.0);
    } else if (index >= 0 && index < m_cstNumberOfParameters) {
        if (const CModulateableParameter* mod = m_pModulateableCells[index];
            mod != nullptr && GetModulateableParameter(index) != nullptr) {
            // A modulation target shows its automated value, worked out with the channel's ramp
            // length, and not the bare cell. Other parameters are read from the cell, held within
            // the int16 range.
            value = TruncateShort(
                mod->GetAutomatedValue(CPresetEngineServices::Get()->GetAutomationRampLength(m_pChannel)));
        } else if (const int32_t* cell = m_pParameterAddresses[index]) {
            value = TruncateShort(*cell);
        }
    }
    return GetParameterText(value, index, text, length, compact);
}

// Formats a value the caller supplies, whether or not the parameter holds it. The definition comes
// straight from the master chunk, without the limit of GetDefinition, so the engine settings and
// commands find theirs too.
char* CComplexMidiSynthPreset::GetParameterText(int16_t value, int index, char* text, int length, bool compact) const {
    if (text == nullptr || length <= 0) {
        return text;
    }
    text[0] = '\0';
    const SParameterDefinition* p =
        (index >= 0 && m_pMasterChunk != nullptr) ? m_pMasterChunk->GetParameter(index) : nullptr;
    FormatValue(value, p, text, length, compact);
    return text;
}

// Tries the forms in a fixed order: no definition, wave name, discrete value, scaled value. It
// expects text to be empty and terminated on entry, because some paths append to it or leave it as
// it is.
void CComplexMidiSynthPreset::FormatValue(int16_t value, const SParameterDefinition* p, char* text, int length,
                                          bool compact) const {
    // The string helpers take the number of characters; the buffer holds one more.
    const int room = length - 1;
    if (p == nullptr) {
        CStringHelpers::ConvertIntToString(value, text, nullptr, 0, room, false);
        return;
    }
    // When no name can be given, the wave number goes on to be formatted like any other value
    // below.
    if (p->isWaveform && FormatWaveformName(value, p, text, room)) {
        return;
    }
    if (p->isDiscrete) {
        FormatDiscreteValue(value, p, text, room);
        return;
    }

    // The full text leads with the raw value ("64.000, "), the compact one shows the scaled value alone.
    if (!compact) {
        CStringHelpers::ConvertFloatToString(static_cast<float>(value) / 128.0f, text, nullptr, 1, 3, room, false,
                                             true);
        const size_t used = std::strlen(text);
        // The separator gets only the room that is left, and none when the number has filled the
        // buffer; without the test the unsigned subtraction could wrap to a huge limit.
        CopyBounded(text + used, ", ", static_cast<size_t>(room) > used ? static_cast<size_t>(room) - used : 0);
    }
    // In compact form nothing has been written yet, so this is 0 and the scaled value starts at
    // the beginning of the buffer.
    const size_t used = std::strlen(text);
    const int rest = room - static_cast<int>(used);
    if (rest <= 0) {
        return;
    }
    FormatScaledValue(value, p->textType, text + used, rest, compact);
}

bool CComplexMidiSynthPreset::FormatWaveformName(int16_t value, const SParameterDefinition* p, char* text,
                                                 int room) const {
    // The wave type beside it says what the number selects: a wavetable (8), nothing named for
    // noise and the audio inputs (5, 9, 10), one of the drawn shapes for 0 to 4 (which play
    // their own shape whatever the number, so the text is the type's), and a single-cycle table
    // for every other type and for a parameter without one.
    int type = 6;
    const SParameterDefinition* typeDefinition =
        p->waveTypeParameter[0] != '\0' ? GetDefinition(p->waveTypeParameterIndex) : nullptr;
    const int32_t* typeCell = typeDefinition != nullptr ? GetParameterAddress(p->waveTypeParameterIndex) : nullptr;
    if (typeCell != nullptr) type = *typeCell >> 7;
    // A type in this range can only have been read from the cell, since the starting value is 6.
    // So typeCell and typeDefinition are not null in this block.
    if (type >= 0 && type <= 4) {
        if (!typeDefinition->isDiscrete) return false;
        FormatDiscreteValue(TruncateShort(*typeCell), typeDefinition, text, room);
        // An empty text means that the type's list had no entry for it; returning false lets the
        // caller show a number instead.
        return text[0] != '\0';
    }
    if (type == 5 || type == 9 || type == 10) return false;
    char path[256] = {};
    long long checksum = 0;
    // Any type but 8 is looked up as 6, the single-cycle tables. The checksum is filled because
    // the call wants a place for it and is not used here.
    if (!CPresetEngineServices::Get()->GetWaveResourceInfo(m_pChannel, type == 8 ? 8 : 6, value, &checksum, path,
                                                           static_cast<int>(sizeof(path)))) {
        return false;
    }
    // A frame of a wavetable is a table of its own, which a host's number can pick as a single
    // cycle: it is told as that wavetable's frame, not as a waveform of the list.
    char wavetable[128] = {};
    const int frame = type == 8 ? 0
                                : CPresetEngineServices::Get()->GetWaveFrameOf(m_pChannel, value, wavetable,
                                                                               static_cast<int>(sizeof(wavetable)));
    if (frame > 0) {
        // snprintf counts the terminator in its size, while room does not, hence the + 1.
        std::snprintf(text, static_cast<size_t>(room) + 1, "%s, frame %d", wavetable, frame);
        return true;
    }
    // "category\name": the name is what a user picked.
    const char* name = std::strrchr(path, '\\');
    // A path without a backslash is shown whole.
    CopyBounded(text, name != nullptr ? name + 1 : path, static_cast<size_t>(room));
    return true;
}

void CComplexMidiSynthPreset::FormatDiscreteValue(int16_t value, const SParameterDefinition* p, char* text,
                                                  int room) const {
    if (const CParameterValueList* list = p->pValueList) {
        // The cell 384 is list position 3. A negative value or a position past the end writes
        // nothing, so the text stays empty as the caller prepared it.
        const int position = value >> 7;
        if (value >= 0 && position < list->GetNumberOfElements()) {
            CopyBounded(text, list->GetElement(position)->text, static_cast<size_t>(room));
            // A list text may carry its short form after "\%"; the text shown ends there.
            if (char* marker = std::strstr(text, "\\%")) {
                *marker = '\0';
            }
        }
    } else if (p->textType == eTextTypeCents) {
        CStringHelpers::ConvertFloatToString(static_cast<float>(value) / 128.0f, text, nullptr, 2, 0, room, false,
                                             true);
    } else {
        // Without a list the number is printed as it is, not shifted: a cell of 384 reads 384.
        CStringHelpers::ConvertIntToString(value, text, nullptr, 0, room, false);
    }
}

void CComplexMidiSynthPreset::FormatScaledValue(int16_t value, int textType, char* out, int rest, bool compact) const {
    const bool trim = !compact;
    // Clamped before it is split, because i and f are used as table positions below and have to
    // stay within the 128 points. A value of 5000 gives i = 39 and f = 8, as 39 * 128 + 8 = 5000.
    const int v = CModulateableParameter::ClampToFullScale(value);
    const int i = v >> 7;
    const int f = v & 127;
    int rate = CPresetEngineServices::Get()->GetSampleRate(m_pChannel);
    // The durations below divide by the rate, so an engine that reports none yet gets 44100 in its
    // place.
    if (rate <= 0) {
        rate = 44100;
    }
    const int numberDecimals = compact ? 2 : 3;
    // Fixes the arguments that the plain numbers share: the output, the room left and the
    // trimming, which is on for the full text alone.
    auto number = [&](float x, int decimals, bool sign, const char* unit) {
        CStringHelpers::ConvertFloatToString(x, out, unit, decimals, 0, rest, sign, trim);
    };

    int type = textType;
    // A text type outside the known range is shown as a plain number, through the default case.
    if (type <= eTextTypeNone || type > eTextTypeLast) {
        type = eTextTypeNumber;
    }
    switch (type) {
        case eTextTypePitch:
            // Steps by whole points and ignores f. The index runs from 64 to 191, so the table
            // must reach that far.
            CStringHelpers::ConvertFrequencyToString(CSynthTables::fineTunes[i + 64] * 440.0f, out, rest, trim);
            break;
        case eTextTypeEnvelopeTime:
        case eTextTypeEnvelopeTime2:
        case eTextTypeEnvelopeTime3:
            CStringHelpers::ConvertDurationToString(
                Slope(CPresetEngineServices::Get()->GetEnvelopeDurations(m_pChannel), i, f) / static_cast<float>(rate),
                out, rest, trim);
            break;
        case eTextTypeFrequency:
        case eTextTypeFrequency2:
            CStringHelpers::ConvertFrequencyToString(Slope(CSynthTables::FrequencyTable.Get(), i, f), out, rest, trim);
            break;
        case eTextTypeLFORate:
            CStringHelpers::ConvertFrequencyToString(Slope(CSynthTables::LFOFrequencyTable, i, f), out, rest, trim);
            break;
        case eTextTypeDelayTime: {
            const int32_t* delays = CPresetEngineServices::Get()->GetDelays(m_pChannel);
            // Delays are whole samples per point and are not interpolated, so values that differ
            // only in f give the same text.
            const float samples = delays != nullptr ? static_cast<float>(delays[i]) : 0.0f;
            CStringHelpers::ConvertDurationToString(samples / static_cast<float>(rate), out, rest, trim);
            break;
        }
        case eTextTypeBipolar:
        case eTextTypeBipolar2:
            number(Slope(CSynthTables::VolumeTableDoubleSided, i, f), numberDecimals, true, nullptr);
            break;
        case eTextTypeLFOPeriod:
            CStringHelpers::ConvertDurationToString(Slope(CSynthTables::LFOFrequencyTable, i, f), out, rest, trim);
            break;
        case eTextTypeFilterQ: number(Slope(CSynthTables::FilterQTable.Get(), i, f), 1, false, nullptr); break;
        case eTextTypeGain:
        case eTextTypeGain2:
            CStringHelpers::ConvertValueToDbString(Slope(CSynthTables::SaturationGainTable, i, f), out, rest, trim);
            break;
        // The middle of the range, 8192, is no detuning: 9216 gives 1024 / 128 = 8 cents, and 0
        // gives -64.
        case eTextTypeCents: number(static_cast<float>(v - 8192) / 128.0f, 1, false, "cent"); break;
        case eTextTypeOctaves:
        case eTextTypeSemitones:
            // The cast drops the fraction, so 1600, which is 12.5 semitones, is told as 12. The
            // small addition keeps a value a hair below a whole number from falling to the one
            // before.
            CStringHelpers::ConvertValueToOctavesSemitones(static_cast<int>(static_cast<float>(v) / 128.0f + 0.01f),
                                                           out, rest);
            break;
        case eTextTypeVolume: number(Slope(CSynthTables::VolumeTable, i, f), numberDecimals, false, nullptr); break;
        case eTextTypeDetune: number(Slope(CSynthTables::LFODetuneTable, i, f), 2, false, nullptr); break;
        case eTextTypeBits: {
            const float depth = Slope(CSynthTables::BitDepthTable, i, f);
            // The table gives a number of levels, and its base-2 logarithm is the depth in bits:
            // 256 levels read as 8. The test keeps 0 away from the logarithm, which would give
            // minus infinity.
            number(depth > 0.0f ? std::log2(depth) : 0.0f, 1, false, compact ? nullptr : "bits");
            break;
        }
        case eTextTypeSampleHold:
            // The sample-and-hold table has 128 points and no slopes.
            number(Points128(CSynthTables::SampleAndHoldTable, i, f), 1, false, compact ? nullptr : "samples");
            break;
        case eTextTypeDrive:
            CStringHelpers::ConvertValueToDbString(Slope(CSynthTables::DriveTable, i, f), out, rest, trim);
            break;
        case eTextTypeFilterQ2:
            // The second quality table has 128 points and no slopes.
            number(Points128(CSynthTables::FilterQ2Table.Get(), i, f), 1, false, nullptr);
            break;
        case eTextTypeGainSquared: {
            const float gain = Slope(CSynthTables::SaturationGainTable, i, f);
            // Squaring the gain doubles its figure in decibels, as for a gain that is applied
            // twice.
            CStringHelpers::ConvertValueToDbString(gain * gain, out, rest, trim);
            break;
        }
        case eTextTypeLFORate2: {
            // This table is finer than the others: 256 points of 64 steps each, with the slopes
            // from 256 on. A value of 5000 gives j = 78 and a remainder of 8, and reads table[78]
            // + 8 * table[334].
            const int j = v >> 6;
            const float* table = CSynthTables::LFOFrequencyTable2;
            CStringHelpers::ConvertFrequencyToString(table[j] + static_cast<float>(v & 63) * table[256 + j], out, rest,
                                                     trim);
            break;
        }
        case eTextTypeThreshold:
            // Runs in a straight line from -20 dB at 0 to 0 dB at full scale.
            number(static_cast<float>(v) * 20.0f / CModulateableParameter::kFullScale - 20.0f, 1, false, "dB");
            break;
        case eTextTypeRatio:
            // Runs from 1 at 0 to 20 at full scale.
            number(static_cast<float>(v) * 19.0f / CModulateableParameter::kFullScale + 1.0f, 1, false, nullptr);
            break;
        case eTextTypeKnee:
            number(static_cast<float>(v) * 20.0f / CModulateableParameter::kFullScale, 1, false, "dB");
            break;
        case eTextTypeDecibels:
            CStringHelpers::ConvertValueToDbString(Slope(CSynthTables::VolumeTableLinear, i, f), out, rest, trim);
            break;
        default:  // the plain numbers and levels
            number(Slope(CSynthTables::VolumeTableLinear, i, f), numberDecimals, false, nullptr);
            break;
    }
}
