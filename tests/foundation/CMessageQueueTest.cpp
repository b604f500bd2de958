// The message ring: payload layouts, order, wrap-around, overtaking and concurrent use.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/CMessageQueue.h"
#include "foundation/CWorkerJobHandlers.h"

namespace {

CWebService* FakeWebService(int n) { return reinterpret_cast<CWebService*>(0x1000 + 0x10 * n); }
CMidiChannel* FakeChannel(int n) { return reinterpret_cast<CMidiChannel*>(0x2000 + 0x10 * n); }
void DummyCallback(void*) {}

void FreeTransferCopies(SMessageQueueSlot* slot);

// Counts the transfer-count increments the writers make.
std::atomic<int> gIncrements{0};
std::atomic<CWebService*> gLastIncremented{nullptr};
// When set, the increment takes the next message of this queue, to show that the job was
// visible to the reader before the count went up.
CMessageQueue* gQueueTakenAtIncrement = nullptr;
int gTypeTakenAtIncrement = 0;

const SWebServiceJobHandlers kCountingHandlers = {
    nullptr,
    nullptr,
    nullptr,
    [](CWebService* service) {
        ++gIncrements;
        gLastIncremented = service;
        if (gQueueTakenAtIncrement != nullptr) {
            SMessageQueueSlot* slot = gQueueTakenAtIncrement->ReadNextMessage();
            gTypeTakenAtIncrement = slot != nullptr ? slot->type : 0;
            if (slot != nullptr) FreeTransferCopies(slot);
        }
    },
    nullptr,
};

class MessageQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        gIncrements = 0;
        gLastIncremented = nullptr;
        gQueueTakenAtIncrement = nullptr;
        CWorkerJobHandlers::SetWebServiceHandlers(&kCountingHandlers);
    }
    void TearDown() override { CWorkerJobHandlers::SetWebServiceHandlers(nullptr); }

    // The queue is 64 KB: keep it off the stack.
    std::unique_ptr<CMessageQueue> m_pQueue = std::make_unique<CMessageQueue>();
};

// Reads the whole queue, checking that the parameter indexes run first, first + 1, ...
int ExpectParameterRun(CMessageQueue& queue, int first) {
    int count = 0;
    while (SMessageQueueSlot* slot = queue.ReadNextMessage()) {
        EXPECT_EQ(slot->type, eUIMessageParameterUpdate);
        EXPECT_EQ(slot->payload.parameterUpdate.parameterIndex, first + count);
        ++count;
    }
    return count;
}

void FreeTransferCopies(SMessageQueueSlot* slot) {
    switch (slot->type) {
        case eUIMessageDownloadFile:
            delete[] slot->payload.downloadFile.remoteAddress;
            delete[] slot->payload.downloadFile.localPath;
            delete[] slot->payload.downloadFile.accessToken;
            break;
        case eUIMessageUploadFile:
            delete[] slot->payload.uploadFile.remoteAddress;
            delete[] slot->payload.uploadFile.localPath;
            delete[] slot->payload.uploadFile.accessToken;
            break;
        case eUIMessageDeleteFile:
            delete[] slot->payload.deleteFile.path;
            delete[] slot->payload.deleteFile.accessToken;
            break;
        case eUIMessageTransferFinished:
            delete[] slot->payload.transferFinished.firstPath;
            delete[] slot->payload.transferFinished.secondPath;
            break;
        default: break;
    }
}

TEST_F(MessageQueueTest, NewAndResetQueuesAreEmpty) {
    EXPECT_EQ(m_pQueue->ReadNextMessage(), nullptr);

    for (int i = 0; i < 10; ++i) m_pQueue->WriteParameterUpdateMessage(i, 0.5f);
    m_pQueue->WriteDownloadFileMessage(FakeWebService(1), "https://a/b", "/tmp/b", "t", nullptr, nullptr);
    ASSERT_NE(m_pQueue->ReadNextMessage(), nullptr);
    m_pQueue->Reset();  // also frees the unread download's copies
    EXPECT_EQ(m_pQueue->ReadNextMessage(), nullptr);

    // After a reset writing and reading start again from the first slot.
    m_pQueue->WriteParameterUpdateMessage(77, 0.25f);
    SMessageQueueSlot* slot = m_pQueue->ReadNextMessage();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->payload.parameterUpdate.parameterIndex, 77);
    EXPECT_EQ(m_pQueue->ReadNextMessage(), nullptr);
}

TEST_F(MessageQueueTest, EveryWriterLaysOutItsPayload) {
    SMidiMessage midi;
    std::memset(&midi, 0, sizeof(midi));
    midi.status = 0x93;
    midi.data.data.data1 = 60;
    midi.data.data.data2 = 100;
    midi.data.data.data3 = 0x55;
    midi.reserved = 0x66;
    midi.timeStamp = 0x123456789ALL;
    midi.layerIndex = 3;
    midi.arpeggiatorStep = -1;
    midi.slide = true;

    int context = 0;
    m_pQueue->WriteMessage(eUIMessageController5);
    m_pQueue->WriteParameterUpdateMessage(698, 0.75f);
    m_pQueue->WriteMidiMessage(midi);
    m_pQueue->WriteProgramChangeMessage(FakeChannel(1), -2, 127);
    m_pQueue->WriteDownloadFileMessage(FakeWebService(1), "https://r/d", "/l/d", nullptr, &context, DummyCallback);
    m_pQueue->WriteUploadFileMessage(FakeWebService(2), "/l/u", 1LL << 40, "https://r/u", "tok", &context,
                                     DummyCallback);
    m_pQueue->WriteDeleteFileMessage(FakeWebService(3), "/l/x", nullptr, nullptr, nullptr);
    m_pQueue->WriteDownloadFinishedMessage("https://src", "/dst", static_cast<eTransferStatus>(5),
                                           static_cast<eTransferType>(2));
    m_pQueue->WriteUploadFinishedMessage("/src", "https://dst", static_cast<eTransferStatus>(4),
                                         static_cast<eTransferType>(3));
    // Null paths where the table allows them give null fields.
    m_pQueue->WriteDownloadFinishedMessage(nullptr, "/dst", static_cast<eTransferStatus>(3),
                                           static_cast<eTransferType>(0));
    m_pQueue->WriteUploadFinishedMessage("/src", nullptr, static_cast<eTransferStatus>(4),
                                         static_cast<eTransferType>(5));

    SMessageQueueSlot* s = m_pQueue->ReadNextMessage();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->type, 5);

    s = m_pQueue->ReadNextMessage();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->type, 9);
    EXPECT_EQ(s->payload.parameterUpdate.parameterIndex, 698);
    EXPECT_EQ(s->payload.parameterUpdate.value, 0.75f);
    // Index at byte 8 of the slot and value at byte 12.
    int32_t rawIndex;
    std::memcpy(&rawIndex, reinterpret_cast<const uint8_t*>(s) + 8, 4);
    EXPECT_EQ(rawIndex, 698);

    s = m_pQueue->ReadNextMessage();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->type, 11);
    const SMidiMessage& m = s->payload.midi;
    EXPECT_EQ(m.status, 0x93);
    EXPECT_EQ(m.data.data.data1, 60);
    EXPECT_EQ(m.data.data.data2, 100);
    // Packed fields are copied out before comparing (no references to unaligned members).
    const int64_t timeStamp = m.timeStamp;
    const int16_t layerIndex = m.layerIndex;
    const int16_t arpeggiatorStep = m.arpeggiatorStep;
    EXPECT_EQ(timeStamp, 0x123456789ALL);
    EXPECT_EQ(layerIndex, 3);
    EXPECT_EQ(arpeggiatorStep, -1);
    // The third data byte, the reserved byte and slide are not carried.
    const uint8_t data3 = m.data.data.data3;
    const uint8_t reserved = m.reserved;
    const bool slide = m.slide;
    EXPECT_EQ(data3, 0);
    EXPECT_EQ(reserved, 0);
    EXPECT_FALSE(slide);

    s = m_pQueue->ReadNextMessage();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->type, 12);
    EXPECT_EQ(s->payload.programChange.channel, FakeChannel(1));
    EXPECT_EQ(s->payload.programChange.bank, -2);
    EXPECT_EQ(s->payload.programChange.program, 127);

    s = m_pQueue->ReadNextMessage();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->type, 13);
    const SDownloadFilePayload& d = s->payload.downloadFile;
    EXPECT_EQ(d.webService, FakeWebService(1));
    EXPECT_STREQ(d.remoteAddress, "https://r/d");
    EXPECT_STREQ(d.localPath, "/l/d");
    EXPECT_EQ(d.accessToken, nullptr);
    EXPECT_EQ(d.callback, &DummyCallback);
    EXPECT_EQ(d.context, &context);
    FreeTransferCopies(s);

    s = m_pQueue->ReadNextMessage();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->type, 14);
    const SUploadFilePayload& u = s->payload.uploadFile;
    EXPECT_EQ(u.webService, FakeWebService(2));
    EXPECT_STREQ(u.remoteAddress, "https://r/u");
    EXPECT_STREQ(u.localPath, "/l/u");
    EXPECT_STREQ(u.accessToken, "tok");
    EXPECT_EQ(u.size, 1LL << 40);
    EXPECT_EQ(u.callback, &DummyCallback);
    EXPECT_EQ(u.context, &context);
    FreeTransferCopies(s);

    s = m_pQueue->ReadNextMessage();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->type, 15);
    const SDeleteFilePayload& x = s->payload.deleteFile;
    EXPECT_EQ(x.webService, FakeWebService(3));
    EXPECT_STREQ(x.path, "/l/x");
    EXPECT_EQ(x.accessToken, nullptr);
    EXPECT_EQ(x.callback, nullptr);
    EXPECT_EQ(x.context, nullptr);
    FreeTransferCopies(s);

    struct Finished {
        const char* first;
        const char* second;
        int status;
        int type;
    };
    const Finished expected[] = {
        {"/dst", "https://src", 5, 2},  // download: destination first
        {"/src", "https://dst", 4, 3},  // upload: source first
        {"/dst", nullptr, 3, 0},
        {"/src", nullptr, 4, 5},
    };
    for (const Finished& e : expected) {
        s = m_pQueue->ReadNextMessage();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->type, 16);
        const STransferFinishedPayload& f = s->payload.transferFinished;
        EXPECT_STREQ(f.firstPath, e.first);
        if (e.second == nullptr)
            EXPECT_EQ(f.secondPath, nullptr);
        else
            EXPECT_STREQ(f.secondPath, e.second);
        EXPECT_EQ(f.status, e.status);
        EXPECT_EQ(f.type, e.type);
        FreeTransferCopies(s);
    }
    EXPECT_EQ(m_pQueue->ReadNextMessage(), nullptr);
}

TEST_F(MessageQueueTest, TransferWritersCountTheJobOnceItIsVisible) {
    gQueueTakenAtIncrement = m_pQueue.get();
    ASSERT_TRUE(m_pQueue->WriteDownloadFileMessage(FakeWebService(7), "https://r", "/l", "t", nullptr, nullptr));
    EXPECT_EQ(gTypeTakenAtIncrement, 13);
    EXPECT_EQ(gLastIncremented, FakeWebService(7));
    ASSERT_TRUE(m_pQueue->WriteUploadFileMessage(FakeWebService(8), "/l", 10, "https://r", nullptr, nullptr, nullptr));
    EXPECT_EQ(gTypeTakenAtIncrement, 14);
    EXPECT_EQ(gLastIncremented, FakeWebService(8));
    ASSERT_TRUE(m_pQueue->WriteDeleteFileMessage(FakeWebService(9), "/l", "t", nullptr, nullptr));
    EXPECT_EQ(gTypeTakenAtIncrement, 15);
    EXPECT_EQ(gLastIncremented, FakeWebService(9));
    EXPECT_EQ(gIncrements, 3);
    gQueueTakenAtIncrement = nullptr;

    // The other writers never touch the transfer count.
    SMidiMessage midi{};
    m_pQueue->WriteMessage(eUIMessageController1);
    m_pQueue->WriteParameterUpdateMessage(1, 0.0f);
    m_pQueue->WriteMidiMessage(midi);
    m_pQueue->WriteProgramChangeMessage(FakeChannel(1), 0, 1);
    m_pQueue->WriteDownloadFinishedMessage("a", "b", static_cast<eTransferStatus>(5), static_cast<eTransferType>(2));
    m_pQueue->WriteUploadFinishedMessage("a", "b", static_cast<eTransferStatus>(4), static_cast<eTransferType>(3));
    EXPECT_EQ(gIncrements, 3);
}

// A discard may run while a reader and writers use the queue (a channel's load beside the
// editor's timer): the reader skips what was written before it, as finished, freeing the
// skipped jobs' copies, and reads on from its own place, across the ring's end too.
TEST_F(MessageQueueTest, ADiscardedRunIsSkippedAsFinishedAndReadingGoesOn) {
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(m_pQueue->WriteParameterUpdateMessage(i, 0.0f));
    EXPECT_EQ(ExpectParameterRun(*m_pQueue, 0), 1000);
    for (int i = 0; i < 1000; ++i) m_pQueue->FinishMessage();
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(m_pQueue->WriteParameterUpdateMessage(i, 0.0f));
    ASSERT_TRUE(m_pQueue->WriteDownloadFileMessage(FakeWebService(1), "https://a/b", "/tmp/b", "t", nullptr, nullptr));
    uint64_t last = 0;
    ASSERT_TRUE(m_pQueue->WriteLoadWaveResourceMessage(1, 2, &last));
    EXPECT_FALSE(m_pQueue->FinishedThrough(last));
    m_pQueue->Discard();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(m_pQueue->WriteParameterUpdateMessage(500 + i, 0.0f));
    EXPECT_EQ(ExpectParameterRun(*m_pQueue, 500), 5);
    EXPECT_TRUE(m_pQueue->FinishedThrough(last));
    // A discard of nothing unread drops nothing written after it.
    m_pQueue->Discard();
    ASSERT_TRUE(m_pQueue->WriteParameterUpdateMessage(9, 0.0f));
    EXPECT_EQ(ExpectParameterRun(*m_pQueue, 9), 1);
}

TEST_F(MessageQueueTest, MessagesHoldCopiesOfTheStrings) {
    std::string remote = "https://bucket/key";
    std::string local = "/local/file";
    std::string token = "secret";
    ASSERT_TRUE(m_pQueue->WriteDownloadFileMessage(FakeWebService(7), remote.c_str(), local.c_str(), token.c_str(),
                                                   nullptr, nullptr));
    ASSERT_TRUE(m_pQueue->WriteDeleteFileMessage(FakeWebService(7), local.c_str(), token.c_str(), nullptr, nullptr));
    ASSERT_TRUE(m_pQueue->WriteUploadFinishedMessage(local.c_str(), remote.c_str(), static_cast<eTransferStatus>(4),
                                                     static_cast<eTransferType>(3)));
    remote.assign(remote.size(), 'x');
    local.assign(local.size(), 'z');
    token.assign(token.size(), 'y');

    SMessageQueueSlot* s = m_pQueue->ReadNextMessage();
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->payload.downloadFile.remoteAddress, "https://bucket/key");
    EXPECT_STREQ(s->payload.downloadFile.localPath, "/local/file");
    EXPECT_STREQ(s->payload.downloadFile.accessToken, "secret");
    FreeTransferCopies(s);
    s = m_pQueue->ReadNextMessage();
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->payload.deleteFile.path, "/local/file");
    FreeTransferCopies(s);
    // The finished notice stays queued: the queue frees unread copies when it goes.
}

TEST_F(MessageQueueTest, TransferJobsWithoutTheirRequiredStringsAreRefused) {
    EXPECT_FALSE(m_pQueue->WriteDownloadFileMessage(FakeWebService(1), nullptr, "/l", "t", nullptr, nullptr));
    EXPECT_FALSE(m_pQueue->WriteDownloadFileMessage(FakeWebService(1), "https://r", nullptr, "t", nullptr, nullptr));
    EXPECT_FALSE(
        m_pQueue->WriteUploadFileMessage(FakeWebService(1), nullptr, 1, "https://r", nullptr, nullptr, nullptr));
    EXPECT_FALSE(m_pQueue->WriteUploadFileMessage(FakeWebService(1), "/l", 1, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(m_pQueue->WriteDeleteFileMessage(FakeWebService(1), nullptr, "t", nullptr, nullptr));
    EXPECT_EQ(gIncrements, 0);
    EXPECT_EQ(m_pQueue->ReadNextMessage(), nullptr);
}

TEST_F(MessageQueueTest, FullLapIsReadBackInOrderAndIndexesWrap) {
    // Three laps of 1023 move both indexes across the end of the ring more than once.
    for (int lap = 0; lap < 3; ++lap) {
        for (int i = 0; i < 1023; ++i) ASSERT_TRUE(m_pQueue->WriteParameterUpdateMessage(lap * 10000 + i, 0.0f));
        EXPECT_EQ(ExpectParameterRun(*m_pQueue, lap * 10000), 1023);
        EXPECT_EQ(m_pQueue->ReadNextMessage(), nullptr);
    }
    // One message at a time across the wrap.
    for (int i = 0; i < 2100; ++i) {
        ASSERT_TRUE(m_pQueue->WriteParameterUpdateMessage(i, 0.0f));
        SMessageQueueSlot* s = m_pQueue->ReadNextMessage();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->payload.parameterUpdate.parameterIndex, i);
        EXPECT_EQ(m_pQueue->ReadNextMessage(), nullptr);
    }
}

// A write into a queue holding 1023 unread messages would hide the oldest one (and with it the
// whole queue) from the reader. Every writer drops the new message instead.
TEST_F(MessageQueueTest, WriterThatWouldOvertakeTheReaderDropsTheNewMessage) {
    SMidiMessage midi;
    std::memset(&midi, 0, sizeof(midi));
    struct Writer {
        const char* name;
        int type;
        std::function<bool(CMessageQueue&)> write;
    };
    const std::vector<Writer> writers = {
        {"bare", 1, [](CMessageQueue& q) { return q.WriteMessage(eUIMessageController1); }},
        {"parameter", 9, [](CMessageQueue& q) { return q.WriteParameterUpdateMessage(-1, 1.0f); }},
        {"midi", 11, [&](CMessageQueue& q) { return q.WriteMidiMessage(midi); }},
        {"program", 12, [](CMessageQueue& q) { return q.WriteProgramChangeMessage(FakeChannel(1), 0, 0); }},
        {"download", 13,
         [](CMessageQueue& q) {
             return q.WriteDownloadFileMessage(FakeWebService(1), "https://r", "/l", "t", nullptr, nullptr);
         }},
        {"upload", 14,
         [](CMessageQueue& q) {
             return q.WriteUploadFileMessage(FakeWebService(1), "/l", 5, "https://r", "t", nullptr, nullptr);
         }},
        {"delete", 15,
         [](CMessageQueue& q) { return q.WriteDeleteFileMessage(FakeWebService(1), "/l", "t", nullptr, nullptr); }},
        {"download finished", 16,
         [](CMessageQueue& q) {
             return q.WriteDownloadFinishedMessage("https://s", "/d", static_cast<eTransferStatus>(5),
                                                   static_cast<eTransferType>(2));
         }},
        {"upload finished", 16,
         [](CMessageQueue& q) {
             return q.WriteUploadFinishedMessage("/s", "https://d", static_cast<eTransferStatus>(4),
                                                 static_cast<eTransferType>(3));
         }},
    };
    for (const auto& [name, expectedType, write] : writers) {
        SCOPED_TRACE(name);
        gIncrements = 0;
        // Start the lap somewhere in the middle of the ring.
        for (int i = 0; i < 300; ++i) {
            m_pQueue->WriteParameterUpdateMessage(i, 0.0f);
            m_pQueue->ReadNextMessage();
        }
        for (int i = 0; i < 1023; ++i) ASSERT_TRUE(m_pQueue->WriteParameterUpdateMessage(i, 0.0f));
        EXPECT_FALSE(write(*m_pQueue));
        EXPECT_FALSE(write(*m_pQueue));
        EXPECT_EQ(gIncrements, 0);
        EXPECT_EQ(ExpectParameterRun(*m_pQueue, 0), 1023);

        // Once the reader has taken one message there is room for exactly one more.
        for (int i = 0; i < 1023; ++i) m_pQueue->WriteParameterUpdateMessage(i, 0.0f);
        ASSERT_NE(m_pQueue->ReadNextMessage(), nullptr);
        EXPECT_TRUE(write(*m_pQueue));
        EXPECT_FALSE(write(*m_pQueue));
        for (int i = 1; i < 1023; ++i) {
            SMessageQueueSlot* s = m_pQueue->ReadNextMessage();
            ASSERT_NE(s, nullptr);
            ASSERT_EQ(s->type, eUIMessageParameterUpdate);
            ASSERT_EQ(s->payload.parameterUpdate.parameterIndex, i);
        }
        SMessageQueueSlot* last = m_pQueue->ReadNextMessage();
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->type, expectedType);
        FreeTransferCopies(last);
        EXPECT_EQ(m_pQueue->ReadNextMessage(), nullptr);
        m_pQueue->Reset();
    }
}

// A lost message must fail the threaded tests, not hang them.
const auto kThreadedTestDeadline = std::chrono::seconds(20);

// Reads parameter updates on its own thread until it has seen count of them (or the deadline
// passes), checking that each payload is complete when its flag is seen.
class ParameterReader {
public:
    ParameterReader(CMessageQueue& queue, int count) : m_Queue(queue), m_nCount(count) {
        m_Thread = std::thread([this] { Read(); });
    }
    ~ParameterReader() {
        if (m_Thread.joinable()) m_Thread.join();
    }
    // The indexes in the order they were read.
    std::vector<int> Finish() {
        m_Thread.join();
        return m_Indexes;
    }
    bool PayloadsWereWhole() const { return m_bPayloadsWhole; }

private:
    void Read() {
        const auto deadline = std::chrono::steady_clock::now() + kThreadedTestDeadline;
        while (static_cast<int>(m_Indexes.size()) < m_nCount && std::chrono::steady_clock::now() < deadline) {
            SMessageQueueSlot* slot = m_Queue.ReadNextMessage();
            if (slot == nullptr) {
                std::this_thread::yield();
                continue;
            }
            int index = slot->payload.parameterUpdate.parameterIndex;
            if (slot->type != eUIMessageParameterUpdate ||
                slot->payload.parameterUpdate.value != static_cast<float>(index % 4096))
                m_bPayloadsWhole = false;
            m_Indexes.push_back(index);
        }
    }

    CMessageQueue& m_Queue;
    int m_nCount;
    std::vector<int> m_Indexes;
    bool m_bPayloadsWhole = true;
    std::thread m_Thread;
};

// Retries while the writer is a full lap ahead of the reader; false when the reader never
// makes room.
bool WriteUntilQueued(CMessageQueue& queue, int index) {
    const auto deadline = std::chrono::steady_clock::now() + kThreadedTestDeadline;
    while (!queue.WriteParameterUpdateMessage(index, static_cast<float>(index % 4096))) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// An idle reader waits for the next write, not to the end of its interval: a write made before the
// wait ends it at once, one made while it waits wakes it, and a write a wait has woken for wakes
// no later one. (The minute's interval bounds a wait that missed its wake: it would end unwoken.)
TEST_F(MessageQueueTest, AWriteEndsTheReadersIdleWait) {
    const timespec none = {0, 0};
    const timespec minute = {60, 0};
    EXPECT_FALSE(m_pQueue->WaitForWrite(none)) << "nothing was written";
    ASSERT_TRUE(m_pQueue->WriteMessage(eUIMessageNone));
    EXPECT_TRUE(m_pQueue->WaitForWrite(minute));
    ASSERT_NE(m_pQueue->ReadNextMessage(), nullptr);
    EXPECT_FALSE(m_pQueue->WaitForWrite(none)) << "a write woke the reader twice";
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> woken{false};
        std::thread reader([&] { woken = m_pQueue->WaitForWrite(minute); });
        // Before the reader waits or while it does, as the threads fall.
        if (round % 2 == 1) std::this_thread::yield();
        ASSERT_TRUE(m_pQueue->WriteParameterUpdateMessage(round, 0.0f));
        reader.join();
        EXPECT_TRUE(woken) << round;
        ASSERT_NE(m_pQueue->ReadNextMessage(), nullptr);
    }
}

TEST_F(MessageQueueTest, ReaderOnAnotherThreadGetsEveryMessageInOrder) {
    const int kLaps = 100;
    ParameterReader reader(*m_pQueue, 1023 * (kLaps + 1));
    // With the reader running the first 1023 can never fill the ring.
    for (int i = 0; i < 1023; ++i) ASSERT_TRUE(m_pQueue->WriteParameterUpdateMessage(i, static_cast<float>(i % 4096)));
    // Many laps more, waiting whenever the writer gets a full lap ahead.
    for (int i = 1023; i < 1023 * (kLaps + 1); ++i) ASSERT_TRUE(WriteUntilQueued(*m_pQueue, i));
    std::vector<int> indexes = reader.Finish();
    EXPECT_TRUE(reader.PayloadsWereWhole());
    ASSERT_EQ(indexes.size(), static_cast<size_t>(1023 * (kLaps + 1)));
    for (size_t i = 0; i < indexes.size(); ++i) ASSERT_EQ(indexes[i], static_cast<int>(i));
    EXPECT_EQ(m_pQueue->ReadNextMessage(), nullptr);

    // With the reader gone a writer that would overtake it is refused and loses nothing queued.
    for (int i = 0; i < 1023; ++i) ASSERT_TRUE(m_pQueue->WriteParameterUpdateMessage(i, 0.0f));
    EXPECT_FALSE(m_pQueue->WriteDownloadFileMessage(FakeWebService(1), "https://r", "/l", "t", nullptr, nullptr));
    EXPECT_EQ(gIncrements, 0);
    EXPECT_EQ(ExpectParameterRun(*m_pQueue, 0), 1023);
}

// The engine worker's queue is written by the render threads of several channels.
TEST_F(MessageQueueTest, ConcurrentWritersAreSerialised) {
    const int kWriters = 4;
    const int kPerWriter = 20000;
    ParameterReader reader(*m_pQueue, kWriters * kPerWriter);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([this, w] {
            for (int i = 0; i < kPerWriter; ++i) {
                if (!WriteUntilQueued(*m_pQueue, w * 1000000 + i)) break;
            }
        });
    }
    for (std::thread& t : writers) t.join();
    std::vector<int> indexes = reader.Finish();
    EXPECT_TRUE(reader.PayloadsWereWhole());
    ASSERT_EQ(indexes.size(), static_cast<size_t>(kWriters * kPerWriter));
    std::vector<int> next(kWriters, 0);
    for (int index : indexes) {
        int w = index / 1000000;
        ASSERT_GE(w, 0);
        ASSERT_LT(w, kWriters);
        ASSERT_EQ(index % 1000000, next[w]) << "writer " << w;
        ++next[w];
    }
    EXPECT_EQ(m_pQueue->ReadNextMessage(), nullptr);
}

}  // namespace
