// Preset files that go behind the library's back and come back: forgotten while they are gone,
// looked for at their paths and in the library's folders, and taken back as they stand again.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "library/CPresetManager.h"
#include "library/SMidiBank.h"
#include "library/SPresetMetadata.h"

namespace fs = std::filesystem;

namespace {

// A folder changed less than this before it was listed may change again within the same step of
// the file system's clock, which leaves its time as it was: it is listed again at the next look.
constexpr int64_t kUnsettledNanoseconds = 2'000'000'000;

int64_t Nanoseconds(const struct timespec& time) {
    return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + static_cast<int64_t>(time.tv_nsec);
}

int64_t NowInNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string_view FileNameOf(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash != nullptr ? std::string_view(slash + 1) : std::string_view(path);
}

// The names the scan lists as preset files.
bool IsPresetFileName(std::string_view name) {
    const size_t dot = name.rfind('.');
    return dot != std::string_view::npos && name.substr(dot + 1) == "tvpr";
}

}  // namespace

int CPresetManager::ForgetGonePreset(const char* path) {
    if (IsEmpty(path)) return 0;
    CLockScope lock(*this);
    SPresetMetadata* record = FindPresetByPath(path, true);
    // A bank's preset is named by its bank's path, which names no file of its own.
    if (record == nullptr || record->m_szBankFile[0] != '\0') return 0;
    // Only a path the system says nothing stands at: one it cannot look at (a folder whose
    // entries may not be read) may well still hold the file.
    std::error_code failure;
    if (fs::status(path, failure).type() != fs::file_type::not_found) return 0;
    // A factory sound is the program's own: it stays offered whatever became of its file (a
    // choice of it tells that the file is missing, and the sound playing stays).
    if (IsFactoryPresetPath(path)) return 0;
    TakeOutOfList(record);
    KeepGone(record);
    return 1;
}

bool CPresetManager::IsGone(const SPresetMetadata* record) const {
    return std::any_of(m_GonePresets.begin(), m_GonePresets.end(),
                       [record](const SGonePreset& gone) { return gone.record == record; });
}

void CPresetManager::KeepGone(SPresetMetadata* record) {
    if (IsGone(record)) return;
    if (m_GonePresets.empty()) {
        // Listed whole at the next look: a file moved before it was missed already stands in
        // its new folder.
        m_WatchedFolders.clear();
        for (int i = 0; i < m_nSearchPaths; ++i) {
            const bool watched = std::any_of(m_WatchedFolders.begin(), m_WatchedFolders.end(),
                                             [&](const SWatchedFolder& f) { return f.path == m_szSearchPaths[i]; });
            if (m_bSearchPathIsLocal[i] && !watched) m_WatchedFolders.push_back({m_szSearchPaths[i], 0, -1, 0, false});
        }
    }
    m_GonePresets.push_back({record, -1, -1});
}

void CPresetManager::ListChangedFolders(std::vector<std::string>& files) {
    const int64_t now = NowInNanoseconds();
    // By index: the folders met on the way are appended and listed in the same pass.
    for (size_t i = 0; i < m_WatchedFolders.size(); ++i) {
        struct stat info;
        if (::stat(m_WatchedFolders[i].path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            // Its parent lists it again should it come back; a search path is looked at again.
            m_WatchedFolders[i].time = -1;
            m_WatchedFolders[i].settled = false;
            continue;
        }
        SWatchedFolder& folder = m_WatchedFolders[i];
        const int64_t time = Nanoseconds(info.st_mtim);
        const uint64_t node = static_cast<uint64_t>(info.st_ino);
        if (folder.settled && folder.time == time && folder.node == node) continue;
        folder.time = time;
        folder.node = node;
        folder.settled = now - time > kUnsettledNanoseconds;
        const std::string path = folder.path;
        const int depth = folder.depth;
        std::error_code failure;
        for (fs::directory_iterator it(path, failure), end; !failure && it != end; it.increment(failure)) {
            const std::string name = it->path().filename().string();
            const std::string entry = path + "/" + name;
            std::error_code typeFailure;
            if (it->is_directory(typeFailure)) {
                const bool watched = std::any_of(m_WatchedFolders.begin(), m_WatchedFolders.end(),
                                                 [&entry](const SWatchedFolder& f) { return f.path == entry; });
                if (depth < kScanDepth && !watched) m_WatchedFolders.push_back({entry, depth + 1, -1, 0, false});
            } else if (IsPresetFileName(name) && it->is_regular_file(typeFailure)) {
                files.push_back(entry);
            }
        }
    }
    m_WatchedFolders.erase(std::remove_if(m_WatchedFolders.begin(), m_WatchedFolders.end(),
                                          [](const SWatchedFolder& f) { return f.time < 0 && f.depth > 0; }),
                           m_WatchedFolders.end());
}

int CPresetManager::TakeBackReturnedPresets() {
    CLockScope lock(*this);
    if (m_GonePresets.empty()) {
        m_WatchedFolders.clear();
        return 0;
    }
    std::vector<std::string> files;
    ListChangedFolders(files);
    int taken = 0;
    for (auto gone = m_GonePresets.begin(); gone != m_GonePresets.end();) {
        SPresetMetadata* record = gone->record;
        const std::string path = record->m_szPath;
        // A preset saved at its path since is the one the library lists for the file, and the one
        // a holder of this record finds (FindListedPreset).
        if (FindPresetByPath(path.c_str(), record->m_bIsLocal) != nullptr) {
            gone = m_GonePresets.erase(gone);
            continue;
        }
        SPresetMetadata read{};
        std::string at;
        struct stat info;
        if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            const int64_t time = Nanoseconds(info.st_mtim);
            const int64_t size = static_cast<int64_t>(info.st_size);
            // A file the library cannot read is read again only once it has changed.
            if (time != gone->unreadTime || size != gone->unreadSize) {
                if (ReadPresetFile(path.c_str(), read)) {
                    at = path;
                } else {
                    gone->unreadTime = time;
                    gone->unreadSize = size;
                }
            }
        }
        const std::string_view name = FileNameOf(path.c_str());
        for (size_t k = 0; at.empty() && k < files.size(); ++k) {
            const std::string& file = files[k];
            if (FileNameOf(file.c_str()) != name || file.size() > static_cast<size_t>(kMaxPathLength) ||
                FindPresetByPath(file.c_str(), record->m_bIsLocal) != nullptr)
                continue;
            read = SPresetMetadata{};
            // The same preset: a record without an identifier goes by its file's name alone.
            if (ReadPresetFile(file.c_str(), read) &&
                (record->m_szId[0] == '\0' || strcmp(read.m_szId, record->m_szId) == 0))
                at = file;
        }
        if (at.empty()) {
            ++gone;
            continue;
        }
        const bool favourite = record->m_bIsFavourite;
        EnterPresetFile(record, at.c_str(), record->m_bIsLocal, read);
        record->m_bIsFavourite = favourite || m_FavouriteNames.IndexOf(record->m_szName) >= 0;
        LinkStoredPrograms(path, record);
        gone = m_GonePresets.erase(gone);
        ++taken;
    }
    if (taken == 0) return 0;
    SortPresetMetadata(m_LocalPresets, 0, -99999);
    RebuildKeyMap(false);
    ++m_nListChanges;
    return taken;
}

void CPresetManager::KeepGoneFiles(const std::vector<SPresetMetadata*>& before) {
    std::unordered_set<std::string_view> listed;
    for (const SPresetMetadata* record : m_LocalPresets) listed.insert(record->m_szPath);
    m_GonePresets.erase(
        std::remove_if(m_GonePresets.begin(), m_GonePresets.end(),
                       [&listed](const SGonePreset& gone) { return listed.count(gone.record->m_szPath) != 0; }),
        m_GonePresets.end());
    for (SPresetMetadata* record : before) {
        if (record->m_szBankFile[0] != '\0' || listed.count(record->m_szPath) != 0) continue;
        // A file the scan passed over (unreadable, a newer version, something else standing
        // there) has not gone.
        std::error_code failure;
        if (fs::status(record->m_szPath, failure).type() != fs::file_type::not_found) continue;
        if (!IsFactoryPresetPath(record->m_szPath)) {
            KeepGone(record);
            continue;
        }
        // Listed as it was, its texts in the lists the scan made anew.
        const SPresetMetadata kept = *record;
        EnterRecord(record, kept.m_nChunkVersion, kept.m_nDate, kept.m_bIsLocal, kept.m_szPath, kept.m_szId,
                    kept.m_nPresetHash, kept.m_szCategories, kept.m_szStyles, kept.m_szAttributes, kept.m_szAuthor,
                    kept.m_szCompany, kept.m_bBankFromFolders ? "" : kept.m_szBankName);
        record->m_bIsFavourite = kept.m_bIsFavourite;
    }
}

void CPresetManager::LinkStoredPrograms(const std::string& path, SPresetMetadata* record) {
    for (const std::unique_ptr<SMidiBank>& bank : m_MidiBanks) {
        if (!bank) continue;
        for (SMidiProgram& program : bank->m_Programs) {
            if (program.m_pPreset != nullptr || program.m_strStoredPath != path) continue;
            program.m_pPreset = record;
            program.m_strStoredPath.clear();
            m_bMidiBanksToPublish = true;
        }
    }
}
