// A fixed ring of 1024 message slots that hands messages from writers to one reading thread without blocking.
#pragma once

#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <ctime>

#include "foundation/SMessageQueueSlot.h"

// One thread reads. Writers may run on several threads (the engine worker's queue is written
// by the render threads of every channel): each write holds a short spin guard, taken only
// after the string copies are made, so that no two writes interleave. The reader takes no
// guard; the ready flag of each slot is its only synchronisation with the writers.
//
// Each write wakes a reader that waits for one (WaitForWrite): where it waits, a post of a
// semaphore, which takes no lock, so that the render thread may write and a job it asks for
// starts at once rather than at the end of the reader's idle pass; where none waits, nothing.
//
// The ring holds at most 1023 unread messages. A write that would overtake the reader (the
// slot after the one it would fill still holds an unread message) is dropped: the queued
// messages stay intact, the new one's string copies are freed and, for transfer jobs, the
// transfer count is not increased. Writers return false in that case; callers may ignore it.
class CMessageQueue {
public:
    static constexpr int kNumberOfSlots = 1024;

    CMessageQueue();
    // Frees the string copies of transfer messages that were never read.
    ~CMessageQueue();
    CMessageQueue(const CMessageQueue&) = delete;
    CMessageQueue& operator=(const CMessageQueue&) = delete;

    // As the constructor, on a live queue; frees the copies of unread transfer messages. Only
    // while neither side uses the queue.
    void Reset();
    // Drops every message written so far: the reader skips them (as finished). Unlike Reset it
    // may run beside the writers and the reader: it takes the write guard as a write does.
    void Discard();

    // The slot at the read index when it holds a message: its flag is cleared and the read
    // index advances. Otherwise null. The slot stays readable until the reader takes the next
    // message; finish with one message before reading the next.
    SMessageQueueSlot* ReadNextMessage();

    // A bare message of the given type. Unlike the typed writers it leaves the flag of the
    // following slot as it is.
    bool WriteMessage(eUIMessage type);
    bool WriteParameterUpdateMessage(int index, float value);
    // Carries the status, the first two data bytes, the time stamp, the layer index and the
    // arpeggiator step at their places in the record; the other bytes are not written.
    bool WriteMidiMessage(const SMidiMessage& message);
    // sequence, when given, receives the message's place in the order of all messages written
    // (from 1), which FinishedThrough compares; change is the channel's number for it.
    bool WriteProgramChangeMessage(CMidiChannel* channel, short bank, short program, uint64_t* sequence = nullptr,
                                   uint32_t change = 0);
    bool WriteLoadWaveResourceMessage(int kind, int index, uint64_t* sequence = nullptr);
    // Writes the load and returns once the reader has finished with it (a full queue is waited
    // out): false, without waiting on, when no reader serves the queue, or when the reader's job
    // in progress is one for `waiter` (a channel's program change, which needs the preset lock
    // the waiting render holds). For a render whose bits must not depend on how fast the worker
    // is; it blocks the caller.
    bool WriteLoadWaveResourceMessageAndWait(int kind, int index, const void* waiter);
    // The delay memory channel's render asks for (type 21); the render thread writes it, and an
    // offline render waits for it as for a wave load (sequence, when given, receives the
    // message's place as soon as it is written).
    bool WriteEffectMemoryMessage(CMidiChannel* channel, uint64_t* sequence = nullptr);
    bool WriteEffectMemoryMessageAndWait(CMidiChannel* channel, uint64_t* sequence = nullptr);
    // Returns once the reader has finished with every message written before the call (false,
    // without waiting, when no reader serves the queue): after it, no job names what the
    // caller is about to free. It blocks the caller.
    bool WaitForWrittenMessages();
    // Returns once the reader has finished with the message written as sequence (false, without
    // waiting on, once no reader serves the queue). It blocks the caller.
    bool WaitUntilFinishedThrough(uint64_t sequence) const;
    // The reader's idle wait: until a message is written or interval has passed (true when a write
    // ended it). Writes made since the last wait end it at once.
    bool WaitForWrite(const timespec& interval);
    // The reader's side: it serves the queue from SetServed(true) to SetServed(false), and tells
    // when it is done with each message it read (in the order read).
    void SetServed(bool served) { m_bServed.store(served, std::memory_order_release); }
    bool IsServed() const { return m_bServed.load(std::memory_order_acquire); }
    void FinishMessage() { m_nFinished.fetch_add(1, std::memory_order_release); }
    // Whom the reader's job in progress is for (a program change's channel), or null.
    void SetJobFor(const void* whom) { m_pJobFor.store(whom, std::memory_order_release); }
    // True once the reader has finished with every message up to the one written as sequence.
    bool FinishedThrough(uint64_t sequence) const { return m_nFinished.load(std::memory_order_acquire) >= sequence; }
    // Transfer jobs for a worker. The strings are copied; the token may be null, the other
    // strings must not be (a null one drops the message). Once the job is visible to the
    // worker the web service's transfer count is increased.
    bool WriteDownloadFileMessage(CWebService* webService, const char* remoteAddress, const char* localPath,
                                  const char* accessToken, void* context, TransferCompletionCallback callback);
    bool WriteUploadFileMessage(CWebService* webService, const char* localPath, int64_t size, const char* remoteAddress,
                                const char* accessToken, void* context, TransferCompletionCallback callback);
    bool WriteDeleteFileMessage(CWebService* webService, const char* path, const char* accessToken, void* context,
                                TransferCompletionCallback callback);
    // Type 16. The first path of the message is the destination, the second the source.
    bool WriteDownloadFinishedMessage(const char* source, const char* destination, eTransferStatus status,
                                      eTransferType type);
    // Type 16. The first path of the message is the source, the second the destination.
    bool WriteUploadFinishedMessage(const char* source, const char* destination, eTransferStatus status,
                                    eTransferType type);

private:
    void TakeWriteGuard();
    // Takes the write guard and returns the slot to fill, or null (guard released) when the
    // write would overtake the reader.
    SMessageQueueSlot* BeginWrite();
    // Publishes the slot, clears the following slot's flag when asked, releases the guard.
    void EndWrite(SMessageQueueSlot* slot, bool clearFollowingFlag);
    // Type 13 or 14: the download and upload jobs share every field but the upload's size.
    bool WriteFileTransferJob(eUIMessage type, CWebService* webService, const char* remoteAddress,
                              const char* localPath, int64_t size, const char* accessToken, void* context,
                              TransferCompletionCallback callback);
    // Type 16 with the paths in message order; either may be null.
    bool WriteTransferFinished(const char* firstPath, const char* secondPath, eTransferStatus status,
                               eTransferType type);
    void FreeUnreadCopies();
    // Frees the string copies a transfer message's slot owns.
    static void FreeCopies(SMessageQueueSlot& slot);
    // Writes a message through write (which stores its sequence) and waits until the reader has
    // finished with it: false when no reader serves the queue or its job in progress is waiter's.
    template <class Write>
    bool WriteAndWait(const Write& write, const void* waiter);

    alignas(64) SMessageQueueSlot m_Slots[kNumberOfSlots];
    // Touched only by the reader: the slot to read and the messages read.
    alignas(64) int32_t m_nReadIndex;
    uint64_t m_nRead = 0;
    // The messages written before the last Discard; the reader skips those.
    std::atomic<uint64_t> m_nDiscardThrough{0};
    // Touched only by the writer holding the guard: the slot to fill and the messages written.
    alignas(64) int32_t m_nWriteIndex;
    uint64_t m_nWritten = 0;
    // The messages the reader has finished with, and whether a reader serves the queue.
    alignas(64) std::atomic<uint64_t> m_nFinished{0};
    std::atomic<bool> m_bServed{false};
    std::atomic<const void*> m_pJobFor{nullptr};
    std::atomic_flag m_WriteGuard;
    // Posted by the writes while the idle reader waits on it.
    sem_t m_Wake;
    std::atomic<bool> m_bReaderWaits{false};
};
