// Writing a file at a path in one piece: a regular file there is replaced in one step, anything else there is left to its owner.
#pragma once

#include <cstddef>
#include <cstdio>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/foundation/COwnFolder.h"

// The folders whose new entries a batch of writes puts on the disk once, at the batch's end,
// rather than once a file: a download of thousands of files into a few folders flushes each
// folder once. Each file's own bytes still go to the disk before its rename; only the folders'
// entries wait for Flush, which the batch's writer calls before anything it records says the
// files are there (and the destructor, for a batch that ends without it). A writer of one file
// gives no batch, and its folder is flushed at once after the rename.
class CFolderFlushes {
public:
    CFolderFlushes() = default;
    ~CFolderFlushes();
    CFolderFlushes(const CFolderFlushes&) = delete;
    CFolderFlushes& operator=(const CFolderFlushes&) = delete;

    // A folder whose entries changed (a file renamed into it, a folder made in it).
    void Add(const std::string& folder) { m_Folders.insert(folder); }
    // Makes the folders down to folder that are missing, each folder one was made in noted, so
    // that the new folder's own entry reaches the disk with the files put in it. Whether folder
    // is a folder now, the system's reason in error when not.
    bool MakeFolders(const std::string& folder, std::error_code& error);
    // Puts each folder's entries on the disk once and forgets them all; false with the reason
    // of the first that could not be (the others are still flushed).
    bool Flush(std::string& error);
    bool Empty() const { return m_Folders.empty(); }

private:
    std::set<std::string> m_Folders;
};

// Where the path names nothing or a regular file, the new file is written beside it under a
// name made afresh for this write (TemporaryPathBeside: created exclusively, never through a
// link, so a name planted there beforehand is neither followed nor taken; the file's name cut
// short in it where the whole would not fit the folder's limit on names) and renamed over it by Commit: a reader sees
// the old file or the new one, never half of either, and the new file's bytes are on the disk
// before the rename (and the folder's entry after it, or at the end of the writer's batch:
// CFolderFlushes). A link to a regular file is the user's
// choice of place: the file is written where the link leads, and the link stays. The new file
// takes the old one's permissions, or those a new file gets from the process's umask. A file
// its owner made read-only (no write permission for this process by its mode; for the
// superuser, none for anybody) is refused with a message and left as it is, and so is one that a
// reader of the user's files would not read for its size and told as left as it is
// (platform::KeepUnread).
// A path that names one of the process's open descriptors (/dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N or a link to one of them) is written into through that descriptor, at its
// position, never replaced or truncated: a regular file behind it keeps what it held before
// and what is written into it after (a descriptor of another process, whose position is not
// the process's to share, is refused). Anything else at the path (a folder, a named pipe, a
// device, a socket, a link that leads nowhere) is never replaced, truncated or removed: a
// writer that can stream (eOthers::WriteInto) writes into it as it is, with no seeking back;
// every other writer is refused with a message that names what is there (a regular file behind
// a descriptor is written into by every writer). A folder is refused for every writer.
// A file the program writes for itself (a cache, an index, a catalogue, a list, the cloud sync's
// state and journal: eOthers::Own) and a finished download put at its own name (PutInPlace with
// eNames::Own, StageInPlace) replace a link there itself, as a name, the final rename included:
// the file the link leads to is never written, and a hard link's other name keeps what it held.
class CFileReplacement {
public:
    enum class eOthers {
        Refuse,
        WriteInto,
        // A file of the program's own at its own name, as eNames::Own puts one: a link there
        // (wherever it leads, or nowhere) is replaced itself as a name, never followed; a folder,
        // a pipe, a device or a socket there is the user's and refused as for Refuse.
        Own,
    };
    // Whose names PutInPlace moves a finished file between.
    enum class eNames {
        // The user's both: a link to a regular file at the path is written through (the file it
        // leads to replaced, the link kept), and the finished name is moved as it is.
        Users,
        // A file of the program's own (a download staged in its folders) put at a user's name:
        // the path as for Users; the finished name must hold a regular file, never a link.
        OwnToUsers,
        // The program's own both (a download's final or staging name, a cache): a link at the
        // path, wherever it leads, is replaced itself as a name and never followed, so the file it
        // leads to is never touched; the finished name must hold a regular file, never a link.
        // A folder, a pipe, a device or a socket there is the user's and refused as for Users.
        Own,
    };

    CFileReplacement() = default;
    ~CFileReplacement() { Abort(); }
    CFileReplacement(const CFileReplacement&) = delete;
    CFileReplacement& operator=(const CFileReplacement&) = delete;

    // False with the reason in error (nothing is then left behind).
    bool Open(const std::string& path, eOthers others, std::string& error);
    // The open file to write into (nullptr when none is open).
    FILE* File() const { return m_pFile; }
    // Writing into what was at the path (a pipe, a device, or an open descriptor of the
    // process's, whatever it leads to): it is never sought back in, and nothing is renamed.
    bool IsStream() const { return m_bStream; }
    // The name written under until Commit; empty for a stream or when nothing is open.
    const std::string& GetTemporaryPath() const { return m_strTemporary; }
    // Flushes and closes, then puts the written file in the path's place, its folder's entry
    // flushed at once or, given a batch, left to it. False with the reason (the temporary file
    // removed, what was at the path kept).
    bool Commit(std::string& error, CFolderFlushes* folders = nullptr);
    // Closes and removes the temporary file; what was at the path stays as it was.
    void Abort();

    // The whole of the bytes at path, as Open (refusing anything but a regular file), a write
    // and Commit do.
    static bool WriteWhole(const std::string& path, const void* data, size_t size, std::string& error,
                           CFolderFlushes* folders = nullptr);
    // The same for a file the program writes for itself at its own name, a link there replaced as
    // a name (eOthers::Own).
    static bool ReplaceOwn(const std::string& path, const void* data, size_t size, std::string& error);
    // Removes a file the program keeps for itself at its own name (a start's drop of its caches):
    // a regular file there, or a link (itself, never what it leads to). A folder, a pipe, a device
    // or a socket is the user's: left as it is with what it holds, and told among the files the
    // start refused (platform::TellRefusedFile). Whether nothing of the program's is there now.
    static bool RemoveOwnName(const std::string& path);
    // A path made afresh beside path for a file of the program's own to be written under until
    // it takes its place (a download, a package's unpacking): path's name, cut short where the
    // whole would not fit the folder's limit, then ".tmp-" and a token of the program's own
    // (ownnames::Beside), as every write here names its file.
    static std::string TemporaryPathBeside(const std::string& path);
    // Whether name (a name in a folder, no path) is one such a write of the name of in the same
    // folder made, which a write killed before its rename leaves: of (or of cut short), ".tmp-"
    // and a token this installation gave it; a name of that look without such a token (the
    // user's, or one an older version wrote) is not. Such a file is its writer's while it writes
    // (COwnFolder::CWriting), a leftover once nothing holds it.
    static bool IsTemporaryNameOf(const std::string& name, const std::string& of);
    // The same whatever name it was written beside: for a folder the program writes files of many
    // names into (a package's content, the user's presets).
    static bool IsTemporaryName(const std::string& name);
    // Removes the temporary files that writes of path killed before their rename left beside it
    // (COwnFolder::RemoveFiles of its folder, of those names alone), for a file whose folder may
    // be the user's: nothing is told, and a folder that is no folder at its own name keeps them.
    static void RemoveLeftoversOf(const std::string& path);
    // A copy of the regular file source, put at path as WriteWhole puts its bytes.
    static bool CopyWhole(const std::string& source, const std::string& path, std::string& error,
                          CFolderFlushes* folders = nullptr);
    // Whether path holds nothing or a regular file (through links): what a writer may replace;
    // false with the message Open refuses anything else with.
    static bool IsReplaceable(const std::string& path, std::string& error);
    // For a writer that wrote a file of its own beside path: renames it over path as Commit does
    // (for eNames::Users and OwnToUsers the file a link there leads to replaced, for Own the
    // link itself; false with the reason, and the caller's file left to it, when what is there
    // is not a regular file or a link the names allow).
    // flushed: the finished file's bytes are on the disk already (FlushFiles), and are not
    // flushed again.
    static bool PutInPlace(const std::string& finished, const std::string& path, eNames names, std::string& error,
                           CFolderFlushes* folders = nullptr, bool flushed = false);
    // Puts the bytes of each of the files on the disk, several files at once, so that the file
    // system commits many of them together rather than one a commit: what a writer that puts a
    // batch of finished files in place does first, each then put in place as flushed. Whether
    // each file's bytes were (false where it could not be opened or flushed).
    static std::vector<bool> FlushFiles(const std::vector<std::string>& files);
    // For a file staged in the writer's own folders that a later PutInPlace (or Commit of a copy)
    // moves on to its last place: renamed over path, a staging name of the program's own, as
    // eNames::Own does, but neither its bytes nor the folder's entry are flushed here; the move
    // on puts the bytes on the disk before its own rename, and a staged name lost to a power cut
    // is only fetched again.
    static bool StageInPlace(const std::string& finished, const std::string& path, std::string& error);
    // For a writer that writes its file in place from the start (a take that stays readable as it
    // grows): a regular file at the path (through links) or a new one, opened for writing and
    // emptied; a regular file behind an open descriptor the path names, written into at the
    // descriptor's position and never emptied; anything else, and a read-only file, is refused
    // as Open refuses it, without opening it. The descriptor, or -1 with the reason in error.
    static int OpenInPlace(const std::string& path, int mode, std::string& error);
    // What OpenInPlace opens, with what a writer that rewrites its start needs.
    struct SInPlace {
        // Written into at its position.
        int file = -1;
        // Where the writer rewrites what it wrote at an offset (pwrite): file itself, or, where
        // file appends (a descriptor the shell opened with >>), a second opening of the same
        // file that does not; the same number as file when it is file.
        int rewrite = -1;
        // The path named an open descriptor: the file is the user's, never emptied or removed.
        bool descriptor = false;
        // The regular file the path leads to (empty for a descriptor): what a writer removes
        // when it gives up before its file holds anything.
        std::string target;
    };
    static bool OpenInPlace(const std::string& path, int mode, SInPlace& opened, std::string& error);
    // Closes what OpenInPlace opened; false with the reason when the file's close fails.
    static bool CloseInPlace(SInPlace& opened, std::string& error);
    // Whether the path names one of the process's open descriptors (see above).
    static bool NamesOpenDescriptor(const std::string& path);

    // The system calls that put a file in place, which a test may stand in for to record their
    // order: the sync of a file or a folder and the rename. Null (the default) for the system's.
    struct SSystemCalls {
        int (*sync)(int descriptor);
        int (*rename)(const char* from, const char* to);
    };
    static void SetSystemCalls(const SSystemCalls* calls);

private:
    FILE* m_pFile = nullptr;
    bool m_bStream = false;
    // Opened as eOthers::Own: put in place as eNames::Own puts a file, a link there replaced.
    bool m_bOwn = false;
    std::string m_strPath;
    std::string m_strTarget;
    std::string m_strTemporary;
    // The temporary file's folder held against a clean-up until the file is renamed or removed.
    COwnFolder::CWriting m_Writing;
};
