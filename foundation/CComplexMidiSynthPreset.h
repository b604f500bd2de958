// The live parameter set of one MIDI channel: 879 indexed parameters over the channel's record, their texts, defaults and modulation matrix.
#pragma once

#include <cstdint>

#include "foundation/CLock.h"
#include "foundation/CSynthPreset.h"
#include "foundation/EngineStructures.h"

class CMidiChannel;
class CSynthVoice;
class CModulationSource;
class CChunkInstance;
class CMasterChunk;
class CParameterValueList;
struct SParameterDefinition;

// Indexes 0 to 698 are what the host sees; 699 to 878 are the 36 matrix rows' target, source,
// type, amount and via. Every setter and getter rejects an index outside 0..878 (a setter
// changes nothing, a getter answers 0 or null), and the preset never reads a parameter
// definition beyond the master chunk it was built from.
class CComplexMidiSynthPreset : public CSynthPreset {
public:
    static constexpr int m_cstNumberOfParameters = 879;
    static constexpr int kNumberOfVisibleParameters = 699;
    static constexpr int kAddressTableSize = 1024;
    static constexpr int kValueCacheSize = 1025;
    static constexpr int kMatrixRows = SComplexMidiSynthChunk::kMatrixRows;
    static constexpr int kDefaultRoutings = 12;
    static constexpr int kNumberOfSourceCounters = 52;
    static constexpr int kNumberOfModulationSources = 25;
    static constexpr int kVersion = 61;
    // First indexes of the matrix parameter blocks.
    static constexpr int kMatrixTargets = 699;
    static constexpr int kMatrixSources = 735;
    static constexpr int kMatrixTypes = 771;
    static constexpr int kMatrixAmounts = 807;
    static constexpr int kMatrixVias = 843;

    // Client callbacks: parameter changed (context, index), preset loaded (context), a third
    // one that the preset stores and never calls, preset loading (context).
    typedef void (*ParameterChangedCallback)(void* context, int index);
    typedef void (*PresetCallback)(void* context);

    // Binds to record (allocating and owning one when it is null) and resets every parameter
    // and the matrix to its defaults. The parameter metadata must be loaded.
    CComplexMidiSynthPreset(SComplexMidiSynthChunk* record, CMidiChannel* channel);
    ~CComplexMidiSynthPreset() override;

    // Clears the load-pending flag.
    void Reset() override;

    // Fills the scale tables from the master chunk (once at engine start-up, after the metadata
    // is read; each constructor calls it too while the tables are unset).
    static void InitializeParameterMetadata();

    // ---- Access ----
    int GetNumberOfParameters() const { return m_cstNumberOfParameters; }
    int GetNumberOfVisibleParameters() const { return kNumberOfVisibleParameters; }
    bool IsParameterDiscrete(int index) const;
    const char* GetParameterName(int index) const;
    int GetParameterIndex(const char* parameterId) const;
    CParameterValueList* GetParameterValueList(int index) const;
    CChunkInstance* GetChunkInstance(const char* name) const;
    // The cell of a parameter whose metadata gives it modulators and whose cell is a
    // modulatable record; otherwise null.
    CModulateableParameter* GetModulateableParameter(int index) const;
    CSynthVoice* GetLastVoice() const;
    CModulationSource* GetModulationSourceDetails(int index) const;
    SComplexMidiSynthChunk* GetChunk() const { return m_pRecord; }
    CMidiChannel* GetChannel() const { return m_pChannel; }

    const char* GetPresetId() const { return m_strPresetId; }
    const char* GetPresetAuthor() const { return m_strAuthor; }
    const char* GetPresetCopyright() const { return m_strCopyright; }
    const char* GetPresetDescription() const { return m_strDescription; }
    const char* GetPresetBank() const { return m_strBank; }
    const char* GetPresetAttributes() const { return m_strAttributes; }
    const char* GetBankFileName() const { return m_strBankFileName; }
    const char* GetPresetCategory(int number) const { return number != 0 ? m_strCategory2 : m_strCategory1; }
    const char* GetSkinName() const { return m_strSkinName; }
    const char* GetScaleName() const { return m_strScaleName; }
    int16_t GetCurrentPresetVersion() const { return m_nCurrentPresetVersion; }
    int16_t GetLoadedPresetVersion() const { return m_nLoadedPresetVersion; }

    int GetPresetScale() const { return m_nPresetScaleIndex; }
    void SetPresetScale(int scaleIndex);

    void Lock() { m_Lock.Lock(); }
    void Unlock() { m_Lock.Unlock(); }

    void SetClient(void* context, ParameterChangedCallback parameterChanged, PresetCallback presetLoaded,
                   PresetCallback third, PresetCallback presetLoading);

    // ---- Values ----
    void SetParameterFloatValue(int index, float value, bool notify);
    void SetParameterNormalizedFloatValue(int index, float normalizedValue, bool notify);
    float GetParameterFloatValue(int index) const;
    // The metadata default in 7-bit units.
    int GetParameterDefaultValue(int index) const;
    float GetParameterDefaultFloatValue(int index) const;
    void ResetParameter(int index, bool keepResources);
    void ResetParameters(bool keepResources);
    bool IsParameterPersistable(int index) const;
    // length is the size of text, its end mark included.
    char* GetParameterText(int index, char* text, int length, bool compact) const;
    char* GetParameterText(int16_t value, int index, char* text, int length, bool compact) const;

    // ---- Modulation matrix (arguments in parameter-value form) ----
    // The row used; -1 when no row is free.
    int AddModulation(int16_t target, int16_t source, int16_t type, int16_t amount, int16_t via, int16_t curve);
    // Writes a given row; the target's entry position, -1 for a row outside 0..35 (nothing is
    // written) or a target without modulations.
    int AddModulation(int16_t row, int16_t target, int16_t source, int16_t type, int16_t amount, int16_t via,
                      int16_t curve);
    // 1; 0 for a row outside 0..35.
    int UpdateModulation(int16_t row, int16_t target, int16_t source, int16_t type, int16_t amount, int16_t via,
                         int16_t curve);
    // 1, or 0 when refused (a default routing, or no such routing: then nothing is written).
    int RemoveModulation(int16_t target, int16_t position);
    void ClearModulations(int16_t target);
    int FindModMatrixIndex(int16_t target, int16_t sourceNumber) const;
    int GetModulationType(int row) const;
    // targets and rows hold at least 36 entries.
    void GetModulationSourceTargets(int16_t sourceNumber, int16_t* targets, int16_t* rows, int& count) const;
    void ResetModulations(bool defaults);
    void UpdateModulationSources();
    int GetNumberOfUsedModulations() const { return m_nNumberOfModulations; }
    int GetModulationSourceUsage(int source) const;

    // ---- Controller mappings ----
    // Releases every mapping record of the record and sets the count to 0.
    void DeleteControllers();
    int GetNumberOfControllerMappings() const { return m_nNumberOfControllerMappings; }

    // The cell of a parameter (null outside 0..878).
    int32_t* GetParameterAddress(int index) const;

    static CMasterChunk* m_pMasterChunk;

private:
    void InitializeParameterAddresses();
    void InitializeLayerParameters(int first, SComplexMidiSynthLayerChunk* layer);
    void InitializeArpeggiatorParameters(int first, SArpeggiatorChunk* chunk);
    void InitializeOscillatorParameters(int first, SAdditiveWaveTableChunk* chunk);
    void InitializeFilterParameters(int first, SSweepingFilterChunk* chunk);
    void InitializeADSREnvelopeParameter(int first, SADSREnvelopeGeneratorChunk* chunk);
    void InitializeVoiceLFOParameters(int first, SLFO2Chunk* chunk);
    void InitializeDistortionParameters(int first, SDistortionEffectChunk* chunk);
    void InitializeEnsembleParameters(int first, SEnsembleEffectChunk* chunk);
    void InitializePhaserParameters(int first, SPhaserEffectChunk* chunk);
    void InitializeEQ4Parameters(int first, SEQ4EffectChunk* chunk);
    void InitializeVocoderParameters(int first, SVocoderChunk* chunk);
    void InitializeTremoloParameters(int first, SLFOChunk* chunk);
    void InitializeChorusParameters(int first, SChorusChunk* chunk);
    void InitializeReverbParameters(int first, SReverbChunk* chunk);
    void InitializeEchoParameters(int first, SEchoChunk* chunk);
    void Bind(int index, int32_t* cell);
    void Bind(int index, CModulateableParameter* parameter);

    const SParameterDefinition* GetDefinition(int index) const;
    void Notify(int index, bool notify);
    void WriteCell(int index, double cellValue, float cachedValue);
    // Row values made safe for the render path: sources and vias outside 0..24 become none,
    // curves outside 0..15 become none, targets that are not modulatable become 0.
    void NormaliseRow(int16_t& target, int16_t& source, int16_t& via, int16_t& curve) const;
    int16_t FullTravelAmount(int target) const;
    // Number of rows before row whose target is target.
    int EntryPosition(int row, int target) const;
    int WriteRow(int row, int16_t target, int16_t source, int16_t type, int16_t amount, int16_t via, int16_t curve,
                 int usedBefore);
    void FormatValue(int16_t value, const SParameterDefinition* definition, char* text, int length,
                     bool compact) const;

    CLock m_Lock;
    CMidiChannel* m_pChannel;
    SComplexMidiSynthChunk* m_pRecord;
    CChunkInstance* m_pRootChunkInstance;
    int32_t m_nLoadSource;
    int32_t m_nLoadArgument;
    bool m_bOwnsRecord;
    bool m_bRendering;
    bool m_bLoadPending;

    void* m_pClientContext;
    ParameterChangedCallback m_pParameterChangedCallback;
    PresetCallback m_pPresetLoadedCallback;
    PresetCallback m_pThirdCallback;
    PresetCallback m_pPresetLoadingCallback;

    int16_t m_nCurrentPresetVersion;
    int16_t m_nLoadedPresetVersion;
    int32_t m_nPresetScaleIndex;
    int32_t m_nNumberOfControllerMappings;
    int32_t m_nNumberOfModulations;
    int32_t m_nSourceUsage[kNumberOfSourceCounters];

    char m_strScaleName[64];
    char m_strPresetId[32];
    char m_strCategory1[2048];
    char m_strCategory2[2048];
    char m_strAttributes[2048];
    char m_strAuthor[64];
    char m_strCopyright[64];
    char m_strBank[64];
    char m_strBankFileName[64];
    char m_strBankPresetName[64];
    char m_strSkinName[64];
    char m_strDescription[4096];

    float m_fValues[kValueCacheSize];
    int32_t* m_pParameterAddresses[kAddressTableSize];
    CModulateableParameter* m_pModulateableCells[kAddressTableSize];
    uint8_t m_nParameterLocks[kAddressTableSize];
};
