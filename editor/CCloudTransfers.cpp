// The editor's cloud room: one synchronisation of the user's files with the cloud at a time, the
// public online library's uploads and mirror, the transfer progress, and the batch of finished
// transfers the timer hands it.
#include "editor/CCloudTransfers.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

#include "dsp/core/CSynthTables.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "editor/EditorContext.h"
#include "engine/CEngineGlobals.h"
#include "foundation/CFileHelpers.h"
#include "foundation/CMessageQueue.h"
#include "foundation/CSettings.h"
#include "foundation/CStringHelpers.h"
#include "library/CCloudSync.h"
#include "library/COnlineLibrary.h"
#include "library/CPresetManager.h"
#include "library/CUserManager.h"
#include "library/SPresetMetadata.h"
#include "platform/foundation/CUIHelpers.h"
#include "platform/foundation/DispatchGlobalQueue.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/DispatchSemaphore.h"
#include "platform/uikit/UIAlertController.h"

namespace {

constexpr const char* kNoInternet = "Internet connection not available!";
// The engine setting that names the user's cloud account.
constexpr const char* kCloudAccountSetting = "Cloud Account";

// One question of a run, answered on the main thread or by its time-out.
struct SQuestion {
    DispatchSemaphore answered;
    // The main thread has had the question (shown it, or found another alert in its place), or
    // the app went: the time-out counts from then, not from when the run asked.
    DispatchSemaphore handled;
    std::atomic<bool> yes{false};
    std::atomic<bool> shown{false};  // its alert is on the screen
    std::weak_ptr<UIViewController> alert;
};

}  // namespace

// What the transfer worker and a run reach: the controller's message queue, and the controller
// itself only on the main thread while it lives.
struct CCloudTransfers::SLink {
    CMessageQueue messages;
    // Completions still to come from jobs this controller queued.
    std::atomic<int> pendingCompletions{0};
    std::atomic<bool> detached{false};
    std::mutex lock;
    // How each finished job ended beyond its status, by its type and file (under lock).
    std::map<std::pair<int32_t, std::string>, CCloudSync::SOutcome> outcomes;
    // Finished transfers whose message found the queue full (under lock): a run of more jobs
    // than it holds loses none of them while the timer is late.
    std::vector<STransferRecord> unwritten;
    CCloudTransfers* owner = nullptr;  // main thread only
    std::vector<std::weak_ptr<SQuestion>> questions;

    // Runs the task on the main queue while the controller lives.
    static void Post(const std::shared_ptr<SLink>& link, std::function<void(CCloudTransfers&)> task) {
        DispatchQueue::main().async([link, task = std::move(task)]() {
            if (link->owner != nullptr) task(*link->owner);
        });
    }
};

namespace {

using Link = CCloudTransfers::SLink;

// A queued job's completion finds its controller and the job's file through its ticket; the job
// carries only the ticket's number, so a job whose controller went leaves nothing dangling.
struct STicket {
    std::weak_ptr<Link> link;
    eTransferType type;
    std::string localPath;
    // The service the job was queued on.
    CWebService* service = nullptr;
    // An upload's job, whose arrival its journal is told of.
    CCloudSync::SJob upload;
};
std::mutex gTicketLock;
std::unordered_map<uintptr_t, STicket> gTickets;
uintptr_t gNextTicket = 1;

void WriteFinished(Link& link, eTransferType type, const char* path, eTransferStatus status, bool pathIsOther) {
    bool written = false;
    if (type == eTransferTypeUpload)
        written = link.messages.WriteUploadFinishedMessage(path, nullptr, status, type);
    else if (pathIsOther)
        written = link.messages.WriteDownloadFinishedMessage(path, nullptr, status, type);
    else
        written = link.messages.WriteDownloadFinishedMessage(nullptr, path, status, type);
    if (written) return;
    STransferRecord record;
    (pathIsOther ? record.otherPath : record.path) = path ? path : "";
    record.status = status;
    record.type = type;
    std::lock_guard<std::mutex> guard(link.lock);
    link.unwritten.push_back(std::move(record));
}

void OnCloudJobFinished(void* context) {
    STicket ticket;
    {
        std::lock_guard<std::mutex> guard(gTicketLock);
        auto it = gTickets.find(reinterpret_cast<uintptr_t>(context));
        if (it == gTickets.end()) return;
        ticket = std::move(it->second);
        gTickets.erase(it);
    }
    CWebService* service = ticket.service;
    const eTransferStatus status = service ? service->GetTransferStatus() : eTransferStatusFailed;
    // Written down whether or not anyone still waits for the run: the bucket holds the bytes,
    // which the next run must know if this one stores no state.
    if (ticket.type == eTransferTypeUpload && status == eTransferStatusFinished)
        CCloudSync::ConfirmUpload(ticket.upload);
    std::shared_ptr<Link> link = ticket.link.lock();
    if (!link) return;
    if (!link->detached && service != nullptr) {
        // Read on the transfer thread before its next job changes them.
        CCloudSync::SOutcome outcome;
        outcome.httpStatus = service->GetLastHttpStatus();
        char error[1024] = {};
        service->GetLastErrorMessage(error, sizeof error - 1);
        outcome.error = error;
        if (ticket.type == eTransferTypeUpload) outcome.etag = service->GetLastUploadETag();
        std::lock_guard<std::mutex> guard(link->lock);
        link->outcomes[{ticket.type, ticket.localPath}] = std::move(outcome);
    }
    if (!link->detached) {
        const bool other = ticket.type == eTransferTypeDeleteRemote || ticket.type == eTransferTypeDeleteLocal;
        WriteFinished(*link, ticket.type, ticket.localPath.c_str(), status, other);
    }
    link->pendingCompletions.fetch_sub(1);
}

bool QueueCloudJob(const std::shared_ptr<Link>& link, CWebService* service, const CCloudSync::SJob& job,
                   const char* token) {
    if (service == nullptr) return false;
    uintptr_t number;
    {
        std::lock_guard<std::mutex> guard(gTicketLock);
        number = gNextTicket++;
        gTickets[number] =
            STicket{link, job.type, job.localPath, service, job.type == eTransferTypeUpload ? job : CCloudSync::SJob()};
    }
    link->pendingCompletions.fetch_add(1);
    void* context = reinterpret_cast<void*>(number);
    bool queued = false;
    switch (job.type) {
        case eTransferTypeDownload:
            queued = service->DownloadFileQueued(job.address.c_str(), job.downloadPath.c_str(), token, context,
                                                 &OnCloudJobFinished);
            break;
        case eTransferTypeUpload:
            queued = service->UploadFileQueued(job.localPath.c_str(), job.size, job.address.c_str(), token, context,
                                               &OnCloudJobFinished);
            break;
        case eTransferTypeDeleteRemote:
            queued = service->DeleteRemoteFileQueued(job.address.c_str(), token, context, &OnCloudJobFinished);
            break;
        case eTransferTypeDeleteLocal:
            queued = service->DeleteLocalFileQueued(job.localPath.c_str(), context, &OnCloudJobFinished);
            break;
        default: break;
    }
    if (!queued) {
        {
            std::lock_guard<std::mutex> guard(gTicketLock);
            gTickets.erase(number);
        }
        link->pendingCompletions.fetch_sub(1);
    }
    return queued;
}

// Shows the question on the main queue and waits for the answer; no answer in time, or a
// controller that went, is No.
bool AskOnMain(const std::shared_ptr<Link>& link, const char* question, double timeout) {
    auto asked = std::make_shared<SQuestion>();
    {
        std::lock_guard<std::mutex> guard(link->lock);
        if (link->detached) return false;
        link->questions.push_back(asked);
    }
    const std::string text = question;
    Link::Post(link, [asked, text](CCloudTransfers& room) {
        const auto answer = [asked](bool yes) {
            asked->yes = yes;
            asked->answered.signal();
        };
        IEditorContext& c = room.context();
        c.alert(
            CUIHelpers::kMessageTitle, text, 4, [answer] { answer(true); }, [answer] { answer(false); });
        // Only this question's alert: another one shown already keeps it from appearing.
        auto* shown = dynamic_cast<UIAlertController*>(c.presentedController().get());
        if (shown != nullptr && shown->message() == text) {
            asked->alert = c.presentedController();
            asked->shown = true;
        }
        asked->handled.signal();
    });
    while (!asked->handled.wait(3600.0)) {
    }
    bool answered = asked->answered.wait(timeout);
    // A question on the screen is never answered for the user: it waits for the answer, or
    // for the app to go (endQuestions).
    while (!answered && asked->shown) answered = asked->answered.wait(3600.0);
    {
        std::lock_guard<std::mutex> guard(link->lock);
        std::erase_if(link->questions, [&asked](const std::weak_ptr<SQuestion>& q) { return q.lock() == asked; });
    }
    if (!answered) {
        // The alert still open is taken away: its answer would come too late.
        Link::Post(link, [asked](CCloudTransfers& room) {
            std::shared_ptr<UIViewController> alert = asked->alert.lock();
            if (alert && room.context().presentedController() == alert) room.context().dismissPresented();
        });
        return false;
    }
    return asked->yes && !link->detached;
}

}  // namespace

CCloudTransfers::CCloudTransfers(IEditorContext& context) : _context(context), _link(std::make_shared<SLink>()) {
    _link->owner = this;
}

CCloudTransfers::~CCloudTransfers() {
    endQuestions();
    std::lock_guard<std::mutex> guard(_link->lock);
    _link->owner = nullptr;
}

void CCloudTransfers::endQuestions() {
    std::vector<std::weak_ptr<SQuestion>> open;
    {
        std::lock_guard<std::mutex> guard(_link->lock);
        _link->detached = true;
        open.swap(_link->questions);
    }
    for (const auto& weak : open)
        if (auto question = weak.lock()) {
            question->handled.signal();
            question->answered.signal();
        }
}

CUserManager* CCloudTransfers::userManager() {
    if (_userManager != nullptr) return _userManager;
    if (!_ownUserManager) {
        _ownUserManager = std::make_unique<CUserManager>([this] { return _context.services(); });
        if (CSettings* settings = CEngineGlobals::GetSettings())
            _ownUserManager->SetCloudAccount(settings->GetSetting(kCloudAccountSetting));
    }
    return _ownUserManager.get();
}

CLocalFileList* CCloudTransfers::localFiles() const { return _cloudSync ? _cloudSync->LocalFiles() : nullptr; }

CListBucketResult* CCloudTransfers::remoteFiles() const { return _cloudSync ? _cloudSync->RemoteFiles() : nullptr; }

bool CCloudTransfers::checkInternetReachable(bool showAlert) {
    const bool reachable = _context.internetReachable();
    if (!reachable && showAlert) _context.alert(CUIHelpers::kMessageTitle, kNoInternet, 0, {}, {});
    return reachable;
}

void CCloudTransfers::installTokenRenewer() {
    CWebService* service = _context.services().webService;
    if (service == nullptr) return;
    std::weak_ptr<SLink> weak = _link;
    CUserManager* user = userManager();
    auto asked = std::make_shared<std::atomic<bool>>(false);
    service->SetTokenRenewer([weak, user, service, asked](const char* refused, std::string& fresh) {
        std::shared_ptr<SLink> link = weak.lock();
        if (!link) return false;
        // The controller (and its user object) stays while this runs.
        std::lock_guard<std::mutex> guard(link->lock);
        if (link->detached) return false;
        return user->RenewCloudAccessToken(service, refused, !asked->exchange(true), fresh);
    });
}

bool CCloudTransfers::syncUserFilesWithCloudAsync(bool mirror) {
    // One run at a time: the next starts once the transfers of this one are processed.
    if (_cloudSyncActive) return false;
    if (!checkInternetReachable(true)) return false;
    CWebService* service = _context.services().webService;
    if (service == nullptr) {
        _context.alert(CUIHelpers::kMessageTitle, CCloudSync::kServerError, 0, {}, {});
        return false;
    }
    const std::shared_ptr<SLink>& link = _link;

    CCloudSync::SEnvironment environment;
    environment.webService = service;
    environment.userManager = userManager();
    environment.mirror = mirror;
    char folder[512] = {};
    CEngineGlobals::GetPath(folder, 511, mirror ? eSettingOnlineLibraryFolder : eSettingAppGroupFolder);
    environment.documentsRoot = folder;
    folder[0] = 0;
    CEngineGlobals::GetPath(folder, 511, eSettingCloudSyncFolder);
    environment.stateFolder = folder;
    // The library is the main thread's: what the run needs of it is read here.
    if (CPresetManager* presets = _context.services().presets; presets != nullptr && !mirror) {
        environment.includeFavourites = presets->GetNumberOfFavouritePresets() > 0;
        environment.includeMidiPrograms = presets->HasMIDIBanksWithPrograms();
    }
    const double timeout = _cloudQuestionTimeout;
    environment.ask = [link, timeout](const char* question) { return AskOnMain(link, question, timeout); };
    environment.queue = [link, service](const CCloudSync::SJob& job, const char* token) {
        return QueueCloudJob(link, service, job, token);
    };
    environment.cancelled = [link] { return link->detached.load(); };
    // A run larger than the transfer queue queues the rest as the worker makes room.
    environment.waitForRoom = [service] { return service->WaitForTransferQueueRoom(0.25); };

    auto run = std::make_shared<CCloudSync>(std::move(environment));
    installTokenRenewer();
    _cloudSyncActive = true;
    _cloudRunQueuing = true;
    _context.showBusy(true);
    DispatchGlobalQueue::global().async([run, link] {
        const std::string message = run->Run();
        SLink::Post(link, [run, message](CCloudTransfers& room) { room.finishCloudRun(run, message); });
    });
    return true;
}

void CCloudTransfers::endQueuing(const std::string& message) {
    _cloudRunQueuing = false;
    _context.hideMenu();
    _context.showBusy(false);
    if (!message.empty()) _context.alert(CUIHelpers::kMessageTitle, message, 0, {}, {});
}

void CCloudTransfers::finishCloudRun(const std::shared_ptr<CCloudSync>& run, const std::string& message) {
    // A run that made snapshots replaces those of the one before.
    if (run->LocalFiles() != nullptr) _cloudSync = run;
    // With jobs queued the run ends when the timer has processed their batch; what the run
    // changed on the device itself, or tried to place there and could not, is taken in and told
    // as a batch's would be.
    if (!run->Jobs().empty() || (_cloudSync == run && (run->ChangedDevice() || run->NotPlaced() > 0))) {
        endQueuing(message);
        if (run->Jobs().empty()) processTransferredFiles();
        return;
    }
    _cloudSyncActive = false;
    // Every run that completes stores its state, with nothing to transfer too: the next
    // compares with what both sides hold now, so that a file deleted on either side afterwards
    // is taken for deleted, never for new on the other. A state that could not be stored is
    // told with the run's message.
    run->SaveLocalState();
    const std::string& notStored = run->StateNotStored();
    endQueuing(notStored.empty() || message.empty() ? message : message + "\n\n" + notStored);
}

// ---- Progress and completions ----

void CCloudTransfers::transferProgressTexts(eTransferType type, const char* path, int done, int total,
                                            std::string& name, std::string& percent) {
    const char* prefix = "Downloading ";
    if (type == eTransferTypeUpload) prefix = "Uploading ";
    if (type == eTransferTypeDeleteRemote || type == eTransferTypeDeleteLocal) prefix = "Deleting ";
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    std::string file = slash ? slash + 1 : (path ? path : "");
    if (file.size() > 127) file.resize(127);
    name = prefix + file;
    const float share = total > 0 ? static_cast<float>(done) * 100.0f / static_cast<float>(total) : 0.0f;
    char text[64] = {};
    CStringHelpers::ConvertFloatToString(share, text, "percent complete", 1, 0, 63, false, true);
    percent = text;
}

void CCloudTransfers::showTransferProgress() {
    CWebService* service = _context.services().webService;
    if (service == nullptr) return;
    int done = 0, total = 0;
    service->GetTransferProgress(&done, &total);
    std::string name, percent;
    transferProgressTexts(service->GetTransferType(), service->GetTransferName().c_str(), done, total, name, percent);
    _context.showTooltipTexts(name, percent);
}

void CCloudTransfers::postFinishedTransfer(eTransferType type, bool pathIsOther) {
    CWebService* service = _context.services().webService;
    if (service == nullptr) return;
    WriteFinished(*_link, type, service->GetTransferFilePath().c_str(), service->GetTransferStatus(), pathIsOther);
}

// ---- The timer's share and the batch ----

void CCloudTransfers::onTransferTimer(int queued) {
    if (queued > 0) showTransferProgress();
    const std::shared_ptr<SLink>& link = _link;
    // Counted before the messages are read: a completion that ends after they were read has
    // posted its message and is then still counted, so that its batch waits for it.
    const int pending = link->pendingCompletions.load();
    while (SMessageQueueSlot* slot = link->messages.ReadNextMessage()) {
        if (slot->type != eUIMessageTransferFinished) continue;
        STransferFinishedPayload& notice = slot->payload.transferFinished;
        STransferRecord record;
        record.path = notice.firstPath ? notice.firstPath : "";
        record.otherPath = notice.secondPath ? notice.secondPath : "";
        record.status = notice.status;
        record.type = notice.type;
        delete[] notice.firstPath;
        delete[] notice.secondPath;
        notice.firstPath = notice.secondPath = nullptr;
        _transfersQueue.push_back(std::move(record));
    }
    {
        std::lock_guard<std::mutex> guard(link->lock);
        for (STransferRecord& record : link->unwritten) _transfersQueue.push_back(std::move(record));
        link->unwritten.clear();
    }
    // Never while a run still compares or waits for an answer: it owns the snapshots then.
    if (queued > 0 || _cloudRunQueuing || pending > 0) return;
    const bool runBatch = _cloudSyncActive && _cloudSync && !_cloudSync->Jobs().empty();
    if (!_transfersQueue.empty() || runBatch) processTransferredFiles();
}

void CCloudTransfers::processTransferredFiles() {
    _context.showBusy(true);
    CCloudSync* run = _cloudSyncActive ? _cloudSync.get() : nullptr;
    int successes = 0, failures = 0;
    bool packages = false;
    std::vector<std::string> waveforms;
    char root[512] = {};
    CEngineGlobals::GetPath(root, 511, eSettingAppGroupFolder);
    const std::string waveformFolder = std::string(root) + "/Waveforms/";
    std::map<std::pair<int32_t, std::string>, CCloudSync::SOutcome> outcomes;
    {
        const std::shared_ptr<SLink>& link = _link;
        std::lock_guard<std::mutex> guard(link->lock);
        outcomes.swap(link->outcomes);
    }
    // The job's end as its completion saw it, with the status the message carried.
    const auto outcomeOf = [&outcomes](int32_t type, const std::string& path, bool ok) {
        CCloudSync::SOutcome outcome;
        auto found = outcomes.find({type, path});
        if (found != outcomes.end()) outcome = found->second;
        outcome.succeeded = ok;
        return outcome;
    };
    for (const STransferRecord& record : _transfersQueue) {
        bool ok = false;
        switch (record.type) {
            case eTransferTypePackage:
                packages = true;
                ok = record.status == eTransferStatusDownloaded && userManager()->ImportPresetBank(record.path.c_str());
                break;
            case eTransferTypeDownload:
                ok = record.status == eTransferStatusDownloaded;
                if (run)
                    ok = run->FinishJob(eTransferTypeDownload, record.path.c_str(),
                                        outcomeOf(eTransferTypeDownload, record.path, ok));
                if (ok && record.path.compare(0, waveformFolder.size(), waveformFolder) == 0)
                    waveforms.push_back(record.path);
                break;
            case eTransferTypeUpload:
                ok = record.status == eTransferStatusFinished;
                if (run)
                    ok = run->FinishJob(eTransferTypeUpload, record.path.c_str(),
                                        outcomeOf(eTransferTypeUpload, record.path, ok));
                break;
            case eTransferTypeDeleteRemote:
            case eTransferTypeDeleteLocal:
                ok = record.status == eTransferStatusFinished;
                if (run)
                    ok = run->FinishJob(static_cast<eTransferType>(record.type), record.otherPath.c_str(),
                                        outcomeOf(record.type, record.otherPath, ok));
                break;
            default: ok = record.status == eTransferStatusDownloaded; break;
        }
        ++(ok ? successes : failures);
    }
    // A job that never reported (its message lost, or refused by the queue) failed, and so did
    // a file the run tried to place itself and could not.
    if (run) failures += run->FailUnreportedJobs() + run->NotPlaced();
    // Stored once every job is taken in, before the summary, which tells a state not stored.
    if (run) run->SaveLocalState();
    // The files the run placed itself, a conflict's versions.
    const bool placed = run && run->ChangedDevice();
    if (run)
        for (const std::string& path : run->PlacedFiles())
            if (path.compare(0, waveformFolder.size(), waveformFolder) == 0) waveforms.push_back(path);
    const int count = successes + failures;
    // A token the bucket refused is dropped: the next run asks for a new one.
    if (run && run->TokenRefused()) userManager()->ClearCloudAccessToken();

    if (successes > 0 || placed) {
        if (CWaveTableManager* manager = _context.services().waveforms; !waveforms.empty() && manager != nullptr) {
            std::vector<char*> paths;
            for (std::string& path : waveforms) paths.push_back(path.data());
            manager->LoadWaveforms(paths);
        }
        if (CPresetManager* presets = _context.services().presets) {
            presets->RebuildPresetMetadata();
            presets->LoadFavouritePresets();
            presets->LoadMidiBanks();
        }
        // The browser shows the rebuilt library from its first entries.
        _context.clearBrowserFilters();
    }
    _context.showBusy(false);
    _context.selectHeaderPage(0);

    if (count > 0 || placed) {
        std::string summary;
        if (successes == count)
            summary = packages ? "All of the preset banks were downloaded and installed successfuly"
                               : "All of the files were synced successfuly";
        else if (failures == count)
            summary = packages ? "None of the preset banks were downloaded and installed"
                               : "None of the files were synced successfuly";
        else
            summary = std::to_string(successes) + " out of " + std::to_string(count) +
                      (packages ? " preset banks were downloaded and installed successfuly"
                                : " files were synced successfuly");
        // What the run did, below the summary: each way, the conflicts kept, what failed or
        // was skipped and why; and a state that could not be stored.
        const std::string report = run ? run->Report() : std::string();
        if (!report.empty()) summary += "\n\n" + report;
        if (run && !run->StateNotStored().empty()) summary += "\n\n" + run->StateNotStored();
        _context.alert(CUIHelpers::kMessageTitle, summary, 0, {}, {});
    }
    _transfersQueue.clear();
    _cloudSync.reset();
    _cloudSyncActive = false;
}

void CCloudTransfers::initializeIdentity() {
    _iCloudToken.clear();
    _iCloudExists = false;
}

// ---- The public online library ----

namespace {

std::string SettingFolder(eSettingTypes kind) {
    char folder[512] = {};
    CEngineGlobals::GetPath(folder, 511, kind);
    return folder;
}

}  // namespace

std::string CCloudTransfers::onlineUserName() {
    // The name the user registered is the one the save dialog writes as a preset's author.
    CSettings* settings = CEngineGlobals::GetSettings();
    const char* name = settings != nullptr ? settings->GetSetting(kOnlineUserNameSetting) : nullptr;
    return name != nullptr ? name : "";
}

bool CCloudTransfers::uploadPresetsToOnlineLibrary(const std::vector<const SPresetMetadata*>& offered,
                                                   bool currentOnly) {
    // The upload shares the token and the transfer queue with the other cloud runs.
    if (_cloudSyncActive) return false;
    if (!checkInternetReachable(true)) return false;
    const std::string root = SettingFolder(eSettingAppGroupFolder);
    const COnlineLibrary::SChoice choice = COnlineLibrary::ChooseUploads(offered, currentOnly, root, onlineUserName());
    if (!choice.message.empty()) {
        _context.alert(CUIHelpers::kMessageTitle, choice.message, 0, {}, {});
        return false;
    }
    std::vector<std::string> paths = choice.paths;
    _context.alert(
        CUIHelpers::kMessageTitle, choice.question, 4,
        [this, paths, root] {
            if (_cloudSyncActive) return;
            _cloudSyncActive = true;
            _cloudRunQueuing = true;
            _context.showBusy(true);
            CWebService* service = _context.services().webService;
            CUserManager* user = userManager();
            installTokenRenewer();
            UserFilesLookup lookup = _presetUserFiles;
            if (!lookup) {
                CPresetManager* presets = _context.services().presets;
                lookup = [presets](const std::string& path) {
                    std::vector<std::string> found;
                    if (presets == nullptr) return found;
                    std::vector<const char*> used;
                    presets->GetPresetUserWaveformSampleScaleFiles(path.c_str(), used);
                    for (const char* file : used)
                        if (file != nullptr) found.emplace_back(file);
                    return found;
                };
            }
            const std::shared_ptr<SLink> link = _link;
            DispatchGlobalQueue::global().async([service, user, lookup, paths, root, link] {
                std::string message;
                const bool answers =
                    service != nullptr && service->PingServer(CCloudSync::kPingSeconds) == CWebService::kResultSuccess;
                std::string copy, refused;
                bool noAccount = false;
                const char* token =
                    answers && user->GetCloudAccessToken(service, copy, &noAccount, &refused) ? copy.c_str() : nullptr;
                if (!answers) {
                    message = CCloudSync::kServerError;
                } else if (token == nullptr) {
                    message = CCloudSync::NoTokenMessage(noAccount, refused);
                } else {
                    const std::string endpoint = service->GetBucketEndpoint();
                    std::vector<std::string> files;
                    std::set<std::string> seen;
                    // False once the service is going: what is left is not sent.
                    const auto queue = [&](const std::string& path) {
                        std::string key;
                        if (!COnlineLibrary::UploadKey(root, path, key)) return true;
                        const int64_t size = CFileHelpers::GetFileSize(path.c_str());
                        if (size < 0) return true;
                        const std::string address = CCloudSync::ObjectAddress(endpoint, key);
                        // A full queue is no failure: the worker makes room as it goes.
                        while (!service->UploadFileQueued(path.c_str(), size, address.c_str(), token, nullptr, nullptr))
                            if (!service->WaitForTransferQueueRoom(0.25)) return false;
                        return true;
                    };
                    bool going = true;
                    for (const std::string& path : paths) {
                        if (!going) break;
                        // Each file once, however many presets use it.
                        for (const std::string& file : lookup(path))
                            if (seen.insert(file).second) files.push_back(file);
                        going = queue(path);
                    }
                    for (const std::string& file : files)
                        if (going) going = queue(file);
                }
                SLink::Post(link, [message](CCloudTransfers& room) {
                    room._cloudSyncActive = false;
                    room.endQueuing(message);
                });
            });
        },
        {});
    return true;
}

bool CCloudTransfers::startOnlineLibraryMirror() {
    if (_cloudSyncActive) return false;
    if (!checkInternetReachable(true)) return false;
    _context.selectHeaderPage(0);
    return syncUserFilesWithCloudAsync(true);
}
