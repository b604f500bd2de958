// Paths and names, text files, folders, copies and moves, folder listings, checksums and zip extraction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
}
class CFolderFlushes;

class CFileHelpers {
public:
    // The size of the path buffers that callers pass when no size is given.
    static constexpr int kPathBufferSize = 512;
    // The size of each text that the one-level listings append.
    static constexpr int kListingEntrySize = 256;

    // Names and paths. Every output is cut to fit outSize bytes (end mark included).
    // The part after the last "/"; without withExtension, cut at the last "." of that part.
    static void GetFileName(const char* path, char* out, bool withExtension, int outSize = kPathBufferSize);
    // fullPath: the path before its last "/"; otherwise the name of the folder holding the file.
    static void GetFileDirectoryName(const char* path, char* out, bool fullPath, int outSize = kPathBufferSize);
    // The part before the last "/"; empty when there is none.
    static void GetFilePath(const char* path, char* out, int outSize = kPathBufferSize);
    // The rest of path after base (one leading "/" or "\" skipped); empty when path does not
    // start with base or nothing follows.
    static void GetSubDirectoryName(const char* path, const char* base, char* out, int outSize = kPathBufferSize);
    // Appends "." + extension unless the extension text occurs anywhere in name; name holds at
    // most length characters (its buffer has length + 1 bytes).
    static void AddFileExtension(char* name, const char* extension, int length);
    // The first note name (e.g. "C4") found among the "."-separated pieces of a file name,
    // trying the pieces from n - skip - 1 down to 1; 0 when none.
    static int ParseNoteNumberFromFileName(const char* name, int length, int skip);

    // Text files, whole files and checksums.
    static FILE* OpenFile(const char* path, const char* mode);
    // Appends each line (at most 4094 characters a piece; line ends "\n", "\r\n" or "\r"
    // removed) as a new char array the caller frees with delete[]. False when it cannot be opened.
    static bool ReadLinesFromTextFile(const char* path, std::vector<char*>& lines);
    // The same from an open stream, to its end (the caller closes it); false on a read error.
    static bool ReadLinesFromStream(FILE* file, std::vector<char*>& lines);
    // Writes the bytes to a new or truncated file; false when it cannot be created or written.
    static bool WriteFile(const char* path, const void* data, long size);
    // Replaces the file with the bytes: they are written to a new file beside it and renamed
    // over it, so a reader sees the old file or the new one, never half of either; a file that
    // holds these bytes already is left as it is. A link to a file is kept and the file it leads
    // to replaced; anything at the path that is not a regular file (a folder, a named pipe, a
    // device) is refused and left as it is, as is a read-only file; a path that names an open
    // descriptor (/dev/stdout) is written into at its position (CFileReplacement). False when
    // it cannot be written, the reason in error when given (the old file stays). A writer of many
    // files gives its batch of folders, which puts each folder's entries on the disk once at the
    // batch's end; without one the folder is flushed at once.
    static bool ReplaceFile(const char* path, const void* data, size_t size, std::string* error = nullptr,
                            CFolderFlushes* folders = nullptr);
    // The same with a document's text, indented as tinyxml2 saves it.
    static bool ReplaceXmlFile(const char* path, const tinyxml2::XMLDocument& document, std::string* error = nullptr);
    // The same for a file the program writes for itself at its own name (its index, its
    // catalogues): a link there is replaced itself as a name, never written through, and a hard
    // link's other name keeps what it held (CFileReplacement::ReplaceOwn).
    static bool ReplaceOwnXmlFile(const char* path, const tinyxml2::XMLDocument& document,
                                  std::string* error = nullptr);
    // Parses the XML file into document as tinyxml2's LoadFile would, but reads it as a file of
    // the program's own (CUserFile::ReadOwn): never waiting on a named pipe there, which is told
    // and left as it is. False when it is missing, refused or no document.
    static bool LoadXmlFile(const char* path, tinyxml2::XMLDocument& document);
    // The same for a file the program writes for itself at its own name (CUserFile::ReadOwnName):
    // a link there is taken for no file.
    static bool LoadOwnXmlFile(const char* path, tinyxml2::XMLDocument& document);
    // Sum of every byte k shifted left by (k mod 64), modulo 2^64.
    static uint64_t CalculateChecksum(const void* data, long size);
    // The same sum over a file from offset to its end; 0 when the file cannot be read.
    static uint64_t CalculateFileChecksum(const char* path, long offset);
    // MD5 of the whole file as 32 lower-case hex digits and a NUL (out holds 33 bytes); when the
    // file cannot be read, or is no regular file (a named pipe, a device), out is all NUL and the
    // result false.
    static bool GetFileMD5Hash(const char* path, char* out);
    // No version data on this platform: always 0, the outputs are not written.
    static int GetFileVersion(const char* path, unsigned short* major, unsigned short* minor, unsigned short* build,
                              unsigned short* revision);

    // Well-known folders (no trailing separator), cut to fit size bytes.
    static void GetTempFolder(char* out, int size);
    static void GetUserLibraryFolder(char* out, int size);
    // The process's Caches folder.
    static void GetPublicDocumentsFolder(char* out, int size);
    // The app-group container shared by the app and the extension.
    static void GetAppGroupDocumentsFolder(char* out, int size);

    // Folders and file operations.
    static bool FileExists(const char* path);
    static bool DirectoryExists(const char* path);
    // False when anything exists at the path; otherwise creates it with its parents.
    static bool CreateFolder(const char* path);
    // Removes the file, or a link as a name (never what it leads to); false when nothing is there,
    // when a folder, a pipe, a device or a socket is (left as it is with what it holds), or when
    // the removal failed.
    static bool DeleteExistingFile(const char* path);
    // Replace the destination with a copy of (or with) the source. True at once for the same
    // path text. False when the source cannot be read or the operation fails; the destination
    // is then left as it was. A file copied or moved onto anything but a folder is put in place
    // as ReplaceFile puts it (a link there kept and its file replaced; a read-only file, a named
    // pipe, a device or a descriptor's path refused; the bytes on the disk before the rename).
    // A folder at the destination (or a link, where a folder is copied or moved) is the user's:
    // the copy or move is refused and it keeps what it holds.
    static bool CopyFileTo(const char* source, const char* destination);
    static bool RenameFileTo(const char* source, const char* destination);
    static bool MoveFileTo(const char* source, const char* destination);
    // Size in bytes; 0 when the attributes cannot be read.
    static int64_t GetFileSize(const char* path);
    // Modification time in whole seconds since 1970; 0 when unavailable.
    static int32_t GetFileLastWriteTime(const char* path);

    // Listings. Every appended text is a new char array the caller frees with delete[]; a
    // failure keeps what was appended before it.
    // One level: each entry whose lower-case extension equals extension (every entry when
    // extension begins with "*"), as folder + "/" + name [+ "?" + suffix] in 256 bytes.
    static void GetFilesUnderDirectory(const char* folder, const char* extension, std::vector<char*>& files,
                                       const char* suffix = nullptr);
    // Every sub-folder as folder + "/" + name in size bytes, each followed by its own
    // sub-folders while depth < maxDepth.
    static void GetSubDirectories(const char* folder, std::vector<char*>& folders, int size, int depth, int maxDepth);
    // One level: every sub-folder's full path (fullPaths) or bare name, in 256 bytes.
    static void GetSubDirectories(const char* folder, std::vector<char*>& folders, bool fullPaths);

    // Names that come from outside (a drop, a catalogue, a listing) and become part of a path.
    // One component: 1 to length characters, not "." or "..", no "/", "\\" or control character.
    static bool IsSafeNameComponent(const char* text, size_t length);
    // The last part (after the last "/" or "\\") of a suggested name, when it is a safe component
    // of at most kPathBufferSize - 1 characters; false and an empty out otherwise.
    static bool GetSafeFileName(const char* suggested, char* out, int outSize = kPathBufferSize);

    // The most entries a zip package may hold and the most its files may unpack to.
    static constexpr long kMaxZipEntries = 10000;
    static constexpr int64_t kMaxZipBytes = int64_t(4) << 30;
    // What a package may unpack to besides maxBytes: this many times its own size and a little
    // over (packages of presets and samples shrink far less), and what the folder's disk has
    // free but a reserve.
    static constexpr int64_t kMaxZipRatio = 200;
    static constexpr int64_t kZipSlackBytes = int64_t(1) << 20;
    static constexpr int64_t kZipDiskReserveBytes = int64_t(64) << 20;
    // The most the package at zipPath may unpack to in folder: the least of maxBytes, its
    // ratio cap and the free space.
    static int64_t GetZipUnpackCap(const char* zipPath, const char* folder, int64_t maxBytes);
    // Writes every file entry of the zip package below folder, in the package's order. False
    // when the package cannot be opened, holds no entries, its first entry cannot be read, it
    // holds more than maxEntries entries, or the sizes its entries declare add up to more than
    // GetZipUnpackCap (nothing is written then); an entry that inflates past its declared size
    // stops there and fails the package (what was written before stays). Entries with an
    // absolute name or a ".." part, and entries that cannot be written, are skipped.
    static bool ExtractZipFile(const char* zipPath, const char* folder, long maxEntries = kMaxZipEntries,
                               int64_t maxBytes = kMaxZipBytes);
};
