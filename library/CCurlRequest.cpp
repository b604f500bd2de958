// The state of one libcurl request of the web service client: handle, headers, file and reply.
#include "library/CCurlRequest.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/CStringHelpers.h"
#include "foundation/CUserFile.h"
#include "library/CWebService.h"
#include "library/SyncStateFiles.h"

namespace {

std::atomic<CCurlRequest::FileWrite> g_FileWrite{nullptr};

}  // namespace

void CCurlRequest::SetFileWrite(FileWrite write) { g_FileWrite.store(write, std::memory_order_release); }

CCurlRequest::CCurlRequest(CWebService* owner, int transferType)
    : m_pOwner(owner),
      m_nTransferType(transferType),
      m_pHandle(nullptr),
      m_pHeaders(nullptr),
      m_pHeaderText(nullptr),
      m_pFile(nullptr),
      m_pReply(nullptr),
      m_nReplyCapacity(0),
      m_nReplyLength(0),
      m_nBytesReceived(0),
      m_Head{},
      m_nHeadLength(0),
      m_nHttpStatus(0),
      m_nMaxBytes(INT64_MAX),
      m_nDeadlineBaseSeconds(0),
      m_nDeadlineBytesPerSecond(0) {}

CCurlRequest::~CCurlRequest() {
    CloseFile();
    if (m_pHandle) CCurlLibrary::easy_cleanup(m_pHandle);
    if (m_pHeaders) CCurlLibrary::slist_free_all(m_pHeaders);
    CStringHelpers::WipeAndDelete(m_pHeaderText);
    // Replies may hold an access token: leave nothing of them behind.
    CStringHelpers::Wipe(m_pReply, static_cast<size_t>(m_nReplyCapacity));
    CStringHelpers::Wipe(m_Head, kHeadSize);
    delete[] m_pReply;
}

bool CCurlRequest::Reset() {
    if (m_pHandle) CCurlLibrary::easy_cleanup(m_pHandle);
    m_pHandle = CCurlLibrary::easy_init();
    m_nReplyLength = 0;
    m_nBytesReceived = 0;
    m_nHeadLength = 0;
    m_nHttpStatus = 0;
    m_strETag.clear();
    m_nRetryAfter = -1;
    m_nEditTime = 0;
    m_nWriteError = 0;
    m_bPastCap = false;
    if (m_pReply) m_pReply[0] = 0;
    return m_pHandle != nullptr;
}

bool CCurlRequest::AddBearerHeader(const char* token, int limit) {
    if (!token || !m_pHandle || limit <= 0) return false;
    static const char prefix[] = "Authorization: Bearer ";
    if (!m_pHeaderText) m_pHeaderText = new char[limit + 1];
    size_t room = static_cast<size_t>(limit);
    size_t used = std::min(room, sizeof prefix - 1);
    std::memcpy(m_pHeaderText, prefix, used);
    size_t tokenLength = std::min(std::strlen(token), room - used);
    std::memcpy(m_pHeaderText + used, token, tokenLength);
    m_pHeaderText[used + tokenLength] = 0;
    // libcurl keeps its own copy of each header line.
    curl_slist* list = CCurlLibrary::slist_append(m_pHeaders, m_pHeaderText);
    CStringHelpers::Wipe(m_pHeaderText, std::strlen(m_pHeaderText));
    if (!list) return false;
    m_pHeaders = list;
    CCurlLibrary::easy_setopt(m_pHandle, CURLOPT_HTTPHEADER, m_pHeaders);
    return true;
}

bool CCurlRequest::AddHeader(const std::string& line) {
    if (!m_pHandle) return false;
    curl_slist* list = CCurlLibrary::slist_append(m_pHeaders, line.c_str());
    if (!list) return false;
    m_pHeaders = list;
    CCurlLibrary::easy_setopt(m_pHandle, CURLOPT_HTTPHEADER, m_pHeaders);
    return true;
}

bool CCurlRequest::OpenOutputFile(const char* path) {
    CloseFile();
    m_nWriteError = 0;
    // The name is the download's own: a regular file an earlier run left there goes, and so does a
    // link (itself, never what it leads to), and the file is made afresh, exclusively. Anything
    // else at the name (a named pipe, a folder, a device, a socket) is the user's: never written
    // into, replaced or waited on.
    // Held until the request goes, after its caller put the file in place or removed it: a
    // clean-up of the folder in any process leaves the file meanwhile.
    m_Writing = path != nullptr ? COwnFolder::CWriting(path) : COwnFolder::CWriting();
    // A folder another process holds (one stopped inside its clean-up) gets no download this time.
    if (m_Writing.HeldElsewhere()) {
        m_nWriteError = EBUSY;
        return false;
    }
    const bool ours = path != nullptr && syncstate::RemoveOwn(path);
    const int fd = ours ? ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666) : -1;
    m_OutputFile = {};
    if (fd >= 0) ::fstat(fd, &m_OutputFile);
    m_pFile = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (m_pFile == nullptr) {
        m_nWriteError = path == nullptr ? EINVAL : (ours ? errno : EEXIST);
        if (fd >= 0) ::close(fd);
    }
    return m_pFile != nullptr;
}

bool CCurlRequest::OpenInputFile(const char* path) {
    CloseFile();
    // A file of the user's, opened as every reader of theirs opens one: a named pipe or a device
    // that came to its name is neither waited on nor sent without end.
    CUserFile::EResult opened = CUserFile::kOK;
    m_pFile = path ? CUserFile::OpenStream(path, UINT64_MAX, opened) : nullptr;
    return m_pFile != nullptr;
}

void CCurlRequest::CloseFile() {
    if (m_pFile) {
        // A full disk often shows only when the last buffer is written out.
        if (std::fclose(m_pFile) != 0 && m_nWriteError == 0) m_nWriteError = errno;
        m_pFile = nullptr;
    }
}

void CCurlRequest::UseReplyBuffer() {
    if (!m_pReply) {
        m_pReply = new (std::nothrow) char[kInitialReplyCapacity];
        if (m_pReply) {
            m_nReplyCapacity = kInitialReplyCapacity;
            m_pReply[0] = 0;
        }
    }
    CCurlLibrary::easy_setopt(m_pHandle, CURLOPT_WRITEFUNCTION, &CCurlRequest::curl_write_buffer_function);
    CCurlLibrary::easy_setopt(m_pHandle, CURLOPT_WRITEDATA, this);
}

void CCurlRequest::UseOutputFile() {
    CCurlLibrary::easy_setopt(m_pHandle, CURLOPT_WRITEFUNCTION, &CCurlRequest::curl_write_file_function);
    CCurlLibrary::easy_setopt(m_pHandle, CURLOPT_WRITEDATA, this);
}

void CCurlRequest::EnableProgress() {
    CCurlLibrary::easy_setopt(m_pHandle, CURLOPT_NOPROGRESS, 0L);
    CCurlLibrary::easy_setopt(m_pHandle, CURLOPT_XFERINFOFUNCTION, &CCurlRequest::curl_downloadprogress_function);
    CCurlLibrary::easy_setopt(m_pHandle, CURLOPT_XFERINFODATA, this);
}

void CCurlRequest::SetLimits(int64_t maxBytes, int baseSeconds, int64_t bytesPerSecond) {
    m_nMaxBytes = std::max<int64_t>(0, maxBytes);
    m_nDeadlineBaseSeconds = std::max(1, baseSeconds);
    m_nDeadlineBytesPerSecond = std::max<int64_t>(1, bytesPerSecond);
    // A reply that announces more than the cap is refused before its body comes.
    CCurlLibrary::easy_setopt(m_pHandle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_nMaxBytes));
    EnableProgress();
}

bool CCurlRequest::Fits(size_t length) const {
    return length <= static_cast<uint64_t>(m_nMaxBytes - std::min(m_nMaxBytes, m_nBytesReceived));
}

bool CCurlRequest::IsPastDeadline(int64_t largestBytes) const {
    if (m_nDeadlineBaseSeconds <= 0) return false;
    const double allowed = m_nDeadlineBaseSeconds + static_cast<double>(largestBytes) / m_nDeadlineBytesPerSecond;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Start).count() > allowed;
}

CURLcode CCurlRequest::Perform(bool acceptRedirect) {
    if (!m_pHandle) return CURLE_FAILED_INIT;
    m_Start = std::chrono::steady_clock::now();
    CURLcode code = CCurlLibrary::easy_perform(m_pHandle);
    m_nHttpStatus = 0;
    CCurlLibrary::easy_getinfo(m_pHandle, CURLINFO_RESPONSE_CODE, &m_nHttpStatus);
    // The write that a reply past its cap was refused by is no failure to write: the answer
    // was larger than the request takes.
    if (code == CURLE_WRITE_ERROR && m_bPastCap) return CURLE_FILESIZE_EXCEEDED;
    if (code != CURLE_OK) return code;
    if (m_nHttpStatus >= 200 && m_nHttpStatus <= 299) return CURLE_OK;
    if (acceptRedirect && m_nHttpStatus >= 300 && m_nHttpStatus <= 399) return CURLE_OK;
    // A body that came with an error status is never taken as the answer.
    return CURLE_HTTP_RETURNED_ERROR;
}

bool CCurlRequest::IsHtmlPage() const { return IsHtmlText(m_Head, static_cast<size_t>(m_nHeadLength)); }

bool CCurlRequest::IsHtmlText(const char* text, size_t length) {
    if (!text) return false;
    size_t i = 0;
    if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) i = 3;
    const auto skipBlanks = [&] {
        while (i < length && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    };
    const auto startsWith = [&](const char* mark) {
        const size_t n = std::strlen(mark);
        if (length - i < n || strncasecmp(text + i, mark, n) != 0) return false;
        // "<html" must end its name: "<htmlx" is no page.
        if (i + n == length) return true;
        const char next = text[i + n];
        return next == '>' || next == ' ' || next == '\t' || next == '\r' || next == '\n';
    };
    skipBlanks();
    if (i < length && startsWith("<?xml")) {
        // An XHTML page: its declaration, then the page.
        const char* end = static_cast<const char*>(std::memchr(text + i, '>', length - i));
        if (!end) return false;
        i = static_cast<size_t>(end - text) + 1;
        skipBlanks();
    }
    return startsWith("<!doctype html") || startsWith("<html") || startsWith("<head") || startsWith("<body");
}

bool CCurlRequest::DiffersFromAnnouncedLength() const {
    if (!m_pHandle) return false;
    curl_off_t announced = -1;
    if (CCurlLibrary::easy_getinfo(m_pHandle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) != CURLE_OK) return false;
    return announced >= 0 && announced != static_cast<curl_off_t>(m_nBytesReceived);
}

bool CCurlRequest::IsErrorText() const { return m_nHeadLength >= 5 && std::memcmp(m_Head, "Error", 5) == 0; }

void CCurlRequest::GetErrorText(char* out, int size) const {
    if (!out || size <= 0) return;
    out[0] = 0;
    if (!IsErrorText() || m_nHeadLength <= 6) return;
    int length = std::min(m_nHeadLength - 6, std::min(511, size - 1));
    std::memcpy(out, m_Head + 6, static_cast<size_t>(length));
    out[length] = 0;
}

void CCurlRequest::KeepHead(const char* data, size_t length) {
    if (m_nHeadLength >= kHeadSize) return;
    size_t take = std::min(length, static_cast<size_t>(kHeadSize - m_nHeadLength));
    std::memcpy(m_Head + m_nHeadLength, data, take);
    m_nHeadLength += static_cast<int>(take);
}

bool CCurlRequest::AppendToReply(const char* data, size_t length) {
    if (!m_pReply) return false;
    if (length > static_cast<size_t>(CWebService::kMaxReplyBytes - m_nReplyLength)) return RefusePastCap() != 0;
    int needed = m_nReplyLength + static_cast<int>(length);
    if (needed > m_nReplyCapacity / 2) {
        // Grow geometrically so that the new capacity is at least twice the needed length.
        int64_t capacity = m_nReplyCapacity;
        int64_t before;
        do {
            before = capacity;
            capacity *= 2;
        } while (before < needed);
        capacity = std::min<int64_t>(capacity, CWebService::kMaxReplyBytes + 1);
        if (capacity > m_nReplyCapacity) {
            char* grown = new (std::nothrow) char[static_cast<size_t>(capacity)];
            if (!grown) return false;
            std::memcpy(grown, m_pReply, static_cast<size_t>(m_nReplyLength));
            CStringHelpers::Wipe(m_pReply, static_cast<size_t>(m_nReplyLength));
            delete[] m_pReply;
            m_pReply = grown;
            m_nReplyCapacity = static_cast<int>(capacity);
        }
    }
    if (needed + 1 > m_nReplyCapacity) return false;
    std::memcpy(m_pReply + m_nReplyLength, data, length);
    m_nReplyLength = needed;
    m_pReply[m_nReplyLength] = 0;
    return true;
}

size_t CCurlRequest::curl_write_buffer_function(char* data, size_t size, size_t count, void* userdata) {
    CCurlRequest* request = static_cast<CCurlRequest*>(userdata);
    if (!request || (size != 0 && count > SIZE_MAX / size)) return 0;
    size_t length = size * count;
    if (!request->Fits(length)) return request->RefusePastCap();
    request->KeepHead(data, length);
    if (!request->AppendToReply(data, length)) return 0;
    request->m_nBytesReceived += static_cast<int64_t>(length);
    return length;
}

size_t CCurlRequest::curl_write_file_function(char* data, size_t size, size_t count, void* userdata) {
    CCurlRequest* request = static_cast<CCurlRequest*>(userdata);
    if (!request || !request->m_pFile || (size != 0 && count > SIZE_MAX / size)) return 0;
    size_t length = size * count;
    if (!request->Fits(length)) return request->RefusePastCap();
    request->KeepHead(data, length);
    const FileWrite write = g_FileWrite.load(std::memory_order_acquire);
    size_t written =
        write != nullptr ? write(data, 1, length, request->m_pFile) : std::fwrite(data, 1, length, request->m_pFile);
    if (written != length && request->m_nWriteError == 0) request->m_nWriteError = errno != 0 ? errno : EIO;
    request->m_nBytesReceived += static_cast<int64_t>(written);
    return written;
}

void CCurlRequest::CaptureHeaders() {
    CCurlLibrary::easy_setopt(m_pHandle, CURLOPT_HEADERFUNCTION, &CCurlRequest::curl_header_function);
    CCurlLibrary::easy_setopt(m_pHandle, CURLOPT_HEADERDATA, this);
}

size_t CCurlRequest::curl_header_function(char* data, size_t size, size_t count, void* userdata) {
    CCurlRequest* request = static_cast<CCurlRequest*>(userdata);
    if (!request || (size != 0 && count > SIZE_MAX / size)) return 0;
    const size_t length = size * count;
    const char* colon = static_cast<const char*>(std::memchr(data, ':', length));
    if (colon == nullptr) return length;
    const std::string name(data, static_cast<size_t>(colon - data));
    std::string value(colon + 1, length - static_cast<size_t>(colon + 1 - data));
    const size_t first = value.find_first_not_of(" \t\"");
    const size_t last = value.find_last_not_of(" \t\r\n\"");
    value = first == std::string::npos || last < first ? std::string() : value.substr(first, last - first + 1);
    // A number of at most that many digits, else -1.
    const auto number = [&value](size_t digits) -> int64_t {
        if (value.empty() || value.size() > digits || value.find_first_not_of("0123456789") != std::string::npos)
            return -1;
        return std::strtoll(value.c_str(), nullptr, 10);
    };
    if (strcasecmp(name.c_str(), "etag") == 0) {
        // A tag longer than any listing keeps is no tag of ours.
        request->m_strETag = value.size() <= 255 ? value : std::string();
    } else if (strcasecmp(name.c_str(), "retry-after") == 0) {
        // Only the form in seconds: a date would need this machine's clock to agree.
        request->m_nRetryAfter = static_cast<int>(number(9));
    } else if (strcasecmp(name.c_str(), kEditTimeHeader) == 0) {
        request->m_nEditTime = std::max<int64_t>(0, number(12));
    }
    return length;
}

size_t CCurlRequest::curl_read_function(char* data, size_t size, size_t count, void* userdata) {
    CCurlRequest* request = static_cast<CCurlRequest*>(userdata);
    if (!request || !request->m_pFile) return CURL_READFUNC_ABORT;
    if (size != 0 && count > SIZE_MAX / size) return CURL_READFUNC_ABORT;
    size_t n = std::fread(data, 1, size * count, request->m_pFile);
    if (n == 0 && std::ferror(request->m_pFile)) return CURL_READFUNC_ABORT;
    return n;
}

int CCurlRequest::curl_downloadprogress_function(void* userdata, curl_off_t downloadTotal, curl_off_t downloadNow,
                                                 curl_off_t uploadTotal, curl_off_t uploadNow) {
    CCurlRequest* request = static_cast<CCurlRequest*>(userdata);
    if (!request) return 0;
    if (request->m_pOwner && request->m_nTransferType >= 0)
        request->m_pOwner->UpdateProgress(request->m_nTransferType, downloadTotal, downloadNow, uploadTotal, uploadNow);
    // Non-zero aborts the transfer: past its deadline, or once the app is going.
    if (request->m_pOwner && request->m_pOwner->RequestsEnded()) return 1;
    return request->IsPastDeadline(std::max({downloadTotal, downloadNow, uploadTotal, uploadNow})) ? 1 : 0;
}
