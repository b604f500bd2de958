// Client of the maker's web service and of the cloud file bucket, with its own transfer worker.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/CTarvexWorkerThread.h"

class CEngineInterface;
class CCurlRequest;

// State of the current or last transfer job.
enum eTransferStatus : int32_t {
    eTransferStatusStarted = 0,
    eTransferStatusRunning = 2,
    eTransferStatusFailed = 3,
    eTransferStatusFinished = 4,
    eTransferStatusDownloaded = 5,
};

// Kind of the current or last transfer job. 0 is used only in finished-transfer messages for
// product package downloads.
enum eTransferType : int32_t {
    eTransferTypePackage = 0,
    eTransferTypeDownload = 2,
    eTransferTypeUpload = 3,
    eTransferTypeDeleteRemote = 4,
    eTransferTypeDeleteLocal = 5,
};

class CWebService {
public:
    // The list of sent crash reports, in the app-group folder.
    static constexpr const char* kSentCrashLogsFile = "SentCrashLogs.txt";
    // Outcome of the last request.
    enum {
        kResultNoConnection = 0,
        kResultSuccess = 2,
        kResultSessionEnded = 3,
        kResultError = 4,
        kResultNone = 5,
        kResultPingNotAnswered = 6,
        // The token request's: this device has no cloud account, as it holds no session or the
        // service knows none by the one it holds.
        kResultNoAccount = 7,
    };
    // The service's error text for a session it knows no account by.
    static constexpr const char* kUnknownSessionReply = "unknown session";

    // Configuration keys that hold the two peers' base addresses (empty by default).
    static constexpr const char* kServiceEndpointSetting = "Web Service Endpoint";
    static constexpr const char* kBucketEndpointSetting = "Cloud Bucket Endpoint";
    // The session identifier issued by the web service is taken from this environment
    // variable or, when it is not set, from the file "SessionId" in the Library folder's
    // "Mirovel" folder, which must be a regular file of this user readable by no one else.
    static constexpr const char* kSessionEnvironmentVariable = "MIROVEL_SESSION_ID";

    // The longest address a transfer is sent to, encoded, with its NUL: the endpoint and a key
    // of the bucket's 1024 bytes with every byte percent-encoded. A longer one is refused,
    // never cut (a cut address names another object).
    static constexpr int kMaxAddressBytes = 4096;
    // The most a buffered reply (ping, token, upload answer) may hold.
    static constexpr int kMaxReplyBytes = 4 * 1024 * 1024;
    // The most each kind of reply may hold; a larger one fails and replaces nothing.
    static constexpr int64_t kMaxCatalogueBytes = 8 << 20;
    static constexpr int64_t kMaxListingBytes = 32 << 20;  // all pages of a listing together
    static constexpr int64_t kMaxTokenBytes = 16 << 10;
    static constexpr int64_t kMaxObjectBytes = 1 << 30;
    // Every request ends within this many seconds plus one for every so many bytes it moves.
    static constexpr int kDefaultDeadlineSeconds = 30;
    static constexpr int kDefaultDeadlineBytesPerSecond = 8192;

    // The longest "Retry-After" a busy or unavailable bucket (429, 503) is waited for, once,
    // before a request tries again; a longer one fails the request at once.
    static constexpr int kMaxRetryAfterSeconds = 60;

    typedef void (*TransferCallback)(void* context);
    // Waits that many seconds before a request tries again; false when the wait was cut short
    // because the client is going.
    using RetryWaiter = std::function<bool(int seconds)>;

    explicit CWebService(CEngineInterface* engine);
    // Stops and joins the transfer worker; jobs still queued are dropped.
    ~CWebService();
    CWebService(const CWebService&) = delete;
    CWebService& operator=(const CWebService&) = delete;

    // Plain accessors. The transfer file path stays readable and unchanged for at least the
    // next few transfers, so the pointer can be used right away from another thread.
    eTransferType GetTransferType() const { return static_cast<eTransferType>(m_nTransferType.load()); }
    eTransferStatus GetTransferStatus() const { return static_cast<eTransferStatus>(m_nTransferStatus.load()); }
    // A copy: the transfer thread sets the path while the editor's timer shows it.
    std::string GetTransferFilePath() const;
    // The name a progress line shows for the transfer: the file name of its path, or for a
    // download into a staging file (a name ending ".part") the name of the object it fetches.
    std::string GetTransferName() const;
    void GetTransferProgress(int* done, int* total) const;
    // The outcome of the last call the calling thread made on this service: its error text, the
    // HTTP status, a listing's cause and whether it was stored, an upload's tag. Each thread reads
    // its own call's, so that a transfer on the service's worker and a cloud run's step on another
    // thread never take each other's.
    void GetLastErrorMessage(char* buffer, int limit) const;
    bool IsServerAvailable() const;
    bool IsTransferRunning() const { return m_bTransferRunning.load(); }
    int GetResultCode() const { return m_nResultCode.load(); }
    // The HTTP status the last listing or transfer was answered with (0 when none came).
    long GetLastHttpStatus() const;
    // Why a request failed, in words (too many requests, server unavailable, disk full...);
    // empty where only libcurl's code tells.
    static std::string FailureCause(int code, long httpStatus, int writeError);
    // The cause of the last listing that failed (empty when it was none of those), a session
    // refused among them.
    std::string GetLastFailureCause() const;
    // Whether the last listing failed where this device wrote what the bucket sent (its disk
    // full, say), not in the bucket's answer; its cause then says why.
    bool ListingNotStored() const;
    // The ETag the bucket gave the object of the last successful upload (empty when none).
    std::string GetLastUploadETag() const;

    int GetNumberOfFilesInTransferQueue() const { return m_nFilesInTransferQueue.load(); }
    void IncreaseNumberOfFilesInTransferQueue() { m_nFilesInTransferQueue.fetch_add(1); }
    // A job ended: its slot is free again, which a writer waiting for room hears.
    void DecreaseNumberOfFilesInTransferQueue();
    // Waits at most seconds until the transfer queue may take another job (a queued transfer
    // refused by a full queue is no failure: the worker makes room as it goes). False once the
    // service is going, when no room will come.
    bool WaitForTransferQueueRoom(double seconds);
    // The app is going: every request under way ends at its next progress (a transfer, a
    // listing's page, a catalogue's download), as does a wait for a busy bucket or for room in
    // the transfer queue, and the transfer worker ends after the job it runs; nothing queued
    // after it runs. Any thread.
    void EndRequests();
    bool RequestsEnded() const { return m_bRequestsEnded.load(std::memory_order_acquire); }
    // Whether the transfer worker has ended (after EndRequests, once its job is done).
    bool TransfersEnded() const;

    void LoadCrashReportList();
    int GetNumberOfSentCrashReports() const { return static_cast<int>(m_SentCrashReports.size()); }
    const char* GetSentCrashReport(int index) const;

    // The routine that rebuilds the engine's catalogue object from the newest catalogue file
    // (CMidiSynthEngine::LoadProductMetadata), run after a new catalogue was downloaded. The
    // engine registers it at start-up; none registered means no reload.
    typedef void (*ProductMetadataLoader)();
    static void SetProductMetadataLoader(ProductMetadataLoader loader);

    // The peers' base addresses; the constructor reads them from the engine's settings.
    void SetEndpoints(const char* serviceEndpoint, const char* bucketEndpoint);
    // The bucket's base address, to which "/" and an object key are appended.
    std::string GetBucketEndpoint() const;
    // Connection time-out and the time a request may move less than one byte a second before
    // it is given up (both in seconds, at least 1).
    void SetNetworkTimeouts(int connectSeconds, int lowSpeedSeconds);
    // The overall deadline of every request: baseSeconds plus a second for every
    // bytesPerSecond it moves (see CCurlRequest::SetLimits).
    void SetRequestDeadline(int baseSeconds, int bytesPerSecond);

    // Request building.
    static void GenerateRequestString(char* out, const char* base, const char* action, const char** pairs, int limit);
    static void GenerateFormString(char* out, const char* action, const char** pairs, int limit);

    // Sessions and requests. Every request runs on its caller's thread with its own handle.
    bool InitializeCurlSession();
    int ProcessCurlSession(const char* action, const char** pairs, bool asForm, char* reply, int replyLimit,
                           int timeout);
    int ProcessCurlSession(const char* action, const char** pairs, bool asForm, const char* destination, int timeout);
    int PingServer(int timeout);
    // Downloads the newest catalogue and, when it replaced the stored one (2), has the
    // registered routine reload it on this thread.
    int GetLatestProductsMetadata();
    // The download alone: 2 when a new catalogue replaced the stored one; the caller reloads.
    int DownloadLatestProductsMetadata();
    // The access token for this device's session into token: 2, or kResultNoAccount where no
    // session is named here (neither the environment variable nor a file at its path) or the
    // service answers it knows none by the one named, or the failure's code. Where the session
    // named is refused (a file at its path that is no regular file of this user's alone, or no
    // identifier), why (when given) says so in words, naming the file and what stands there.
    int GetGoogleCloudAccessToken(char* token, int capacity, std::string* why = nullptr);
    // The listing of the prefix's objects, every page of it, into destination. A run that is no
    // longer wanted (cancelled true before a page) asks for no more pages: a failure.
    int GetGoogleCloudBucketList(const char* token, const char* prefix, const char* destination,
                                 const std::function<bool()>& cancelled = {});

    // The app's calls. The token is sent once per token by the app; 2 only when the service
    // answered exactly "Success", otherwise 6 (or the status of a failed initialisation).
    int RegisterPushNotificationToken(const char* deviceToken);
    // Ends the service session: sends nothing at status 0, 1, 3 or 5, without a session, or to
    // an address that is neither https nor loopback. 3 once ended; a failure changes nothing.
    // seconds: how long the request may take (0: an app request's usual time).
    int EndSession(int seconds = 0);
    // Writes the list of sent crash reports back to "SentCrashLogs.txt".
    void SaveSentCrashLogs();

    // Transfers, run by the transfer worker. One that carries a token the bucket refuses (401)
    // asks the token renewer (when set) for another and, given one, goes once more with it.
    int DownloadFile(const char* url, const char* destination, const char* token);
    int UploadFile(const char* localPath, long long size, const char* url, const char* token);
    int DeleteRemoteFile(const char* pathOrUrl, const char* token);
    // Given the refused token, puts another in fresh and says whether there is one. Called on
    // the transfer worker; an empty function clears it.
    typedef std::function<bool(const char* refused, std::string& fresh)> TokenRenewer;
    void SetTokenRenewer(TokenRenewer renewer);
    // The wait before a retry; the default waits on the clock and ends early when the client
    // goes. An empty function brings the default back.
    void SetRetryWaiter(RetryWaiter waiter);

    // A bucket object into a file on the caller's thread, as a listing is taken (the transfer
    // display is left alone), with the edit time its uploader carried with it (0 when none).
    // The result code; the destination is replaced only by the whole object.
    int FetchBucketObject(const char* token, const char* url, const char* destination, int64_t& editTime);

    // Queued transfers: return at once; the job runs on the transfer worker, which calls
    // callback(context) when both are set, after the queue counter went down.
    // False when the queue could not take the job: it will not run and its callback is never
    // called.
    bool DownloadFileQueued(const char* url, const char* destination, const char* token, void* context,
                            TransferCallback callback);
    bool UploadFileQueued(const char* localPath, long long size, const char* url, const char* token, void* context,
                          TransferCallback callback);
    bool DeleteRemoteFileQueued(const char* url, const char* token, void* context, TransferCallback callback);
    bool DeleteLocalFileQueued(const char* path, void* context, TransferCallback callback);

    // Whether an address may be sent the access token or the session identifier: https, or
    // plain http to a loopback address (127.0.0.0/8, ::1, localhost). Requests that carry
    // either (the token request, listings, transfers, the push token, the end of the session)
    // fail anywhere else before anything is sent.
    static bool MayCarryToken(const char* url);

    // Whether a local path lies inside the synchronised set of the documents root and may be
    // deleted by a delete job: a regular file named with no "." or ".." part and no link on the
    // way or at the name.
    static bool IsDeletableLocalFile(const char* path);

private:
    friend class CCurlRequest;

    // Reads the session identifier; false without one, none then telling (when given) whether
    // nothing names one at all, as opposed to an identifier or a file that is refused, and why
    // (when given) the refusal in words.
    bool OpenSession(bool* none = nullptr, std::string* why = nullptr);
    static bool IsValidToken(const char* text, int length);
    // Applies what every request shares: protocols, TLS checks, time-outs, the deadline, and
    // the cap of its kind of reply.
    void ConfigureRequest(CCurlRequest& request, int timeout, int64_t maxBytes) const;
    // Sends a prepared request whose reply goes to its open output file, with progress and the
    // shared settings; the curl code.
    int PerformToFile(CCurlRequest& request, const char* url, bool acceptRedirect, int64_t maxBytes) const;
    // True when the reply is the service's error text or, where a file was expected, an error
    // page instead of what was asked for; its message has then become the last error.
    bool TakeErrorReply(const CCurlRequest& request, bool fileExpected);
    // A transfer that could not start: the path is shown, the job failed without a connection.
    int FailTransfer(const char* path);
    // One try of each transfer.
    int DownloadFileOnce(const char* url, const char* destination, const char* token);
    int UploadFileOnce(const char* localPath, long long size, const char* url, const char* token);
    int DeleteRemoteFileOnce(const char* pathOrUrl, const char* token);
    // After a try answered 401: another token from the renewer, in fresh.
    bool RenewRefusedToken(const char* token, std::string& fresh);
    // After a try the bucket answered 429 or 503 with a "Retry-After" within reason: waits it
    // out; whether to try once more.
    bool WaitBeforeRetry();
    // Keeps what a try's answer asked of the wait before another.
    void NoteRetryAfter(const CCurlRequest& request);
    // The two request kinds with their outcome in result; the public forms publish it.
    int ProcessBufferedRequest(const char* action, const char** pairs, bool asForm, char* reply, int replyLimit,
                               int timeout, int& result);
    // A reply to a file replaces the destination only when accept (when given) takes it.
    int ProcessFileRequest(const char* action, const char** pairs, bool asForm, const char* destination, int timeout,
                           int64_t maxBytes, bool (*accept)(const char* path), int& result);
    int ProcessServiceRequest(CCurlRequest& request, const char* action, const char** pairs, bool asForm, int timeout,
                              int64_t maxBytes);
    void SetLastError(const char* text);
    // A call's own result, which it returns, made what the service last knows of its server
    // (IsServerAvailable, GetResultCode): a call never returns what another thread's call left.
    int Publish(int result);
    // name: what GetTransferName gives, when not the path's file name.
    void SetTransferFilePath(const char* path, const char* name = nullptr);
    void UpdateProgress(int transferType, int64_t downloadTotal, int64_t downloadNow, int64_t uploadTotal,
                        int64_t uploadNow);

    // Shared display state of the last transfer job.
    std::atomic<int32_t> m_nTransferStatus;
    std::atomic<int32_t> m_nTransferType;
    std::atomic<bool> m_bTransferRunning;
    std::atomic<int32_t> m_nProgressDone;
    std::atomic<int32_t> m_nProgressTotal;

    CEngineInterface* m_pEngine;
    std::atomic<int32_t> m_nResultCode;
    // Tells this service's outcome records from those of the services before it.
    const uint64_t m_nSerial;
    // The longest error text a call leaves, its end included.
    static constexpr int kErrorTextBytes = 1024;

    mutable std::mutex m_TextLock;
    char m_strSessionId[64];
    std::string m_strTransferFilePath;  // under m_TextLock
    std::string m_strTransferName;      // under m_TextLock

    char m_strServiceEndpoint[512];
    char m_strBucketEndpoint[512];
    char m_strDistributor[64];
    int m_nConnectTimeout;
    int m_nLowSpeedTime;
    int m_nDeadlineSeconds;
    int m_nDeadlineBytesPerSecond;

    CTarvexWorkerThread m_TransferThread;
    // The job queue takes one writer at a time; queuing threads take turns here.
    std::mutex m_QueueWriteLock;
    std::mutex m_RenewerLock;
    TokenRenewer m_TokenRenewer;  // under m_RenewerLock
    std::atomic<int32_t> m_nFilesInTransferQueue;
    std::mutex m_StopLock;
    std::condition_variable m_StopCondition;
    // Told whenever a job leaves the transfer queue.
    std::mutex m_RoomLock;
    std::condition_variable m_RoomCondition;
    bool m_bStopping = false;  // under m_StopLock
    std::atomic<bool> m_bRequestsEnded{false};
    RetryWaiter m_RetryWaiter;  // under m_RenewerLock
    std::vector<char*> m_SentCrashReports;
};
