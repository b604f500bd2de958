// Owns every waveform the oscillators and LFOs play: the source waveforms, their band-limited tables and wavetables, the catalogues, archives and reference counts.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "dsp/common/CAlignedBuffer.h"
#include "dsp/oscillators/CStableList.h"
#include "dsp/oscillators/CWaveTableManagerHost.h"
#include "dsp/oscillators/SComplexNumber.h"
#include "dsp/oscillators/SPeriodicWaveform.h"
#include "dsp/oscillators/eBasicOscWaveTypes.h"
#include "foundation/CLock.h"

class CMyArchive;
class CFFTProcessor;
class CReSampler;
class CWavReader;
class CPeriodicWaveTable;
class CResourceObject;
class CWavesequence;
struct SMultiSampleData;
struct TArchiveFileDataV2;
struct SEngineJobHandlers;

// Threads: start-up runs alone. Afterwards the render thread reads tables, wavetables and LFO
// shapes by index (GetWavetable, GetWavesequence, GetLFOWaveform) without the lock, only those
// it holds references to; the lists never move or free what it can reach. Loads and the worker's
// unload passes are serialised by the lock (Lock / Unlock): every load (LoadWavetable,
// LoadWavesequence, LoadWaveform, a table's or a wavetable's own Load) holds it for its whole
// work, taking it itself unless its thread holds it already, so that a caller may hold it over
// several steps (a preset's parse) or leave it to the load. A thread that holds the preset lock
// takes this one after it, never the other way round. Releases move a count alone. The imports
// (ImportWaveforms, the list form of LoadWaveforms, LoadWaveformsFromArchiveFile) take the lock
// themselves and must be called without it. The look-up maps have a lock of their own.
class CWaveTableManager {
public:
    static constexpr int32_t kFFTLength = 2048;
    static constexpr int32_t kLevelInterval = 3;
    static constexpr int32_t kLevelTableSize = 128;
    // Levels from kLongLevels on (the notes from about G5 up read them) hold kLongFactor times the
    // points their few partials alone would need (BuildLevelTables).
    static constexpr int32_t kLongLevels = 21;
    static constexpr int32_t kLongFactor = 2;
    // Levels below kDenseLevels (the lowest notes read them, and their top partials would lie
    // above a fifth of their points) hold kDenseFactor times the points too, made from a low-pass
    // at kDenseFFTLength points (the spectrum's exact interpolation) rather than resampled up.
    static constexpr int32_t kDenseLevels = 8;
    static constexpr int32_t kDenseFactor = 2;
    static constexpr int32_t kDenseFFTLength = kFFTLength * kDenseFactor;
    // The read multiplies a level's length by a 20-bit cycle fraction in 32 bits: no level may
    // hold more points than this.
    static constexpr int32_t kMaxLevelLength = 4096;
    static constexpr int32_t kLFOLength = 4096;
    // The most frames one sound file may give (so that its samples stay within one allocation).
    static constexpr int32_t kMaxFramesPerFile = 65536;

    // Samples in level j, and the float index where level j starts in a table's storage.
    static int32_t sWaveformLengths[kLevelTableSize];
    static int32_t sWaveformStarts[kLevelTableSize];

    // The start-up sequence: tables, built-in waveforms, catalogues, folder scans, archives.
    // The host (the engine) gives the locations and settings; without one every location is
    // empty and no setting is read or written.
    explicit CWaveTableManager(CWaveTableManagerHost* host);
    ~CWaveTableManager();
    CWaveTableManager(const CWaveTableManager&) = delete;
    CWaveTableManager& operator=(const CWaveTableManager&) = delete;

    // ---- Start-up steps ----
    void DeleteTemporaryFiles(bool all);
    void LoadArchives();
    void LoadFactoryWaveforms();
    void LoadUserWaveforms();

    // ---- Catalogues ----
    // Reads a catalogue; the waveforms read get the factory flag. False when the file cannot
    // be parsed or has no waveform list.
    bool LoadWaveforms(const char* path, bool factory);
    // Writes the waveforms whose factory flag equals factory.
    bool SaveWaveforms(const char* path, bool factory);
    // Writes the user catalogue when something was added since it was last written.
    void SaveUserWaveforms();
    bool IsUserCatalogueDirty() const { return m_bUserCatalogueDirty; }

    // ---- Drawn waveforms ----
    // Adds a drawn waveform of shape 0 to 4 (sine, triangle, square, sawtooth, saw down) with
    // its table, which is loaded at once.
    SPeriodicWaveform* NewWaveform(const char* name, int shape, const char* category, int samplingRate, int length,
                                   int samplingInterval, bool readOnly);
    void RebuildWaveform(SPeriodicWaveform* waveform);
    // Draws count segments into samples (which hold length floats), scaled by gain.
    static void RebuildWaveformFromSegments(int count, const SWaveformSegment* segments, float* samples, float gain,
                                            int length);
    static void CalculateWaveformChecksum(SPeriodicWaveform* waveform);

    // ---- Categories and archives ----
    int AddWaveformCategory(const char* category);
    int GetWaveformCategoryIndex(const char* category) const;
    int GetNumberOfCategories() const { return m_Categories.Size(); }
    const char* GetCategory(int index) const { return m_Categories.Get(index); }
    // Registers an archive unless one with the same file name is registered already.
    bool AddArchive(const char* path);
    CMyArchive* GetArchive(const char* path) const;
    int GetNumberOfArchives() const { return m_Archives.Size(); }

    // ---- Tables and wavetables ----
    void InitializeWavetables(int firstWaveform);
    void InitializeMultiSampleWavetables();
    void InitializeWaveTable(CPeriodicWaveTable* table, bool load);
    static void SortMultiSamples(SMultiSampleData* group);
    void GetWavetableWaveforms(int32_t position, const CPeriodicWaveTable* table, int32_t& first, int32_t& second,
                               float& firstWeight, float& secondWeight) const;
    static void CalculateWavetableChecksum(CPeriodicWaveTable* table);
    static void CalculateWavesequenceChecksum(CWavesequence* sequence);

    // ---- Adding sound files ----
    // True when the file's content is in the list afterwards.
    bool LoadWaveFile(const char* path, const char* category, bool factory);
    bool LoadWaveFile(TArchiveFileDataV2* entry);
    bool ImportWaveforms(const std::vector<char*>& paths, const char* sourceRoot, const char* destinationRoot,
                         int32_t& index, eBasicOscWaveTypes& type);
    void LoadWaveforms(const std::vector<char*>& paths);
    bool LoadWaveformsFromArchiveFile(const char* path);
    bool LoadSamplesFromArchiveFile(const char* path);
    bool WaveformExistsInMetadata(const char* path) const;
    // The sound files LoadWaveFile refused by path, one warning each: its path and why.
    std::vector<std::string> GetRefusedFileWarnings() const;

    // ---- Loading, references and unloading ----
    // Loads the waveform's samples when not loaded. False when the file or entry cannot be
    // read: the samples then stay silent and the next call tries again.
    bool LoadWaveform(int index);
    // Load the resource and add one reference (also when the load fails, so that the
    // release that follows balances it). False for a failed load or an invalid index.
    bool LoadWavetable(int index);
    bool LoadWavesequence(int index);
    void ReleaseWavetable(int index);
    void ReleaseWavesequence(int index);
    // For the render thread: wavetable or table `index` with a reader's reference taken for it
    // (TryAddReference, whose claim test comes before the test of the loaded flag), or null (and
    // no reference) when it is missing, not loaded or being freed. The reader gives it back with
    // RemoveReaderReference when it has read.
    CResourceObject* AcquireLoaded(bool wavetable, int index);
    // The same for a reader that already holds a reference on it (taken while it was loaded, so
    // that the unload pass leaves it): no reference of the block's own to take and give back.
    CResourceObject* HeldLoaded(bool wavetable, int index);
    // The worker's load of a waveform (kind 6) or wavetable (kind 8) chosen outside a preset
    // load: under the lock, adding no reference. Invalid indexes do nothing.
    void LoadChosenResource(int kind, int index);
    void UnloadReleasedWavetables();
    void UnloadReleasedWavesequences();
    void Lock() { m_Lock.Lock(); }
    void Unlock() { m_Lock.Unlock(); }
    // Whether the calling thread holds the lock.
    bool IsLockedByThisThread() const { return m_Lock.IsLockedByThisThread(); }
    // What a load's CLockScope takes: the manager, or nothing where the calling thread holds its
    // lock already.
    CWaveTableManager* LockForLoad() { return IsLockedByThisThread() ? nullptr : this; }
    bool IsClosing() const { return m_bClosing.load(); }

    // ---- Generation ----
    // This manager's number among the managers the process has made: from 1, never reused, so
    // that a reader can tell the manager it took a reference from from one made since (after a
    // teardown and a new start, perhaps at the same address). A reader keeps the manager and its
    // generation with what it holds between blocks and gives it back through ReleaseHeld, which
    // touches the manager only while that generation is alive.
    uint32_t GetGeneration() const { return m_nGeneration; }
    // The generation of manager, 0 for none.
    static uint32_t GenerationOf(const CWaveTableManager* manager) {
        return manager != nullptr ? manager->m_nGeneration : 0;
    }
    // Whether the manager of generation exists: from its construction to the start of its
    // destruction. Lock-free; a process keeps up to kMaxLiveManagers alive at once (the
    // references held of one made beyond them are never given back, so its tables stay loaded).
    static constexpr int kMaxLiveManagers = 64;
    static bool IsLive(uint32_t generation);
    // Gives back one reader's reference on wavetable or table index that was taken from manager
    // while it had generation: nothing once that manager has gone (its references went with it),
    // for no manager, or for an index outside the list. Never asks a manager that has gone.
    static void ReleaseHeld(CWaveTableManager* manager, uint32_t generation, bool wavetable, int index);
    // The same for a reference that reads nothing (AddKeepingReference: a request for a load).
    static void ReleaseKept(CWaveTableManager* manager, uint32_t generation, bool wavetable, int index);

    // ---- Look-ups (absent keys give 0 with the fall-back flag, else -1) ----
    int GetWavetableIndexByName(const char* categoryAndName, bool fallBack) const;
    int GetWavesequenceIndexByName(const char* categoryAndName, bool fallBack) const;
    int GetWaveformIndexByChecksum64(int64_t checksum, bool fallBack) const;
    int GetWavetableIndexByChecksum64(int64_t checksum, bool fallBack, int chunkVersion) const;
    int GetWavesequenceIndexByChecksum64(int64_t checksum, bool fallBack, int chunkVersion) const;
    // Element index, or element 0 for an index outside the list (null while the list is empty).
    CPeriodicWaveTable* GetWavetable(int index) const;
    CWavesequence* GetWavesequence(int index) const;
    // The wavesequence's (wavetable true) or table's number that wave number `number` plays: the
    // number where the list holds it, else 0, the element GetWavetable and GetWavesequence give
    // for it (a number that names no wave never silences what plays it); -1 while the list is
    // empty.
    int GetPlayedIndex(bool wavetable, int number) const;
    int GetNumberOfWavetables() const { return m_Tables.Size(); }
    int GetNumberOfWavesequences() const { return m_Wavesequences.Size(); }
    int GetNumberOfWaveforms() const { return m_Waveforms.Size(); }
    SPeriodicWaveform* GetWaveform(int index) const { return m_Waveforms.Get(index); }

    // ---- LFO shapes ----
    void InitializeLFOWaveforms(int length);
    SPeriodicWaveform* GetLFOWaveform(int index);

    // ---- What table loading uses ----
    CFFTProcessor* GetFFTProcessor() const { return m_pFFT.get(); }
    CReSampler* GetReSampler() const { return m_pReSampler.get(); }
    CWavReader* GetWavReader() const { return m_pWavReader.get(); }
    int32_t GetFFTLength() const { return kFFTLength; }
    int32_t GetLevelStorageSize() const { return m_nLevelStorageSize; }
    int32_t GetNumberOfLevels() const { return m_nLevels; }
    int32_t GetNumberOfSpectra() const { return m_nLevels + 1; }
    SComplexNumber* GetSpectrum(int index) const { return m_Spectra[static_cast<size_t>(index)].get(); }
    // The points a level's cycle is low-passed at: kDenseFFTLength below kDenseLevels, else
    // kFFTLength.
    static constexpr int32_t GetLevelBuildLength(int level) {
        return level < kDenseLevels ? kDenseFFTLength : kFFTLength;
    }
    CFFTProcessor* GetDenseFFTProcessor() const { return m_pDenseFFT.get(); }
    // kDenseFFTLength / 2 + 1 bins for a spectrum brought to the dense length.
    SComplexNumber* GetDenseSpectrum() { return m_DenseSpectrum.data(); }
    // kDenseFFTLength / 2 + 1 gains for one low-pass, two of them (which 0 or 1).
    float* GetGainsBuffer(int which) { return m_Gains.data() + which * (kDenseFFTLength / 2 + 1); }
    // Level `level`'s cycle at its build length, with 16 floats of room after it.
    float* GetLevelBuffer(int level) const { return m_LevelBuffers[static_cast<size_t>(level)]; }
    // Level `level` + 1's cycle at level `level`'s build length, weighed for level `level`'s read.
    float* GetNextLevelBuffer(int level) const { return m_LevelBuffers[static_cast<size_t>(m_nLevels + level)]; }
    // kFFTLength / 2 + 1 gains by partial for the cycles level `level` is made from, so that the
    // four-point read of its points gives each partial the gain the two-point read of the level's
    // former length (before the dense levels) gave it, the tone the sounds were voiced with: the
    // two-point read's response sinc^2(n / former length) over the four-point read's at
    // n / length, up to half the length (1 beyond, where the low-pass leaves nothing).
    const float* GetReadCompensation(int level) const {
        return m_ReadCompensation.data() + static_cast<size_t>(level) * (kFFTLength / 2 + 1);
    }
    // A 2048 + 16 float buffer for a source cycle that has to be brought to the FFT length.
    float* GetCycleBuffer() { return m_CycleBuffer.data(); }

    // The worker's unload and load operations, for the engine's job handler table (they act on
    // the manager the engine hands its worker).
    static void FillJobHandlers(SEngineJobHandlers* handlers);

private:
    // AcquireLoaded, and with kReference false HeldLoaded.
    template <bool kReference>
    CResourceObject* Loaded(bool wavetable, int index);
    // The resource of ReleaseHeld and ReleaseKept, null where they give nothing back.
    static CResourceObject* HeldOf(CWaveTableManager* manager, uint32_t generation, bool wavetable, int index);
    void BuildLevelTables();
    // Loads the built-in tables, which stay loaded, from the cache folder's copy where it is this
    // program's.
    void LoadBuiltInTables();
    void AppendWaveform(SPeriodicWaveform* waveform);
    SPeriodicWaveform* NewRecord() const;
    static void FreeWaveform(SPeriodicWaveform* waveform);
    void RegisterWavesequence(CWavesequence* sequence, bool assign);
    // The name map's key of a resource: the case-blind hash of "category\name", each part cut
    // to 255 characters. Built without formatting: start-up makes one for every frame.
    static uint64_t NameKeyHash(const char* category, const char* name);
    // A frame's name: the wavetable's name, a dot and the frame's number, cut to fit out.
    static void FrameName(char (&out)[96], const char* base, int number);
    CPeriodicWaveTable* MakeTable(SPeriodicWaveform* waveform, int frameIndex, CWavesequence* parent, const char* name,
                                  int length);
    bool ParseCatalogue(const char* path, bool factory, std::vector<SPeriodicWaveform*>& out);
    void ImportFolder(const char* folder, bool includeOwnFiles, bool factory, int categoryRule, bool& changed);
    bool ImportArchiveEntries(bool factory);
    void ClearMultiSampleGroups();
    bool IsBuiltInCatalogue(const std::vector<SPeriodicWaveform*>& waveforms) const;
    // Appends waveforms read from a catalogue (their maps, categories and drawn samples).
    void AddCatalogueWaveforms(std::vector<SPeriodicWaveform*>& waveforms);
    bool AddFromReader(const char* path, const char* name, const char* category, bool factory,
                       TArchiveFileDataV2* entry, int rootNote);
    void CollectExpansionFolders(std::vector<std::string>& folders) const;
    void DownmixReader(int64_t frames);
    void RefuseWaveFile(const char* path, const char* reason);

    CWaveTableManagerHost* m_pHost;
    const uint32_t m_nGeneration;
    std::unique_ptr<CReSampler> m_pReSampler;
    CHeldLock m_Lock;
    mutable CLock m_MapLock;
    std::atomic<bool> m_bClosing;
    bool m_bUserCatalogueDirty;
    int32_t m_nLevels;
    int32_t m_nLevelStorageSize;
    std::vector<float*> m_LevelBuffers;
    std::vector<CAlignedBuffer> m_LevelBuffersMemory;
    std::unique_ptr<CWavReader> m_pWavReader;
    std::unique_ptr<CFFTProcessor> m_pFFT;
    std::unique_ptr<CFFTProcessor> m_pDenseFFT;
    std::vector<SComplexNumber> m_DenseSpectrum;
    std::vector<float> m_Gains;
    std::vector<float> m_ReadCompensation;
    std::vector<std::unique_ptr<SComplexNumber[]>> m_Spectra;
    std::vector<float> m_CycleBuffer;
    std::vector<float> m_MonoBuffer;
    std::vector<float> m_FrameBuffer;

    CStableList<CMyArchive> m_Archives;
    CStableList<char> m_Categories;
    CStableList<SPeriodicWaveform> m_Waveforms;
    CStableList<CPeriodicWaveTable> m_Tables;
    CStableList<CWavesequence> m_Wavesequences;
    // Waveforms that already have their table or wavetable.
    std::vector<bool> m_HasResource;

    // Under the map lock.
    std::vector<std::string> m_RefusedFiles;
    std::unordered_map<int64_t, int32_t> m_WaveformById64;
    std::unordered_map<uint32_t, int32_t> m_WaveformByPathHash;
    std::unordered_map<int64_t, int32_t> m_TableByChecksumA;
    std::unordered_map<int64_t, int32_t> m_TableByChecksumB;
    std::unordered_map<uint64_t, int32_t> m_TableByName;
    std::unordered_map<int64_t, int32_t> m_SequenceByChecksumA;
    std::unordered_map<int64_t, int32_t> m_SequenceByChecksumB;
    std::unordered_map<uint64_t, int32_t> m_SequenceByName;
    std::unordered_map<uint32_t, SMultiSampleData*> m_GroupByName;
    std::vector<SMultiSampleData*> m_Groups;

    SPeriodicWaveform* m_pLFOShapes[4];
};
