// The live parameter set of one MIDI channel: 879 indexed parameters over the channel's record, their texts, defaults and modulation matrix.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CLivePresetInterface.h"
#include "foundation/CLock.h"
#include "foundation/CRenderHandOver.h"
#include "foundation/CSynthPreset.h"
#include "foundation/EngineStructures.h"
#include "foundation/KWChunkDataParser.h"
#include "foundation/generated/ParameterNames.h"

class CMidiChannel;
class CSynthVoice;
class CModulationSource;
class CChunkInstance;
class CMasterChunk;
class CParameterValueList;
struct SParameterDefinition;
struct SParameterTransformation;

// Where a load came from (stored for the preset's callers).
enum ePresetLoadSource : int32_t {
    ePresetLoadSourceNone = 0,
    ePresetLoadSourceBank = 1,
    ePresetLoadSourceFile = 2,
};

// Where a save goes; the written keys do not depend on it.
enum ePresetSaveDestination : int32_t {
    ePresetSaveDestinationFile = 0,
    ePresetSaveDestinationHost = 1,
};

// Indexes 0 to 698 are what the host sees; 699 to 878 are the 36 matrix rows' target, source,
// type, amount and via. Every setter and getter rejects an index outside 0..878 (a setter
// changes nothing, a getter answers 0 or null), and the preset never reads a parameter
// definition beyond the master chunk it was built from.
class CComplexMidiSynthPreset final : public CSynthPreset, public CLivePresetInterface {
public:
    static constexpr int m_cstNumberOfParameters = ParameterIndex::kNumberOfPresetParameters;
    static constexpr int kNumberOfVisibleParameters = ParameterIndex::kNumberOfVisible;
    static constexpr int kAddressTableSize = 1024;
    static constexpr int kValueCacheSize = 1025;
    static constexpr int kMatrixRows = SComplexMidiSynthChunk::kMatrixRows;
    static constexpr int kDefaultRoutings = 12;
    static constexpr int kNumberOfSourceCounters = 52;
    static constexpr int kNumberOfModulationSources = 25;
    // First indexes of the matrix parameter blocks.
    static constexpr int kMatrixTargets = ParameterIndex::kMatrixTargets;
    static constexpr int kMatrixSources = ParameterIndex::kMatrixSources;
    static constexpr int kMatrixTypes = ParameterIndex::kMatrixTypes;
    static constexpr int kMatrixAmounts = ParameterIndex::kMatrixAmounts;
    static constexpr int kMatrixVias = ParameterIndex::kMatrixVias;

    // Binds to record (allocating and owning one when it is null) and resets every parameter
    // and the matrix to its defaults. The parameter metadata must be loaded.
    CComplexMidiSynthPreset(SComplexMidiSynthChunk* record, CMidiChannel* channel);
    ~CComplexMidiSynthPreset() override;

    // Clears the load-pending flag.
    void Reset() override;
    const char* GetName() const override { return CSynthPreset::GetName(); }
    void SetName(const char* name) override { CSynthPreset::SetName(name); }

    // Fills the scale tables from the master chunk (once at engine start-up, after the metadata
    // is read; each constructor calls it too while the tables are unset).
    static void InitializeParameterMetadata();

    // ---- Access ----
    int GetNumberOfParameters() const override { return m_cstNumberOfParameters; }
    int GetNumberOfVisibleParameters() const { return kNumberOfVisibleParameters; }
    bool IsParameterDiscrete(int index) const override;
    const char* GetParameterName(int index) const override;
    int GetParameterIndex(const char* parameterId) const override;
    CParameterValueList* GetParameterValueList(int index) const override;
    CChunkInstance* GetChunkInstance(const char* name) const override;
    // The cell of a parameter whose metadata gives it modulators and whose cell is a
    // modulatable record; otherwise null.
    CModulateableParameter* GetModulateableParameter(int index) const override;
    CSynthVoice* GetLastVoice() const;
    CModulationSource* GetModulationSourceDetails(int index) const;
    // What the editor shows of the last played voice, from the snapshot its render publishes:
    // the parameter's modulated value (false without a last voice or when the parameter has
    // no modulation) and the output range of source `index` (0-based; false without a voice).
    bool GetLastVoiceModulatedValue(int index, float& value) const override;
    bool GetLastVoiceSourceRange(int index, float& minimum, float& maximum) const override;
    // The output of source `index` (0-based) as the last voice's block published it; false
    // without a voice or for an index past the sources.
    bool GetLastVoiceSourceOutput(int index, float& value) const override;
    // The position of envelope source `index` (0-based) in the last voice; false without one.
    bool GetLastVoiceSourcePosition(int index, float& position) const override;
    SComplexMidiSynthChunk* GetChunk() const { return m_pRecord; }
    CMidiChannel* GetChannel() const { return m_pChannel; }

    const char* GetPresetId() const override { return m_strPresetId; }
    const char* GetPresetAuthor() const override { return m_strAuthor; }
    const char* GetPresetCopyright() const override { return m_strCopyright; }
    const char* GetPresetDescription() const override { return m_strDescription; }
    const char* GetPresetBank() const override { return m_strBank; }
    const char* GetPresetAttributes() const override { return m_strAttributes; }
    const char* GetBankFileName() const { return m_strBankFileName; }
    const char* GetPresetCategory(int number) const override { return number != 0 ? m_strCategory2 : m_strCategory1; }
    const char* GetSkinName() const { return m_strSkinName; }
    const char* GetScaleName() const override { return m_strScaleName; }
    int16_t GetCurrentPresetVersion() const { return m_nCurrentPresetVersion; }
    int16_t GetLoadedPresetVersion() const { return m_nLoadedPresetVersion; }

    int GetPresetScale() const override { return m_nPresetScaleIndex; }
    bool AreTextsLoading() const override { return m_bTextsLoading.load(std::memory_order_acquire); }
    // The channel's, around a load: set as its parse starts, cleared by its apply under the preset
    // lock (or where it fails).
    void SetTextsLoading(bool loading) { m_bTextsLoading.store(loading, std::memory_order_release); }
    // The texts a save writes beside the sound (name, identifier of 16 characters, author,
    // description, categories, styles, attributes, bank and scale name), each cut to its field.
    struct STexts {
        const char* name = "";
        const char* id = "";
        const char* author = "";
        const char* description = "";
        const char* categories = "";
        const char* styles = "";
        const char* attributes = "";
        const char* bank = "";
        const char* scale = "Chromatic";
        const char* company = "";
    };
    void SetPresetTexts(const STexts& texts);
    void SetPresetScale(int scaleIndex);

    void Lock() { m_Lock.Lock(); }
    void Unlock() { m_Lock.Unlock(); }
    // Whether the calling thread holds the preset lock: what a step that must not run under it
    // (a wave's build, which waits for the wave manager) can be checked against.
    bool IsLockedByThisThread() const { return m_Lock.IsLockedByThisThread(); }
    // The load lock: every load of the sound (a whole preset from any source, a partial preset)
    // holds it from its parse to its apply, and takes it before the preset lock, so that loads
    // run one at a time, in the order they take it; the live render never takes it. What a load
    // writes outside the preset lock (the staging area, the codec of whole presets, the staged
    // texts and the load messages) is its holder's alone. A save needs no hold: it copies the
    // sound under the preset lock, which no load changes outside its apply.
    void LockLoad() { m_LoadLock.Lock(); }
    void UnlockLoad() { m_LoadLock.Unlock(); }
    bool TryLockLoad() { return m_LoadLock.TryLock(); }
    bool HoldsLoadLock() const { return m_LoadLock.IsLockedByThisThread(); }
    // The hand-over of a load's apply to the live render: the render's blocks mark it at their
    // start and do the apply handed over there; a load on another thread hands its apply to it
    // (ApplyInTurn), so that it never holds the preset lock while the render takes blocks.
    CRenderHandOver& HandOver() { return m_HandOver; }
    // Runs apply once under the preset lock, the load lock held: by the live render at its next
    // block's start, or here (where this thread holds the preset lock already, where no render
    // takes blocks, where the render refused it or no block came within the bound).
    void ApplyInTurn(CRenderHandOver::ApplyFunction apply, void* context);

    void SetClient(void* context, ParameterChangedCallback parameterChanged, PresetCallback presetLoaded,
                   PresetCallback third, PresetCallback presetLoading) override;

    // ---- Values ----
    void SetParameterFloatValue(int index, float value, bool notify) override;
    void SetParameterNormalizedFloatValue(int index, float normalizedValue, bool notify) override;
    float GetParameterFloatValue(int index) const override;
    // The cell SetParameterFloatValue (normalized: SetParameterNormalizedFloatValue) writes for the
    // value, the preset left as it is: the cell as it is where the setter writes none into it (a
    // locked parameter, a matrix row's amount); 0 for a parameter without a cell.
    int32_t GetFloatValueCell(int index, float value, bool normalized) const;
    // Whether SetParameterNormalizedFloatValue would leave the parameter as it is: its cell (a
    // matrix row's amount) and its value already what the normalized value sets, or nothing the
    // setter writes (a locked parameter, an index outside the preset's).
    bool IsAtNormalizedValue(int index, float normalizedValue) const;
    // The value a glide toward it is set to, as GetParameterFloatValue gives it from now on; the
    // cell is left to the glide. (Not for the matrix amounts, whose value is their row's.)
    void SetGlideTarget(int index, float value);
    // The metadata default in 7-bit units.
    int GetParameterDefaultValue(int index) const;
    float GetParameterDefaultFloatValue(int index) const override;
    // Every parameter at its default, each wave choice's reference moved with it.
    void ResetParameters();
    // Gives back the wave resources the live cells and a staged load hold, for a preset whose
    // channel goes; the cells keep their values.
    void ReleaseWaveResources();
    // Takes one reference on each wave resource a live cell plays (loading it; the caller holds
    // the waveform manager's lock): for cells whose values were written around the preset (a new
    // channel's modules start their own).
    void TakeWaveResources();
    bool IsParameterPersistable(int index) const;
    // length is the size of text, its end mark included.
    char* GetParameterText(int index, char* text, int length, bool compact) const override;
    char* GetParameterText(int16_t value, int index, char* text, int length, bool compact) const;

    // ---- Modulation matrix (arguments in parameter-value form) ----
    // The row used; -1 when no row is free.
    int AddModulation(int16_t target, int16_t source, int16_t type, int16_t amount, int16_t via,
                      int16_t curve) override;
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
    int FindModMatrixIndex(int16_t target, int16_t sourceNumber) const override;
    int GetModulationType(int row) const override;
    // targets and rows hold at least 36 entries.
    void GetModulationSourceTargets(int16_t sourceNumber, int16_t* targets, int16_t* rows, int& count) const;
    void ResetModulations(bool defaults);
    void UpdateModulationSources();
    int GetNumberOfUsedModulations() const override { return m_nNumberOfModulations; }
    int GetModulationSourceUsage(int source) const;

    // ---- Loading and saving ----
    static constexpr int kStagedMappings = 128;
    static constexpr int kMaxSavedMappings = 255;
    static constexpr int kMaxLoadMessageLength = 255;
    static constexpr int kMaxReleases = 256;

    // Parses the codec's table into the staging area, texts included; the sound keeps the live
    // cells and texts until CopyTemporaryParameters. The caller holds the load lock from here to
    // the apply (a channel's loads take it themselves). 0; 1 for a preset newer than version 61
    // (nothing staged); the result of LoadPresetFromBankFile for a preset that refers to a bank
    // entry.
    int LoadPreset(bool texts, ePresetLoadSource source, int argument);
    // 0; -1 bank not installed, -2 preset not in the bank, -3 chunk not decodable (nothing
    // staged in each case, with a load message). The load lock held, as for LoadPreset.
    int LoadPresetFromBankFile(const char* presetName, const char* bankPath, ePresetLoadSource source, int argument);
    // What a save writes of the sound, copied at one instant: every cell, the matrix rows, the
    // controller mappings and the texts. A save beside the render copies it under the preset
    // lock, which it then lets go before the chunk is built from the copy, so that the render
    // waits no longer than the copy takes. Fixed arrays: the copy allocates nothing.
    // The texts beside a sound, as a copy of them holds them.
    struct SSoundTexts {
        char name[64];
        char presetId[32];
        char author[64];
        char copyright[64];
        char description[4096];
        char category1[2048];
        char category2[2048];
        char attributes[2048];
        char bank[64];
        char skin[64];
        char scale[64];
    };
    struct SSavedValues : SSoundTexts {
        struct SMapping {
            int16_t controller;
            int16_t channel;
            int16_t parameter;
            uint8_t transformation[8];
        };
        int32_t cells[m_cstNumberOfParameters];
        int32_t modulations;
        SModulationMatrixRow rows[kMatrixRows];
        int32_t mappingCount;
        SMapping mappings[kMaxSavedMappings];
    };
    void CopySavedValues(SSavedValues& into) const;

    // codec null: the preset's; version 0: the loaded version; key null: the parameter's id.
    void LoadParameter(int index, KWChunkDataParser* codec, int version, const char* key);
    void SaveParameter(int index, KWChunkDataParser* codec);
    // Fills the preset's codec (cleared first). 0.
    int SavePreset(bool texts, ePresetSaveDestination destination);
    // SavePreset, then the chunk written to a temporary file beside path and renamed over it.
    // 0; -1 when the chunk cannot be built, -5 when the file cannot be written completely (path
    // is then untouched).
    int SavePresetToFile(const char* path, bool texts);
    // The same from values copied before, built in a codec of the caller's: it needs no lock.
    int SavePresetToFile(const SSavedValues& values, bool texts, KWChunkDataParser& codec, const char* path) const;
    // SavePreset, then the whole chunk (its 56-byte header with the preset's name, then the
    // entries) built in the preset codec's buffer; *chunk and *size describe it. 0, or -1 (no
    // outputs) when it cannot be built. The buffer stays the codec's.
    int BuildPresetChunk(bool texts, ePresetSaveDestination destination, SPlugInChunk** chunk, int32_t* size);
    // The same from values copied before, in a codec of the caller's (cleared first): it reads
    // nothing of the preset that another thread changes, so it needs no lock.
    int BuildPresetChunk(const SSavedValues& values, bool texts, KWChunkDataParser& codec, SPlugInChunk** chunk,
                         int32_t* size) const;
    void UpgradePreset(int loadedVersion);
    // Applies a staged load (its values, mappings, matrix and texts) with its notices; the caller
    // holds the preset lock, and the load lock of the load it applies. 1 applied, 0 nothing
    // pending while rendering.
    int CopyTemporaryParameters(bool valuesOnly);
    // The same in the steps of a load that hands its apply to the render, the load lock held:
    // before it, outside the preset lock, the mapping records and the modulation lists' room the
    // apply takes made ready (so that an apply on the render allocates nothing there), and the
    // loading notice; under the preset lock, the staged load put in place (values, mappings,
    // matrix, texts, each wave choice's reference moved, the change counted: 1; 0 with nothing
    // pending while rendering; on the render, -1 with nothing changed where what it needs was not
    // made ready); after it, outside the lock, the load's own wave references given back and the
    // loaded notice.
    void PrepareStagedApply();
    // The cell a staged load puts in place for a parameter, once PrepareStagedApply brought it
    // into its range (-1: it leaves the parameter as it is); the load lock's holder.
    int32_t GetStagedLoadCell(int index) const {
        return index >= 0 && index < m_cstNumberOfParameters ? m_Load.cells[index] : -1;
    }
    void AnnounceStagedLoad();
    int PutStagedLoadInPlace(bool valuesOnly, bool onRender);
    void FinishStagedApply();
    // A reset to the defaults in the same steps: every parameter, controller mapping and
    // modulation to its default, the change counted (1; -1 on the render where what it needs was
    // not made ready).
    void PrepareDefaults();
    int ResetSoundToDefaults(bool onRender);
    // buffer holds at least 17 characters.
    void NewPresetId(char* buffer);
    int64_t GetHashCode() const;
    void AddLoadMessage(const char* text);
    void ClearLoadMessages();
    int GetNumberOfLoadMessages() const { return static_cast<int>(m_LoadMessages.size()); }
    // Null outside the list.
    const char* GetLoadMessage(int index) const;
    bool IsLoadPending() const { return m_Load.pending; }
    // How many times the sound changed as a whole or by a group (each applied load, each reset to
    // the defaults): a host that keeps its own copy of the values learns from it that the unit
    // changed them itself.
    uint32_t GetSoundChangeCount() const { return m_nSoundChanges.load(std::memory_order_acquire); }
    void CountSoundChange() { m_nSoundChanges.fetch_add(1, std::memory_order_acq_rel); }
    void SetRendering(bool rendering) { m_bRendering = rendering; }
    // The codec of whole presets, which loads parse: read and written only under the load lock
    // (and by the saves of a preset no load runs beside, a tool's or a test's, which build in it);
    // a channel may hand in its own (not owned), null restores the preset's own.
    KWChunkDataParser* GetPresetCodec();
    void SetPresetCodec(KWChunkDataParser* codec);
    // The second codec, used for partial presets, under the load lock.
    KWChunkDataParser* GetGroupCodec();
    ePresetLoadSource GetLoadSource() const { return static_cast<ePresetLoadSource>(m_nLoadSource); }
    int GetLoadArgument() const { return m_nLoadArgument; }
    const char* GetBankPresetName() const { return m_strBankPresetName; }
    // The staged cell (-1 not staged), for the apply step's callers.
    int32_t GetStagedValue(int index) const;

    // ---- Parameter groups ----
    int CopyParameterGroup(CChunkInstance* group) override;
    int PasteParameterGroup(CChunkInstance* group) override;
    void ResetParameterGroup(CChunkInstance* group) override;
    int LoadParameterGroupFile(const char* path, CChunkInstance* group) override;
    // The steps of LoadParameterGroupFile, each with the load lock held (a test's own steps):
    // the file read into the group codec, 1 when it reads as a partial preset (no value touched);
    // outside the preset lock, the group's values staged (1), its waves resolved and built under
    // the wave manager's lock, or 0 and nothing staged for a file of another group; under the
    // preset lock, the values staged for the group applied (1), 0 when none are.
    int ReadParameterGroupFile(const char* path);
    int StageParameterGroup(CChunkInstance* group);
    int LoadParameterGroup(CChunkInstance* group);
    int IsParameterGroupParametersChanged(CChunkInstance* group) const override;
    int AssignChangedParameterGroupParametersToModulationSource(CChunkInstance* group, int sourceNumber) override;

    // ---- Controller mappings ----
    void AddControllerParameterMapping(int16_t controller, int16_t parameter, int16_t channel) override;
    void AddControllerParameterMapping(int16_t controller, int16_t parameter, int16_t channel, bool flag,
                                       const SParameterTransformation& transformation);
    void RemoveControllerParameterMapping(int16_t controller, int16_t parameter, int16_t channel) override;
    int GetControllerMappingForParameter(int parameter, int16_t& controller, int16_t& channel,
                                         int16_t& position) const override;
    // The record of a slot as the render thread reads it (acquire); null when empty.
    const SControllerMapping* GetControllerMapping(int channel, int controller) const;
    // DeleteControllers, then the engine's global mappings.
    void ResetControllers();
    // Retires every mapping record and sets the count to 0. Retired records stay allocated
    // (a render thread may still read them) and are reused by later mappings.
    void DeleteControllers();
    void InitializeParameterMappings();
    // Makes retired records reusable and tops the free ones up to kSpareMappings; only with the
    // preset lock held, off the render thread.
    void ReclaimRetiredMappings();
    // The learn step's binding on the render thread: like AddControllerParameterMapping, but
    // it allocates nothing. It draws on spare records that the preset keeps and refills off the
    // render thread (at construction, whenever retired records are reclaimed, before a load's
    // apply); false when none is left, and nothing changes.
    bool LearnControllerParameterMapping(int16_t controller, int16_t parameter, int16_t channel);
    // Tops the free records up to kSpareMappings (the preset lock held, off the render thread).
    void ReserveMappingRecords();
    static constexpr int kSpareMappings = 16;
    int GetNumberOfControllerMappings() const { return m_nNumberOfControllerMappings; }

    // The cell of a parameter (null outside 0..878).
    int32_t* GetParameterAddress(int index) const;

    // The metadata's parameter definitions the preset reads, taken at construction: each preset
    // its own pointer, so that a new preset never writes what another one's render reads.
    CMasterChunk* m_pMasterChunk = nullptr;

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
    // The cell of a parameter as the saved values hold it (the live one without values); null
    // where the parameter has no cell.
    const int32_t* CellIn(int index, const SSavedValues* values) const;
    bool IsPersistableIn(int index, const SSavedValues* values) const;
    void SaveCellIn(int index, const SSavedValues* values, KWChunkDataParser& codec) const;
    void WriteSavedValues(const SSavedValues& values, bool texts, KWChunkDataParser& codec) const;
    int64_t HashIn(const SSavedValues* values) const;
    void Notify(int index, bool notify);
    void WriteCell(int index, double cellValue, float cachedValue);
    // The cell values the two setters write before truncation (and what they keep as the value).
    double FloatCellValue(int index, float value) const;
    double NormalizedCellValue(int index, float x, float& cached) const;
    // Row values made safe for the render path: sources and vias outside 0..24 become none,
    // curves outside 0..15 become none, targets that are not modulatable become 0.
    void NormaliseRow(int16_t& target, int16_t& source, int16_t& via, int16_t& curve) const;
    int16_t FullTravelAmount(int target) const;
    // Number of rows before row whose target is target.
    int EntryPosition(int row, int target) const;
    int WriteRow(int row, int16_t target, int16_t source, int16_t type, int16_t amount, int16_t via, int16_t curve,
                 int usedBefore);
    void FormatValue(int16_t value, const SParameterDefinition* definition, char* text, int length, bool compact) const;
    // The text of a value from its list, or the integer itself; room is the number of characters.
    void FormatDiscreteValue(int16_t value, const SParameterDefinition* definition, char* text, int room) const;
    // The name of the waveform or wavetable a waveform parameter's value selects; false when
    // there is none.
    bool FormatWaveformName(int16_t value, const SParameterDefinition* definition, char* text, int room) const;
    // The text of a continuous value as its text type scales it, into rest characters at out.
    void FormatScaledValue(int16_t value, int textType, char* out, int rest, bool compact) const;

    // Loading helpers.
    struct SStagedMapping {
        int16_t controller;
        int16_t parameter;
        int16_t channel;
        int16_t spare;
        uint8_t transformation[8];
    };
    struct SRelease {
        int32_t kind;
        int32_t index;
        int32_t parameter;  // the cell whose choice it is
    };
    // A staging area: the values a load or a group's change sets, which the apply step moves into
    // the sound under the preset lock.
    struct SStaging {
        SStaging() {
            for (int32_t& cell : cells) cell = -1;
        }
        int32_t cells[m_cstNumberOfParameters];
        SStagedMapping mappings[kStagedMappings];
        int32_t mappingCount = 0;        // -1: mappings untouched
        int32_t matrixCount = 0;         // -1 or 0: matrix untouched
        int32_t matrix[kMatrixRows][6];  // target, source, type, amount, via, curve
        bool pending = false;
        bool announce = false;
        bool resetMappings = false;
        // Whether the load's texts (m_StagedTexts) go in with its values.
        bool texts = false;
        // The waveform cells a staged load stages, each with the reference its load took to have
        // the wave loaded when it is applied (kind -1 for none); given back when the staged load
        // is dropped, and once it is applied, when the choices hold their own.
        SRelease acquired[kMaxReleases];
        int32_t acquiredCount = 0;
        // Once the staged cells are brought into their ranges (PrepareStagedCells), the value
        // each one's parameter then shows.
        bool cellsPrepared = false;
        float values[m_cstNumberOfParameters];
    };
    // The texts and the load's own record a whole load reads, applied with its values.
    struct SStagedTexts : SSoundTexts {
        // The scale the load resolved (-1: the sound keeps its own).
        int32_t scaleIndex;
        // Set by a bank's entry: the bank file's and the entry's names.
        bool bankNames;
        char bankFileName[64];
        char bankPresetName[64];
        int32_t source;
        int32_t argument;
        int16_t loadedVersion;
    };
    // The wave resource the live cell of waveform parameter `parameter` holds: its kind from
    // the wave-type cell (6 without one), -1 for none.
    SRelease LiveWaveResource(int parameter) const;
    // A whole load's or a partial preset's staging begins (the load lock held): a staged load that
    // never reached the sound is dropped with the references it took.
    void BeginLoad();
    // The area emptied, the references of its waves given back.
    void ClearStaging(SStaging& staging);
    // The area emptied; the references of its waves stay listed.
    void EmptyStaging(SStaging& staging);
    // Moves a staging area into the sound with the notices (the preset lock held): 1; 0 nothing
    // pending while rendering.
    int ApplyStaging(SStaging& staging, bool valuesOnly);
    // The part of it under the lock (see PutStagedLoadInPlace): the waves' references of the
    // area stay listed, the free records are not topped up, no notice goes.
    int PutStagingInPlace(SStaging& staging, bool valuesOnly, bool onRender);
    // The mapping records and modulation lists' room an apply of staging (or of the defaults)
    // takes, made ready off the preset lock with the load lock held.
    void PrepareApply(const SStaging* staging, bool defaults);
    // Whether an apply of staging (or of the defaults) finds all it takes ready, under the lock.
    bool IsReadyToApply(const SStaging* staging, bool defaults, bool valuesOnly) const;
    // The mapping records an apply of staging (or of the defaults) takes at most.
    int MappingRecordsNeeded(const SStaging* staging, bool defaults) const;
    // How many entries each parameter's modulation list holds after an apply of staging's matrix
    // (or of the default routings; liveRows: of the matrix as it stands, for an apply that leaves
    // it, under the preset lock), at most; needs holds a count for each parameter.
    void CountListNeeds(const SStaging* staging, bool defaults, bool liveRows, int16_t* needs) const;
    // Adds one to the count of each default routing's target.
    void CountDefaultRoutings(int16_t* counts) const;
    // LoadParameterGroupFile within its turn among the channel's loads: its steps, the load lock
    // taken here unless the turn holds it.
    int LoadParameterGroupFileInTurn(const char* path, CChunkInstance* group);
    // The partial preset staged for group put in place under the preset lock: 1, 0 where none is
    // staged for it; -1 on the render where what it takes was not made ready.
    int PutGroupInPlace(CChunkInstance* group, bool onRender);
    // The load's scale resolved from its staged name, outside the preset lock.
    void StagePresetScale();
    // A factory preset without a bank of its own is in the factory bank.
    void StageFactoryBank();
    void ApplyStagedTexts();
    void ReadMatrix(KWChunkDataParser* codec);
    void ReadMappings(KWChunkDataParser* codec);
    void ReadTexts(KWChunkDataParser* codec, bool leaveTextsEmpty);
    void ReadSkinAndScale(KWChunkDataParser* codec);
    int32_t SanitiseStagedCell(int index, int32_t cell) const;
    // The visible cells staged brought into their ranges, and the values they show, where it is
    // not done yet: by a load off the preset lock, so that its apply only writes them.
    void PrepareStagedCells(SStaging& staging) const;
    void FinishLoad();
    // Applies a group's staged values (matrix and mappings untouched).
    void StageGroupChange(SStaging& staging);
    // Marks a staging area as a group's change (its values alone), pending.
    void MarkGroupChange(SStaging& staging);
    float GroupValue(int index) const;
    SControllerMapping* NewMappingRecord();
    void RetireMappingRecord(SControllerMapping* record);
    // The free records: a list any thread pushes onto (first to last, count of them), and the
    // preset lock's holder alone takes from (null where it is empty).
    void PushFreeMappings(SControllerMapping* first, SControllerMapping* last, int count);
    SControllerMapping* PopFreeMapping();
    // The retired records made free again (the preset lock held; nothing allocated).
    void ReturnRetiredMappings();
    // Tops the free records up to count more than kSpareMappings, off the preset lock with the
    // load lock held: records made for a load's apply.
    void ReserveLoadMappingRecords(int count);
    void ApplyStagedMatrix(SStaging& staging);
    void ApplyStagedMappings(const SStaging& staging);

    // The preset lock, which the render takes for its block: a holder inherits its priority.
    CHeldLock m_Lock{CLock::kInheritsPriority};
    CMidiChannel* m_pChannel;
    SComplexMidiSynthChunk* m_pRecord;
    CChunkInstance* m_pRootChunkInstance;
    int32_t m_nLoadSource;
    int32_t m_nLoadArgument;
    bool m_bOwnsRecord;
    bool m_bRendering;

    // Set on the main thread, read by whichever thread changes the preset.
    std::atomic<void*> m_pClientContext;
    std::atomic<ParameterChangedCallback> m_pParameterChangedCallback;
    std::atomic<PresetCallback> m_pPresetLoadedCallback;
    std::atomic<uint32_t> m_nSoundChanges{0};
    std::atomic<PresetCallback> m_pThirdCallback;
    std::atomic<PresetCallback> m_pPresetLoadingCallback;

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

    // Whole loads and partial presets stage here, each under the load lock from its parse to its
    // apply, with the load's texts, its messages and its codec: only the load lock's holder
    // touches them. The group changes of the editor (a paste, a reset, an assignment) stage and
    // apply under the preset lock alone, in their own area, so that they never drop or copy a
    // load staged outside it.
    SStaging m_Load;
    SStagedTexts m_StagedTexts = {};
    SStaging m_Edit;
    // The group a partial preset staged (StageParameterGroup), until it is applied or another
    // load's staging drops it.
    std::atomic<CChunkInstance*> m_pStagedGroup{nullptr};
    std::atomic<bool> m_bTextsLoading{false};
    // Taken by every load of the sound before the preset lock, never by the live render.
    CHeldLock m_LoadLock;
    CRenderHandOver m_HandOver;
    // Each waveform parameter with a cell (its wave-type parameter, -1 for none) and the reference
    // its choice holds: on the resource its cells chose when that reference last moved (kind -1
    // and resource -1 for none). Every writer of a wave cell or of its type's cell moves it
    // through HoldChosenWave, under the preset lock, so that each wave is held by exactly the
    // choices that play it.
    struct SWaveChoice {
        int32_t parameter;
        int32_t type;
        int32_t kind;
        int32_t number;
        int32_t resource;
    };
    static constexpr int kMaxWaveChoices = 16;
    SWaveChoice m_WaveChoices[kMaxWaveChoices] = {};
    int32_t m_nNumberOfWaveChoices = 0;
    void InitializeWaveChoices();
    // Moves the choice's reference to what its cells now choose.
    void HoldChosenWave(SWaveChoice& choice);
    // The same for the choices a write of the cell at index changes (a wave's or a wave type's);
    // for every choice with -1.
    void HoldChosenWaves(int index);
    // Gives back the references a staged load's waves took.
    void ReleaseStagedWaves(SStaging& staging);
    // The wave kind the cells of waveform parameter `parameter` choose: its wave-type cell's, 6
    // without one.
    int WaveKindOf(int parameter) const;
    std::vector<std::string> m_LoadMessages;
    KWChunkDataParser* m_pPresetCodec = nullptr;
    std::unique_ptr<KWChunkDataParser> m_pOwnPresetCodec;
    std::unique_ptr<KWChunkDataParser> m_pGroupCodec;
    // Every mapping record ever made (freed with the preset): those made under the preset lock,
    // and those a load made before its apply (under the load lock). Records taken out of the
    // table wait in the retired list (the preset lock's) until a locked apply step, when no
    // reader can hold them, moves them to the free list for reuse; both lists run through the
    // records' own links, so that moving records allocates nothing.
    std::vector<std::unique_ptr<SControllerMapping>> m_OwnedMappings;
    std::vector<std::unique_ptr<SControllerMapping>> m_LoadMappings;
    SControllerMapping* m_pRetiredMappings = nullptr;
    SControllerMapping* m_pLastRetiredMapping = nullptr;
    int32_t m_nRetiredMappings = 0;
    std::atomic<SControllerMapping*> m_pFreeMappings{nullptr};
    std::atomic<int32_t> m_nFreeMappings{0};

    float m_fValues[kValueCacheSize];
    int32_t* m_pParameterAddresses[kAddressTableSize];
    CModulateableParameter* m_pModulateableCells[kAddressTableSize];
    // The modulatable cells whose definition gives them modulators (GetModulateableParameter).
    CModulateableParameter* m_pModulationTargets[m_cstNumberOfParameters] = {};
    uint8_t m_nParameterLocks[kAddressTableSize];
};
