// The preset library: the scan of the preset folders and banks, its records, value lists,
// favourites, MIDI banks and filters.
#include "library/CPresetManager.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/CEngineGlobals.h"
#include "engine/CEngineInterface.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CMasterChunk.h"
#include "foundation/CParameterChunk.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/CPresetBank.h"
#include "foundation/CStringHelpers.h"
#include "foundation/FourCC.h"
#include "foundation/KWChunkDataParser.h"
#include "library/SPresetMetadata.h"
#include "library/WriteLeftovers.h"
#include "platform/foundation/RefusedFiles.h"

namespace fs = std::filesystem;

namespace {

// The folder names that give a preset its instrument category, tested in this order.
const char* const kInstrumentCategories[] = {"Arpeggiated", "Bass",  "Bells", "Brass",   "Chords",   "Drums", "Guitar",
                                             "FX",          "Flute", "Keys",  "Lead",    "Organ",    "Pad",   "Piano",
                                             "Percussion",  "Pluck", "Reed",  "Strings", "Sequence", "Synth", "Vocal"};

struct SFolderEntry {
    std::string name;
    bool isFolder;
};

// The text after the last dot, in its own letter case: "Pad.v2.tvpr" gives "tvpr", while "Pad" and
// "Pad." give an empty text.
std::string Extension(const std::string& name) {
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// Changes the letters A to Z and leaves other bytes as they are, so UTF-8 names stay intact and
// the result does not depend on the locale.
std::string LowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Whether the library reads a file of this name: a preset, a bank or a partial preset.
bool IsLibraryFileName(const std::string& name) {
    const std::string extension = LowerCase(Extension(name));
    return extension == "tvpr" || extension == "tvpb" || extension == "iosb" || extension == "tvpp";
}

// The files and sub-folders of a folder in ascending byte order of their names; an unreadable
// folder gives none. A named pipe, a device or a socket of a library file's name is passed over
// unread: told, and left as it is. What a save killed before its rename left there goes.
void ListFolder(const std::string& folder, std::vector<SFolderEntry>& entries) {
    // The error_code forms keep a folder that cannot be read from throwing: an error ends the
    // loop, and the entries gathered so far are still sorted and handed back.
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    bool leftover = false;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // The test follows links, so a link to a folder is listed as a folder. The depth limit of
        // the scan is what ends a chain of links that leads back to a parent.
        const bool isFolder = it->is_directory(typeError);
        if (!isFolder && leftovers::IsWriteLeftover(it->path().filename().string())) {
            leftover = true;
            continue;
        }
        if (!isFolder && !it->is_regular_file(typeError)) {
            const std::string name = it->path().filename().string();
            // A link whose target is gone has no existing status, so it is passed over without
            // being told; a pipe, device or socket exists and is told.
            if (IsLibraryFileName(name) && fs::exists(it->status(typeError)))
                platform::TellRefusedFile(folder + "/" + name,
                                          "it is not a regular file (a named pipe, a device or a folder)");
            continue;
        }
        entries.push_back({it->path().filename().string(), isFolder});
    }
    // Removal waits until the walk has ended, so the folder is not changed under the iterator, and
    // it is asked for once however many leftovers were met.
    if (leftover) leftovers::RemoveIn(folder);
    // The iterator promises no order. Sorting makes the scan meet files in the same order each
    // time, which decides the order in which records are filed. By bytes, "Zap" comes before
    // "acid".
    std::sort(entries.begin(), entries.end(),
              [](const SFolderEntry& a, const SFolderEntry& b) { return a.name < b.name; });
}

void ListFolder(const std::string& folder, std::vector<std::string>& files, std::vector<std::string>& folders) {
    std::vector<SFolderEntry> entries;
    ListFolder(folder, entries);
    // The names keep their ascending order within both outputs; they are moved out, as the entries
    // are not used again.
    for (SFolderEntry& entry : entries) (entry.isFolder ? folders : files).push_back(std::move(entry.name));
}

// Leading and trailing blanks (0x20) removed.
std::string Trimmed(const std::string& text) {
    // A text of blanks alone has no first character to keep and gives an empty text. Tabs and
    // other white space are left in place.
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

}  // namespace

// ---- Text helpers ----

void CPresetManager::CopyText(char* out, size_t size, const char* text) {
    // The size is that of the whole buffer; one byte of it is held back for the ending NUL, which
    // is why a size of 0 has to be turned away before the subtraction.
    if (out == nullptr || size == 0) return;
    CStringHelpers::CopyBounded(out, text, size - 1);
}

void CPresetManager::AppendText(char* out, size_t size, const char* text) {
    if (out == nullptr || size == 0 || text == nullptr) return;
    // The length is searched within size - 1, so at least one byte remains for the NUL even when
    // the buffer is full. In 8 bytes holding "Bass%", used is 5 and the 3 left take two more
    // characters.
    size_t used = strnlen(out, size - 1);
    CopyText(out + used, size - used, text);
}

// ---- Construction ----

CPresetManager::CPresetManager(CEngineInterface* engine)
    : m_LockOwner(std::thread::id()),
      m_nLockDepth(0),
      m_pEngine(engine),
      m_bMidiBanksChanged(false),
      m_pMetadataParser(std::make_unique<KWChunkDataParser>()),
      m_nUserFolders(0),
      m_nLastUserFolder(-1),
      m_szSearchPaths{},
      m_bSearchPathIsLocal{},
      m_nSearchPaths(0),
      m_szPartialSearchPaths{},
      m_nPartialSearchPaths(0) {
    m_pMetadataParser->SetChunkInfo(MakeFourCC("elck"), false);

    // Installed expansions: their "Presets" folder (or the expansion itself), then their
    // partial presets.
    std::vector<std::string> expansions;
    // An empty setting means that no expansions are looked for; without this test the listing
    // would start from an empty path.
    const std::string expansionsRoot = CEngineGlobals::GetPath(eSettingExpansionsRootFolder);
    if (!expansionsRoot.empty()) {
        std::vector<std::string> files;
        ListFolder(expansionsRoot, files, expansions);
        for (std::string& name : expansions) name = expansionsRoot + "/" + name;
    }
    for (const std::string& folder : expansions) {
        std::string presets = folder + "/Presets";
        AddPresetSearchPath(CFileHelpers::DirectoryExists(presets.c_str()) ? presets.c_str() : folder.c_str(), true);
    }
    for (const std::string& folder : expansions) {
        std::string partial = folder + "/Partial Presets";
        if (CFileHelpers::DirectoryExists(partial.c_str())) AddPartialPresetSearchPath(partial.c_str());
    }

    // The user's folder follows the expansions in the table, and the scan goes through the table
    // in order. It is created when absent, so that there is a folder to scan and to save into.
    const std::string userPresets = CEngineGlobals::GetPath(eSettingAppGroupFolder) + "/Presets";
    if (!CFileHelpers::DirectoryExists(userPresets.c_str())) CFileHelpers::CreateFolder(userPresets.c_str());
    AddPresetSearchPath(userPresets.c_str(), true);

    const std::string onlinePresets = CEngineGlobals::GetPath(eSettingOnlineLibraryFolder) + "/Presets";
    if (!CFileHelpers::DirectoryExists(onlinePresets.c_str())) CFileHelpers::CreateFolder(onlinePresets.c_str());
    // The false marks records from this folder as online: they are filed in the online list and
    // enter the online value lists.
    AddPresetSearchPath(onlinePresets.c_str(), false);
}

CPresetManager::~CPresetManager() = default;

// ---- The lock ----

void CPresetManager::Lock() const {
    // The lock may be taken again by the thread that holds it, as public methods here call each
    // other. The owner can be read before m_Lock is held because a thread finds its own id there
    // only if it stored it itself. The depth is changed by the owner alone.
    const std::thread::id self = std::this_thread::get_id();
    if (m_LockOwner.load() == self) {
        ++m_nLockDepth;
        return;
    }
    m_Lock.Lock();
    m_LockOwner.store(self);
    m_nLockDepth = 1;
}

void CPresetManager::Unlock() const {
    // A call from a thread that does not hold the lock does nothing. For the owner, only the call
    // that brings the depth to 0 goes on to release it: after two Lock calls the first Unlock
    // takes the depth from 2 to 1 and returns.
    if (m_LockOwner.load() != std::this_thread::get_id()) return;
    if (--m_nLockDepth > 0) return;
    // Every change of the banks is made under the lock, and told to the render thread as it goes.
    if (m_bMidiBanksToPublish) PublishMidiBanks();
    // The owner is cleared while m_Lock is still held. In the other order another thread could
    // take the lock and store its id, which this line would then wipe out, and that thread's
    // nested Lock would wait for itself.
    m_LockOwner.store(std::thread::id());
    m_Lock.Unlock();
}

// ---- Search paths ----

void CPresetManager::AddPresetSearchPath(const char* folder, bool local) {
    CLockScope lock(*this);
    if (folder == nullptr || m_nSearchPaths >= kMaxSearchPaths) return;
    if (strlen(folder) > static_cast<size_t>(kMaxPathLength)) return;  // would name another folder when cut
    // A folder entered twice would be scanned twice. The comparison is of exact text, so "/a" and
    // "/a/" are two folders here; for a repeated one the local mark given first stays.
    for (int i = 0; i < m_nSearchPaths; ++i)
        if (strcmp(m_szSearchPaths[i], folder) == 0) return;
    CopyText(m_szSearchPaths[m_nSearchPaths], sizeof m_szSearchPaths[0], folder);
    m_bSearchPathIsLocal[m_nSearchPaths] = local;
    ++m_nSearchPaths;
}

void CPresetManager::AddPartialPresetSearchPath(const char* folder) {
    CLockScope lock(*this);
    if (folder == nullptr || m_nPartialSearchPaths >= kMaxSearchPaths) return;
    if (strlen(folder) > static_cast<size_t>(kMaxPathLength)) return;
    CopyText(m_szPartialSearchPaths[m_nPartialSearchPaths], sizeof m_szPartialSearchPaths[0], folder);
    ++m_nPartialSearchPaths;
}

const char* CPresetManager::GetSearchPath(int index) const {
    return index >= 0 && index < m_nSearchPaths ? m_szSearchPaths[index] : nullptr;
}

bool CPresetManager::IsLocalSearchPath(int index) const {
    return index >= 0 && index < m_nSearchPaths && m_bSearchPathIsLocal[index];
}

const char* CPresetManager::GetPartialSearchPath(int index) const {
    return index >= 0 && index < m_nPartialSearchPaths ? m_szPartialSearchPaths[index] : nullptr;
}

// ---- Loading the library ----

int CPresetManager::LoadPresets() {
    CLockScope lock(*this);
    ++m_nListChanges;
    // Records are not freed (see Threads); the key map keeps only the online records.
    const std::vector<SPresetMetadata*> before = m_LocalPresets;
    m_LocalPresets.clear();
    // With the local list empty this leaves just online positions in the map. Old local positions
    // would otherwise point into a list that is about to be filled in another order.
    RebuildKeyMap(false);
    ClearLocalValueLists();

    // The cached records go in first, so the scan opens only files that have no record yet. The
    // old list is handed to KeepGoneFiles after the scan, when it is known which files were found.
    LoadPresetMetadata();
    ScanSearchPaths();
    KeepGoneFiles(before);
    LoadFavouritePresets();

    // Map and lists are emptied together, since adding partial presets appends to the lists:
    // without this a second load would list the same files twice.
    m_PartialPresetMap.clear();
    for (std::vector<std::string>& list : m_PartialPresets) list.clear();
    for (int i = 0; i < m_nPartialSearchPaths; ++i) AddPartialPresetsUnderDirectory(m_szPartialSearchPaths[i]);

    SavePresetMetadata();
    SortLists();
    // This comes after the scan and the sort. FindFiledPreset needs the keys of full paths while
    // files are being filed, and the map stores positions, which the sort changes.
    RebuildKeyMap(true);
    return LoadMidiBanks();
}

// Unlike LoadPresets this does not take in the cached records: both record lists start empty, so
// each preset file met is read again, and the result is then saved as the new cache.
int CPresetManager::RebuildPresetMetadata() {
    CLockScope lock(*this);
    const std::vector<SPresetMetadata*> before = m_LocalPresets;
    ClearPresetsList();
    ClearOnlinePresetsList();
    ClearBanksList();
    ClearLocalValueLists();
    ScanSearchPaths();
    KeepGoneFiles(before);
    SortLists();
    RebuildKeyMap(true);
    SavePresetMetadata();
    return LoadMidiBanks();
}

void CPresetManager::ScanSearchPaths() {
    for (int i = 0; i < m_nSearchPaths; ++i)
        AddPresetsUnderDirectory(m_szSearchPaths[i], 0, kScanDepth, m_bSearchPathIsLocal[i]);
}

void CPresetManager::SortLists() {
    // The records are sorted by name; the order matters to the key map, which has to be rebuilt
    // afterwards. The bank and company lists are not sorted here and keep their order of entry.
    SortPresetMetadata(m_LocalPresets, 0, -99999);
    SortPresetMetadata(m_OnlinePresets, 0, -99999);
    for (CMyStringList* list : {&m_LocalCategories, &m_OnlineCategories, &m_LocalAuthors, &m_OnlineAuthors,
                                &m_LocalAttributes, &m_OnlineAttributes, &m_LocalStyles, &m_OnlineStyles})
        list->Sort();
}

void CPresetManager::ClearLocalValueLists() {
    for (CMyStringList* list :
         {&m_LocalCategories, &m_LocalAttributes, &m_LocalStyles, &m_LocalAuthors, &m_LocalBanks, &m_LocalCompanies})
        list->Clear();
}

// Makes positions and map agree with the lists again; needed after a list is sorted or emptied.
// With restem the local records change from the key of their full path to the stem key, while
// online records keep the key they have.
void CPresetManager::RebuildKeyMap(bool restem) {
    m_KeyMap.clear();
    for (size_t i = 0; i < m_LocalPresets.size(); ++i) {
        SPresetMetadata* record = m_LocalPresets[i];
        record->m_nIndex = static_cast<int32_t>(i);
        if (restem) record->m_nKeyHash = GetStemKeyHash(record->m_szPath);
        // A later record of the same key takes over the entry: with equal keys at positions 4 and
        // 9 the map holds 9. Online records are entered after local ones and so win over them;
        // FindPresetByHash makes up for this by walking the list.
        m_KeyMap[MapKey(record->m_nKeyHash)] = static_cast<int32_t>(i);
    }
    for (size_t i = 0; i < m_OnlinePresets.size(); ++i) {
        SPresetMetadata* record = m_OnlinePresets[i];
        record->m_nIndex = static_cast<int32_t>(i);
        m_KeyMap[MapKey(record->m_nKeyHash)] = static_cast<int32_t>(i);
    }
}

void CPresetManager::AddPresetsUnderDirectory(const char* folder, int depth, int maxDepth, bool local) {
    // Files are filed and sub-folders entered in one pass, in name order. A start at depth 0 with
    // maxDepth 2 lists the folder and two levels below it; a folder on the third level is not
    // opened.
    if (IsEmpty(folder)) return;
    CLockScope lock(*this);
    std::vector<SFolderEntry> entries;
    ListFolder(folder, entries);
    for (const SFolderEntry& entry : entries) {
        const std::string path = std::string(folder) + "/" + entry.name;
        if (entry.isFolder) {
            if (depth < maxDepth) AddPresetsUnderDirectory(path.c_str(), depth + 1, maxDepth, local);
            continue;
        }
        const std::string extension = Extension(entry.name);
        if (extension == "tvpb" || extension == "iosb") {
            // A bank is opened for its effect on the library and the result is not used here.
            // Banks whose path contains "OnlinePresets" anywhere are left out, whatever the local
            // mark of the search path.
            if (path.find("OnlinePresets") == std::string::npos) GetBank(path.c_str());
            continue;
        }
        if (extension != "tvpr") continue;
        // A record holds paths of at most 511 characters; a cut path would name another file.
        if (path.size() > static_cast<size_t>(kMaxPathLength)) continue;
        // While the library loads, records carry the key of their full path.
        if (FindFiledPreset(path.c_str(), local) != nullptr) continue;  // cached or met before

        SPresetMetadata read{};
        // The file is read into a local record first, so a file that cannot be read or is refused
        // leaves nothing in the lists and takes up no owned record.
        if (ReadPresetFile(path.c_str(), read)) EnterPresetFile(NewRecord(), path.c_str(), local, read);
    }
}

// Fills the texts, id, version and hash, but no path, date or name: EnterPresetFile adds those.
// The fields are handed to the parser as they are, so the caller passes an emptied record. The
// parser returns 0 for success.
bool CPresetManager::ReadPresetFile(const char* path, SPresetMetadata& read) {
    short version = 0;
    long long presetHash = 0;
    if (m_pMetadataParser->LoadPresetMetadata(path, &version, read.m_szCategories, read.m_szStyles, read.m_szAttributes,
                                              read.m_szAuthor, read.m_szCompany, read.m_szBankName, nullptr,
                                              read.m_szId, &presetHash, nullptr) != 0)
        return false;
    // A chunk version above kMaxChunkVersion is refused before its categories are mapped. Without
    // an engine the categories and attributes stay as the file gives them.
    if (version > kMaxChunkVersion) return false;
    if (m_pEngine != nullptr)
        m_pEngine->MapPresetCategoryToNKS(read.m_szCategories, read.m_szAttributes, version, 1023);
    read.m_nChunkVersion = version;
    read.m_nPresetHash = presetHash;
    return true;
}

SPresetMetadata* CPresetManager::EnterPresetFile(SPresetMetadata* record, const char* path, bool local,
                                                 const SPresetMetadata& read) {
    // The date is the file's last write time at the moment of filing, not something read from the
    // preset itself.
    return EnterRecord(record, read.m_nChunkVersion, CFileHelpers::GetFileLastWriteTime(path), local, path, read.m_szId,
                       read.m_nPresetHash, read.m_szCategories, read.m_szStyles, read.m_szAttributes, read.m_szAuthor,
                       read.m_szCompany, read.m_szBankName);
}

// The category list takes every value and, for "Top\Sub" values, the top category too.
void CPresetManager::EnterCategories(const char* categories, bool local) {
    GetCategories(local).AddMultiple(categories, false, '%', false, '\\');
}

void CPresetManager::ApplyFavouriteAttribute(SPresetMetadata* record) {
    // Favourites are kept by name, so presets of the same name in different folders are marked
    // alike. A record without a name is left out.
    if (record->m_szName[0] == '\0' || m_FavouriteNames.IndexOf(record->m_szName) < 0) return;
    // The test keeps a file that already carries the attribute from getting it twice. The added
    // text ends in "%" like the other values, so a later value can be appended directly.
    if (strstr(record->m_szAttributes, "Favourite") != nullptr) return;
    AppendText(record->m_szAttributes, sizeof record->m_szAttributes, "Favourite%");
}

// Copies the value texts into the record and enters them into the value lists of the record's
// kind (author and company into the local lists when authorCompanyLocal).
void CPresetManager::EnterTexts(SPresetMetadata* record, const char* categories, const char* folderCategory,
                                const char* styles, const char* attributes, bool authorCompanyLocal) {
    const bool local = record->m_bIsLocal;
    // Empty categories leave the record's field as it is and the folder's category is not used
    // either. Otherwise "Pad%Warm%" in a folder "Bass" becomes "Pad%Warm%Bass%". The search is for
    // the text anywhere, so "Synth" counts as present in "Synth Lead%".
    if (!IsEmpty(categories)) {
        CopyText(record->m_szCategories, sizeof record->m_szCategories, categories);
        if (!IsEmpty(folderCategory) && strstr(record->m_szCategories, folderCategory) == nullptr) {
            AppendText(record->m_szCategories, sizeof record->m_szCategories, folderCategory);
            AppendText(record->m_szCategories, sizeof record->m_szCategories, "%");
        }
        EnterCategories(record->m_szCategories, local);
    }
    if (!IsEmpty(styles)) {
        CopyText(record->m_szStyles, sizeof record->m_szStyles, styles);
        // The lists are fed from the record's own copy, so they offer the text as the record holds
        // it, even where the copy was cut to fit.
        GetStyles(local).AddMultiple(record->m_szStyles, false, '%', false, '\0');
    }
    CopyText(record->m_szAttributes, sizeof record->m_szAttributes, attributes);
    // This goes before the attributes are entered in the value list, so that an added "Favourite"
    // is among the values on offer. Attributes are copied even when empty, unlike categories and
    // styles.
    ApplyFavouriteAttribute(record);
    if (record->m_szAttributes[0] != '\0')
        GetAttributes(local).AddMultiple(record->m_szAttributes, false, '%', false, '\0');
    // Despite its name the flag also steers the bank name below, not just author and company.
    const bool listKind = authorCompanyLocal ? true : local;
    if (record->m_szAuthor[0] != '\0') GetAuthors(listKind).Add(record->m_szAuthor, false, false);
    if (record->m_szCompany[0] != '\0') GetCompanies(listKind).Add(record->m_szCompany, false, false);
    if (record->m_szBankName[0] != '\0') GetBanks(listKind).Add(record->m_szBankName, false, false);
}

SPresetMetadata* CPresetManager::AddPreset(int chunkVersion, int date, bool local, const char* path, const char* id,
                                           long long presetHash, const char* categories, const char* styles,
                                           const char* attributes, const char* author, const char* company,
                                           const char* bank) {
    // A null path is turned away before NewRecord, so it leaves no unused record behind.
    if (path == nullptr) return nullptr;
    CLockScope lock(*this);
    return EnterRecord(NewRecord(), chunkVersion, date, local, path, id, presetHash, categories, styles, attributes,
                       author, company, bank);
}

SPresetMetadata* CPresetManager::EnterRecord(SPresetMetadata* record, int chunkVersion, int date, bool local,
                                             const char* path, const char* id, long long presetHash,
                                             const char* categories, const char* styles, const char* attributes,
                                             const char* author, const char* company, const char* bank) {
    // A record entered again (a file that came back) keeps nothing of what it held.
    *record = SPresetMetadata{};
    record->m_nPresetHash = presetHash;
    record->m_nChunkVersion = chunkVersion;
    record->m_nDate = date;
    record->m_bIsLocal = local;
    CopyText(record->m_szPath, sizeof record->m_szPath, path);
    // The key is taken from the stored copy and ignores letter case. It is the key of the full
    // path, which FindFiledPreset relies on during a scan; RebuildKeyMap later gives local records
    // the stem key.
    record->m_nKeyHash = CStringHelpers::GetHashCodeLowercase(record->m_szPath);
    const char* slash = strrchr(record->m_szPath, '/');
    if (slash != nullptr) {
        // The name is the text between the last slash and the first dot after it:
        // "/Presets/Bass/Deep.tvpr" gives "Deep". A path without a slash, or without a dot after
        // it, leaves the name empty.
        const char* dot = strchr(slash + 1, '.');
        if (dot != nullptr) {
            // A name longer than the field is cut so that one byte remains for the NUL, which
            // memcpy does not write.
            size_t n = std::min(static_cast<size_t>(dot - (slash + 1)), sizeof record->m_szName - 1);
            memcpy(record->m_szName, slash + 1, n);
            record->m_szName[n] = '\0';
        }
    }
    CopyText(record->m_szId, sizeof record->m_szId, id);
    CopyText(record->m_szBankName, sizeof record->m_szBankName, bank);

    char folderCategory[64] = "";
    char folderBank[64] = "";
    // The folders speak only for a preset that names no bank itself: the result is 1 just for an
    // empty bank and a path outside the presets folder. The mark records that the bank name came
    // from the folders and not from the file.
    record->m_bBankFromFolders =
        GetPresetBankNameAndInstrumentType(record->m_szPath, nullptr, bank, folderCategory, folderBank) == 1;
    if (record->m_bBankFromFolders) CopyText(record->m_szBankName, sizeof record->m_szBankName, folderBank);

    // Author and company have to be in the record before EnterTexts runs, because it takes them
    // from there to fill the value lists, as it does with the bank name.
    CopyText(record->m_szAuthor, sizeof record->m_szAuthor, author);
    CopyText(record->m_szCompany, sizeof record->m_szCompany, company);
    EnterTexts(record, categories, folderCategory, styles, attributes, false);
    CMyStringList& banks = GetBanks(local);
    // The bank "My Presets" is put on offer with the first record of a kind, even if no record
    // belongs to it.
    if (banks.IndexOf("My Presets") < 0) banks.Add("My Presets", false, false);

    std::vector<SPresetMetadata*>& list = ListOf(local);
    // The size before push_back is the place the record is about to take. The map entry below
    // replaces that of an earlier record with the same key.
    record->m_nIndex = static_cast<int32_t>(list.size());
    list.push_back(record);
    m_KeyMap[MapKey(record->m_nKeyHash)] = record->m_nIndex;
    return record;
}

int CPresetManager::GetPresetBankNameAndInstrumentType(const char* path, const char* /*ignored*/, const char* bank,
                                                       char* categoryOut, char* bankOut) {
    // Both outputs are emptied before the tests, so a result of 0 leaves empty texts and not what
    // the buffers held before.
    if (categoryOut != nullptr) categoryOut[0] = '\0';
    if (bankOut != nullptr) bankOut[0] = '\0';
    if (path == nullptr || categoryOut == nullptr || bankOut == nullptr) return 0;
    const std::string factory = CEngineGlobals::GetPath(eSettingPresetsFolder);
    // The presets folder is searched for anywhere in the path. Presets found this way get neither
    // bank nor category from their folders.
    if (!factory.empty() && strstr(path, factory.c_str()) != nullptr) return 0;
    if (!IsEmpty(bank)) return 0;
    const size_t length = strlen(path);
    if (length <= 1) return 0;

    // The last three separators, looking from the last character down to the second.
    long separators[3] = {-1, -1, -1};
    int found = 0;
    // Index 0 is not looked at, so a leading slash does not count: "/Bass/a.tvpr" has one
    // separator here and gives 0. The places run from the end: separators[0] lies before the file
    // name, separators[1] before its folder.
    for (long i = static_cast<long>(length) - 1; i >= 1 && found < 3; --i)
        if (path[i] == '/' || path[i] == '\\') separators[found++] = i;
    if (found < 2) return 0;

    // For "/Presets/Moon/Bass/a.tvpr" the parent is "Bass" and the grandparent "Moon", which gives
    // category "Bass" and bank "Moon". With two separators the grandparent stays empty.
    std::string parent(path + separators[1] + 1, static_cast<size_t>(separators[0] - separators[1] - 1));
    std::string grandparent;
    if (found == 3)
        grandparent.assign(path + separators[2] + 1, static_cast<size_t>(separators[1] - separators[2] - 1));

    for (const char* category : kInstrumentCategories) {
        // The whole folder name has to match, letter case included: "Bass" is a category, while
        // "bass" and "Bass 2" are taken as bank names.
        if (parent == category) {
            // The sizes are fixed here and not passed in, so both output buffers must hold at
            // least 64 characters, as those of EnterRecord do.
            CopyText(categoryOut, 64, category);
            CopyText(bankOut, 64, grandparent.c_str());
            return 1;
        }
    }
    // A parent that is no category is itself the bank: "/Presets/Moon/a.tvpr" gives bank "Moon"
    // and an empty category.
    CopyText(bankOut, 64, parent.c_str());
    return 1;
}

// ---- Partial presets ----

void CPresetManager::AddPartialPresetsUnderDirectory(const char* folder) {
    if (IsEmpty(folder)) return;
    CLockScope lock(*this);
    CParameterMetadata* metadata = CParameterMetadata::GetInstance();
    const CParameterChunk* master = metadata->GetMasterChunk();
    // Slots are counted over the definitions, without null ones and the master chunk, before it is
    // known whether files exist. A group thus gets the same slot for each search folder, and files
    // from several folders gather in one list.
    int slot = 0;
    for (int k = 0; k < metadata->GetNumberOfChunkDefinitions(); ++k) {
        const CParameterChunk* definition = metadata->GetChunkDefinition(k);
        if (definition == nullptr || definition == master) continue;
        // Groups beyond the 32 slots get no partial preset lists.
        if (slot >= kMaxPartialPresetGroups) break;
        const std::string group = std::string(folder) + "/" + definition->GetPath();
        std::vector<std::string> files, folders;
        ListFolder(group, files, folders);
        for (const std::string& name : files)
            if (LowerCase(Extension(name)) == "tvpp") m_PartialPresets[slot].push_back(group + "/" + name);
        // Sub-folders are read one level down. Their files carry the folder's name after a "?", so
        // "a.tvpp" in "Soft" is listed as ".../Soft/a.tvpp?Soft": such an entry has to be split
        // before the file is opened.
        for (const std::string& sub : folders) {
            const std::string subFolder = group + "/" + sub;
            std::vector<std::string> subFiles, subFolders;
            ListFolder(subFolder, subFiles, subFolders);
            for (const std::string& name : subFiles)
                if (LowerCase(Extension(name)) == "tvpp")
                    m_PartialPresets[slot].push_back(subFolder + "/" + name + "?" + sub);
        }
        // The map goes from the hash of the group's name to its slot, even for a group without
        // files. FindPartialPresets hashes in the same way; changing one side alone would make
        // groups impossible to find.
        m_PartialPresetMap[static_cast<int32_t>(CStringHelpers::GetHashCode(definition->GetName()))] = slot;
        ++slot;
    }
}

const std::vector<std::string>* CPresetManager::FindPartialPresets(const char* groupName) const {
    if (groupName == nullptr) return nullptr;
    CLockScope lock(*this);
    auto found = m_PartialPresetMap.find(static_cast<int32_t>(CStringHelpers::GetHashCode(groupName)));
    if (found == m_PartialPresetMap.end() || found->second < 0 || found->second >= kMaxPartialPresetGroups)
        return nullptr;
    // The list still belongs to the manager and the lock is released on return. LoadPresets
    // empties and refills the list in place, so the pointer stays valid while its contents change.
    return &m_PartialPresets[found->second];
}

// ---- Look-ups ----

SPresetMetadata* CPresetManager::FindPresetByName(const char* name, bool local) const {
    if (name == nullptr) return nullptr;
    CLockScope lock(*this);
    // Names need not be unique: the first match in list order is returned. The comparison is
    // exact, letter case included.
    for (SPresetMetadata* record : ListOf(local))
        if (strcmp(record->m_szName, name) == 0) return record;
    return nullptr;
}

SPresetMetadata* CPresetManager::FindPresetByHash(long long keyHash, bool local) const {
    CLockScope lock(*this);
    // Keys are compared on their low 32 bits, so a hash that was sign-extended on its way into the
    // 64-bit argument still matches.
    const uint32_t key = static_cast<uint32_t>(keyHash);
    auto found = m_KeyMap.find(MapKey(key));
    if (found == m_KeyMap.end()) return nullptr;
    const std::vector<SPresetMetadata*>& list = ListOf(local);
    const int32_t index = found->second;
    // The map does not tell which list a position belongs to, and a list may have been emptied
    // since. Both the bound and the record's own key are therefore checked before the position is
    // believed.
    if (index >= 0 && static_cast<size_t>(index) < list.size() && list[static_cast<size_t>(index)]->m_nKeyHash == key)
        return list[static_cast<size_t>(index)];
    // The one entry of the key belongs to the other list (or to a record of the same key that
    // was filed later): look for the key in the list asked about.
    for (SPresetMetadata* record : list)
        if (record->m_nKeyHash == key) return record;
    return nullptr;
}

SPresetMetadata* CPresetManager::FindFiledPreset(const char* path, bool local) const {
    CLockScope lock(*this);
    const uint32_t key = CStringHelpers::GetHashCodeLowercase(path);
    SPresetMetadata* record = FindPresetByHash(key, local);
    // No record means that the key is absent from the list, and with it the path. This holds while
    // the records carry the keys of their full paths, which is so during a scan and no longer
    // after RebuildKeyMap(true).
    if (record == nullptr || strcmp(record->m_szPath, path) == 0) return record;
    // Names that differ only in letter case share the key, of which the map keeps one record:
    // the others are found by their exact path.
    for (SPresetMetadata* other : ListOf(local))
        if (other->m_nKeyHash == key && strcmp(other->m_szPath, path) == 0) return other;
    return nullptr;
}

// The callers hold the lock: the walk at the end goes over the list without taking it here.
SPresetMetadata* CPresetManager::FindPresetByPath(const char* path, bool local) const {
    if (IsEmpty(path)) return nullptr;
    // Both kinds of key are tried, as a local record has the stem key after a load and the key of
    // its full path before. The path is compared as well, since a shared key does not prove the
    // same file.
    for (uint32_t key : {GetStemKeyHash(path), CStringHelpers::GetHashCodeLowercase(path)}) {
        SPresetMetadata* record = FindPresetByHash(key, local);
        if (record != nullptr && strcmp(record->m_szPath, path) == 0) return record;
    }
    // Presets of the same name in different folders share a stem key, of which the map keeps
    // one; the others are found by their path.
    for (SPresetMetadata* record : ListOf(local))
        if (strcmp(record->m_szPath, path) == 0) return record;
    return nullptr;
}

SPresetMetadata* CPresetManager::FindLocalPresetByPath(const char* path) const {
    CLockScope lock(*this);
    return FindPresetByPath(path, true);
}

// Turns a record pointer kept from before a reload into the one listed now. Records outlive the
// lists, so the old one can still be read: if it stands at its own position it is returned, else
// the listed record of the same path is looked up, or null if there is none.
SPresetMetadata* CPresetManager::FindListedPreset(const SPresetMetadata* record) const {
    if (record == nullptr) return nullptr;
    CLockScope lock(*this);
    const std::vector<SPresetMetadata*>& list = ListOf(record->m_bIsLocal);
    const size_t index = static_cast<size_t>(record->m_nIndex);
    // A negative position turns into a huge index in the conversion above, which is why the sign
    // is tested first.
    if (record->m_nIndex >= 0 && index < list.size() && list[index] == record) return list[index];
    return FindPresetByPath(record->m_szPath, record->m_bIsLocal);
}

// The key joins the text before the first slash and the file name without its last 5 characters,
// the length of ".tvpr": "Moon/Bass/Deep.tvpr" gives "MoonDeep". An absolute path starts with a
// slash, so its first part is empty and "/x/Deep.tvpr" gives "Deep". The folders between do not
// count.
std::string CPresetManager::GetStemKey(const char* path) {
    if (path == nullptr) return std::string();
    const std::string text = path;
    const size_t firstSlash = text.find('/');
    // A text without a slash is used whole, with its extension.
    if (firstSlash == std::string::npos) return Trimmed(text);
    std::string first = Trimmed(text.substr(0, firstSlash));
    if (first.size() > 512) first.resize(512);
    std::string last = Trimmed(text.substr(text.rfind('/') + 1));
    // The test keeps the subtraction from wrapping below zero: a file name of 5 characters or
    // fewer gives an empty last part.
    last.resize(last.size() > 5 ? last.size() - 5 : 0);
    return first + last;
}

uint32_t CPresetManager::GetStemKeyHash(const char* path) {
    return CStringHelpers::GetHashCodeLowercase(GetStemKey(path).c_str());
}

namespace {

// The order is by bytes, so upper-case letters come before lower-case ones.
int CompareNames(const SPresetMetadata* a, const SPresetMetadata* b) { return strcmp(a->m_szName, b->m_szName); }

// A record with the place of its name among the list's distinct names: comparing places gives
// what comparing the names gives, without walking the texts again at every step of the sort.
struct SRankedRecord {
    int rank;
    SPresetMetadata* record;
};

int CompareRanks(const SRankedRecord& a, const SRankedRecord& b) { return a.rank < b.rank ? -1 : (a.rank > b.rank); }

std::vector<SRankedRecord> Ranked(const std::vector<SPresetMetadata*>& list) {
    // Sorts positions, not records, so the ranks can be put back in the list's own order. For
    // "Pad", "Bass", "Pad" the ranks are 1, 0, 1. Equal names share a rank, so it does not matter
    // in which order std::sort leaves them.
    std::vector<size_t> byName(list.size());
    for (size_t i = 0; i < byName.size(); ++i) byName[i] = i;
    std::sort(byName.begin(), byName.end(), [&list](size_t a, size_t b) { return CompareNames(list[a], list[b]) < 0; });
    std::vector<SRankedRecord> ranked(list.size());
    int rank = 0;
    for (size_t k = 0; k < byName.size(); ++k) {
        if (k > 0 && CompareNames(list[byName[k - 1]], list[byName[k]]) != 0) ++rank;
        ranked[byName[k]] = {rank, list[byName[k]]};
    }
    return ranked;
}

// Quicksort with the first element as pivot. The smaller part is sorted by recursion and the
// larger one by the loop, so the depth stays logarithmic; the two parts are independent, so the
// result is the same as sorting the left part first.
void QuickSort(std::vector<SRankedRecord>& list, int first, int last) {
    while (first < last) {
        // The pivot stays at first until the parts are divided, as i moves past it at once. It
        // also stops the walk of j, which needs no bound of its own, whereas i has to be held back
        // at last.
        const SRankedRecord pivot = list[static_cast<size_t>(first)];
        int i = first;
        int j = last;
        for (;;) {
            while (CompareRanks(list[static_cast<size_t>(i)], pivot) <= 0 && i < last) ++i;
            while (CompareRanks(list[static_cast<size_t>(j)], pivot) > 0) --j;
            if (i >= j) break;
            std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
        }
        // Here j is at the last element not above the pivot, so this swap puts the pivot in its
        // final place. Ranks 2, 3, 1 become 2, 1, 3 in the loop and 1, 2, 3 here; neither part
        // needs the pivot again.
        std::swap(list[static_cast<size_t>(first)], list[static_cast<size_t>(j)]);
        if (j - first < last - j) {
            QuickSort(list, first, j - 1);
            first = j + 1;
        } else {
            QuickSort(list, j + 1, last);
            last = j - 1;
        }
    }
}

}  // namespace

void CPresetManager::SortPresetMetadata(std::vector<SPresetMetadata*>& list, int first, int last) {
    const int size = static_cast<int>(list.size());
    // The value -99999 stands for the whole list; otherwise first and last are positions, both
    // included.
    if (last == -99999) {
        // The quicksort can reorder equal names: two records both called "Pad" would change
        // places. Leaving an ordered list alone keeps their order from changing with each sort.
        // Lists of no or one record end here too.
        bool ordered = true;
        for (int i = 0; i + 1 < size && ordered; ++i)
            if (CompareNames(list[static_cast<size_t>(i)], list[static_cast<size_t>(i + 1)]) > 0) ordered = false;
        if (ordered) return;
        first = 0;
        last = size - 1;
    }
    // A range that leaves the list is ignored as a whole and not cut to fit.
    if (first < 0 || last >= size) return;
    // The names are put in order once; the sort itself, whose order of equal names the library
    // shows, then moves the records by their places.
    std::vector<SRankedRecord> ranked = Ranked(list);
    QuickSort(ranked, first, last);
    // Only the pointers move. The m_nIndex of the records and the key map still hold the old
    // positions until RebuildKeyMap runs.
    for (int i = first; i <= last; ++i) list[static_cast<size_t>(i)] = ranked[static_cast<size_t>(i)].record;
}

int CPresetManager::GetNumberOfOnlinePresets() const {
    CLockScope lock(*this);
    return static_cast<int>(m_OnlinePresets.size());
}

// ---- Records ----

SPresetMetadata* CPresetManager::NewRecord() {
    // Records are allocated one by one, so their addresses stay the same as the owning vector
    // grows. The lists hold plain pointers to them, and clearing a list frees no record.
    m_OwnedRecords.push_back(std::make_unique<SPresetMetadata>());
    return m_OwnedRecords.back().get();
}

void CPresetManager::ClearPresetsList() {
    CLockScope lock(*this);
    ++m_nListChanges;
    m_LocalPresets.clear();
    // The entries of online records go as well, so look-ups by key find nothing until records are
    // filed again or RebuildKeyMap runs.
    m_KeyMap.clear();
}

void CPresetManager::ClearOnlinePresetsList() {
    CLockScope lock(*this);
    ++m_nListChanges;
    // The map is left alone here: entries that pointed into this list are turned down by the bound
    // and key checks of FindPresetByHash.
    m_OnlinePresets.clear();
}
