// A snapshot of the cloud bucket's objects under a prefix, read from the bucket's XML listing.
#pragma once

#include <string>
#include <vector>

#include "library/CBucketFile.h"
#include "library/CompareSnapshots.h"

namespace tinyxml2 {
class XMLDocument;
}

class CListBucketResult {
public:
    // The most pages one listing may be followed through.
    static constexpr int kMaxListingPages = 1000;

    CListBucketResult();
    // Reads a listing file, only as a regular file at its own name (a link is not followed, a
    // named pipe not waited on) of at most a state list's bound. Only a whole listing is taken: a
    // file that is missing, refused, does not parse, is not a "ListBucketResult" document (an
    // error or HTML page, say), still marks itself truncated, lists a key twice or, when
    // expectedPrefix is given, lists another prefix leaves the list empty and IsComplete false,
    // and Unread says why when a file was there. Objects whose keys may not become paths are
    // left out. Each element read is a step of steps (when given): a read stopped there is
    // incomplete too.
    explicit CListBucketResult(const char* path, const char* expectedPrefix = nullptr, CSnapshotSteps* steps = nullptr);
    ~CListBucketResult();
    CListBucketResult(const CListBucketResult&) = delete;
    CListBucketResult& operator=(const CListBucketResult&) = delete;

    // Checks one page of a listing: one "ListBucketResult" element with at most one "Prefix",
    // which is expectedPrefix (when given), and an "IsTruncated" that is absent, "false" or
    // "true" (in any letter case). truncated tells whether more pages follow; next then holds
    // where the next page starts: the "NextContinuationToken" (continuation set), else the
    // "NextMarker", else the page's last key, as a bucket that names no next marker means it.
    // A truncated page that names none of them, or that would start again where it started,
    // fails.
    static bool CheckListingPage(const tinyxml2::XMLDocument& page, const char* expectedPrefix, bool& truncated,
                                 std::string& next, bool& continuation);
    static bool CheckListingPage(const tinyxml2::XMLDocument& page, const char* expectedPrefix, bool& truncated,
                                 std::string& next);
    // Moves the "Contents" of a later page to the end of the first page and marks the first
    // page as complete (no "IsTruncated", "NextMarker" or "NextContinuationToken"), in time that
    // grows with the page, not with the first page's objects.
    static void AppendListingPage(tinyxml2::XMLDocument& first, const tinyxml2::XMLDocument& page);

    bool IsComplete() const { return m_bComplete; }
    // Why the file read was not taken, in words; empty when it was, or when nothing was there.
    const std::string& Unread() const { return m_strUnread; }
    CBucketFile* AddFile(const char* key, int32_t size, int64_t lastModified, const char* md5);
    // Writes the snapshot as a whole listing of its prefix that reads back to the same
    // records, at the path's name itself (syncstate::WriteXml: a link there is replaced, never
    // written through); records of objects gone or being deleted (marks 3 and 7) are left out.
    // False when not written, with why (when given).
    bool SaveListing(const char* path, std::string* why = nullptr) const;
    // Marks each record against the previous snapshot's (CompareSnapshots); false when stopped.
    bool CompareWithPreviousState(const CListBucketResult& previous, CSnapshotSteps* steps = nullptr);
    int GetNumberOfFiles() const { return m_Files.Size(); }
    CBucketFile* GetFile(int index) const { return m_Files.At(index); }
    // The first record whose key or relative path is the text exactly.
    CBucketFile* GetFile(const char* key) const { return m_Files.Find(key); }
    // How many names the look-ups by key have compared: about one a look-up.
    uint64_t NamesCompared() const { return m_Files.Examined(); }
    const char* GetName() const { return m_strName; }
    const char* GetPrefix() const { return m_strPrefix; }
    const char* GetMarker() const { return m_strMarker; }
    // The keys below the prefix that the listing held but that may not become paths (too long,
    // or with a part no file name can be), in listing order.
    const std::vector<std::string>& RefusedKeys() const { return m_RefusedKeys; }

private:
    bool Read(const char* path, const char* expectedPrefix, CSnapshotSteps* steps);
    void Clear();

    char m_strName[256] = {};
    char m_strPrefix[512] = {};
    char m_strMarker[512] = {};
    CSnapshotRecords<CBucketFile> m_Files;
    std::vector<std::string> m_RefusedKeys;
    std::string m_strUnread;
    bool m_bComplete = false;
};
