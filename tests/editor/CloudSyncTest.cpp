// Two-way cloud synchronisation through the editor controller against the loopback test bucket:
// what goes up and down, the questions, the names, the summary, the faults and the threads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "editor/BaseViewController.h"
#include "editor/CCloudTransfers.h"
#include "editor/CPresetBrowser.h"
#include "engine/CChannelInterface.h"
#include "engine/CMidiSynthEngine.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CMessageQueue.h"
#include "foundation/CSettings.h"
#include "foundation/FourCC.h"
#include "foundation/KWChunkDataParser.h"
#include "foundation/PresetContainerFixtures.h"
#include "library/CCloudKey.h"
#include "library/CCloudSync.h"
#include "library/CLocalFileList.h"
#include "library/CPresetManager.h"
#include "library/CUserManager.h"
#include "library/CWebService.h"
#include "library/SPresetMetadata.h"
#include "library/WriteLeftovers.h"
#include "platform/foundation/CFileReplacement.h"
#include "platform/foundation/COwnFolder.h"
#include "platform/foundation/CUIHelpers.h"
#include "platform/foundation/DispatchGlobalQueue.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/DispatchSemaphore.h"
#include "platform/foundation/OwnNames.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "platform/uikit/UIAlertController.h"
#include "support/FlushLog.h"
#include "support/HeldLock.h"
#include "support/LibraryLeftovers.h"
#include "support/LibraryServicesFixture.h"
#include "support/LoopbackBucket.h"
#include "support/TestSupport.h"
#include "support/ZipWriter.h"
#include "ui/framework/UIKWMenu.h"
#include "ui/framework/UILabelControl.h"
#include "ui/views/UIPresetDropdown.h"
#include "ui/views/UIPresetSaveDropdown.h"

namespace {

namespace fs = std::filesystem;
using testsupport::EBucketFault;
using testsupport::LoopbackBucket;

constexpr const char* kFolder = "Users/u/Mirovel";

// How long a wait on the app's workers (a run to its end, the transfers to settle, the queue to
// fill) may take before the test gives up on it: a bound for a run that hangs, generous enough for
// a machine that runs each test on a small share of a core, and never a measure of speed.
constexpr int kPatienceSeconds = 120;
constexpr const char* kAllSynced = "All of the files were synced successfuly";

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

std::string Key(const std::string& relative) { return std::string(kFolder) + "/" + relative; }

// The first paragraph of a message: a question without what it says a Yes deletes, a summary
// without what the run did.
std::string FirstParagraph(const std::string& message) { return message.substr(0, message.find("\n\n")); }

// A deletion question as the user sees it: what it asks, how many files a Yes deletes and the
// first of them by name.
std::string AskedToDelete(const char* question, const std::string& count, const std::vector<std::string>& names,
                          size_t more = 0) {
    std::string text = std::string(question) + "\n\nA Yes deletes " + count + ":";
    for (const std::string& name : names) text += "\n" + name;
    if (more > 0) text += "\nand " + std::to_string(more) + " more";
    return text;
}

// What the question to delete on the device adds when the listing lacks most of what the cloud held.
std::string NoLongerHolds(int missing, const std::string& held) {
    return "\n\nThe cloud no longer holds " + std::to_string(missing) + " of the " + held +
           " it held at the last sync: its listing may be incomplete, or the cloud was reset. A No keeps them on "
           "this device, and the next sync asks again while they are missing.";
}

class CloudSyncTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        ::setenv(CWebService::kSessionEnvironmentVariable, LoopbackBucket::kSessionId, 1);
        m_bucket = std::make_unique<LoopbackBucket>();
        ASSERT_TRUE(m_bucket->IsRunning());
        m_service = std::make_unique<CWebService>(nullptr);
        m_service->SetEndpoints(m_bucket->ServiceUrl().c_str(), m_bucket->BucketUrl().c_str());
        m_service->SetNetworkTimeouts(5, 5);
        m_services.webService = m_service.get();
        ASSERT_TRUE(m_user.SetCloudAccount("u"));
        DispatchQueue::main().clear();
        UIAlertController::forgetOpenAlerts();
        m_controller = MakeController();
        TakeFolders();
    }

    // The documents root and the state folder the platform's folders give now.
    void TakeFolders() {
        char root[512] = {};
        CMidiSynthEngine::GetPath(root, 511, eSettingAppGroupFolder);
        m_root = root;
        char state[512] = {};
        CMidiSynthEngine::GetPath(state, 511, eSettingCloudSyncFolder);
        m_state = state;
    }

    void TearDown() override {
        m_controller.reset();
        Settle();
        m_service.reset();
        m_bucket.reset();
        UIAlertController::forgetOpenAlerts();
        ::unsetenv(CWebService::kSessionEnvironmentVariable);
        PlatformTest::TearDown();
    }

    std::unique_ptr<BaseViewController> MakeController() {
        auto controller = std::make_unique<BaseViewController>();
        controller->lendServices(&m_services);
        controller->cloud().setUserManager(&m_user);
        controller->cloud().setCloudQuestionTimeout(5.0);
        return controller;
    }

    // The engine outlives its unit and its library owns the service and the preset library:
    // they are put back and the engine deleted, with the controller gone first.
    struct SEngineParts {
        std::unique_ptr<BaseViewController>& controller;
        CWebService* service;
        CPresetManager* library;
        ~SEngineParts() {
            controller.reset();
            DispatchQueue::main().drain();
            testsupport::LibraryServicesOf().webService = service;
            testsupport::LibraryServicesOf().presets = library;
            CMidiSynthEngine::DeleteInstance();
        }
    };
    // An instrument unit of the controller's own, whose library's services take the test's web
    // service; null when the unit was not made.
    std::unique_ptr<SEngineParts> StartUnit() {
        AudioComponentDescription instrument;
        instrument.componentType = kAudioUnitType_MusicDevice;
        if (!m_controller->createAudioUnitWithComponentDescription(instrument, nullptr)) return nullptr;
        DispatchQueue::main().drain();
        auto parts = std::unique_ptr<SEngineParts>(new SEngineParts{
            m_controller, testsupport::LibraryServicesOf().webService, testsupport::LibraryServicesOf().presets});
        testsupport::LibraryServicesOf().webService = m_service.get();
        return parts;
    }

    // Holds the transfer worker on a job ahead of the others until it is let go, so that what a
    // test looks at in the queue stays there meanwhile, however late the test's thread runs.
    class WorkerHold {
    public:
        WorkerHold(CWebService& service, const std::string& absent) {
            m_queued = service.DeleteLocalFileQueued(absent.c_str(), this, [](void* context) {
                auto* hold = static_cast<WorkerHold*>(context);
                hold->m_holding = true;
                hold->m_release.wait(2.0 * kPatienceSeconds);
                // The last the job touches of the hold.
                hold->m_left = true;
            });
            EXPECT_TRUE(m_queued);
        }
        // Lets the worker go on and waits for it to leave the hold, which it touches until then.
        ~WorkerHold() {
            Release();
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(kPatienceSeconds);
            while (m_queued && !m_left && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        WorkerHold(const WorkerHold&) = delete;
        WorkerHold& operator=(const WorkerHold&) = delete;
        // Waits until the worker is in the hold, out of the queue's count, and runs nothing else.
        bool WaitUntilHeld() const {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(kPatienceSeconds);
            while (m_queued && !m_holding && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return m_holding;
        }
        void Release() {
            if (!m_released.exchange(true)) m_release.signal();
        }

    private:
        DispatchSemaphore m_release;
        std::atomic<bool> m_holding{false};
        std::atomic<bool> m_released{false};
        std::atomic<bool> m_left{false};
        bool m_queued = false;
    };

    // Holds the transfer worker on a job ahead of the others until the queue is full, then lets
    // it go on.
    class QueueHold {
    public:
        QueueHold(CWebService& service, const std::string& absent) : m_service(service), m_hold(service, absent) {
            m_release = std::thread([this] {
                const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(kPatienceSeconds);
                while (!(m_filled = m_service.GetNumberOfFilesInTransferQueue() >= CMessageQueue::kNumberOfSlots - 1) &&
                       std::chrono::steady_clock::now() < limit)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                m_hold.Release();
            });
        }
        ~QueueHold() {
            if (m_release.joinable()) m_release.join();
        }
        // Whether the queue was full before the worker went on.
        bool Filled() {
            if (m_release.joinable()) m_release.join();
            return m_filled;
        }

    private:
        CWebService& m_service;
        WorkerHold m_hold;
        std::atomic<bool> m_filled{false};
        std::thread m_release;
    };

    // Lets every run and job end, turning the main queue meanwhile.
    void Settle() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(kPatienceSeconds);
        while (std::chrono::steady_clock::now() < limit) {
            DispatchQueue::main().drain();
            if (DispatchGlobalQueue::global().waitUntilIdle(0.005) && m_service &&
                m_service->GetNumberOfFilesInTransferQueue() == 0)
                break;
        }
        DispatchQueue::main().drain();
    }

    std::string Path(const std::string& relative) const { return m_root + "/" + relative; }

    // The bytes a file of that name holds when a test speaks of it by a text: a preset, a
    // sound or a scale that its reader takes, carrying the text, and the text itself for any
    // other file. Body(name, Text(name, bytes)) is bytes again only for bytes made so.
    static std::string Body(const std::string& name, const std::string& text) {
        const auto endsWith = [&name](const char* ending) {
            const size_t n = std::strlen(ending);
            return name.size() >= n && name.compare(name.size() - n, n, ending) == 0;
        };
        if (endsWith(".tvpr")) {
            KWChunkDataParser codec;
            codec.AddInt16("VERS", 61);
            codec.AddChar("PRID", "0123456789ABCDEF");
            codec.AddChar("PAUT", text.c_str());
            const fixtures::Bytes bytes = fixtures::SerializeChunk(codec, "Preset");
            return std::string(bytes.begin(), bytes.end());
        }
        if (endsWith(".wav")) return std::string("RIFF\0\0\0\0WAVE", 12) + text;
        if (endsWith(".scl")) return "! " + text + "\n" + text + "\n1\n2/1\n";
        return text;
    }

    // The text a file's bytes were made from, checked byte for byte; the bytes themselves
    // when they are no file Body made.
    static std::string Text(const std::string& name, const std::string& bytes) {
        std::string text = bytes;
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".tvpr") == 0) {
            text = DecodeAuthor(bytes);
        } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0 && bytes.size() >= 12) {
            text = bytes.substr(12);
        } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".scl") == 0) {
            const size_t end = bytes.find('\n');
            text = bytes.size() > 2 && end != std::string::npos ? bytes.substr(2, end - 2) : bytes;
        }
        return Body(name, text) == bytes ? text : bytes;
    }

    // The author a preset's bytes carry, read by the preset reader.
    static std::string DecodeAuthor(const std::string& bytes) {
        const std::string path = fs::temp_directory_path() / ("cloudsync-" + std::to_string(::getpid()) + ".tvpr");
        std::ofstream(path, std::ios::binary) << bytes;
        KWChunkDataParser parser;
        parser.SetChunkInfo(MakeFourCC("elck"), false);
        short version = 0;
        char id[64] = {};
        char author[256] = {};
        long long hash = 0;
        const int read = parser.LoadPresetMetadata(path.c_str(), &version, nullptr, nullptr, nullptr, author, nullptr,
                                                   nullptr, nullptr, id, &hash, nullptr);
        fs::remove(path);
        return read == 0 ? author : bytes;
    }

    void PutObject(const std::string& key, const std::string& text, int64_t time = 1556714096) {
        m_bucket->PutObject(key, Body(key, text), time);
    }
    std::string Object(const std::string& key) const { return Text(key, m_bucket->Object(key)); }

    void Write(const std::string& relative, const std::string& contents, int64_t time = 0) {
        const std::string path = Path(relative);
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << Body(relative, contents);
        SetTime(relative, time != 0 ? time : Now() - 1000);
    }

    void SetTime(const std::string& relative, int64_t time) {
        struct timeval times[2] = {{static_cast<time_t>(time), 0}, {static_cast<time_t>(time), 0}};
        ASSERT_EQ(::utimes(Path(relative).c_str(), times), 0);
    }

    std::string Read(const std::string& relative) const { return Text(relative, ReadAt(Path(relative))); }

    static std::string ReadAt(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    bool Exists(const std::string& relative) const { return fs::exists(Path(relative)); }

    // The bytes and time of every file on the device but the state files and the key of the
    // program's names.
    std::map<std::string, std::pair<std::string, int64_t>> DeviceFiles() const {
        std::map<std::string, std::pair<std::string, int64_t>> files;
        if (!fs::exists(m_root)) return files;
        for (const auto& entry : fs::recursive_directory_iterator(m_root)) {
            if (!entry.is_regular_file()) continue;
            const std::string path = entry.path().string();
            if (path.compare(0, m_state.size(), m_state) == 0 || path == Path(ownnames::kKeyFile)) continue;
            struct stat st;
            ::stat(path.c_str(), &st);
            files[path] = {ReadAt(path), static_cast<int64_t>(st.st_mtime)};
        }
        return files;
    }

    // Requests to objects (not listings, not the service), as "METHOD target".
    std::vector<std::string> ObjectRequests() const {
        std::vector<std::string> found;
        for (const auto& r : m_bucket->Server().Requests())
            if (r.Path().compare(0, 8, "/bucket/") == 0) found.push_back(r.method + " " + r.target);
        return found;
    }

    int TokenRequests() const {
        int count = 0;
        for (const auto& r : m_bucket->Server().Requests())
            if (r.Path() == "/service" && r.body.find("GetGoogleCloudToken") != std::string::npos) ++count;
        return count;
    }

    struct SResult {
        bool started = false;
        std::vector<std::string> questions;  // in the order asked
        std::vector<std::string> messages;   // every other alert

        // The first paragraph of each message: the summary without what the run did.
        std::vector<std::string> Headlines() const {
            std::vector<std::string> lines;
            for (const std::string& message : messages) lines.push_back(FirstParagraph(message));
            return lines;
        }
        // The first paragraph of each question: what it asks, without what a Yes deletes.
        std::vector<std::string> Asked() const {
            std::vector<std::string> asked;
            for (const std::string& question : questions) asked.push_back(FirstParagraph(question));
            return asked;
        }
    };

    // One synchronisation to its end: questions are answered in turn from answers ("" leaves
    // one open until the run gives up on it), every message with OK, the timer ticked.
    SResult Sync(const std::vector<std::string>& answers = {}) {
        return RunToEnd(m_controller->syncUserFilesWithCloud(), answers);
    }

    // A mirror run of the public online library, to its end.
    SResult Mirror() { return RunToEnd(m_controller->cloud().startOnlineLibraryMirror(), {}); }

    SResult RunToEnd(bool started, const std::vector<std::string>& answers) {
        SResult result;
        result.started = started;
        size_t next = 0;
        std::shared_ptr<UIAlertController> left;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(m_runLimitSeconds);
        for (;;) {
            DispatchQueue::main().drain();
            std::shared_ptr<UIAlertController> alert = UIAlertController::currentAlert();
            if (alert && alert != left) {
                if (alert->actions().size() == 2 && alert->actions()[0]->title() == "Yes") {
                    result.questions.push_back(alert->message());
                    const std::string answer = next < answers.size() ? answers[next] : "No";
                    ++next;
                    if (answer.empty())
                        left = alert;
                    else
                        EXPECT_TRUE(UIAlertController::answerCurrentAlert(answer));
                } else {
                    EXPECT_EQ(alert->title(), CUIHelpers::kMessageTitle);
                    result.messages.push_back(alert->message());
                    EXPECT_TRUE(UIAlertController::answerCurrentAlert("OK"));
                }
                continue;
            }
            if (m_controller) m_controller->onTransferTimer();
            if (!m_controller || !m_controller->cloud().isCloudSyncActive()) {
                DispatchQueue::main().drain();
                if (!UIAlertController::currentAlert() || UIAlertController::currentAlert() == left) break;
                continue;
            }
            if (std::chrono::steady_clock::now() > limit) {
                ADD_FAILURE() << "the run did not end";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return result;
    }

    std::unique_ptr<LoopbackBucket> m_bucket;
    std::unique_ptr<CWebService> m_service;
    // What the controller, made without a unit, is lent as the library's services.
    SLibraryServices m_services;
    // Its imports read the same services.
    CUserManager m_user{[this] { return m_services; }};
    std::unique_ptr<BaseViewController> m_controller;
    std::string m_root, m_state;
    // How long a run may take before RunToEnd gives up on it.
    int m_runLimitSeconds = kPatienceSeconds;
};

using ERequest = LoopbackBucket::ERequest;

struct SCountedRequests {
    int pings, tokens, listings, gets, puts, deletes;
    bool operator==(const SCountedRequests&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SCountedRequests& c) {
    return out << "pings " << c.pings << ", tokens " << c.tokens << ", listings " << c.listings << ", gets " << c.gets
               << ", puts " << c.puts << ", deletes " << c.deletes;
}

SCountedRequests Counted(const LoopbackBucket& bucket) {
    return {bucket.CountRequests(ERequest::Ping),    bucket.CountRequests(ERequest::Token),
            bucket.CountRequests(ERequest::Listing), bucket.CountRequests(ERequest::Get),
            bucket.CountRequests(ERequest::Put),     bucket.CountRequests(ERequest::Delete)};
}

TEST_F(CloudSyncTest, AFirstRunTransfersBothWaysAndASecondFindsNothingToDo) {
    Write("Presets/Pad.tvpr", "pad");
    Write("Samples/Kit/kick.wav", "kick");
    Write("Waveforms/saw.wav", "saw");
    Write("Scales/just.scl", "just");
    PutObject(Key("Presets/Cloud.tvpr"), "cloud", Now() - 500);
    PutObject(Key("Scales/Bohlen.scl"), "bohlen", Now() - 500);

    SResult first = Sync();
    ASSERT_TRUE(first.started);
    EXPECT_TRUE(first.questions.empty());
    EXPECT_EQ(first.Headlines(), std::vector<std::string>{kAllSynced});
    EXPECT_EQ(Object(Key("Presets/Pad.tvpr")), "pad");
    EXPECT_EQ(Object(Key("Samples/Kit/kick.wav")), "kick");
    EXPECT_EQ(Object(Key("Waveforms/saw.wav")), "saw");
    EXPECT_EQ(Object(Key("Scales/just.scl")), "just");
    EXPECT_EQ(Read("Presets/Cloud.tvpr"), "cloud");
    EXPECT_EQ(Read("Scales/Bohlen.scl"), "bohlen");
    for (const auto& r : m_bucket->Server().Requests())
        if (r.method == "PUT") {
            EXPECT_EQ(r.Header("Authorization"), std::string("Bearer ") + LoopbackBucket::kToken);
        }
    ASSERT_TRUE(fs::exists(m_state + "/LocalFilesList.xml"));
    EXPECT_EQ(m_controller->cloud().localFiles(), nullptr);

    m_bucket->Server().ClearRequests();
    SResult second = Sync();
    EXPECT_EQ(second.messages, std::vector<std::string>{CCloudSync::kNoChanges});
    EXPECT_TRUE(ObjectRequests().empty());
    // The token of the first run is still young: no second request for one.
    EXPECT_EQ(TokenRequests(), 0);
    ASSERT_NE(m_controller->cloud().localFiles(), nullptr);
    EXPECT_NE(m_controller->cloud().localFiles()->GetFile("/Presets/Cloud.tvpr"), nullptr);

    // The token appears in no state file.
    for (const auto& entry : fs::directory_iterator(m_state)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str().find(LoopbackBucket::kToken), std::string::npos) << entry.path();
    }
}

// The names of the conflict copies beside a file (its path without the extension) among files.
std::vector<std::string> CopiesOf(const std::map<std::string, std::string>& files, const std::string& stem) {
    std::vector<std::string> copies;
    const std::string start = stem + " (conflicted copy";
    for (const auto& [name, text] : files)
        if (name.compare(0, start.size(), start) == 0) copies.push_back(name);
    return copies;
}

TEST_F(CloudSyncTest, WhatChangedOnOneSideGoesToTheOtherAndAConflictKeepsBoth) {
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g"}) Write(std::string("Presets/") + name + ".tvpr", name);
    ASSERT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    const int64_t now = Now();
    struct SCase {
        const char* name;
        const char* local;  // null: unchanged on the device
        int64_t localTime;
        const char* cloud;  // null: unchanged in the cloud
        int64_t cloudTime;
        const char* expect;  // under the name, on both sides
        const char* copy;    // the other version beside it, on both sides; null: none
    };
    const SCase cases[] = {
        {"a", "La", now - 100, "Ca", now - 50, "Ca", "La"},       // both changed, the cloud's edit later
        {"b", "Lb", now - 50, "Cb", now - 100, "Lb", "Cb"},       // both changed, the device's edit later
        {"c", "Lc", now - 50, "Cc", 0, "Lc", "Cc"},               // a cloud time of 0 is unknown: the device's wins
        {"d", nullptr, 0, "Cd", now + 3 * 86400, "Cd", nullptr},  // the cloud's alone, days ahead
        {"e", nullptr, 0, "Ce", now - 3 * 86400, "Ce", nullptr},  // the cloud's alone, days behind the file
        {"f", "Lf", now + 3 * 86400, nullptr, 0, "Lf", nullptr},  // the device's alone, days ahead
        {"g", "Lg", now - 3 * 86400, nullptr, 0, "Lg", nullptr},  // the device's alone, older than the object
    };
    for (const SCase& c : cases) {
        const std::string relative = std::string("Presets/") + c.name + ".tvpr";
        if (c.local) Write(relative, c.local, c.localTime);
        if (c.cloud) PutObject(Key(relative), c.cloud, c.cloudTime);
    }
    EXPECT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    std::map<std::string, std::string> device, cloud;
    for (const auto& [path, file] : DeviceFiles()) device[path.substr(m_root.size() + 1)] = Text(path, file.first);
    for (const std::string& key : m_bucket->Keys()) cloud[key.substr(std::strlen(kFolder) + 1)] = Object(key);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stem = std::string("Presets/") + c.name;
        EXPECT_EQ(device[stem + ".tvpr"], c.expect);
        EXPECT_EQ(cloud[stem + ".tvpr"], c.expect);
        const std::vector<std::string> copies = CopiesOf(device, stem);
        ASSERT_EQ(copies.size(), c.copy ? 1u : 0u);
        if (c.copy == nullptr) continue;
        EXPECT_EQ(device[copies[0]], c.copy);
        EXPECT_EQ(cloud[copies[0]], c.copy);
        EXPECT_EQ(copies[0].substr(copies[0].size() - 5), ".tvpr");
    }
    EXPECT_EQ(device.size(), 10u);
    EXPECT_EQ(cloud, device);
    // Everything is in step: the next run finds nothing to do.
    EXPECT_EQ(Sync().messages, std::vector<std::string>{CCloudSync::kNoChanges});
}

TEST_F(CloudSyncTest, AConflictCopyTheBucketCouldNotHoldIsKeptInTheStateFolder) {
    // Keys a few bytes short of the bucket's limit: a copy's name beside them would pass it.
    std::string folders = "Presets/";
    for (int i = 0; i < 4; ++i) folders += std::string(200, static_cast<char>('e' + i)) + "/";
    const size_t length = CCloudKey::kMaxKeyLength - 4 - Key(folders).size() - std::strlen("x.tvpr");
    const std::string cloudLater = folders + "c" + std::string(length, 'c') + ".tvpr";
    const std::string deviceLater = folders + "d" + std::string(length, 'd') + ".tvpr";
    Write(cloudLater, "v0");
    Write(deviceLater, "v0");
    ASSERT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    const int64_t now = Now();
    Write(cloudLater, "device's c", now - 100);
    PutObject(Key(cloudLater), "cloud's c", now - 50);
    Write(deviceLater, "device's d", now - 50);
    PutObject(Key(deviceLater), "cloud's d", now - 100);
    const SResult result = Sync();
    EXPECT_EQ(result.Headlines(), std::vector<std::string>{kAllSynced});
    // Both told, with where the other version is.
    ASSERT_EQ(result.messages.size(), 1u);
    for (const std::string& name : {cloudLater, deviceLater}) {
        const std::string told = "/" + name + " changed on both sides: ";
        EXPECT_NE(result.messages[0].find(told), std::string::npos) << name;
    }
    EXPECT_NE(
        result.messages[0].find("this device's is kept on this device only, as " + m_state + "/Conflicts/" + folders),
        std::string::npos)
        << result.messages[0];
    EXPECT_EQ(Read(cloudLater), "cloud's c");
    EXPECT_EQ(Object(Key(cloudLater)), "cloud's c");
    EXPECT_EQ(Read(deviceLater), "device's d");
    EXPECT_EQ(Object(Key(deviceLater)), "device's d");
    EXPECT_EQ(DeviceFiles().size(), 2u);
    EXPECT_EQ(m_bucket->ObjectCount(), 2u);
    // The other versions, on this device below the state folder.
    std::map<std::string, std::string> aside;
    for (const auto& entry : fs::recursive_directory_iterator(m_state + "/Conflicts"))
        if (entry.is_regular_file())
            aside[entry.path().filename().string().substr(0, 2)] = Text("x.tvpr", ReadAt(entry.path()));
    ASSERT_EQ(aside.size(), 2u);
    EXPECT_EQ(aside, (std::map<std::string, std::string>{{"cc", "device's c"}, {"dd", "cloud's d"}}));
    EXPECT_EQ(Sync().messages, std::vector<std::string>{CCloudSync::kNoChanges});
}

// Two devices of one user, each with its own folders and state, and the one bucket.
class CloudTwoDevicesTest : public CloudSyncTest {
protected:
    static constexpr int64_t kDay = 86400;
    static constexpr int64_t kSkew = 25 * 3600;

    // The device the next steps work on: 0 or 1.
    void UseDevice(int device) {
        platform::SetFolder(platform::FolderKind::AppGroupContainer,
                            PlatformTest::m_root.File(device == 0 ? "AppGroup" : "AppGroupB"));
        TakeFolders();
    }

    SResult SyncOn(int device, const std::vector<std::string>& answers = {}) {
        UseDevice(device);
        return Sync(answers);
    }

    void EditOn(int device, const std::string& relative, const std::string& text, int64_t time) {
        UseDevice(device);
        Write(relative, text, time);
    }

    // The texts of the device's files and of the bucket's objects, by their path below the root.
    std::map<std::string, std::string> DeviceTexts(int device) {
        UseDevice(device);
        std::map<std::string, std::string> texts;
        for (const auto& [path, file] : DeviceFiles()) texts[path.substr(m_root.size() + 1)] = Text(path, file.first);
        return texts;
    }
    std::map<std::string, std::string> BucketTexts() const {
        std::map<std::string, std::string> texts;
        for (const std::string& key : m_bucket->Keys()) texts[key.substr(std::strlen(kFolder) + 1)] = Object(key);
        return texts;
    }

    // What the device holds below its root but the state and the key of the program's names:
    // each regular file's text, each link as "-> " and where it leads; links never followed.
    std::map<std::string, std::string> TreeOf(int device) {
        UseDevice(device);
        std::map<std::string, std::string> tree;
        for (const auto& entry : fs::recursive_directory_iterator(m_root)) {
            const std::string path = entry.path().string();
            if (path.compare(0, m_state.size(), m_state) == 0 || path == Path(ownnames::kKeyFile)) continue;
            const std::string name = path.substr(m_root.size() + 1);
            if (entry.is_symlink())
                tree[name] = "-> " + fs::read_symlink(entry.path()).string();
            else if (entry.is_regular_file())
                tree[name] = Text(path, ReadAt(path));
        }
        return tree;
    }

    // Both devices and the bucket hold exactly these files.
    void ExpectEverywhere(const std::map<std::string, std::string>& files) {
        EXPECT_EQ(DeviceTexts(0), files);
        EXPECT_EQ(DeviceTexts(1), files);
        EXPECT_EQ(BucketTexts(), files);
    }

    // An edit time as a conflict copy's name shows it.
    static std::string Stamp(int64_t time) {
        const std::time_t t = static_cast<std::time_t>(time);
        std::tm utc{};
        gmtime_r(&t, &utc);
        char text[32] = {};
        std::strftime(text, sizeof text, "%Y-%m-%d %H%M%S", &utc);
        return std::string(text);
    }

    // A run of the device to the end of its transfers, and the app gone before its timer took
    // them in: what went up is in the bucket, and the state is the one the run before stored.
    void KilledRunOn(int device) {
        UseDevice(device);
        ASSERT_TRUE(m_controller->syncUserFilesWithCloud());
        DispatchGlobalQueue::global().waitUntilIdle();
        Settle();
        m_controller.reset();
        Settle();
        m_controller = MakeController();
    }

    // A file both devices and the bucket hold with that text.
    void Share(const std::string& relative, const std::string& text) {
        EditOn(0, relative, text, Now() - 2000);
        ASSERT_EQ(SyncOn(0).Headlines(), std::vector<std::string>{kAllSynced});
        ASSERT_EQ(SyncOn(1).Headlines(), std::vector<std::string>{kAllSynced});
    }
};

TEST_F(CloudTwoDevicesTest, AnEditTravelsEitherWayWhateverTheClocksSay) {
    const struct {
        const char* file;
        int64_t bucketClock, deviceClock;  // how far each is off; device 1's edits are stamped by it
    } cases[] = {
        {"Presets/server behind.tvpr", -kSkew, 0},
        {"Presets/server ahead.tvpr", kSkew, 0},
        {"Presets/device behind.tvpr", 0, -kSkew},
        {"Presets/device ahead.tvpr", 0, kSkew},
    };
    std::map<std::string, std::string> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        m_bucket->SetClockOffset(c.bucketClock);
        Share(c.file, "v0");
        // From the first device to the second, and back.
        EditOn(0, c.file, "first's edit", Now() - 100);
        EXPECT_EQ(SyncOn(0).Headlines(), std::vector<std::string>{kAllSynced});
        EXPECT_EQ(SyncOn(1).Headlines(), std::vector<std::string>{kAllSynced});
        EXPECT_EQ(DeviceTexts(1)[c.file], "first's edit");
        EditOn(1, c.file, "second's edit", Now() + c.deviceClock);
        EXPECT_EQ(SyncOn(1).Headlines(), std::vector<std::string>{kAllSynced});
        EXPECT_EQ(SyncOn(0).Headlines(), std::vector<std::string>{kAllSynced});
        expected[c.file] = "second's edit";
        ExpectEverywhere(expected);
    }
}

TEST_F(CloudTwoDevicesTest, BothEditedKeepsBothVersionsAndTheLaterEditByItsOwnTimeKeepsTheName) {
    Share("Presets/p.tvpr", "v0");
    Share("Presets/q.tvpr", "v0");
    const int64_t now = Now();
    // p: the second device's edit is the later one, though the first's upload comes after it.
    EditOn(0, "Presets/p.tvpr", "first's p", now - 100);
    EditOn(1, "Presets/p.tvpr", "second's p", now - 50);
    // q: the first device's edit is the later one.
    EditOn(0, "Presets/q.tvpr", "first's q", now - 50);
    EditOn(1, "Presets/q.tvpr", "second's q", now - 100);
    ASSERT_EQ(SyncOn(0).messages,
              std::vector<std::string>{std::string(kAllSynced) + "\n\n2 files uploaded, 0 downloaded"});
    // The edit's own time went with the object; the bucket's is the upload's.
    EXPECT_EQ(m_bucket->EditTime(Key("Presets/p.tvpr")), now - 100);
    EXPECT_GE(m_bucket->LastModified(Key("Presets/p.tvpr")), now);
    // Each conflict is told with the name the other version was kept under: p's and the copy of
    // the cloud's went up; q's cloud version came down and the device's went up as the copy. Both
    // cloud versions came down: p's as the copy, q's under the name.
    const std::string pCopy = "/Presets/p (conflicted copy " + Stamp(now - 100) + ").tvpr";
    const std::string qCopy = "/Presets/q (conflicted copy " + Stamp(now - 100) + ").tvpr";
    EXPECT_EQ(SyncOn(1).messages,
              std::vector<std::string>{std::string(kAllSynced) +
                                       "\n\n3 files uploaded, 2 downloaded\n\n"
                                       "/Presets/p.tvpr changed on both sides: this device's version keeps the name, "
                                       "the cloud's is kept as " +
                                       pCopy +
                                       "\n/Presets/q.tvpr changed on both sides: the cloud's version keeps the name, "
                                       "this device's is kept as " +
                                       qCopy});
    EXPECT_EQ(SyncOn(0).messages,
              std::vector<std::string>{std::string(kAllSynced) + "\n\n0 files uploaded, 3 downloaded"});
    ExpectEverywhere({{"Presets/p.tvpr", "second's p"},
                      {pCopy.substr(1), "first's p"},
                      {"Presets/q.tvpr", "first's q"},
                      {qCopy.substr(1), "second's q"}});
    EXPECT_EQ(SyncOn(1).messages, std::vector<std::string>{CCloudSync::kNoChanges});
}

TEST_F(CloudTwoDevicesTest, AConflictWhoseCloudVersionCannotBeFetchedIsLeftAsItStoodAndTold) {
    Share("Presets/p.tvpr", "v0");
    EditOn(0, "Presets/p.tvpr", "first's p", Now() - 100);
    ASSERT_EQ(SyncOn(0).Headlines(), std::vector<std::string>{kAllSynced});
    EditOn(1, "Presets/p.tvpr", "second's p", Now() - 50);
    // The listing goes through; the cloud's version of the conflict does not come: the one file
    // the run tried is not synced.
    m_bucket->InjectFault(EBucketFault::ServerError, 1, "GET", false, 1);
    EXPECT_EQ(SyncOn(1).messages,
              std::vector<std::string>{"None of the files were synced successfuly\n\n0 files uploaded, 0 downloaded"
                                       "\n\n/Presets/p.tvpr: Error occured while downloading file: server error "
                                       "(HTTP 500)"});
    EXPECT_EQ(DeviceTexts(1), (std::map<std::string, std::string>{{"Presets/p.tvpr", "second's p"}}));
    EXPECT_EQ(BucketTexts(), (std::map<std::string, std::string>{{"Presets/p.tvpr", "first's p"}}));
    // The next run finds the same conflict and keeps both.
    EXPECT_EQ(SyncOn(1).Headlines(), std::vector<std::string>{kAllSynced});
    EXPECT_EQ(SyncOn(0).Headlines(), std::vector<std::string>{kAllSynced});
    EXPECT_EQ(BucketTexts().size(), 2u);
    EXPECT_EQ(DeviceTexts(0), BucketTexts());
    EXPECT_EQ(DeviceTexts(1), BucketTexts());
    EXPECT_EQ(BucketTexts()["Presets/p.tvpr"], "second's p");
}

TEST_F(CloudTwoDevicesTest, ARestoreWithAnOldTimeAndAnEditInTheObjectsSecondGoUp) {
    Share("Presets/restored.tvpr", "v0");
    Share("Presets/same second.tvpr", "v0");
    EditOn(0, "Presets/restored.tvpr", "v1", Now() - 500);
    ASSERT_EQ(SyncOn(0).Headlines(), std::vector<std::string>{kAllSynced});
    ASSERT_EQ(SyncOn(1).Headlines(), std::vector<std::string>{kAllSynced});
    // The second device takes the file back from a backup as cp -p does: the old bytes with
    // their old time, older than the object.
    EditOn(1, "Presets/restored.tvpr", "v0", Now() - 30 * kDay);
    // And edits the other in the very second the bucket stamped its object.
    EditOn(1, "Presets/same second.tvpr", "v1", m_bucket->LastModified(Key("Presets/same second.tvpr")));
    EXPECT_EQ(SyncOn(1).Headlines(), std::vector<std::string>{kAllSynced});
    EXPECT_EQ(SyncOn(0).Headlines(), std::vector<std::string>{kAllSynced});
    ExpectEverywhere({{"Presets/restored.tvpr", "v0"}, {"Presets/same second.tvpr", "v1"}});
}

TEST_F(CloudTwoDevicesTest, ARunKilledBeforeItsTransfersWereTakenInIsDoneAgainByTheNext) {
    Share("Presets/k.tvpr", "v0");
    EditOn(0, "Presets/k.tvpr", "first's edit", Now() - 100);
    ASSERT_EQ(SyncOn(0).Headlines(), std::vector<std::string>{kAllSynced});
    EditOn(1, "Presets/mine.tvpr", "second's new file", Now() - 100);
    // The second device's run queues its download and upload, the transfers run, and the app
    // is gone before its timer takes them in: the download stays a part file.
    UseDevice(1);
    ASSERT_TRUE(m_controller->syncUserFilesWithCloud());
    DispatchGlobalQueue::global().waitUntilIdle();
    m_controller.reset();
    Settle();
    std::vector<std::string> parts;
    for (const auto& entry : fs::directory_iterator(m_state + "/Incoming")) parts.push_back(entry.path().string());
    EXPECT_EQ(parts.size(), 1u);
    EXPECT_EQ(DeviceTexts(1)["Presets/k.tvpr"], "v0");
    // A clean run does what the killed one did not finish, and removes what it left.
    m_controller = MakeController();
    EXPECT_EQ(SyncOn(1).Headlines(), std::vector<std::string>{kAllSynced});
    EXPECT_TRUE(fs::is_empty(m_state + "/Incoming"));
    EXPECT_EQ(SyncOn(0).Headlines(), std::vector<std::string>{kAllSynced});
    ExpectEverywhere({{"Presets/k.tvpr", "first's edit"}, {"Presets/mine.tvpr", "second's new file"}});
}

// A download's name that is no file on this device (a folder with the user's files, a link, a
// link that leads nowhere) or that a file stands on the way to: told by name each run, left as it
// is, and never taken for a file deleted on the device, so nothing goes from the cloud for it.
TEST_F(CloudTwoDevicesTest, ADownloadsNameThatIsNoFileHereIsToldAndLeftAndNothingIsDeletedForIt) {
    const char* names[] = {"Dangling", "Folder", "Holder", "Link"};
    for (const char* name : names) EditOn(1, std::string("Presets/") + name + ".tvpr", std::string("B's ") + name, 0);
    ASSERT_EQ(SyncOn(1).messages,
              std::vector<std::string>{std::string(kAllSynced) + "\n\n4 files uploaded, 0 downloaded"});
    UseDevice(0);
    Write("Presets/Folder.tvpr/notes.txt", "the user's notes");
    Write("Presets/Holder.tvpr/Inner.tvpr", "inner");
    Write("Elsewhere.tvpr", "elsewhere");
    ASSERT_EQ(::symlink("../Elsewhere.tvpr", Path("Presets/Link.tvpr").c_str()), 0);
    ASSERT_EQ(::symlink("Nowhere.tvpr", Path("Presets/Dangling.tvpr").c_str()), 0);
    const std::map<std::string, std::string> device = TreeOf(0);
    const std::string told =
        "/Presets/Dangling.tvpr: a link that leads nowhere, which the run does not follow: what it leads to is not "
        "synchronised under this name\n"
        "/Presets/Link.tvpr: a link to a file, which the run does not follow: what it leads to is not synchronised "
        "under this name\n"
        "/Presets/Folder.tvpr: a folder is at this name on this device; it is left as it is and the cloud's file is "
        "not downloaded\n"
        "/Presets/Holder.tvpr: a folder is at this name on this device; it is left as it is and the cloud's file is "
        "not downloaded";
    EXPECT_EQ(SyncOn(0).messages,
              std::vector<std::string>{std::string(kAllSynced) + "\n\n1 file uploaded, 0 downloaded\n\n" + told});
    EXPECT_EQ(TreeOf(0), device);
    std::map<std::string, std::string> cloud = {{"Presets/Holder.tvpr/Inner.tvpr", "inner"}};
    for (const char* name : names) cloud[std::string("Presets/") + name + ".tvpr"] = std::string("B's ") + name;
    EXPECT_EQ(BucketTexts(), cloud);
    // The next run asks nothing and tells the same.
    const SResult again = SyncOn(0);
    EXPECT_TRUE(again.questions.empty());
    EXPECT_EQ(again.messages, std::vector<std::string>{std::string(CCloudSync::kNoChanges) + "\n\n" + told});
    // On the other device a file stands where the folder of the new object would be.
    const std::map<std::string, std::string> second = TreeOf(1);
    for (int run = 0; run < 2; ++run) {
        const SResult result = SyncOn(1, {"Yes", "Yes"});
        EXPECT_TRUE(result.questions.empty());
        EXPECT_EQ(result.messages,
                  std::vector<std::string>{std::string(CCloudSync::kNoChanges) +
                                           "\n\n/Presets/Holder.tvpr/Inner.tvpr: /Presets/Holder.tvpr is a file on "
                                           "this device, not a folder; it is left as it is and the cloud's file is "
                                           "not downloaded"});
    }
    EXPECT_EQ(TreeOf(1), second);
    EXPECT_TRUE(SyncOn(0, {"Yes", "Yes"}).questions.empty());
    EXPECT_EQ(TreeOf(0), device);
    EXPECT_EQ(BucketTexts(), cloud);
}

// A link in the synchronised folders (to a sibling folder, to the folder itself, to a file in it)
// gives no file a second name: the scan does not follow it, and whichever name another device
// deletes (the file's own, or a second one an earlier run made of the link), nothing is lost that
// was not deleted by name.
struct SLinkCase {
    const char* name;
    const char* link;                // below Presets
    const char* target;              // as the link holds it
    std::vector<std::string> files;  // the device's files, below Presets
    std::string second;              // the name the link gives the first file, below Presets
    bool deleteSecond;               // the other device deletes that name, else the file's own
    bool wasFolder;                  // the link took the place of a folder the runs synchronised
};

void PrintTo(const SLinkCase& c, std::ostream* out) { *out << c.name; }

class CloudLinkTest : public CloudTwoDevicesTest, public ::testing::WithParamInterface<SLinkCase> {};

TEST_P(CloudLinkTest, ALinkGivesNoFileASecondNameAndADeletionOfEitherNameLosesNothing) {
    const SLinkCase& c = GetParam();
    const auto presets = [](const std::string& name) { return "Presets/" + name; };
    const std::string first = presets(c.files[0]), second = presets(c.second);
    std::map<std::string, std::string> files;
    for (const std::string& name : c.files) files[presets(name)] = name;
    UseDevice(0);
    for (const auto& [name, text] : files) Write(name, text);
    const std::string linkTold =
        "/" + presets(c.link) + ": " +
        (std::strcmp(c.target, c.files[0].c_str()) == 0 ? "a link to a file" : "a link to a folder") +
        ", which the run does not follow: what it leads to is not synchronised under this name";
    if (c.wasFolder) {
        // The earlier runs synchronised a folder of that name, which the user then replaced by
        // the link: the name the link gives is in the cloud, and on the other device a file.
        Write(second, c.files[0]);
        ASSERT_EQ(SyncOn(0).Headlines(), std::vector<std::string>{kAllSynced});
        UseDevice(0);
        fs::remove_all(Path(presets(c.link)));
        ASSERT_EQ(::symlink(c.target, Path(presets(c.link)).c_str()), 0);
        const SResult result = SyncOn(0, {"Yes", "Yes"});
        EXPECT_TRUE(result.questions.empty());
        EXPECT_EQ(result.messages, std::vector<std::string>{std::string(CCloudSync::kNoChanges) + "\n\n" + linkTold +
                                                            "\n/" + second + ": /" + presets(c.link) +
                                                            " is a link to a folder on this device, which the run "
                                                            "does not follow; it is left as it is, and the cloud's "
                                                            "file is neither deleted nor downloaded"});
    } else {
        ASSERT_EQ(::symlink(c.target, Path(presets(c.link)).c_str()), 0);
        // Each file goes up once, under its own name.
        const std::string uploaded = std::to_string(files.size()) + (files.size() == 1 ? " file" : " files");
        EXPECT_EQ(SyncOn(0).messages, std::vector<std::string>{std::string(kAllSynced) + "\n\n" + uploaded +
                                                               " uploaded, 0 downloaded\n\n" + linkTold});
        EXPECT_EQ(BucketTexts(), files);
        // An earlier run that followed the link sent the second name.
        PutObject(Key(second), c.files[0]);
    }
    const std::map<std::string, std::string> device = TreeOf(0);
    ASSERT_EQ(SyncOn(1).Headlines(), std::vector<std::string>{kAllSynced});
    std::map<std::string, std::string> everywhere = files;
    everywhere[second] = c.files[0];
    ASSERT_EQ(DeviceTexts(1), everywhere);

    // The other device deletes one name, and every question is answered Yes.
    const std::string deleted = c.deleteSecond ? second : first;
    UseDevice(1);
    fs::remove(Path(deleted));
    EXPECT_EQ(SyncOn(1, {"Yes"}).Asked(), std::vector<std::string>{CCloudSync::kAskDeleteRemote});
    everywhere.erase(deleted);
    EXPECT_EQ(BucketTexts(), everywhere);
    for (int run = 0; run < 2; ++run) SyncOn(0, {"Yes", "Yes"});
    for (int run = 0; run < 2; ++run) SyncOn(1, {"Yes", "Yes"});
    EXPECT_EQ(BucketTexts(), everywhere);
    EXPECT_EQ(DeviceTexts(1), everywhere);
    // This device keeps its link and every file, but the one deleted by its own name (the second
    // name deleted elsewhere is a link here, which stays).
    std::map<std::string, std::string> kept = device;
    if (!c.deleteSecond) kept.erase(deleted);
    EXPECT_EQ(TreeOf(0), kept);
    // The first file is still on some side.
    EXPECT_EQ(everywhere.count(first) + everywhere.count(second), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Links, CloudLinkTest,
    ::testing::Values(
        SLinkCase{"SiblingSecondNameDeleted", "PadsToo", "Pads", {"Pads/X.tvpr"}, "PadsToo/X.tvpr", true, false},
        SLinkCase{"SiblingOwnNameDeleted", "PadsToo", "Pads", {"Pads/X.tvpr"}, "PadsToo/X.tvpr", false, false},
        SLinkCase{"SiblingThatWasAFolder", "PadsToo", "Pads", {"Pads/X.tvpr"}, "PadsToo/X.tvpr", true, true},
        SLinkCase{"PresetsItselfSecondNameDeleted",
                  "Self",
                  ".",
                  {"Top.tvpr", "A/a.tvpr", "A/b.tvpr", "B/c.tvpr", "B/C/d.tvpr", "B/C/e.tvpr"},
                  "Self/Top.tvpr",
                  true,
                  false},
        SLinkCase{"PresetsItselfOwnNameDeleted",
                  "Self",
                  ".",
                  {"Top.tvpr", "A/a.tvpr", "A/b.tvpr", "B/c.tvpr", "B/C/d.tvpr", "B/C/e.tvpr"},
                  "Self/Top.tvpr",
                  false,
                  false},
        SLinkCase{"FileSecondNameDeleted", "Alias.tvpr", "Pads/X.tvpr", {"Pads/X.tvpr"}, "Alias.tvpr", true, false},
        SLinkCase{"FileOwnNameDeleted", "Alias.tvpr", "Pads/X.tvpr", {"Pads/X.tvpr"}, "Alias.tvpr", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each case with plain digests as the bucket's tags and with composed objects' tags, which say
// nothing of the bytes.
class CloudKilledRunTest : public CloudTwoDevicesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CloudKilledRunTest, WhatAKilledRunSentIsKnownForTheDevicesOwnAndAnotherDevicesEditIsStillAConflict) {
    m_bucket->SetComposedETags(GetParam());
    const std::string k = "Presets/k.tvpr";
    Share(k, "v0");
    // Runs ended after their uploads, each after an edit of the same file.
    for (int i = 1; i <= 3; ++i) {
        EditOn(0, k, "edit " + std::to_string(i), Now() - 100 + i);
        KilledRunOn(0);
        ASSERT_EQ(BucketTexts()[k], "edit " + std::to_string(i));
    }
    // The next clean run knows the object for its own earlier edit: no copy, the file goes up.
    EditOn(0, k, "last edit", Now() - 10);
    EXPECT_EQ(SyncOn(0).messages,
              std::vector<std::string>{std::string(kAllSynced) + "\n\n1 file uploaded, 0 downloaded"});
    EXPECT_EQ(SyncOn(1).messages,
              std::vector<std::string>{std::string(kAllSynced) + "\n\n0 files uploaded, 1 downloaded"});
    ExpectEverywhere({{k, "last edit"}});

    // Another device's edit over what a killed run sent is a conflict still, and both are kept.
    EditOn(0, k, "first's edit", Now() - 60);
    KilledRunOn(0);
    ASSERT_EQ(SyncOn(1).Headlines(), std::vector<std::string>{kAllSynced});
    const int64_t secondEdit = Now() - 40;
    EditOn(1, k, "second's edit", secondEdit);
    ASSERT_EQ(SyncOn(1).Headlines(), std::vector<std::string>{kAllSynced});
    EditOn(0, k, "first's next edit", Now() - 20);
    EXPECT_EQ(SyncOn(0).Headlines(), std::vector<std::string>{kAllSynced});
    EXPECT_EQ(SyncOn(1).Headlines(), std::vector<std::string>{kAllSynced});
    ExpectEverywhere(
        {{k, "first's next edit"}, {"Presets/k (conflicted copy " + Stamp(secondEdit) + ").tvpr", "second's edit"}});
}

// One conflict keeps one copy of each version on every side, however many runs are ended before
// it is done, and wherever they are ended: before anything went up, after one of the file and
// its copy went up, after every transfer.
TEST_P(CloudKilledRunTest, AConflictKeepsOneCopyHoweverManyRunsAreEndedBeforeItIsDone) {
    m_bucket->SetComposedETags(GetParam());
    const std::string k = "Presets/k.tvpr";
    Share(k, "v0");
    const int64_t firstEdit = Now() - 100;
    EditOn(0, k, "first's edit", firstEdit);
    ASSERT_EQ(SyncOn(0).Headlines(), std::vector<std::string>{kAllSynced});
    // The second device's later edit keeps the name; the cloud's goes beside it.
    EditOn(1, k, "second's edit", Now() - 50);
    const std::string copy = "Presets/k (conflicted copy " + Stamp(firstEdit) + ").tvpr";
    const auto copies = [](const std::map<std::string, std::string>& texts) {
        return std::count_if(texts.begin(), texts.end(),
                             [](const auto& file) { return file.first.find("(conflicted copy") != std::string::npos; });
    };
    // Runs ended with the uploads failing from the skipped one on (the copy goes up first).
    const auto endedWithUploadsFailing = [&](int skipped) {
        m_bucket->InjectFault(EBucketFault::ServerError, 100, "PUT", false, skipped);
        KilledRunOn(1);
        m_bucket->InjectFault(EBucketFault::None, 0);
    };
    for (int run = 0; run < 8; ++run) endedWithUploadsFailing(0);
    EXPECT_EQ(copies(DeviceTexts(1)), 1);
    EXPECT_EQ(DeviceTexts(1), (std::map<std::string, std::string>{{k, "second's edit"}, {copy, "first's edit"}}));
    EXPECT_EQ(BucketTexts(), (std::map<std::string, std::string>{{k, "first's edit"}}));
    // One of the two uploads went, the other did not.
    endedWithUploadsFailing(1);
    const std::map<std::string, std::string> bucket = BucketTexts();
    EXPECT_NE(bucket.at(k) == "second's edit", bucket.count(copy) == 1);
    EXPECT_EQ(copies(bucket), static_cast<long>(bucket.count(copy)));
    // The last run ended after all its transfers: the next finds both sides done.
    KilledRunOn(1);
    EXPECT_EQ(SyncOn(1).messages, std::vector<std::string>{CCloudSync::kNoChanges});
    EXPECT_EQ(SyncOn(0).Headlines(), std::vector<std::string>{kAllSynced});
    EXPECT_EQ(copies(DeviceTexts(1)), 1);
    EXPECT_EQ(copies(BucketTexts()), 1);
    ExpectEverywhere({{k, "second's edit"}, {copy, "first's edit"}});
    EXPECT_EQ(SyncOn(0).messages, std::vector<std::string>{CCloudSync::kNoChanges});
}

// The same for a copy kept in the state folder: the download that was to replace the device's
// version, or the upload of the device's, fails run after run, and one copy stays aside.
TEST_P(CloudKilledRunTest, AConflictCopyKeptAsideIsKeptOnceHoweverManyRunsAreEndedBeforeItIsDone) {
    m_bucket->SetComposedETags(GetParam());
    UseDevice(0);
    // Keys a few bytes short of the bucket's limit: a copy's name beside them would pass it.
    std::string folders = "Presets/";
    for (int i = 0; i < 4; ++i) folders += std::string(200, static_cast<char>('e' + i)) + "/";
    const size_t length = CCloudKey::kMaxKeyLength - 4 - Key(folders).size() - std::strlen("x.tvpr");
    const struct {
        char name;
        bool cloudLater;
        const char* failing;  // the requests of the killed runs that fail
        int skipped;          // of them, those that go through first
    } cases[] = {
        {'c', true, "GET", 2},   // the listing and the conflict's fetch come, the download does not
        {'d', false, "PUT", 0},  // the device's version never goes up
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folders + std::string(length + 1, c.name) + ".tvpr";
        Write(file, "v0");
        ASSERT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
        const int64_t now = Now();
        Write(file, "device's", now - (c.cloudLater ? 100 : 50));
        PutObject(Key(file), "cloud's", now - (c.cloudLater ? 50 : 100));
        for (int run = 0; run < 5; ++run) {
            m_bucket->InjectFault(EBucketFault::ServerError, 100, c.failing, false, c.skipped);
            KilledRunOn(0);
            m_bucket->InjectFault(EBucketFault::None, 0);
        }
        EXPECT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
        const std::string winner = c.cloudLater ? "cloud's" : "device's";
        EXPECT_EQ(Read(file), winner);
        EXPECT_EQ(Object(Key(file)), winner);
        std::vector<std::string> aside;
        for (const auto& entry : fs::recursive_directory_iterator(m_state + "/Conflicts"))
            if (entry.is_regular_file() && entry.path().filename().string()[0] == c.name)
                aside.push_back(Text("x.tvpr", ReadAt(entry.path())));
        EXPECT_EQ(aside, std::vector<std::string>{c.cloudLater ? "device's" : "cloud's"});
        EXPECT_EQ(Sync().messages, std::vector<std::string>{CCloudSync::kNoChanges});
    }
}

// Whatever runs of either device are ended after their transfers (before the app took them in),
// a conflict keeps one copy of the losing version on every side: the copy the other device put
// in the cloud is found there, not made again. A schedule is the runs in turn: "A" and "B" a
// whole run of the first and second device, "a" and "b" one ended after its transfers.
TEST_P(CloudKilledRunTest, TwoDevicesKeepOneCopyOfTheLosingVersionWhateverRunsAreEnded) {
    m_bucket->SetComposedETags(GetParam());
    const struct {
        const char* schedule;
        bool firstLater;  // the first device's edit is the later one
    } cases[] = {
        {"aBA", false}, {"aBA", true}, {"abBA", false}, {"abaBA", false}, {"ababab", false}, {"abababBA", true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(std::string(c.schedule) + (c.firstLater ? ", the first device's edit later" : ""));
        const std::string k = "Presets/k" + std::to_string(i) + ".tvpr";
        Share(k, "v0");
        const int64_t now = Now();
        const int64_t firstEdit = now - (c.firstLater ? 50 : 100), secondEdit = now - (c.firstLater ? 100 : 50);
        EditOn(0, k, "first's edit", firstEdit);
        EditOn(1, k, "second's edit", secondEdit);
        for (const char* step = c.schedule; *step; ++step) {
            const int device = *step == 'a' || *step == 'A' ? 0 : 1;
            if (std::islower(static_cast<unsigned char>(*step))) {
                KilledRunOn(device);
                continue;
            }
            const std::vector<std::string> headlines = SyncOn(device).Headlines();
            EXPECT_TRUE(headlines == std::vector<std::string>{kAllSynced} ||
                        headlines == std::vector<std::string>{CCloudSync::kNoChanges})
                << *step << ": " << ::testing::PrintToString(headlines);
        }
        // Clean runs until both sides are in step.
        for (int device : {1, 0, 1}) SyncOn(device);
        const std::string stem = "Presets/k" + std::to_string(i);
        const std::string copy = stem + " (conflicted copy " + Stamp(c.firstLater ? secondEdit : firstEdit) + ").tvpr";
        std::map<std::string, std::string> expected = BucketTexts();
        for (auto it = expected.begin(); it != expected.end();)
            it = it->first.compare(0, stem.size(), stem) == 0 ? std::next(it) : expected.erase(it);
        EXPECT_EQ(expected,
                  (std::map<std::string, std::string>{{k, c.firstLater ? "first's edit" : "second's edit"},
                                                      {copy, c.firstLater ? "second's edit" : "first's edit"}}));
        for (int device : {0, 1}) {
            std::map<std::string, std::string> texts = DeviceTexts(device);
            for (const auto& [name, text] : expected) EXPECT_EQ(texts[name], text) << "device " << device;
            EXPECT_EQ(CopiesOf(texts, stem).size(), 1u) << "device " << device;
        }
        EXPECT_EQ(SyncOn(0).messages, std::vector<std::string>{CCloudSync::kNoChanges});
        EXPECT_EQ(SyncOn(1).messages, std::vector<std::string>{CCloudSync::kNoChanges});
    }
}

// Whatever runs came before a deletion (one ended after its uploads and one with nothing to
// transfer after it, one ended after its uploads alone, a new device's first run over copies of
// the presets the cloud holds), the file stays deleted on both devices and in the cloud, deleted
// on either. Each case in a folder of its own.
TEST_P(CloudKilledRunTest, ADeletionOnEitherDeviceStaysDeletedWhateverRunsCameBefore) {
    m_bucket->SetComposedETags(GetParam());
    const auto write = [this](int device, const std::string& folder) {
        for (const char* name : {"x", "z"}) EditOn(device, folder + name + ".tvpr", name, Now() - 1000);
    };
    const struct {
        const char* name;
        std::function<void(const std::string& folder)> before;
    } lanes[] = {
        {"ended after its uploads, then a run with nothing to transfer",
         [&](const std::string& folder) {
             write(0, folder);
             KilledRunOn(0);
             EXPECT_EQ(SyncOn(0).messages, std::vector<std::string>{CCloudSync::kNoChanges});
         }},
        {"ended after its uploads",
         [&](const std::string& folder) {
             write(0, folder);
             KilledRunOn(0);
         }},
        {"a new device's first run over copies",
         [&](const std::string& folder) {
             write(0, folder);
             ASSERT_EQ(SyncOn(0).Headlines(), std::vector<std::string>{kAllSynced});
             write(1, folder);
             EXPECT_EQ(SyncOn(1).messages, std::vector<std::string>{CCloudSync::kNoChanges});
         }},
    };
    std::map<std::string, std::string> expected;
    for (size_t i = 0; i < std::size(lanes); ++i)
        for (int deleting : {0, 1}) {
            SCOPED_TRACE(std::string(lanes[i].name) + ", deleted on device " + std::to_string(deleting));
            const std::string folder = "Presets/" + std::to_string(i) + std::to_string(deleting) + "/";
            lanes[i].before(folder);
            // The second device holds the files too.
            SyncOn(1);
            UseDevice(deleting);
            fs::remove(Path(folder + "x.tvpr"));
            const std::vector<std::string> named{"/" + folder + "x.tvpr"};
            EXPECT_EQ(
                SyncOn(deleting, {"Yes"}).questions,
                std::vector<std::string>{AskedToDelete(CCloudSync::kAskDeleteRemote, "1 preset in the cloud", named)});
            EXPECT_EQ(
                SyncOn(1 - deleting, {"Yes"}).questions,
                std::vector<std::string>{AskedToDelete(CCloudSync::kAskDeleteLocal, "1 preset on this device", named)});
            for (int device : {0, 1})
                EXPECT_EQ(SyncOn(device).messages, std::vector<std::string>{CCloudSync::kNoChanges});
            expected[folder + "z.tvpr"] = "z";
            ExpectEverywhere(expected);
        }
}

// A run that sets a conflict aside with nothing to transfer (the other device sent both versions
// already) tells what it took in and where this device's version went, and stores its state: a
// deletion of the copy then stays.
TEST_P(CloudKilledRunTest, ARunThatSetsAConflictAsideWithNothingToTransferTellsIt) {
    m_bucket->SetComposedETags(GetParam());
    const std::string k = "Presets/k.tvpr";
    Share(k, "v0");
    const int64_t firstEdit = Now() - 100;
    EditOn(0, k, "first's edit", firstEdit);
    EditOn(1, k, "second's edit", Now() - 50);
    KilledRunOn(0);
    ASSERT_EQ(SyncOn(1).Headlines(), std::vector<std::string>{kAllSynced});
    const std::string copy = "Presets/k (conflicted copy " + Stamp(firstEdit) + ").tvpr";
    EXPECT_EQ(SyncOn(0).messages,
              std::vector<std::string>{std::string(kAllSynced) + "\n\n0 files uploaded, 1 downloaded\n\n/" + k +
                                       " changed on both sides: the cloud's version keeps the "
                                       "name, this device's is kept as /" +
                                       copy});
    ExpectEverywhere({{k, "second's edit"}, {copy, "first's edit"}});
    UseDevice(0);
    fs::remove(Path(copy));
    EXPECT_EQ(SyncOn(0, {"Yes"}).Asked(), std::vector<std::string>{CCloudSync::kAskDeleteRemote});
    EXPECT_EQ(SyncOn(1, {"Yes"}).Asked(), std::vector<std::string>{CCloudSync::kAskDeleteLocal});
    ExpectEverywhere({{k, "second's edit"}});
}

INSTANTIATE_TEST_SUITE_P(Tags, CloudKilledRunTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Composed" : "Digests"; });

// The journal of uploads in a form the run may not read: a device (read, it never ends), a link to
// one or to a file, a named pipe, a folder, a file past the bound.
enum class eJournalFate {
    Left,       // the user's, left as it is: the run writes down its uploads under the other name
    SetAside,   // the run's own, moved out of the way whole, and the journal begun anew
    TakenAway,  // a link, no journal: taken away as a name (never followed) and the journal begun anew
};

struct SJournalCase {
    const char* name;
    // Makes the journal at the path; false when the test's system cannot.
    std::function<bool(const std::string& path)> make;
    const char* why;  // as the summary tells it
    eJournalFate fate;
};

std::vector<SJournalCase> JournalCases() {
    return {
        {"Device",
         [](const std::string& path) {
             // A node of the test's own (the numbers of /dev/full) where the system lets it make one, else a pipe.
             return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0 || ::mkfifo(path.c_str(), 0600) == 0;
         },
         "not a regular file", eJournalFate::Left},
        {"LinkToDevFull",
         [](const std::string& path) { return fs::exists("/dev/full") && ::symlink("/dev/full", path.c_str()) == 0; },
         "a link, which the run neither reads nor writes through", eJournalFate::TakenAway},
        {"LinkToAFile",
         [](const std::string& path) {
             std::ofstream(path + ".notes") << "the user's notes\n";
             return ::symlink((path + ".notes").c_str(), path.c_str()) == 0;
         },
         "a link to a file, which the run neither reads nor writes through", eJournalFate::TakenAway},
        {"Pipe", [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }, "not a regular file",
         eJournalFate::Left},
        {"Folder",
         [](const std::string& path) {
             fs::create_directories(path + "/inside");
             std::ofstream(path + "/inside/note.txt") << "kept";
             return true;
         },
         "not a regular file", eJournalFate::SetAside},
        {"TooLarge",
         [](const std::string& path) {
             std::ofstream(path) << "x";
             fs::resize_file(path, CCloudSync::kMaxUploadJournalBytes + 1);
             return true;
         },
         "the file is larger than 16777216 bytes", eJournalFate::SetAside},
    };
}

void PrintTo(const SJournalCase& c, std::ostream* out) { *out << c.name; }

class CloudJournalTest : public CloudTwoDevicesTest, public ::testing::WithParamInterface<SJournalCase> {};

// Read only as a regular file within its bound; otherwise told, and set aside, taken away or
// left, and the uploads it protects stay safe: the journal goes on under the other name or anew,
// so that a killed run's upload is still known for the device's own at the next run.
TEST_P(CloudJournalTest, AJournalThatIsNoReadableFileIsToldAndSetAsideTakenAwayOrLeftWithNothingLost) {
    const std::string k = "Presets/k.tvpr";
    Share(k, "v0");
    UseDevice(0);
    const std::string journal = m_state + "/" + CCloudSync::kUploadJournalFile;
    if (!GetParam().make(journal)) GTEST_SKIP() << "this system cannot make " << GetParam().name;
    const fs::file_status before = fs::symlink_status(journal);
    const eJournalFate fate = GetParam().fate;

    EditOn(0, k, "first edit", Now() - 300);
    const SResult told = SyncOn(0);
    ASSERT_EQ(told.messages.size(), 1u);
    EXPECT_EQ(told.Headlines(), std::vector<std::string>{kAllSynced});
    const std::string line =
        journal + ": " + GetParam().why +
        (fate == eJournalFate::SetAside ? "; set aside unread as UploadsSinceState.txt.unread and begun anew"
         : fate == eJournalFate::TakenAway
             ? "; taken away (what it leads to is left as it is) and the journal begun anew"
             : "; left as it is and not read; this device's uploads are written down in UploadsSinceState.2.txt "
               "instead");
    EXPECT_NE(told.messages[0].find(line), std::string::npos) << told.messages[0];
    if (fate == eJournalFate::TakenAway) {
        EXPECT_FALSE(fs::is_symlink(journal)) << "the link is gone";
        if (fs::exists(journal + ".notes")) {
            EXPECT_EQ(ReadAt(journal + ".notes"), "the user's notes\n") << "never written through";
        }
    } else if (fate == eJournalFate::SetAside) {
        // Moved whole, with what it held.
        EXPECT_EQ(fs::symlink_status(journal + ".unread").type(), before.type());
        if (fs::is_directory(journal + ".unread")) {
            EXPECT_EQ(ReadAt(journal + ".unread/inside/note.txt"), "kept");
        } else {
            EXPECT_EQ(fs::file_size(journal + ".unread"), CCloudSync::kMaxUploadJournalBytes + 1);
        }
        EXPECT_FALSE(fs::exists(journal)) << "nothing was left to write down";
    } else {
        EXPECT_EQ(fs::symlink_status(journal).type(), before.type()) << "the user's, never replaced";
    }

    // A run killed after its upload, then another edit: the upload is known for the device's own
    // (no conflict), and the file goes up.
    EditOn(0, k, "second edit", Now() - 200);
    KilledRunOn(0);
    EditOn(0, k, "third edit", Now() - 100);
    const SResult next = SyncOn(0);
    ASSERT_EQ(next.messages.size(), 1u);
    EXPECT_EQ(next.Headlines(), std::vector<std::string>{kAllSynced});
    EXPECT_EQ(next.messages[0].find("changed on both sides"), std::string::npos) << next.messages[0];
    EXPECT_EQ(next.messages[0].find(CCloudSync::kUploadJournalFile) != std::string::npos, fate == eJournalFate::Left)
        << "a journal left is told each run, and only that";
    EXPECT_EQ(SyncOn(1).Headlines(), std::vector<std::string>{kAllSynced});
    ExpectEverywhere({{k, "third edit"}});
    EXPECT_EQ(fs::symlink_status(journal).type(),
              fate == eJournalFate::Left ? before.type() : fs::file_type::not_found);
    if (fate == eJournalFate::TakenAway) {
        EXPECT_EQ(SyncOn(0).messages, std::vector<std::string>{CCloudSync::kNoChanges});
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CloudJournalTest, ::testing::ValuesIn(JournalCases()),
                         [](const auto& info) { return info.param.name; });

// The journal of uploads with another name too (a hard link): its name made a link to the user's
// notes, or the user's backup made a link to the journal. The run copies it into a file of its
// own before it adds a line: the other name keeps its bytes, what the journal held stays known
// (a killed run's upload is the device's own at the next run), and the runs converge.
TEST_F(CloudTwoDevicesTest, AJournalWithAnotherNameIsCopiedIntoAFileOfItsOwnAndTheOtherNameNeverWritten) {
    const std::string k = "Presets/k.tvpr";
    Share(k, "v0");
    const std::string users = PlatformTest::m_root.File("notes.txt");
    for (const bool backup : {false, true}) {
        SCOPED_TRACE(backup ? "the user's backup made a link to the journal" : "the journal made a link to the notes");
        // Edits of each case's own texts and times.
        const std::string edit = backup ? " (backup)" : " (notes)";
        const int64_t ago = backup ? 500 : 1000;
        UseDevice(0);
        const std::string journal = m_state + "/" + CCloudSync::kUploadJournalFile;
        fs::remove(users);
        if (backup) {
            EditOn(0, k, "killed run's edit" + edit, Now() - ago - 100);
            KilledRunOn(0);
            ASSERT_TRUE(fs::is_regular_file(journal));
            fs::create_hard_link(journal, users);
        } else {
            std::ofstream(users) << "the user's notes\n";
            fs::remove(journal);
            fs::create_hard_link(users, journal);
        }
        const std::string notes = ReadAt(users);
        EditOn(0, k, "second edit" + edit, Now() - ago);
        KilledRunOn(0);
        const std::string after = ReadAt(users);
        EXPECT_TRUE(after == notes) << "the run's lines reached the other name: " << notes.size() << " -> "
                                    << after.size() << " bytes";
        EditOn(0, k, "third edit" + edit, Now() - ago + 100);
        const SResult next = SyncOn(0);
        ASSERT_EQ(next.messages.size(), 1u);
        EXPECT_EQ(next.Headlines(), std::vector<std::string>{kAllSynced});
        EXPECT_EQ(next.messages[0].find("changed on both sides"), std::string::npos) << next.messages[0];
        EXPECT_EQ(next.messages[0].find("differs"), std::string::npos) << next.messages[0];
        EXPECT_EQ(SyncOn(1).Headlines(), std::vector<std::string>{kAllSynced});
        EXPECT_EQ(SyncOn(0).messages, std::vector<std::string>{CCloudSync::kNoChanges});
        ExpectEverywhere({{k, "third edit" + edit}});
        EXPECT_EQ(ReadAt(users), notes);
        EXPECT_EQ(fs::hard_link_count(users), 1u);
    }
}

// A named pipe the test holds open at both ends: a reader that waited on it would wait only until
// the test lets go, never for ever.
// A descriptor the test holds on what it made at a path, closed when the test lets go.
class HeldDescriptor {
public:
    HeldDescriptor() = default;
    ~HeldDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    HeldDescriptor(const HeldDescriptor&) = delete;
    HeldDescriptor& operator=(const HeldDescriptor&) = delete;
    bool Made() const { return m_fd >= 0; }

protected:
    int m_fd = -1;
};

class HeldPipe : public HeldDescriptor {
public:
    explicit HeldPipe(const std::string& path) {
        if (::mkfifo(path.c_str(), 0600) == 0) m_fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }
};

enum class eOddShape { Link, HardLink, DanglingLink, Pipe, Folder };

// Makes the shape at path: a link to the user's file or to nowhere, a second name of the user's
// file, a pipe the test holds (handed back in pipe) or a folder with a file of the user's in it.
// False when it could not be made.
bool MakeOddShape(eOddShape shape, const std::string& path, const std::string& users, const std::string& nowhere,
                  std::unique_ptr<HeldPipe>& pipe) {
    switch (shape) {
        case eOddShape::Link: return ::symlink(users.c_str(), path.c_str()) == 0;
        case eOddShape::HardLink: return ::link(users.c_str(), path.c_str()) == 0;
        case eOddShape::DanglingLink: return ::symlink(nowhere.c_str(), path.c_str()) == 0;
        case eOddShape::Pipe: pipe = std::make_unique<HeldPipe>(path); return pipe->Made();
        case eOddShape::Folder:
            fs::create_directories(path);
            std::ofstream(path + "/inside.txt") << "the user's";
            return true;
    }
    return false;
}

// What the runs meet at a name of the sync's own.
enum class eOwnFate {
    // The sync's to take: a link there, wherever it leads or nowhere, is replaced as a name and a
    // second name of the user's file gives way to the sync's own file; the runs converge.
    Taken,
    // The user's, told each run and kept as it is; the runs go on without it.
    Kept,
    // The user's, told each run and kept as it is, and no run goes on until it is moved: the
    // run takes the listing in or its files into that name.
    Held,
};

struct SOwnFileCase {
    const char* file;  // below the state folder
    eOddShape shape;
    eOwnFate fate;
    // For a name taken: whether the first run's summary tells it (a list read as a state; a
    // link in place of the journal); a name the run never reads is taken without a word.
    bool told;
};

std::vector<SOwnFileCase> OwnFileCases() {
    std::vector<SOwnFileCase> cases;
    // The name the run takes the listing in at.
    const char* listing = "CloudFilesList.xml.new";
    for (const char* file : {CCloudSync::kLocalListFile, CCloudSync::kCloudListFile, CCloudSync::kPreviousCloudListFile,
                             listing, CCloudSync::kUploadJournalFile}) {
        const bool state =
            std::strcmp(file, CCloudSync::kLocalListFile) == 0 || std::strcmp(file, CCloudSync::kCloudListFile) == 0;
        const bool journal = std::strcmp(file, CCloudSync::kUploadJournalFile) == 0;
        for (eOddShape shape : {eOddShape::Link, eOddShape::HardLink, eOddShape::DanglingLink})
            cases.push_back({file, shape, eOwnFate::Taken, state || (journal && shape != eOddShape::HardLink)});
        // The journal's pipe and folder are the journal's own cases.
        if (journal) continue;
        for (eOddShape shape : {eOddShape::Pipe, eOddShape::Folder})
            cases.push_back({file, shape, std::strcmp(file, listing) == 0 ? eOwnFate::Held : eOwnFate::Kept, true});
    }
    // The folders the run receives into and sets conflicts aside in.
    for (const char* folder : {"Incoming", "Conflicts"})
        for (eOddShape shape : {eOddShape::Link, eOddShape::Pipe})
            cases.push_back({folder, shape, eOwnFate::Held, true});
    return cases;
}

const char* ShapeName(eOddShape shape) {
    switch (shape) {
        case eOddShape::Link: return "Link";
        case eOddShape::HardLink: return "HardLink";
        case eOddShape::DanglingLink: return "DanglingLink";
        case eOddShape::Pipe: return "Pipe";
        case eOddShape::Folder: return "Folder";
    }
    return "";
}

std::string CaseName(const SOwnFileCase& c) {
    std::string name;
    for (const char* p = c.file; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name + ShapeName(c.shape);
}

void PrintTo(const SOwnFileCase& c, std::ostream* out) { *out << CaseName(c); }

class CloudOwnFilesTest : public CloudSyncTest, public ::testing::WithParamInterface<SOwnFileCase> {};

// Each file the sync keeps in its state folder is read only as a regular file at its own name and
// written only there: a link there (to one of the user's presets, or nowhere) and a second name
// of the user's preset are never written through or followed, but taken by the sync's own file
// as names, so that the runs after converge; a pipe is never waited on and a folder never
// replaced: each run ends, tells it, and keeps the shape as it was.
TEST_P(CloudOwnFilesTest, WhatStandsAtTheSyncsOwnFileIsTakenAsANameOrToldAndNeverWrittenThrough) {
    const SOwnFileCase& c = GetParam();
    Write("Presets/Keep.tvpr", "the user's preset");
    ASSERT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    const std::string users = Path("Presets/Keep.tvpr");
    const std::string kept = ReadAt(users);
    const std::string path = m_state + "/" + c.file;
    const std::string nowhere = Path("Presets/Gone.tvpr");
    fs::remove(path);
    std::unique_ptr<HeldPipe> pipe;
    ASSERT_TRUE(MakeOddShape(c.shape, path, users, nowhere, pipe));
    const fs::file_type shape = fs::symlink_status(path).type();
    const bool taken = c.fate == eOwnFate::Taken;

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const std::string added = "Presets/New" + std::to_string(run) + ".tvpr";
        Write(added, "new");
        const SResult result = Sync();
        ASSERT_EQ(result.messages.size(), 1u);
        EXPECT_EQ(result.messages[0].find(c.file) != std::string::npos, !taken || (run == 0 && c.told))
            << result.messages[0];
        EXPECT_TRUE(result.questions.empty());
        EXPECT_EQ(m_bucket->HasObject(Key(added)), c.fate != eOwnFate::Held);
        EXPECT_EQ(ReadAt(users), kept) << "byte for byte as it was";
        EXPECT_EQ(Object(Key("Presets/Keep.tvpr")), "the user's preset");
        EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
        if (!taken) {
            EXPECT_EQ(fs::symlink_status(path).type(), shape);
        } else if (c.file == std::string(CCloudSync::kLocalListFile) ||
                   c.file == std::string(CCloudSync::kCloudListFile) ||
                   c.file == std::string(CCloudSync::kPreviousCloudListFile)) {
            // The state stored as a file of the sync's own, which the next run reads.
            EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::regular);
            EXPECT_EQ(fs::hard_link_count(path), 1u);
        } else {
            // The listing's name and the journal hold nothing once the run is over.
            EXPECT_FALSE(fs::is_symlink(path));
        }
        if (c.shape == eOddShape::Folder) {
            EXPECT_EQ(ReadAt(path + "/inside.txt"), "the user's");
        }
    }
    if (taken) {
        EXPECT_EQ(Sync().messages, std::vector<std::string>{CCloudSync::kNoChanges});
    }
    EXPECT_EQ(fs::hard_link_count(users), 1u);
}

INSTANTIATE_TEST_SUITE_P(Shapes, CloudOwnFilesTest, ::testing::ValuesIn(OwnFileCases()),
                         [](const auto& info) { return CaseName(info.param); });

// A socket bound at a path, held until the test lets go.
class HeldSocket : public HeldDescriptor {
public:
    explicit HeldSocket(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) return;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
};

// What another process puts at the name the listing's page is written to while its bytes arrive.
struct SListingShape {
    const char* name;
    const char* told;  // how the summary names it, after the name
    bool left;         // left as it is by the runs (else a second name, which the run takes away)
};

std::vector<SListingShape> ListingShapes() {
    return {{"LinkToAFile", "it is a link to a file, not a file of the sync's own", true},
            {"HardLink", "another file came to its name in place of the one written there", false},
            {"DanglingLink", "it is a link that leads nowhere, not a file of the sync's own", true},
            {"Pipe", "it is a named pipe, not a file of the sync's own", true},
            {"Folder", "it is a folder, not a file of the sync's own", true},
            {"Socket", "it is a socket, not a file of the sync's own", true}};
}

void PrintTo(const SListingShape& c, std::ostream* out) { *out << c.name; }

class CloudListingShapeTest : public CloudSyncTest, public ::testing::WithParamInterface<SListingShape> {};

// The listing's page is read back only as the file its download wrote, at its name: a link there
// is not followed, a pipe not waited on, another file not taken for the page. The run ends with
// the summary that names what stands there, the user's files keep their bytes, nothing is sent
// or stored; a pipe, a folder or a socket is left where it stands, at a name no later run takes,
// and the next run syncs.
TEST_P(CloudListingShapeTest, WhatComesToTheListingsTemporaryNameWhileItArrivesIsToldAndNeverRead) {
    const SListingShape& c = GetParam();
    const std::string mine = Path("notes.txt");
    Write("notes.txt", "the user's own notes");
    const std::string notes = ReadAt(mine);
    Write("Presets/Keep.tvpr", "the user's preset");
    ASSERT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    const std::string kept = ReadAt(Path("Presets/Keep.tvpr"));
    const std::string listing = std::string(CCloudSync::kCloudListFile) + ".new";
    // Made on the bucket's thread, let go of on the test's.
    std::mutex lock;
    std::string planting;
    std::unique_ptr<HeldPipe> pipe, heldPipe;
    std::unique_ptr<HeldSocket> socket, heldSocket;
    bool planted = false, made = false;
    m_bucket->OnListingServed([&](const std::string&) {
        std::lock_guard<std::mutex> guard(lock);
        if (planted) return;
        // The download made its file, of a name of its own, before it asked: that file's name is
        // taken over.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(m_state, error))
            if (CFileReplacement::IsTemporaryNameOf(entry.path().filename().string(), listing))
                planting = entry.path().string();
        const std::string& page = planting;
        if (page.empty() || ::unlink(page.c_str()) != 0) return;
        planted = true;
        const std::string kind = c.name;
        if (kind == "LinkToAFile") planted = ::symlink(mine.c_str(), page.c_str()) == 0;
        if (kind == "HardLink") planted = ::link(mine.c_str(), page.c_str()) == 0;
        if (kind == "DanglingLink") planted = ::symlink((mine + ".gone").c_str(), page.c_str()) == 0;
        if (kind == "Pipe") planted = (pipe = std::make_unique<HeldPipe>(page))->Made();
        if (kind == "Folder") planted = ::mkdir(page.c_str(), 0700) == 0;
        if (kind == "Socket") planted = (socket = std::make_unique<HeldSocket>(page))->Made();
    });
    Write("Presets/New.tvpr", "new");
    const SResult told = Sync();
    m_bucket->OnListingServed(nullptr);
    std::string page;
    {
        // Taken over from the bucket's thread, which plants nothing more.
        std::lock_guard<std::mutex> guard(lock);
        heldPipe = std::move(pipe);
        heldSocket = std::move(socket);
        made = planted;
        page = planting;
    }
    if (std::string(c.name) == "Socket" && !made) GTEST_SKIP() << "no socket can be bound at " << page;
    ASSERT_TRUE(made);
    ASSERT_EQ(told.messages.size(), 1u);
    EXPECT_EQ(told.messages[0], std::string(CCloudSync::kListingNotStored) + "\n\n" + page + ": " + c.told);
    EXPECT_EQ(ReadAt(mine), notes) << "byte for byte as it was";
    EXPECT_EQ(ReadAt(Path("Presets/Keep.tvpr")), kept);
    EXPECT_FALSE(m_bucket->HasObject(Key("Presets/New.tvpr")));
    EXPECT_FALSE(fs::exists(mine + ".gone"));
    EXPECT_EQ(fs::symlink_status(page).type() != fs::file_type::not_found, c.left);

    const fs::file_type left = fs::symlink_status(page).type();
    EXPECT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    EXPECT_EQ(Object(Key("Presets/New.tvpr")), "new");
    EXPECT_EQ(Sync().messages, std::vector<std::string>{CCloudSync::kNoChanges});
    EXPECT_EQ(ReadAt(mine), notes);
    EXPECT_EQ(fs::symlink_status(page).type(), left) << "what the user put there, left where it stands";
    heldPipe.reset();
    heldSocket.reset();
}

INSTANTIATE_TEST_SUITE_P(Shapes, CloudListingShapeTest, ::testing::ValuesIn(ListingShapes()),
                         [](const auto& info) { return info.param.name; });

// What another process puts at the name a conflict's cloud version is received under while its
// bytes arrive: the user's, which the fetch refuses.
enum class eStagingShape { Pipe, Folder, Socket, Device };

struct SRefusedConflictCase {
    const char* name;
    eStagingShape shape;
    const char* told;  // how the refusal names what stands there
    fs::file_type type;
};

void PrintTo(const SRefusedConflictCase& c, std::ostream* out) { *out << c.name; }

class CloudRefusedConflictTest : public CloudTwoDevicesTest,
                                 public ::testing::WithParamInterface<SRefusedConflictCase> {};

// A conflict whose cloud version the run could not take in is a file the run tried and did not
// place: the summary never says every file synced (nor that nothing changed, where nothing else
// was to do), the refusal names the staging file and what stands there, both versions stay as
// they were, and once the shape is moved away the next run keeps both.
TEST_P(CloudRefusedConflictTest, AConflictWhoseFetchIsRefusedIsCountedAsNotSynced) {
    const SRefusedConflictCase& c = GetParam();
    for (const bool other : {true, false}) {
        SCOPED_TRACE(other ? "beside a file that goes up" : "alone");
        const std::string name = other ? "Presets/p.tvpr" : "Presets/q.tvpr";
        Share(name, "v0");
        EditOn(0, name, "first's edit", Now() - 100);
        ASSERT_EQ(SyncOn(0).Headlines(), std::vector<std::string>{kAllSynced});
        EditOn(1, name, "second's edit", Now() - 50);
        if (other) EditOn(1, "Presets/new.tvpr", "second's new file", Now() - 50);
        UseDevice(1);
        const std::string incoming = m_state + "/Incoming";
        std::string planted;
        std::unique_ptr<HeldPipe> pipe;
        m_bucket->OnObjectServed([&](const std::string& key) {
            if (key != Key(name) || !planted.empty()) return;
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(incoming, error)) {
                // The download's temporary file beside the staging name: the name the fetch is
                // put at once its bytes are whole.
                const std::string at = entry.path().string();
                const size_t download = at.find(".part.tmp-");
                if (at.find("/conflict-") == std::string::npos || download == std::string::npos) continue;
                planted = at.substr(0, download + 5);
                switch (c.shape) {
                    case eStagingShape::Pipe: pipe = std::make_unique<HeldPipe>(planted); break;
                    case eStagingShape::Folder:
                        fs::create_directory(planted);
                        std::ofstream(planted + "/inside.txt") << "the user's";
                        break;
                    case eStagingShape::Socket: EXPECT_TRUE(testsupport::MakeSocketNode(planted)); break;
                    case eStagingShape::Device:
                        EXPECT_EQ(::mknod(planted.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0) << std::strerror(errno);
                        break;
                }
            }
        });
        const std::map<std::string, std::string> device = DeviceTexts(1);
        const SResult told = SyncOn(1);
        m_bucket->OnObjectServed(nullptr);
        ASSERT_FALSE(planted.empty()) << "the conflict's fetch was never served";
        ASSERT_EQ(told.messages.size(), 1u);
        const std::string& message = told.messages[0];
        EXPECT_EQ(FirstParagraph(message),
                  other ? "1 out of 2 files were synced successfuly" : "None of the files were synced successfuly")
            << message;
        EXPECT_NE(message.find("\n/" + name + ": "), std::string::npos) << message;
        EXPECT_NE(message.find(planted + ": " + c.told), std::string::npos) << message;
        EXPECT_NE(message.find(other ? "1 file uploaded, 0 downloaded" : "0 files uploaded, 0 downloaded"),
                  std::string::npos)
            << message;
        // Both versions as they stood, and the shape the user's.
        std::map<std::string, std::string> kept = device;
        EXPECT_EQ(DeviceTexts(1), kept);
        EXPECT_EQ(BucketTexts()[name], "first's edit");
        EXPECT_EQ(fs::symlink_status(planted).type(), c.type) << "the user's, left where it stands";
        if (c.shape == eStagingShape::Folder) {
            EXPECT_EQ(ReadAt(planted + "/inside.txt"), "the user's");
        }
        pipe.reset();
        fs::remove_all(planted);
        // The next run finds the conflict again and keeps both versions.
        EXPECT_EQ(SyncOn(1).Headlines(), std::vector<std::string>{kAllSynced});
        EXPECT_EQ(SyncOn(0).Headlines(), std::vector<std::string>{kAllSynced});
        EXPECT_EQ(DeviceTexts(0), BucketTexts());
        EXPECT_EQ(DeviceTexts(1), BucketTexts());
        EXPECT_EQ(BucketTexts()[name], "second's edit");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CloudRefusedConflictTest,
    ::testing::Values(SRefusedConflictCase{"Pipe", eStagingShape::Pipe, "a named pipe is there, not a regular file",
                                           fs::file_type::fifo},
                      SRefusedConflictCase{"Folder", eStagingShape::Folder, "a folder is there, not a regular file",
                                           fs::file_type::directory},
                      SRefusedConflictCase{"Socket", eStagingShape::Socket, "a socket is there, not a regular file",
                                           fs::file_type::socket},
                      SRefusedConflictCase{"Device", eStagingShape::Device,
                                           "a character device is there, not a regular file",
                                           fs::file_type::character}),
    [](const auto& info) { return info.param.name; });

// A name the run would receive a download under that a link or a pipe holds (which the clean-up
// of a killed run's files leaves) is passed over for the next free one.
TEST_F(CloudSyncTest, AReceivingNameALinkOrAPipeHoldsIsPassedOver) {
    Write("Presets/Keep.tvpr", "the user's preset");
    const std::string kept = ReadAt(Path("Presets/Keep.tvpr"));
    PutObject(Key("Presets/x.tvpr"), "x");
    PutObject(Key("Presets/y.tvpr"), "y");
    const std::string incoming = m_state + "/Incoming";
    fs::create_directories(incoming);
    ASSERT_EQ(::symlink(Path("Presets/Keep.tvpr").c_str(), (incoming + "/0.part").c_str()), 0);
    const HeldPipe pipe(incoming + "/1.part.tmp");
    ASSERT_TRUE(pipe.Made());
    EXPECT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    EXPECT_EQ(Read("Presets/x.tvpr"), "x");
    EXPECT_EQ(Read("Presets/y.tvpr"), "y");
    EXPECT_EQ(ReadAt(Path("Presets/Keep.tvpr")), kept);
    EXPECT_EQ(Object(Key("Presets/Keep.tvpr")), "the user's preset");
    EXPECT_TRUE(fs::is_symlink(incoming + "/0.part"));
    EXPECT_EQ(fs::symlink_status(incoming + "/1.part.tmp").type(), fs::file_type::fifo);
}

// The sync's folder, and the folders the runs receive into and set conflicts aside in, as links
// to a folder of the user's that holds files, a subfolder and files of the names the runs give
// what they receive.
struct SReceivingFolderLink {
    const char* folder;  // in the sync's folder; empty for that folder itself
    bool mirror;         // "Download Public Presets", which needs no account
};

class CloudReceivingFolderLinkTest : public CloudSyncTest, public ::testing::WithParamInterface<SReceivingFolderLink> {
protected:
    SResult Run() { return GetParam().mirror ? Mirror() : Sync(); }
};

// Nothing is removed through the link, the run says what stands there and goes no further, and
// once the link is moved away the next run takes its files in and the one after finds nothing.
TEST_P(CloudReceivingFolderLinkTest, NoRunRemovesAFileOfTheUsersThroughALinkAtItsFolder) {
    const SReceivingFolderLink& c = GetParam();
    const testsupport::UsersFolder users(
        Path("elsewhere"), {"0.part", "1.part.tmp", "conflict-2.part", "Incoming/3.part", "Conflicts/x.tvpr.copying-9",
                            std::string(CCloudSync::kLocalListFile) + ".tmp-AbC123"});
    ASSERT_TRUE(users.Made());
    const std::string object = c.mirror ? "OnlineLibrary/Mirovel/Presets/l.tvpr" : Key("Presets/x.tvpr");
    PutObject(object, "from the cloud", Now() - 5);
    const std::string path = *c.folder != '\0' ? m_state + "/" + c.folder : m_state;
    fs::create_directories(m_state);
    if (path == m_state) fs::remove_all(m_state);
    ASSERT_EQ(::symlink(users.Path().c_str(), path.c_str()), 0);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const SResult result = Run();
        ASSERT_EQ(result.messages.size(), 1u);
        EXPECT_EQ(result.messages[0], path +
                                          " is a link to a folder, where the sync keeps files of its own: it is left "
                                          "as it is, and no run can go on until it is moved away");
        EXPECT_EQ(users.Entries(), users.Written()) << "byte for byte as they were";
        EXPECT_TRUE(fs::is_symlink(path));
    }
    ASSERT_TRUE(fs::remove(path));
    EXPECT_EQ(Run().Headlines(), std::vector<std::string>{kAllSynced});
    EXPECT_EQ(Read(c.mirror ? "OnlineLibrary/Presets/l.tvpr" : "Presets/x.tvpr"), "from the cloud");
    EXPECT_EQ(Run().messages, std::vector<std::string>{CCloudSync::kNoChanges});
    EXPECT_EQ(users.Entries(), users.Written());
}

INSTANTIATE_TEST_SUITE_P(Folders, CloudReceivingFolderLinkTest,
                         ::testing::Values(SReceivingFolderLink{"Incoming", false},
                                           SReceivingFolderLink{"Incoming", true},
                                           SReceivingFolderLink{"Conflicts", false},
                                           SReceivingFolderLink{"Conflicts", true}, SReceivingFolderLink{"", false},
                                           SReceivingFolderLink{"", true}),
                         [](const auto& info) {
                             return std::string(*info.param.folder != '\0' ? info.param.folder : "CloudSync") +
                                    (info.param.mirror ? "Mirror" : "Sync");
                         });

// Another process that holds the folder the runs receive into past a moment (one stopped inside
// its clean-up) keeps no run waiting: each run says so and goes no further, nothing comes down,
// and once the lock is free the next runs take their files in.
TEST_F(CloudSyncTest, ARunBesideAReceivingFolderAnotherProcessHoldsGoesNoFurther) {
    PutObject(Key("Presets/x.tvpr"), "from the cloud", Now() - 5);
    PutObject("OnlineLibrary/Mirovel/Presets/l.tvpr", "public", Now() - 5);
    const std::string incoming = m_state + "/Incoming";
    fs::create_directories(incoming);
    const std::string told = incoming + ": " + COwnFolder::CWriting::kHeldElsewhere +
                             "; the sync goes no further, and the next run tries again";
    {
        testsupport::HeldLock held(incoming);
        ASSERT_TRUE(held.Holding());
        EXPECT_EQ(Sync().messages, std::vector<std::string>{told});
        EXPECT_EQ(Mirror().messages, std::vector<std::string>{told});
        EXPECT_FALSE(fs::exists(Path("Presets/x.tvpr")));
        EXPECT_FALSE(fs::exists(Path("OnlineLibrary/Presets/l.tvpr")));
    }
    EXPECT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    EXPECT_EQ(Mirror().Headlines(), std::vector<std::string>{kAllSynced});
    EXPECT_EQ(Read("Presets/x.tvpr"), "from the cloud");
    EXPECT_EQ(Read("OnlineLibrary/Presets/l.tvpr"), "public");
}

// What a killed run left in the folder it receives into, and the writes of its lists it cut
// short, go at the next run by the names the run gave them (each with this installation's
// token); a file of the user's copied in, a name merely like one of the run's (as an older
// version named them, or the user's of any look), stays. While a run of another process holds
// the folder, a run removes nothing of it, and the next run after that one ends does. A copy set
// aside or placed from another file system, or a save, cut short in the sync's folders or the
// user's leaves a file of a name of its own that the run neither sends nor keeps, unless its
// writer still writes; a file of the user's of a like name is synced as any other.
TEST_F(CloudSyncTest, ARunRemovesWhatAKilledRunLeftAndNoFileOfTheUsers) {
    const std::string incoming = m_state + "/Incoming";
    const auto staged = [&](const char* kind, const char* ending) {
        return ownnames::Beside(incoming + "/" + kind, ".", ending);
    };
    const auto killed = [](const std::string& path) { return CFileReplacement::TemporaryPathBeside(path); };
    const std::vector<std::string> users = {incoming + "/notes.txt",
                                            incoming + "/0.part",
                                            incoming + "/0.part.bak",
                                            incoming + "/7.part.tmp",
                                            incoming + "/conflict-3.part.2",
                                            incoming + "/conflict-x.part",
                                            m_state + "/notes.txt",
                                            m_state + "/Other.xml.tmp-AbC123",
                                            m_state + "/" + CCloudSync::kLocalListFile + ".tmp-AbC123",
                                            m_state + "/Conflicts/Presets/Sub/notes.txt",
                                            m_state + "/Conflicts/Presets/Sub/x (conflict).tvpr.copying-123",
                                            Path("Presets/Keep.tvpr.copying-77"),
                                            Path("Presets/Keep.tvpr.copying-x"),
                                            Path("Presets/Sub/New.tvpr.tmp-Qq1Ww2"),
                                            Path("Samples/Kick.wav.tmp-AbC123"),
                                            Path("Scales/a.scl.copying-5")};
    for (const std::string& file : users) ASSERT_TRUE(testsupport::WriteTextFile(file, "the user's " + file));
    const testsupport::LibraryLeftovers library(m_root);
    ASSERT_TRUE(library.Made());
    Write("Presets/Keep.tvpr", "the user's preset");
    ASSERT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    EXPECT_EQ(library.LeftoversStanding(), std::vector<std::string>{});
    const std::vector<std::string> leftovers = {staged("0", ".part"),
                                                killed(staged("7", ".part")),
                                                staged("conflict-3", ".part"),
                                                staged("conflict-4", ".copy"),
                                                killed(staged("copy-5", ".part")),
                                                killed(m_state + "/" + CCloudSync::kLocalListFile),
                                                killed(m_state + "/" + CCloudSync::kUploadJournalFile),
                                                killed(m_state + "/" + CCloudSync::kCloudListFile + ".new"),
                                                leftovers::CopyingNameOf(m_state + "/Conflicts/Presets/Sub/x.tvpr"),
                                                leftovers::CopyingNameOf(Path("Presets/Keep.tvpr")),
                                                killed(Path("Presets/Sub/New.tvpr")),
                                                killed(Path("Samples/Kick.wav")),
                                                leftovers::CopyingNameOf(Path("Scales/a.scl"))};
    for (const std::string& file : leftovers) ASSERT_TRUE(testsupport::WriteTextFile(file, "cut short"));
    {
        COwnFolder otherRun(incoming);
        ASSERT_TRUE(otherRun.HoldShared());
        CFileReplacement live;
        std::string error;
        ASSERT_TRUE(live.Open(Path("Samples/Live.wav"), CFileReplacement::eOthers::Refuse, error)) << error;
        EXPECT_EQ(Sync().messages, std::vector<std::string>{CCloudSync::kNoChanges});
        for (size_t i = 0; i < 5; ++i) EXPECT_TRUE(fs::exists(leftovers[i])) << leftovers[i];
        EXPECT_TRUE(fs::exists(live.GetTemporaryPath()));
        live.Abort();
    }
    EXPECT_EQ(Sync().messages, std::vector<std::string>{CCloudSync::kNoChanges});
    for (const std::string& file : leftovers) EXPECT_FALSE(fs::exists(file)) << file;
    for (const std::string& file : users) EXPECT_EQ(ReadAt(file), "the user's " + file);
    EXPECT_EQ(Read("Presets/Keep.tvpr"), "the user's preset");
    for (const char* sent : {"Samples/Kick.wav.tmp-AbC123", "Scales/a.scl.copying-5"})
        EXPECT_EQ(Object(Key(sent)), "the user's " + Path(sent)) << "synced as any file of the user's";
    EXPECT_EQ(library.Lookalikes(), library.Planted()) << "byte for byte as they were";
}

// A link another process plants at a download's staging name while the download's bytes arrive
// beside it (under a temporary name beside the staging name) is the sync's to replace: the file it leads to
// keeps its bytes in every run, every preset is placed as a file of its own, and the next run
// finds nothing to do.
TEST_F(CloudSyncTest, ALinkPlantedAtAStagingNameDuringItsDownloadLeadsNoDownloadIntoTheFileItNames) {
    const std::string mine = Path("notes.txt");
    Write("notes.txt", "the user's own notes");
    const std::string notes = ReadAt(mine);
    const std::string incoming = m_state + "/Incoming";
    std::atomic<int> planted{0};
    m_bucket->OnObjectServed([&](const std::string&) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(incoming, error)) {
            const std::string name = entry.path().string();
            const size_t download = name.find(".part.tmp-");
            if (download != std::string::npos && ::symlink(mine.c_str(), name.substr(0, download + 5).c_str()) == 0)
                ++planted;
        }
    });
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::string> names;
        for (int i = 1; i <= 4; ++i) {
            names.push_back("Presets/Round " + std::to_string(round) + "/" + std::to_string(i) + ".tvpr");
            PutObject(Key(names.back()), "preset " + std::to_string(i), Now() - 500);
        }
        planted = 0;
        EXPECT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
        EXPECT_EQ(planted.load(), 4);
        EXPECT_EQ(ReadAt(mine), notes);
        for (int i = 1; i <= 4; ++i) {
            EXPECT_EQ(fs::symlink_status(Path(names[i - 1])).type(), fs::file_type::regular) << names[i - 1];
            EXPECT_EQ(Read(names[i - 1]), "preset " + std::to_string(i));
        }
        for (const auto& entry : fs::recursive_directory_iterator(Path("Presets")))
            EXPECT_FALSE(entry.is_symlink()) << entry.path();
    }
    m_bucket->OnObjectServed(nullptr);
    EXPECT_EQ(Sync().messages, std::vector<std::string>{CCloudSync::kNoChanges});
    EXPECT_EQ(ReadAt(mine), notes);
}

// What another process watching the staging folder swaps in for a received file (rename-exchange)
// the moment before the rename that places it runs: after every check of the run's.
enum class eSwapped { Link, HardLink, Pipe, Folder };

struct SSwapCase {
    const char* name;
    eSwapped shape;
    bool placed;  // the checked file still reaches the library (else the download is refused)
};

void PrintTo(const SSwapCase& c, std::ostream* out) { *out << c.name; }

// Read by the rename below, on the thread that places the downloads; set before the run.
std::atomic<eSwapped> g_SwapShape{eSwapped::Link};
std::atomic<int> g_Swaps{0};
std::string g_SwapTarget;

int SwappingRename(const char* from, const char* to) {
    const std::string source = from;
    if (source.find("/Incoming/") != std::string::npos && source.size() > 5 &&
        source.compare(source.size() - 5, 5, ".part") == 0) {
        const std::string side = source + ".swapped";
        bool made = false;
        switch (g_SwapShape.load()) {
            case eSwapped::Link: made = ::symlink(g_SwapTarget.c_str(), side.c_str()) == 0; break;
            case eSwapped::HardLink: made = ::link(g_SwapTarget.c_str(), side.c_str()) == 0; break;
            case eSwapped::Pipe: made = ::mkfifo(side.c_str(), 0600) == 0; break;
            case eSwapped::Folder: made = ::mkdir(side.c_str(), 0700) == 0; break;
        }
        if (made && ::renameat2(AT_FDCWD, from, AT_FDCWD, side.c_str(), RENAME_EXCHANGE) == 0) ++g_Swaps;
    }
    return std::rename(from, to);
}

const CFileReplacement::SSystemCalls kSwappingCalls = {[](int fd) { return ::fsync(fd); }, &SwappingRename};

class CloudSwapTest : public CloudSyncTest, public ::testing::WithParamInterface<SSwapCase> {
protected:
    void TearDown() override {
        CFileReplacement::SetSystemCalls(nullptr);
        CloudSyncTest::TearDown();
    }
};

// What the rename takes from the staging name is held to the file the run checked: a link, a pipe
// or a second name of a user's file swapped in at the last moment never stays in the library (the
// checked bytes are put there in its place), the user's file keeps its bytes, and what could not
// be put right (a folder that came) is told and not counted as synced.
TEST_P(CloudSwapTest, WhatIsSwappedInAtTheStagingNameBeforeTheRenameIsNeverCountedAsTheDownload) {
    const SSwapCase& c = GetParam();
    Write("notes.txt", "the user's own notes");
    g_SwapTarget = Path("notes.txt");
    const std::string notes = ReadAt(g_SwapTarget);
    std::vector<std::string> names;
    for (int i = 1; i <= 4; ++i) {
        names.push_back("Presets/Swapped/" + std::to_string(i) + ".tvpr");
        PutObject(Key(names.back()), "preset " + std::to_string(i), Now() - 500);
    }
    g_SwapShape = c.shape;
    g_Swaps = 0;
    const testsupport::PipeReleaser releaser(Path("Presets"), 10);
    CFileReplacement::SetSystemCalls(&kSwappingCalls);
    const SResult told = Sync();
    CFileReplacement::SetSystemCalls(nullptr);
    EXPECT_EQ(g_Swaps.load(), 4);
    EXPECT_EQ(ReadAt(g_SwapTarget), notes) << "byte for byte as it was";
    ASSERT_EQ(told.messages.size(), 1u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const fs::file_type type = fs::symlink_status(Path(name)).type();
        if (c.placed) {
            EXPECT_EQ(type, fs::file_type::regular);
            EXPECT_EQ(Read(name), "preset " + name.substr(16, 1));
            EXPECT_EQ(fs::hard_link_count(Path(name)), 1u) << "no second name of the user's file";
        } else {
            EXPECT_NE(type, fs::file_type::regular);
            EXPECT_NE(told.messages[0].find("/" + name +
                                            ": what the move put at this name is not the file received "
                                            "and checked (a folder came with it from where it was received)"),
                      std::string::npos)
                << told.messages[0];
        }
    }
    for (const auto& entry : fs::recursive_directory_iterator(Path("Presets")))
        EXPECT_FALSE(entry.is_symlink() || entry.is_fifo()) << entry.path();
    if (c.placed) {
        EXPECT_EQ(told.messages[0], std::string(kAllSynced) + "\n\n0 files uploaded, 4 downloaded");
        EXPECT_EQ(Sync().messages, std::vector<std::string>{CCloudSync::kNoChanges});
    } else {
        EXPECT_EQ(FirstParagraph(told.messages[0]), "None of the files were synced successfuly");
        EXPECT_NE(told.messages[0].find("0 files uploaded, 0 downloaded"), std::string::npos) << told.messages[0];
    }
    EXPECT_EQ(ReadAt(g_SwapTarget), notes);
    EXPECT_EQ(releaser.Released(), 0) << "a pipe that came with the move was waited on";
}

INSTANTIATE_TEST_SUITE_P(Shapes, CloudSwapTest,
                         ::testing::Values(SSwapCase{"Link", eSwapped::Link, true},
                                           SSwapCase{"HardLink", eSwapped::HardLink, true},
                                           SSwapCase{"Pipe", eSwapped::Pipe, true},
                                           SSwapCase{"Folder", eSwapped::Folder, false}),
                         [](const auto& info) { return info.param.name; });

// A state list the run cannot read: a summary that tells it, and a run that compares as a first
// sync does, so that the other device's deletion asks nothing here and no untouched file is kept
// twice; the next run, the state stored, finds nothing to do.
struct SUnreadCase {
    const char* name;
    std::function<void(const std::string& path)> spoil;
    const char* why;
};

std::vector<SUnreadCase> UnreadCases() {
    return {
        {"Garbage", [](const std::string& path) { std::ofstream(path, std::ios::trunc) << "\x01\x02garbage<<"; },
         "it is no whole XML document"},
        {"FirstHalf",
         [](const std::string& path) {
             std::ifstream in(path, std::ios::binary);
             std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
             std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
         },
         "it is no whole XML document"},
        {"TooLarge",
         [](const std::string& path) {
             // Sparse: what a reader that takes it whole would fail to hold.
             fs::resize_file(path, uint64_t(64) << 30);
         },
         "the file is larger than 67108864 bytes"},
    };
}

void PrintTo(const SUnreadCase& c, std::ostream* out) { *out << c.name; }

class CloudUnreadStateTest : public CloudTwoDevicesTest,
                             public ::testing::WithParamInterface<std::tuple<SUnreadCase, const char*>> {};

TEST_P(CloudUnreadStateTest, AStateListThatCannotBeReadIsToldAndTheRunDeletesNothing) {
    const auto& [c, file] = GetParam();
    Share("Presets/a.tvpr", "a");
    Share("Presets/b.tvpr", "b");
    UseDevice(1);
    fs::remove(Path("Presets/b.tvpr"));
    ASSERT_EQ(SyncOn(1, {"Yes"}).Asked(), std::vector<std::string>{CCloudSync::kAskDeleteRemote});
    ASSERT_FALSE(m_bucket->HasObject(Key("Presets/b.tvpr")));

    UseDevice(0);
    const std::string path = m_state + "/" + file;
    c.spoil(path);
    const SResult result = SyncOn(0, {"Yes", "Yes"});
    EXPECT_TRUE(result.questions.empty()) << "no deletion rests on a state not read";
    ASSERT_EQ(result.messages.size(), 1u);
    const std::string told = std::string("The sync state in ") + file + " could not be read (" + c.why +
                             "); the state this run stores takes its place: this run compared the files as on a "
                             "first sync, deleting nothing and keeping both versions where this device and the "
                             "cloud differ";
    EXPECT_NE(result.messages[0].find(told), std::string::npos) << result.messages[0];
    // Nothing is lost and nothing is kept twice: the file this device still holds goes up again.
    EXPECT_EQ(DeviceTexts(0), (std::map<std::string, std::string>{{"Presets/a.tvpr", "a"}, {"Presets/b.tvpr", "b"}}));
    EXPECT_EQ(BucketTexts(), DeviceTexts(0));
    EXPECT_EQ(SyncOn(0).messages, std::vector<std::string>{CCloudSync::kNoChanges});
}

INSTANTIATE_TEST_SUITE_P(Cases, CloudUnreadStateTest,
                         ::testing::Combine(::testing::ValuesIn(UnreadCases()),
                                            ::testing::Values(CCloudSync::kLocalListFile, CCloudSync::kCloudListFile)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == CCloudSync::kLocalListFile ? "Local" : "Cloud");
                         });

// A journal that ends inside a line (a write cut short): the next record starts a line of its
// own, and a killed run's upload written down after it is still known for this device's own.
TEST_F(CloudTwoDevicesTest, AJournalRecordAfterALastLineWithoutItsNewlineIsALineOfItsOwn) {
    const std::string k = "Presets/k.tvpr";
    Share(k, "v0");
    UseDevice(0);
    const std::string journal = m_state + "/" + CCloudSync::kUploadJournalFile;
    const std::string cut = "0123456789abcdef0123456789abcdef /Presets/Cut.tv";
    std::ofstream(journal, std::ios::binary) << cut;
    EditOn(0, k, "second edit", Now() - 200);
    KilledRunOn(0);
    std::istringstream lines(ReadAt(journal));
    std::vector<std::string> records;
    for (std::string line; std::getline(lines, line);) records.push_back(line);
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[0], cut);
    for (size_t i = 1; i < records.size(); ++i) {
        const size_t digest = records[i][0] == '=' ? 1 : 0;
        EXPECT_TRUE(CCloudSync::IsDigest(records[i].substr(digest, 32).c_str())) << records[i];
    }
    EditOn(0, k, "third edit", Now() - 100);
    const SResult next = SyncOn(0);
    ASSERT_EQ(next.messages.size(), 1u);
    EXPECT_EQ(next.messages[0].find("changed on both sides"), std::string::npos) << next.messages[0];
    EXPECT_EQ(SyncOn(1).Headlines(), std::vector<std::string>{kAllSynced});
    ExpectEverywhere({{k, "third edit"}});
}

TEST_F(CloudTwoDevicesTest, AConflictOnALongNameKeepsBothWithTheCopysNameShortenedToFit) {
    std::string keys;
    for (int i = 0; i < 60; ++i) keys += "\xF0\x9F\x8E\xB9";
    const std::string name = "Presets/" + keys + ".tvpr";
    Share(name, "v0");
    const int64_t now = Now();
    EditOn(0, name, "first's", now - 100);
    EditOn(1, name, "second's", now - 50);
    ASSERT_EQ(SyncOn(0).Headlines(), std::vector<std::string>{kAllSynced});
    const SResult second = SyncOn(1);
    EXPECT_EQ(SyncOn(0).Headlines(), std::vector<std::string>{kAllSynced});
    // The stem is cut by whole characters until the copy's name fits the file system's 255 bytes.
    const std::string mark = " (conflicted copy " + Stamp(now - 100) + ").tvpr";
    const std::string copy = "Presets/" + keys.substr(0, (255 - mark.size()) / 4 * 4) + mark;
    ExpectEverywhere({{name, "second's"}, {copy, "first's"}});
    ASSERT_EQ(second.messages.size(), 1u);
    EXPECT_NE(second.messages[0].find("the cloud's is kept as /" + copy), std::string::npos) << second.messages[0];
}

struct SAnswerCase {
    const char* name;
    std::vector<std::string> answers;  // to "deleted in the cloud", then "deleted on the device"
    bool deleteLocally, deleteInCloud;
};

class CloudQuestionTest : public CloudSyncTest, public ::testing::WithParamInterface<SAnswerCase> {};

TEST_P(CloudQuestionTest, DeletionsFollowTheAnswersAndChangedFilesAreKept) {
    const SAnswerCase& c = GetParam();
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) Write(std::string("Presets/") + name + ".tvpr", name);
    ASSERT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    ASSERT_EQ(Sync().messages, std::vector<std::string>{CCloudSync::kNoChanges});
    fs::remove(Path("Presets/a.tvpr"));
    fs::remove(Path("Presets/b.tvpr"));
    ASSERT_TRUE(m_service->DeleteRemoteFile((m_bucket->BucketUrl() + "/" + Key("Presets/c.tvpr")).c_str(),
                                            LoopbackBucket::kToken) == CWebService::kResultSuccess);
    m_bucket->Server().ClearRequests();
    {
        // Deleted in the cloud but changed on the device since, and the other way round.
        std::ofstream(Path("Presets/e.tvpr")) << "changed";
        SetTime("Presets/e.tvpr", Now() - 10);
        ASSERT_EQ(m_service->DeleteRemoteFile((m_bucket->BucketUrl() + "/" + Key("Presets/e.tvpr")).c_str(),
                                              LoopbackBucket::kToken),
                  CWebService::kResultSuccess);
        fs::remove(Path("Presets/f.tvpr"));
        PutObject(Key("Presets/f.tvpr"), "cloud f", Now() - 5);
    }
    SResult result = Sync(c.answers);
    // Each names what a Yes deletes; the cloud still holds most of what it held.
    const std::string askLocal =
        std::string(CCloudSync::kAskDeleteLocal) + "\n\nA Yes deletes 1 preset on this device:\n/Presets/c.tvpr";
    const std::string askRemote = std::string(CCloudSync::kAskDeleteRemote) +
                                  "\n\nA Yes deletes 2 presets in the cloud:\n/Presets/a.tvpr\n/Presets/b.tvpr";
    EXPECT_EQ(result.questions, (std::vector<std::string>{askLocal, askRemote}));
    EXPECT_EQ(!Exists("Presets/c.tvpr"), c.deleteLocally);
    EXPECT_EQ(!m_bucket->HasObject(Key("Presets/a.tvpr")), c.deleteInCloud);
    EXPECT_EQ(!m_bucket->HasObject(Key("Presets/b.tvpr")), c.deleteInCloud);
    // Whatever the answer, nothing deleted on one side comes back from the other in this run.
    EXPECT_FALSE(Exists("Presets/a.tvpr"));
    EXPECT_FALSE(m_bucket->HasObject(Key("Presets/c.tvpr")));
    EXPECT_EQ(Object(Key("Presets/e.tvpr")), "changed");
    EXPECT_EQ(Read("Presets/f.tvpr"), "cloud f");
    EXPECT_EQ(Read("Presets/d.tvpr"), "d");
    // A deletion declined is asked again by the next run, and neither side brings the file back
    // meanwhile.
    std::vector<std::string> again;
    if (!c.deleteLocally) again.push_back(askLocal);
    if (!c.deleteInCloud) again.push_back(askRemote);
    EXPECT_EQ(Sync({"No", "No"}).questions, again);
    EXPECT_FALSE(Exists("Presets/a.tvpr"));
    EXPECT_FALSE(m_bucket->HasObject(Key("Presets/c.tvpr")));
    EXPECT_EQ(!Exists("Presets/c.tvpr"), c.deleteLocally);
    EXPECT_EQ(!m_bucket->HasObject(Key("Presets/a.tvpr")), c.deleteInCloud);
}

INSTANTIATE_TEST_SUITE_P(Answers, CloudQuestionTest,
                         ::testing::Values(SAnswerCase{"Yes", {"Yes", "Yes"}, true, true},
                                           SAnswerCase{"No", {"No", "No"}, false, false},
                                           SAnswerCase{"Mixed", {"Yes", "No"}, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A listing that comes back once well-formed but short (empty, or half a page marked complete)
// while the bucket still holds every preset.
struct SShortListingCase {
    const char* name;
    EBucketFault fault;
    int presets;         // synchronised before: P1.tvpr, P2.tvpr, ...
    int listed;          // of them, the first that the short listing holds
    bool noLongerHolds;  // more than half are missing, and the question says so
};

void PrintTo(const SShortListingCase& c, std::ostream* out) { *out << c.name; }

class CloudShortListingTest : public CloudSyncTest, public ::testing::WithParamInterface<SShortListingCase> {};

TEST_P(CloudShortListingTest, TheQuestionNamesWhatAYesDeletesAndSaysWhatTheCloudNoLongerHolds) {
    const SShortListingCase& c = GetParam();
    std::vector<std::string> all;
    for (int i = 1; i <= c.presets; ++i) {
        all.push_back("Presets/P" + std::to_string(i) + ".tvpr");
        Write(all.back(), "p" + std::to_string(i));
    }
    ASSERT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    const std::map<std::string, std::pair<std::string, int64_t>> synced = DeviceFiles();
    ASSERT_EQ(synced.size(), all.size());
    const int gone = c.presets - c.listed;
    std::vector<std::string> named;
    for (int i = c.listed; i < c.presets && named.size() < CCloudSync::kMostNamed; ++i) named.push_back("/" + all[i]);
    const std::string question =
        AskedToDelete(CCloudSync::kAskDeleteLocal, std::to_string(gone) + " presets on this device", named,
                      static_cast<size_t>(gone) - named.size()) +
        (c.noLongerHolds ? NoLongerHolds(gone, std::to_string(c.presets) + " presets") : "");

    // No keeps every file, and the next run, with the whole listing, finds nothing to do.
    m_bucket->InjectFault(c.fault, 1, "GET", true);
    const SResult declined = Sync({"No"});
    EXPECT_EQ(declined.questions, std::vector<std::string>{question});
    EXPECT_EQ(declined.messages, std::vector<std::string>{CCloudSync::kNoChanges});
    EXPECT_EQ(DeviceFiles(), synced);
    const SResult whole = Sync();
    EXPECT_TRUE(whole.questions.empty());
    EXPECT_EQ(whole.messages, std::vector<std::string>{CCloudSync::kNoChanges});

    // Yes deletes what the question named, and nothing else.
    m_bucket->InjectFault(c.fault, 1, "GET", true);
    const SResult agreed = Sync({"Yes"});
    EXPECT_EQ(agreed.questions, std::vector<std::string>{question});
    EXPECT_EQ(agreed.messages,
              std::vector<std::string>{std::string(kAllSynced) + "\n\n0 files uploaded, 0 downloaded, " +
                                       std::to_string(gone) + " deleted on this device"});
    for (int i = 0; i < c.presets; ++i) EXPECT_EQ(Exists(all[i]), i < c.listed) << all[i];
    EXPECT_EQ(m_bucket->ObjectCount(), all.size());
    // The bucket still held them: the next run brings them back.
    EXPECT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    for (int i = 0; i < c.presets; ++i) EXPECT_EQ(Read(all[i]), "p" + std::to_string(i + 1)) << all[i];
}

INSTANTIATE_TEST_SUITE_P(Listings, CloudShortListingTest,
                         ::testing::Values(SShortListingCase{"Empty", EBucketFault::EmptyListing, 8, 0, true},
                                           // Exactly half is not more than half.
                                           SShortListingCase{"Half", EBucketFault::HalfListing, 8, 4, false},
                                           SShortListingCase{"LessThanHalf", EBucketFault::HalfListing, 9, 4, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloudSyncTest, EachDeletionQuestionNamesTheFirstFilesAYesDeletesAndCountsTheRest) {
    std::vector<std::string> presets;
    for (int i = 1; i <= 11; ++i) {
        presets.push_back("Presets/Pad " + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".tvpr");
        Write(presets.back(), "pad " + std::to_string(i));
    }
    Write("Samples/Kit/kick.wav", "kick");
    ASSERT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});

    // Seven deleted on the device: five named, by name, and the rest counted.
    for (int i = 0; i < 7; ++i) fs::remove(Path(presets[i]));
    const SResult remote = Sync({"Yes"});
    EXPECT_EQ(remote.questions, std::vector<std::string>{AskedToDelete(
                                    CCloudSync::kAskDeleteRemote, "7 presets in the cloud",
                                    {"/Presets/Pad 01.tvpr", "/Presets/Pad 02.tvpr", "/Presets/Pad 03.tvpr",
                                     "/Presets/Pad 04.tvpr", "/Presets/Pad 05.tvpr"},
                                    2)});
    for (int i = 0; i < 11; ++i) EXPECT_EQ(m_bucket->HasObject(Key(presets[i])), i >= 7) << presets[i];
    EXPECT_TRUE(m_bucket->HasObject(Key("Samples/Kit/kick.wav")));

    // A preset and a sample deleted in the cloud: they are files, both named. Two of the five the
    // cloud held is no more than half.
    for (const std::string& relative : {presets[8], std::string("Samples/Kit/kick.wav")})
        ASSERT_EQ(
            m_service->DeleteRemoteFile((m_bucket->BucketUrl() + "/" + Key(relative)).c_str(), LoopbackBucket::kToken),
            CWebService::kResultSuccess);
    const SResult local = Sync({"Yes"});
    EXPECT_EQ(local.questions,
              std::vector<std::string>{AskedToDelete(CCloudSync::kAskDeleteLocal, "2 files on this device",
                                                     {"/Presets/Pad 09.tvpr", "/Samples/Kit/kick.wav"})});
    EXPECT_FALSE(Exists(presets[8]));
    EXPECT_FALSE(Exists("Samples/Kit/kick.wav"));
    EXPECT_EQ(DeviceFiles().size(), 3u);
    EXPECT_EQ(Sync().messages, std::vector<std::string>{CCloudSync::kNoChanges});
}

// The presets a run ended after its uploads sent, which the bucket took, were in the cloud too:
// emptied, the cloud no longer holds them either, and a Yes deletes them with the others.
TEST_F(CloudTwoDevicesTest, AnEmptiedCloudCountsAKilledRunsUploadsAmongWhatItHeld) {
    for (const char* name : {"a", "b", "c"}) EditOn(0, std::string("Presets/") + name + ".tvpr", name, Now() - 1000);
    ASSERT_EQ(SyncOn(0).Headlines(), std::vector<std::string>{kAllSynced});
    for (const char* name : {"d", "e"}) EditOn(0, std::string("Presets/") + name + ".tvpr", name, Now() - 500);
    KilledRunOn(0);
    ASSERT_EQ(m_bucket->ObjectCount(), 5u);
    for (const std::string& key : m_bucket->Keys())
        ASSERT_EQ(m_service->DeleteRemoteFile((m_bucket->BucketUrl() + "/" + key).c_str(), LoopbackBucket::kToken),
                  CWebService::kResultSuccess);
    const std::string question =
        AskedToDelete(CCloudSync::kAskDeleteLocal, "5 presets on this device",
                      {"/Presets/a.tvpr", "/Presets/b.tvpr", "/Presets/c.tvpr", "/Presets/d.tvpr", "/Presets/e.tvpr"}) +
        NoLongerHolds(5, "5 presets");
    const std::map<std::string, std::string> device = DeviceTexts(0);
    // No keeps them and is asked again while the cloud lacks them; Yes deletes every one.
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(SyncOn(0, {"No"}).questions, std::vector<std::string>{question}) << "run " << run;
        EXPECT_EQ(DeviceTexts(0), device);
    }
    EXPECT_EQ(m_bucket->ObjectCount(), 0u);
    const SResult agreed = SyncOn(0, {"Yes"});
    EXPECT_EQ(agreed.questions, std::vector<std::string>{question});
    EXPECT_EQ(agreed.messages,
              std::vector<std::string>{std::string(kAllSynced) +
                                       "\n\n0 files uploaded, 0 downloaded, 5 deleted on this device"});
    EXPECT_TRUE(DeviceTexts(0).empty());
    EXPECT_EQ(SyncOn(0).messages, std::vector<std::string>{CCloudSync::kNoChanges});
}

TEST_F(CloudSyncTest, AQuestionOnTheScreenWaitsForItsAnswerAndAQuitEndsTheRunAtOnce) {
    for (const char* name : {"a", "b"}) Write(std::string("Presets/") + name + ".tvpr", name);
    ASSERT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    ASSERT_TRUE(m_service->DeleteRemoteFile((m_bucket->BucketUrl() + "/" + Key("Presets/a.tvpr")).c_str(),
                                            LoopbackBucket::kToken) == CWebService::kResultSuccess);
    Write("Presets/c.tvpr", "c");
    // A question on the screen is never answered for the user, however long it stays.
    m_controller->cloud().setCloudQuestionTimeout(0.01);
    ASSERT_TRUE(m_controller->syncUserFilesWithCloud());
    std::shared_ptr<UIAlertController> question;
    while (!question) {
        DispatchQueue::main().drain();
        question = UIAlertController::currentAlert();
        if (!question) DispatchGlobalQueue::global().waitUntilIdle(0.002);
    }
    ASSERT_EQ(FirstParagraph(question->message()), CCloudSync::kAskDeleteLocal);
    EXPECT_FALSE(DispatchGlobalQueue::global().waitUntilIdle(0.2));
    // The app goes: the run takes the dismissal's answer, queues nothing more and ends. The
    // wait below is a join, with no time limit to run out.
    m_controller->endCloudQuestions();
    DispatchGlobalQueue::global().waitUntilIdle();
    Settle();
    EXPECT_EQ(Read("Presets/a.tvpr"), "a");
    EXPECT_FALSE(m_bucket->HasObject(Key("Presets/c.tvpr")));
    EXPECT_FALSE(m_bucket->HasObject(Key("Presets/a.tvpr")));
}

TEST_F(CloudSyncTest, ExcludedAndUnscannedFilesAreNeverTransferred) {
    Write("Presets/Factory Presets/Init.tvpr", "factory");
    Write("Samples/Bank.iosb", "bank");
    Write("OnlineLibrary/Presets/Shared.tvpr", "shared");
    Write("FavouritePresets.txt", "fav");  // no favourites in the library: not synchronised
    PutObject(Key("Presets/Factory Presets/Cloud.tvpr"), "factory");
    PutObject(Key("Samples/Cloud.iosb"), "bank");
    PutObject(Key("OnlineLibrary/Presets/Shared.tvpr"), "shared");
    PutObject(Key("Presets/readme.txt"), "not a preset");
    PutObject(Key("Elsewhere/notes.txt"), "outside the set");
    PutObject(Key("Samples/1/2/3/4/5/6/deep.wav"), "below the scan");
    PutObject(Key("FavouritePresets.txt"), "cloud fav");
    PutObject(Key("MidiPrograms.xml"), "<programs/>");
    const auto before = DeviceFiles();
    SResult result = Sync();
    EXPECT_EQ(result.messages, std::vector<std::string>{CCloudSync::kNoChanges});
    EXPECT_TRUE(ObjectRequests().empty());
    EXPECT_EQ(DeviceFiles(), before);
}

TEST_F(CloudSyncTest, LongNamesSyncAndWhatOneSideCannotHoldIsNamedEveryRun) {
    // Documents paths past 255 bytes: a name of 220 bytes, and one of 50 emoji.
    const std::string longName = "Presets/" + std::string(220, 'n') + ".tvpr";
    std::string keys;
    for (int i = 0; i < 50; ++i) keys += "\xF0\x9F\x8E\xB9";
    const std::string emojiName = "Presets/" + keys + ".tvpr";
    Write(longName, "long");
    Write(emojiName, "keys");
    ASSERT_GT(Path(longName).size(), 255u);
    // A key longer than the bucket takes, five folders of long names deep.
    std::string deep = "Presets/";
    for (int i = 0; i < 5; ++i) deep += std::string(200, static_cast<char>('e' + i)) + "/";
    deep += "deep.tvpr";
    Write(deep, "deep");
    // An object whose name another device's file system took and this one's does not.
    const std::string wide = "Presets/" + std::string(300, 'w') + ".tvpr";
    PutObject(Key(wide), "wide");
    // And a file more folders down than the scan goes, and an object no file name can be.
    Write("Presets/1/2/3/4/5/6/Six.tvpr", "six");
    PutObject(Key("Presets/back\\slash.tvpr"), "back");
    const std::string skipped =
        "/Presets/back\\slash.tvpr: the name has a part no file name can be (empty, \".\", \"..\", a control "
        "character or \"\\\"), and is not downloaded\n"
        "/Presets/1/2/3/4/5/6: its files lie more than 5 folders deep and are not synchronised\n/" +
        deep + ": the name is too long for the cloud (" + std::to_string(Key(deep).size()) +
        " bytes with the cloud folder, at most 1024)\n/" + wide +
        ": a name in the path is too long for this device (305 bytes, at most 255)";
    EXPECT_EQ(Sync().messages,
              std::vector<std::string>{std::string(kAllSynced) + "\n\n2 files uploaded, 0 downloaded\n\n" + skipped});
    EXPECT_EQ(Object(Key(longName)), "long");
    EXPECT_EQ(Object(Key(emojiName)), "keys");
    EXPECT_FALSE(m_bucket->HasObject(Key(deep)));
    EXPECT_EQ(DeviceFiles().size(), 4u);
    // Neither is taken for deleted, and each run tells them again.
    EXPECT_EQ(Sync().messages, std::vector<std::string>{std::string(CCloudSync::kNoChanges) + "\n\n" + skipped});
    EXPECT_TRUE(Exists(deep));
    EXPECT_TRUE(m_bucket->HasObject(Key(wide)));
    EXPECT_TRUE(m_bucket->HasObject(Key("Presets/back\\slash.tvpr")));
}

TEST_F(CloudSyncTest, TheSingleFilesAreLeftAloneWhileNotSynchronisedInsteadOfReadAsDeleted) {
    // An earlier run synchronised the favourites; now the library holds none.
    Write("FavouritePresets.txt", "fav");
    PutObject(Key("FavouritePresets.txt"), "fav");
    fs::create_directories(m_state);
    {
        CLocalFileList earlier(m_root.c_str());
        earlier.AddFile(Path("FavouritePresets.txt").c_str());
        ASSERT_TRUE(earlier.SaveFilesList((m_state + "/LocalFilesList.xml").c_str()));
    }
    SResult result = Sync({"Yes", "Yes"});
    EXPECT_TRUE(result.questions.empty());
    EXPECT_EQ(result.messages, std::vector<std::string>{CCloudSync::kNoChanges});
    EXPECT_TRUE(m_bucket->HasObject(Key("FavouritePresets.txt")));
    EXPECT_EQ(Read("FavouritePresets.txt"), "fav");
}

// A folder of the user's at a listing's name in the state folder is neither moved to the other
// name nor replaced by it, run after run; the files still sync.
// A file system with no room left for the files of one folder whose names hold one of the
// texts and none of the others: each flush of such a file fails as a full disk fails it
// (ENOSPC), whoever writes it. One at a time.
class FullFolder {
public:
    FullFolder(const std::string& folder, std::vector<std::string> full, std::vector<std::string> room = {})
        : m_folder(fs::weakly_canonical(folder).string()), m_full(std::move(full)), m_room(std::move(room)) {
        s_full = this;
        static const CFileReplacement::SSystemCalls calls{&FullFolder::Sync, &std::rename};
        CFileReplacement::SetSystemCalls(&calls);
    }
    ~FullFolder() {
        CFileReplacement::SetSystemCalls(nullptr);
        s_full = nullptr;
    }
    FullFolder(const FullFolder&) = delete;
    FullFolder& operator=(const FullFolder&) = delete;

private:
    static int Sync(int fd) {
        struct stat info {};
        std::error_code error;
        const fs::path path = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
        const std::string name = path.filename().string();
        const auto holds = [&name](const std::vector<std::string>& texts) {
            return std::any_of(texts.begin(), texts.end(),
                               [&name](const std::string& text) { return name.find(text) != std::string::npos; });
        };
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && path.parent_path() == s_full->m_folder &&
            holds(s_full->m_full) && !holds(s_full->m_room)) {
            errno = ENOSPC;
            return -1;
        }
        return ::fsync(fd);
    }

    static inline FullFolder* s_full = nullptr;
    std::string m_folder;
    std::vector<std::string> m_full, m_room;
};

// The disk fills up: while the run stores its state (after its transfers, or with nothing to
// transfer), or before the listing could be taken in. The summary says what was not stored and
// why, never blaming the cloud; the state keeps its bytes, and once there is room again the next
// run finds nothing left to do and stores it.
TEST_F(CloudSyncTest, AStateThatCannotBeStoredOnAFullDiskIsToldAndTheNextRunConverges) {
    const std::string notStored =
        "The sync state could not be stored (CloudFilesList.xml: write error (No space left on device)): the next "
        "sync compares with the state stored before this run";
    struct SCase {
        const char* name;
        bool transfers;                 // a file to upload and an object to download
        std::vector<std::string> full;  // the state folder's files the disk has no room for
        std::string message;            // what the run says
    };
    const SCase cases[] = {
        {"after the transfers",
         true,
         {"FilesList.xml"},
         std::string(kAllSynced) + "\n\n1 file uploaded, 1 downloaded\n\n" + notStored},
        {"with nothing to transfer",
         false,
         {"FilesList.xml"},
         std::string(CCloudSync::kNoChanges) + "\n\n" + notStored},
        {"before the listing", true, {""}, std::string(CCloudSync::kListingNotStored) + "\n\ndisk full"},
    };
    int file = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mine = "Presets/mine " + std::to_string(file) + ".tvpr";
        const std::string theirs = "Presets/theirs " + std::to_string(file++) + ".tvpr";
        Write("Presets/kept.tvpr", "kept");
        ASSERT_EQ(Sync().Headlines().size(), 1u);
        if (c.transfers) {
            Write(mine, "mine");
            PutObject(Key(theirs), "theirs", Now() - 500);
        }
        const std::string local = ReadAt(m_state + "/LocalFilesList.xml");
        const std::string listing = ReadAt(m_state + "/CloudFilesList.xml");
        ASSERT_FALSE(local.empty());
        ASSERT_FALSE(listing.empty());
        m_bucket->Server().ClearRequests();
        SResult full;
        {
            // The listing is taken in under its own name, which has room while the state's have none.
            FullFolder disk(m_state, c.full,
                            c.full[0].empty() ? std::vector<std::string>() : std::vector<std::string>{".new"});
            full = Sync();
        }
        EXPECT_EQ(full.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(ReadAt(m_state + "/LocalFilesList.xml"), local);
        EXPECT_EQ(ReadAt(m_state + "/CloudFilesList.xml"), listing);
        if (!c.transfers) continue;
        // Transferred or not, nothing is lost, and the next run with room left does what is left.
        const SResult next = Sync();
        if (c.full[0].empty()) {
            EXPECT_EQ(next.messages,
                      std::vector<std::string>{std::string(kAllSynced) + "\n\n1 file uploaded, 1 downloaded"});
        } else {
            EXPECT_EQ(next.messages, std::vector<std::string>{CCloudSync::kNoChanges});
        }
        EXPECT_EQ(Read(theirs), "theirs");
        EXPECT_EQ(Object(Key(mine)), "mine");
        EXPECT_NE(ReadAt(m_state + "/LocalFilesList.xml"), local);
        EXPECT_EQ(Sync().messages, std::vector<std::string>{CCloudSync::kNoChanges});
    }
}

// The state lists of a library of n files that are gone from the device and from the cloud, as
// the sync stored them: a run reads, compares and passes over every record.
void WriteLargeState(const std::string& root, const std::string& state, int n) {
    fs::create_directories(state);
    std::string local = "<LocalFileList syncDate=\"2026-12-01 10:00:00\" rootPath=\"" + root + "\">\n";
    std::string listing = "<ListBucketResult><Name>b</Name><Prefix>" + std::string(kFolder) + "</Prefix>";
    for (int i = 0; i < n; ++i) {
        char digest[33] = {};
        std::snprintf(digest, sizeof digest, "%032x", static_cast<unsigned>(i));
        const std::string relative =
            "/Presets/Bank " + std::to_string(i % 97) + "/Evolving Pad " + std::to_string(i) + ".tvpr";
        local += "<LocalFile path=\"" + root + relative + "\" size=\"1234\" md5Hash=\"" + digest + "\"/>\n";
        listing += "<Contents><Key>" + std::string(kFolder) + relative +
                   "</Key><LastModified>2026-12-01T10:00:00.000Z</LastModified><ETag>\"" + digest +
                   "\"</ETag><Size>1234</Size></Contents>\n";
    }
    std::ofstream(state + "/LocalFilesList.xml", std::ios::binary) << local << "</LocalFileList>\n";
    std::ofstream(state + "/CloudFilesList.xml", std::ios::binary) << listing << "</ListBucketResult>\n";
}

// A state of 100,000 files: the run reads, compares and passes over them with a few steps and
// look-ups a file (a search of the list for each took thousands), and a quit at any of its steps
// ends it at once: the step the run was told at is its last, nothing is queued and no state is
// stored.
TEST_F(CloudSyncTest, AStateOfAHundredThousandFilesComparesInStepsOfItsSizeAndAQuitEndsItAtAnyStep) {
    constexpr int kFiles = 100000;
    WriteLargeState(m_root, m_state, kFiles);
    const std::string local = ReadAt(m_state + "/LocalFilesList.xml");
    const std::string listing = ReadAt(m_state + "/CloudFilesList.xml");
    // The run, told to quit at the check-th time it asks whether it is still wanted (0: never).
    int asked = 0;
    const auto run = [&](int check) {
        asked = 0;
        CCloudSync::SEnvironment environment;
        environment.webService = m_service.get();
        environment.userManager = &m_user;
        environment.documentsRoot = m_root;
        environment.stateFolder = m_state;
        environment.ask = [](const char*) { return false; };
        environment.queue = [](const CCloudSync::SJob&, const char*) {
            ADD_FAILURE() << "nothing is queued";
            return false;
        };
        environment.cancelled = [&asked, check] { return ++asked == check || (check > 0 && asked > check); };
        return std::make_unique<CCloudSync>(std::move(environment));
    };
    const std::unique_ptr<CCloudSync> whole = run(0);
    ASSERT_EQ(whole->Run(), CCloudSync::kNoChanges);
    ASSERT_NE(whole->LocalFiles(), nullptr);
    EXPECT_EQ(whole->LocalFiles()->GetNumberOfFiles(), kFiles);
    EXPECT_EQ(whole->RemoteFiles()->GetNumberOfFiles(), kFiles);
    const uint64_t steps = whole->Steps();
    const uint64_t compared = whole->LocalFiles()->NamesCompared() + whole->RemoteFiles()->NamesCompared();
    std::printf("%d files: %llu steps, %llu names compared\n", kFiles, static_cast<unsigned long long>(steps),
                static_cast<unsigned long long>(compared));
    // Read, compared and passed over in a few steps a file, each side looked up a few times.
    EXPECT_LE(steps, 12u * kFiles);
    EXPECT_LE(compared, 8u * kFiles);
    const int checks = static_cast<int>(steps / CSnapshotSteps::kStride);
    ASSERT_GT(checks, 8);

    m_bucket->Server().ClearRequests();
    for (const int check : {1, checks / 4, checks / 2, checks - 1}) {
        SCOPED_TRACE(check);
        const std::unique_ptr<CCloudSync> ended = run(check);
        EXPECT_EQ(ended->Run(), CCloudSync::kEndedEarly);
        // The run asked no more after it was told, and did at most a stride's work since it asked
        // before (the listing asks before each page, the passes every stride of steps).
        EXPECT_EQ(asked, check);
        EXPECT_LE(ended->Steps(), static_cast<uint64_t>(check) * CSnapshotSteps::kStride);
        EXPECT_GE(ended->Steps() + 2 * CSnapshotSteps::kStride, static_cast<uint64_t>(check) * CSnapshotSteps::kStride);
        EXPECT_TRUE(ended->StoppedEarly());
        EXPECT_TRUE(ended->Jobs().empty());
        // A quarter in, the device's records are half compared: what the run left would have
        // read as deleted on the device.
        if (check == checks / 4) {
            ASSERT_NE(ended->LocalFiles(), nullptr);
            EXPECT_GT(ended->LocalFiles()->GetNumberOfFiles(), 0);
            EXPECT_LT(ended->LocalFiles()->GetNumberOfFiles(), kFiles);
        }
        EXPECT_FALSE(ended->SaveLocalState());
        EXPECT_TRUE(ended->StateNotStored().empty());
        EXPECT_EQ(ReadAt(m_state + "/LocalFilesList.xml"), local);
        EXPECT_EQ(ReadAt(m_state + "/CloudFilesList.xml"), listing);
    }
    EXPECT_TRUE(ObjectRequests().empty());
}

// The app's quit reaches the run through its cloud room: a run comparing a large state ends at
// its next step, nothing is queued and the state stays as it was.
TEST_F(CloudSyncTest, TheAppsQuitEndsARunThatComparesALargeState) {
    WriteLargeState(m_root, m_state, 100000);
    const std::string local = ReadAt(m_state + "/LocalFilesList.xml");
    ASSERT_TRUE(m_controller->syncUserFilesWithCloud());
    m_controller->endCloudQuestions();
    // A join: the run ends however far it had gone, with no time limit to run out.
    DispatchGlobalQueue::global().waitUntilIdle();
    Settle();
    EXPECT_EQ(ReadAt(m_state + "/LocalFilesList.xml"), local);
    EXPECT_TRUE(ObjectRequests().empty());
}

// Where the state could not be read, or there is none, the run sees only that the two sides hold
// different versions, not which of them changed: the summary says so, and keeps both.
TEST_F(CloudTwoDevicesTest, AFileThatDiffersWithNoStateToTellWhichSideChangedItIsToldAsDiffering) {
    const std::function<void(const std::string& state)> spoils[] = {
        [](const std::string& state) { std::ofstream(state + "/LocalFilesList.xml", std::ios::trunc) << "<<"; },
        [](const std::string& state) { std::ofstream(state + "/CloudFilesList.xml", std::ios::trunc) << "<<"; },
        [](const std::string& state) {
            fs::remove(state + "/LocalFilesList.xml");
            fs::remove(state + "/CloudFilesList.xml");
        },
    };
    int n = 0;
    for (const auto& spoil : spoils) {
        SCOPED_TRACE(n);
        const std::string name = "Presets/p" + std::to_string(n++) + ".tvpr";
        Share(name, "v0");
        // Edited on the second device only.
        EditOn(1, name, "second's", Now() - 50);
        ASSERT_EQ(SyncOn(1).Headlines(), std::vector<std::string>{kAllSynced});
        UseDevice(0);
        spoil(m_state);
        const SResult result = SyncOn(0);
        ASSERT_EQ(result.messages.size(), 1u);
        const std::string copy = "/" + name.substr(0, name.size() - 5) + " (conflicted copy ";
        EXPECT_NE(result.messages[0].find("/" + name +
                                          " differs between this device and the cloud: the cloud's version keeps the "
                                          "name, this device's is kept as " +
                                          copy),
                  std::string::npos)
            << result.messages[0];
        EXPECT_EQ(result.messages[0].find("changed on both sides"), std::string::npos) << result.messages[0];
        EXPECT_EQ(DeviceTexts(0)[name], "second's");
    }
}

TEST_F(CloudSyncTest, AFolderAtAStateListingsNameStaysWhereItIs) {
    for (const char* name : {"CloudFilesList.xml", "PreviousCloudFilesList.xml"}) {
        SCOPED_TRACE(name);
        fs::remove_all(m_state);
        const std::string folder = m_state + "/" + name;
        fs::create_directories(folder);
        std::ofstream(folder + "/inside.txt") << "the user's";
        Write(std::string("Presets/") + name + ".tvpr", name);
        for (int run = 0; run < 3; ++run) Sync();
        EXPECT_EQ(ReadAt(folder + "/inside.txt"), "the user's");
        EXPECT_EQ(Object(Key(std::string("Presets/") + name + ".tvpr")), name);
    }
}

TEST_F(CloudSyncTest, AStateOfAnotherRootIsIgnored) {
    PutObject(Key("Presets/a.tvpr"), "a");
    fs::create_directories(m_state);
    {
        // The state of other files: read as this root's, a.tvpr would be deleted on the device.
        fs::create_directories(m_root + "-other/Presets");
        std::ofstream(m_root + "-other/Presets/a.tvpr") << "a";
        CLocalFileList other((m_root + "-other").c_str());
        other.AddFile((m_root + "-other/Presets/a.tvpr").c_str());
        ASSERT_TRUE(other.SaveFilesList((m_state + "/LocalFilesList.xml").c_str()));
    }
    SResult result = Sync({"Yes", "Yes"});
    EXPECT_TRUE(result.questions.empty());
    EXPECT_EQ(Read("Presets/a.tvpr"), "a");
    EXPECT_TRUE(m_bucket->HasObject(Key("Presets/a.tvpr")));
}

TEST_F(CloudSyncTest, NamesMatchAcrossTheHashAndDollarMappingAndKeysAreEncoded) {
    Write("Presets/A#B.tvpr", "ab");
    Write("Presets/My Pad.tvpr", "pad");
    PutObject(Key("Presets/C$D.tvpr"), "cd", Now() - 500);
    ASSERT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    EXPECT_EQ(Object(Key("Presets/A$B.tvpr")), "ab");
    EXPECT_EQ(Object(Key("Presets/My Pad.tvpr")), "pad");
    EXPECT_EQ(Read("Presets/C#D.tvpr"), "cd");
    bool sawDollar = false, sawSpace = false;
    for (const std::string& request : ObjectRequests()) {
        sawDollar |= request.find("/A%24B.tvpr") != std::string::npos;
        sawSpace |= request.find("/My%20Pad.tvpr") != std::string::npos;
    }
    EXPECT_TRUE(sawDollar);
    EXPECT_TRUE(sawSpace);
    // Both names are one file on each side: nothing to do the second time.
    m_bucket->Server().ClearRequests();
    EXPECT_EQ(Sync().messages, std::vector<std::string>{CCloudSync::kNoChanges});
    EXPECT_TRUE(ObjectRequests().empty());
}

TEST_F(CloudSyncTest, AFailedUploadIsCountedAndGoesUpOnTheNextRun) {
    for (const char* name : {"1", "2", "3", "4", "5"}) Write(std::string("Presets/") + name + ".tvpr", name);
    m_bucket->InjectFault(EBucketFault::ServerError, 1, "PUT", false, 2);
    const SResult first = Sync();
    EXPECT_EQ(m_bucket->ObjectCount(), 4u);
    // The summary, what went up, and below it the file that failed with the reason.
    std::string missing;
    for (const char* name : {"1", "2", "3", "4", "5"})
        if (!m_bucket->HasObject(Key(std::string("Presets/") + name + ".tvpr"))) missing = name;
    EXPECT_EQ(first.messages,
              std::vector<std::string>{"4 out of 5 files were synced successfuly\n\n4 files uploaded, 0 downloaded\n\n"
                                       "/Presets/" +
                                       missing + ".tvpr: Error occured while uploading file: server error (HTTP 500)"});
    EXPECT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    for (const char* name : {"1", "2", "3", "4", "5"})
        EXPECT_EQ(Object(Key(std::string("Presets/") + name + ".tvpr")), name);
    EXPECT_EQ(Sync().messages, std::vector<std::string>{CCloudSync::kNoChanges});
}

TEST_F(CloudSyncTest, AFailedDeletionIsAskedAgainOnTheNextRun) {
    Write("Presets/a.tvpr", "a");
    ASSERT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    fs::remove(Path("Presets/a.tvpr"));
    m_bucket->InjectFault(EBucketFault::ServerError, 1, "DELETE");
    EXPECT_EQ(Sync({"Yes"}).messages,
              std::vector<std::string>{"None of the files were synced successfuly\n\n0 files uploaded, 0 downloaded\n\n"
                                       "/Presets/a.tvpr: Error occured while deleting file: server error (HTTP 500)"});
    ASSERT_TRUE(m_bucket->HasObject(Key("Presets/a.tvpr")));
    // The next run asks the server afresh: the failed transfer does not stand in its way.
    SResult again = Sync({"Yes"});
    EXPECT_EQ(again.Asked(), std::vector<std::string>{CCloudSync::kAskDeleteRemote});
    EXPECT_FALSE(m_bucket->HasObject(Key("Presets/a.tvpr")));
}

TEST_F(CloudSyncTest, EachRunAsksTheServerAfreshWhateverFailedBefore) {
    Write("Presets/a.tvpr", "a");
    m_bucket->InjectFault(EBucketFault::ServerError, 1, "PUT");
    EXPECT_EQ(Sync().messages,
              std::vector<std::string>{"None of the files were synced successfuly\n\n0 files uploaded, 0 downloaded\n\n"
                                       "/Presets/a.tvpr: Error occured while uploading file: server error (HTTP 500)"});
    // The failed transfer leaves the service's last result at "no connection"; the next
    // activity asks the server itself.
    ASSERT_FALSE(m_service->IsServerAvailable());
    m_bucket->Server().ClearRequests();
    EXPECT_EQ(Mirror().messages, std::vector<std::string>{CCloudSync::kNoChanges});
    EXPECT_EQ(Counted(*m_bucket), (SCountedRequests{1, 0, 1, 0, 0, 0}));
    // A ping that is not answered ends the run before the token or the listing is asked for.
    m_bucket->InjectFault(EBucketFault::ServerError, 1, "POST");
    m_bucket->Server().ClearRequests();
    EXPECT_EQ(Sync().messages, std::vector<std::string>{CCloudSync::kServerError});
    EXPECT_EQ(Counted(*m_bucket), (SCountedRequests{1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(m_bucket->ObjectCount(), 0u);
    m_bucket->Server().ClearRequests();
    EXPECT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    EXPECT_EQ(Counted(*m_bucket), (SCountedRequests{1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(m_bucket->Object(Key("Presets/a.tvpr")), ReadAt(Path("Presets/a.tvpr")));
}

struct SFaultCase {
    const char* name;
    EBucketFault fault;
    const char* method;  // the requests spoiled: empty for all
    int skip;            // requests of that method served first
};

class CloudFaultTest : public CloudSyncTest, public ::testing::WithParamInterface<SFaultCase> {};

TEST_P(CloudFaultTest, NoFaultChangesAFileOnTheDevice) {
    const SFaultCase& c = GetParam();
    m_service->SetNetworkTimeouts(1, 1);
    m_service->SetRequestDeadline(2, 1 << 20);
    m_bucket->SetStallMilliseconds(2500);
    for (const char* name : {"a", "b", "c"}) Write(std::string("Presets/") + name + ".tvpr", name);
    ASSERT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    // Newer in the cloud (a download over a file), new in the cloud, new and deleted on the device.
    PutObject(Key("Presets/a.tvpr"), "cloud a", Now() + 5);
    PutObject(Key("Presets/n.tvpr"), "cloud n", Now() - 5);
    Write("Presets/d.tvpr", "d");
    fs::remove(Path("Presets/b.tvpr"));
    const std::string listing = ReadAt(m_state + "/CloudFilesList.xml");
    const auto before = DeviceFiles();
    m_user.ClearCloudAccessToken();
    m_bucket->InjectFault(c.fault, -1, c.method, false, c.skip);
    SResult result = Sync({"Yes", "No"});
    EXPECT_EQ(DeviceFiles(), before);
    ASSERT_EQ(result.messages.size(), 1u);
    const std::string& message = result.messages[0];
    if (message == CCloudSync::kServerError || message == CCloudSync::kTokenError ||
        message == CCloudSync::kListingError) {
        // The state files did not turn over.
        EXPECT_EQ(ReadAt(m_state + "/CloudFilesList.xml"), listing);
    } else {
        EXPECT_NE(message.substr(0, message.find("\n\n")), kAllSynced);
    }
    // Mended, the next run brings both sides together.
    m_bucket->InjectFault(EBucketFault::None, 0);
    // The next run asks the server afresh: no earlier failure stands in its way.
    Sync({"Yes", "No"});
    EXPECT_EQ(Read("Presets/a.tvpr"), "cloud a");
    EXPECT_EQ(Read("Presets/n.tvpr"), "cloud n");
    EXPECT_EQ(Object(Key("Presets/d.tvpr")), "d");
}

std::vector<SFaultCase> FaultCases() {
    struct SFault {
        const char* name;
        EBucketFault fault;
        bool objects;  // spoils object requests too, not only listings
    };
    const SFault faults[] = {
        {"Unauthorized", EBucketFault::Unauthorized, true},
        {"Forbidden", EBucketFault::Forbidden, true},
        {"NotFound", EBucketFault::NotFound, true},
        {"ServerError", EBucketFault::ServerError, true},
        {"Stall", EBucketFault::Stall, true},
        {"DropConnection", EBucketFault::DropConnection, true},
        {"CutShort", EBucketFault::CutShort, true},
        {"Html", EBucketFault::Html, true},
        {"ErrorDocument", EBucketFault::ErrorDocument, true},
        {"Garbled", EBucketFault::Garbled, false},
        {"WrongPrefix", EBucketFault::WrongPrefix, false},
        {"TruncatedEmpty", EBucketFault::TruncatedEmpty, false},
    };
    std::vector<SFaultCase> cases;
    for (const SFault& f : faults) {
        // Every request (the token or the listing fails), and the object downloads after the listing.
        cases.push_back(SFaultCase{f.name, f.fault, "", 0});
        if (f.objects) cases.push_back(SFaultCase{f.name, f.fault, "GET", 1});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Faults, CloudFaultTest, ::testing::ValuesIn(FaultCases()), [](const auto& info) {
    return std::string(info.param.name) + (info.param.skip ? "OnDownloads" : "OnEverything");
});

TEST_F(CloudSyncTest, TheProgressShowsTheFileAndAPercentage) {
    struct SCase {
        eTransferType type;
        const char* path;
        int done, total;
        const char* name;
        const char* percent;
    };
    const SCase cases[] = {
        {eTransferTypeUpload, "/docs/Presets/Pad.tvpr", 37, 100, "Uploading Pad.tvpr", "37 percent complete"},
        {eTransferTypeDownload, "/docs/Samples/kick.wav", 75, 200, "Downloading kick.wav", "37.5 percent complete"},
        {eTransferTypeDeleteRemote, "/Lead.tvpr", 0, 0, "Deleting Lead.tvpr", "0 percent complete"},
    };
    for (const SCase& c : cases) {
        std::string name, percent;
        CCloudTransfers::transferProgressTexts(c.type, c.path, c.done, c.total, name, percent);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(percent, c.percent);
    }
}

TEST_F(CloudSyncTest, TheBatchWaitsForTheRunThatStillAsks) {
    Write("Presets/a.tvpr", "a");
    Write("Presets/b.tvpr", "b");
    ASSERT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    ASSERT_EQ(Sync().messages, std::vector<std::string>{CCloudSync::kNoChanges});
    ASSERT_EQ(m_service->DeleteRemoteFile((m_bucket->BucketUrl() + "/" + Key("Presets/a.tvpr")).c_str(),
                                          LoopbackBucket::kToken),
              CWebService::kResultSuccess);
    fs::remove(Path("Presets/b.tvpr"));

    ASSERT_TRUE(m_controller->syncUserFilesWithCloud());
    // A second run is refused while the first goes on.
    EXPECT_FALSE(m_controller->syncUserFilesWithCloud());
    auto waitFor = [this](const char* question) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(kPatienceSeconds);
        while (std::chrono::steady_clock::now() < limit) {
            DispatchQueue::main().drain();
            auto alert = UIAlertController::currentAlert();
            if (alert && FirstParagraph(alert->message()) == question) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    };
    ASSERT_TRUE(waitFor(CCloudSync::kAskDeleteLocal));
    ASSERT_TRUE(UIAlertController::answerCurrentAlert("Yes"));
    ASSERT_TRUE(waitFor(CCloudSync::kAskDeleteRemote));
    // The local deletion is done and reported while the run waits for the second answer.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(kPatienceSeconds);
    while (Exists("Presets/a.tvpr") || m_service->GetNumberOfFilesInTransferQueue() > 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), limit);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (int i = 0; i < 20; ++i) {
        m_controller->onTransferTimer();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(m_controller->cloud().transfersQueue().empty());
    EXPECT_TRUE(m_controller->cloud().isCloudSyncActive());
    EXPECT_EQ(FirstParagraph(UIAlertController::currentAlert()->message()), CCloudSync::kAskDeleteRemote);
    EXPECT_FALSE(m_controller->syncUserFilesWithCloud());
    ASSERT_TRUE(UIAlertController::answerCurrentAlert("Yes"));
    SResult rest = Sync();
    EXPECT_FALSE(rest.started);
    EXPECT_EQ(rest.Headlines(), std::vector<std::string>{kAllSynced});
    EXPECT_FALSE(m_bucket->HasObject(Key("Presets/b.tvpr")));
}

TEST_F(CloudSyncTest, AControllerThatGoesWithJobsQueuedOrAQuestionOpenIsDetached) {
    const char* const names[] = {"a", "b", "c", "d"};
    for (const char* name : names) Write(std::string("Presets/") + name + ".tvpr", name);
    {
        // The worker is held ahead of the run's uploads: they are still queued when the
        // controller goes, and their completions find it gone.
        WorkerHold hold(*m_service, Path("none"));
        ASSERT_TRUE(hold.WaitUntilHeld());
        ASSERT_TRUE(m_controller->syncUserFilesWithCloud());
        const int queued = static_cast<int>(std::size(names));
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(kPatienceSeconds);
        while (m_service->GetNumberOfFilesInTransferQueue() < queued) {
            ASSERT_LT(std::chrono::steady_clock::now(), limit);
            DispatchQueue::main().drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        m_controller.reset();
    }
    Settle();
    EXPECT_EQ(m_service->GetNumberOfFilesInTransferQueue(), 0);
    // Queued before the controller went, the uploads went up all the same.
    for (const char* name : names) EXPECT_TRUE(m_bucket->HasObject(Key(std::string("Presets/") + name + ".tvpr")));

    // A run that waits for an answer ends at once, with No, when its controller goes.
    m_controller = MakeController();
    m_controller->cloud().setCloudQuestionTimeout(60.0);
    Write("Presets/e.tvpr", "e");
    ASSERT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    fs::remove(Path("Presets/a.tvpr"));
    ASSERT_TRUE(m_controller->syncUserFilesWithCloud());
    const auto asked = std::chrono::steady_clock::now() + std::chrono::seconds(kPatienceSeconds);
    while (!UIAlertController::currentAlert()) {
        ASSERT_LT(std::chrono::steady_clock::now(), asked);
        DispatchQueue::main().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto gone = std::chrono::steady_clock::now();
    m_controller.reset();
    // Well inside the question's minute, however loaded the machine.
    EXPECT_TRUE(DispatchGlobalQueue::global().waitUntilIdle(30.0));
    EXPECT_LT(std::chrono::steady_clock::now() - gone, std::chrono::seconds(30));
    DispatchQueue::main().drain();
    EXPECT_TRUE(m_bucket->HasObject(Key("Presets/a.tvpr")));
}

TEST_F(CloudSyncTest, AFirstRunLargerThanTheTransferQueueSendsEverythingInOneRun) {
    // Half as many uploads again as the transfer queue holds, while the worker is held up by a
    // job ahead of them until the queue is full.
    const int count = CMessageQueue::kNumberOfSlots * 3 / 2;
    for (int i = 0; i < count; ++i) Write("Presets/Bulk " + std::to_string(i) + ".tvpr", std::to_string(i));
    QueueHold hold(*m_service, Path("none"));
    const SResult first = Sync();
    EXPECT_TRUE(hold.Filled());
    // The full queue made the run wait, not fail: everything went up, and the summary says so.
    EXPECT_EQ(first.messages, std::vector<std::string>{std::string(kAllSynced) + "\n\n" + std::to_string(count) +
                                                       " files uploaded, 0 downloaded"});
    EXPECT_EQ(m_bucket->ObjectCount(), static_cast<size_t>(count));
    EXPECT_EQ(Sync().messages, std::vector<std::string>{CCloudSync::kNoChanges});
}

TEST_F(CloudSyncTest, NoRunStartsWithoutAConnectionOrWithoutAToken) {
    m_controller->setInternetReachable(false);
    EXPECT_FALSE(m_controller->syncUserFilesWithCloud());
    DispatchQueue::main().drain();
    ASSERT_TRUE(UIAlertController::currentAlert());
    EXPECT_EQ(UIAlertController::currentAlert()->message(), "Internet connection not available!");
    ASSERT_TRUE(UIAlertController::answerCurrentAlert("OK"));
    m_controller->setInternetReachable(true);
    // The service fails the token request (the ping before it goes through).
    m_bucket->InjectFault(EBucketFault::ServerError, 1, "POST", false, 1);
    Write("Presets/a.tvpr", "a");
    EXPECT_EQ(Sync().messages, std::vector<std::string>{CCloudSync::kTokenError});
    EXPECT_EQ(TokenRequests(), 1);
    EXPECT_TRUE(ObjectRequests().empty());
    EXPECT_FALSE(fs::exists(m_state + "/CloudFilesList.xml"));
}

TEST_F(CloudSyncTest, TheBrowserListsTheLibraryAsTheTransfersLeftIt) {
    // A real preset's bytes, written by a unit of the controller outside the synchronised folders.
    const auto engine = StartUnit();
    ASSERT_TRUE(engine);
    const std::string made = m_state + "/made.tvpr";
    fs::create_directories(m_state);
    ASSERT_TRUE(m_controller->getSynth()->SavePreset(made.c_str()));
    // Two presets whose names differ only in letter case.
    m_bucket->PutObject(Key("Presets/Cloud.tvpr"), ReadAt(made), Now() - 500);
    m_bucket->PutObject(Key("Presets/cloud.tvpr"), ReadAt(made), Now() - 500);
    fs::remove(made);
    fs::create_directories(Path("Presets"));
    CPresetManager library(m_controller->getEngine());
    library.AddPresetSearchPath(Path("Presets").c_str(), true);
    library.RebuildPresetMetadata();
    testsupport::LibraryServicesOf().presets = &library;
    m_controller->initializePresetBrowser();
    ASSERT_TRUE(m_controller->browser().results().empty());

    m_bucket->Server().ClearRequests();
    EXPECT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    EXPECT_EQ(Counted(*m_bucket), (SCountedRequests{1, 1, 1, 2, 0, 0}));
    for (const char* name : {"Presets/Cloud.tvpr", "Presets/cloud.tvpr"})
        EXPECT_EQ(ReadAt(Path(name)), m_bucket->Object(Key(name))) << name;
    const auto names = [this] {
        std::vector<std::string> shown;
        for (const auto& entry : m_controller->browser().results()) shown.push_back(entry.name());
        std::sort(shown.begin(), shown.end());
        return shown;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"Cloud", "cloud"}));

    // After a restart the library is read from its cache and the folders: each file once, and
    // then a file another program replaced while the app was closed as the file now says.
    ASSERT_TRUE(fs::exists(CPresetManager::GetPresetMetadataPath()));
    std::vector<std::unique_ptr<CPresetManager>> restarts;
    const auto restart = [&] {
        restarts.push_back(std::make_unique<CPresetManager>(m_controller->getEngine()));
        CPresetManager& restarted = *restarts.back();
        restarted.AddPresetSearchPath(Path("Presets").c_str(), true);
        restarted.LoadPresets();
        testsupport::LibraryServicesOf().presets = &restarted;
        m_controller->initializePresetBrowser();
        EXPECT_EQ(restarted.GetLocalPresets().size(), 2u);
        EXPECT_EQ(names(), (std::vector<std::string>{"Cloud", "cloud"}));
        return [&restarted](const char* name) {
            const SPresetMetadata* record = restarted.FindLocalPresetByPath(name);
            return std::string(record != nullptr ? record->m_szAuthor : "(not listed)");
        };
    };
    const std::string upper = Path("Presets/Cloud.tvpr"), lower = Path("Presets/cloud.tvpr");
    const std::string author = restart()(lower.c_str());
    CComplexMidiSynthPreset::STexts texts;
    texts.author = "Someone Else";
    m_controller->getPreset()->SetPresetTexts(texts);
    ASSERT_TRUE(m_controller->getSynth()->SavePreset(made.c_str()));
    ASSERT_NE(fs::file_size(made), fs::file_size(lower));
    fs::rename(made, lower);
    const auto authorOf = restart();
    EXPECT_EQ(authorOf(lower.c_str()), "Someone Else");
    EXPECT_EQ(authorOf(upper.c_str()), author);
}

// A preset deleted on another device goes from this one with the run that deletes it here: after
// the editor's next pass the header and SAVE's menu no longer offer it, and the sound plays on.
TEST_F(CloudSyncTest, APresetTheSyncDeletesHereIsNoLongerOfferedByTheHeaderOrSave) {
    const auto engine = StartUnit();
    ASSERT_TRUE(engine);
    m_controller->view()->setFrame(CGRectMake(0, 0, 1024, 335));
    DispatchQueue::main().drain();
    fs::create_directories(Path("Presets"));
    CPresetManager library(m_controller->getEngine());
    library.AddPresetSearchPath(Path("Presets").c_str(), true);
    testsupport::LibraryServicesOf().presets = &library;
    m_controller->getPreset()->SetName("Pad");
    ASSERT_TRUE(m_controller->getSynth()->SavePreset(Path("Presets/Pad.tvpr").c_str()));
    library.RebuildPresetMetadata();
    m_controller->onAfterPresetLoaded();
    auto* header = dynamic_cast<UIPresetDropdown*>(m_controller->getViewWithName("_presetNameDropdown").get());
    auto* save = dynamic_cast<UIPresetSaveDropdown*>(m_controller->getViewWithName("_saveButton").get());
    ASSERT_TRUE(header != nullptr && save != nullptr);
    const auto saveRows = [save] {
        std::vector<std::string> rows;
        save->populateMenuItems();
        for (const SMenuItem& item : save->getMenu()->menuItems())
            if (item.type == SMenuItem::kItem) rows.push_back(item.text);
        return rows;
    };
    ASSERT_EQ(header->getPresetName(), "Pad");
    ASSERT_EQ(saveRows()[2], "Rename Pad");
    ASSERT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});

    // Another device deleted it and synchronised.
    ASSERT_EQ(m_service->DeleteRemoteFile((m_bucket->BucketUrl() + "/" + Key("Presets/Pad.tvpr")).c_str(),
                                          m_bucket->CurrentToken().c_str()),
              CWebService::kResultSuccess);
    const SResult deleting = Sync({"Yes"});
    EXPECT_EQ(deleting.Asked(), std::vector<std::string>{CCloudSync::kAskDeleteLocal});
    ASSERT_FALSE(Exists("Presets/Pad.tvpr"));
    m_controller->onTimer();
    EXPECT_EQ(header->getPresetName(), "New Preset");
    EXPECT_EQ(header->getCurrentPreset(), nullptr);
    EXPECT_EQ(saveRows(), (std::vector<std::string>{"Save Preset As", "Set as Default Preset"}));
    EXPECT_STREQ(m_controller->getPreset()->GetName(), "Pad");
}

// ---- What a hostile bucket does ----

struct SBodyFault {
    const char* name;
    EBucketFault fault;
    const char* reason;  // what the summary says of the file
};

class CloudBodyFaultTest : public CloudSyncTest, public ::testing::WithParamInterface<SBodyFault> {};

TEST_P(CloudBodyFaultTest, WithComposedTagsNothingButTheObjectReplacesAFile) {
    const SBodyFault& c = GetParam();
    m_bucket->SetComposedETags(true);
    for (const char* name : {"a", "b", "c", "d"}) Write(std::string("Presets/") + name + ".tvpr", name);
    ASSERT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    // Unchanged files are not fetched again though no tag is a digest of them.
    m_bucket->Server().ClearRequests();
    ASSERT_EQ(Sync().messages, std::vector<std::string>{CCloudSync::kNoChanges});
    EXPECT_EQ(Counted(*m_bucket), (SCountedRequests{1, 0, 1, 0, 0, 0}));

    // Changed in the cloud, and two the user has just deleted.
    PutObject(Key("Presets/b.tvpr"), "cloud b", Now() + 5);
    fs::remove(Path("Presets/c.tvpr"));
    fs::remove(Path("Presets/d.tvpr"));
    const auto device = DeviceFiles();
    m_bucket->Server().ClearRequests();
    m_bucket->InjectFault(c.fault, -1, "GET", false, 1);
    SResult spoiled = Sync({"Yes"});
    EXPECT_EQ(spoiled.Asked(), std::vector<std::string>{CCloudSync::kAskDeleteRemote});
    EXPECT_EQ(spoiled.messages,
              std::vector<std::string>{std::string("2 out of 3 files were synced successfuly\n\n0 files uploaded, 0 "
                                                   "downloaded, 2 deleted in the cloud\n\n/Presets/b.tvpr: ") +
                                       c.reason});
    EXPECT_EQ(DeviceFiles(), device);
    EXPECT_EQ(Object(Key("Presets/b.tvpr")), "cloud b");
    EXPECT_FALSE(m_bucket->HasObject(Key("Presets/c.tvpr")));
    EXPECT_FALSE(m_bucket->HasObject(Key("Presets/d.tvpr")));
    EXPECT_EQ(Counted(*m_bucket), (SCountedRequests{1, 0, 1, 1, 0, 2}));

    // Mended, the next run asks the server afresh and the object arrives as it is.
    m_bucket->InjectFault(EBucketFault::None, 0);
    m_bucket->Server().ClearRequests();
    EXPECT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    EXPECT_EQ(ReadAt(Path("Presets/b.tvpr")), m_bucket->Object(Key("Presets/b.tvpr")));
    EXPECT_EQ(Read("Presets/a.tvpr"), "a");
    EXPECT_FALSE(Exists("Presets/c.tvpr"));
    EXPECT_FALSE(Exists("Presets/d.tvpr"));
    EXPECT_EQ(Counted(*m_bucket), (SCountedRequests{1, 0, 1, 1, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, CloudBodyFaultTest,
    ::testing::Values(SBodyFault{"PlainHtml", EBucketFault::PlainHtml, "Could not download remote file"},
                      SBodyFault{"DoctypeHtml", EBucketFault::Html, "Could not download remote file"},
                      SBodyFault{"OtherBytes", EBucketFault::OtherBytes, "the received length is not the object's"},
                      SBodyFault{
                          "CutShort", EBucketFault::CutShort,
                          "Error occured while downloading file: the answer was cut short (curl error code=18)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloudSyncTest, AnObjectItsReaderRefusesIsNotPlaced) {
    m_bucket->SetComposedETags(true);
    Write("Presets/a.tvpr", "a");
    Write("Scales/s.scl", "scale");
    ASSERT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    // The bucket holds bytes under those names that no preset or scale reader takes, of the
    // length its listing gives.
    m_bucket->PutObject(Key("Presets/a.tvpr"), "not a preset at all", Now() + 5);
    m_bucket->PutObject(Key("Scales/s.scl"), "a title\nno count of degrees\n", Now() + 5);
    m_bucket->PutObject(Key("Samples/new.wav"), "<HTML><BODY>moved</BODY></HTML>", Now() - 5);
    const auto device = DeviceFiles();
    m_bucket->Server().ClearRequests();
    const SResult result = Sync();
    ASSERT_EQ(result.messages.size(), 1u);
    const std::string& message = result.messages[0];
    EXPECT_EQ(message.substr(0, message.find('\n')), "None of the files were synced successfuly");
    for (const char* line :
         {"/Presets/a.tvpr: not a readable file of its kind", "/Scales/s.scl: not a readable file of its kind",
          "/Samples/new.wav: Could not download remote file"})
        EXPECT_NE(message.find(line), std::string::npos) << line;
    EXPECT_EQ(DeviceFiles(), device);
    EXPECT_EQ(Counted(*m_bucket), (SCountedRequests{1, 0, 1, 3, 0, 0}));
}

TEST_F(CloudSyncTest, AnObjectWhoseBytesAreNotItsDigestIsNotPlaced) {
    Write("Presets/a.tvpr", "a");
    ASSERT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    PutObject(Key("Presets/a.tvpr"), "cloud a", Now() + 5);
    PutObject(Key("Samples/n.wav"), "cloud n", Now() - 5);
    const auto device = DeviceFiles();
    // The bytes come at the length the listing and the headers give, one of them changed.
    m_bucket->InjectFault(EBucketFault::Corrupted, -1, "GET", false, 1);
    m_bucket->Server().ClearRequests();
    const SResult spoiled = Sync();
    ASSERT_EQ(spoiled.messages.size(), 1u);
    EXPECT_EQ(spoiled.messages[0].substr(0, spoiled.messages[0].find('\n')),
              "None of the files were synced successfuly");
    for (const char* line : {"/Presets/a.tvpr: the received bytes are not the object's",
                             "/Samples/n.wav: the received bytes are not the object's"})
        EXPECT_NE(spoiled.messages[0].find(line), std::string::npos) << line;
    EXPECT_EQ(DeviceFiles(), device);
    EXPECT_EQ(Counted(*m_bucket), (SCountedRequests{1, 0, 1, 2, 0, 0}));
    // Mended, both arrive as they are.
    m_bucket->InjectFault(EBucketFault::None, 0);
    m_bucket->Server().ClearRequests();
    EXPECT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    EXPECT_EQ(Counted(*m_bucket), (SCountedRequests{1, 0, 1, 2, 0, 0}));
    for (const char* name : {"Presets/a.tvpr", "Samples/n.wav"})
        EXPECT_EQ(ReadAt(Path(name)), m_bucket->Object(Key(name))) << name;
}

class CloudTagTest : public CloudSyncTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CloudTagTest, ADeletionOnAnotherDeviceReachesThisOne) {
    m_bucket->SetComposedETags(GetParam());
    Write("Presets/a.tvpr", "a");
    Write("Presets/b.tvpr", "b");
    ASSERT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    // Another device deletes a file this one uploaded in its last run.
    ASSERT_EQ(m_service->DeleteRemoteFile((m_bucket->BucketUrl() + "/" + Key("Presets/a.tvpr")).c_str(),
                                          LoopbackBucket::kToken),
              CWebService::kResultSuccess);
    m_bucket->Server().ClearRequests();
    SResult result = Sync({"Yes"});
    EXPECT_EQ(result.Asked(), std::vector<std::string>{CCloudSync::kAskDeleteLocal});
    EXPECT_EQ(result.Headlines(), std::vector<std::string>{kAllSynced});
    EXPECT_FALSE(Exists("Presets/a.tvpr"));
    EXPECT_FALSE(m_bucket->HasObject(Key("Presets/a.tvpr")));
    EXPECT_EQ(Read("Presets/b.tvpr"), "b");
    EXPECT_EQ(m_bucket->Object(Key("Presets/b.tvpr")), ReadAt(Path("Presets/b.tvpr")));
    EXPECT_EQ(Counted(*m_bucket), (SCountedRequests{1, 0, 1, 0, 0, 0}));
    m_bucket->Server().ClearRequests();
    EXPECT_EQ(Sync().messages, std::vector<std::string>{CCloudSync::kNoChanges});
    EXPECT_EQ(Counted(*m_bucket), (SCountedRequests{1, 0, 1, 0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Tags, CloudTagTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Composed" : "Digests"; });

TEST_F(CloudSyncTest, ARevokedTokenIsDroppedAndANewOneAskedForOnce) {
    Write("Presets/a.tvpr", "a");
    ASSERT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    // Revoked while the cached one is still young: the listing is refused, a new token is
    // asked for once, and the run goes on with it.
    m_bucket->RevokeToken();
    Write("Presets/d.tvpr", "d");
    PutObject(Key("Presets/n.tvpr"), "n", Now() - 5);
    m_bucket->Server().ClearRequests();
    EXPECT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    EXPECT_EQ(Counted(*m_bucket), (SCountedRequests{1, 1, 2, 1, 1, 0}));
    EXPECT_EQ(m_bucket->Object(Key("Presets/d.tvpr")), ReadAt(Path("Presets/d.tvpr")));
    EXPECT_EQ(Read("Presets/n.tvpr"), "n");
    for (const auto& r : m_bucket->Server().Requests()) {
        if (r.Path().compare(0, 8, "/bucket/") == 0) {
            EXPECT_EQ(r.Header("Authorization"), "Bearer " + m_bucket->CurrentToken());
        }
    }

    // A new token that is refused as well: asked for once, then reported.
    m_bucket->RevokeToken(true);
    Write("Presets/e.tvpr", "e");
    const auto device = DeviceFiles();
    const std::string listing = ReadAt(m_state + "/CloudFilesList.xml");
    m_bucket->Server().ClearRequests();
    EXPECT_EQ(Sync().messages,
              std::vector<std::string>{std::string(CCloudSync::kListingError) + "\n\nnot authorised (HTTP 401)"});
    EXPECT_EQ(Counted(*m_bucket), (SCountedRequests{1, 1, 2, 0, 0, 0}));
    EXPECT_EQ(DeviceFiles(), device);
    EXPECT_EQ(ReadAt(m_state + "/CloudFilesList.xml"), listing);

    // The refused new token was not kept either: mended, the next run asks for a token first
    // instead of trying the refused one.
    m_bucket->RevokeToken();
    m_bucket->Server().ClearRequests();
    EXPECT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    EXPECT_EQ(Counted(*m_bucket), (SCountedRequests{1, 1, 1, 0, 1, 0}));
    EXPECT_EQ(m_bucket->Object(Key("Presets/e.tvpr")), ReadAt(Path("Presets/e.tvpr")));
}

TEST_F(CloudSyncTest, TheSessionGoesToNoPlainAddressButALoopbackOne) {
    Write("Presets/a.tvpr", "a");
    PutObject(Key("Presets/n.tvpr"), "n", Now() - 5);
    // Plain http to an address that is no loopback address by its name yet reaches this
    // machine: a request that carried the session or a token would reach the test bucket and
    // be counted, not leave the machine.
    const auto unnamed = [](std::string url) { return url.replace(url.find("127.0.0.1"), 9, "0.0.0.0"); };
    m_service->SetEndpoints(unnamed(m_bucket->ServiceUrl()).c_str(), unnamed(m_bucket->BucketUrl()).c_str());
    const auto device = DeviceFiles();
    EXPECT_EQ(Sync().messages, std::vector<std::string>{CCloudSync::kTokenError});
    EXPECT_EQ(Mirror().messages, std::vector<std::string>{CCloudSync::kTokenError});
    m_service->EndSession();
    // Only the pings went out, and they carry neither.
    EXPECT_EQ(Counted(*m_bucket), (SCountedRequests{2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(m_bucket->Server().Requests().size(), 2u);
    for (const auto& r : m_bucket->Server().Requests())
        EXPECT_EQ(r.body.find(LoopbackBucket::kSessionId), std::string::npos) << r.body;
    EXPECT_EQ(DeviceFiles(), device);
    EXPECT_EQ(m_bucket->ObjectCount(), 1u);
    EXPECT_EQ(Object(Key("Presets/n.tvpr")), "n");

    // The same service at its loopback address gets the session, and the run goes through.
    m_service->SetEndpoints(m_bucket->ServiceUrl().c_str(), m_bucket->BucketUrl().c_str());
    m_bucket->Server().ClearRequests();
    EXPECT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    EXPECT_EQ(Counted(*m_bucket), (SCountedRequests{1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(m_bucket->Object(Key("Presets/a.tvpr")), ReadAt(Path("Presets/a.tvpr")));
    EXPECT_EQ(ReadAt(Path("Presets/n.tvpr")), m_bucket->Object(Key("Presets/n.tvpr")));
}

TEST_F(CloudSyncTest, APackageFromTheBucketIsMeasuredBeforeItIsUnpacked) {
    char folder[512] = {};
    CMidiSynthEngine::GetPath(folder, 511, eSettingDownloadsFolder);
    const std::string downloads = folder;
    fs::create_directories(downloads);
    fs::create_directories(m_state);
    // A bank package (a bank of one whole sound, as the library takes it), and one of a few tens
    // of kilobytes whose entries say they unpack to 40 MB.
    KWChunkDataParser codec;
    codec.AddInt16("VERS", 61);
    fixtures::BankImage image;
    image.presets.push_back({"Deep One", "", fixtures::SerializeChunk(codec, "Deep One")});
    const fixtures::Bytes built = image.Build();
    const std::string bank(built.begin(), built.end());
    const std::string made = m_state + "/made.zip";
    ASSERT_TRUE(testsupport::WriteZip(made, {{"Deep Bass.tvpb", bank}}));
    m_bucket->PutObject("Store/Deep Bass.zip", ReadAt(made));
    ASSERT_TRUE(
        testsupport::WriteZip(made, {{"Bomb.tvpb", "b"}, {"Bomb.tvar", std::string(std::size_t(40) << 20, 'z')}}));
    m_bucket->PutObject("Store/Bomb.zip", ReadAt(made));
    fs::remove(made);
    ASSERT_LT(m_bucket->Object("Store/Bomb.zip").size(), std::size_t(1) << 20);

    const auto install = [&](const std::string& name) {
        const std::string package = downloads + "/" + name + ".zip";
        const std::string address = m_bucket->BucketUrl() + "/Store/" + name + ".zip";
        EXPECT_EQ(m_service->DownloadFile(address.c_str(), package.c_str(), LoopbackBucket::kToken),
                  CWebService::kResultSuccess);
        EXPECT_EQ(ReadAt(package), m_bucket->Object("Store/" + name + ".zip"));
        m_controller->cloud().postFinishedTransfer(eTransferTypePackage, false);
        return RunToEnd(true, {}).messages;
    };
    EXPECT_EQ(install("Bomb"), std::vector<std::string>{"None of the preset banks were downloaded and installed"});
    // Nothing was unpacked: the package stays for another try, and no folder of it is left.
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(downloads)) left.push_back(entry.path().string());
    EXPECT_EQ(left, std::vector<std::string>{downloads + "/Bomb.zip"});
    EXPECT_FALSE(Exists("Presets/Bomb.tvpb"));
    EXPECT_FALSE(Exists("Presets/Bomb.tvar"));

    EXPECT_EQ(install("Deep Bass"),
              std::vector<std::string>{"All of the preset banks were downloaded and installed successfuly"});
    EXPECT_EQ(ReadAt(Path("Presets/Deep Bass.tvpb")), bank);
    EXPECT_FALSE(fs::exists(downloads + "/Deep Bass.zip"));
    EXPECT_EQ(Counted(*m_bucket), (SCountedRequests{0, 0, 0, 2, 0, 0}));
    EXPECT_EQ(m_bucket->ObjectCount(), 2u);
}

TEST_F(CloudSyncTest, ATokenRevokedWhileTheTransfersRunIsRenewedOnceAndTheyGoOn) {
    for (const char* name : {"a", "b", "c"}) Write(std::string("Presets/") + name + ".tvpr", name);
    PutObject(Key("Presets/n.tvpr"), "n", Now() - 5);
    // The first upload finds the token revoked: a new one is asked for once, and every job
    // refused the old one goes once more with the new one.
    m_bucket->InjectFault(EBucketFault::RevokeToken, 1, "PUT");
    EXPECT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    const SCountedRequests counted = Counted(*m_bucket);
    EXPECT_EQ(counted.tokens, 2);
    EXPECT_EQ(counted.listings, 1);
    EXPECT_EQ(counted.gets + counted.puts, 8) << counted << ": each of the 4 jobs is refused once and goes again";
    for (const char* name : {"a", "b", "c"}) {
        const std::string key = Key(std::string("Presets/") + name + ".tvpr");
        EXPECT_EQ(m_bucket->Object(key), ReadAt(Path(std::string("Presets/") + name + ".tvpr")));
    }
    EXPECT_EQ(ReadAt(Path("Presets/n.tvpr")), m_bucket->Object(Key("Presets/n.tvpr")));
    // The new token is kept: the next run asks for none.
    m_bucket->Server().ClearRequests();
    EXPECT_EQ(Sync().messages, std::vector<std::string>{CCloudSync::kNoChanges});
    EXPECT_EQ(Counted(*m_bucket), (SCountedRequests{1, 0, 1, 0, 0, 0}));
}

TEST_F(CloudSyncTest, ATransferRefusedItsTokenDropsItForTheNextRun) {
    Write("Presets/a.tvpr", "a");
    Write("Presets/b.tvpr", "b");
    m_bucket->InjectFault(EBucketFault::Unauthorized, -1, "PUT");
    const SResult first = Sync();
    ASSERT_EQ(first.messages.size(), 1u);
    EXPECT_NE(first.messages[0].find("/Presets/a.tvpr: the cloud refused the access token"), std::string::npos);
    EXPECT_NE(first.messages[0].find("/Presets/b.tvpr: the cloud refused the access token"), std::string::npos);
    EXPECT_EQ(m_bucket->ObjectCount(), 0u);
    m_bucket->InjectFault(EBucketFault::None, 0);
    m_bucket->Server().ClearRequests();
    EXPECT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
    EXPECT_EQ(Counted(*m_bucket), (SCountedRequests{1, 1, 1, 0, 2, 0}));
    EXPECT_EQ(m_bucket->Object(Key("Presets/a.tvpr")), ReadAt(Path("Presets/a.tvpr")));
    EXPECT_EQ(m_bucket->Object(Key("Presets/b.tvpr")), ReadAt(Path("Presets/b.tvpr")));
}

TEST_F(CloudSyncTest, NoOutputLogOrFileHoldsTheTokenOrTheSession) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::vector<std::string> shown;
    const auto keep = [&shown](const SResult& r) {
        shown.insert(shown.end(), r.messages.begin(), r.messages.end());
        shown.insert(shown.end(), r.questions.begin(), r.questions.end());
    };
    Write("Presets/a.tvpr", "a");
    Write("Samples/k.wav", "k");
    PutObject(Key("Presets/n.tvpr"), "n", Now() - 5);
    keep(Sync());
    // Failures of every kind write their texts somewhere: a refused token, error pages, a
    // stalled listing.
    m_bucket->RevokeToken();
    m_bucket->InjectFault(EBucketFault::Unauthorized, 1, "PUT");
    Write("Presets/b.tvpr", "b");
    keep(Sync());
    m_bucket->InjectFault(EBucketFault::PlainHtml, -1, "GET", false, 1);
    PutObject(Key("Presets/m.tvpr"), "m", Now() + 5);
    keep(Sync());
    m_bucket->InjectFault(EBucketFault::ServerError, -1, "", true);
    keep(Sync());
    // A token revoked while the transfers run is renewed on the transfer worker; a mirror of
    // the library keeps its own state files.
    m_bucket->InjectFault(EBucketFault::RevokeToken, 1, "PUT");
    Write("Presets/c.tvpr", "c");
    keep(Sync());
    PutObject("OnlineLibrary/Mirovel/Presets/l.tvpr", "l", Now() - 5);
    keep(Mirror());
    m_bucket->InjectFault(EBucketFault::None, 0);
    char error[1024] = {};
    m_service->GetLastErrorMessage(error, sizeof error - 1);
    shown.push_back(error);
    shown.push_back(m_service->GetTransferFilePath());
    shown.push_back(testing::internal::GetCapturedStdout());
    shown.push_back(testing::internal::GetCapturedStderr());

    const std::vector<std::string> secrets = {LoopbackBucket::kToken, m_bucket->CurrentToken(),
                                              LoopbackBucket::kSessionId};
    for (const std::string& text : shown)
        for (const std::string& secret : secrets) EXPECT_EQ(text.find(secret), std::string::npos) << text;
    // Every file below the platform's roots: documents, state, caches, logs, temporary files.
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(testsupport::PlatformTest::m_root.Path())) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const std::string bytes = ReadAt(entry.path().string());
        for (const std::string& secret : secrets) EXPECT_EQ(bytes.find(secret), std::string::npos) << entry.path();
    }
    EXPECT_GT(files, 4);
    // On the way, the token goes only in the Authorization header and the session only in the
    // body of the token request: never in an address, another header or another body.
    int tokenRequests = 0, authorised = 0;
    for (const auto& r : m_bucket->Server().Requests()) {
        const bool tokenRequest = r.Path() == "/service" && r.body.find("GetGoogleCloudToken") != std::string::npos;
        tokenRequests += tokenRequest ? 1 : 0;
        for (const std::string& secret : secrets) {
            EXPECT_EQ(r.target.find(secret), std::string::npos) << r.target;
            if (!tokenRequest) {
                EXPECT_EQ(r.body.find(secret), std::string::npos) << r.method << " " << r.target;
            }
            for (const auto& [name, value] : r.headers) {
                if (strcasecmp(name.c_str(), "Authorization") == 0 && secret != LoopbackBucket::kSessionId) continue;
                EXPECT_EQ(value.find(secret), std::string::npos) << name;
            }
        }
        authorised += r.Header("Authorization").find(LoopbackBucket::kToken) != std::string::npos ? 1 : 0;
    }
    EXPECT_GE(tokenRequests, 3);
    EXPECT_GT(authorised, 10);
}

// ---- The public online library ----

constexpr const char* kLibrary = "OnlineLibrary/Mirovel";

std::string LibraryKey(const std::string& relative) { return std::string(kLibrary) + "/" + relative; }

class OnlineLibraryTest : public CloudSyncTest {
protected:
    std::string Copy(const std::string& relative) const { return "OnlineLibrary/" + relative; }

    SPresetMetadata Record(const std::string& relative, const char* categories, const char* author) {
        Write(relative, "preset " + relative);
        SPresetMetadata record{};
        std::snprintf(record.m_szPath, sizeof record.m_szPath, "%s", Path(relative).c_str());
        std::snprintf(record.m_szCategories, sizeof record.m_szCategories, "%s", categories);
        std::snprintf(record.m_szAuthor, sizeof record.m_szAuthor, "%s", author);
        return record;
    }

    // The answer to the upload's question, then every queued upload to its end.
    std::vector<std::string> AnswerUpload(const char* answer) {
        std::vector<std::string> asked;
        DispatchQueue::main().drain();
        if (auto alert = UIAlertController::currentAlert()) {
            asked.push_back(alert->message());
            EXPECT_TRUE(UIAlertController::answerCurrentAlert(answer));
        }
        Settle();
        EXPECT_FALSE(m_controller->cloud().isCloudSyncActive());
        return asked;
    }

    // The registered user name that the upload compares the presets' authors with, for one test.
    class UserName {
    public:
        UserName(const std::string& root, const char* name)
            : m_settings("Config", 0, (root + "/config.txt").c_str()), m_saved(CMidiSynthEngine::m_pSettings) {
            m_settings.SetSetting(BaseViewController::kOnlineUserNameSetting, name);
            CMidiSynthEngine::m_pSettings = &m_settings;
        }
        ~UserName() { CMidiSynthEngine::m_pSettings = m_saved; }

    private:
        CSettings m_settings;
        CSettings* m_saved;
    };

    // An upload of the record's preset, answered Yes, to its end: the message it ends with ("" for
    // none), each answered OK, or "refused" where no upload started.
    std::string UploadShown(SPresetMetadata& record) {
        // The browser's result as a run before left it, read again from the library, holds none.
        m_controller->browser().replaceResults({&record});
        if (!m_controller->uploadPresetToOnlineLibrary(false)) return "refused";
        AnswerUpload("Yes");
        const auto alert = UIAlertController::currentAlert();
        const std::string message = alert ? alert->message() : "";
        if (alert) {
            EXPECT_TRUE(UIAlertController::answerCurrentAlert("OK"));
        }
        Settle();
        return message;
    }

    std::vector<std::string> Puts() const {
        std::vector<std::string> puts;
        for (const std::string& request : ObjectRequests())
            if (request.compare(0, 4, "PUT ") == 0) puts.push_back(request.substr(4));
        return puts;
    }
};

TEST_F(OnlineLibraryTest, UploadingAllTakesTheOwnPresetsAndEachSharedWaveformOnce) {
    const UserName ann(m_root, "Ann");
    std::vector<SPresetMetadata> records = {
        Record("Presets/A.tvpr", "Pad%", "Ann"),  Record("Presets/Bank/B#1.tvpr", "Bass%", "Ann"),
        Record("Presets/C.tvpr", "Lead%", "Ann"), Record("Presets/Foreign.tvpr", "Pad%", "Bob"),
        Record("Presets/Blank.tvpr", "", "Ann"),
    };
    Write("Waveforms/Shared.wav", "shared");
    const std::string shared = Path("Waveforms/Shared.wav");
    m_controller->cloud().setPresetUserFilesLookup([shared](const std::string& preset) {
        // Two presets use the same waveform; one names a file outside the documents root.
        if (preset.find("/A.tvpr") != std::string::npos || preset.find("/C.tvpr") != std::string::npos)
            return std::vector<std::string>{shared};
        return std::vector<std::string>{"/etc/passwd"};
    });
    std::vector<SPresetMetadata*> shown;
    for (SPresetMetadata& r : records) shown.push_back(&r);
    m_controller->browser().replaceResults(shown);
    m_controller->setInternetReachable(true);
    m_service->PingServer(5);

    ASSERT_TRUE(m_controller->uploadPresetToOnlineLibrary(false));
    EXPECT_EQ(AnswerUpload("Yes"),
              std::vector<std::string>{"Are you sure you want to upload these presets to the online user library?"});
    std::vector<std::string> puts = Puts();
    std::sort(puts.begin(), puts.end());
    EXPECT_EQ(puts, (std::vector<std::string>{"/bucket/OnlineLibrary/Mirovel/Presets/A.tvpr",
                                              "/bucket/OnlineLibrary/Mirovel/Presets/Bank/B%241.tvpr",
                                              "/bucket/OnlineLibrary/Mirovel/Presets/C.tvpr",
                                              "/bucket/OnlineLibrary/Mirovel/Waveforms/Shared.wav"}));
    EXPECT_EQ(Object(LibraryKey("Presets/A.tvpr")), "preset Presets/A.tvpr");
    EXPECT_EQ(Object(LibraryKey("Waveforms/Shared.wav")), "shared");

    // No: nothing goes up.
    m_bucket->Server().ClearRequests();
    ASSERT_TRUE(m_controller->uploadPresetToOnlineLibrary(false));
    AnswerUpload("No");
    EXPECT_TRUE(Puts().empty());

    // The current preset of another author is refused like any other.
    m_controller->restoreCurrentPreset(&records[3], m_controller->currentPresetIndex(), "");
    EXPECT_FALSE(m_controller->uploadPresetToOnlineLibrary(true));
    DispatchQueue::main().drain();
    ASSERT_NE(UIAlertController::currentAlert(), nullptr);
    EXPECT_EQ(UIAlertController::currentAlert()->message(),
              "No presets were uploaded. Please make sure author name is the same as the registered user name.");
    EXPECT_TRUE(UIAlertController::answerCurrentAlert("OK"));
    Settle();
    EXPECT_TRUE(Puts().empty());
}

// Each cloud run of a device without an account (none named for the user's folder, no session
// held, or one the service knows no account by) says so, and asks the service for no token it
// cannot have; a token the service fails to give is told as that.
TEST_F(OnlineLibraryTest, EveryCloudRunWithoutAnAccountSaysSo) {
    const UserName ann(m_root, "Ann");
    std::vector<SPresetMetadata> records = {Record("Presets/A.tvpr", "Pad%", "Ann")};
    m_controller->cloud().setPresetUserFilesLookup([](const std::string&) { return std::vector<std::string>{}; });
    m_controller->setInternetReachable(true);
    PutObject(LibraryKey("Presets/Pad.tvpr"), "pad", Now() - 500);
    // The message each run ends with ("" for a run that goes on as usual), and the token
    // requests it makes.
    struct SRun {
        std::string message;
        int tokenRequests;
    };
    const auto sync = [&] {
        const SResult result = Sync();
        return SRun{result.messages.empty() ? "" : result.messages[0], TokenRequests()};
    };
    const auto mirror = [&] {
        const SResult result = Mirror();
        const std::string message = result.messages.empty() ? "" : result.messages[0];
        return SRun{FirstParagraph(message) == kAllSynced ? "" : message, TokenRequests()};
    };
    const auto upload = [&] {
        const std::string message = UploadShown(records[0]);
        return SRun{FirstParagraph(message) == kAllSynced ? "" : message, TokenRequests()};
    };
    const std::string none = CCloudSync::kNoAccount, failed = CCloudSync::kTokenError;
    const struct {
        const char* name;
        const char* account;  // the user's folder's name
        const char* session;  // null: none held
        bool tokenFails;
        SRun sync, mirror, upload;
    } cases[] = {
        // The public library needs no folder of the user's.
        {"no account named", "", LoopbackBucket::kSessionId, false, {none, 0}, {"", 1}, {"", 1}},
        {"no session held", "u", nullptr, false, {none, 0}, {none, 0}, {none, 0}},
        {"a session the service knows no account by", "u", "unknown-session", false, {none, 1}, {none, 1}, {none, 1}},
        {"the service fails the token request",
         "u",
         LoopbackBucket::kSessionId,
         true,
         {failed, 1},
         {failed, 1},
         {failed, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_user.SetCloudAccount(c.account);
        if (c.session != nullptr)
            ::setenv(CWebService::kSessionEnvironmentVariable, c.session, 1);
        else
            ::unsetenv(CWebService::kSessionEnvironmentVariable);
        const std::pair<std::function<SRun()>, SRun> runs[] = {{sync, c.sync}, {mirror, c.mirror}, {upload, c.upload}};
        for (const auto& [run, expected] : runs) {
            m_user.ClearCloudAccessToken();
            m_bucket->Server().ClearRequests();
            // The run's ping goes through; the token request after it is failed.
            if (c.tokenFails) m_bucket->InjectFault(EBucketFault::ServerError, 1, "POST", false, 1);
            const SRun ran = run();
            m_bucket->InjectFault(EBucketFault::None, 0);
            EXPECT_EQ(ran.message, expected.message);
            EXPECT_EQ(ran.tokenRequests, expected.tokenRequests);
            // Without an account nothing of the user's folder is listed or sent.
            if (expected.message == none) {
                EXPECT_TRUE(ObjectRequests().empty());
            }
        }
    }
}

// A session file the service may not take (anything but a regular file of this user's alone at
// its name, or one without an identifier) is told by every cloud run by its path and what stands
// there, asks the service for nothing, is left as it is, and is never waited on (a pipe with no
// writer, which a plain read would wait on for good).
TEST_F(OnlineLibraryTest, EveryCloudRunNamesASessionFileItMayNotTakeAndWhatStandsThere) {
    const UserName ann(m_root, "Ann");
    std::vector<SPresetMetadata> records = {Record("Presets/A.tvpr", "Pad%", "Ann")};
    m_controller->cloud().setPresetUserFilesLookup([](const std::string&) { return std::vector<std::string>{}; });
    m_controller->setInternetReachable(true);
    PutObject(LibraryKey("Presets/Pad.tvpr"), "pad", Now() - 500);
    ::unsetenv(CWebService::kSessionEnvironmentVariable);
    const std::string folder = PlatformTest::m_root.File("Library") + "/Mirovel";
    const std::string session = folder + "/SessionId", elsewhere = PlatformTest::m_root.File("session.txt");
    fs::create_directories(folder);
    ASSERT_TRUE(testsupport::WriteTextFile(elsewhere, std::string(LoopbackBucket::kSessionId) + "\n"));
    ASSERT_EQ(::chmod(elsewhere.c_str(), 0600), 0);
    const std::string kept = ReadAt(elsewhere);
    const auto messageOf = [](const SResult& result) { return result.messages.empty() ? "" : result.messages[0]; };
    const auto upload = [&] { return UploadShown(records[0]); };
    const std::pair<const char*, std::function<std::string()>> runs[] = {
        {"the sync", [&] { return messageOf(Sync()); }},
        {"the public download", [&] { return messageOf(Mirror()); }},
        {"the upload", upload},
    };
    std::unique_ptr<HeldPipe> pipe;
    const struct {
        const char* name;
        std::function<bool()> make;
        const char* told;  // after the file's path
    } cases[] = {
        {"a link to a session file", [&] { return ::symlink(elsewhere.c_str(), session.c_str()) == 0; },
         "is a link to a file, which is not followed"},
        {"a link that leads nowhere", [&] { return ::symlink((elsewhere + ".gone").c_str(), session.c_str()) == 0; },
         "is a link that leads nowhere, which is not followed"},
        {"a named pipe", [&] { return ::mkfifo(session.c_str(), 0600) == 0; }, "is a named pipe, not a regular file"},
        {"a folder",
         [&] {
             fs::create_directory(session);
             return testsupport::WriteTextFile(session + "/notes.txt", "the user's");
         },
         "is a folder, not a regular file"},
        {"a socket", [&] { return testsupport::MakeSocketNode(session); }, "is a socket, not a regular file"},
        {"a file others may read",
         [&] { return testsupport::WriteTextFile(session, "s\n") && ::chmod(session.c_str(), 0644) == 0; },
         "may be opened by other users than its owner (its permissions are 0644)"},
        {"a file of no identifier",
         [&] { return testsupport::WriteTextFile(session, "two words\n") && ::chmod(session.c_str(), 0600) == 0; },
         "holds no session identifier (one word of 1 to 63 printable characters on its first line)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(session);
        ASSERT_TRUE(c.make());
        const fs::file_type shape = fs::symlink_status(session).type();
        const std::string told = std::string(CCloudSync::kTokenError) + "\n\nThe session file " + session + " " +
                                 c.told + ": it is left as it is, and no session is read from it";
        for (const auto& [name, run] : runs) {
            SCOPED_TRACE(name);
            m_user.ClearCloudAccessToken();
            m_bucket->Server().ClearRequests();
            EXPECT_EQ(run(), told);
            EXPECT_EQ(TokenRequests(), 0);
            EXPECT_TRUE(ObjectRequests().empty());
            EXPECT_EQ(fs::symlink_status(session).type(), shape);
        }
        EXPECT_EQ(ReadAt(elsewhere), kept);
        if (shape == fs::file_type::directory) {
            EXPECT_EQ(ReadAt(session + "/notes.txt"), "the user's");
        }
    }
    // The session's own file, once it is one, is taken.
    fs::remove_all(session);
    fs::copy_file(elsewhere, session);
    ASSERT_EQ(::chmod(session.c_str(), 0600), 0);
    m_user.ClearCloudAccessToken();
    EXPECT_EQ(FirstParagraph(messageOf(Sync())), kAllSynced);
    EXPECT_EQ(Object(Key("Presets/A.tvpr")), "preset Presets/A.tvpr");
}

TEST_F(OnlineLibraryTest, AnUploadOfMorePresetsThanTheTransferQueueHoldsSendsEveryOne) {
    const UserName ann(m_root, "Ann");
    const int count = CMessageQueue::kNumberOfSlots * 3 / 2;
    std::vector<SPresetMetadata> records;
    records.reserve(count);
    for (int i = 0; i < count; ++i)
        records.push_back(Record("Presets/Bulk " + std::to_string(i) + ".tvpr", "Pad%", "Ann"));
    m_controller->cloud().setPresetUserFilesLookup([](const std::string&) { return std::vector<std::string>{}; });
    std::vector<SPresetMetadata*> shown;
    for (SPresetMetadata& r : records) shown.push_back(&r);
    m_controller->browser().replaceResults(shown);
    m_controller->setInternetReachable(true);
    m_service->PingServer(5);
    // The worker is held up by a job ahead of the uploads until the queue is full: the upload
    // waits for room instead of dropping what the queue cannot take yet.
    QueueHold hold(*m_service, Path("none"));
    ASSERT_TRUE(m_controller->uploadPresetToOnlineLibrary(false));
    AnswerUpload("Yes");
    EXPECT_TRUE(hold.Filled());
    EXPECT_EQ(Puts().size(), static_cast<size_t>(count));
    EXPECT_EQ(Object(LibraryKey("Presets/Bulk " + std::to_string(count - 1) + ".tvpr")),
              "preset Presets/Bulk " + std::to_string(count - 1) + ".tvpr");
}

TEST_F(OnlineLibraryTest, TheMirrorCopiesTheLibraryIntoItsFolderAndKeepsItsOwnState) {
    m_controller->setInternetReachable(true);
    m_service->PingServer(5);
    PutObject(LibraryKey("Presets/Shared Pad.tvpr"), "pad", Now() - 500);
    PutObject(LibraryKey("Waveforms/Wave$1.wav"), "wave", Now() - 500);
    PutObject(Key("Presets/Mine.tvpr"), "mine", Now() - 500);
    SResult first = Mirror();
    ASSERT_TRUE(first.started);
    EXPECT_EQ(first.Headlines(), std::vector<std::string>{kAllSynced});
    EXPECT_EQ(Read(Copy("Presets/Shared Pad.tvpr")), "pad");
    EXPECT_EQ(Read(Copy("Waveforms/Wave#1.wav")), "wave");
    EXPECT_FALSE(Exists("Presets/Mine.tvpr"));
    EXPECT_TRUE(fs::exists(m_state + "/PublicLocalFilesList.xml"));
    EXPECT_TRUE(fs::exists(m_state + "/PublicCloudFilesList.xml"));
    EXPECT_FALSE(fs::exists(m_state + "/LocalFilesList.xml"));
    EXPECT_FALSE(fs::exists(m_state + "/CloudFilesList.xml"));
    for (const auto& r : m_bucket->Server().Requests()) EXPECT_NE(r.method, "PUT");

    m_bucket->Server().ClearRequests();
    EXPECT_EQ(Mirror().messages, std::vector<std::string>{CCloudSync::kNoChanges});
    EXPECT_TRUE(ObjectRequests().empty());
}

// The mirror's own state lists are read and written as the sync's are: a link there (to one of
// the library's copies, or nowhere) and a second name of a copy are never written through but
// taken by the mirror's own list as names, so that the next run finds nothing to do; a pipe is
// never waited on, and each run tells it.
TEST_F(OnlineLibraryTest, WhatStandsAtTheMirrorsStateIsTakenAsANameOrToldAndNeverWrittenThrough) {
    m_controller->setInternetReachable(true);
    m_service->PingServer(5);
    PutObject(LibraryKey("Presets/Shared Pad.tvpr"), "pad", Now() - 500);
    for (const char* file :
         {CCloudSync::kPublicLocalListFile, CCloudSync::kPublicCloudListFile, CCloudSync::kPreviousPublicCloudListFile})
        for (const eOddShape shape : {eOddShape::Link, eOddShape::HardLink, eOddShape::DanglingLink, eOddShape::Pipe}) {
            SCOPED_TRACE(std::string(file) + " " + ShapeName(shape));
            ASSERT_EQ(Mirror().Headlines().size(), 1u);
            const std::string copy = Path(Copy("Presets/Shared Pad.tvpr"));
            const std::string kept = ReadAt(copy);
            const std::string path = m_state + "/" + file;
            const std::string nowhere = copy + ".gone";
            fs::remove(path);
            std::unique_ptr<HeldPipe> pipe;
            ASSERT_TRUE(MakeOddShape(shape, path, copy, nowhere, pipe));
            // A list the mirror reads is told once it could not be; the one before the last is
            // never read.
            const bool read = file != std::string(CCloudSync::kPreviousPublicCloudListFile);
            const std::string told = read ? std::string("The sync state in ") + file + " could not be read"
                                          : std::string(file) + " is a named pipe";
            for (int run = 0; run < 2; ++run) {
                SCOPED_TRACE(run);
                const SResult result = Mirror();
                ASSERT_EQ(result.messages.size(), 1u);
                const bool tells = shape == eOddShape::Pipe || (run == 0 && read);
                EXPECT_EQ(result.messages[0].find(told) != std::string::npos, tells) << result.messages[0];
                if (shape != eOddShape::Pipe && run == 1) {
                    EXPECT_EQ(result.messages, std::vector<std::string>{CCloudSync::kNoChanges});
                }
                EXPECT_EQ(ReadAt(copy), kept);
                EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
                EXPECT_EQ(fs::symlink_status(path).type(),
                          shape == eOddShape::Pipe ? fs::file_type::fifo : fs::file_type::regular);
            }
            // (A listing's second name goes with the turn-over after the one it was read in.)
            EXPECT_EQ(fs::hard_link_count(copy), 1u);
            pipe.reset();
            fs::remove(path);
        }
}

TEST_F(OnlineLibraryTest, TheMirrorNeverTouchesWhatIsNotTheLibrarysToReplace) {
    m_controller->setInternetReachable(true);
    m_service->PingServer(5);
    const int64_t now = Now();
    for (const char* name : {"gone", "edited", "newer", "older", "behind", "mine"})
        PutObject(LibraryKey(std::string("Presets/") + name + ".tvpr"), name, now - 5000);
    ASSERT_EQ(Mirror().Headlines(), std::vector<std::string>{kAllSynced});

    // A key that climbs out of the library's folder, and factory presets.
    PutObject(LibraryKey("../Presets/x.tvpr"), "escape", now - 100);
    PutObject(LibraryKey("Presets/../../x.tvpr"), "escape", now - 100);
    Write(Copy("Presets/Factory Presets/Init.tvpr"), "factory", now - 4000);
    PutObject(LibraryKey("Presets/Factory Presets/Init.tvpr"), "library init", now - 100);
    PutObject(LibraryKey("Presets/Factory Presets/New.tvpr"), "library new", now - 100);
    // A folder of the user's and a link at library objects' names.
    Write(Copy("Presets/Folder.tvpr/notes.txt"), "the user's notes", now - 4000);
    PutObject(LibraryKey("Presets/Folder.tvpr"), "library folder", now - 100);
    ASSERT_EQ(::symlink("older.tvpr", Path(Copy("Presets/Link.tvpr")).c_str()), 0);
    PutObject(LibraryKey("Presets/Link.tvpr"), "library link", now - 100);
    // Removed from the library: the unchanged copy goes, the edited one stays.
    ASSERT_TRUE(m_service->DeleteRemoteFile((m_bucket->BucketUrl() + "/" + LibraryKey("Presets/gone.tvpr")).c_str(),
                                            LoopbackBucket::kToken) == CWebService::kResultSuccess);
    Write(Copy("Presets/edited.tvpr"), "my edit", now - 3000);
    ASSERT_TRUE(m_service->DeleteRemoteFile((m_bucket->BucketUrl() + "/" + LibraryKey("Presets/edited.tvpr")).c_str(),
                                            LoopbackBucket::kToken) == CWebService::kResultSuccess);
    // A copy newer than the library's changed object stays; an older one is replaced.
    Write(Copy("Presets/newer.tvpr"), "my newer", now - 50);
    PutObject(LibraryKey("Presets/newer.tvpr"), "library newer", now - 100);
    SetTime(Copy("Presets/older.tvpr"), now - 4000);
    PutObject(LibraryKey("Presets/older.tvpr"), "library older", now - 100);
    // What changed on one side alone decides, whatever the clocks say: a library object changed
    // on a server a day behind replaces the untouched copy, and a copy the user changed (with an
    // old time, as a restore gives it) stays beside an unchanged library object.
    PutObject(LibraryKey("Presets/behind.tvpr"), "library behind", now - 2 * 86400);
    Write(Copy("Presets/mine.tvpr"), "my restore", now - 6000);

    SResult result = Mirror();
    EXPECT_TRUE(result.questions.empty());
    EXPECT_EQ(result.Headlines(), std::vector<std::string>{kAllSynced});
    EXPECT_FALSE(Exists(Copy("Presets/gone.tvpr")));
    EXPECT_EQ(Read(Copy("Presets/edited.tvpr")), "my edit");
    EXPECT_EQ(Read(Copy("Presets/newer.tvpr")), "my newer");
    EXPECT_EQ(Read(Copy("Presets/older.tvpr")), "library older");
    EXPECT_EQ(Read(Copy("Presets/behind.tvpr")), "library behind");
    EXPECT_EQ(Read(Copy("Presets/mine.tvpr")), "my restore");
    EXPECT_EQ(Read(Copy("Presets/Factory Presets/Init.tvpr")), "factory");
    EXPECT_FALSE(Exists(Copy("Presets/Factory Presets/New.tvpr")));
    EXPECT_EQ(Read(Copy("Presets/Folder.tvpr/notes.txt")), "the user's notes");
    EXPECT_EQ(fs::read_symlink(Path(Copy("Presets/Link.tvpr"))), "older.tvpr");
    EXPECT_FALSE(Exists("Presets/x.tvpr"));
    EXPECT_FALSE(Exists("x.tvpr"));
    EXPECT_FALSE(fs::exists(fs::path(m_root).parent_path() / "x.tvpr"));
}

TEST_F(OnlineLibraryTest, AFailedListingLeavesTheLibraryAsItWasAndOneRunGoesAtATime) {
    m_controller->setInternetReachable(true);
    m_service->PingServer(5);
    PutObject(LibraryKey("Presets/a.tvpr"), "a", Now() - 500);
    ASSERT_EQ(Mirror().Headlines(), std::vector<std::string>{kAllSynced});
    ASSERT_TRUE(m_service->DeleteRemoteFile((m_bucket->BucketUrl() + "/" + LibraryKey("Presets/a.tvpr")).c_str(),
                                            LoopbackBucket::kToken) == CWebService::kResultSuccess);
    const auto device = DeviceFiles();
    const std::string state = ReadAt(m_state + "/PublicCloudFilesList.xml");
    for (EBucketFault fault : {EBucketFault::ServerError, EBucketFault::Garbled, EBucketFault::Html,
                               EBucketFault::WrongPrefix, EBucketFault::TruncatedEmpty}) {
        m_bucket->InjectFault(fault, 1, "GET", true);
        // One after the other: each mirror asks the server afresh. A status the bucket answered
        // with is told below the message.
        const std::string told = fault == EBucketFault::ServerError ? "\n\nserver error (HTTP 500)" : "";
        EXPECT_EQ(Mirror().messages, std::vector<std::string>{CCloudSync::kListingError + told});
        EXPECT_EQ(DeviceFiles(), device);
        EXPECT_EQ(ReadAt(m_state + "/PublicCloudFilesList.xml"), state);
    }

    // A mirror while a synchronisation is under way is refused, and the other way round.
    ASSERT_TRUE(m_controller->syncUserFilesWithCloud());
    EXPECT_FALSE(m_controller->cloud().startOnlineLibraryMirror());
    EXPECT_FALSE(m_controller->uploadPresetToOnlineLibrary(false));
    RunToEnd(true, {});
    ASSERT_TRUE(m_controller->cloud().startOnlineLibraryMirror());
    EXPECT_FALSE(m_controller->syncUserFilesWithCloud());
    RunToEnd(true, {});
    EXPECT_FALSE(Exists(Copy("Presets/a.tvpr")));
}

TEST_F(OnlineLibraryTest, TheLibrarySurvivesARestartAndCopiesThatAreGoneComeAgain) {
    m_controller->setInternetReachable(true);
    PutObject(LibraryKey("Presets/Pad.tvpr"), "pad", Now() - 500);
    PutObject(LibraryKey("Presets/Keys/Rhodes.tvpr"), "rhodes", Now() - 500);
    PutObject(LibraryKey("Samples/Hit.wav"), "hit", Now() - 500);
    ASSERT_EQ(Mirror().Headlines(), std::vector<std::string>{kAllSynced});
    const auto mirrored = DeviceFiles();

    // A start moves nothing out of the library's folder, and brings back what an earlier
    // start moved away into the public documents folder.
    char saved[sizeof CMidiSynthEngine::AllDocumentsFolder];
    std::memcpy(saved, CMidiSynthEngine::AllDocumentsFolder, sizeof saved);
    const std::string publicDocuments = testsupport::PlatformTest::m_root.File("Public");
    std::snprintf(CMidiSynthEngine::AllDocumentsFolder, sizeof CMidiSynthEngine::AllDocumentsFolder, "%s",
                  publicDocuments.c_str());
    CMidiSynthEngine::MoveOnlineLibraryToPublicDocumentsFolder();
    EXPECT_EQ(DeviceFiles(), mirrored);
    fs::create_directories(publicDocuments);
    fs::rename(Path("OnlineLibrary"), publicDocuments + "/OnlineLibrary");
    CMidiSynthEngine::MoveOnlineLibraryToPublicDocumentsFolder();
    std::memcpy(CMidiSynthEngine::AllDocumentsFolder, saved, sizeof saved);
    EXPECT_EQ(DeviceFiles(), mirrored);
    m_bucket->Server().ClearRequests();
    EXPECT_EQ(Mirror().messages, std::vector<std::string>{CCloudSync::kNoChanges});
    EXPECT_EQ(Counted(*m_bucket), (SCountedRequests{1, 0, 1, 0, 0, 0}));

    // Copies gone from the device come again, byte for byte.
    fs::remove(Path(Copy("Presets/Pad.tvpr")));
    fs::remove_all(Path(Copy("Samples")));
    m_bucket->Server().ClearRequests();
    EXPECT_EQ(Mirror().Headlines(), std::vector<std::string>{kAllSynced});
    EXPECT_EQ(Counted(*m_bucket), (SCountedRequests{1, 0, 1, 2, 0, 0}));
    EXPECT_EQ(ReadAt(Path(Copy("Presets/Pad.tvpr"))), m_bucket->Object(LibraryKey("Presets/Pad.tvpr")));
    EXPECT_EQ(ReadAt(Path(Copy("Samples/Hit.wav"))), m_bucket->Object(LibraryKey("Samples/Hit.wav")));
    EXPECT_EQ(DeviceFiles().size(), mirrored.size());
}

// ---- What a first download asks of the disk ----

using testsupport::FlushLog;

TEST_F(CloudSyncTest, AFirstDownloadFlushesEachFileOnceAndEachFolderOnceBeforeTheStateSaysTheFilesAreThere) {
    m_controller->setInternetReachable(true);
    m_service->PingServer(5);
    struct SCase {
        const char* run;
        bool mirror;
        // Where the run's files go below the documents root, and their keys' folder.
        const char* below;
        std::string (*key)(const std::string&);
        const char* state;
    };
    const SCase cases[] = {{"the sync", false, "", [](const std::string& r) { return Key(r); }, "/LocalFilesList.xml"},
                           {"the online library", true, "OnlineLibrary/",
                            [](const std::string& r) { return LibraryKey(r); }, "/PublicLocalFilesList.xml"}};
    // Many files into few folders, all of them new, two inside a new one.
    std::vector<std::string> names;
    for (const char* folder : {"Presets/Pads/", "Presets/Bass/", "Scales/"})
        for (int i = 0; i < 8; ++i) names.push_back(folder + std::to_string(i) + (folder[0] == 'S' ? ".scl" : ".tvpr"));
    for (const SCase& c : cases) {
        for (const std::string& name : names) PutObject(c.key(name), name, Now() - 500);
        std::string root = fs::weakly_canonical(Path(c.below)).string();
        if (root.back() == '/') root.pop_back();
        const std::string state = fs::weakly_canonical(m_state).string();
        // The folders whose entries the run changed: each file's own, and each a new one was made in.
        const std::vector<std::string> folders = {root + "/Presets/Pads", root + "/Presets/Bass", root + "/Scales",
                                                  root + "/Presets", root};
        FlushLog log;
        const SResult result = c.mirror ? Mirror() : Sync();
        ASSERT_EQ(result.Headlines(), std::vector<std::string>{kAllSynced}) << c.run;
        const std::vector<FlushLog::SCall> calls = log.Calls();
        const auto below = [](const std::string& path, const std::string& folder) {
            return path.compare(0, folder.size() + 1, folder + "/") == 0;
        };
        // The bytes of each download are flushed once, wherever they are staged on the way.
        std::vector<ino_t> flushed;
        for (const FlushLog::SCall& call : calls)
            if (call.call == FlushLog::eCall::File &&
                (below(call.path, state + "/Incoming") || (below(call.path, root) && !below(call.path, state))))
                flushed.push_back(call.inode);
        EXPECT_EQ(flushed.size(), names.size()) << c.run;
        for (const std::string& name : names) {
            struct stat info {};
            ASSERT_EQ(::stat(Path(c.below + name).c_str(), &info), 0) << name;
            EXPECT_NE(std::find(flushed.begin(), flushed.end(), info.st_ino), flushed.end())
                << c.run << ": the bytes of " << name;
        }
        // Where the state that lists the files took its place: after every folder's flush.
        size_t stored = calls.size();
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].call == FlushLog::eCall::Rename && calls[i].path == m_state + c.state) stored = i;
        ASSERT_LT(stored, calls.size()) << c.run << ": the state was stored";
        int documentFolders = 0;
        for (const FlushLog::SCall& call : calls)
            documentFolders += call.call == FlushLog::eCall::Folder && call.path != state &&
                               (call.path == root || (below(call.path, root) && !below(call.path, state)));
        EXPECT_EQ(documentFolders, static_cast<int>(folders.size())) << c.run << ": no folder is flushed for a file";
        for (const std::string& folder : folders) {
            size_t at = 0;
            ASSERT_EQ(log.FolderFlushes(folder, &at), 1) << c.run << ": " << folder << " once for its batch";
            EXPECT_GT(at, log.LastRenameInto(folder)) << c.run << ": " << folder << " after the renames into it";
            EXPECT_LT(at, stored) << c.run << ": " << folder << " before the state is stored";
        }
    }
}

// A first download of as many presets as a large library holds, for measuring how long it
// takes with and without the flushes (a run of its own: --gtest_also_run_disabled_tests; another
// number of presets in MIROVEL_DOWNLOAD_PRESETS).
TEST_F(CloudSyncTest, DISABLED_AFirstDownloadOfFiveThousandPresets) {
    const char* asked = std::getenv("MIROVEL_DOWNLOAD_PRESETS");
    const int count = asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : 5000;
    // A bucket that serves every request of so large a run.
    m_runLimitSeconds = 3600;
    m_bucket = std::make_unique<LoopbackBucket>(count + 1000, m_runLimitSeconds);
    ASSERT_TRUE(m_bucket->IsRunning());
    m_service->SetEndpoints(m_bucket->ServiceUrl().c_str(), m_bucket->BucketUrl().c_str());
    for (int i = 0; i < count; ++i)
        PutObject(Key("Presets/Bulk " + std::to_string(i) + ".tvpr"), std::to_string(i), Now() - 500);
    std::vector<FlushLog::SCall> calls;
    {
        FlushLog log;
        ASSERT_EQ(Sync().Headlines(), std::vector<std::string>{kAllSynced});
        calls = log.Calls();
    }
    int files = 0, folders = 0;
    for (const FlushLog::SCall& call : calls) {
        files += call.call == FlushLog::eCall::File;
        folders += call.call == FlushLog::eCall::Folder;
    }
    std::printf("%d presets downloaded: %d flushes of files, %d of folders (%.2f a file)\n", count, files, folders,
                static_cast<double>(files + folders) / count);
    EXPECT_EQ(Read("Presets/Bulk " + std::to_string(count - 1) + ".tvpr"), std::to_string(count - 1));
}

}  // namespace

namespace {

// How long a sync over a large state takes, and how long the app's quit takes during one, for
// measuring (a run of its own: --gtest_also_run_disabled_tests). The sizes in MIROVEL_STATE_FILES
// ("24000,95000" by default); with MIROVEL_STATE_ON_DEVICE=1 every file of the state is on the
// device and in the bucket, as after a sync of a large library, else gone from both. The quit
// comes MIROVEL_QUIT_AFTER seconds (1 by default) into a run over the last size.
TEST_F(CloudSyncTest, DISABLED_ASyncOverALargeStateAndAQuitDuringIt) {
    const char* asked = std::getenv("MIROVEL_STATE_FILES");
    const std::string sizes = asked != nullptr ? asked : "24000,95000";
    const bool onDevice = std::getenv("MIROVEL_STATE_ON_DEVICE") != nullptr;
    const double quitAfter = std::getenv("MIROVEL_QUIT_AFTER") ? std::atof(std::getenv("MIROVEL_QUIT_AFTER")) : 1.0;
    m_runLimitSeconds = 3600;
    int last = 0;
    for (size_t start = 0; start < sizes.size();) {
        const size_t comma = std::min(sizes.find(',', start), sizes.size());
        const int n = std::atoi(sizes.substr(start, comma - start).c_str());
        start = comma + 1;
        if (n <= 0) continue;
        last = n;
        fs::remove_all(m_root);
        m_bucket = std::make_unique<LoopbackBucket>(n + 1000, m_runLimitSeconds);
        ASSERT_TRUE(m_bucket->IsRunning());
        m_service->SetEndpoints(m_bucket->ServiceUrl().c_str(), m_bucket->BucketUrl().c_str());
        if (onDevice) {
            for (int i = 0; i < n; ++i) {
                const std::string name =
                    "Presets/Bank " + std::to_string(i % 97) + "/Pad " + std::to_string(i) + ".tvpr";
                Write(name, std::to_string(i));
                PutObject(Key(name), std::to_string(i), Now() - 500);
            }
            // The first sync finds both sides alike and stores the state of all of them.
            ASSERT_EQ(Sync().messages, std::vector<std::string>{CCloudSync::kNoChanges});
        } else {
            WriteLargeState(m_root, m_state, n);
        }
        const auto begin = std::chrono::steady_clock::now();
        const SResult result = Sync();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        std::printf("%d files in the state%s: the sync took %.2f s (%s)\n", n,
                    onDevice ? ", on the device and in the bucket" : "", seconds,
                    result.messages.empty() ? "" : FirstParagraph(result.messages[0]).c_str());
    }
    if (last == 0) return;
    if (!onDevice) WriteLargeState(m_root, m_state, last);
    ASSERT_TRUE(m_controller->syncUserFilesWithCloud());
    std::this_thread::sleep_for(std::chrono::duration<double>(quitAfter));
    // As the app goes: the questions ended, then a wait for the global queue.
    const auto quit = std::chrono::steady_clock::now();
    m_controller->endCloudQuestions();
    DispatchGlobalQueue::global().waitUntilIdle();
    std::printf("the quit %.1f s into a sync over %d files took %.3f s\n", quitAfter, last,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - quit).count());
    Settle();
}

}  // namespace
