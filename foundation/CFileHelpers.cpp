// Paths and names, text files, folders, copies and moves, folder listings, checksums and zip
// extraction.
#include "foundation/CFileHelpers.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <tinyxml2.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "foundation/CMD5Calculator.h"
#include "foundation/CStringHelpers.h"
#include "foundation/CUserFile.h"
#include "platform/foundation/CFileReplacement.h"
#include "platform/foundation/PlatformEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Copies count bytes of text into out (outSize bytes, end mark included), cut to fit.
void CopyOut(char* out, int outSize, const char* text, size_t count) {
    if (out == nullptr || outSize <= 0) return;
    size_t room = static_cast<size_t>(outSize) - 1;
    if (count > room) count = room;
    if (count > 0) std::memmove(out, text, count);
    out[count] = '\0';
}

void CopyOut(char* out, int outSize, const std::string& text) { CopyOut(out, outSize, text.data(), text.size()); }

// A new array of size bytes holding text cut to size - 1 characters.
char* NewEntry(const std::string& text, int size) {
    char* entry = new char[static_cast<size_t>(size)];
    CopyOut(entry, size, text);
    return entry;
}

bool IsNullOrEmpty(const char* text) { return text == nullptr || *text == '\0'; }

// True when anything, even a dangling link, is at the path.
bool SomethingAt(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// True when the path leads (through links) to something.
bool PathExists(const char* path) {
    if (IsNullOrEmpty(path)) return false;
    std::error_code ec;
    return fs::exists(fs::path(path), ec);
}

bool IsReadable(const char* path) { return PathExists(path) && ::access(path, R_OK) == 0; }

// A name beside path that nothing else uses, for staging a replacement.
fs::path StagingName(const fs::path& path) {
    static std::atomic<unsigned> counter{0};
    for (;;) {
        fs::path candidate = path;
        candidate += ".mirovel-staging-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
        if (!SomethingAt(candidate)) return candidate;
    }
}

// Puts what is at staged in place of whatever is at destination. When the replacement cannot
// be completed, destination keeps what it held.
bool ReplaceWith(const fs::path& staged, const fs::path& destination, std::error_code& ec) {
    // A named pipe, a device or a socket there (or where a link there leads) is not the
    // destination's old file: it is left to its owner.
    std::error_code typeError;
    if (fs::is_other(fs::status(destination, typeError))) {
        ec = std::make_error_code(std::errc::operation_not_permitted);
        return false;
    }
    // A folder or a link there is the user's too: only a regular file (or nothing) is replaced,
    // never a folder with what it holds, nor a link by a second name for what it leads to.
    const fs::file_status there = fs::symlink_status(destination, typeError);
    if (fs::exists(there) && !fs::is_regular_file(there)) {
        ec = std::make_error_code(std::errc::file_exists);
        return false;
    }
    fs::rename(staged, destination, ec);
    if (!ec) return true;
    if (ec == std::errc::cross_device_link || !SomethingAt(destination)) return false;
    // A folder cannot replace a file in one step: move the old file aside first and bring it back
    // when the folder cannot take its place.
    fs::path aside = StagingName(destination);
    std::error_code asideError;
    fs::rename(destination, aside, asideError);
    if (asideError) return false;
    fs::rename(staged, destination, ec);
    if (ec) {
        std::error_code ignored;
        fs::rename(aside, destination, ignored);
        return false;
    }
    std::error_code ignored;
    fs::remove_all(aside, ignored);
    return true;
}

// Copies source (a file or a folder with its contents) to a fresh staging name beside
// destination and puts it in destination's place.
bool CopyReplacing(const fs::path& source, const fs::path& destination) {
    std::error_code ec;
    if (fs::is_directory(source, ec)) {
        // A folder copied into itself would grow without end.
        std::error_code fromError, toError;
        fs::path from = fs::weakly_canonical(source, fromError);
        fs::path to = fs::weakly_canonical(destination, toError);
        if (fromError || toError) return false;
        auto mismatch = std::mismatch(from.begin(), from.end(), to.begin(), to.end());
        if (mismatch.first == from.end()) return false;
    }
    fs::path staged = StagingName(destination);
    if (fs::is_directory(source, ec)) {
        fs::copy(source, staged, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    } else {
        fs::copy_file(source, staged, ec);
    }
    if (!ec && ReplaceWith(staged, destination, ec)) return true;
    std::error_code ignored;
    fs::remove_all(staged, ignored);
    return false;
}

// Whether a file (not a folder) goes onto destination, which is no folder either: such a copy or
// move puts the file in place as every save does (CFileReplacement: a link there kept and the
// file it leads to replaced, a read-only file or a descriptor's path never replaced, the bytes on
// the disk before the rename).
bool IsFileOntoFile(const fs::path& source, const fs::path& destination) {
    std::error_code ec;
    return fs::is_regular_file(source, ec) && !fs::is_directory(destination, ec);
}

// Copies the file source onto destination through a file replacement.
bool CopyFileOnto(const char* source, const char* destination) {
    std::string reason;
    return CFileReplacement::CopyWhole(source, destination, reason);
}

// The device a name at path is on (a link's own with follow false, else its file's), or its
// folder's where nothing is there yet.
dev_t DeviceOf(const fs::path& path, bool follow) {
    struct stat info {};
    if ((follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) == 0) return info.st_dev;
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(path, ec).parent_path();
    return !ec && ::stat(folder.c_str(), &info) == 0 ? info.st_dev : 0;
}

std::string LowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The part of a name after its last "." (none for a name that only starts with one).
std::string ExtensionOf(const std::string& name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return std::string();
    return name.substr(dot + 1);
}

// True for a stored zip name that stays inside the target folder: not absolute, no ".." part,
// and no control character (a line break or escape in a file name misleads whoever lists it).
bool IsSafeEntryName(const char* name) {
    if (IsNullOrEmpty(name)) return false;
    if (name[0] == '/' || name[0] == '\\') return false;
    const char* part = name;
    for (const char* p = name;; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if ((c != 0 && c < 0x20) || c == 0x7F) return false;
        if (*p == '/' || *p == '\\' || *p == '\0') {
            if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (*p == '\0') break;
            part = p + 1;
        }
    }
    return true;
}

// Writes one zip entry to target, counting what it writes against budget: as every save, beside
// target under a name of its own and renamed over it once whole (so that a write cut short, by a
// failure or a kill, leaves only a file of that form, which a clean-up of the folder knows), a
// named pipe, a folder or a device at target left as it is; one that would go over the budget
// writes nothing. The folders' entries are left to the package's batch.
enum class EntryResult { Written, Failed, OverBudget };
// Writes one entry, never more than its declared size (limit) nor the package's budget.
EntryResult ExtractEntry(zip_t* archive, zip_uint64_t index, const std::string& target, int64_t limit, int64_t& budget,
                         CFolderFlushes& folders) {
    zip_file_t* entry = zip_fopen_index(archive, index, 0);
    if (entry == nullptr) return EntryResult::Failed;
    CFileReplacement out;
    std::string error;
    if (!out.Open(target, CFileReplacement::eOthers::Refuse, error)) {
        zip_fclose(entry);
        return EntryResult::Failed;
    }
    EntryResult result = EntryResult::Written;
    char buffer[16384];
    for (;;) {
        zip_int64_t got = zip_fread(entry, buffer, sizeof(buffer));
        if (got < 0) {
            result = EntryResult::Failed;
            break;
        }
        if (got == 0) break;
        if (got > budget || got > limit) {
            result = EntryResult::OverBudget;
            break;
        }
        budget -= got;
        limit -= got;
        if (std::fwrite(buffer, 1, static_cast<size_t>(got), out.File()) != static_cast<size_t>(got)) {
            result = EntryResult::Failed;
            break;
        }
    }
    zip_fclose(entry);
    if (result != EntryResult::Written)
        out.Abort();
    else if (!out.Commit(error, &folders))
        result = EntryResult::Failed;
    return result;
}

void ListSubDirectories(const std::string& folder, std::vector<char*>& folders, int size, int depth, int maxDepth) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_directory(typeError)) continue;
        std::string path = folder + "/" + it->path().filename().string();
        folders.push_back(NewEntry(path, size));
        if (depth < maxDepth) ListSubDirectories(path, folders, size, depth + 1, maxDepth);
    }
}

}  // namespace

// ---- Names and paths ----

void CFileHelpers::GetFileName(const char* path, char* out, bool withExtension, int outSize) {
    if (path == nullptr || out == nullptr || outSize <= 0) return;
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    size_t length = std::strlen(name);
    if (!withExtension) {
        const char* dot = std::strrchr(name, '.');
        if (dot) length = static_cast<size_t>(dot - name);
    }
    CopyOut(out, outSize, name, length);
}

void CFileHelpers::GetFileDirectoryName(const char* path, char* out, bool fullPath, int outSize) {
    if (out == nullptr || outSize <= 0) return;
    out[0] = '\0';
    if (path == nullptr) return;
    const char* last = std::strrchr(path, '/');
    if (last == nullptr) return;
    if (fullPath) {
        CopyOut(out, outSize, path, static_cast<size_t>(last - path));
        return;
    }
    const char* previous = last;
    while (previous > path && previous[-1] != '/') --previous;
    if (previous == path) return;  // only one "/": no folder name before it
    CopyOut(out, outSize, previous, static_cast<size_t>(last - previous));
}

void CFileHelpers::GetFilePath(const char* path, char* out, int outSize) {
    if (out == nullptr || outSize <= 0) return;
    out[0] = '\0';
    if (path == nullptr) return;
    const char* last = std::strrchr(path, '/');
    if (last) CopyOut(out, outSize, path, static_cast<size_t>(last - path));
}

void CFileHelpers::GetSubDirectoryName(const char* path, const char* base, char* out, int outSize) {
    if (out == nullptr || outSize <= 0) return;
    out[0] = '\0';
    if (path == nullptr || base == nullptr) return;
    size_t baseLength = std::strlen(base);
    if (std::strncmp(path, base, baseLength) != 0) return;
    const char* rest = path + baseLength;
    if (*rest == '/' || *rest == '\\') ++rest;
    CopyOut(out, outSize, rest, std::strlen(rest));
}

void CFileHelpers::AddFileExtension(char* name, const char* extension, int length) {
    if (name == nullptr || extension == nullptr || length <= 0) return;
    if (std::strstr(name, extension) != nullptr) return;
    size_t limit = static_cast<size_t>(length);
    size_t used = std::strlen(name);
    for (const char* piece : {".", extension}) {
        for (const char* p = piece; *p != '\0' && used < limit; ++p) name[used++] = *p;
    }
    name[used] = '\0';
}

int CFileHelpers::ParseNoteNumberFromFileName(const char* name, int length, int skip) {
    if (name == nullptr || length <= 1) return 0;
    std::string copy(name, strnlen(name, static_cast<size_t>(length - 1)));
    std::vector<char*> pieces(copy.size() + 2, nullptr);
    int count = CStringHelpers::SplitString(copy.data(), '.', pieces.data());
    int first = count - skip - 1;
    if (first > count - 1) first = count - 1;
    for (int i = first; i >= 1; --i) {
        int note = CStringHelpers::GetMidiNoteNumber(pieces[static_cast<size_t>(i)], false);
        if (note > 0) return note;
    }
    return 0;
}

// ---- Text files, whole files and checksums ----

FILE* CFileHelpers::OpenFile(const char* path, const char* mode) {
    if (path == nullptr || mode == nullptr) return nullptr;
    return std::fopen(path, mode);
}

bool CFileHelpers::ReadLinesFromTextFile(const char* path, std::vector<char*>& lines) {
    FILE* file = OpenFile(path, "rb");
    if (file == nullptr) return false;
    const bool ok = ReadLinesFromStream(file, lines);
    std::fclose(file);
    return ok;
}

bool CFileHelpers::ReadLinesFromStream(FILE* file, std::vector<char*>& lines) {
    constexpr size_t kMaxPiece = 4094;
    std::string line;
    auto emit = [&]() {
        char* copy = new char[line.size() + 1];
        std::memcpy(copy, line.data(), line.size());
        copy[line.size()] = '\0';
        lines.push_back(copy);
        line.clear();
    };
    bool afterCR = false;
    char buffer[16384];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        for (size_t i = 0; i < got; ++i) {
            char c = buffer[i];
            if (afterCR) {
                afterCR = false;
                if (c == '\n') continue;  // the LF of a CR LF pair
            }
            if (c == '\n') {
                emit();
            } else if (c == '\r') {
                emit();
                afterCR = true;
            } else {
                if (line.size() == kMaxPiece) emit();
                line.push_back(c);
            }
        }
    }
    bool ok = !std::ferror(file);
    if (ok && !line.empty()) emit();
    return ok;
}

bool CFileHelpers::WriteFile(const char* path, const void* data, long size) {
    if (path == nullptr || size < 0 || (data == nullptr && size > 0)) return false;
    FILE* file = OpenFile(path, "wb");
    if (file == nullptr) return false;
    size_t count = static_cast<size_t>(size);
    bool ok = count == 0 || std::fwrite(data, 1, count, file) == count;
    if (std::fclose(file) != 0) ok = false;
    return ok;
}

namespace {

// True when the file at path holds exactly size bytes equal to data; at a name of the program's
// own (ownName) only the regular file at the name itself, never one a link there leads to. Only a
// regular file is opened, and without waiting, so a pipe that came to the path is not held open.
bool FileHolds(const char* path, const void* data, size_t size, bool ownName) {
    struct stat info {};
    // A file of the program's own that has another name too (a hard link) is written afresh, so
    // that its name holds a file of the program's alone.
    if ((ownName ? ::lstat(path, &info) : ::stat(path, &info)) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<uint64_t>(info.st_size) != size || (ownName && info.st_nlink > 1))
        return false;
    int fd = -1;
    uint64_t length = 0;
    const CUserFile::EResult opened =
        ownName ? CUserFile::OpenAtOwnName(path, size, fd, length) : CUserFile::Open(path, size, fd, length);
    if (opened != CUserFile::kOK) return false;
    bool same = length == size;
    const auto* bytes = static_cast<const unsigned char*>(data);
    unsigned char buffer[16384];
    size_t at = 0;
    while (same && at < size) {
        const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, size - at));
        same = got > 0 && std::memcmp(buffer, bytes + at, static_cast<size_t>(got)) == 0;
        at += got > 0 ? static_cast<size_t>(got) : 0;
    }
    same = same && ::read(fd, buffer, 1) == 0;
    ::close(fd);
    return same;
}

// The bytes through CFileReplacement unless the file holds them already; a file of the program's
// own (ownName) at its own name only (CFileReplacement::ReplaceOwn).
bool Replace(const char* path, const void* data, size_t size, std::string* error, CFolderFlushes* folders,
             bool ownName) {
    std::string reason;
    bool ok = path != nullptr && path[0] != '\0' && (data != nullptr || size == 0);
    if (!ok) reason = "no file name or nothing to write";
    // A descriptor's file is written into at its position whatever it holds already.
    if (ok && (ownName || !CFileReplacement::NamesOpenDescriptor(path)) && FileHolds(path, data, size, ownName))
        return true;
    if (ok)
        ok = ownName ? CFileReplacement::ReplaceOwn(path, data, size, reason)
                     : CFileReplacement::WriteWhole(path, data, size, reason, folders);
    if (!ok && error != nullptr) *error = reason;
    return ok;
}

bool ReplaceXml(const char* path, const tinyxml2::XMLDocument& document, std::string* error, bool ownName) {
    tinyxml2::XMLPrinter printer(nullptr, false);
    document.Print(&printer);
    return Replace(path, printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1), error, nullptr, ownName);
}

// LoadXmlFile and LoadOwnXmlFile.
bool LoadXml(const char* path, tinyxml2::XMLDocument& document, bool ownName) {
    std::vector<uint8_t> bytes;
    if (path == nullptr) return false;
    const bool read = ownName ? CUserFile::ReadOwnName(path, CUserFile::kMaxOwnListBytes, bytes)
                              : CUserFile::ReadOwn(path, CUserFile::kMaxOwnListBytes, bytes);
    return read && document.Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size()) == tinyxml2::XML_SUCCESS;
}

}  // namespace

bool CFileHelpers::ReplaceFile(const char* path, const void* data, size_t size, std::string* error,
                               CFolderFlushes* folders) {
    return Replace(path, data, size, error, folders, false);
}

bool CFileHelpers::ReplaceXmlFile(const char* path, const tinyxml2::XMLDocument& document, std::string* error) {
    return ReplaceXml(path, document, error, false);
}

bool CFileHelpers::ReplaceOwnXmlFile(const char* path, const tinyxml2::XMLDocument& document, std::string* error) {
    return ReplaceXml(path, document, error, true);
}

bool CFileHelpers::LoadXmlFile(const char* path, tinyxml2::XMLDocument& document) {
    return LoadXml(path, document, false);
}

bool CFileHelpers::LoadOwnXmlFile(const char* path, tinyxml2::XMLDocument& document) {
    return LoadXml(path, document, true);
}

uint64_t CFileHelpers::CalculateChecksum(const void* data, long size) {
    if (data == nullptr || size <= 0) return 0;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    uint64_t sum = 0;
    for (long k = 0; k < size; ++k) sum += static_cast<uint64_t>(bytes[k]) << (k & 63);
    return sum;
}

uint64_t CFileHelpers::CalculateFileChecksum(const char* path, long offset) {
    if (offset < 0) return 0;
    FILE* file = OpenFile(path, "rb");
    if (file == nullptr) return 0;
    uint64_t sum = 0;
    bool ok = fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
    unsigned char buffer[4096];
    uint64_t k = 0;
    size_t got;
    while (ok && (got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        for (size_t i = 0; i < got; ++i, ++k) sum += static_cast<uint64_t>(buffer[i]) << (k & 63);
    }
    if (std::ferror(file)) ok = false;
    std::fclose(file);
    return ok ? sum : 0;
}

bool CFileHelpers::GetFileMD5Hash(const char* path, char* out) {
    if (out == nullptr) return false;
    std::memset(out, 0, 33);
    // Only a regular file has a digest: a named pipe or a device that came to the path is not
    // waited on, nor read without end.
    CUserFile::EResult opened = CUserFile::kOK;
    FILE* file = path != nullptr ? CUserFile::OpenStream(path, UINT64_MAX, opened) : nullptr;
    if (file == nullptr) return false;
    bool ok;
    {
        CMD5Calculator calculator(file);
        ok = calculator.Calculate(out);
    }
    std::fclose(file);
    return ok;
}

int CFileHelpers::GetFileVersion(const char*, unsigned short*, unsigned short*, unsigned short*, unsigned short*) {
    return 0;
}

// ---- Well-known folders ----

void CFileHelpers::GetTempFolder(char* out, int size) {
    std::string folder = platform::GetFolder(platform::FolderKind::Temporary);
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    CopyOut(out, size, folder);
}

void CFileHelpers::GetUserLibraryFolder(char* out, int size) {
    CopyOut(out, size, platform::GetFolder(platform::FolderKind::Library));
}

void CFileHelpers::GetPublicDocumentsFolder(char* out, int size) {
    CopyOut(out, size, platform::GetFolder(platform::FolderKind::Caches));
}

void CFileHelpers::GetAppGroupDocumentsFolder(char* out, int size) {
    CopyOut(out, size, platform::GetFolder(platform::FolderKind::AppGroupContainer));
}

// ---- Folders and file operations ----

bool CFileHelpers::FileExists(const char* path) { return PathExists(path); }

bool CFileHelpers::DirectoryExists(const char* path) {
    if (IsNullOrEmpty(path)) return false;
    std::error_code ec;
    return fs::is_directory(fs::path(path), ec);
}

bool CFileHelpers::CreateFolder(const char* path) {
    if (IsNullOrEmpty(path) || SomethingAt(path)) return false;
    std::error_code ec;
    fs::create_directories(fs::path(path), ec);
    return !ec && fs::is_directory(fs::path(path), ec);
}

bool CFileHelpers::DeleteExistingFile(const char* path) {
    // A folder there (come to a file's name, or a link's) is the user's with all it holds, and so
    // is a pipe, a device or a socket: only a file goes, or a link itself, as a name.
    struct stat info {};
    if (IsNullOrEmpty(path) || ::lstat(path, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)))
        return false;
    return ::unlink(path) == 0;
}

bool CFileHelpers::CopyFileTo(const char* source, const char* destination) {
    if (source == nullptr || destination == nullptr) return false;
    if (std::strcmp(source, destination) == 0) return true;
    if (*destination == '\0' || !IsReadable(source)) return false;
    if (IsFileOntoFile(source, destination)) return CopyFileOnto(source, destination);
    return CopyReplacing(source, destination);
}

bool CFileHelpers::RenameFileTo(const char* source, const char* destination) { return MoveFileTo(source, destination); }

bool CFileHelpers::MoveFileTo(const char* source, const char* destination) {
    if (source == nullptr || destination == nullptr) return false;
    if (std::strcmp(source, destination) == 0) return true;
    if (*destination == '\0' || !IsReadable(source)) return false;
    if (IsFileOntoFile(source, destination)) {
        std::string reason;
        // The source's name moves; the file a link at the destination leads to is replaced.
        if (DeviceOf(source, false) == DeviceOf(destination, true))
            return CFileReplacement::PutInPlace(source, destination, CFileReplacement::eNames::Users, reason);
        // Another file system: copy, then remove the original.
        if (!CopyFileOnto(source, destination)) return false;
        std::error_code ignored;
        fs::remove(fs::path(source), ignored);
        return true;
    }
    std::error_code ec;
    if (ReplaceWith(source, destination, ec)) return true;
    if (ec != std::errc::cross_device_link) return false;
    // Another file system: copy, then remove the original.
    if (!CopyReplacing(source, destination)) return false;
    std::error_code ignored;
    fs::remove_all(fs::path(source), ignored);
    return true;
}

int64_t CFileHelpers::GetFileSize(const char* path) {
    struct stat info;
    if (IsNullOrEmpty(path) || ::stat(path, &info) != 0) return 0;
    return static_cast<int64_t>(info.st_size);
}

int32_t CFileHelpers::GetFileLastWriteTime(const char* path) {
    struct stat info;
    if (IsNullOrEmpty(path) || ::stat(path, &info) != 0) return 0;
    return static_cast<int32_t>(info.st_mtime);
}

// ---- Listings ----

void CFileHelpers::GetFilesUnderDirectory(const char* folder, const char* extension, std::vector<char*>& files,
                                          const char* suffix) {
    if (IsNullOrEmpty(folder) || extension == nullptr) return;
    bool everything = extension[0] == '*';
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!everything && LowerCase(ExtensionOf(name)) != extension) continue;
        std::string text = std::string(folder) + "/" + name;
        if (suffix != nullptr) text += std::string("?") + suffix;
        files.push_back(NewEntry(text, kListingEntrySize));
    }
}

void CFileHelpers::GetSubDirectories(const char* folder, std::vector<char*>& folders, int size, int depth,
                                     int maxDepth) {
    if (IsNullOrEmpty(folder) || size <= 0) return;
    ListSubDirectories(folder, folders, size, depth, maxDepth);
}

void CFileHelpers::GetSubDirectories(const char* folder, std::vector<char*>& folders, bool fullPaths) {
    if (IsNullOrEmpty(folder)) return;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_directory(typeError)) continue;
        std::string name = it->path().filename().string();
        folders.push_back(NewEntry(fullPaths ? std::string(folder) + "/" + name : name, kListingEntrySize));
    }
}

// ---- Zip packages ----

bool CFileHelpers::IsSafeNameComponent(const char* text, size_t length) {
    if (text == nullptr || length == 0) return false;
    if (text[0] == '.' && (length == 1 || (length == 2 && text[1] == '.'))) return false;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0 || c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
    }
    return true;
}

bool CFileHelpers::GetSafeFileName(const char* suggested, char* out, int outSize) {
    if (out == nullptr || outSize <= 0) return false;
    out[0] = 0;
    if (suggested == nullptr) return false;
    const char* last = suggested;
    for (const char* p = suggested; *p; ++p)
        if (*p == '/' || *p == '\\') last = p + 1;
    const size_t length = std::strlen(last);
    if (length > static_cast<size_t>(kPathBufferSize - 1) || length >= static_cast<size_t>(outSize) ||
        !IsSafeNameComponent(last, length))
        return false;
    std::memcpy(out, last, length + 1);
    return true;
}

int64_t CFileHelpers::GetZipUnpackCap(const char* zipPath, const char* folder, int64_t maxBytes) {
    int64_t cap = std::max<int64_t>(0, maxBytes);
    const int64_t size = IsNullOrEmpty(zipPath) ? 0 : GetFileSize(zipPath);
    if (size <= (INT64_MAX - kZipSlackBytes) / kMaxZipRatio) cap = std::min(cap, size * kMaxZipRatio + kZipSlackBytes);
    struct statvfs disk;
    if (!IsNullOrEmpty(folder) && ::statvfs(folder, &disk) == 0) {
        const long double free = static_cast<long double>(disk.f_bavail) * static_cast<long double>(disk.f_frsize);
        const long double room = free - static_cast<long double>(kZipDiskReserveBytes);
        cap = room <= 0
                  ? 0
                  : std::min<int64_t>(
                        cap, room >= static_cast<long double>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(room));
    }
    return cap;
}

bool CFileHelpers::ExtractZipFile(const char* zipPath, const char* folder, long maxEntries, int64_t maxBytes) {
    if (IsNullOrEmpty(zipPath) || folder == nullptr) return false;
    int error = 0;
    // Only a regular file, opened without waiting: a named pipe or a device that came to the
    // package's name would hold its caller.
    int fd = -1;
    uint64_t size = 0;
    if (CUserFile::Open(zipPath, UINT64_MAX, fd, size) != CUserFile::kOK) return false;
    zip_t* archive = zip_fdopen(fd, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        ::close(fd);
        return false;
    }
    zip_int64_t count = zip_get_num_entries(archive, 0);
    zip_stat_t info;
    zip_stat_init(&info);
    if (count <= 0 || count > maxEntries || zip_stat_index(archive, 0, ZIP_FL_ENC_RAW, &info) != 0) {
        zip_discard(archive);
        return false;
    }
    // The sizes the entries declare are checked before anything is written, and the bytes
    // are counted again as they come out: an entry never writes past its declared size.
    const int64_t cap = GetZipUnpackCap(zipPath, folder, maxBytes);
    int64_t declared = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_init(&info);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &info) != 0) continue;
        const bool sized = (info.valid & ZIP_STAT_SIZE) != 0 && info.size <= static_cast<zip_uint64_t>(INT64_MAX);
        if (!sized || static_cast<int64_t>(info.size) > cap - declared) {
            zip_discard(archive);
            return false;
        }
        declared += static_cast<int64_t>(info.size);
    }
    int64_t budget = declared;
    CFolderFlushes folders;
    constexpr size_t kMaxTarget = kPathBufferSize - 1;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_uint64_t index = static_cast<zip_uint64_t>(i);
        zip_stat_init(&info);
        if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &info) != 0) continue;
        if ((info.valid & ZIP_STAT_SIZE) == 0) continue;
        if ((info.valid & ZIP_STAT_NAME) == 0 || info.name == nullptr) continue;
        const char* name = info.name;
        size_t nameLength = std::strlen(name);
        if (nameLength == 0 || name[nameLength - 1] == '/' || name[nameLength - 1] == '\\') continue;
        if (!IsSafeEntryName(name)) continue;
        std::string target = std::string(folder) + "/" + name;
        // A cut name would write to some other path: such an entry is skipped.
        if (target.size() > kMaxTarget) continue;
        if (ExtractEntry(archive, index, target, static_cast<int64_t>(info.size), budget, folders) ==
            EntryResult::OverBudget) {
            zip_discard(archive);
            return false;
        }
    }
    zip_discard(archive);
    std::string unflushed;
    return folders.Flush(unflushed);
}
