// One two-way synchronisation run between the user's files on the device and their folder in the cloud bucket.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "library/CListBucketResult.h"
#include "library/CLocalFileList.h"
#include "library/CWebService.h"
#include "library/CompareSnapshots.h"
#include "platform/foundation/CFileReplacement.h"
#include "platform/foundation/COwnFolder.h"

class CUserManager;

class CCloudSync {
public:
    static constexpr const char* kTokenError = "Error getting access token from the cloud!";
    // What a run that had no token says: kNoAccount or kTokenError, and the session's refusal
    // (why, from CUserManager::GetCloudAccessToken) a paragraph apart where there was one.
    static std::string NoTokenMessage(bool noAccount, const std::string& why);
    // The device has no cloud account: no account's folder is set, no session is held, or the
    // service knows no account by the session held.
    static constexpr const char* kNoAccount = "No cloud account is set up on this device!";
    static constexpr const char* kListingError = "Error getting file list from the cloud!";
    static constexpr const char* kNoChanges = "No changes detected";
    static constexpr const char* kServerError = "Server connection not available!";
    // The listing came, and this device could not store it (its disk full, say): the cloud is
    // not to blame. Why follows, a paragraph apart.
    static constexpr const char* kListingNotStored = "The file list from the cloud could not be stored on this device";
    // The run was ended (the app quit) before it had compared every file.
    static constexpr const char* kEndedEarly =
        "The run ended before it had compared every file: the rest is left for the next run";
    // How long the ping that opens a run may take, in seconds.
    static constexpr int kPingSeconds = 10;
    // The deletion questions' first paragraph. What a Yes deletes follows it: how many files and
    // the first kMostNamed of them by name; the first also says when the cloud's listing lacks
    // more than half of what the cloud held at the last sync, which a fault or a reset of the
    // cloud does and a deletion seldom does.
    static constexpr const char* kAskDeleteLocal =
        "Detected deleted cloud files. Are you sure you want to delete them locally as well?";
    static constexpr const char* kAskDeleteRemote =
        "Detected deleted local files. Are you sure you want to delete them from the cloud as well?";
    static constexpr size_t kMostNamed = 5;
    // The state files in the cloud-sync folder.
    static constexpr const char* kCloudListFile = "CloudFilesList.xml";
    static constexpr const char* kPreviousCloudListFile = "PreviousCloudFilesList.xml";
    static constexpr const char* kLocalListFile = "LocalFilesList.xml";
    static constexpr const char* kPublicLocalListFile = "PublicLocalFilesList.xml";
    static constexpr const char* kPublicCloudListFile = "PublicCloudFilesList.xml";
    static constexpr const char* kPreviousPublicCloudListFile = "PreviousPublicCloudFilesList.xml";
    // The digests of the uploads queued since the state was last stored, a line each ("digest
    // relative path"): what a run that was ended before storing its state sent is then known for
    // this device's own at the next run, not taken for another device's edit.
    static constexpr const char* kUploadJournalFile = "UploadsSinceState.txt";
    // Where the journal is written while its own name is taken by what the run may not replace
    // (a device or a named pipe, the user's); read beside it each run.
    static constexpr const char* kOtherUploadJournalFile = "UploadsSinceState.2.txt";
    // The most a journal is read: a line an upload (a digest and a path below the root), for
    // tens of thousands of uploads of runs ended before they stored their state. Past it, or
    // when it is no regular file at its name, it is told and set aside (a folder or a file),
    // taken away as a name (a link, never followed) or left (a device, a named pipe), and read as
    // none: nothing sent before is taken for this device's own, so that a difference from it is
    // kept as a conflict, never overwritten.
    static constexpr uint64_t kMaxUploadJournalBytes = uint64_t(16) << 20;
    // The public online library's folder in the bucket.
    static constexpr const char* kOnlineLibraryPrefix = "OnlineLibrary/Mirovel";
    // A modification time further ahead of now than this is not believed.
    static constexpr int64_t kMaxFutureSeconds = 24 * 3600;

    // One transfer job of the run.
    struct SJob {
        eTransferType type = eTransferTypeDownload;
        std::string localPath;  // the file on the device it writes, reads or deletes
        std::string address;    // the object's address (empty for a local deletion)
        int64_t size = 0;       // bytes of an upload
        // A download lands here first and replaces the file only when its digest is the
        // listing's (an error page served as the object never overwrites a file).
        std::string downloadPath;
        std::string md5;            // a download's listed digest, an upload's file digest
        int64_t expectedSize = -1;  // the listing's size of a download's object
        bool reported = false;      // a finished job said how it ended
        bool succeeded = false;
        std::string failure;  // why it failed, for the summary
        // The journal an upload is written down in, where its arrival is confirmed; empty when none.
        std::string journal;
    };

    // How a transfer job ended, as its completion saw it.
    struct SOutcome {
        bool succeeded = false;
        long httpStatus = 0;  // the bucket's answer (401: the token was refused)
        std::string error;    // the client's error text
        std::string etag;     // an upload's new ETag
    };

    // What a run needs of its surroundings.
    struct SEnvironment {
        CWebService* webService = nullptr;
        CUserManager* userManager = nullptr;
        std::string documentsRoot;  // the synchronised set lies below it
        std::string stateFolder;    // the state files; created when missing
        bool includeFavourites = false;
        bool includeMidiPrograms = false;
        // A mirror of the public online library into documentsRoot (the library's folder):
        // its listing, its own state files, downloads and local deletions only, no questions.
        bool mirror = false;
        // Asks the user and waits for the answer; true for Yes.
        std::function<bool(const char* question)> ask;
        // Queues one job with the token; false when the queue cannot take it.
        std::function<bool(const SJob& job, const char* token)> queue;
        // After the queue refused a job: waits a while for room in it, false when none will
        // come. The run then queues the job again, so that a run of any size sends everything.
        std::function<bool()> waitForRoom;
        // True once nobody waits for the run any more (the app quits): nothing more is queued,
        // and the run ends at its next step, a long comparison's or a scan's too.
        std::function<bool()> cancelled;
    };

    explicit CCloudSync(SEnvironment environment);
    ~CCloudSync();
    CCloudSync(const CCloudSync&) = delete;
    CCloudSync& operator=(const CCloudSync&) = delete;

    // One run: compares, asks and queues. The message to show, or empty when the jobs' summary
    // will follow. A token or listing failure leaves every state file as it was.
    std::string Run();

    // The jobs queued, in order.
    const std::vector<SJob>& Jobs() const { return m_Jobs; }
    // The run stopped before it had decided about every file (the queue never took a job, or
    // the run was cancelled): the local state is then not stored.
    bool StoppedEarly() const { return m_bStoppedEarly; }
    // Whether the run itself changed files on the device: a conflict's versions placed side by
    // side (the cloud's taken in under the name, or the other kept beside it). The summary then
    // tells it, whatever was transferred.
    bool ChangedDevice() const { return !m_Placed.empty() || !m_Conflicts.empty(); }
    // The files the run itself placed on the device, by their paths.
    const std::vector<std::string>& PlacedFiles() const { return m_Placed; }
    // The conflicts whose cloud version the run fetched to place beside the device's and could
    // not take in or place (the fetch refused, the bytes not the object's, no name free): files
    // the run tried and did not sync, each told in the report. The summary counts them as failed
    // and follows the run even where it queued nothing.
    int NotPlaced() const { return m_nNotPlaced; }
    // Any thread, once an upload has reached the bucket: written down in its journal, so that a
    // run after one ended before it stored its state knows the cloud held those bytes, and their
    // absence from the cloud for a deletion there.
    static void ConfirmUpload(const SJob& job);
    CLocalFileList* LocalFiles() const { return m_pLocal.get(); }
    CListBucketResult* RemoteFiles() const { return m_pRemote.get(); }

    // Takes the end of one job into the local snapshot: a download whose digest is the
    // listing's replaces the file and its record is read again; a job that failed puts its
    // record back as the previous snapshot had it, so that the next run tries again. Whether
    // the job succeeded in the end (succeeded for a path of no job of this run).
    // An upload that succeeded enters its object into the bucket snapshot, a deletion of an
    // object takes it out, so that the listing stored for the next run is the bucket as the run
    // left it.
    bool FinishJob(eTransferType type, const char* localPath, const SOutcome& outcome);
    bool FinishJob(eTransferType type, const char* localPath, bool succeeded);
    // The jobs that never reported count as failed; how many there were.
    int FailUnreportedJobs();
    // Stores the local snapshot and the bucket snapshot (the listing as the run's transfers
    // left it) for the next run, unless the run stopped early, whether or not the run had
    // anything to transfer; the journal of uploads then keeps only the uploads that did not
    // succeed and what a deletion still to be agreed to or done rests on. The folders the run's
    // downloads were renamed into are put on the disk first, each once: no state says a file is
    // there before its folder's entry is (a folder that cannot be flushed leaves the state as it
    // was). The two lists are stored as a pair: where either cannot be written (a full disk,
    // say), both stay as the last stored state had them, and StateNotStored tells it.
    bool SaveLocalState();
    // Why the state was not stored, as a line for the summary, where storing it failed; empty
    // when it was stored, or when the run stores none (it stopped early, or made no snapshots).
    const std::string& StateNotStored() const { return m_strNotStored; }
    // How many steps the run's long passes took: each record read, compared or passed over, and
    // each entry the scan met, once.
    uint64_t Steps() const { return m_Steps.Count(); }
    // What the run did, for below the summary's first line: how many files went each way; each
    // conflict kept, with the name the other version was kept under; and a line for each file
    // skipped or left for the next run and for each job that failed: the file's path below the
    // root and why. Paragraphs apart; the counts only once the jobs have been taken in.
    std::string Report() const;
    // Whether a job of the run was refused the token (the bucket answered 401).
    bool TokenRefused() const { return m_bTokenRefused; }

    // Addresses and names. The key of a file: the cloud folder and its relative path, "\" as
    // "/" and "#" as "$"; the address: the endpoint, "/" and the key with every part
    // percent-encoded. A bucket object lands at the root and its relative path, "$" as "#".
    static std::string ObjectKey(const char* cloudFolder, const char* relativePath);
    static std::string ObjectAddress(const std::string& endpoint, const std::string& key);
    static std::string LocalRelativePath(const char* bucketRelativePath);
    static std::string BucketRelativePath(const char* localRelativePath);
    // Never transferred: "iosb" banks, the online library's copy, the factory presets.
    static bool IsExcluded(const char* relativePath);
    // A time is known when it is set and at most a day ahead of now.
    static bool IsKnownTime(int64_t time, int64_t now);
    // Whether an ETag is a plain MD5 digest (32 hexadecimal characters).
    static bool IsDigest(const char* etag);
    // Whether the object holds other bytes than a file of that digest, size and time. A plain
    // digest tells; a composed object's tag does not, so its size and what the listings saw of
    // it do: a file changed on the device since the last run (localChanged) differs, an object
    // unchanged since the last listing of the same size does not, one new to the listing only
    // when it is later than the file.
    static bool Differs(const CBucketFile& object, const char* md5, int64_t size, int64_t time, bool localChanged);

private:
    // Whether a run's scan of the device would see a file of that relative path.
    bool IsInScannedSet(const char* relativePath) const;
    // The same but for the length of its name and path.
    bool IsInSyncedSet(const char* relativePath) const;
    // Excluded, or one of the two single files while it is not synchronised.
    bool IsSkipped(const char* relativePath) const;
    bool Queue(SJob job);
    // One step of a long pass: false once the run is no longer wanted, which then stops early.
    bool Going();
    // The run stops before it has decided about every file: told once, and no state is stored.
    void StopEarly();
    // The words of a conflict's first half: what the run saw of the file on either side.
    static const char* ConflictSeen(const CLocalFile& file, const CBucketFile& object);
    // A file left as it stands, told in the report with why.
    void LeaveOut(const std::string& relativePath, const std::string& why);
    // Why no file of that relative path can be on the device (a name or path longer than its
    // file system takes), or why no object of it can be in the bucket (a key longer than the
    // bucket takes); empty when it can.
    std::string TooLongForDevice(const std::string& relativePath) const;
    std::string TooLongForCloud(const std::string& relativePath) const;
    // Whether this device uploaded these bytes to that path since the state was last stored.
    bool IsOwnUpload(const std::string& relativePath, const char* md5) const;
    // The same for the object's bytes, fetched where its tag is no digest.
    bool HoldsOwnUpload(const CBucketFile& object, const std::string& relativePath) const;
    // Whether the bucket took these bytes of this device's at that path since the state was last
    // stored (the upload confirmed).
    bool IsConfirmedUpload(const std::string& relativePath, const char* md5) const;
    // A deletion the user did not agree to (No, no answer) or that failed: the state stored keeps
    // the file and the object as the last stored state had them, and the journal what this
    // device sent of it, so that the next run finds the same deletion and asks again.
    void KeepDeletionPending(CLocalFile* file, CBucketFile* object, const std::string& relativePath);
    // Reads the journal and its other name, if either is there, and chooses where this run
    // writes it (m_strJournal); one that cannot be read is told, and set aside where it is a
    // folder or a regular file.
    void ReadUploadJournal();
    // One journal file's lines into m_OwnUploads; false when the run may not write to that path.
    // What was wrong with it and what was done, when anything was, in told.
    bool ReadJournalFile(const std::string& path, std::string& told);
    // An upload of the job's file, queued, its record marked.
    bool QueueUpload(CLocalFile& record, const std::string& endpoint);
    // A file the run received, opened once at its staging name (a link there not followed, a
    // named pipe not waited on): its checks read it, and its placing is held to it, so that what
    // is placed is what was checked whatever comes to the staging name meanwhile.
    struct SReceived {
        int fd = -1;
        struct stat info {};
        char md5[33] = {};
        SReceived() = default;
        ~SReceived();
        SReceived(const SReceived&) = delete;
        SReceived& operator=(const SReceived&) = delete;
    };
    // Moves a finished download into its place once its length, digest and contents are
    // checked and only a regular file (or nothing) is at its name, with no link or file on the
    // way, as the file replacement puts a file in place; the reason when it is refused. What
    // then stands at the name is held to the file checked (PutCheckedAt). md5 and size: the
    // placed file's.
    std::string PlaceDownload(const SJob& job, char (&md5)[33], int64_t& size);
    // Whether the name at path holds the file received, as placed (placed: the file the move or
    // the copy put there). Where something else stands there (a link, a named pipe or another
    // file that came to the staging name as it was moved), the received bytes are written there
    // afresh from the descriptor, a name that holds no bytes (a link, a pipe, a socket, a device)
    // taken away first, and held to once more; a folder is left. False with why.
    bool PutCheckedAt(const SReceived& received, const std::string& path, const struct stat& placed, std::string& why);
    // Puts the bytes of the download being placed and of every other one received and not yet
    // taken in on the disk, many at once (each then placed without a flush of its own), where
    // they are placed by a rename on the same file system.
    void FlushReceivedDownloads(const SJob& placing);
    // Whether the bytes received for a download are the object's and its reader takes them,
    // opened into received; the reason when not.
    static std::string CheckReceived(const SJob& job, SReceived& received);
    // Both sides changed the file: the cloud's version is fetched, the later edit keeps the
    // name and the other is kept beside it under a conflict copy's name, and both go up (a copy
    // no scan would see stays on the device, in the state folder's "Conflicts"); each is told in
    // the report. Bytes this device uploaded since its state was stored are no other device's
    // edit: the file only goes up. The jobs queued, 0 when the file is left for the next run, -1
    // when the queue refused one.
    int ResolveConflict(CLocalFile& file, CBucketFile& object, const std::string& endpoint);
    // "Pad (conflicted copy 2026-12-28 101500).tvpr" beside "Pad.tvpr", from the losing
    // version's edit time, numbered where taken, the stem cut by whole characters where the name
    // would pass the file system's 255 bytes; empty when no such name would be scanned or its key
    // would pass the bucket's limit. Set aside, the name below the state folder's "Conflicts",
    // which no scan sees. A copy of one of these names that holds the losing version's bytes
    // (md5), which a run ended before the conflict was done placed, is given instead, existing
    // then set: the copy itself is the record of the conflict, which no kill can part from it.
    // So is one of these names free on the device whose object in the cloud holds those bytes
    // (size long), which another device or an ended run of this one sent: inCloud then set.
    std::string ConflictCopyName(const std::string& relativePath, int64_t editTime, bool aside, const char* md5,
                                 int64_t size, bool& existing, bool& inCloud) const;
    // Whether the object holds the bytes of that digest and size: by its tag where that is a
    // digest, else by its bytes, fetched.
    bool CloudHolds(const CBucketFile& object, const char* md5, int64_t size) const;
    // The digest of the object's bytes, fetched; false when they did not come.
    bool FetchDigest(const CBucketFile& object, char (&md5)[33]) const;
    // The listing once more, after the token was refused: a new token is asked for once.
    bool TakeListing(const std::string& destination);
    // A download of the object onto the file at path.
    SJob DownloadJob(const CBucketFile& object, const std::string& path, const std::string& endpoint) const;
    // A deletion the run found, done only once the user has agreed to it.
    struct SDeletion {
        SJob job;
        CLocalFile* file = nullptr;     // the device's record, where there is one
        CBucketFile* object = nullptr;  // the bucket's record, where there is one
        std::string relativePath;
    };
    // Asks the question once for all the deletions, with what a Yes deletes; then queues them, or
    // keeps each for the next run to ask again. A mirror's (no question) are queued. False when
    // the queue refused one.
    bool DecideDeletions(const std::vector<SDeletion>& deletions, const char* question, bool local);
    // The question as the user sees it: its text, how many files a Yes deletes and which, and for
    // a deletion on the device how much of what the cloud held at the last sync its listing lacks,
    // where that is more than half.
    std::string DeletionQuestion(const std::vector<SDeletion>& deletions, const char* question, bool local) const;
    // What the cloud held at the last sync that its listing now lacks: the stored listing's
    // objects and the uploads the bucket took since (a killed run's), each counted once.
    void CountMissingFromCloud(int& held, int& missing, bool& allPresets) const;
    void ScanDevice();
    // Each folder whose files the scan left out for their depth, and each object of the
    // listing whose key may not become a path, told in the report.
    void TellFoldersTooDeep();
    void TellRefusedKeys();
    // Each link the scan met and did not follow, told in the report.
    void TellLinksNotFollowed();
    // Whether what stands at the relative path, or on the way to it, is the user's to keep (a
    // folder, a link, a device; a link or a file on the way): then told in the report, with the
    // consequence.
    bool Obstructed(const std::string& relativePath, const char* consequence);
    // Removes what killed runs left in the state folder: parts of downloads, listings taken in,
    // writes of its lists cut short, copies set aside cut short, only their files by the names and
    // forms the run gives them. What the run may not take its files in through (anything but a
    // folder of its own name at the state folder's and those of the folders it receives and sets
    // conflicts aside in, known before anything is removed; anything left at the names it takes
    // the listing in at) is told, and the run ends: the message, else empty. The run then holds
    // its folder of received files (m_pIncoming) until its end, so that a run of another process
    // removes none of them.
    std::string RemoveLeftovers();
    // A file of the state folder's "Incoming" for what the run receives: name ("3.part") with a
    // token of the program's own before its ending (ownnames::Beside), made afresh.
    std::string StagingPath(const std::string& name) const;
    // The device's state stored by the last run; false when none is taken, with why in unread
    // when one was there and could not be read.
    bool LoadPreviousLocalState(std::string& unread);
    // Where either state file was there and could not be read: both are dropped, the run
    // compares as a first sync, and each is told in the report.
    void ForgetUnreadState(const std::string& localUnread);
    // Anything but a regular file at the name of the listing before the last, told.
    void TellOddPreviousListing();
    // The token, the listing and both comparisons; the message when the run cannot go on.
    std::string TakeSnapshots();
    // The passes of a two-way run and of a mirror; false when the run stopped early.
    bool SyncPasses();
    bool MirrorPasses();
    // The first pass of both: an object gone from the bucket takes the device's unchanged copy
    // with it, and so does an upload of a run ended before it stored its state that the bucket
    // took and no longer holds; all of them after one question, when there is one. False when
    // the queue refused a job.
    bool DeleteRemovedCopies(const char* question);
    // The last pass of both: every object without a record on the device is downloaded.
    bool DownloadNewObjects(const std::string& endpoint);
    const char* StateFileName(bool cloudList, bool previous) const;

    SEnvironment m_Env;
    // The run's copy of the token (a renewal on the transfer worker changes the user's own).
    std::string m_strToken;
    const char* m_pToken = nullptr;
    // How the session was refused where the listing's renewal of the token found no session.
    std::string m_strSessionRefused;
    std::string m_strCloudFolder;
    // The folder the run receives its files in, held from RemoveLeftovers until its state is
    // stored (SaveLocalState), the end of every run that was not cut off, or the run goes.
    std::unique_ptr<COwnFolder> m_pIncoming;
    std::unique_ptr<CLocalFileList> m_pLocal;
    std::unique_ptr<CLocalFileList> m_pPreviousLocal;
    std::unique_ptr<CListBucketResult> m_pRemote;
    std::unique_ptr<CListBucketResult> m_pPreviousRemote;
    std::vector<SJob> m_Jobs;
    // The jobs queued for each file by their type and path, in order, that have not reported.
    std::map<std::pair<eTransferType, std::string>, std::vector<size_t>> m_Unreported;
    // The steps of the run's long passes, which ask m_Env.cancelled whether it is still wanted.
    CSnapshotSteps m_Steps;
    // The state's lists not stored, as a line for the summary.
    std::string m_strNotStored;
    // The state files told as no regular file when the run read them, which no line tells twice.
    std::set<std::string> m_OddStateFiles;
    // The files left as they stood for the next run, a line each: the path and why.
    std::string m_strLeftOver;
    // The conflicts kept, a line each: the file and the name of the other version.
    std::vector<std::string> m_Conflicts;
    // The single files the scan found to be links, by their relative path.
    std::vector<std::string> m_SingleLinks;
    // The links told of, by their relative path.
    std::set<std::string> m_ToldLinks;
    // The cloud's versions of conflicts placed on the device by the run itself.
    int m_nTakenIn = 0;
    // The conflicts left as they stood because their cloud version could not be taken in.
    int m_nNotPlaced = 0;
    // The uploads queued since the state was last stored: relative path and digests.
    std::map<std::string, std::set<std::string>> m_OwnUploads;
    // Of them, those the bucket took: object address and digests.
    std::map<std::string, std::set<std::string>> m_ConfirmedUploads;
    // The journal's lines as read, each with its relative path or object address.
    std::vector<std::pair<std::string, std::string>> m_JournalLines;
    // The relative paths whose deletion waits for the next run.
    std::set<std::string> m_PendingDeletions;
    // The files the run itself placed on the device.
    std::vector<std::string> m_Placed;
    // The deletions in the cloud the passes found, asked about together once they are all known.
    std::vector<SDeletion> m_RemoteDeletions;
    // Where this run writes down its uploads; empty when nowhere.
    std::string m_strJournal;
    bool m_bStoppedEarly = false;
    bool m_bTokenRefused = false;
    // A state file could not be read: the run compares as a first sync, and no deletion rests on
    // the journal either.
    bool m_bStateUnread = false;
    // The folders the placed downloads changed (and those a placing made), flushed once each
    // when the state is stored (or when the run goes, for one that never stores it).
    CFolderFlushes m_PlacedFolders;
    // The received downloads whose bytes are on the disk, by their staging path: the file's
    // device and inode when it was flushed (a file staged anew under the name is flushed again).
    std::map<std::string, std::pair<dev_t, ino_t>> m_FlushedDownloads;
};
