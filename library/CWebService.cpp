// Client of the maker's web service and of the cloud file bucket, with its own transfer worker.
#include "library/CWebService.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "engine/CEngineGlobals.h"
#include "engine/CEngineInterface.h"
#include "foundation/CCommonHelpers.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CSettings.h"
#include "foundation/CStringHelpers.h"
#include "foundation/CUserFile.h"
#include "foundation/CWorkerJobHandlers.h"
#include "library/CCurlRequest.h"
#include "library/CListBucketResult.h"
#include "library/CProductMetadata.h"
#include "library/SyncStateFiles.h"
#include "platform/foundation/CFileReplacement.h"

namespace {

constexpr int kDefaultConnectTimeout = 15;
constexpr int kDefaultLowSpeedTime = 60;
constexpr int kRequestTextLimit = 8191;

const char kNoInternet[] = "Internet connection is not available";
const char kFirewall[] = "Internet connection not available, please check your firewall settings!";
const char kNoConnection[] = "Internet connection not available!";
const char kPingFailed[] = "Internet connection not available";
const char kFileRequestFailed[] = "Error occured while connecting to web service!";
const char kListingFailed[] = "Error occured while getting file list from cloud!";
const char kDownloadFailed[] = "Error occured while downloading file";
const char kUploadFailed[] = "Error occured while uploading file";
const char kDeleteFailed[] = "Error occured while deleting file";
const char kRemoteFileFailed[] = "Could not download remote file";
const char kNoSession[] = "No web service session is open";
const char kDamagedReply[] = "The web service's reply is damaged";
const char kPlainAddress[] = "The web service's address is not secure";

// Every libcurl request of the process shares one global initialisation.
std::mutex g_CurlInitLock;
bool g_bCurlInitialised = false;

std::atomic<CWebService::ProductMetadataLoader> g_pProductMetadataLoader{nullptr};

// The "Retry-After" of the last request this thread made, in seconds (-1: none to wait for). A
// request runs whole on its caller's thread, and the transfer worker's and a cloud run's
// requests must not take each other's.
thread_local int t_nRetryAfter = -1;

// What the last call a thread made on a service left, for that thread to read: a call runs whole
// on its caller's thread, and the transfer worker's job and a cloud run's step on another thread
// would otherwise take each other's text and status (a refusal told by an upload's cleared text).
struct SCallOutcome {
    uint64_t service = 0;  // 0: the record is free
    long httpStatus = 0;
    bool listingNotStored = false;
    std::string error, cause, etag;
};

// A thread calls on few services in turn; the one it used least recently makes room.
thread_local std::array<SCallOutcome, 4> t_Outcomes;

std::atomic<uint64_t> g_nNextServiceSerial{1};

// The calling thread's record for the service, nullptr when its calls left none.
const SCallOutcome* FoundOutcome(uint64_t service) {
    for (const SCallOutcome& record : t_Outcomes)
        if (record.service == service) return &record;
    return nullptr;
}

// The calling thread's record for the service, made when there is none, first in the thread's list
// (a reference good until the thread's next look-up).
SCallOutcome& Outcome(uint64_t service) {
    auto at = std::find_if(t_Outcomes.begin(), t_Outcomes.end(),
                           [service](const SCallOutcome& record) { return record.service == service; });
    if (at == t_Outcomes.end()) {
        at = t_Outcomes.end() - 1;
        *at = SCallOutcome();
        at->service = service;
    }
    std::rotate(t_Outcomes.begin(), at, at + 1);
    return t_Outcomes.front();
}

// Appends text to out (holding at most limit characters) and keeps it terminated.
void Append(char* out, int limit, const char* text) {
    if (!out || !text || limit <= 0) return;
    size_t used = std::strlen(out);
    if (used >= static_cast<size_t>(limit)) return;
    size_t room = static_cast<size_t>(limit) - used;
    size_t n = std::min(std::strlen(text), room);
    std::memcpy(out + used, text, n);
    out[used + n] = 0;
}

// What a request was doing ("Error occured while downloading file") and why it failed, in
// words where the cause is known, else libcurl's code.
std::string FailureText(const char* doing, int code, long httpStatus, int writeError) {
    const std::string cause = CWebService::FailureCause(code, httpStatus, writeError);
    return std::string(doing) + (cause.empty() ? ", curl error code=" + std::to_string(code) : ": " + cause);
}

bool StartsWith(const char* text, const char* prefix) {
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool IsWebAddress(const char* text) {
    return text && (strncasecmp(text, "http://", 7) == 0 || strncasecmp(text, "https://", 8) == 0);
}

// A web address without its query and fragment, which may carry signatures and keys; any other
// path as it is.
std::string WithoutQuery(const char* path) {
    if (!path) return std::string();
    std::string text(path);
    if (IsWebAddress(path)) text = text.substr(0, text.find_first_of("?#"));
    return text;
}

// The last part of an address's path, its %XX escapes decoded: the name of the object it names.
std::string ObjectNameOf(const char* url) {
    const std::string path = WithoutQuery(url);
    const std::string last = path.substr(path.rfind('/') + 1);
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string name;
    for (size_t i = 0; i < last.size(); ++i) {
        if (last[i] == '%' && i + 2 < last.size() && digit(last[i + 1]) >= 0 && digit(last[i + 2]) >= 0) {
            name += static_cast<char>(digit(last[i + 1]) * 16 + digit(last[i + 2]));
            i += 2;
        } else {
            name += last[i];
        }
    }
    return name;
}

// A name made afresh beside the destination that a download is written to first, a name of the
// program's own that a killed run's clean-up knows for one (CFileReplacement::IsTemporaryNameOf).
std::string TemporaryPath(const char* destination) { return CFileReplacement::TemporaryPathBeside(destination); }

// Whether the download's temporary name still holds the file the download wrote there (written:
// that file as it was made): what came there while the bytes arrived (a link, a named pipe, a
// folder, a socket, another file) is neither read nor put in place. why names it when not.
bool HoldsWritten(const std::string& temporary, const struct stat& written, std::string& why) {
    struct stat info {};
    const bool there = ::lstat(temporary.c_str(), &info) == 0;
    if (there && S_ISREG(info.st_mode) && info.st_dev == written.st_dev && info.st_ino == written.st_ino) return true;
    if (!there)
        why = temporary + ": the file the download wrote there is gone";
    else if (S_ISREG(info.st_mode))
        why = temporary + ": another file came to its name in place of the one the download wrote";
    else
        why = temporary + ": " + syncstate::KindOf(temporary, info.st_mode) +
              " came to its name in place of the file the download wrote; it is left as it is";
    return false;
}

// Puts the finished temporary file in the destination's place in one step, only while the
// temporary name holds the file the download wrote (written, where the caller knows it). Every
// download's destination is a name of the app's own (a cache, a listing, a staging name): a link
// there is replaced itself, never followed into the file it leads to; a folder, a pipe, a device
// or a socket there is left as it is (the download fails). A staging file (staged) is moved
// on by its taker, whose move puts the bytes on the disk: flushing them here as well would cost
// every file of a large download a second flush of its bytes and one of the staging folder.
// False with what kept the download from its name in why (a full disk as every write tells it).
bool ReplaceWith(const std::string& temporary, const char* destination, std::string& why, bool staged = false,
                 const struct stat* written = nullptr) {
    if (written != nullptr && !HoldsWritten(temporary, *written, why)) return false;
    std::string error;
    const bool placed =
        staged ? CFileReplacement::StageInPlace(temporary, destination, error)
               : CFileReplacement::PutInPlace(temporary, destination, CFileReplacement::eNames::Own, error);
    const int code = errno;
    if (!placed) why = code == ENOSPC || code == EDQUOT ? CWebService::FailureCause(CURLE_WRITE_ERROR, 0, code) : error;
    return placed;
}

// A download's own file: a link, a named pipe or a folder that came to its name is not the
// download's to remove.
void RemoveFile(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(path.c_str());
}

// Accepts an identifier of printable characters without blanks, 1 to 63 of them.
bool IsValidSessionId(const char* text, size_t length) {
    if (length == 0 || length > 63) return false;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x21 || c > 0x7e) return false;
    }
    return true;
}

// Why an upload's file was not opened, naming it and what stands there: a named pipe, a folder, a
// socket or a device, which the reader refuses without waiting on it, or a file it cannot open.
std::string UnsentRefusal(const char* path) {
    const int code = errno;
    struct stat info {};
    if (::stat(path, &info) == 0 && !S_ISREG(info.st_mode) && ::lstat(path, &info) == 0)
        return std::string(path) + ": it is " + syncstate::KindOf(path, info.st_mode) +
               ", not a regular file; it is left as it is and not sent";
    return std::string(path) + ": it cannot be read (" + std::strerror(code) + ")";
}

// The session in words, as a refusal names it.
constexpr const char* kSessionIdentifierForm = "one word of 1 to 63 printable characters";

// Reads the session identifier from a file that only this user can read; false otherwise, with
// why the file at the path is refused (empty when nothing is there).
bool ReadSessionFile(const char* path, char* out, int size, std::string& why) {
    why.clear();
    // Only the regular file at the name, never waited on (a named pipe there would hold the run).
    int fd = -1;
    uint64_t bytes = 0;
    const CUserFile::EResult opened = CUserFile::OpenAtOwnName(path, UINT64_MAX, fd, bytes);
    struct stat st {};
    if (opened != CUserFile::kOK) {
        const int code = errno;
        if (::lstat(path, &st) != 0) {
            if (errno != ENOENT) why = std::string("cannot be looked at (") + std::strerror(errno) + ")";
            return false;
        }
        // A link is not followed: the session is read only from the file at its own name.
        const std::string kind = syncstate::KindOf(path, st.st_mode);
        if (S_ISLNK(st.st_mode))
            why = "is " + kind + ", which is not followed";
        else if (!S_ISREG(st.st_mode))
            why = "is " + kind + ", not a regular file";
        else
            why = std::string("cannot be opened (") + std::strerror(code) + ")";
        return false;
    }
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && st.st_uid != ::geteuid()) {
        why = "belongs to another user";
        ok = false;
    } else if (ok && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        char mode[8] = {};
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        why = std::string("may be opened by other users than its owner (its permissions are ") + mode + ")";
        ok = false;
    }
    char buffer[128] = {};
    ssize_t n = ok ? ::read(fd, buffer, sizeof buffer - 1) : -1;
    ::close(fd);
    size_t length = 0;
    while (n > 0 && length < static_cast<size_t>(n) && buffer[length] != '\r' && buffer[length] != '\n') ++length;
    ok = ok && n > 0 && IsValidSessionId(buffer, length) && static_cast<int>(length) < size;
    if (ok) {
        std::memcpy(out, buffer, length);
        out[length] = 0;
    } else if (why.empty()) {
        why = std::string("holds no session identifier (") + kSessionIdentifierForm + " on its first line)";
    }
    CStringHelpers::Wipe(buffer, sizeof buffer);
    return ok;
}

// Job handlers through which every transfer worker reaches its web service.
const SWebServiceJobHandlers kJobHandlers = {
    [](CWebService* s, const char* url, const char* path, const char* token) {
        if (s) s->DownloadFile(url, path, token);
    },
    [](CWebService* s, const char* path, int64_t size, const char* url, const char* token) {
        if (s) s->UploadFile(path, size, url, token);
    },
    [](CWebService* s, const char* path, const char* token) {
        if (s) s->DeleteRemoteFile(path, token);
    },
    [](CWebService* s) {
        if (s) s->IncreaseNumberOfFilesInTransferQueue();
    },
    [](CWebService* s) {
        if (s) s->DecreaseNumberOfFilesInTransferQueue();
    },
};

// The folders and files below the documents root that cloud synchronisation may delete.
const char* const kSyncedFolders[] = {"Presets", "Samples", "Waveforms", "Scales"};
const char* const kSyncedFiles[] = {"FavouritePresets.txt", "MidiPrograms.xml"};

bool IsInsideFolder(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// The path a delete job may remove, or empty: a regular file of the synchronised set, named
// below the documents root with no "." or ".." part and no link on the way or at the name. A
// link is never followed, so that no deletion of one name unlinks the file another name (the
// file's own among them) leads to.
std::string ResolveDeletableLocalFile(const char* path) {
    if (!path || !*path) return std::string();
    char folder[512] = {};
    CEngineGlobals::GetPath(folder, 511, eSettingAppGroupFolder);
    std::string root = folder;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    const std::string file = path;
    if (root.empty() || file.size() <= root.size() + 1 || file.compare(0, root.size(), root) != 0 ||
        file[root.size()] != '/')
        return std::string();
    const std::string relative = file.substr(root.size() + 1);
    for (size_t start = 0;;) {
        const size_t slash = relative.find('/', start);
        const std::string part = relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return std::string();
        struct stat st;
        if (::lstat((root + "/" + relative.substr(0, slash)).c_str(), &st) != 0) return std::string();
        if (slash == std::string::npos) {
            if (!S_ISREG(st.st_mode)) return std::string();
            break;
        }
        if (!S_ISDIR(st.st_mode)) return std::string();
        start = slash + 1;
    }
    for (const char* name : kSyncedFiles)
        if (relative == name) return file;
    // The user's own set, and the same set of the public online library that mirror runs
    // keep below the documents root.
    for (const std::string& parent : {std::string(), std::string("OnlineLibrary/")}) {
        for (const char* name : kSyncedFolders)
            if (IsInsideFolder(relative, parent + name)) return file;
    }
    return std::string();
}

}  // namespace

CWebService::CWebService(CEngineInterface* engine)
    : m_nTransferStatus(eTransferStatusStarted),
      m_nTransferType(eTransferTypePackage),
      m_bTransferRunning(false),
      m_nProgressDone(0),
      m_nProgressTotal(0),
      m_pEngine(engine),
      m_nResultCode(kResultNone),
      m_nSerial(g_nNextServiceSerial.fetch_add(1)),
      m_strSessionId{},
      m_strServiceEndpoint{},
      m_strBucketEndpoint{},
      m_strDistributor{},
      m_nConnectTimeout(kDefaultConnectTimeout),
      m_nLowSpeedTime(kDefaultLowSpeedTime),
      m_nDeadlineSeconds(kDefaultDeadlineSeconds),
      m_nDeadlineBytesPerSecond(kDefaultDeadlineBytesPerSecond),
      m_nFilesInTransferQueue(0) {
    if (CSettings* settings = CEngineGlobals::GetSettings()) {
        CStringHelpers::CopyBounded(m_strServiceEndpoint, settings->GetSetting(kServiceEndpointSetting),
                                    sizeof m_strServiceEndpoint - 1);
        CStringHelpers::CopyBounded(m_strBucketEndpoint, settings->GetSetting(kBucketEndpointSetting),
                                    sizeof m_strBucketEndpoint - 1);
    }
    CStringHelpers::CopyBounded(m_strDistributor, engine ? engine->GetDistributor() : "Dravo",
                                sizeof m_strDistributor - 1);
    CWorkerJobHandlers::SetWebServiceHandlers(&kJobHandlers);
    m_TransferThread.Start();
    LoadCrashReportList();
}

CWebService::~CWebService() {
    EndRequests();
    m_TransferThread.Join();
    // The one request of the service's going, the session's end, takes a second at most: a
    // server that does not answer holds no quit. (The HTTP library's global state is shared by
    // every client of the process and stays set up.)
    m_bRequestsEnded.store(false, std::memory_order_release);
    EndSession(1);
    SaveSentCrashLogs();
    for (char* name : m_SentCrashReports) delete[] name;
    CStringHelpers::Wipe(m_strSessionId, sizeof m_strSessionId);
}

void CWebService::EndRequests() {
    {
        // A transfer waiting out a "Retry-After" gives up at once.
        std::lock_guard<std::mutex> guard(m_StopLock);
        m_bStopping = true;
    }
    m_bRequestsEnded.store(true, std::memory_order_release);
    m_StopCondition.notify_all();
    m_RoomCondition.notify_all();
    m_TransferThread.RequestStop();
}

bool CWebService::TransfersEnded() const { return !m_TransferThread.IsServing(); }

// ---- Accessors ----

std::string CWebService::GetTransferFilePath() const {
    std::lock_guard<std::mutex> guard(m_TextLock);
    return m_strTransferFilePath;
}

std::string CWebService::GetLastUploadETag() const {
    const SCallOutcome* outcome = FoundOutcome(m_nSerial);
    return outcome ? outcome->etag : std::string();
}

long CWebService::GetLastHttpStatus() const {
    const SCallOutcome* outcome = FoundOutcome(m_nSerial);
    return outcome ? outcome->httpStatus : 0;
}

bool CWebService::ListingNotStored() const {
    const SCallOutcome* outcome = FoundOutcome(m_nSerial);
    return outcome && outcome->listingNotStored;
}

void CWebService::SetTransferFilePath(const char* path, const char* name) {
    std::string shown = WithoutQuery(path);
    std::string named = name != nullptr ? std::string(name) : shown.substr(shown.rfind('/') + 1);
    std::lock_guard<std::mutex> guard(m_TextLock);
    m_strTransferFilePath = std::move(shown);
    m_strTransferName = std::move(named);
}

std::string CWebService::GetTransferName() const {
    std::lock_guard<std::mutex> guard(m_TextLock);
    return m_strTransferName;
}

void CWebService::GetTransferProgress(int* done, int* total) const {
    if (done) *done = m_nProgressDone.load();
    if (total) *total = m_nProgressTotal.load();
}

void CWebService::GetLastErrorMessage(char* buffer, int limit) const {
    if (!buffer || limit < 0) return;
    buffer[0] = 0;
    if (const SCallOutcome* outcome = FoundOutcome(m_nSerial)) Append(buffer, limit, outcome->error.c_str());
}

void CWebService::SetLastError(const char* text) {
    std::string& error = Outcome(m_nSerial).error;
    error.assign(text ? text : "", text ? strnlen(text, kErrorTextBytes - 1) : 0);
}

int CWebService::Publish(int result) {
    m_nResultCode = result;
    return result;
}

bool CWebService::IsServerAvailable() const {
    int result = m_nResultCode.load();
    return result != kResultNoConnection && result != kResultPingNotAnswered;
}

const char* CWebService::GetSentCrashReport(int index) const {
    if (index < 0 || index >= static_cast<int>(m_SentCrashReports.size())) return nullptr;
    return m_SentCrashReports[static_cast<size_t>(index)];
}

void CWebService::LoadCrashReportList() {
    char path[512] = {};
    CEngineGlobals::GetPath(path, 511, eSettingAppGroupFolder);
    Append(path, 511, "/");
    Append(path, 511, kSentCrashLogsFile);
    if (!CFileHelpers::FileExists(path)) return;
    std::vector<char*> lines;
    CUserFile::ReadOwnNameLines(path, CUserFile::kMaxOwnListBytes, lines);
    for (char* line : lines) {
        // A line of the list holds at most 254 characters; the line end is already gone.
        if (std::strlen(line) > 254) line[254] = 0;
        m_SentCrashReports.push_back(line);
    }
}

void CWebService::SetProductMetadataLoader(ProductMetadataLoader loader) { g_pProductMetadataLoader = loader; }

void CWebService::SetEndpoints(const char* serviceEndpoint, const char* bucketEndpoint) {
    CStringHelpers::CopyBounded(m_strServiceEndpoint, serviceEndpoint, sizeof m_strServiceEndpoint - 1);
    CStringHelpers::CopyBounded(m_strBucketEndpoint, bucketEndpoint, sizeof m_strBucketEndpoint - 1);
}

std::string CWebService::GetBucketEndpoint() const { return m_strBucketEndpoint; }

void CWebService::SetNetworkTimeouts(int connectSeconds, int lowSpeedSeconds) {
    m_nConnectTimeout = std::max(1, connectSeconds);
    m_nLowSpeedTime = std::max(1, lowSpeedSeconds);
}

void CWebService::SetRequestDeadline(int baseSeconds, int bytesPerSecond) {
    m_nDeadlineSeconds = std::max(1, baseSeconds);
    m_nDeadlineBytesPerSecond = std::max(1, bytesPerSecond);
}

std::string CWebService::FailureCause(int code, long httpStatus, int writeError) {
    const std::string curl = " (curl error code=" + std::to_string(code) + ")";
    if (writeError == ENOSPC || writeError == EDQUOT) return "disk full";
    if (code == CURLE_HTTP_RETURNED_ERROR && httpStatus >= 400) {
        const std::string status = " (HTTP " + std::to_string(httpStatus) + ")";
        switch (httpStatus) {
            case 429: return "too many requests" + status;
            case 503: return "server unavailable" + status;
            case 401: return "not authorised" + status;
            case 403: return "access denied" + status;
            case 404: return "not found" + status;
            default: return (httpStatus >= 500 ? "server error" : "request refused") + status;
        }
    }
    if (code == CURLE_HTTP_RETURNED_ERROR) {
        const std::string status = " (HTTP " + std::to_string(httpStatus) + ")";
        // A redirect is followed only where no token goes with the request, and only once.
        if (httpStatus >= 300 && httpStatus <= 399) return "the server sent the request to another address" + status;
        return "the server's answer was no answer to the request" + status;
    }
    switch (code) {
        case CURLE_WRITE_ERROR:
            return "the file could not be written" +
                   (writeError != 0 ? std::string(" (") + std::strerror(writeError) + ")" : curl);
        case CURLE_READ_ERROR: return "the file could not be read" + curl;
        case CURLE_COULDNT_RESOLVE_HOST: return "the server's name is not known" + curl;
        case CURLE_COULDNT_CONNECT: return "no connection to the server" + curl;
        case CURLE_OPERATION_TIMEDOUT: return "the server did not answer in time" + curl;
        case CURLE_PARTIAL_FILE: return "the answer was cut short" + curl;
        case CURLE_GOT_NOTHING: return "the server closed the connection" + curl;
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR: return "the connection broke" + curl;
        case CURLE_ABORTED_BY_CALLBACK: return "the transfer took too long" + curl;
        case CURLE_FILESIZE_EXCEEDED: return "the answer is larger than the app takes";
        case CURLE_UNSUPPORTED_PROTOCOL: return "the address is not secure" + curl;
        default: return std::string();
    }
}

std::string CWebService::GetLastFailureCause() const {
    const SCallOutcome* outcome = FoundOutcome(m_nSerial);
    return outcome ? outcome->cause : std::string();
}

// ---- Request building ----

void CWebService::GenerateRequestString(char* out, const char* base, const char* action, const char** pairs,
                                        int limit) {
    if (!out || limit < 0) return;
    out[0] = 0;
    Append(out, limit, base);
    Append(out, limit, "?action=");
    Append(out, limit, action);
    for (int i = 0; pairs && pairs[i]; i += 2) {
        Append(out, limit, "&");
        Append(out, limit, pairs[i]);
        Append(out, limit, "=");
        char encoded[1024];
        encoded[0] = 0;
        CCommonHelpers::EncodeUrlString(pairs[i + 1] ? pairs[i + 1] : "", encoded, sizeof encoded);
        Append(out, limit, encoded);
        CStringHelpers::Wipe(encoded, sizeof encoded);
    }
}

void CWebService::GenerateFormString(char* out, const char* action, const char** pairs, int limit) {
    if (!out || limit < 0) return;
    out[0] = 0;
    Append(out, limit, "action=");
    Append(out, limit, action);
    for (int i = 0; pairs && pairs[i]; i += 2) {
        Append(out, limit, "&");
        Append(out, limit, pairs[i]);
        Append(out, limit, "=");
        Append(out, limit, pairs[i + 1] ? pairs[i + 1] : "");
    }
}

// ---- Sessions and requests ----

bool CWebService::InitializeCurlSession() {
    std::lock_guard<std::mutex> guard(g_CurlInitLock);
    if (!g_bCurlInitialised) {
        if (CCurlLibrary::global_init(CURL_GLOBAL_ALL) != CURLE_OK) {
            SetLastError(kNoInternet);
            m_nResultCode = kResultNoConnection;
            return false;
        }
        g_bCurlInitialised = true;
    }
    return true;
}

void CWebService::ConfigureRequest(CCurlRequest& request, int timeout, int64_t maxBytes) const {
    CURL* h = request.Handle();
    CCurlLibrary::easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    CCurlLibrary::easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    CCurlLibrary::easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    CCurlLibrary::easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    CCurlLibrary::easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    CCurlLibrary::easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    CCurlLibrary::easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_nConnectTimeout));
    CCurlLibrary::easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    CCurlLibrary::easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_nLowSpeedTime));
    if (timeout > 0) CCurlLibrary::easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(timeout));
    request.SetLimits(maxBytes, m_nDeadlineSeconds, m_nDeadlineBytesPerSecond);
}

int CWebService::PerformToFile(CCurlRequest& request, const char* url, bool acceptRedirect, int64_t maxBytes) const {
    request.UseOutputFile();
    CCurlLibrary::easy_setopt(request.Handle(), CURLOPT_URL, url);
    ConfigureRequest(request, 0, maxBytes);
    return request.Perform(acceptRedirect);
}

bool CWebService::TakeErrorReply(const CCurlRequest& request, bool fileExpected) {
    if (fileExpected && request.IsHtmlPage()) {
        SetLastError(kRemoteFileFailed);
        return true;
    }
    if (!request.IsErrorText()) return false;
    char text[512];
    request.GetErrorText(text, sizeof text);
    SetLastError(text);
    return true;
}

int CWebService::ProcessServiceRequest(CCurlRequest& request, const char* action, const char** pairs, bool asForm,
                                       int timeout, int64_t maxBytes) {
    char* text = new char[kRequestTextLimit + 1];
    CURL* h = request.Handle();
    if (asForm) {
        GenerateFormString(text, action, pairs, kRequestTextLimit);
        CCurlLibrary::easy_setopt(h, CURLOPT_URL, m_strServiceEndpoint);
        CCurlLibrary::easy_setopt(h, CURLOPT_POSTFIELDS, text);
        CCurlLibrary::easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(std::strlen(text)));
    } else {
        GenerateRequestString(text, m_strServiceEndpoint, action, pairs, kRequestTextLimit);
        CCurlLibrary::easy_setopt(h, CURLOPT_URL, text);
    }
    ConfigureRequest(request, timeout, maxBytes);
    CURLcode code = request.Perform();
    CStringHelpers::Wipe(text, kRequestTextLimit + 1);
    delete[] text;
    return code;
}

int CWebService::ProcessCurlSession(const char* action, const char** pairs, bool asForm, char* reply, int replyLimit,
                                    int timeout) {
    int result = kResultNone;
    int code = ProcessBufferedRequest(action, pairs, asForm, reply, replyLimit, timeout, result);
    m_nResultCode = result;
    return code;
}

int CWebService::ProcessBufferedRequest(const char* action, const char** pairs, bool asForm, char* reply,
                                        int replyLimit, int timeout, int& result) {
    if (reply && replyLimit >= 0) reply[0] = 0;
    SetLastError("");
    CCurlRequest request(this, -1);
    result = kResultNoConnection;
    if (!InitializeCurlSession()) return CURLE_FAILED_INIT;
    if (!request.Reset()) {
        SetLastError(kNoInternet);
        return CURLE_FAILED_INIT;
    }
    request.UseReplyBuffer();
    int code = ProcessServiceRequest(request, action, pairs, asForm, timeout, kMaxReplyBytes);
    if (code == CURLE_COULDNT_CONNECT) {
        SetLastError(kFirewall);
        result = kResultNoConnection;
    } else if (code != CURLE_OK) {
        SetLastError(kNoConnection);
        result = kResultNoConnection;
    } else if (TakeErrorReply(request, false)) {
        result = kResultError;
    } else {
        if (reply && replyLimit >= 0) {
            int n = std::min(request.ReplyLength(), replyLimit);
            if (n > 0) std::memcpy(reply, request.Reply(), static_cast<size_t>(n));
            reply[n] = 0;
        }
        result = kResultSuccess;
    }
    return code;
}

int CWebService::ProcessCurlSession(const char* action, const char** pairs, bool asForm, const char* destination,
                                    int timeout) {
    int result = kResultNone;
    int code = ProcessFileRequest(action, pairs, asForm, destination, timeout, kMaxObjectBytes, nullptr, result);
    m_nResultCode = result;
    return code;
}

int CWebService::ProcessFileRequest(const char* action, const char** pairs, bool asForm, const char* destination,
                                    int timeout, int64_t maxBytes, bool (*accept)(const char* path), int& result) {
    result = kResultNoConnection;
    SetLastError("");
    if (!destination || !*destination) {
        SetLastError(kFileRequestFailed);
        result = kResultNoConnection;
        return CURLE_WRITE_ERROR;
    }
    if (!InitializeCurlSession()) return CURLE_FAILED_INIT;
    CCurlRequest request(this, -1);
    if (!request.Reset()) {
        SetLastError(kNoInternet);
        result = kResultNoConnection;
        return CURLE_FAILED_INIT;
    }
    const std::string temporary = TemporaryPath(destination);
    int code = CURLE_WRITE_ERROR;
    m_bTransferRunning = true;
    if (request.OpenOutputFile(temporary.c_str())) {
        request.UseOutputFile();
        code = ProcessServiceRequest(request, action, pairs, asForm, timeout, maxBytes);
    }
    request.CloseFile();
    m_bTransferRunning = false;
    result = kResultSuccess;
    if (code == CURLE_COULDNT_CONNECT) {
        SetLastError(kFirewall);
        result = kResultNoConnection;
    } else if (code != CURLE_OK) {
        SetLastError(kFileRequestFailed);
        result = kResultNoConnection;
    } else if (TakeErrorReply(request, true)) {
        // An error page or error text never replaces the stored file.
        result = kResultError;
    } else if (std::string why; !HoldsWritten(temporary, request.OutputFile(), why)) {
        SetLastError(why.c_str());
        result = kResultNoConnection;
        code = CURLE_WRITE_ERROR;
    } else if (accept && !accept(temporary.c_str())) {
        SetLastError(kDamagedReply);
        result = kResultError;
    } else if (!ReplaceWith(temporary, destination, why, false, &request.OutputFile())) {
        SetLastError(why.c_str());
        result = kResultNoConnection;
        code = CURLE_WRITE_ERROR;
    }
    RemoveFile(temporary);
    return code;
}

int CWebService::PingServer(int timeout) {
    if (!InitializeCurlSession()) return kResultNoConnection;
    const char* pairs[] = {"productCode", "TV1", "versionNumber", "1.5.4", nullptr};
    char reply[256] = {};
    int result = kResultNone;
    ProcessBufferedRequest("Ping", pairs, true, reply, 255, timeout, result);
    if (result != kResultSuccess) {
        m_nResultCode = kResultNoConnection;
        SetLastError(kPingFailed);
        return kResultNoConnection;
    }
    // An answered ping makes the service available again after a failed request.
    if (std::strcmp(reply, "Success") == 0) {
        m_nResultCode = kResultSuccess;
        return kResultSuccess;
    }
    m_nResultCode = kResultPingNotAnswered;
    return kResultPingNotAnswered;
}

int CWebService::GetLatestProductsMetadata() {
    const int result = DownloadLatestProductsMetadata();
    if (result == kResultSuccess) {
        if (ProductMetadataLoader loader = g_pProductMetadataLoader.load()) loader();
    }
    return result;
}

int CWebService::DownloadLatestProductsMetadata() {
    if (!InitializeCurlSession()) return kResultNoConnection;
    char destination[512] = {};
    CEngineGlobals::GetPath(destination, 511, eSettingCacheFolder);
    Append(destination, 511, "/TarvexProducts.xml");
    const char* pairs[] = {"fileName",    "TarvexProducts.xml", "productCode", "TV1", "versionNumber", "1.5.4",
                           "distributor", m_strDistributor,     "platform",    "iOS", nullptr};
    int result = kResultNone;
    int code = ProcessFileRequest("DownloadResourceFile", pairs, true, destination, 30, kMaxCatalogueBytes,
                                  &CProductMetadata::IsCatalogueFile, result);
    m_nResultCode = result;
    // Only a catalogue that replaced the stored one is worth reloading. An error page or an
    // error text from the service has already made the result 4.
    return code == CURLE_OK && result == kResultSuccess ? kResultSuccess
                                                        : (result == kResultSuccess ? kResultError : result);
}

bool CWebService::OpenSession(bool* none, std::string* why) {
    char id[64] = {};
    const char* fromEnvironment = std::getenv(kSessionEnvironmentVariable);
    bool found = false;
    if (none != nullptr) *none = false;
    std::string refused;
    if (fromEnvironment && *fromEnvironment) {
        size_t length = std::strlen(fromEnvironment);
        if (IsValidSessionId(fromEnvironment, length)) {
            std::memcpy(id, fromEnvironment, length + 1);
            found = true;
        } else {
            refused = std::string("The session in ") + kSessionEnvironmentVariable + " is no session identifier (" +
                      kSessionIdentifierForm + "): it is not used";
        }
    } else {
        char path[512] = {};
        CEngineGlobals::GetPath(path, 511, eSettingLibraryFolder);
        Append(path, 511, "/Mirovel/SessionId");
        std::string reason;
        found = path[0] == '/' && ReadSessionFile(path, id, sizeof id, reason);
        // Nothing names a session at all, as opposed to a file there that is refused.
        struct stat info {};
        if (!found && none != nullptr) *none = ::lstat(path, &info) != 0 && errno == ENOENT;
        if (!reason.empty())
            refused = std::string("The session file ") + path + " " + reason +
                      ": it is left as it is, and no session is read from it";
    }
    if (why != nullptr) *why = refused;
    {
        std::lock_guard<std::mutex> guard(m_TextLock);
        std::memcpy(m_strSessionId, id, sizeof id);
    }
    CStringHelpers::Wipe(id, sizeof id);
    if (!found) {
        SetLastError(kNoSession);
        m_nResultCode = kResultError;
        return false;
    }
    m_nResultCode = kResultSuccess;
    return true;
}

int CWebService::GetGoogleCloudAccessToken(char* token, int capacity, std::string* why) {
    if (token && capacity > 0) token[0] = 0;
    if (why != nullptr) why->clear();
    bool none = false;
    if (!OpenSession(&none, why)) return Publish(none ? kResultNoAccount : kResultError);
    // The session identifier is worth a token: it goes only where a token may.
    if (!MayCarryToken(m_strServiceEndpoint)) {
        SetLastError(kPlainAddress);
        m_nResultCode = kResultError;
        return kResultError;
    }
    if (!InitializeCurlSession()) return kResultNoConnection;
    CCurlRequest request(this, -1);
    if (!request.Reset()) {
        SetLastError(kNoInternet);
        return Publish(kResultNoConnection);
    }
    SetLastError("");

    char id[64];
    {
        std::lock_guard<std::mutex> guard(m_TextLock);
        std::memcpy(id, m_strSessionId, sizeof id);
    }
    char* escaped = CCurlLibrary::easy_escape(request.Handle(), id, 0);
    CStringHelpers::Wipe(id, sizeof id);
    if (!escaped) {
        m_nResultCode = kResultError;
        return kResultError;
    }
    // In the body of a POST: a query string would leave the session in server and proxy logs.
    const char* pairs[] = {"sessionId", escaped, nullptr};
    request.UseReplyBuffer();
    CURLcode code =
        static_cast<CURLcode>(ProcessServiceRequest(request, "GetGoogleCloudToken", pairs, true, 0, kMaxTokenBytes));
    CStringHelpers::Wipe(escaped, std::strlen(escaped));
    CCurlLibrary::free(escaped);

    int result = kResultSuccess;
    if (code != CURLE_OK) {
        result = kResultError;
    } else if (TakeErrorReply(request, false)) {
        char text[512] = {};
        request.GetErrorText(text, sizeof text);
        result = std::strcmp(text, kUnknownSessionReply) == 0 ? kResultNoAccount : kResultError;
    } else {
        // The whole reply is the token: it must be one printable word that fits; anything
        // else is refused rather than cut or sent on in a header.
        int length = request.ReplyLength();
        bool fits = token && capacity > 0 && length < capacity;
        if (length == 0 || !fits || !IsValidToken(request.Reply(), length)) {
            result = kResultError;
        } else {
            std::memcpy(token, request.Reply(), static_cast<size_t>(length));
            token[length] = 0;
        }
    }
    m_nResultCode = result;
    return result;
}

bool CWebService::IsValidToken(const char* text, int length) {
    if (!text || length <= 0) return false;
    for (int i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x21 || c > 0x7e) return false;
    }
    return true;
}

int CWebService::GetGoogleCloudBucketList(const char* token, const char* prefix, const char* destination,
                                          const std::function<bool()>& cancelled) {
    // A session refused here (its file changed since the token was had) is the listing's cause.
    std::string refused;
    const bool session = OpenSession(nullptr, &refused);
    Outcome(m_nSerial).cause = refused;
    Outcome(m_nSerial).listingNotStored = false;
    if (!session) return kResultError;
    if (!InitializeCurlSession()) return kResultNoConnection;
    if (!destination || !*destination) return kResultError;
    if (!prefix) prefix = "";
    Outcome(m_nSerial).httpStatus = 0;

    const std::string temporary = TemporaryPath(destination);
    const std::string pagePath = TemporaryPath(destination);
    SetLastError("");
    m_bTransferRunning = true;
    // A listing cut after its first page would make every object past it look deleted: the
    // pages are followed to the last one, and only the whole listing replaces the old one.
    tinyxml2::XMLDocument whole;
    std::string marker;
    int result = kResultError;
    bool done = false, reported = false;
    // The whole listing, every page together, is held to the cap of one reply.
    int64_t left = kMaxListingBytes;
    bool continuation = false, waited = false;
    // The first page as its download made it: a listing of one page is that file, put in place.
    struct stat firstPage {};
    for (int page = 0; page < CListBucketResult::kMaxListingPages && !done && left > 0; ++page) {
        if (cancelled && cancelled()) {
            SetLastError(kListingFailed);
            reported = true;
            break;
        }
        // A fresh request a page: one Authorization header each.
        CCurlRequest request(this, -1);
        if (!request.Reset()) break;
        std::string url = std::string(m_strBucketEndpoint) + "?prefix=" + prefix;
        if (!marker.empty()) {
            char* escaped =
                CCurlLibrary::easy_escape(request.Handle(), marker.c_str(), static_cast<int>(marker.size()));
            if (!escaped) break;
            url += std::string(continuation ? "&list-type=2&continuation-token=" : "&marker=") + escaped;
            CCurlLibrary::free(escaped);
        }
        if (token) request.AddBearerHeader(token, 2047);
        request.CaptureHeaders();
        const std::string& target = page == 0 ? temporary : pagePath;
        int code = CURLE_WRITE_ERROR;
        if (token && !MayCarryToken(url.c_str()))
            code = CURLE_UNSUPPORTED_PROTOCOL;
        else if (url.size() < 2048 && request.OpenOutputFile(target.c_str()))
            code = PerformToFile(request, url.c_str(), false, left);
        request.CloseFile();
        // A page this device could not write whole (its disk full) is no damaged answer.
        if (code == CURLE_OK && request.WriteError() != 0) code = CURLE_WRITE_ERROR;
        Outcome(m_nSerial).httpStatus = request.HttpStatus();
        NoteRetryAfter(request);
        // A busy bucket that says when to come back is asked once more for the same page.
        if (code != CURLE_OK && !waited && WaitBeforeRetry()) {
            waited = true;
            --page;
            continue;
        }
        if (code != CURLE_OK) {
            SetLastError(kListingFailed);
            Outcome(m_nSerial).cause = FailureCause(code, request.HttpStatus(), request.WriteError());
            Outcome(m_nSerial).listingNotStored = request.WriteError() != 0;
            result = kResultNoConnection;
            reported = true;
            break;
        }
        if (TakeErrorReply(request, true)) {
            reported = true;
            break;
        }
        tinyxml2::XMLDocument document;
        bool truncated = false;
        std::string next;
        // The page is read back only as the file the download wrote, at its name: what came
        // there while the bytes arrived (a link, a named pipe, a folder, a socket, another file)
        // is neither followed nor waited on, and the listing is not stored, as this device's
        // failure, which names what stands there.
        std::string unread;
        const syncstate::eRead read = syncstate::ReadXml(target, document, unread, request.OutputFile());
        if (read == syncstate::eRead::Missing || read == syncstate::eRead::Unread) {
            SetLastError(kListingFailed);
            Outcome(m_nSerial).cause =
                target + ": " + (read == syncstate::eRead::Missing ? "the page written there is gone" : unread);
            Outcome(m_nSerial).listingNotStored = true;
            result = kResultNoConnection;
            reported = true;
            break;
        }
        // A page that sends the client back to the marker it was asked for would be asked for
        // again and again.
        if (read != syncstate::eRead::Read ||
            !CListBucketResult::CheckListingPage(document, prefix, truncated, next, continuation) ||
            (truncated && next == marker)) {
            break;
        }
        left -= CFileHelpers::GetFileSize(target.c_str());
        if (page == 0) {
            firstPage = request.OutputFile();
            if (truncated) document.DeepCopy(&whole);
        } else {
            CListBucketResult::AppendListingPage(whole, document);
        }
        marker = next;
        done = !truncated;
    }
    if (!done && !reported) SetLastError(kDamagedReply);
    RemoveFile(pagePath);
    if (done) {
        result = kResultSuccess;
        const bool merged = whole.RootElement() != nullptr;
        // The pages merged go where the first one went, as the download's own file only.
        std::string why;
        const bool written = !merged || syncstate::WriteXml(temporary, whole, why);
        const int error = errno;
        if (!written || !ReplaceWith(temporary, destination, why, false, merged ? nullptr : &firstPage)) {
            SetLastError(kListingFailed);
            Outcome(m_nSerial).cause = written ? why : FailureCause(CURLE_WRITE_ERROR, 0, error);
            Outcome(m_nSerial).listingNotStored = true;
            result = kResultNoConnection;
        }
    }
    m_bTransferRunning = false;
    RemoveFile(temporary);
    return Publish(result);
}

int CWebService::FetchBucketObject(const char* token, const char* url, const char* destination, int64_t& editTime) {
    editTime = 0;
    if (!InitializeCurlSession() || !url || !destination || !*destination) return kResultNoConnection;
    char address[kMaxAddressBytes] = {};
    if (!CCommonHelpers::EncodeUrlString(url, address, sizeof address)) return kResultNoConnection;
    const std::string temporary = TemporaryPath(destination);
    int result = kResultNoConnection;
    for (bool waited = false;;) {
        CCurlRequest request(this, -1);
        int code = CURLE_FAILED_INIT;
        if (token && !MayCarryToken(address)) {
            code = CURLE_UNSUPPORTED_PROTOCOL;
        } else if (request.Reset() && request.OpenOutputFile(temporary.c_str())) {
            if (token) request.AddBearerHeader(token, 2047);
            request.CaptureHeaders();
            code = PerformToFile(request, address, false, kMaxObjectBytes);
        } else if (request.Handle()) {
            code = CURLE_WRITE_ERROR;
        }
        request.CloseFile();
        Outcome(m_nSerial).httpStatus = request.HttpStatus();
        NoteRetryAfter(request);
        if (code == CURLE_OK && (request.DiffersFromAnnouncedLength() || request.WriteError() != 0))
            code = request.WriteError() != 0 ? CURLE_WRITE_ERROR : CURLE_PARTIAL_FILE;
        if (code != CURLE_OK && !waited && WaitBeforeRetry()) {
            waited = true;
            continue;
        }
        if (code != CURLE_OK) {
            SetLastError(FailureText(kDownloadFailed, code, request.HttpStatus(), request.WriteError()).c_str());
        } else if (TakeErrorReply(request, true)) {
            result = kResultError;
        } else if (std::string why; !ReplaceWith(temporary, destination, why, false, &request.OutputFile())) {
            SetLastError((std::string(kDownloadFailed) + ": " + why).c_str());
        } else {
            editTime = request.EditTime();
            result = kResultSuccess;
        }
        break;
    }
    RemoveFile(temporary);
    return result;
}

// ---- Transfers ----

void CWebService::UpdateProgress(int transferType, int64_t downloadTotal, int64_t downloadNow, int64_t uploadTotal,
                                 int64_t uploadNow) {
    int64_t done = transferType > eTransferTypeDownload ? uploadNow : downloadNow;
    int64_t total = transferType > eTransferTypeDownload ? uploadTotal : downloadTotal;
    done = std::clamp<int64_t>(done, 0, INT32_MAX);
    total = std::clamp<int64_t>(total, 0, INT32_MAX);
    m_nProgressDone = static_cast<int32_t>(done);
    m_nProgressTotal = static_cast<int32_t>(total);
    if (done < total) {
        m_nTransferStatus = eTransferStatusRunning;
    } else {
        int32_t status = m_nTransferStatus.load();
        while (status != eTransferStatusFailed &&
               !m_nTransferStatus.compare_exchange_weak(status, eTransferStatusFinished)) {
        }
    }
}

void CWebService::DecreaseNumberOfFilesInTransferQueue() {
    {
        std::lock_guard<std::mutex> guard(m_RoomLock);
        m_nFilesInTransferQueue.fetch_sub(1);
    }
    m_RoomCondition.notify_all();
}

bool CWebService::WaitForTransferQueueRoom(double seconds) {
    const auto stopping = [this] {
        std::lock_guard<std::mutex> guard(m_StopLock);
        return m_bStopping;
    };
    if (stopping()) return false;
    // The ring keeps one slot free; the job being run has left its slot already.
    const auto room = [this] { return m_nFilesInTransferQueue.load() < CMessageQueue::kNumberOfSlots - 1; };
    std::unique_lock<std::mutex> lock(m_RoomLock);
    m_RoomCondition.wait_for(lock, std::chrono::duration<double>(std::max(seconds, 0.0)), room);
    lock.unlock();
    return !stopping();
}

void CWebService::SetTokenRenewer(TokenRenewer renewer) {
    std::lock_guard<std::mutex> guard(m_RenewerLock);
    m_TokenRenewer = std::move(renewer);
}

bool CWebService::RenewRefusedToken(const char* token, std::string& fresh) {
    if (token == nullptr || GetLastHttpStatus() != 401) return false;
    TokenRenewer renewer;
    {
        std::lock_guard<std::mutex> guard(m_RenewerLock);
        renewer = m_TokenRenewer;
    }
    fresh.clear();
    return renewer && renewer(token, fresh) && !fresh.empty() && fresh != token;
}

void CWebService::SetRetryWaiter(RetryWaiter waiter) {
    std::lock_guard<std::mutex> guard(m_RenewerLock);
    m_RetryWaiter = std::move(waiter);
}

void CWebService::NoteRetryAfter(const CCurlRequest& request) {
    const long status = request.HttpStatus();
    t_nRetryAfter = status == 429 || status == 503 ? request.RetryAfterSeconds() : -1;
}

bool CWebService::WaitBeforeRetry() {
    const int seconds = std::exchange(t_nRetryAfter, -1);
    if (seconds < 0 || seconds > kMaxRetryAfterSeconds) return false;
    RetryWaiter waiter;
    {
        std::lock_guard<std::mutex> guard(m_RenewerLock);
        waiter = m_RetryWaiter;
    }
    if (waiter) return waiter(seconds);
    std::unique_lock<std::mutex> lock(m_StopLock);
    return !m_StopCondition.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_bStopping; });
}

int CWebService::DownloadFile(const char* url, const char* destination, const char* token) {
    int result = DownloadFileOnce(url, destination, token);
    if (WaitBeforeRetry()) result = DownloadFileOnce(url, destination, token);
    std::string fresh;
    if (RenewRefusedToken(token, fresh)) result = DownloadFileOnce(url, destination, fresh.c_str());
    CStringHelpers::Wipe(fresh.data(), fresh.size());
    return result;
}

int CWebService::UploadFile(const char* localPath, long long size, const char* url, const char* token) {
    int result = UploadFileOnce(localPath, size, url, token);
    if (WaitBeforeRetry()) result = UploadFileOnce(localPath, size, url, token);
    std::string fresh;
    if (RenewRefusedToken(token, fresh)) result = UploadFileOnce(localPath, size, url, fresh.c_str());
    CStringHelpers::Wipe(fresh.data(), fresh.size());
    return result;
}

int CWebService::DeleteRemoteFile(const char* pathOrUrl, const char* token) {
    int result = DeleteRemoteFileOnce(pathOrUrl, token);
    if (WaitBeforeRetry()) result = DeleteRemoteFileOnce(pathOrUrl, token);
    std::string fresh;
    if (RenewRefusedToken(token, fresh)) result = DeleteRemoteFileOnce(pathOrUrl, fresh.c_str());
    CStringHelpers::Wipe(fresh.data(), fresh.size());
    return result;
}

int CWebService::DownloadFileOnce(const char* url, const char* destination, const char* token) {
    Outcome(m_nSerial).httpStatus = 0;
    t_nRetryAfter = -1;
    m_nTransferType = eTransferTypeDownload;
    if (!InitializeCurlSession() || !url || !destination || !*destination)
        return FailTransfer(destination ? destination : "");
    char folder[512] = {};
    CFileHelpers::GetFileDirectoryName(destination, folder, true, sizeof folder);
    if (folder[0] && !CFileHelpers::DirectoryExists(folder)) CFileHelpers::CreateFolder(folder);

    // A download into a staging file (".part") is shown by the object's name, which the user
    // knows, not by the staging file's.
    const size_t length = std::strlen(destination);
    const bool staged = length > 5 && std::strcmp(destination + length - 5, ".part") == 0;
    const std::string object = staged ? ObjectNameOf(url) : std::string();
    SetTransferFilePath(destination, staged && !object.empty() ? object.c_str() : nullptr);
    const std::string temporary = TemporaryPath(destination);
    CCurlRequest request(this, eTransferTypeDownload);
    Outcome(m_nSerial).httpStatus = 0;
    SetLastError("");
    m_nProgressDone = 0;
    m_nTransferStatus = eTransferStatusStarted;
    m_bTransferRunning = true;

    char address[kMaxAddressBytes] = {};
    const bool whole = CCommonHelpers::EncodeUrlString(url, address, sizeof address);
    int code = CURLE_FAILED_INIT;
    bool opened = false;
    if (!whole)
        code = CURLE_URL_MALFORMAT;
    else if (token && !MayCarryToken(address))
        code = CURLE_UNSUPPORTED_PROTOCOL;
    else if (!(opened = request.Reset() && request.OpenOutputFile(temporary.c_str())) && request.Handle())
        code = CURLE_WRITE_ERROR;
    if (opened) {
        if (token) request.AddBearerHeader(token, 2047);
        request.CaptureHeaders();
        // Without a token one redirect is followed by hand; with a token none is, so that the
        // token never goes to another address.
        code = PerformToFile(request, address, token == nullptr, kMaxObjectBytes);
        long status = request.HttpStatus();
        if (code == CURLE_OK && token == nullptr && status >= 300 && status <= 399) {
            char* location = nullptr;
            CCurlLibrary::easy_getinfo(request.Handle(), CURLINFO_REDIRECT_URL, &location);
            if (!location || !*location) {
                code = CURLE_HTTP_RETURNED_ERROR;
            } else if (!IsWebAddress(location)) {
                code = CURLE_UNSUPPORTED_PROTOCOL;
            } else {
                char redirect[2048] = {};
                CCommonHelpers::EncodeUrlString(location, redirect, sizeof redirect);
                request.CloseFile();
                if (!request.Reset() || !request.OpenOutputFile(temporary.c_str())) {
                    code = CURLE_WRITE_ERROR;
                } else {
                    code = PerformToFile(request, redirect, false, kMaxObjectBytes);
                }
            }
        }
    }
    request.CloseFile();
    m_bTransferRunning = false;
    Outcome(m_nSerial).httpStatus = request.HttpStatus();
    NoteRetryAfter(request);
    // A body of another length than its header announced is not the object.
    if (code == CURLE_OK && request.DiffersFromAnnouncedLength()) code = CURLE_PARTIAL_FILE;
    // A file that could not be written whole is no download, whatever the transfer said.
    if (code == CURLE_OK && request.WriteError() != 0) code = CURLE_WRITE_ERROR;

    int result = kResultSuccess;
    if (code != CURLE_OK) {
        SetLastError(FailureText(kDownloadFailed, code, request.HttpStatus(), request.WriteError()).c_str());
        m_nTransferStatus = eTransferStatusFailed;
        result = kResultNoConnection;
    } else if (TakeErrorReply(request, true)) {
        m_nTransferStatus = eTransferStatusFailed;
        result = kResultError;
    } else if (std::string why; !ReplaceWith(temporary, destination, why, staged, &request.OutputFile())) {
        SetLastError((std::string(kDownloadFailed) + ": " + why).c_str());
        m_nTransferStatus = eTransferStatusFailed;
        result = kResultNoConnection;
    } else {
        m_nTransferStatus = eTransferStatusDownloaded;
    }
    RemoveFile(temporary);
    return Publish(result);
}

int CWebService::UploadFileOnce(const char* localPath, long long size, const char* url, const char* token) {
    Outcome(m_nSerial).httpStatus = 0;
    t_nRetryAfter = -1;
    m_nTransferType = eTransferTypeUpload;
    if (!localPath || !CFileHelpers::FileExists(localPath)) {
        SetTransferFilePath("Invalid file");
        m_nTransferStatus = eTransferStatusFailed;
        return kResultError;
    }
    if (!InitializeCurlSession() || !url) return FailTransfer(localPath);
    SetTransferFilePath(localPath);
    CCurlRequest request(this, eTransferTypeUpload);
    Outcome(m_nSerial).httpStatus = 0;
    SetLastError("");
    m_nTransferStatus = eTransferStatusStarted;
    m_bTransferRunning = true;

    int code = CURLE_FAILED_INIT;
    // Why the file was not sent, where it is no regular file its reader opens.
    std::string refused;
    char address[kMaxAddressBytes] = {};
    if (!CCommonHelpers::EncodeUrlString(url, address, sizeof address)) {
        code = CURLE_URL_MALFORMAT;
    } else if (token && !MayCarryToken(address)) {
        code = CURLE_UNSUPPORTED_PROTOCOL;
    } else if (request.Reset()) {
        code = CURLE_READ_ERROR;
        if (!request.OpenInputFile(localPath)) {
            refused = UnsentRefusal(localPath);
        } else {
            CURL* h = request.Handle();
            request.UseReplyBuffer();
            CCurlLibrary::easy_setopt(h, CURLOPT_READFUNCTION, &CCurlRequest::curl_read_function);
            CCurlLibrary::easy_setopt(h, CURLOPT_READDATA, &request);
            CCurlLibrary::easy_setopt(h, CURLOPT_UPLOAD, 1L);
            CCurlLibrary::easy_setopt(h, CURLOPT_URL, address);
            CCurlLibrary::easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size >= 0 ? size : -1));
            if (token) request.AddBearerHeader(token, 2047);
            // The edit's own time goes with the object: the bucket's time is the upload's.
            if (const int64_t edited = CFileHelpers::GetFileLastWriteTime(localPath); edited > 0)
                request.AddHeader(std::string(CCurlRequest::kEditTimeHeader) + ": " + std::to_string(edited));
            request.CaptureHeaders();
            ConfigureRequest(request, 0, kMaxReplyBytes);
            code = request.Perform();
        }
    }
    request.CloseFile();
    m_bTransferRunning = false;
    Outcome(m_nSerial).httpStatus = request.HttpStatus();
    NoteRetryAfter(request);
    Outcome(m_nSerial).etag = code == CURLE_OK ? request.ETag() : std::string();
    if (code != CURLE_OK) {
        SetLastError(refused.empty() ? FailureText(kUploadFailed, code, request.HttpStatus(), 0).c_str()
                                     : (std::string(kUploadFailed) + ": " + refused).c_str());
        m_nTransferStatus = eTransferStatusFailed;
        return Publish(kResultNoConnection);
    }
    m_nTransferStatus = eTransferStatusFinished;
    return Publish(kResultSuccess);
}

int CWebService::DeleteRemoteFileOnce(const char* pathOrUrl, const char* token) {
    Outcome(m_nSerial).httpStatus = 0;
    t_nRetryAfter = -1;
    const bool remote = StartsWith(pathOrUrl, "http");
    m_nTransferType = remote ? eTransferTypeDeleteRemote : eTransferTypeDeleteLocal;
    if (!InitializeCurlSession() || !pathOrUrl) return FailTransfer(pathOrUrl ? pathOrUrl : "");
    SetLastError("");
    m_nProgressDone = 0;
    m_nProgressTotal = 1;
    m_nTransferStatus = eTransferStatusRunning;

    if (!remote) {
        SetTransferFilePath(pathOrUrl);
        // Only files of the synchronised set are ever deleted, whatever path a job names.
        const std::string file = ResolveDeletableLocalFile(pathOrUrl);
        bool deleted = !file.empty() && ::unlink(file.c_str()) == 0;
        m_nTransferStatus = deleted ? eTransferStatusFinished : eTransferStatusFailed;
        // Nothing was asked of the server: what is known of it stays.
        return deleted ? kResultSuccess : kResultError;
    }

    const std::string shown = WithoutQuery(pathOrUrl);
    const size_t slash = shown.rfind('/');
    SetTransferFilePath(slash == std::string::npos ? shown.c_str() : shown.c_str() + slash,
                        ObjectNameOf(pathOrUrl).c_str());
    CCurlRequest request(this, eTransferTypeDeleteRemote);
    Outcome(m_nSerial).httpStatus = 0;
    int code = CURLE_FAILED_INIT;
    char address[kMaxAddressBytes] = {};
    if (!CCommonHelpers::EncodeUrlString(pathOrUrl, address, sizeof address)) {
        code = CURLE_URL_MALFORMAT;
    } else if (token && !MayCarryToken(address)) {
        code = CURLE_UNSUPPORTED_PROTOCOL;
    } else if (request.Reset()) {
        request.UseReplyBuffer();
        if (token) request.AddBearerHeader(token, 511);
        CCurlLibrary::easy_setopt(request.Handle(), CURLOPT_URL, address);
        CCurlLibrary::easy_setopt(request.Handle(), CURLOPT_CUSTOMREQUEST, "DELETE");
        request.CaptureHeaders();
        ConfigureRequest(request, 0, kMaxReplyBytes);
        code = request.Perform();
    }
    Outcome(m_nSerial).httpStatus = request.HttpStatus();
    NoteRetryAfter(request);
    if (code != CURLE_OK) {
        SetLastError(FailureText(kDeleteFailed, code, request.HttpStatus(), 0).c_str());
        m_nTransferStatus = eTransferStatusFailed;
        return Publish(kResultNoConnection);
    }
    m_nProgressDone = 1;
    m_nProgressTotal = 1;
    m_nTransferStatus = eTransferStatusFinished;
    return Publish(kResultSuccess);
}

int CWebService::FailTransfer(const char* path) {
    SetTransferFilePath(path);
    m_nTransferStatus = eTransferStatusFailed;
    return Publish(kResultNoConnection);
}

bool CWebService::MayCarryToken(const char* url) {
    if (!url) return false;
    CURLU* parsed = CCurlLibrary::url();
    if (!parsed) return false;
    bool allowed = false;
    char* scheme = nullptr;
    char* host = nullptr;
    if (CCurlLibrary::url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK &&
        CCurlLibrary::url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        CCurlLibrary::url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        if (strcasecmp(scheme, "https") == 0) {
            allowed = true;
        } else if (strcasecmp(scheme, "http") == 0) {
            unsigned char v4[4];
            allowed = strcasecmp(host, "localhost") == 0 || std::strcmp(host, "[::1]") == 0 ||
                      (::inet_pton(AF_INET, host, v4) == 1 && v4[0] == 127);
        }
    }
    CCurlLibrary::free(scheme);
    CCurlLibrary::free(host);
    CCurlLibrary::url_cleanup(parsed);
    return allowed;
}

bool CWebService::IsDeletableLocalFile(const char* path) { return !ResolveDeletableLocalFile(path).empty(); }

// ---- Queued transfers ----

bool CWebService::DownloadFileQueued(const char* url, const char* destination, const char* token, void* context,
                                     TransferCallback callback) {
    std::lock_guard<std::mutex> guard(m_QueueWriteLock);
    return m_TransferThread.GetMessageQueue()->WriteDownloadFileMessage(this, url, destination, token, context,
                                                                        callback);
}

bool CWebService::UploadFileQueued(const char* localPath, long long size, const char* url, const char* token,
                                   void* context, TransferCallback callback) {
    std::lock_guard<std::mutex> guard(m_QueueWriteLock);
    return m_TransferThread.GetMessageQueue()->WriteUploadFileMessage(this, localPath, size, url, token, context,
                                                                      callback);
}

bool CWebService::DeleteRemoteFileQueued(const char* url, const char* token, void* context, TransferCallback callback) {
    std::lock_guard<std::mutex> guard(m_QueueWriteLock);
    return m_TransferThread.GetMessageQueue()->WriteDeleteFileMessage(this, url, token, context, callback);
}

bool CWebService::DeleteLocalFileQueued(const char* path, void* context, TransferCallback callback) {
    std::lock_guard<std::mutex> guard(m_QueueWriteLock);
    return m_TransferThread.GetMessageQueue()->WriteDeleteFileMessage(this, path, nullptr, context, callback);
}
