// A fixed ring of 1024 message slots that hands messages from writers to one reading thread without
// blocking.
#include "foundation/CMessageQueue.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <new>
#include <thread>

#include "foundation/CStringHelpers.h"
#include "foundation/CWorkerJobHandlers.h"

namespace {

// A new character array holding a copy of text; null for null text. ok turns false when the
// copy cannot be allocated.
char* CopyOwned(const char* text, bool& ok) {
    if (text == nullptr) return nullptr;
    size_t length = std::strlen(text);
    char* copy = new (std::nothrow) char[length + 1];
    if (copy == nullptr) {
        ok = false;
        return nullptr;
    }
    std::memcpy(copy, text, length + 1);
    return copy;
}

// Copies every text (null stays null), then takes a slot through beginWrite. When a copy cannot
// be made or the write would overtake the reader, the copies are freed again and null is
// returned; otherwise the slot to fill, which then owns the copies.
template <size_t N, typename BeginWrite>
SMessageQueueSlot* CopyThenBeginWrite(const char* const (&texts)[N], char* (&copies)[N], BeginWrite beginWrite) {
    bool ok = true;
    for (size_t i = 0; i < N; ++i) copies[i] = CopyOwned(texts[i], ok);
    SMessageQueueSlot* slot = ok ? beginWrite() : nullptr;
    if (slot == nullptr) {
        for (char* copy : copies) CStringHelpers::WipeAndDelete(copy);
    }
    return slot;
}

// The fields that download and upload jobs share; copies holds the owned remote address, local
// path and token, in that order.
template <typename Job>
void SetFileJob(Job& job, CWebService* webService, char* const (&copies)[3], void* context,
                TransferCompletionCallback callback) {
    job.webService = webService;
    job.remoteAddress = copies[0];
    job.localPath = copies[1];
    job.accessToken = copies[2];
    job.callback = callback;
    job.context = context;
}

// The copies a download or upload job owns.
template <typename Job>
void FreeFileJobCopies(Job& job) {
    delete[] job.remoteAddress;
    delete[] job.localPath;
    CStringHelpers::WipeAndDelete(job.accessToken);
}

void IncreaseTransferCount(CWebService* webService) {
    const SWebServiceJobHandlers* handlers = CWorkerJobHandlers::GetWebServiceHandlers();
    if (handlers != nullptr && handlers->pIncreaseNumberOfFilesInTransferQueue != nullptr)
        handlers->pIncreaseNumberOfFilesInTransferQueue(webService);
}

}  // namespace

CMessageQueue::CMessageQueue() : m_nReadIndex(0), m_nWriteIndex(0) {
    m_WriteGuard.clear();
    sem_init(&m_Wake, 0, 0);
    for (SMessageQueueSlot& slot : m_Slots) {
        slot.type = 0;
        slot.ready.store(0, std::memory_order_relaxed);
        std::memset(slot.spare, 0, sizeof(slot.spare));
        std::memset(slot.payload.bytes, 0, sizeof(slot.payload.bytes));
    }
}

CMessageQueue::~CMessageQueue() {
    FreeUnreadCopies();
    sem_destroy(&m_Wake);
}

void CMessageQueue::Reset() {
    FreeUnreadCopies();
    for (SMessageQueueSlot& slot : m_Slots) slot.ready.store(0, std::memory_order_relaxed);
    m_nReadIndex = 0;
    m_nRead = 0;
    m_nWriteIndex = 0;
    m_nWritten = 0;
    m_nDiscardThrough.store(0, std::memory_order_relaxed);
    m_nFinished.store(0, std::memory_order_release);
    m_WriteGuard.clear(std::memory_order_release);
    while (sem_trywait(&m_Wake) == 0) {
    }
}

void CMessageQueue::FreeUnreadCopies() {
    for (SMessageQueueSlot& slot : m_Slots) {
        if (slot.ready.load(std::memory_order_acquire) == 0) continue;
        FreeCopies(slot);
        // A slot freed here must not be freed again by a later Reset or the destructor.
        slot.ready.store(0, std::memory_order_relaxed);
    }
}

void CMessageQueue::FreeCopies(SMessageQueueSlot& slot) {
    switch (slot.type) {
        case eUIMessageDownloadFile: FreeFileJobCopies(slot.payload.downloadFile); break;
        case eUIMessageUploadFile: FreeFileJobCopies(slot.payload.uploadFile); break;
        case eUIMessageDeleteFile:
            delete[] slot.payload.deleteFile.path;
            CStringHelpers::WipeAndDelete(slot.payload.deleteFile.accessToken);
            break;
        case eUIMessageTransferFinished:
            delete[] slot.payload.transferFinished.firstPath;
            delete[] slot.payload.transferFinished.secondPath;
            break;
        default: break;
    }
}

void CMessageQueue::Discard() {
    TakeWriteGuard();
    m_nDiscardThrough.store(m_nWritten, std::memory_order_release);
    m_WriteGuard.clear(std::memory_order_release);
}

SMessageQueueSlot* CMessageQueue::ReadNextMessage() {
    for (;;) {
        SMessageQueueSlot* slot = &m_Slots[m_nReadIndex];
        if (slot->ready.load(std::memory_order_acquire) == 0) return nullptr;
        // The reader reads in the order written, so its count is this message's place.
        const bool discarded = ++m_nRead <= m_nDiscardThrough.load(std::memory_order_acquire);
        if (discarded) FreeCopies(*slot);
        // Release: a writer that sees this slot free may reuse the slot before it, which the
        // consumer has finished with by now.
        slot->ready.store(0, std::memory_order_release);
        m_nReadIndex = (m_nReadIndex + 1) % kNumberOfSlots;
        if (!discarded) return slot;
        FinishMessage();
    }
}

void CMessageQueue::TakeWriteGuard() {
    // Writes are short and rarely meet; a writer that keeps finding the guard taken lets the
    // holder run.
    for (int spins = 0; m_WriteGuard.test_and_set(std::memory_order_acquire); ++spins) {
        if (spins >= 64) std::this_thread::yield();
    }
}

SMessageQueueSlot* CMessageQueue::BeginWrite() {
    TakeWriteGuard();
    int32_t w = m_nWriteIndex;
    int32_t next = (w + 1) % kNumberOfSlots;
    // The slot after the one to fill holds the oldest unread message only when the ring is a
    // full lap ahead of the reader; writing on would hide it (and everything queued) from the
    // reader, so the new message is dropped instead.
    if (m_Slots[next].ready.load(std::memory_order_acquire) != 0) {
        m_WriteGuard.clear(std::memory_order_release);
        return nullptr;
    }
    m_nWriteIndex = next;
    ++m_nWritten;
    return &m_Slots[w];
}

void CMessageQueue::EndWrite(SMessageQueueSlot* slot, bool clearFollowingFlag) {
    slot->ready.store(1, std::memory_order_release);
    if (clearFollowingFlag) {
        int32_t next = static_cast<int32_t>((slot - m_Slots + 1) % kNumberOfSlots);
        m_Slots[next].ready.store(0, std::memory_order_release);
    }
    m_WriteGuard.clear(std::memory_order_release);
    // Against the reader's mark and its look at the slot after it: one of the two sees the other.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (m_bReaderWaits.load(std::memory_order_relaxed)) sem_post(&m_Wake);
}

bool CMessageQueue::WaitForWrite(const timespec& interval) {
    m_bReaderWaits.store(true, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // A write published before the mark posted nothing: it is read at once.
    if (m_Slots[m_nReadIndex].ready.load(std::memory_order_relaxed) != 0) {
        m_bReaderWaits.store(false, std::memory_order_relaxed);
        while (sem_trywait(&m_Wake) == 0) {
        }
        return true;
    }
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += interval.tv_sec;
    until.tv_nsec += interval.tv_nsec;
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec += until.tv_nsec / 1000000000L;
        until.tv_nsec %= 1000000000L;
    }
    int woken;
    do {
        woken = sem_clockwait(&m_Wake, CLOCK_MONOTONIC, &until);
    } while (woken != 0 && errno == EINTR);
    m_bReaderWaits.store(false, std::memory_order_relaxed);
    // The writes posted meanwhile are read in the same pass: their posts are spent here.
    while (sem_trywait(&m_Wake) == 0) {
    }
    return woken == 0;
}

bool CMessageQueue::WriteMessage(eUIMessage type) {
    SMessageQueueSlot* slot = BeginWrite();
    if (slot == nullptr) return false;
    slot->type = type;
    EndWrite(slot, false);
    return true;
}

bool CMessageQueue::WriteParameterUpdateMessage(int index, float value) {
    SMessageQueueSlot* slot = BeginWrite();
    if (slot == nullptr) return false;
    slot->type = eUIMessageParameterUpdate;
    slot->payload.parameterUpdate.parameterIndex = index;
    slot->payload.parameterUpdate.value = value;
    EndWrite(slot, true);
    return true;
}

bool CMessageQueue::WriteMidiMessage(const SMidiMessage& message) {
    SMessageQueueSlot* slot = BeginWrite();
    if (slot == nullptr) return false;
    slot->type = eUIMessageMidi;
    SMidiMessage& copy = slot->payload.midi;
    copy.status = message.status;
    copy.data.data.data1 = message.data.data.data1;
    copy.data.data.data2 = message.data.data.data2;
    copy.timeStamp = message.timeStamp;
    copy.layerIndex = message.layerIndex;
    copy.arpeggiatorStep = message.arpeggiatorStep;
    EndWrite(slot, true);
    return true;
}

bool CMessageQueue::WriteProgramChangeMessage(CMidiChannel* channel, short bank, short program, uint64_t* sequence,
                                              uint32_t change) {
    SMessageQueueSlot* slot = BeginWrite();
    if (slot == nullptr) return false;
    if (sequence != nullptr) *sequence = m_nWritten;
    slot->type = eUIMessageProgramChange;
    slot->payload.programChange.channel = channel;
    slot->payload.programChange.bank = bank;
    slot->payload.programChange.program = program;
    slot->payload.programChange.change = change;
    EndWrite(slot, true);
    return true;
}

bool CMessageQueue::WriteLoadWaveResourceMessage(int kind, int index, uint64_t* sequence) {
    SMessageQueueSlot* slot = BeginWrite();
    if (slot == nullptr) return false;
    // Read under the guard: the writes' order is the order the reader reads them in.
    if (sequence != nullptr) *sequence = m_nWritten;
    slot->type = eUIMessageLoadWaveResource;
    slot->payload.waveResource.kind = kind;
    slot->payload.waveResource.index = index;
    EndWrite(slot, true);
    return true;
}

template <class Write>
bool CMessageQueue::WriteAndWait(const Write& write, const void* waiter) {
    // The pause between looks: a load takes milliseconds, and the caller has nothing else to do.
    constexpr auto kPause = std::chrono::microseconds(100);
    // A job for the waiter itself waits for what the waiter holds: the load would never come.
    auto hopeless = [&] {
        return !IsServed() || (waiter != nullptr && m_pJobFor.load(std::memory_order_acquire) == waiter);
    };
    uint64_t sequence = 0;
    while (!write(&sequence)) {
        if (hopeless()) return false;
        std::this_thread::sleep_for(kPause);
    }
    while (!FinishedThrough(sequence)) {
        if (hopeless()) return false;
        std::this_thread::sleep_for(kPause);
    }
    return true;
}

bool CMessageQueue::WriteLoadWaveResourceMessageAndWait(int kind, int index, const void* waiter) {
    return WriteAndWait([&](uint64_t* sequence) { return WriteLoadWaveResourceMessage(kind, index, sequence); },
                        waiter);
}

bool CMessageQueue::WriteEffectMemoryMessage(CMidiChannel* channel, uint64_t* sequence) {
    SMessageQueueSlot* slot = BeginWrite();
    if (slot == nullptr) return false;
    if (sequence != nullptr) *sequence = m_nWritten;
    slot->type = eUIMessageEffectMemory;
    slot->payload.effectMemory.channel = channel;
    EndWrite(slot, true);
    return true;
}

bool CMessageQueue::WriteEffectMemoryMessageAndWait(CMidiChannel* channel, uint64_t* sequence) {
    // The memory job takes no lock the waiting render holds; a program change of the channel in
    // progress does, and the memory would come only after it.
    return WriteAndWait(
        [&](uint64_t* written) {
            if (!WriteEffectMemoryMessage(channel, written)) return false;
            if (sequence != nullptr) *sequence = *written;
            return true;
        },
        channel);
}

bool CMessageQueue::WaitUntilFinishedThrough(uint64_t sequence) const {
    while (!FinishedThrough(sequence)) {
        if (!IsServed()) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

bool CMessageQueue::WaitForWrittenMessages() {
    // A message of no effect behind the others: the reader reads in order.
    return WriteAndWait(
        [this](uint64_t* sequence) {
            SMessageQueueSlot* slot = BeginWrite();
            if (slot == nullptr) return false;
            *sequence = m_nWritten;
            slot->type = eUIMessageNone;
            EndWrite(slot, true);
            return true;
        },
        nullptr);
}

bool CMessageQueue::WriteDownloadFileMessage(CWebService* webService, const char* remoteAddress, const char* localPath,
                                             const char* accessToken, void* context,
                                             TransferCompletionCallback callback) {
    return WriteFileTransferJob(eUIMessageDownloadFile, webService, remoteAddress, localPath, 0, accessToken, context,
                                callback);
}

bool CMessageQueue::WriteUploadFileMessage(CWebService* webService, const char* localPath, int64_t size,
                                           const char* remoteAddress, const char* accessToken, void* context,
                                           TransferCompletionCallback callback) {
    return WriteFileTransferJob(eUIMessageUploadFile, webService, remoteAddress, localPath, size, accessToken, context,
                                callback);
}

bool CMessageQueue::WriteFileTransferJob(eUIMessage type, CWebService* webService, const char* remoteAddress,
                                         const char* localPath, int64_t size, const char* accessToken, void* context,
                                         TransferCompletionCallback callback) {
    if (remoteAddress == nullptr || localPath == nullptr) return false;
    char* copies[3];
    SMessageQueueSlot* slot =
        CopyThenBeginWrite({remoteAddress, localPath, accessToken}, copies, [this] { return BeginWrite(); });
    if (slot == nullptr) return false;
    slot->type = type;
    if (type == eUIMessageUploadFile) {
        SetFileJob(slot->payload.uploadFile, webService, copies, context, callback);
        slot->payload.uploadFile.size = size;
    } else {
        SetFileJob(slot->payload.downloadFile, webService, copies, context, callback);
    }
    EndWrite(slot, true);
    IncreaseTransferCount(webService);
    return true;
}

bool CMessageQueue::WriteDeleteFileMessage(CWebService* webService, const char* path, const char* accessToken,
                                           void* context, TransferCompletionCallback callback) {
    if (path == nullptr) return false;
    char* copies[2];
    SMessageQueueSlot* slot = CopyThenBeginWrite({path, accessToken}, copies, [this] { return BeginWrite(); });
    if (slot == nullptr) return false;
    slot->type = eUIMessageDeleteFile;
    SDeleteFilePayload& job = slot->payload.deleteFile;
    job.webService = webService;
    job.path = copies[0];
    job.accessToken = copies[1];
    job.callback = callback;
    job.context = context;
    EndWrite(slot, true);
    IncreaseTransferCount(webService);
    return true;
}

bool CMessageQueue::WriteDownloadFinishedMessage(const char* source, const char* destination, eTransferStatus status,
                                                 eTransferType type) {
    return WriteTransferFinished(destination, source, status, type);
}

bool CMessageQueue::WriteUploadFinishedMessage(const char* source, const char* destination, eTransferStatus status,
                                               eTransferType type) {
    return WriteTransferFinished(source, destination, status, type);
}

bool CMessageQueue::WriteTransferFinished(const char* firstPath, const char* secondPath, eTransferStatus status,
                                          eTransferType type) {
    char* copies[2];
    SMessageQueueSlot* slot = CopyThenBeginWrite({firstPath, secondPath}, copies, [this] { return BeginWrite(); });
    if (slot == nullptr) return false;
    slot->type = eUIMessageTransferFinished;
    STransferFinishedPayload& notice = slot->payload.transferFinished;
    notice.firstPath = copies[0];
    notice.secondPath = copies[1];
    notice.status = status;
    notice.type = type;
    EndWrite(slot, true);
    return true;
}
