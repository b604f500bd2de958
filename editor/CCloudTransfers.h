// The editor's cloud room: one synchronisation of the user's files with the cloud at a time, the
// public online library's uploads and mirror, the transfer progress, and the batch of finished
// transfers the timer hands it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/CWebService.h"

class CCloudSync;
class CListBucketResult;
class CLocalFileList;
class CUserManager;
class IEditorContext;
struct SPresetMetadata;

// A finished transfer waiting for processTransferredFiles.
struct STransferRecord {
    std::string path, otherPath;
    int32_t status = 0, type = 0;
};

class CCloudTransfers {
public:
    // The title of the runs' messages and questions.
    // The user's registered name (an engine setting), which the author of an uploaded preset
    // must carry.
    static constexpr const char* kOnlineUserNameSetting = "Default Preset Author";
    // The user files (waveforms) a preset file uses, asked off the main thread.
    using UserFilesLookup = std::function<std::vector<std::string>(const std::string& presetPath)>;
    // What transfer completions and a run reach while the room lives; detached when it goes.
    struct SLink;

    explicit CCloudTransfers(IEditorContext& context);
    // Completions of jobs still queued find the link detached, and a run waiting for an answer
    // takes No at once.
    ~CCloudTransfers();
    CCloudTransfers(const CCloudTransfers&) = delete;
    CCloudTransfers& operator=(const CCloudTransfers&) = delete;

    // Main thread: checks the connection, shows the busy indicator and runs one two-way
    // synchronisation, or a mirror of the online library, on the global queue. False when
    // refused: no connection, or a run whose transfers are not yet processed.
    bool syncUserFilesWithCloudAsync(bool mirror);
    // The device's network alone: whether the server answers is asked by each run at its start.
    bool checkInternetReachable(bool showAlert);
    // From the first question of a run until its transfers have been processed.
    bool isCloudSyncActive() const { return _cloudSyncActive; }
    // How long a run waits for a question to appear before it takes it for No (another alert
    // kept it off the screen). A question on the screen waits for its answer, or for
    // endQuestions.
    void setCloudQuestionTimeout(double seconds) { _cloudQuestionTimeout = seconds; }
    // The app is going: every open question is answered as its dismissal would be (No) and the
    // run queues nothing more. Any thread.
    void endQuestions();
    // The user's account and token holder; the room's own one until another is set.
    CUserManager* userManager();
    void setUserManager(CUserManager* manager) { _userManager = manager; }

    // The current transfer's name and percentage in the two tooltip labels.
    void showTransferProgress();
    // Their texts: "Uploading " (or "Downloading ", "Deleting ") and the file's name, and the
    // share done with one decimal, dropped when it is 0, and " percent complete".
    static void transferProgressTexts(eTransferType type, const char* path, int done, int total, std::string& name,
                                      std::string& percent);
    // A completion of a transfer job (transfer thread): one finished-transfer message.
    void postFinishedTransfer(eTransferType type, bool pathIsOther);
    // The timer's share, with the number of files the engine still has queued: progress, the
    // finished-transfer messages and, once the run is done and nothing is queued, the batch.
    void onTransferTimer(int queued);
    // Main thread: applies the batch of finished transfers and shows their summary.
    void processTransferredFiles();
    // The snapshots of the last run; null when none.
    CLocalFileList* localFiles() const;
    CListBucketResult* remoteFiles() const;
    const std::vector<STransferRecord>& transfersQueue() const { return _transfersQueue; }
    // No iCloud folder is created or used; the identity is only read.
    void initializeIdentity();

    // Main thread: checks the offered presets (the current one, or those the browser shows), asks,
    // and queues the uploads on the global queue. False when nothing was started (no connection,
    // a cloud run under way, a refusal, a No).
    bool uploadPresetsToOnlineLibrary(const std::vector<const SPresetMetadata*>& offered, bool currentOnly);
    // The preset library's answer unless another lookup is set.
    void setPresetUserFilesLookup(UserFilesLookup lookup) { _presetUserFiles = std::move(lookup); }
    // Main thread: one mirror run of the online library into its folder on the global queue.
    bool startOnlineLibraryMirror();
    // Empty when no name is set.
    static std::string onlineUserName();
    // What the room reaches the controller through (a run's questions on the main queue).
    IEditorContext& context() const { return _context; }

private:
    void finishCloudRun(const std::shared_ptr<CCloudSync>& run, const std::string& message);
    // Lets the transfers of the next cloud activity that are refused their token take another:
    // one new token is asked for, later refusals take the one it gave.
    void installTokenRenewer();
    // The end of a run's comparing, asking and queuing (main thread): the menu and the busy
    // indicator gone, and the run's message told when it has one.
    void endQueuing(const std::string& message);

    IEditorContext& _context;
    std::shared_ptr<SLink> _link;
    std::shared_ptr<CCloudSync> _cloudSync;  // the last run: its snapshots and jobs
    bool _cloudSyncActive = false;
    bool _cloudRunQueuing = false;  // the run still compares, asks or queues
    double _cloudQuestionTimeout = 120.0;
    std::unique_ptr<CUserManager> _ownUserManager;
    CUserManager* _userManager = nullptr;
    std::vector<STransferRecord> _transfersQueue;
    UserFilesLookup _presetUserFiles;
    std::string _iCloudToken;
    bool _iCloudExists = false;
};
