// The state of one libcurl request of the web service client: handle, headers, file and reply.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "library/CCurlLibrary.h"
#include "platform/foundation/COwnFolder.h"

class CWebService;

class CCurlRequest {
public:
    // Bytes of the response's head kept for the error-page and error-text tests: the longest
    // error text (511) after the six characters "Error" and one separator.
    static constexpr int kHeadSize = 6 + 511;
    static constexpr int kInitialReplyCapacity = 16384;

    // transferType: the eTransferType whose progress this request reports, or -1 for a
    // request that reports none.
    CCurlRequest(CWebService* owner, int transferType);
    ~CCurlRequest();
    CCurlRequest(const CCurlRequest&) = delete;
    CCurlRequest& operator=(const CCurlRequest&) = delete;

    // A fresh easy handle (any previous one released); false when libcurl gives none.
    bool Reset();
    CURL* Handle() const { return m_pHandle; }

    // "Authorization: Bearer " + token, cut to limit characters; the text is wiped after use.
    bool AddBearerHeader(const char* token, int limit);

    // One more header line ("Name: value") of no secret.
    bool AddHeader(const std::string& line);

    // Output into a file, the download's own ".tmp" beside its destination: made afresh at that
    // name (a regular file or a link there replaced as a name, never followed); a named pipe, a
    // folder, a device or a socket there is refused, left as it is and never waited on. False
    // when it cannot be, the reason in WriteError (EEXIST for what is not the download's at the
    // name).
    bool OpenOutputFile(const char* path);
    // The output file as OpenOutputFile made it (its device and inode count; zeros before), by
    // which a reader of the download knows the file at the name for the one it wrote.
    const struct stat& OutputFile() const { return m_OutputFile; }
    // Input from a file for an upload: only a regular file, never waited on.
    bool OpenInputFile(const char* path);
    void CloseFile();

    void UseReplyBuffer();
    void UseOutputFile();
    void EnableProgress();
    // The most the reply may hold, and the request's deadline: baseSeconds plus a second for
    // every bytesPerSecond it moves (the larger of the announced size and what has come so
    // far, up or down). A reply over the cap or a request past its deadline fails. Enables the
    // progress callback, which checks both.
    void SetLimits(int64_t maxBytes, int baseSeconds, int64_t bytesPerSecond);

    // Performs the request and reads the HTTP status. A response outside 200 to 299 that the
    // caller does not expect counts as failure (CURLE_HTTP_RETURNED_ERROR); a reply past the
    // cap of SetLimits or of the reply buffer as too large (CURLE_FILESIZE_EXCEEDED).
    CURLcode Perform(bool acceptRedirect = false);
    long HttpStatus() const { return m_nHttpStatus; }

    const char* Reply() const { return m_pReply; }
    int ReplyLength() const { return m_nReplyLength; }
    int64_t BytesReceived() const { return m_nBytesReceived; }

    // The header an upload carries its file's edit time in (seconds since 1970), which a
    // download reads back: the time the bucket shows is the upload's, not the edit's.
    static constexpr const char* kEditTimeHeader = "x-goog-meta-edited";
    // Keeps the response's "ETag" (without its quotes), "Retry-After" and edit-time headers.
    void CaptureHeaders();
    const std::string& ETag() const { return m_strETag; }
    // The seconds a "Retry-After" asked for (-1 when none came, or not as seconds).
    int RetryAfterSeconds() const { return m_nRetryAfter; }
    // The edit time the object carries (0 when none).
    int64_t EditTime() const { return m_nEditTime; }
    // The errno of a write to the output file that failed (its close included), else 0.
    int WriteError() const { return m_nWriteError; }

    // The write of a download's bytes into its file (fwrite's arguments and result), which a test
    // may stand in for to meet a full disk; null (the default) for fwrite.
    using FileWrite = size_t (*)(const void* data, size_t size, size_t count, FILE* file);
    static void SetFileWrite(FileWrite write);

    // Tests of the response's first bytes.
    bool IsHtmlPage() const;
    // Whether text begins (after white space and a byte-order mark) with an HTML document's
    // opening, in any letter case: "<!DOCTYPE html", "<html", "<head", "<body" or "<?xml" with
    // an "<html" following it.
    static bool IsHtmlText(const char* text, size_t length);
    // The body was shorter or longer than the length the response's header announced.
    bool DiffersFromAnnouncedLength() const;
    bool IsErrorText() const;
    // The error text of a reply beginning "Error": from its seventh character, at most 511.
    void GetErrorText(char* out, int size) const;

    // libcurl callbacks; userdata is the request.
    static size_t curl_write_buffer_function(char* data, size_t size, size_t count, void* userdata);
    static size_t curl_write_file_function(char* data, size_t size, size_t count, void* userdata);
    static size_t curl_header_function(char* data, size_t size, size_t count, void* userdata);
    static size_t curl_read_function(char* data, size_t size, size_t count, void* userdata);
    static int curl_downloadprogress_function(void* userdata, curl_off_t downloadTotal, curl_off_t downloadNow,
                                              curl_off_t uploadTotal, curl_off_t uploadNow);

private:
    bool AppendToReply(const char* data, size_t length);
    void KeepHead(const char* data, size_t length);
    // Whether length more bytes stay within the cap.
    bool Fits(size_t length) const;
    // Notes that the reply passed its cap and gives the write callbacks' refusal (0), which ends
    // the request; Perform then reports it as too large, not as a failed write.
    size_t RefusePastCap() {
        m_bPastCap = true;
        return 0;
    }
    bool IsPastDeadline(int64_t largestBytes) const;

    CWebService* m_pOwner;
    int m_nTransferType;
    CURL* m_pHandle;
    curl_slist* m_pHeaders;
    char* m_pHeaderText;
    FILE* m_pFile;
    char* m_pReply;
    int m_nReplyCapacity;
    int m_nReplyLength;
    int64_t m_nBytesReceived;
    bool m_bPastCap = false;
    char m_Head[kHeadSize];
    int m_nHeadLength;
    long m_nHttpStatus;
    int64_t m_nMaxBytes;
    int m_nDeadlineBaseSeconds;
    int64_t m_nDeadlineBytesPerSecond;
    std::chrono::steady_clock::time_point m_Start;
    std::string m_strETag;
    int m_nRetryAfter = -1;
    int64_t m_nEditTime = 0;
    int m_nWriteError = 0;
    struct stat m_OutputFile {};
    // The output file's folder, held against a clean-up while the download's own name stands there.
    COwnFolder::CWriting m_Writing;
};
