// The preset library: the scan of the preset folders and banks, its records, value lists, favourites, MIDI banks and filters.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/CLock.h"
#include "foundation/CMyStringList.h"
#include "library/SMidiBank.h"
#include "library/ePresetDateFilter.h"
#include "platform/foundation/AUAudioUnitPreset.h"

class CEngineInterface;
class CPresetBank;
class KWChunkDataParser;
class PresetMetadata;
struct SPresetMetadata;

// Threads. The engine's worker reads the MIDI banks (and the records and banks they lead to)
// for program changes while the editor queries and edits the library on the main thread. Every
// operation that reads or changes the lists, maps, banks or the MIDI bank table holds the
// manager's lock; the lock may be taken again by the thread that holds it, and callers that
// keep using a returned record hold it themselves (Lock / Unlock) or copy the record under it
// (the copying form of GetProgramInMidiBank). Records and banks are never freed while the
// manager lives: a rebuild or a deletion takes them out of the library, but pointers that the
// recent list, the MIDI banks, the worker or the user interface still hold stay valid.
class CPresetManager {
public:
    static constexpr int kMaxSearchPaths = 64;
    static constexpr int kMaxPathLength = 511;
    static constexpr int kMaxUserFolders = 9;
    static constexpr int kMaxPartialPresetGroups = 32;
    static constexpr int kNumberOfMidiBanks = 128;
    // How many folder levels below a search path the scan reads (files two levels down).
    static constexpr int kScanDepth = 2;
    // Preset files of a higher chunk version are not listed.
    static constexpr int kMaxChunkVersion = 61;
    // Engines of a lower version number do not use the metadata cache.
    static constexpr int kMinCacheVersion = 154004;
    // The length of favourite names in the favourites file.
    static constexpr int kFavouriteFileNameLength = 39;

    explicit CPresetManager(CEngineInterface* engine);
    ~CPresetManager();
    CPresetManager(const CPresetManager&) = delete;
    CPresetManager& operator=(const CPresetManager&) = delete;

    // The manager's lock; the holding thread may take it again (each Lock needs its Unlock).
    void Lock() const;
    void Unlock() const;

    // ---- Search paths and the scan ----

    // Adds a folder (unless the same text is listed) whose presets go into the local list
    // (local) or the online list; at most 64 paths of at most 511 characters.
    void AddPresetSearchPath(const char* folder, bool local);
    // Appends a folder scanned for partial presets; at most 64, no duplicate test.
    void AddPartialPresetSearchPath(const char* folder);
    int GetNumberOfSearchPaths() const { return m_nSearchPaths; }
    const char* GetSearchPath(int index) const;
    bool IsLocalSearchPath(int index) const;
    int GetNumberOfPartialSearchPaths() const { return m_nPartialSearchPaths; }
    const char* GetPartialSearchPath(int index) const;

    // Loads the whole library: cache, folders, favourites, partial presets; writes the cache,
    // sorts and re-keys the lists. Returns what LoadMidiBanks returns.
    int LoadPresets();
    // Rebuilds the library from the folders alone and writes the cache; returns what
    // LoadMidiBanks returns.
    int RebuildPresetMetadata();
    // Scans one folder (files two folder levels below a search path with depth 0 and
    // maxDepth 2); entries in ascending byte order of their names.
    void AddPresetsUnderDirectory(const char* folder, int depth, int maxDepth, bool local);
    // Files a new record keyed by the hash of its full path; null for a null path.
    SPresetMetadata* AddPreset(int chunkVersion, int date, bool local, const char* path, const char* id,
                               long long presetHash, const char* categories, const char* styles, const char* attributes,
                               const char* author, const char* company, const char* bank);
    // Bank and instrument category from the preset's folders; categoryOut and bankOut hold
    // 64 bytes each. 1 when the folders gave them, else 0 (both outputs empty).
    static int GetPresetBankNameAndInstrumentType(const char* path, const char* ignored, const char* bank,
                                                  char* categoryOut, char* bankOut);
    void AddPartialPresetsUnderDirectory(const char* folder);
    // The partial preset files of a parameter group (path, or path "?" sub-folder), or null.
    const std::vector<std::string>* FindPartialPresets(const char* groupName) const;

    // ---- Look-ups ----

    // The first record of the chosen list whose name equals the text; null when absent.
    SPresetMetadata* FindPresetByName(const char* name, bool local) const;
    // The record of the chosen list entered under that key (its low 32 bits are the key hash);
    // null when no record of that list has it.
    SPresetMetadata* FindPresetByHash(long long keyHash, bool local) const;
    // While the library loads (records keyed by their full path): the record of exactly that
    // path, or null.
    SPresetMetadata* FindFiledPreset(const char* path, bool local) const;
    // The local record of exactly that path, whichever key it carries; null when absent.
    SPresetMetadata* FindLocalPresetByPath(const char* path) const;
    // The record the library lists for the record's file: the record itself while it is listed,
    // else the one a rebuild made for its path in the same list; null for a file the library no
    // longer lists (deleted, or gone when the folders were scanned again).
    SPresetMetadata* FindListedPreset(const SPresetMetadata* record) const;
    // Changes each time records leave the lists (a deletion, a rebuild, a load of the whole
    // library), so that a holder of a record knows to look for it again (FindListedPreset).
    uint64_t GetListChanges() const { return m_nListChanges.load(); }
    // The stem key of a path: its first '/'-separated piece followed by its last piece less its
    // last five characters (the extension); a path without '/' is its own key.
    static std::string GetStemKey(const char* path);
    static uint32_t GetStemKeyHash(const char* path);

    // Sorts list[first..last] by name in ascending byte order; last = -99999 sorts the whole
    // list, and leaves a list that is already in order as it is.
    static void SortPresetMetadata(std::vector<SPresetMetadata*>& list, int first, int last);

    int GetNumberOfOnlinePresets() const;
    const std::vector<SPresetMetadata*>& GetLocalPresets() const { return m_LocalPresets; }
    const std::vector<SPresetMetadata*>& GetOnlinePresets() const { return m_OnlinePresets; }

    // The value lists of the local or the online library.
    CMyStringList& GetCategories(bool local) { return local ? m_LocalCategories : m_OnlineCategories; }
    CMyStringList& GetAttributes(bool local) { return local ? m_LocalAttributes : m_OnlineAttributes; }
    CMyStringList& GetStyles(bool local) { return local ? m_LocalStyles : m_OnlineStyles; }
    CMyStringList& GetAuthors(bool local) { return local ? m_LocalAuthors : m_OnlineAuthors; }
    CMyStringList& GetCompanies(bool local) { return local ? m_LocalCompanies : m_OnlineCompanies; }
    CMyStringList& GetBanks(bool local) { return local ? m_LocalBanks : m_OnlineBanks; }

    // Take the records out of the library (local list and key map; online list; banks).
    void ClearPresetsList();
    void ClearOnlinePresetsList();
    void ClearBanksList();

    // ---- Bank files ----

    // The loaded bank of the path, its file name or its header name, loading it when needed;
    // null when it cannot be loaded.
    CPresetBank* GetBank(const char* path);
    // Loads a bank and files its presets; its index in the bank list, or -1.
    int AddBank(const char* path);
    // Writes a loaded bank's own bytes (CPresetBank::GetBankBytes: what its file holds after
    // them is left out, so that a bank padded to gigabytes copies as its presets' size), read a
    // block at a time, in one piece at destination, once the written copy loads as the same
    // bank. False with the reason, in words, and nothing left at destination.
    static bool CopyBank(const CPresetBank& bank, const std::string& destination, std::string& error);
    SPresetMetadata* AddBankPreset(int chunkVersion, int date, const char* bankPath, const char* name, const char* id,
                                   long long presetHash, const char* categories, const char* styles,
                                   const char* attributes, const char* author, const char* company,
                                   const char* bankName);
    int GetNumberOfBanks() const { return static_cast<int>(m_Banks.size()); }
    // The keystream of the bank scrambler (the caller frees it with delete[]).
    static unsigned char* CreateXorTable(int seed, int size);

    // ---- Metadata cache ("MirovelPresets.xml") ----

    int SavePresetMetadata();
    // 1 when a cache file was parsed, else 0.
    int LoadPresetMetadata();
    static std::string GetPresetMetadataPath();

    // ---- Favourites, recent presets, templates, user folders, factory presets ----

    int LoadFavouritePresets();
    int SaveFavouritePresets();
    void AddFavouritePreset(SPresetMetadata* record);
    void RemoveFavouritePreset(SPresetMetadata* record);
    int GetNumberOfFavouritePresets() const;
    CMyStringList& GetFavouriteNames() { return m_FavouriteNames; }
    // Valid until the next call.
    std::vector<SPresetMetadata*>& GetFavouritePresets();
    void AddRecentPreset(SPresetMetadata* record);
    // The presets loaded last that the library lists, the latest last: a record a rebuild
    // replaced stands as the one listed for its file now, one no longer listed is left out (one
    // whose file has gone for now, in its place again once the file is taken back).
    std::vector<SPresetMetadata*>& GetRecentPresets();
    // Valid until the next call.
    std::vector<SPresetMetadata*>& GetTemplatePresets();
    void AddUserPresetsFolder(const char* folder);
    void LoadUserPresetFolders();
    void SaveUserPresetFolders();
    int GetNumberOfUserPresetsFolders() const { return m_nUserFolders; }
    const char* GetUserPresetsFolder(int index) const;
    // Null when no folder was used yet.
    const char* GetLastUserPresetsFolder() const;
    std::vector<AUAudioUnitPreset> GetAudioUnitFactoryPresets() const;
    static std::string GetFavouritePresetsPath();

    // ---- MIDI banks and programs ("MidiPrograms.xml") ----

    int LoadMidiBanks();
    // Writes the banks when they changed; false when the file could not be written.
    bool SaveMidiBanks();
    bool HasMIDIBanksWithPrograms() const;
    // Null for an empty slot or a number outside 0 to 127.
    const char* GetMidiBankName(int bank) const;
    // Renames a bank that exists (at most 63 characters kept); false for an empty slot.
    bool SetMidiBankName(int bank, const char* name);
    int GetNumberOfProgramsInMidiBank(int bank) const;
    // Without the lock, as the lock's last release left the banks: false when a program change
    // to program (the program number plus 128 x the bank-select LSB) of bank loads nothing, no
    // preset being assigned there. For a render thread, which takes no lock.
    bool MayLoadProgramChange(int bank, int program) const;
    SPresetMetadata* GetProgramInMidiBank(int bank, int program) const;
    // Copies the program's record under the lock; false (copy untouched) when there is none.
    bool GetProgramInMidiBank(int bank, int program, SPresetMetadata* copy) const;
    void SetProgramInMidiBank(int bank, int program, SPresetMetadata* record);
    void MoveMidiBankUp(int bank);
    void MoveMidiBankDown(int bank);
    void MoveMidiProgramUp(int bank, int program);
    void MoveMidiProgramDown(int bank, int program);
    void DeleteMidiBank(int bank);
    void DeleteMidiProgram(int bank, int program);
    bool AssignPresetsToMidiBank(const std::vector<PresetMetadata>& presets, const char* category, const char* style,
                                 const char* attributes, const char* author, const char* bank, int bankNumber);
    bool GetMidiBanksChanged() const { return m_bMidiBanksChanged; }
    static std::string GetMidiBanksPath();

    // ---- Filters and searches ----

    void GetPresets(std::vector<PresetMetadata>& result, const char* category, const char* style,
                    const char* attributes, const char* author, const char* bank, const char* name,
                    ePresetDateFilter dateFilter, bool local);
    static bool ValuesExistInString(const char* filter, const char* text, char separator);
    static bool IsMyPreset(const SPresetMetadata* record, const char* folder);

    // ---- Library edits and preset-file queries ----

    // Neither touches a factory preset's file (0).
    int RenamePreset(SPresetMetadata* record, const char* newPath);
    // The listed file of that path deleted and its record out of the list (1); one already gone
    // from the disk only leaves the list. 0 for no such record or a file that stays.
    int DeletePreset(const char* path);
    // The listed preset file of that path out of the list (1) once nothing stands at the path any
    // more (deleted, moved or renamed by another editor or program, a link there leading nowhere),
    // its file left untouched, and kept to be taken back should the file stand again
    // (TakeBackReturnedPresets); 0 for no such record, a bank's preset, a factory preset (whose
    // sound stays offered: a choice of it while its file is missing loads nothing and tells so),
    // or a path where something stands or that cannot be looked at.
    int ForgetGonePreset(const char* path);
    // The preset files ForgetGonePreset took out, or a scan no longer found, that stand again: back
    // at their path (restored), or the same preset (a file of the same name and, where the record
    // has one, the same identifier) in another folder of the local library (moved into another
    // bank), each read afresh into its own record, which the list holds again (so that the MIDI
    // programs, the recent presets and every holder of the record have it back); the list's
    // changes counted. Cheap enough for every second while records are gone: a look at each one's
    // path and at the change time of each folder the scan reads, the folders that changed since
    // the last look listed; nothing at all while none is. The number taken back.
    int TakeBackReturnedPresets();
    // Whether the path lies in the factory presets or the factory partial presets folder, where
    // links lead: the editor saves, renames and deletes nothing there, even where the user may
    // write (an install of their own, a build folder whose factory folder is a link into the
    // sources).
    static bool IsFactoryPresetPath(const char* path);
    // Whether the editor may save over, rename or delete the record's file: a preset file of its
    // own (not a preset of a bank file) that is no factory preset.
    static bool IsChangeablePresetFile(const SPresetMetadata* record);
    void UpdatePreset(int chunkVersion, int date, const char* path, long long presetHash, const char* categories,
                      const char* styles, const char* attributes, const char* author, const char* company,
                      const char* bank);
    void SortPresets();
    // 0 when the preset may go to the public library; else 1 (not a user preset file), 2 (no
    // author) and 4 (no category) added up.
    int CanUploadPreset(const SPresetMetadata* record) const;
    void GetPresetUserWaveformSampleScaleFiles(const char* presetPath, std::vector<const char*>& files);

private:
    // Holds the manager's lock for a scope.
    class CLockScope {
    public:
        explicit CLockScope(const CPresetManager& manager) : m_Manager(manager) { m_Manager.Lock(); }
        ~CLockScope() { m_Manager.Unlock(); }
        CLockScope(const CLockScope&) = delete;
        CLockScope& operator=(const CLockScope&) = delete;

    private:
        const CPresetManager& m_Manager;
    };

    // Copies at most size - 1 bytes of text (null: empty) and the NUL.
    static void CopyText(char* out, size_t size, const char* text);
    // Appends text after out's content within size bytes.
    static void AppendText(char* out, size_t size, const char* text);
    static bool IsEmpty(const char* text) { return text == nullptr || text[0] == '\0'; }

    SPresetMetadata* NewRecord();
    // The texts of a preset file as the scan reads them into read's fields (identifier, values,
    // author, company, bank, chunk version, hash); false for a file the library does not list (no
    // preset it can read, or of a newer chunk version).
    bool ReadPresetFile(const char* path, SPresetMetadata& read);
    // The record filled from what ReadPresetFile read of the file at path (its date the file's) and
    // appended to its list, as EnterRecord does.
    SPresetMetadata* EnterPresetFile(SPresetMetadata* record, const char* path, bool local,
                                     const SPresetMetadata& read);
    // The record emptied, filled as AddPreset files a new one and appended to its list; the texts
    // given lie outside the record.
    SPresetMetadata* EnterRecord(SPresetMetadata* record, int chunkVersion, int date, bool local, const char* path,
                                 const char* id, long long presetHash, const char* categories, const char* styles,
                                 const char* attributes, const char* author, const char* company, const char* bank);
    // After a scan replaced the local list (before: the records it held): a factory preset whose
    // file went stays listed by its record, a preset file of the user's that went is kept to come
    // back (TakeBackReturnedPresets), and a gone record whose file the scan found again is the
    // scan's record's now.
    void KeepGoneFiles(const std::vector<SPresetMetadata*>& before);
    // A record kept to come back; the folders watched start anew with the first.
    void KeepGone(SPresetMetadata* record);
    bool IsGone(const SPresetMetadata* record) const;
    // The preset files of the watched folders that changed since the last look, their new
    // sub-folders (as deep as the scan reads) watched and listed too.
    void ListChangedFolders(std::vector<std::string>& files);
    // The MIDI programs that stored the path of a preset not in the library play the record.
    void LinkStoredPrograms(const std::string& path, SPresetMetadata* record);
    std::vector<SPresetMetadata*>& ListOf(bool local) { return local ? m_LocalPresets : m_OnlinePresets; }
    const std::vector<SPresetMetadata*>& ListOf(bool local) const { return local ? m_LocalPresets : m_OnlinePresets; }
    static int64_t MapKey(uint32_t keyHash) { return static_cast<int64_t>(static_cast<int32_t>(keyHash)); }
    // Index = position and each record's stored key into the map (with restem, local records
    // first get their stem key).
    void RebuildKeyMap(bool restem);
    // A local record out of the list and the key map, the list's changes counted; under the lock.
    void TakeOutOfList(SPresetMetadata* record);
    void ScanSearchPaths();
    void SortLists();
    void ClearLocalValueLists();
    // The record of the full path in the chosen list, whichever key it carries.
    SPresetMetadata* FindPresetByPath(const char* path, bool local) const;
    void EnterCategories(const char* categories, bool local);
    void ApplyFavouriteAttribute(SPresetMetadata* record);
    void EnterTexts(SPresetMetadata* record, const char* categories, const char* folderCategory, const char* styles,
                    const char* attributes, bool authorCompanyLocal);
    bool IsValidMidiBank(int bank) const;
    void ClearMidiBanks();
    void SetMidiBankSlot(int bank, std::unique_ptr<SMidiBank> record);
    // A change of the banks to be saved, and published as the lock is let go.
    void MarkMidiBanksChanged();
    // Each bank's number of programs and which of its first 128 have a preset, for
    // MayLoadProgramChange; under the lock.
    void PublishMidiBanks() const;

    mutable CLock m_Lock;
    mutable std::atomic<std::thread::id> m_LockOwner;
    std::atomic<uint64_t> m_nListChanges{0};
    mutable int m_nLockDepth;
    // Each bank's number of programs and which of its first 128 have a preset, written as the
    // lock is let go after a change of the banks (m_bMidiBanksToPublish).
    mutable bool m_bMidiBanksToPublish = true;
    mutable std::atomic<int> m_nPublishedPrograms[kNumberOfMidiBanks] = {};
    mutable std::atomic<uint64_t> m_nPublishedAssigned[kNumberOfMidiBanks][2] = {};

    CEngineInterface* m_pEngine;
    // Key hash (sign-extended) -> index of the record in its list; one map for both lists.
    std::map<int64_t, int32_t> m_KeyMap;
    std::map<int32_t, int32_t> m_PartialPresetMap;
    std::vector<std::string> m_PartialPresets[kMaxPartialPresetGroups];
    std::unique_ptr<SMidiBank> m_MidiBanks[kNumberOfMidiBanks];
    bool m_bMidiBanksChanged;
    std::vector<SPresetMetadata*> m_LocalPresets;
    std::vector<SPresetMetadata*> m_OnlinePresets;
    // Kept with the records gone for now, which come back among them; the listed ones are the
    // result.
    std::vector<SPresetMetadata*> m_RecentPresets;
    std::vector<SPresetMetadata*> m_RecentResult;
    CMyStringList m_FavouriteNames;
    CMyStringList m_LocalCategories, m_OnlineCategories;
    CMyStringList m_LocalAttributes, m_OnlineAttributes;
    CMyStringList m_LocalStyles, m_OnlineStyles;
    CMyStringList m_LocalAuthors, m_OnlineAuthors;
    CMyStringList m_LocalCompanies, m_OnlineCompanies;
    CMyStringList m_LocalBanks, m_OnlineBanks;
    std::vector<SPresetMetadata*> m_TemplatesResult;
    std::vector<SPresetMetadata*> m_FavouritesResult;
    std::vector<CPresetBank*> m_Banks;
    // Lower-case hash of a bank's path, header name and file name -> index in m_Banks.
    std::map<int32_t, int32_t> m_BankMap;
    std::unique_ptr<KWChunkDataParser> m_pMetadataParser;
    std::string m_UserFolders[kMaxUserFolders];
    int m_nUserFolders;
    int m_nLastUserFolder;
    char m_szSearchPaths[kMaxSearchPaths][kMaxPathLength + 1];
    bool m_bSearchPathIsLocal[kMaxSearchPaths];
    int m_nSearchPaths;
    char m_szPartialSearchPaths[kMaxSearchPaths][kMaxPathLength + 1];
    int m_nPartialSearchPaths;

    // The records whose file went (ForgetGonePreset, a scan), kept to be taken back should it stand
    // again, each with the state of a file at its path the library could not read (its change
    // time and size), which is not read again until it changes.
    struct SGonePreset {
        SPresetMetadata* record;
        int64_t unreadTime;
        int64_t unreadSize;
    };
    std::vector<SGonePreset> m_GonePresets;
    // The local library's folders, as deep as the scan reads them, watched while records are gone:
    // each with its depth below its search path and its change time and node as last listed
    // (-1: not yet); one changed a moment before it was listed is listed again at the next look,
    // since a change within the clock's step leaves its time as it was.
    struct SWatchedFolder {
        std::string path;
        int depth;
        int64_t time;
        uint64_t node;
        bool settled;
    };
    std::vector<SWatchedFolder> m_WatchedFolders;

    // Every record and bank the manager made, kept until it is destroyed (see Threads).
    std::vector<std::unique_ptr<SPresetMetadata>> m_OwnedRecords;
    std::vector<std::unique_ptr<CPresetBank>> m_OwnedBanks;
};
