// The worker thread: runs the jobs posted to its message queue as they come and, while idle, lets
// the waveform manager drop released wave data.
#include "foundation/CTarvexWorkerThread.h"

#include "foundation/CStringHelpers.h"
#include "foundation/CWorkerJobHandlers.h"

namespace {

constexpr int kIdlePassesPerUnload = 4;
constexpr long kIdleSleepNanoseconds = 25000000;

// The steps every transfer job ends with, whatever its outcome.
void FinishTransfer(const SWebServiceJobHandlers* handlers, CWebService* webService,
                    TransferCompletionCallback callback, void* context) {
    if (handlers != nullptr && handlers->pDecreaseNumberOfFilesInTransferQueue != nullptr)
        handlers->pDecreaseNumberOfFilesInTransferQueue(webService);
    if (callback != nullptr && context != nullptr) callback(context);
}

}  // namespace

CTarvexWorkerThread::CTarvexWorkerThread() : m_pSleepFunction(nullptr), m_pSleepContext(nullptr) {
    m_bStop.store(false, std::memory_order_release);
}

CTarvexWorkerThread::~CTarvexWorkerThread() { Join(); }

void CTarvexWorkerThread::SetSleepFunction(WorkerSleepFunction sleep, void* context) {
    m_pSleepFunction = sleep;
    m_pSleepContext = sleep != nullptr ? context : nullptr;
}

int CTarvexWorkerThread::Run() {
    // Whoever waits for a job of this queue stops waiting once the loop has ended.
    struct SServing {
        CMessageQueue& queue;
        explicit SServing(CMessageQueue& q) : queue(q) { queue.SetServed(true); }
        ~SServing() { queue.SetServed(false); }
    } serving(m_Queue);
    if (IsStopRequested()) return 0;
    int handled = 0;
    int idlePasses = 0;
    const timespec interval = {0, kIdleSleepNanoseconds};
    for (;;) {
        SMessageQueueSlot* message = m_Queue.ReadNextMessage();
        if (message == nullptr) {
            // A handled message does not reset the count: the unload runs on every fourth
            // idle pass, consecutive or not.
            if (++idlePasses == kIdlePassesPerUnload) {
                UnloadReleasedWaveforms();
                idlePasses = 0;
            }
            // A job written meanwhile ends the wait: the render that asked for it does not wait out
            // an idle pass.
            if (m_pSleepFunction != nullptr)
                m_pSleepFunction(m_pSleepContext, interval);
            else
                m_Queue.WaitForWrite(interval);
        } else {
            ++handled;
            if (message->type == eUIMessageQuitWorker) return handled;
            if (WorkerJobHook hook = s_pJobHook.load(std::memory_order_acquire)) hook();
            HandleMessage(*message);
            m_Queue.FinishMessage();
        }
        if (IsStopRequested()) return handled;
    }
}

std::atomic<WorkerJobHook> CTarvexWorkerThread::s_pJobHook{nullptr};

void CTarvexWorkerThread::SetJobHook(WorkerJobHook hook) { s_pJobHook.store(hook, std::memory_order_release); }

void CTarvexWorkerThread::UnloadReleasedWaveforms() {
    const SEngineJobHandlers* engine = CWorkerJobHandlers::GetEngineHandlers();
    if (engine == nullptr || engine->pGetEngineReferences == nullptr) return;
    if (engine->pGetEngineReferences() < 1) return;
    CWaveTableManager* manager = m_pWaveTables.load(std::memory_order_acquire);
    if (manager == nullptr) return;
    if (engine->pUnloadReleasedWavetables != nullptr) engine->pUnloadReleasedWavetables(manager);
    if (engine->pUnloadReleasedWavesequences != nullptr) engine->pUnloadReleasedWavesequences(manager);
}

void CTarvexWorkerThread::HandleMessage(SMessageQueueSlot& message) {
    switch (message.type) {
        case eUIMessageProgramChange: {
            const SEngineJobHandlers* engine = CWorkerJobHandlers::GetEngineHandlers();
            const SProgramChangePayload& job = message.payload.programChange;
            if (engine != nullptr && engine->pLoadPreset != nullptr && job.channel != nullptr) {
                // The load takes the channel's preset lock, which an offline render of it holds
                // while it waits for a wave load: that render stops waiting.
                m_Queue.SetJobFor(job.channel);
                engine->pLoadPreset(job.channel, job.bank, job.program, job.change);
                m_Queue.SetJobFor(nullptr);
            }
            break;
        }
        case eUIMessageLoadWaveResource: {
            const SEngineJobHandlers* engine = CWorkerJobHandlers::GetEngineHandlers();
            CWaveTableManager* manager = m_pWaveTables.load(std::memory_order_acquire);
            if (manager != nullptr && engine != nullptr && engine->pLoadWaveResource != nullptr)
                engine->pLoadWaveResource(manager, message.payload.waveResource.kind,
                                          message.payload.waveResource.index);
            break;
        }
        case eUIMessageEffectMemory: {
            const SEngineJobHandlers* engine = CWorkerJobHandlers::GetEngineHandlers();
            CMidiChannel* channel = message.payload.effectMemory.channel;
            if (engine != nullptr && engine->pMakeEffectMemory != nullptr && channel != nullptr)
                engine->pMakeEffectMemory(channel);
            break;
        }
        case eUIMessageSaveGlobalMidiMappings: {
            const SEngineJobHandlers* engine = CWorkerJobHandlers::GetEngineHandlers();
            if (engine != nullptr && engine->pSaveGlobalMidiMappings != nullptr) engine->pSaveGlobalMidiMappings();
            break;
        }
        case eUIMessageDownloadFile: {
            const SWebServiceJobHandlers* web = CWorkerJobHandlers::GetWebServiceHandlers();
            SDownloadFilePayload& job = message.payload.downloadFile;
            if (web != nullptr && web->pDownloadFile != nullptr)
                web->pDownloadFile(job.webService, job.remoteAddress, job.localPath, job.accessToken);
            FinishTransfer(web, job.webService, job.callback, job.context);
            delete[] job.remoteAddress;
            delete[] job.localPath;
            CStringHelpers::WipeAndDelete(job.accessToken);
            break;
        }
        case eUIMessageUploadFile: {
            const SWebServiceJobHandlers* web = CWorkerJobHandlers::GetWebServiceHandlers();
            SUploadFilePayload& job = message.payload.uploadFile;
            if (web != nullptr && web->pUploadFile != nullptr)
                web->pUploadFile(job.webService, job.localPath, job.size, job.remoteAddress, job.accessToken);
            FinishTransfer(web, job.webService, job.callback, job.context);
            delete[] job.remoteAddress;
            delete[] job.localPath;
            CStringHelpers::WipeAndDelete(job.accessToken);
            break;
        }
        case eUIMessageDeleteFile: {
            const SWebServiceJobHandlers* web = CWorkerJobHandlers::GetWebServiceHandlers();
            SDeleteFilePayload& job = message.payload.deleteFile;
            if (web != nullptr && web->pDeleteRemoteFile != nullptr)
                web->pDeleteRemoteFile(job.webService, job.path, job.accessToken);
            FinishTransfer(web, job.webService, job.callback, job.context);
            delete[] job.path;
            CStringHelpers::WipeAndDelete(job.accessToken);
            break;
        }
        default:
            // Every other type is consumed and counted without effect.
            break;
    }
}
