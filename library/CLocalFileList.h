// A snapshot of the user's files under a root folder on the device, kept between synchronisations as "LocalFileList" XML.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/CLocalFile.h"
#include "library/CompareSnapshots.h"

class CLocalFileList {
public:
    // A recursive listing goes this many folder levels down, and a synchronised key no deeper.
    static constexpr int kMaxFolderDepth = 5;

    // An empty list of that root, dated now.
    explicit CLocalFileList(const char* root);
    ~CLocalFileList();
    CLocalFileList(const CLocalFileList&) = delete;
    CLocalFileList& operator=(const CLocalFileList&) = delete;

    // The record of the file at path, read from it (its size, time and digest) unless readFile
    // is false: a writer that knows what it put there sets them itself.
    CLocalFile* AddFile(const char* path, bool readFile = true);
    // The regular files of folder whose lower-case extension is extension ("*" for all) and,
    // when recursive, those of its sub-folders down to kMaxFolderDepth levels, each path whole up
    // to CLocalFile::kMaxPathLength; ".DS_Store" entries are skipped. Each sub-folder one level
    // further down that holds such files joins FoldersTooDeep. A link (the folder itself among
    // them) is never listed nor followed: one to a folder, or one of a name the listing takes,
    // joins LinksNotFollowed. Each entry met is a step of steps (when given): a listing that is
    // stopped there lists only part of the files.
    void AddFilesUnderDirectory(const char* folder, bool recursive, const char* extension,
                                CSnapshotSteps* steps = nullptr);
    // The folders whose files a listing left out for their depth, as paths.
    const std::vector<std::string>& FoldersTooDeep() const { return m_FoldersTooDeep; }
    // The links a listing met and left, as paths.
    const std::vector<std::string>& LinksNotFollowed() const { return m_LinksNotFollowed; }

    // Writes the list without the records marked deleted or queued for deletion, through a
    // temporary file that replaces the old list only when complete, at the path's name itself
    // (syncstate::WriteXml: a link there is replaced, never written through). False when not
    // written, with why (when given).
    bool SaveFilesList(const char* path, std::string* why = nullptr) const;
    // Appends the records of a saved list and takes its root and date; a record of a path
    // longer than any file's is left out. A file that does not exist leaves the list as it is
    // and counts as read; one that is no regular file at its name (a link is not followed, a
    // named pipe not waited on), is larger than any list, does not parse or holds no element is
    // a failure, adds nothing and says why in unread (when given). Each record read is a step of
    // steps (when given); stopped there, the list is read in part and the read fails.
    bool LoadFilesList(const char* path, std::string* unread = nullptr, CSnapshotSteps* steps = nullptr);

    // Marks each record against the previous snapshot's (CompareSnapshots); false when stopped.
    bool CompareWithPreviousState(const CLocalFileList& previous, CSnapshotSteps* steps = nullptr);

    int GetNumberOfFiles() const { return m_Files.Size(); }
    CLocalFile* GetFile(int index) const { return m_Files.At(index); }
    // The first record whose path or relative path is the text exactly.
    CLocalFile* GetFile(const char* path) const { return m_Files.Find(path); }
    // How many names the look-ups by path have compared: about one a look-up.
    uint64_t NamesCompared() const { return m_Files.Examined(); }
    const char* GetRootPath() const { return m_strRootPath; }
    int64_t GetSyncDate() const { return m_nSyncDate; }

private:
    CSnapshotRecords<CLocalFile> m_Files;
    std::vector<std::string> m_FoldersTooDeep;
    std::vector<std::string> m_LinksNotFollowed;
    char m_strRootPath[512] = {};
    int64_t m_nSyncDate = 0;
};
