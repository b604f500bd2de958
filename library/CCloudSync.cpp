// One two-way synchronisation run between the user's files on the device and their folder in the
// cloud bucket.
#include "library/CCloudSync.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "foundation/CCommonHelpers.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CMD5Calculator.h"
#include "foundation/CStringHelpers.h"
#include "foundation/CUserFile.h"
#include "library/CCloudKey.h"
#include "library/CReceivedFile.h"
#include "library/CUserManager.h"
#include "library/SyncStateFiles.h"
#include "library/WriteLeftovers.h"
#include "platform/foundation/CFileReplacement.h"
#include "platform/foundation/COwnFolder.h"
#include "platform/foundation/OwnNames.h"

namespace {

// The synchronised folders below the documents root, with the extension the scan takes.
struct SSyncedFolder {
    const char* name;
    const char* extension;
};
constexpr SSyncedFolder kSyncedFolders[] = {{"Presets", "tvpr"}, {"Samples", "*"}, {"Waveforms", "*"}, {"Scales", "*"}};
constexpr const char* kFavouritesFile = "/FavouritePresets.txt";
constexpr const char* kMidiProgramsFile = "/MidiPrograms.xml";
// The longest name of one folder or file the device's file system takes, in bytes.
constexpr size_t kMaxNameBytes = NAME_MAX;

bool EndsWith(const char* text, const char* ending) {
    const size_t n = std::strlen(text), m = std::strlen(ending);
    return n >= m && std::strcmp(text + n - m, ending) == 0;
}

std::string Replaced(const char* text, char from, char to) {
    std::string out = text ? text : "";
    for (char& c : out)
        if (c == from) c = to;
    return out;
}

bool IsChangedOrNew(eFileStatus status) { return status == eFileStatusChanged || status == eFileStatusNew; }

bool IsGone(eFileStatus status) { return status == eFileStatusDeleted || status == eFileStatusDeleteQueued; }

// What the run may have put at a name of its own: a regular file, or a link taken away as a name.
// Anything else that came there (a named pipe, a folder, a socket, a device) is the user's.
void RemovePath(const std::string& path) { syncstate::RemoveOwn(path); }

constexpr const char* kTokenRefused = "the cloud refused the access token";
// Where a conflict's other version is kept when the scan would not see it beside the file.
constexpr const char* kConflictsFolder = "/Conflicts";
// Where the run's downloads are received before they are placed.
constexpr const char* kIncomingFolder = "/Incoming";
constexpr const char* kNoAnswer = "the transfer did not finish";

// Anything at the path, a link that leads nowhere too.
bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool IsPlainFile(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

using syncstate::KindOf;

// What stands in the way of the run's writing, replacing or removing a file at the relative
// path below root: a link on the way or at the name (never followed, so that no file is reached
// under a second name), something on the way that is no folder, or something at the name that is
// no regular file. Empty when nothing does (a folder missing on the way is made).
std::string InTheWay(const std::string& root, const std::string& relative) {
    for (size_t end = relative.find('/', 1);; end = relative.find('/', end + 1)) {
        const bool last = end == std::string::npos;
        const std::string part = relative.substr(0, last ? relative.size() : end);
        struct stat info {};
        if (::lstat((root + part).c_str(), &info) != 0)
            return errno == ENOENT || errno == ENOTDIR ? std::string() : part + ": " + std::strerror(errno);
        const std::string kind = KindOf(root + part, info.st_mode);
        if (last) return S_ISREG(info.st_mode) ? std::string() : kind + " is at this name on this device";
        if (S_ISLNK(info.st_mode)) return part + " is " + kind + " on this device, which the run does not follow";
        if (!S_ISDIR(info.st_mode)) return part + " is " + kind + " on this device, not a folder";
    }
}

constexpr const char* kLeftAsItIs = "; it is left as it is and the cloud's file is not downloaded";
constexpr const char* kNotDeleted = "; it is left as it is, and the cloud's file is neither deleted nor downloaded";

// Adds a line to the journal at path, only where it is a regular file of that one name (or none
// yet): a link, a device or a named pipe that came to the name is neither written through nor
// waited on, and a file that has another name too (a hard link, whose other name may be the
// user's file) is not appended to (the run made the journal a file of its own as it read it).
void AppendJournalLine(const std::string& path, const std::string& line) {
    if (path.empty()) return;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return;
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1) {
        // A journal that ends inside a line (a write cut by a full disk, a copy cut short) gets
        // the record on a line of its own, or the record would be read as part of that line.
        char last = '\n';
        const bool cut = info.st_size > 0 && ::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n';
        const std::string record = cut ? "\n" + line : line;
        // One write a line, so that the lines the run and the transfer worker add at once never
        // mix. A line not written is an upload not known for this device's own: at worst a
        // conflict kept or a file sent again, never a file lost.
        [[maybe_unused]] const ssize_t written = ::write(fd, record.data(), record.size());
    }
    ::close(fd);
}

// Copies the open file's bytes into out; false on a read or write error.
bool CopyBytes(std::FILE* in, std::FILE* out) {
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        if (std::fwrite(buffer, 1, got, out) != got) return false;
    return std::ferror(in) == 0;
}

// The digest of the open file's bytes from its start, read through a descriptor of its own so
// that the caller's stays as it was; false when they cannot be read.
bool DigestOf(int fd, char (&md5)[33]) {
    std::memset(md5, 0, sizeof md5);
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    std::FILE* file = copy >= 0 ? ::fdopen(copy, "rb") : nullptr;
    if (file == nullptr) {
        if (copy >= 0) ::close(copy);
        return false;
    }
    bool ok = std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        CMD5Calculator calculator(file);
        ok = calculator.Calculate(md5);
    }
    std::fclose(file);
    return ok;
}

// The digest of a file of the run's own (one it received, a conflict's copy set aside): only
// the regular file at the name, a link there not followed and a named pipe not waited on.
bool OwnDigest(const std::string& path, char (&md5)[33]) {
    std::memset(md5, 0, sizeof md5);
    int fd = -1;
    uint64_t size = 0;
    if (CUserFile::OpenAtOwnName(path.c_str(), UINT64_MAX, fd, size) != CUserFile::kOK) return false;
    const bool ok = DigestOf(fd, md5);
    ::close(fd);
    return ok;
}

// Copies the bytes of the open file from its start into out, through a descriptor of its own.
bool CopyFrom(int fd, std::FILE* out) {
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    std::FILE* in = copy >= 0 ? ::fdopen(copy, "rb") : nullptr;
    if (in == nullptr) {
        if (copy >= 0) ::close(copy);
        return false;
    }
    const bool copied = std::fseek(in, 0, SEEK_SET) == 0 && CopyBytes(in, out);
    std::fclose(in);
    return copied;
}

// The text cut to at most bytes, never inside a character of its UTF-8.
std::string CutUtf8(const std::string& text, size_t bytes) {
    if (text.size() <= bytes) return text;
    size_t n = bytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

// A path as a message shows it: at most 300 bytes of it, every control character as "?", so
// that no name breaks the message's lines.
std::string Shown(const std::string& path) {
    std::string shown = CutUtf8(path, 300);
    if (shown.size() < path.size()) shown += "...";
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return shown;
}

// "1 preset", "8 presets", or files where not all of them are presets.
std::string Files(size_t count, bool presets) {
    return std::to_string(count) + (presets ? " preset" : " file") + (count == 1 ? "" : "s");
}

bool IsPreset(const std::string& relativePath) { return relativePath.compare(0, 9, "/Presets/") == 0; }

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "3 files uploaded, 2 downloaded", and the deletions where there were any.
std::string Counts(int up, int down, int deletedInCloud, int deletedHere) {
    std::string text =
        std::to_string(up) + (up == 1 ? " file" : " files") + " uploaded, " + std::to_string(down) + " downloaded";
    if (deletedInCloud > 0) text += ", " + std::to_string(deletedInCloud) + " deleted in the cloud";
    if (deletedHere > 0) text += ", " + std::to_string(deletedHere) + " deleted on this device";
    return text;
}

// A copy of the regular file at from (neither a link there followed nor a named pipe waited on)
// made at to, which must not exist, its bytes on the disk; false with nothing left at to when
// it cannot be made whole.
bool CopyAfresh(const std::string& from, const std::string& to) {
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::FILE* out = ::fdopen(fd, "wb");
    int source = -1;
    uint64_t size = 0;
    if (out != nullptr && CUserFile::OpenAtOwnName(from.c_str(), UINT64_MAX, source, size) != CUserFile::kOK)
        source = -1;
    bool copied = source >= 0 && CopyFrom(source, out) && std::fflush(out) == 0 && ::fsync(fd) == 0;
    if (source >= 0) ::close(source);
    if (out != nullptr)
        copied = std::fclose(out) == 0 && copied;
    else
        ::close(fd);
    if (!copied) ::unlink(to.c_str());
    return copied;
}

// Puts the file at from under the name to, which must not exist: nothing is ever replaced.
bool PlaceUnder(const std::string& from, const std::string& to) {
    if (Exists(to)) return false;
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno != EXDEV) return false;
    // From another file system the bytes are copied beside the name, under one made afresh, and
    // linked to it: whatever came to the name meanwhile stays. Until that name is gone, a
    // clean-up of the folder leaves it; a kill leaves it for the next scan of the folder.
    const COwnFolder::CWriting writing(to);
    if (writing.HeldElsewhere()) return false;
    const std::string part = leftovers::CopyingNameOf(to);
    bool copied = CopyAfresh(from, part) && ::link(part.c_str(), to.c_str()) == 0;
    ::unlink(part.c_str());
    if (copied) ::unlink(from.c_str());
    return copied;
}

// Puts a received file in the place of the regular file at path (or where nothing is), as every
// save replaces a file: anything else that came to the name is left as it is, the reason in
// error. The received file is the run's own, taken only as the regular file at its name, never
// through a link that came there; from another file system its bytes are copied beside the name
// first, from the descriptor it was checked through (fd). placed: the file the move or the copy
// put at the name, which its caller holds the name to. The folder's new entry is left to the
// run's batch of folders; flushed says the received bytes are on the disk already.
bool PutReceivedInPlace(const std::string& received, int fd, const struct stat& checked, const std::string& path,
                        std::string& error, CFolderFlushes& folders, bool flushed, struct stat& placed) {
    struct stat folder {};
    const std::string parent = path.substr(0, path.rfind('/'));
    if (::stat(parent.c_str(), &folder) == 0 && checked.st_dev == folder.st_dev) {
        placed = checked;
        return CFileReplacement::PutInPlace(received, path, CFileReplacement::eNames::OwnToUsers, error, &folders,
                                            flushed);
    }
    CFileReplacement file;
    if (!file.Open(path, CFileReplacement::eOthers::Refuse, error)) return false;
    if (::fstat(::fileno(file.File()), &placed) != 0 || !CopyFrom(fd, file.File())) {
        error = path + ": " + (errno == ENOSPC ? "disk full" : "the file could not be written");
        return false;
    }
    return file.Commit(error, &folders);
}

// Takes the record back to what the last stored listing held of the object, so that the next
// run finds the same difference again; an object that listing did not hold is left out of it.
void ForgetObjectChange(CBucketFile& object) {
    if (const CBucketFile* before = object.GetPreviousState()) {
        object.Update(before->GetSize(), before->GetLastModified(), before->GetMD5Hash());
        object.SetFileStatus(eFileStatusUnchanged);
    } else {
        object.SetFileStatus(eFileStatusDeleteQueued);
    }
}

}  // namespace

CCloudSync::CCloudSync(SEnvironment environment) : m_Env(std::move(environment)), m_Steps(m_Env.cancelled) {}

CCloudSync::~CCloudSync() { CStringHelpers::Wipe(m_strToken.data(), m_strToken.size()); }

std::string CCloudSync::ObjectKey(const char* cloudFolder, const char* relativePath) {
    std::string relative = Replaced(Replaced(relativePath, '\\', '/').c_str(), '#', '$');
    return std::string(cloudFolder ? cloudFolder : "") + relative;
}

std::string CCloudSync::ObjectAddress(const std::string& endpoint, const std::string& key) {
    return endpoint + "/" + CCommonHelpers::PercentEncode(key, "/");
}

std::string CCloudSync::LocalRelativePath(const char* bucketRelativePath) {
    return Replaced(bucketRelativePath, '$', '#');
}

std::string CCloudSync::BucketRelativePath(const char* localRelativePath) {
    return Replaced(Replaced(localRelativePath, '\\', '/').c_str(), '#', '$');
}

bool CCloudSync::IsExcluded(const char* relativePath) {
    if (relativePath == nullptr) return true;
    return EndsWith(relativePath, "iosb") || std::strstr(relativePath, "/OnlineLibrary/") != nullptr ||
           std::strstr(relativePath, "Factory Presets") != nullptr;
}

bool CCloudSync::IsKnownTime(int64_t time, int64_t now) { return time > 0 && time <= now + kMaxFutureSeconds; }

bool CCloudSync::IsDigest(const char* etag) {
    if (etag == nullptr || std::strlen(etag) != 32) return false;
    for (const char* p = etag; *p; ++p)
        if (!std::isxdigit(static_cast<unsigned char>(*p))) return false;
    return true;
}

bool CCloudSync::Differs(const CBucketFile& object, const char* md5, int64_t size, int64_t time, bool localChanged) {
    if (IsDigest(object.GetMD5Hash())) return strcasecmp(object.GetMD5Hash(), md5 ? md5 : "") != 0;
    if (localChanged || object.GetSize() != size) return true;
    switch (object.GetFileStatus()) {
        case eFileStatusUnchanged: return false;
        case eFileStatusNew: return object.GetLastModified() > time;
        default: return true;
    }
}

bool CCloudSync::IsSkipped(const char* relativePath) const {
    // The library's own presets are never the mirror's to replace or remove.
    if (m_Env.mirror) return relativePath == nullptr || std::strstr(relativePath, "Factory Presets") != nullptr;
    if (IsExcluded(relativePath)) return true;
    if (std::strcmp(relativePath, kFavouritesFile) == 0) return !m_Env.includeFavourites;
    if (std::strcmp(relativePath, kMidiProgramsFile) == 0) return !m_Env.includeMidiPrograms;
    return false;
}

bool CCloudSync::IsInScannedSet(const char* relativePath) const {
    // A file the scan cannot see would read as deleted on the device at the next run, and its
    // object would then be deleted from the cloud.
    return IsInSyncedSet(relativePath) && TooLongForDevice(relativePath).empty();
}

bool CCloudSync::IsInSyncedSet(const char* relativePath) const {
    if (IsSkipped(relativePath) || std::strstr(relativePath, ".DS_Store") != nullptr) return false;
    if (std::strcmp(relativePath, kFavouritesFile) == 0 || std::strcmp(relativePath, kMidiProgramsFile) == 0)
        return true;
    for (const SSyncedFolder& folder : kSyncedFolders) {
        const std::string start = std::string("/") + folder.name + "/";
        if (std::strncmp(relativePath, start.c_str(), start.size()) != 0) continue;
        const char* inside = relativePath + start.size();
        const char* name = std::strrchr(inside, '/');
        name = name ? name + 1 : inside;
        if (*name == 0) return false;
        int depth = 0;
        for (const char* p = inside; *p; ++p) depth += *p == '/';
        if (depth > CLocalFileList::kMaxFolderDepth) return false;
        if (m_Env.mirror || std::strcmp(folder.extension, "*") == 0) return true;
        const char* dot = std::strrchr(name, '.');
        if (dot == nullptr) return false;
        std::string extension = dot + 1;
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return extension == folder.extension;
    }
    return false;
}

std::string CCloudSync::TooLongForDevice(const std::string& relativePath) const {
    const size_t length = m_Env.documentsRoot.size() + relativePath.size();
    if (length > CLocalFile::kMaxPathLength)
        return "the path is too long for this device (" + std::to_string(length) + " bytes, at most " +
               std::to_string(CLocalFile::kMaxPathLength) + ")";
    for (size_t start = 0; start < relativePath.size();) {
        const size_t slash = relativePath.find('/', start);
        const size_t end = slash == std::string::npos ? relativePath.size() : slash;
        if (end - start > kMaxNameBytes)
            return "a name in the path is too long for this device (" + std::to_string(end - start) +
                   " bytes, at most " + std::to_string(kMaxNameBytes) + ")";
        start = end + 1;
    }
    return std::string();
}

std::string CCloudSync::TooLongForCloud(const std::string& relativePath) const {
    const size_t length = ObjectKey(m_strCloudFolder.c_str(), relativePath.c_str()).size();
    if (length <= static_cast<size_t>(CCloudKey::kMaxKeyLength)) return std::string();
    return "the name is too long for the cloud (" + std::to_string(length) + " bytes with the cloud folder, at most " +
           std::to_string(CCloudKey::kMaxKeyLength) + ")";
}

void CCloudSync::LeaveOut(const std::string& relativePath, const std::string& why) {
    if (!m_strLeftOver.empty()) m_strLeftOver += "\n";
    m_strLeftOver += relativePath + ": " + why;
}

bool CCloudSync::IsOwnUpload(const std::string& relativePath, const char* md5) const {
    const auto found = m_OwnUploads.find(relativePath);
    return md5 != nullptr && IsDigest(md5) && found != m_OwnUploads.end() && found->second.count(Lower(md5)) > 0;
}

bool CCloudSync::HoldsOwnUpload(const CBucketFile& object, const std::string& relativePath) const {
    if (m_OwnUploads.count(relativePath) == 0) return false;
    if (IsDigest(object.GetMD5Hash())) return IsOwnUpload(relativePath, object.GetMD5Hash());
    char md5[33] = {};
    return FetchDigest(object, md5) && IsOwnUpload(relativePath, md5);
}

bool CCloudSync::IsConfirmedUpload(const std::string& relativePath, const char* md5) const {
    if (md5 == nullptr || !IsDigest(md5) || m_ConfirmedUploads.empty()) return false;
    const std::string address =
        ObjectAddress(m_Env.webService->GetBucketEndpoint(), ObjectKey(m_strCloudFolder.c_str(), relativePath.c_str()));
    const auto found = m_ConfirmedUploads.find(address);
    return found != m_ConfirmedUploads.end() && found->second.count(Lower(md5)) > 0;
}

void CCloudSync::ConfirmUpload(const SJob& job) {
    if (job.type != eTransferTypeUpload || !IsDigest(job.md5.c_str()) || job.address.find('\n') != std::string::npos)
        return;
    AppendJournalLine(job.journal, "=" + Lower(job.md5) + " " + job.address + "\n");
}

void CCloudSync::KeepDeletionPending(CLocalFile* file, CBucketFile* object, const std::string& relativePath) {
    // A file new since the stored state goes out of it, so that it is found new again.
    if (file != nullptr) file->RevertToPreviousState();
    if (object != nullptr) ForgetObjectChange(*object);
    m_PendingDeletions.insert(relativePath);
}

void CCloudSync::ReadUploadJournal() {
    m_OwnUploads.clear();
    m_ConfirmedUploads.clear();
    m_JournalLines.clear();
    const std::string main = m_Env.stateFolder + "/" + kUploadJournalFile;
    const std::string other = m_Env.stateFolder + "/" + kOtherUploadJournalFile;
    std::string mainTold, otherTold;
    const bool mainWritable = ReadJournalFile(main, mainTold);
    const bool otherWritable = ReadJournalFile(other, otherTold);
    m_strJournal = mainWritable ? main : otherWritable ? other : std::string();
    if (!mainWritable && otherWritable)
        mainTold += std::string("; this device's uploads are written down in ") + kOtherUploadJournalFile + " instead";
    if (m_strJournal.empty())
        otherTold +=
            "; no journal of uploads is kept: what a run ended early sends is not known for this device's "
            "own, and a difference from it is kept as a conflict";
    if (!mainTold.empty()) LeaveOut(main, mainTold);
    if (!otherTold.empty()) LeaveOut(other, otherTold);
}

bool CCloudSync::ReadJournalFile(const std::string& path, std::string& told) {
    told.clear();
    struct stat info {};
    // None yet: the run begins it.
    if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) return true;
    // A device (a link to /dev/full, say) would be read without end, a pipe would hold the run:
    // only a regular file within the bound is read.
    int fd = -1;
    uint64_t size = 0;
    // A link is not followed: what it leads to is no journal of the run's.
    const CUserFile::EResult opened = CUserFile::OpenAtOwnName(path.c_str(), kMaxUploadJournalBytes, fd, size);
    std::string error = CUserFile::Describe(opened, path.c_str(), kMaxUploadJournalBytes);
    if (opened == CUserFile::kNotRegular && ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
        error = path + ": " + KindOf(path, info.st_mode) + ", which the run neither reads nor writes through";
    if (opened == CUserFile::kOK) {
        std::string bytes(static_cast<size_t>(size), '\0');
        const bool linked = ::fstat(fd, &info) == 0 && info.st_nlink > 1;
        const bool read = CUserFile::ReadAt(fd, 0, bytes.data(), bytes.size(), path.c_str(), error);
        ::close(fd);
        if (read) {
            for (size_t start = 0; start < bytes.size();) {
                const size_t end = std::min(bytes.find('\n', start), bytes.size());
                const std::string line = bytes.substr(start, end - start);
                start = end + 1;
                // "=digest address": the bucket took that upload.
                if (line.size() >= 35 && line[0] == '=' && line[33] == ' ' && IsDigest(line.substr(1, 32).c_str())) {
                    m_ConfirmedUploads[line.substr(34)].insert(Lower(line.substr(1, 32)));
                    m_JournalLines.emplace_back(line.substr(34), line);
                    continue;
                }
                if (line.size() < 34 || line[32] != ' ' || !IsDigest(line.substr(0, 32).c_str())) continue;
                m_OwnUploads[line.substr(33)].insert(Lower(line.substr(0, 32)));
                m_JournalLines.emplace_back(line.substr(33), line);
            }
            // A journal with another name too (a hard link: to the user's file, or from a copy of
            // the folder made by links) is copied into a file of the run's own that takes its
            // name, so that the lines the run adds reach neither the other name nor what it holds.
            if (!linked || CFileReplacement::ReplaceOwn(path, bytes.data(), bytes.size(), error)) return true;
            told = "it has another name too (a hard link), and no file of the run's own could take its place (" +
                   error + "); left as it is";
            return false;
        }
    }
    // The refusal names the path first; the report names it once.
    told = error.substr(std::min(error.size(), path.size() + 2));
    // A link at the journal's name is no journal: it is taken away as a name (what it leads to is
    // neither read nor written) and the journal begun anew in its place.
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && syncstate::RemoveOwn(path)) {
        told +=
            "; taken away (what it leads to is left as it is) and the journal begun anew: an upload written "
            "down before the link came is not known for this device's own, and a difference from it is kept "
            "as a conflict";
        return true;
    }
    // A folder or a file of the journal's own is the run's to move out of the way, unread and
    // whole; a device or a pipe is the user's and stays.
    if (::lstat(path.c_str(), &info) == 0 && (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))) {
        for (int n = 1; n < 100; ++n) {
            const std::string aside = path + ".unread" + (n == 1 ? std::string() : "." + std::to_string(n));
            struct stat taken {};
            if (::lstat(aside.c_str(), &taken) == 0) continue;
            if (std::rename(path.c_str(), aside.c_str()) != 0) break;
            told += "; set aside unread as " + aside.substr(aside.rfind('/') + 1) +
                    " and begun anew: what it held of this device's uploads is not known for its own, and a "
                    "difference from them is kept as a conflict";
            return true;
        }
    }
    told += "; left as it is and not read";
    return false;
}

void CCloudSync::ScanDevice() {
    m_pLocal = std::make_unique<CLocalFileList>(m_Env.documentsRoot.c_str());
    for (const SSyncedFolder& folder : kSyncedFolders)
        m_pLocal->AddFilesUnderDirectory((m_Env.documentsRoot + "/" + folder.name).c_str(), true,
                                         m_Env.mirror ? "*" : folder.extension, &m_Steps);
    if (m_Env.mirror) return;
    // Each only as a regular file: a link there is told, as the folders' links are.
    for (const auto& [included, name] : {std::pair{m_Env.includeFavourites, kFavouritesFile},
                                         std::pair{m_Env.includeMidiPrograms, kMidiProgramsFile}}) {
        const std::string path = m_Env.documentsRoot + name;
        if (!included) continue;
        struct stat info {};
        if (IsPlainFile(path))
            m_pLocal->AddFile(path.c_str());
        else if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
            m_SingleLinks.push_back(name);
    }
}

void CCloudSync::TellLinksNotFollowed() {
    std::vector<std::string> links = m_SingleLinks;
    for (const std::string& path : m_pLocal->LinksNotFollowed())
        links.push_back(path.substr(std::min(path.size(), m_Env.documentsRoot.size())));
    // By name, whatever order the scan met them in.
    std::sort(links.begin(), links.end());
    for (const std::string& link : links) {
        LeaveOut(link, KindOf(m_Env.documentsRoot + link, S_IFLNK) +
                           ", which the run does not follow: what it leads to is not synchronised under this name");
        m_ToldLinks.insert(link);
    }
}

bool CCloudSync::Obstructed(const std::string& relativePath, const char* consequence) {
    const std::string why = InTheWay(m_Env.documentsRoot, relativePath);
    if (why.empty()) return false;
    // A link the scan told of is told once.
    if (m_ToldLinks.count(relativePath) == 0) LeaveOut(relativePath, why + consequence);
    return true;
}

void CCloudSync::TellRefusedKeys() {
    // A listing could hold any number: the first few are told, and how many more.
    constexpr size_t kMostTold = 20;
    const std::vector<std::string>& keys = m_pRemote->RefusedKeys();
    for (size_t i = 0; i < keys.size() && i < kMostTold; ++i) {
        // Below the listing's prefix, which each of them begins with; shown printable and short.
        const std::string relative = keys[i].substr(std::min(keys[i].size(), std::strlen(m_pRemote->GetPrefix())));
        LeaveOut(Shown(relative),
                 keys[i].size() > static_cast<size_t>(CCloudKey::kMaxKeyLength)
                     ? "the name is longer than the cloud takes, and is not downloaded"
                     : "the name has a part no file name can be (empty, \".\", \"..\", a control character "
                       "or \"\\\"), and is not downloaded");
    }
    if (keys.size() > kMostTold) LeaveOut("...", std::to_string(keys.size() - kMostTold) + " more such names");
}

void CCloudSync::TellFoldersTooDeep() {
    for (const std::string& folder : m_pLocal->FoldersTooDeep())
        LeaveOut(folder.substr(std::min(folder.size(), m_Env.documentsRoot.size())),
                 "its files lie more than " + std::to_string(CLocalFileList::kMaxFolderDepth) +
                     " folders deep and are not synchronised");
}

bool CCloudSync::LoadPreviousLocalState(std::string& unread) {
    m_pPreviousLocal = std::make_unique<CLocalFileList>(m_Env.documentsRoot.c_str());
    const std::string path = m_Env.stateFolder + "/" + StateFileName(false, false);
    // A state of another root (or one that does not read) describes other files: comparing
    // with it would take all of them for deleted.
    if (!m_pPreviousLocal->LoadFilesList(path.c_str(), &unread, &m_Steps) ||
        std::strcmp(m_pPreviousLocal->GetRootPath(), m_Env.documentsRoot.c_str()) != 0) {
        m_pPreviousLocal = std::make_unique<CLocalFileList>(m_Env.documentsRoot.c_str());
        return false;
    }
    return true;
}

void CCloudSync::ForgetUnreadState(const std::string& localUnread) {
    const std::string cloudUnread = m_pPreviousRemote->Unread();
    if (localUnread.empty() && cloudUnread.empty()) return;
    // Half a state compares as the other half's side deleted, or as unchanged what changed: the
    // run compares as a first sync does, which deletes nothing and keeps both versions of a
    // file the two sides hold differently; the journal then decides no deletion either.
    m_pPreviousLocal = std::make_unique<CLocalFileList>(m_Env.documentsRoot.c_str());
    m_pPreviousRemote = std::make_unique<CListBucketResult>();
    m_bStateUnread = true;
    for (const auto& [name, why] :
         {std::pair{StateFileName(false, false), localUnread}, std::pair{StateFileName(true, false), cloudUnread}}) {
        if (why.empty()) continue;
        std::string line = std::string("The sync state in ") + name + " could not be read (" + why + ")";
        struct stat info {};
        const bool there = ::lstat((m_Env.stateFolder + "/" + name).c_str(), &info) == 0;
        if (there && S_ISLNK(info.st_mode)) {
            // A link is no state of the sync's: it is replaced as a name, never followed.
            line += "; the state this run stores takes that name, and what the link leads to is left as it is";
        } else if (there && S_ISREG(info.st_mode)) {
            // A file at the sync's own name (damaged, or of gigabytes) is the sync's to replace.
            line += "; the state this run stores takes its place";
        } else if (there) {
            line += "; it is left as it is, and no state is stored under that name";
            m_OddStateFiles.insert(name);
        }
        if (!m_strLeftOver.empty()) m_strLeftOver += "\n";
        m_strLeftOver += line +
                         ": this run compared the files as on a first sync, deleting nothing and keeping both "
                         "versions where this device and the cloud differ";
    }
}

void CCloudSync::TellOddPreviousListing() {
    // Never read; a link there is taken away by the turn-over as a name, but a pipe or a folder
    // there is not turned over, replaced or removed.
    const std::string name = StateFileName(true, true);
    const std::string path = m_Env.stateFolder + "/" + name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) return;
    if (!m_strLeftOver.empty()) m_strLeftOver += "\n";
    m_strLeftOver += name + " is " + KindOf(path, info.st_mode) +
                     ", where the sync keeps the listing before the last: it is left as it is, and that listing is "
                     "not kept";
}

namespace {

// Between a staged file's kind and its token.
constexpr char kStagingMark[] = ".";

// The files the sync keeps in its state folder.
constexpr const char* kOwnFiles[] = {CCloudSync::kCloudListFile,       CCloudSync::kPreviousCloudListFile,
                                     CCloudSync::kLocalListFile,       CCloudSync::kPublicLocalListFile,
                                     CCloudSync::kPublicCloudListFile, CCloudSync::kPreviousPublicCloudListFile,
                                     CCloudSync::kUploadJournalFile,   CCloudSync::kOtherUploadJournalFile};

// The names StagingPath gives what the run receives ("3.TOKEN.part", "conflict-5.TOKEN.copy"), and
// the download's own temporary file beside each: names the run made, each with its token.
bool IsStagingName(const std::string& name) {
    return ownnames::Carries(name, kStagingMark, ".part") || ownnames::Carries(name, kStagingMark, ".copy") ||
           CFileReplacement::IsTemporaryName(name);
}

}  // namespace

std::string CCloudSync::StagingPath(const std::string& name) const {
    // A name of the run's own, made afresh: no file of the user's or of another run has it. Its
    // ending stays the kind's (".part", ".copy"), as the progress line knows a staged download by.
    const std::string first = m_Env.stateFolder + kIncomingFolder + "/" + name;
    const size_t dot = first.rfind('.');
    std::string path;
    for (int attempt = 0; attempt < 8; ++attempt) {
        path = ownnames::Beside(first.substr(0, dot), kStagingMark, first.c_str() + dot);
        if (!Exists(path)) break;
    }
    return path;
}

CCloudSync::SJob CCloudSync::DownloadJob(const CBucketFile& object, const std::string& path,
                                         const std::string& endpoint) const {
    SJob job;
    job.type = eTransferTypeDownload;
    job.localPath = path;
    job.address = ObjectAddress(endpoint, object.GetPath());
    job.downloadPath = StagingPath(std::to_string(m_Jobs.size()) + ".part");
    job.md5 = object.GetMD5Hash();
    job.expectedSize = object.GetSize();
    return job;
}

bool CCloudSync::Queue(SJob job) {
    // An upload is written down before it can start: a run ended before it stores its state
    // leaves the object for the next run to know by its digest.
    if (job.type == eTransferTypeUpload && IsDigest(job.md5.c_str()) &&
        job.localPath.compare(0, m_Env.documentsRoot.size(), m_Env.documentsRoot) == 0 &&
        job.localPath.find('\n') == std::string::npos) {
        AppendJournalLine(m_strJournal, Lower(job.md5) + " " + job.localPath.substr(m_Env.documentsRoot.size()) + "\n");
        job.journal = m_strJournal;
    }
    m_Jobs.push_back(std::move(job));
    for (;;) {
        if (m_Env.cancelled && m_Env.cancelled()) break;
        if (m_Env.queue && m_Env.queue(m_Jobs.back(), m_pToken)) {
            m_Unreported[{m_Jobs.back().type, m_Jobs.back().localPath}].push_back(m_Jobs.size() - 1);
            return true;
        }
        // A full queue is no failure: the worker makes room as it goes.
        if (!m_Env.waitForRoom || !m_Env.waitForRoom()) break;
    }
    m_Jobs.pop_back();
    StopEarly();
    return false;
}

bool CCloudSync::Going() {
    if (m_Steps.Step()) return true;
    StopEarly();
    return false;
}

void CCloudSync::StopEarly() {
    if (m_bStoppedEarly) return;
    m_bStoppedEarly = true;
    if (!m_strLeftOver.empty()) m_strLeftOver += "\n";
    m_strLeftOver += kEndedEarly;
}

bool CCloudSync::QueueUpload(CLocalFile& record, const std::string& endpoint) {
    SJob job;
    job.type = eTransferTypeUpload;
    job.localPath = record.GetPath();
    job.address = ObjectAddress(endpoint, ObjectKey(m_strCloudFolder.c_str(), record.GetRelativePath()));
    job.size = record.GetFileSize();
    job.md5 = record.GetMD5Hash();
    if (!Queue(std::move(job))) return false;
    record.SetFileStatus(eFileStatusUploadQueued);
    return true;
}

const char* CCloudSync::StateFileName(bool cloudList, bool previous) const {
    if (!cloudList) return m_Env.mirror ? kPublicLocalListFile : kLocalListFile;
    if (m_Env.mirror) return previous ? kPreviousPublicCloudListFile : kPublicCloudListFile;
    return previous ? kPreviousCloudListFile : kCloudListFile;
}

std::string CCloudSync::Run() {
    const std::string problem = TakeSnapshots();
    if (!problem.empty()) return problem;
    if (m_Env.mirror)
        MirrorPasses();
    else
        SyncPasses();
    // The app went while the run decided (a question it had open answered No for the user):
    // what it decided then is no state to store.
    if (!m_bStoppedEarly && m_Env.cancelled && m_Env.cancelled()) m_bStoppedEarly = true;
    // The summary of the transfers, or of what the run changed or failed to place on the
    // device, follows.
    if (!m_Jobs.empty() || ChangedDevice() || m_nNotPlaced > 0) return std::string();
    // Ended before it had gone through every file, and nothing done: no "no changes" to tell.
    if (m_bStoppedEarly && m_strLeftOver.find(kEndedEarly) != std::string::npos) return kEndedEarly;
    // Nothing was done, but what was left for the next run is told, and why.
    return m_strLeftOver.empty() ? kNoChanges : std::string(kNoChanges) + "\n\n" + m_strLeftOver;
}

std::string CCloudSync::NoTokenMessage(bool noAccount, const std::string& why) {
    const std::string headline = noAccount ? kNoAccount : kTokenError;
    return why.empty() ? headline : headline + "\n\n" + why;
}

std::string CCloudSync::TakeSnapshots() {
    if (m_Env.webService == nullptr || m_Env.userManager == nullptr) return kTokenError;
    std::error_code error;
    std::filesystem::create_directories(m_Env.stateFolder, error);
    if (const std::string blocked = RemoveLeftovers(); !blocked.empty()) return blocked;
    m_strCloudFolder = m_Env.mirror ? kOnlineLibraryPrefix : m_Env.userManager->GetCloudPath();
    // Without the user's folder (no account is set) the listing would be the whole bucket's.
    if (m_strCloudFolder.empty()) return kNoAccount;
    // Whether the server answers is decided afresh each run: a transfer that failed earlier
    // says nothing of now.
    if (m_Env.webService->PingServer(kPingSeconds) != CWebService::kResultSuccess) return kServerError;
    bool noAccount = false;
    std::string refused;
    m_pToken = m_Env.userManager->GetCloudAccessToken(m_Env.webService, m_strToken, &noAccount, &refused)
                   ? m_strToken.c_str()
                   : nullptr;
    if (m_pToken == nullptr) return NoTokenMessage(noAccount, refused);

    // The listing is taken in beside the state files; they turn over only once it is whole.
    const std::string current = m_Env.stateFolder + "/" + StateFileName(true, false);
    const std::string fresh = current + ".new";
    if (!TakeListing(fresh)) {
        RemovePath(fresh);
        // Ended between two of its pages.
        if (m_bStoppedEarly) return kEndedEarly;
        if (m_pToken == nullptr) return NoTokenMessage(false, m_strSessionRefused);
        // What the bucket said, where it said something a person can act on; or why this
        // device could not store what it sent, which is no fault of the cloud's.
        const std::string cause = m_Env.webService->GetLastFailureCause();
        const char* headline = m_Env.webService->ListingNotStored() ? kListingNotStored : kListingError;
        return cause.empty() ? headline : std::string(headline) + "\n\n" + cause;
    }
    m_pRemote = std::make_unique<CListBucketResult>(fresh.c_str(), m_strCloudFolder.c_str(), &m_Steps);
    // Ended while it read the listing: nothing is compared, and no state is stored.
    if (m_Steps.Stopped()) {
        RemovePath(fresh);
        m_pRemote.reset();
        StopEarly();
        return kEndedEarly;
    }
    if (!m_pRemote->IsComplete()) {
        m_pRemote.reset();
        RemovePath(fresh);
        return kListingError;
    }
    RemovePath(fresh);
    // The state both sides had after the last run that stored one: the listing it left beside
    // the device's snapshot. A run that stored nothing (it found nothing to do, or it was ended
    // before its transfers were taken in) changed neither, so its differences are found again.
    // A listing of another folder (or none) counts as empty: every object is new.
    m_pPreviousRemote = std::make_unique<CListBucketResult>(current.c_str(), m_strCloudFolder.c_str(), &m_Steps);
    if (!m_Steps.Stopped()) ScanDevice();
    std::string localUnread;
    if (!m_Steps.Stopped()) LoadPreviousLocalState(localUnread);
    // A snapshot read in part would take what it lacks for deleted: the run goes no further.
    if (m_Steps.Stopped()) {
        StopEarly();
        return kEndedEarly;
    }
    ForgetUnreadState(localUnread);
    TellOddPreviousListing();
    if (!m_Env.mirror) {
        TellRefusedKeys();
        TellFoldersTooDeep();
        TellLinksNotFollowed();
        ReadUploadJournal();
    }
    if (!m_pLocal->CompareWithPreviousState(*m_pPreviousLocal, &m_Steps) ||
        !m_pRemote->CompareWithPreviousState(*m_pPreviousRemote, &m_Steps)) {
        StopEarly();
        return kEndedEarly;
    }
    return std::string();
}

std::string CCloudSync::RemoveLeftovers() {
    // What stands at the sync's folder, and at the folders the run receives and sets conflicts
    // aside in, is known before anything is removed: a link there (to a folder of the user's) or
    // anything else that is no folder is the user's, and nothing is removed through it.
    const auto blocked = [](const std::string& path, const std::string& kind) {
        return path + " is " + kind +
               ", where the sync keeps files of its own: it is left as it is, and no run can go on until it is "
               "moved away";
    };
    COwnFolder state(m_Env.stateFolder);
    if (!state.IsOwn() && !state.IsMissing()) return blocked(state.Path(), state.Kind());
    // Made now where it is missing, so that the run holds it from its start to its end (the
    // folders' names without their slash).
    state.MakeFolder(kIncomingFolder + 1);
    m_pIncoming = std::make_unique<COwnFolder>(state, kIncomingFolder + 1);
    if (!m_pIncoming->IsOwn() && !m_pIncoming->IsMissing()) return blocked(m_pIncoming->Path(), m_pIncoming->Kind());
    COwnFolder conflicts(state, kConflictsFolder + 1);
    if (!conflicts.IsOwn() && !conflicts.IsMissing()) return blocked(conflicts.Path(), conflicts.Kind());
    const std::string fresh = m_Env.stateFolder + "/" + StateFileName(true, false) + ".new";
    // A link at the listing's name goes as well, as a name.
    syncstate::RemoveOwn(fresh);
    // The run takes the listing in at that name: anything else there the run may not remove
    // would have it written through it, or hold the run.
    if (struct stat info{}; ::lstat(fresh.c_str(), &info) == 0) return blocked(fresh, KindOf(fresh, info.st_mode));
    // Whatever a run receives and has not placed is a killed run's: its files by the names the
    // run gives them, never another name, a link, a pipe or a folder that came there. A run of
    // another process on the same folders holds it (HoldShared), and then nothing is removed.
    m_pIncoming->RemoveFiles(IsStagingName);
    // Another process that holds it past a short wait (stopped inside its clean-up) would take
    // what the run receives there: the run waits no longer and goes no further this time.
    if (m_pIncoming->IsOwn() && !m_pIncoming->HoldShared())
        return m_pIncoming->Path() + ": " + COwnFolder::CWriting::kHeldElsewhere +
               "; the sync goes no further, and the next run tries again";
    // A copy set aside from another file system, or a write over one, killed before its end
    // leaves its file of that form beside the copy's name, at any depth the copies take.
    conflicts.RemoveFiles(leftovers::IsWriteLeftover, CLocalFileList::kMaxFolderDepth + 1);
    // A state list or the journal whose write was killed before its rename, and a listing taken
    // in whose download was, leave their files beside them.
    const std::string listing = fresh.substr(fresh.rfind('/') + 1);
    state.RemoveFiles([&listing](const std::string& name) {
        return CFileReplacement::IsTemporaryNameOf(name, listing) ||
               std::any_of(std::begin(kOwnFiles), std::end(kOwnFiles),
                           [&name](const char* own) { return CFileReplacement::IsTemporaryNameOf(name, own); });
    });
    return std::string();
}

bool CCloudSync::TakeListing(const std::string& destination) {
    CWebService* service = m_Env.webService;
    // Asked before each page: a listing of many pages is a long step too.
    const std::function<bool()> cancelled = [this] {
        if (!m_Env.cancelled || !m_Env.cancelled()) return false;
        StopEarly();
        return true;
    };
    if (service->GetGoogleCloudBucketList(m_pToken, m_strCloudFolder.c_str(), destination.c_str(), cancelled) ==
        CWebService::kResultSuccess)
        return true;
    if (service->GetLastHttpStatus() != 401) return false;
    // A revoked token is dropped, and a new one is asked for once.
    std::string fresh;
    m_pToken = nullptr;
    if (m_Env.userManager->RenewCloudAccessToken(service, m_strToken.c_str(), true, fresh, &m_strSessionRefused)) {
        m_strToken = fresh;
        m_pToken = m_strToken.c_str();
    }
    CStringHelpers::Wipe(fresh.data(), fresh.size());
    if (m_pToken == nullptr) return false;
    if (service->GetGoogleCloudBucketList(m_pToken, m_strCloudFolder.c_str(), destination.c_str(), cancelled) ==
        CWebService::kResultSuccess)
        return true;
    // The new token refused as well is not kept either: the next run asks for another.
    if (service->GetLastHttpStatus() == 401)
        m_Env.userManager->RenewCloudAccessToken(service, m_strToken.c_str(), false, fresh);
    return false;
}

bool CCloudSync::SyncPasses() {
    const std::string endpoint = m_Env.webService->GetBucketEndpoint();
    const auto addressOf = [&](const char* localRelative) {
        return ObjectAddress(endpoint, ObjectKey(m_strCloudFolder.c_str(), localRelative));
    };

    // Pass 1: objects deleted in the cloud, after one question that names them. A file changed on
    // the device since stays and goes up again.
    if (!DeleteRemovedCopies(kAskDeleteLocal)) return false;

    // Pass 2: the device's records in list order. Each side is compared with the state both had
    // after the last run: what changed on one side only goes to the other, whatever the clocks
    // say; what changed on both is a conflict, and neither version is dropped.
    for (int i = 0; i < m_pLocal->GetNumberOfFiles(); ++i) {
        if (!Going()) return false;
        CLocalFile* file = m_pLocal->GetFile(i);
        const eFileStatus status = file->GetFileStatus();
        // A conflict's copy joins the list already queued.
        if (status == eFileStatusDeleteQueued || status == eFileStatusUploadQueued ||
            IsSkipped(file->GetRelativePath()))
            continue;
        // A name the bucket would refuse never goes up: it is told each run until it is shorter.
        if (status != eFileStatusDeleted) {
            if (const std::string why = TooLongForCloud(file->GetRelativePath()); !why.empty()) {
                LeaveOut(file->GetRelativePath(), why);
                continue;
            }
        }
        CBucketFile* listed = m_pRemote->GetFile(BucketRelativePath(file->GetRelativePath()).c_str());
        if (listed != nullptr) listed->SetLocalFile(file);
        // An object deleted in the cloud is no longer there to compare with.
        CBucketFile* object = listed != nullptr && IsGone(listed->GetFileStatus()) ? nullptr : listed;
        const bool localChanged = IsChangedOrNew(status);
        const bool remoteChanged = object != nullptr && IsChangedOrNew(object->GetFileStatus());
        SJob job;
        job.localPath = file->GetPath();
        job.address = addressOf(file->GetRelativePath());
        eFileStatus mark = status;
        if (status == eFileStatusDeleted) {
            if (object == nullptr) continue;
            // Gone from the scan but not from the device: its name now passes a link or holds
            // something the run leaves alone (a folder, a link). Nothing was deleted, and
            // nothing is deleted in the cloud or downloaded onto it.
            if (Obstructed(file->GetRelativePath(), kNotDeleted)) continue;
            // Changed in the cloud since the last run left it, the object comes back rather
            // than going; unless what changed it is this device's own upload, which a run ended
            // before it stored its state sent before the file was deleted here.
            const CLocalFile* before = file->GetPreviousState();
            if ((before == nullptr || remoteChanged ||
                 Differs(*object, before->GetMD5Hash(), before->GetFileSize(), before->GetLastModificationTime(),
                         false)) &&
                !HoldsOwnUpload(*object, file->GetRelativePath())) {
                job = DownloadJob(*object, file->GetPath(), endpoint);
                mark = eFileStatusDownloadQueued;
            } else {
                // Asked about with every other deletion in the cloud once pass 3 is done.
                job.type = eTransferTypeDeleteRemote;
                m_RemoteDeletions.push_back({std::move(job), file, object, file->GetRelativePath()});
                continue;
            }
        } else if (object == nullptr) {
            if (!localChanged) continue;
            job.type = eTransferTypeUpload;
            job.size = file->GetFileSize();
            job.md5 = file->GetMD5Hash();
            mark = eFileStatusUploadQueued;
        } else if (!Differs(*object, file->GetMD5Hash(), file->GetFileSize(), file->GetLastModificationTime(),
                            localChanged)) {
            continue;
        } else if (localChanged && (!remoteChanged || IsOwnUpload(file->GetRelativePath(), object->GetMD5Hash()))) {
            // Changed in the cloud only by this device's own upload, which a run ended before
            // it stored its state sent: the file goes up again, no conflict.
            job.type = eTransferTypeUpload;
            job.size = file->GetFileSize();
            job.md5 = file->GetMD5Hash();
            mark = eFileStatusUploadQueued;
        } else if (remoteChanged && !localChanged) {
            job = DownloadJob(*object, file->GetPath(), endpoint);
            mark = eFileStatusDownloadQueued;
        } else {
            // Both changed, or a difference no stored state accounts for.
            if (ResolveConflict(*file, *object, endpoint) < 0) return false;
            continue;
        }
        if (!Queue(std::move(job))) return false;
        file->SetFileStatus(mark);
    }

    // Pass 3: objects with no record on the device.
    if (!DownloadNewObjects(endpoint)) return false;

    // The deletions in the cloud, once all of them are known.
    return DecideDeletions(m_RemoteDeletions, kAskDeleteRemote, false);
}

bool CCloudSync::MirrorPasses() {
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    const std::string endpoint = m_Env.webService->GetBucketEndpoint();

    // Pass 1: objects removed from the library, without a question. A copy changed on the device
    // since is the user's now and stays.
    if (!DeleteRemovedCopies(nullptr)) return false;

    // Pass 2: the device's copies, replaced only by a different and later library object.
    for (int i = 0; i < m_pLocal->GetNumberOfFiles(); ++i) {
        if (!Going()) return false;
        CLocalFile* file = m_pLocal->GetFile(i);
        if (IsSkipped(file->GetRelativePath())) continue;
        CBucketFile* object = m_pRemote->GetFile(BucketRelativePath(file->GetRelativePath()).c_str());
        if (object == nullptr) continue;
        object->SetLocalFile(file);
        const eFileStatus status = file->GetFileStatus();
        if (IsGone(object->GetFileStatus())) continue;
        if (status == eFileStatusDeleted) {
            // The library's copy is gone from the device (moved away, say): it comes again,
            // unless its name is taken by what the run leaves alone.
            if (Obstructed(file->GetRelativePath(), kLeftAsItIs)) continue;
            if (!Queue(DownloadJob(*object, file->GetPath(), endpoint))) return false;
            file->SetFileStatus(eFileStatusDownloadQueued);
            continue;
        }
        if (status != eFileStatusUnchanged && !IsChangedOrNew(status)) continue;
        if (!Differs(*object, file->GetMD5Hash(), file->GetFileSize(), file->GetLastModificationTime(), false))
            continue;
        // What changed decides where only one side did: a copy left as the last mirror made it
        // takes the library's new version whatever the clocks say, and a copy the user changed
        // is not replaced by a library object that did not change. Where both changed, a copy
        // as new as the library's, or a time that cannot be believed, is kept.
        const bool localChanged = IsChangedOrNew(status);
        const bool remoteChanged = IsChangedOrNew(object->GetFileStatus());
        if (localChanged && !remoteChanged) continue;
        const int64_t local = file->GetLastModificationTime(), remote = object->GetLastModified();
        if ((localChanged || !remoteChanged) &&
            (!IsKnownTime(remote, now) || !IsKnownTime(local, now) || local >= remote))
            continue;
        if (!Queue(DownloadJob(*object, file->GetPath(), endpoint))) return false;
        file->SetFileStatus(eFileStatusDownloadQueued);
    }

    // Pass 3: library objects with no copy yet.
    return DownloadNewObjects(endpoint);
}

bool CCloudSync::DeleteRemovedCopies(const char* question) {
    std::vector<SDeletion> deletions;
    const auto found = [&deletions](CLocalFile* file, CBucketFile* object) {
        SDeletion deletion;
        deletion.job.type = eTransferTypeDeleteLocal;
        deletion.job.localPath = file->GetPath();
        deletion.file = file;
        deletion.object = object;
        deletion.relativePath = file->GetRelativePath();
        deletions.push_back(std::move(deletion));
        // Marked for the passes after this one, which leave it to the answer.
        file->SetFileStatus(eFileStatusDeleteQueued);
    };
    for (int i = 0; i < m_pRemote->GetNumberOfFiles(); ++i) {
        if (!Going()) return false;
        CBucketFile* object = m_pRemote->GetFile(i);
        if (object->GetFileStatus() != eFileStatusDeleted || IsSkipped(object->GetRelativePath())) continue;
        CLocalFile* file = m_pLocal->GetFile(LocalRelativePath(object->GetRelativePath()).c_str());
        if (file == nullptr || IsGone(file->GetFileStatus())) continue;
        object->SetLocalFile(file);
        if (file->GetFileStatus() != eFileStatusUnchanged) continue;
        found(file, object);
    }
    // These bytes went up from here in a run ended before it stored its state, and the bucket
    // took them: gone from it now, they were deleted in the cloud since, and go from the device
    // as the others do. Changed here since, they go up again (pass 2). Not while the state is
    // unread: the run is a first sync, which deletes nothing.
    for (int i = 0; i < m_pLocal->GetNumberOfFiles() && !m_ConfirmedUploads.empty() && !m_bStateUnread; ++i) {
        if (!Going()) return false;
        CLocalFile* file = m_pLocal->GetFile(i);
        const eFileStatus status = file->GetFileStatus();
        if (IsGone(status) || status == eFileStatusUploadQueued || IsSkipped(file->GetRelativePath()) ||
            !TooLongForCloud(file->GetRelativePath()).empty())
            continue;
        CBucketFile* listed = m_pRemote->GetFile(BucketRelativePath(file->GetRelativePath()).c_str());
        if ((listed == nullptr || IsGone(listed->GetFileStatus())) &&
            IsConfirmedUpload(file->GetRelativePath(), file->GetMD5Hash()))
            found(file, listed);
    }
    return DecideDeletions(deletions, question, true);
}

bool CCloudSync::DecideDeletions(const std::vector<SDeletion>& deletions, const char* question, bool local) {
    if (deletions.empty()) return true;
    // A mirror deletes what the library removed without a question.
    const bool yes =
        question == nullptr || (m_Env.ask && m_Env.ask(DeletionQuestion(deletions, question, local).c_str()));
    for (const SDeletion& deletion : deletions) {
        if (!yes) {
            KeepDeletionPending(deletion.file, deletion.object, deletion.relativePath);
            continue;
        }
        if (!Queue(deletion.job)) return false;
        if (deletion.file != nullptr) deletion.file->SetFileStatus(eFileStatusDeleteQueued);
        if (local && deletion.object != nullptr) deletion.object->SetFileStatus(eFileStatusDeleteQueued);
    }
    return true;
}

std::string CCloudSync::DeletionQuestion(const std::vector<SDeletion>& deletions, const char* question,
                                         bool local) const {
    std::vector<std::string> paths;
    bool presets = true;
    for (const SDeletion& deletion : deletions) {
        paths.push_back(deletion.relativePath);
        presets = presets && IsPreset(deletion.relativePath);
    }
    // By name, whatever order the passes found them in.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    std::string text = std::string(question) + "\n\nA Yes deletes " + Files(paths.size(), presets) +
                       (local ? " on this device:" : " in the cloud:");
    for (size_t i = 0; i < paths.size() && i < kMostNamed; ++i) text += "\n" + Shown(paths[i]);
    if (paths.size() > kMostNamed) text += "\nand " + std::to_string(paths.size() - kMostNamed) + " more";
    if (!local) return text;
    int held = 0, missing = 0;
    bool heldPresets = true;
    CountMissingFromCloud(held, missing, heldPresets);
    // A listing that lacks most of what the cloud held is more often a fault or a reset than
    // deletions on other devices, and a Yes to it would empty this device.
    if (missing * 2 > held)
        text += "\n\nThe cloud no longer holds " + std::to_string(missing) + " of the " +
                Files(static_cast<size_t>(held), heldPresets) +
                " it held at the last sync: its listing may be incomplete, or the cloud was reset. A No keeps "
                "them on this device, and the next sync asks again while they are missing.";
    return text;
}

void CCloudSync::CountMissingFromCloud(int& held, int& missing, bool& allPresets) const {
    held = missing = 0;
    allPresets = true;
    if (!m_pPreviousRemote || !m_pRemote) return;
    const std::string endpoint = m_Env.webService->GetBucketEndpoint();
    std::set<std::string> listed, before;
    for (int i = 0; i < m_pRemote->GetNumberOfFiles(); ++i) {
        const CBucketFile* object = m_pRemote->GetFile(i);
        if (!IsGone(object->GetFileStatus())) listed.insert(ObjectAddress(endpoint, object->GetPath()));
    }
    const auto count = [&](const std::string& address, bool preset) {
        ++held;
        missing += listed.count(address) == 0;
        allPresets = allPresets && preset;
    };
    for (int i = 0; i < m_pPreviousRemote->GetNumberOfFiles(); ++i) {
        const CBucketFile* object = m_pPreviousRemote->GetFile(i);
        if (object->IsFolder() || IsSkipped(object->GetRelativePath())) continue;
        const std::string address = ObjectAddress(endpoint, object->GetPath());
        if (before.insert(address).second) count(address, IsPreset(object->GetRelativePath()));
    }
    // What the bucket took since the state was stored was in the cloud as much.
    const std::string presets = ObjectAddress(endpoint, ObjectKey(m_strCloudFolder.c_str(), "/Presets/"));
    for (const auto& [address, digests] : m_ConfirmedUploads)
        if (before.count(address) == 0) count(address, address.compare(0, presets.size(), presets) == 0);
}

bool CCloudSync::DownloadNewObjects(const std::string& endpoint) {
    // As far as the scan would see them: what it cannot see would read as deleted next time.
    for (int i = 0; i < m_pRemote->GetNumberOfFiles(); ++i) {
        if (!Going()) return false;
        CBucketFile* object = m_pRemote->GetFile(i);
        if (object->GetLocalFile() != nullptr || object->IsFolder() || IsGone(object->GetFileStatus())) continue;
        const std::string relative = LocalRelativePath(object->GetRelativePath());
        if (!IsInSyncedSet(relative.c_str())) continue;
        // A name another device's file system took and this one's does not stays in the cloud.
        if (const std::string why = TooLongForDevice(relative); !why.empty()) {
            LeaveOut(relative, why);
            continue;
        }
        // A folder, a link or a device at its name (or a link or a file on the way) is the
        // user's: told each run, never replaced, and since no record of it is made, never taken
        // for a file deleted on the device.
        if (Obstructed(relative, kLeftAsItIs)) continue;
        // This device's own upload, which a run ended before it stored its state sent, with no
        // file here: deleted on the device since, it goes from the cloud as pass 2's do.
        if (!m_Env.mirror && !m_bStateUnread && HoldsOwnUpload(*object, relative)) {
            SDeletion deletion;
            deletion.job.type = eTransferTypeDeleteRemote;
            deletion.job.localPath = m_Env.documentsRoot + relative;
            deletion.job.address = ObjectAddress(endpoint, object->GetPath());
            deletion.object = object;
            deletion.relativePath = relative;
            m_RemoteDeletions.push_back(std::move(deletion));
            continue;
        }
        if (!Queue(DownloadJob(*object, m_Env.documentsRoot + relative, endpoint))) return false;
    }
    return true;
}

bool CCloudSync::FinishJob(eTransferType type, const char* localPath, bool succeeded) {
    SOutcome outcome;
    outcome.succeeded = succeeded;
    return FinishJob(type, localPath, outcome);
}

bool CCloudSync::FinishJob(eTransferType type, const char* localPath, const SOutcome& outcome) {
    bool succeeded = outcome.succeeded;
    if (localPath == nullptr) return succeeded;
    // The first job of that file and type that has not reported, found without a search of all.
    const auto waiting = m_Unreported.find({type, localPath});
    if (waiting != m_Unreported.end()) {
        SJob& job = m_Jobs[waiting->second.front()];
        waiting->second.erase(waiting->second.begin());
        if (waiting->second.empty()) m_Unreported.erase(waiting);
        job.reported = true;
        if (outcome.httpStatus == 401) m_bTokenRefused = true;
        if (!succeeded)
            job.failure =
                outcome.httpStatus == 401 ? kTokenRefused : (outcome.error.empty() ? kNoAnswer : outcome.error);
        // The placed file as it was checked: its name is not read again.
        char placedMd5[33] = {};
        int64_t placedSize = 0;
        if (type == eTransferTypeDownload) {
            if (succeeded) {
                job.failure = PlaceDownload(job, placedMd5, placedSize);
                succeeded = job.failure.empty();
            }
            RemovePath(job.downloadPath);
        }
        job.succeeded = succeeded;
        CLocalFile* file = m_pLocal ? m_pLocal->GetFile(localPath) : nullptr;
        CBucketFile* object = nullptr;
        if (m_pRemote && job.localPath.compare(0, m_Env.documentsRoot.size(), m_Env.documentsRoot) == 0)
            object = m_pRemote->GetFile(BucketRelativePath(job.localPath.c_str() + m_Env.documentsRoot.size()).c_str());
        if (!succeeded && (type == eTransferTypeDeleteRemote || type == eTransferTypeDeleteLocal)) {
            // Found and asked again by the next run, as a deletion declined.
            if (job.localPath.compare(0, m_Env.documentsRoot.size(), m_Env.documentsRoot) == 0)
                KeepDeletionPending(file, object, job.localPath.substr(m_Env.documentsRoot.size()));
        } else if (!succeeded) {
            if (file != nullptr) file->RevertToPreviousState();
            // The stored listing keeps the object as the last run saw it, so that the next run
            // finds it changed (or new) again and fetches it once more.
            if (type == eTransferTypeDownload && object != nullptr) ForgetObjectChange(*object);
        } else if (type == eTransferTypeDownload && m_pLocal) {
            if (file == nullptr) file = m_pLocal->AddFile(localPath, false);
            file->Update(static_cast<int32_t>(placedSize > INT32_MAX ? INT32_MAX : placedSize), placedMd5);
        } else if (type == eTransferTypeUpload && file != nullptr && m_pRemote) {
            // The object as it now stands, under the tag the bucket gave it.
            const std::string tag = outcome.etag.empty() ? std::string(file->GetMD5Hash()) : outcome.etag;
            const int64_t now = static_cast<int64_t>(std::time(nullptr));
            if (object == nullptr)
                object = m_pRemote->AddFile(ObjectKey(m_strCloudFolder.c_str(), file->GetRelativePath()).c_str(),
                                            file->GetFileSize(), now, tag.c_str());
            else
                object->Update(file->GetFileSize(), now, tag.c_str());
            object->SetFileStatus(eFileStatusUnchanged);
        } else if (type == eTransferTypeDeleteRemote && object != nullptr) {
            object->SetFileStatus(eFileStatusDeleteQueued);
        }
        return succeeded;
    }
    return succeeded;
}

CCloudSync::SReceived::~SReceived() {
    if (fd >= 0) ::close(fd);
}

std::string CCloudSync::PlaceDownload(const SJob& job, char (&md5)[33], int64_t& size) {
    SReceived received;
    const std::string refusal = CheckReceived(job, received);
    if (!refusal.empty()) return refusal;
    // What came to the name (or on the way to it) since the run looked is left as it is too.
    if (job.localPath.compare(0, m_Env.documentsRoot.size(), m_Env.documentsRoot) == 0)
        if (const std::string why = InTheWay(m_Env.documentsRoot, job.localPath.substr(m_Env.documentsRoot.size()));
            !why.empty())
            return why + kLeftAsItIs;
    std::error_code error;
    m_PlacedFolders.MakeFolders(std::filesystem::path(job.localPath).parent_path().string(), error);
    // The first download taken in flushes the bytes of all that were received with it.
    if (m_FlushedDownloads.count(job.downloadPath) == 0) FlushReceivedDownloads(job);
    bool flushed = false;
    if (const auto found = m_FlushedDownloads.find(job.downloadPath); found != m_FlushedDownloads.end()) {
        flushed = received.info.st_dev == found->second.first && received.info.st_ino == found->second.second;
        m_FlushedDownloads.erase(found);
    }
    // Renamed into place (or, from another file system, copied beside it and renamed): a
    // failed move leaves the file as it was.
    std::string why;
    struct stat placed {};
    if (!PutReceivedInPlace(job.downloadPath, received.fd, received.info, job.localPath, why, m_PlacedFolders, flushed,
                            placed)) {
        if (errno == ENOSPC) return "disk full";
        // The reason names the path first; the report names it once.
        return why.compare(0, job.localPath.size() + 2, job.localPath + ": ") == 0
                   ? why.substr(job.localPath.size() + 2)
                   : "the file could not be written";
    }
    if (!PutCheckedAt(received, job.localPath, placed, why)) return why;
    std::memcpy(md5, received.md5, sizeof md5);
    size = static_cast<int64_t>(received.info.st_size);
    return std::string();
}

bool CCloudSync::PutCheckedAt(const SReceived& received, const std::string& path, const struct stat& placed,
                              std::string& why) {
    const auto holds = [&path](const struct stat& file, struct stat& now) {
        return ::lstat(path.c_str(), &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == file.st_dev &&
               now.st_ino == file.st_ino;
    };
    struct stat now {};
    if (holds(placed, now)) return true;
    // The move took what stood at the staging name at its last moment, which another process
    // may have swapped for a link, a pipe or a file of its own after the checks. None of it is
    // the download: a name that holds no bytes goes, a file is replaced by the bytes checked.
    const bool there = ::lstat(path.c_str(), &now) == 0;
    const std::string came = there ? KindOf(path, now.st_mode) : std::string("nothing");
    const std::string told = "what the move put at this name is not the file received and checked (" + came +
                             " came with it from where it was received)";
    if (there && S_ISDIR(now.st_mode)) {
        why = told + kLeftAsItIs;
        return false;
    }
    if (there && !S_ISREG(now.st_mode) && ::unlink(path.c_str()) != 0 && errno != ENOENT) {
        why = told + kLeftAsItIs;
        return false;
    }
    CFileReplacement file;
    std::string error;
    struct stat written {};
    bool ok = file.Open(path, CFileReplacement::eOthers::Own, error) && ::fstat(::fileno(file.File()), &written) == 0 &&
              CopyFrom(received.fd, file.File());
    ok = ok && file.Commit(error, &m_PlacedFolders) && holds(written, now);
    if (!ok) why = told + "; the file received could not be put there in its place, and it is not counted";
    return ok;
}

void CCloudSync::FlushReceivedDownloads(const SJob& placing) {
    // From another file system each file is copied, and the copy flushed, as it is placed.
    struct stat staging {};
    struct stat documents {};
    if (::stat((m_Env.stateFolder + kIncomingFolder).c_str(), &staging) != 0 ||
        ::stat(m_Env.documentsRoot.c_str(), &documents) != 0 || staging.st_dev != documents.st_dev)
        return;
    // A download's staging file is there only once it was received whole.
    std::vector<std::string> received;
    std::vector<std::pair<dev_t, ino_t>> files;
    for (const SJob& job : m_Jobs) {
        struct stat info {};
        if (job.type != eTransferTypeDownload || (job.reported && &job != &placing) ||
            m_FlushedDownloads.count(job.downloadPath) != 0 || ::lstat(job.downloadPath.c_str(), &info) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        received.push_back(job.downloadPath);
        files.emplace_back(info.st_dev, info.st_ino);
    }
    const std::vector<bool> flushed = CFileReplacement::FlushFiles(received);
    for (size_t i = 0; i < received.size(); ++i)
        if (flushed[i]) m_FlushedDownloads[received[i]] = files[i];
}

std::string CCloudSync::CheckReceived(const SJob& job, SReceived& received) {
    // The run's own file only, opened once: what came to its name since it was received is
    // neither read nor placed (a link would place the file it leads to, or the link itself, in
    // the library), and a named pipe there is not waited on.
    struct stat info {};
    uint64_t length = 0;
    const CUserFile::EResult opened =
        CUserFile::OpenAtOwnName(job.downloadPath.c_str(), UINT64_MAX, received.fd, length);
    if (opened != CUserFile::kOK) {
        if (::lstat(job.downloadPath.c_str(), &info) != 0) return "nothing was received";
        if (!S_ISREG(info.st_mode))
            return "where it was received, " + job.downloadPath + " is " + KindOf(job.downloadPath, info.st_mode) +
                   " now, not the sync's own file: it is left as it is";
        return "the received file could not be read";
    }
    if (::fstat(received.fd, &received.info) != 0 || !DigestOf(received.fd, received.md5))
        return "the received file could not be read";
    if (job.expectedSize >= 0 && static_cast<int64_t>(length) != job.expectedSize)
        return "the received length is not the object's";
    // An ETag that is no plain digest (a composed object's) cannot be checked.
    if (IsDigest(job.md5.c_str()) && strcasecmp(received.md5, job.md5.c_str()) != 0)
        return "the received bytes are not the object's";
    const std::string refusal = CReceivedFile::Refusal(job.downloadPath.c_str(), job.localPath.c_str());
    if (!refusal.empty()) return refusal;
    // Its kind's reader read it by its name: held to the file opened.
    if (::lstat(job.downloadPath.c_str(), &info) != 0 || info.st_dev != received.info.st_dev ||
        info.st_ino != received.info.st_ino)
        return "where it was received, another file came to " + job.downloadPath +
               " while it was checked: it is left as it is";
    return std::string();
}

std::string CCloudSync::ConflictCopyName(const std::string& relativePath, int64_t editTime, bool aside, const char* md5,
                                         int64_t size, bool& existing, bool& inCloud) const {
    existing = false;
    inCloud = false;
    const size_t slash = relativePath.rfind('/');
    const size_t dot = relativePath.rfind('.');
    const size_t cut =
        dot != std::string::npos && (slash == std::string::npos || dot > slash + 1) ? dot : relativePath.size();
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string stamp;
    if (editTime > 0) {
        const std::time_t time = static_cast<std::time_t>(editTime);
        std::tm utc{};
        gmtime_r(&time, &utc);
        char text[32] = {};
        std::strftime(text, sizeof text, " %Y-%m-%d %H%M%S", &utc);
        stamp = text;
    }
    // Whether the copy of that name holds the version's bytes already.
    const auto holdsTheVersion = [&](const std::string& name) {
        if (md5 == nullptr || !IsDigest(md5)) return false;
        if (aside) {
            char digest[33] = {};
            return OwnDigest(m_Env.stateFolder + kConflictsFolder + name, digest) && strcasecmp(digest, md5) == 0;
        }
        const CLocalFile* copy = m_pLocal->GetFile(name.c_str());
        if (copy != nullptr) return strcasecmp(copy->GetMD5Hash(), md5) == 0 && Exists(copy->GetPath());
        // Not on the device, and free there: the other device (or a run of this one that was
        // ended before it stored its state) may have put the copy in the cloud already.
        if (Exists(m_Env.documentsRoot + name)) return false;
        const CBucketFile* object = m_pRemote->GetFile(BucketRelativePath(name.c_str()).c_str());
        inCloud = object != nullptr && !IsGone(object->GetFileStatus()) && CloudHolds(*object, md5, size);
        return inCloud;
    };
    std::string unused;
    for (int n = 1; n < 100; ++n) {
        const std::string number = n == 1 ? std::string() : " " + std::to_string(n);
        const std::string mark = " (conflicted copy" + stamp + number + ")";
        const std::string extension = relativePath.substr(cut);
        // A name the file system would refuse is shortened, by whole characters, to fit.
        const size_t fixed = mark.size() + extension.size();
        if (fixed >= kMaxNameBytes) break;
        const std::string stem = relativePath.substr(nameStart, cut - nameStart);
        const std::string name =
            relativePath.substr(0, nameStart) + CutUtf8(stem, kMaxNameBytes - fixed) + mark + extension;
        // A copy the bucket could not hold could not reach the other devices.
        if (!aside && (!IsInScannedSet(name.c_str()) || !TooLongForCloud(name).empty())) break;
        const bool taken = aside ? Exists(m_Env.stateFolder + kConflictsFolder + name)
                                 : Exists(m_Env.documentsRoot + name) || m_pLocal->GetFile(name.c_str()) != nullptr ||
                                       m_pRemote->GetFile(BucketRelativePath(name.c_str()).c_str()) != nullptr;
        if (taken && holdsTheVersion(name)) {
            existing = !inCloud;
            return name;
        }
        if (!taken && unused.empty()) unused = name;
    }
    return unused;
}

bool CCloudSync::CloudHolds(const CBucketFile& object, const char* md5, int64_t size) const {
    if (IsDigest(object.GetMD5Hash())) return strcasecmp(object.GetMD5Hash(), md5) == 0;
    if (object.GetSize() != size) return false;
    // A composed object's tag says nothing of its bytes: they are fetched and compared.
    char digest[33] = {};
    return FetchDigest(object, digest) && strcasecmp(digest, md5) == 0;
}

bool CCloudSync::FetchDigest(const CBucketFile& object, char (&md5)[33]) const {
    std::error_code error;
    std::filesystem::create_directories(m_Env.stateFolder + kIncomingFolder, error);
    const std::string part = StagingPath("copy-" + std::to_string(m_Jobs.size()) + ".part");
    const std::string address = ObjectAddress(m_Env.webService->GetBucketEndpoint(), object.GetPath());
    int64_t edited = 0;
    const bool fetched = m_Env.webService->FetchBucketObject(m_pToken, address.c_str(), part.c_str(), edited) ==
                             CWebService::kResultSuccess &&
                         OwnDigest(part, md5);
    RemovePath(part);
    return fetched;
}

const char* CCloudSync::ConflictSeen(const CLocalFile& file, const CBucketFile& object) {
    // Changed since a stored state only where a state described the file on both sides: with
    // none (a first sync, a state that could not be read, a file added on both sides since)
    // the run saw only that the two versions differ, not which of them changed.
    const bool changedHere = file.GetFileStatus() == eFileStatusChanged && file.GetPreviousState() != nullptr;
    const bool changedThere = object.GetFileStatus() == eFileStatusChanged && object.GetPreviousState() != nullptr;
    return changedHere && changedThere ? " changed on both sides: " : " differs between this device and the cloud: ";
}

int CCloudSync::ResolveConflict(CLocalFile& file, CBucketFile& object, const std::string& endpoint) {
    // What the run saw, before the records take what it does.
    const char* seen = ConflictSeen(file, object);
    // Left as both sides stand, for the next run to find again, and told why.
    const auto leave = [&](const std::string& part, const std::string& why) {
        LeaveOut(file.GetRelativePath(), why);
        ++m_nNotPlaced;
        RemovePath(part);
        file.RevertToPreviousState();
        ForgetObjectChange(object);
        return 0;
    };
    SJob fetch = DownloadJob(object, file.GetPath(), endpoint);
    fetch.downloadPath = StagingPath("conflict-" + std::to_string(m_Jobs.size()) + ".part");
    std::error_code error;
    std::filesystem::create_directories(m_Env.stateFolder + kIncomingFolder, error);
    // The cloud's version is taken in before anything is decided: the edit time it carries
    // chooses, and it is kept whichever wins.
    int64_t edited = 0;
    if (m_Env.webService->FetchBucketObject(m_pToken, fetch.address.c_str(), fetch.downloadPath.c_str(), edited) !=
        CWebService::kResultSuccess) {
        char error[1024] = {};
        m_Env.webService->GetLastErrorMessage(error, sizeof error - 1);
        return leave(fetch.downloadPath, *error ? error : kNoAnswer);
    }
    SReceived received;
    if (const std::string refusal = CheckReceived(fetch, received); !refusal.empty())
        return leave(fetch.downloadPath, refusal);
    const char* md5 = received.md5;
    // A tag that is no digest said nothing of the bytes: they may be the file's own.
    if (strcasecmp(md5, file.GetMD5Hash()) == 0) {
        RemovePath(fetch.downloadPath);
        return 0;
    }
    // The bytes are an earlier version of this device's own, which a run ended before it stored
    // its state sent: no other device edited, and the file goes up again.
    if (IsOwnUpload(file.GetRelativePath(), md5)) {
        RemovePath(fetch.downloadPath);
        return QueueUpload(file, endpoint) ? 1 : -1;
    }
    // The later edit wins, by each version's own edit time; a time that cannot be believed
    // loses to one that can, and the device keeps its version on a tie.
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    const int64_t remoteTime = edited > 0 ? edited : object.GetLastModified();
    const int64_t localTime = file.GetLastModificationTime();
    const bool cloudWins = IsKnownTime(remoteTime, now) && (!IsKnownTime(localTime, now) || remoteTime > localTime);
    const int64_t loserTime = cloudWins ? localTime : remoteTime;
    // A run ended before this conflict was done (killed, the window closed, a transfer failed)
    // may have placed the other version already: its copy is found by name and bytes and kept,
    // never made again, so that however many runs it takes each side ends with one copy.
    const char* loserMd5 = cloudWins ? file.GetMD5Hash() : md5;
    const int64_t loserSize = cloudWins ? file.GetFileSize() : static_cast<int64_t>(received.info.st_size);
    bool existing = false, inCloud = false;
    std::string copyName =
        ConflictCopyName(file.GetRelativePath(), loserTime, false, loserMd5, loserSize, existing, inCloud);
    // A copy the scan would not see (beside a file of its own name, as the favourites, or under
    // a name too long for the listing) is kept on this device, in the state folder.
    const bool aside = copyName.empty();
    if (aside)
        copyName = ConflictCopyName(file.GetRelativePath(), loserTime, true, loserMd5, loserSize, existing, inCloud);
    constexpr const char* kNotPlaced = "the conflicting versions could not be placed side by side";
    if (copyName.empty()) return leave(fetch.downloadPath, kNotPlaced);
    const std::string copyPath = (aside ? m_Env.stateFolder + kConflictsFolder : m_Env.documentsRoot) + copyName;
    if (aside) std::filesystem::create_directories(std::filesystem::path(copyPath).parent_path(), error);
    const std::string path = file.GetPath();
    // Told with the name each version ends under.
    const auto tell = [&] {
        const std::string kept = aside ? "is kept on this device only, as " + copyPath : "is kept as " + copyName;
        m_Conflicts.push_back(std::string(file.GetRelativePath()) + seen +
                              (cloudWins ? "the cloud's version keeps the name, this device's "
                                         : "this device's version keeps the name, the cloud's ") +
                              kept);
    };
    if (cloudWins && aside) {
        // The device's version is copied aside and stays under its name until the cloud's,
        // downloaded as any other, replaces it.
        // Never over another file, and with no limit on the path's length; whole or not at all.
        if (!existing) {
            const std::string part = StagingPath("conflict-" + std::to_string(m_Jobs.size()) + ".copy");
            if (!CopyAfresh(path, part) || !PlaceUnder(part, copyPath)) {
                RemovePath(part);
                return leave(fetch.downloadPath, kNotPlaced);
            }
        }
        RemovePath(fetch.downloadPath);
        tell();
        if (!Queue(DownloadJob(object, path, endpoint))) return -1;
        file.SetFileStatus(eFileStatusDownloadQueued);
        return 1;
    }
    if (cloudWins) {
        // The device's version steps aside under the copy's name (or is there already, the copy
        // holding its bytes); the cloud's takes the name.
        if (existing)
            RemovePath(path);
        else if (!PlaceUnder(path, copyPath))
            return leave(fetch.downloadPath, kNotPlaced);
        std::string why;
        if (!PlaceUnder(fetch.downloadPath, path)) {
            if (!existing) PlaceUnder(copyPath, path);
            return leave(fetch.downloadPath, kNotPlaced);
        }
        // What the link put at the name is held to the file checked.
        if (!PutCheckedAt(received, path, received.info, why)) return leave(fetch.downloadPath, why);
        file.Update(static_cast<int32_t>(std::min<int64_t>(received.info.st_size, INT32_MAX)), md5);
        file.SetFileStatus(eFileStatusUnchanged);
        ++m_nTakenIn;
        m_Placed.push_back(path);
        if (!existing) m_Placed.push_back(copyPath);
    } else if (existing) {
        RemovePath(fetch.downloadPath);
    } else if (!PlaceUnder(fetch.downloadPath, copyPath)) {
        return leave(fetch.downloadPath, kNotPlaced);
    } else if (std::string why; !PutCheckedAt(received, copyPath, received.info, why)) {
        return leave(fetch.downloadPath, why);
    } else {
        // The cloud's version came down as the copy: a download of the run's as much as one
        // that takes the name.
        ++m_nTakenIn;
        m_Placed.push_back(copyPath);
    }
    tell();
    int queued = 0;
    // A copy found from an earlier run goes up through its own record, as any new file.
    if (!aside && !existing && inCloud) {
        // The cloud's copy holds these bytes already: the one placed here is in step with it,
        // neither sent again nor fetched.
        CLocalFile* copy = m_pLocal->AddFile(copyPath.c_str());
        copy->SetFileStatus(eFileStatusUnchanged);
        if (CBucketFile* object = m_pRemote->GetFile(BucketRelativePath(copyName.c_str()).c_str())) {
            object->SetLocalFile(copy);
            object->SetFileStatus(eFileStatusUnchanged);
        }
    } else if (!aside && !existing) {
        // The copy goes up as a file of its own, so that every device ends with both versions.
        CLocalFile* copy = m_pLocal->AddFile(copyPath.c_str());
        copy->SetFileStatus(eFileStatusNew);
        if (!QueueUpload(*copy, endpoint)) return -1;
        ++queued;
    }
    if (!cloudWins) {
        if (!QueueUpload(file, endpoint)) return -1;
        ++queued;
    }
    return queued;
}

int CCloudSync::FailUnreportedJobs() {
    int failed = 0;
    for (SJob& job : m_Jobs) {
        if (job.reported) continue;
        FinishJob(job.type, job.localPath.c_str(), false);
        ++failed;
    }
    return failed;
}

bool CCloudSync::SaveLocalState() {
    // The run's transfers are over: what it received is placed or left, and the next run's
    // clean-up may take what is left.
    m_pIncoming.reset();
    m_strNotStored.clear();
    // What is kept instead, and that the next run compares with it.
    const auto notStored = [this](const std::string& why) {
        m_strNotStored = "The sync state could not be stored (" + why +
                         "): the next sync compares with the state stored before this run";
        return false;
    };
    // The files placed since are in their folders on the disk before a state says so.
    std::string unflushed;
    if (!m_PlacedFolders.Flush(unflushed)) return m_pLocal && !m_bStoppedEarly ? notStored(unflushed) : false;
    if (!m_pLocal || m_bStoppedEarly) return false;
    const std::string path = m_Env.stateFolder + "/" + StateFileName(false, false);
    // The listing the next run compares with: the bucket after this run's transfers, so that
    // a file this run uploaded and another device then deleted reads as deleted there.
    const std::string current = m_Env.stateFolder + "/" + StateFileName(true, false);
    const std::string previous = m_Env.stateFolder + "/" + StateFileName(true, true);
    // Turned over by a plain rename, only as a file onto none or onto a link (taken away as a
    // name): a folder or a pipe at either name stays where it is, and a link at the listing's
    // name is not turned over (the listing written now takes its name).
    const bool had = IsPlainFile(current);
    const bool turned = syncstate::RemoveOwn(previous) && had && std::rename(current.c_str(), previous.c_str()) == 0;
    // Why a list was not written, without the path of the file it was written under: its name.
    std::string why, failed;
    const bool listed = !m_pRemote || m_pRemote->SaveListing(current.c_str(), &why);
    if (!listed) failed = StateFileName(true, false);
    const bool saved = listed && m_pLocal->SaveFilesList(path.c_str(), &why);
    if (listed && !saved) failed = StateFileName(false, false);
    if (!saved) {
        // Half a state would compare this run's listing with the device as the last run left it:
        // the last stored pair stays, listing and list together.
        if (turned) {
            std::rename(previous.c_str(), current.c_str());
        } else if (listed && m_pRemote && !had) {
            syncstate::RemoveOwn(current);
        }
        // A name that holds no file of the sync's was told when the run read it.
        if (m_OddStateFiles.count(failed) > 0) return false;
        const std::string folder = m_Env.stateFolder + "/";
        if (why.compare(0, folder.size(), folder) == 0) {
            const size_t colon = why.find(": ", folder.size());
            why = colon == std::string::npos ? why.substr(folder.size()) : why.substr(colon + 2);
        }
        return notStored(failed + ": " + why);
    }
    if (!m_Env.mirror) {
        // The stored state holds what went up; an upload that failed may still have reached
        // the bucket, and stays written down. Turned over only once the state is stored.
        const std::string& journal = m_strJournal;
        // The journal of the other name, read at the start, is covered by the state stored now.
        const std::string other = m_Env.stateFolder + "/" + kOtherUploadJournalFile;
        struct stat info {};
        if (journal != other && ::lstat(other.c_str(), &info) == 0 && S_ISREG(info.st_mode)) RemovePath(other);
        std::string kept;
        for (const SJob& job : m_Jobs)
            if (job.type == eTransferTypeUpload && !job.succeeded && IsDigest(job.md5.c_str()) &&
                job.localPath.compare(0, m_Env.documentsRoot.size(), m_Env.documentsRoot) == 0)
                kept += Lower(job.md5) + " " + job.localPath.substr(m_Env.documentsRoot.size()) + "\n";
        // A deletion still to be agreed to rests on what the journal held of the file.
        std::set<std::string> pending;
        const std::string endpoint = m_Env.webService ? m_Env.webService->GetBucketEndpoint() : std::string();
        for (const std::string& relative : m_PendingDeletions) {
            pending.insert(relative);
            pending.insert(ObjectAddress(endpoint, ObjectKey(m_strCloudFolder.c_str(), relative.c_str())));
        }
        for (const auto& [name, line] : m_JournalLines)
            if (pending.count(name) > 0) kept += line + "\n";
        // No journal is kept where neither name can hold one (told when the run read them).
        if (journal.empty()) return saved;
        if (kept.empty()) {
            syncstate::RemoveOwn(journal);
        } else {
            std::string error;
            CFileReplacement::ReplaceOwn(journal, kept.data(), kept.size(), error);
        }
    }
    return saved;
}

std::string CCloudSync::Report() const {
    int up = 0, down = m_nTakenIn, deletedInCloud = 0, deletedHere = 0;
    std::string failed = m_strLeftOver;
    for (const SJob& job : m_Jobs) {
        if (!job.reported) continue;
        if (job.succeeded) {
            up += job.type == eTransferTypeUpload;
            down += job.type == eTransferTypeDownload;
            deletedInCloud += job.type == eTransferTypeDeleteRemote;
            deletedHere += job.type == eTransferTypeDeleteLocal;
            continue;
        }
        std::string name = job.localPath;
        if (name.compare(0, m_Env.documentsRoot.size(), m_Env.documentsRoot) == 0)
            name = name.substr(m_Env.documentsRoot.size());
        if (!failed.empty()) failed += "\n";
        failed += name + ": " + (job.failure.empty() ? kNoAnswer : job.failure);
    }
    std::string report = m_Jobs.empty() && m_nTakenIn == 0 && m_nNotPlaced == 0
                             ? std::string()
                             : Counts(up, down, deletedInCloud, deletedHere);
    const auto paragraph = [&report](const std::string& text) {
        if (text.empty()) return;
        if (!report.empty()) report += "\n\n";
        report += text;
    };
    // By name, whatever order the scan found them in.
    std::vector<std::string> lines = m_Conflicts;
    std::sort(lines.begin(), lines.end());
    std::string conflicts;
    for (const std::string& line : lines) conflicts += (conflicts.empty() ? "" : "\n") + line;
    paragraph(conflicts);
    paragraph(failed);
    return report;
}
