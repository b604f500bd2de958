// The app's web-service calls: the push token, the end of the session, the sent crash reports.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "library/WebServiceFixture.h"

using namespace testsupport;

namespace {

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST_F(WebServiceTest, PushTokenIsAcceptedOnlyOnAnExactSuccessReply) {
    struct Case {
        const char* reply;
        int status;
        int expected;
    } cases[] = {
        {"Success", 200, 2},         {"Success\n", 200, 6}, {"Success now", 200, 6},
        {"Error:bad token", 200, 6}, {"", 200, 6},          {"Success", 500, 6},
    };
    for (const Case& c : cases) {
        m_handler = [&](const SLoopbackRequest&) { return SLoopbackResponse::Text(c.reply, c.status); };
        EXPECT_EQ(m_service->RegisterPushNotificationToken("0AFF"), c.expected) << c.reply;
        EXPECT_EQ(m_service->GetResultCode(), c.expected) << c.reply;
        if (c.expected == 6) {
            EXPECT_EQ(LastError(), "Can not connect to Tarvex web service") << c.reply;
        }
    }
    auto requests = m_server->Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body,
              "action=RegisterPushNotificationToken&appBundle=com.tarvex.mirovel&appVersion=1.5.4"
              "&deviceToken=0AFF&userGroups=Production");
}

TEST_F(WebServiceTest, PushTokenIsEncodedAndAMissingPeerFails) {
    m_handler = [](const SLoopbackRequest&) { return SLoopbackResponse::Text("Success"); };
    EXPECT_EQ(m_service->RegisterPushNotificationToken("a b&c"), 2);
    auto requests = m_server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].body.find("&deviceToken=a%20b%26c&"), std::string::npos) << requests[0].body;

    m_service->SetEndpoints("http://127.0.0.1:1/service", "");
    EXPECT_EQ(m_service->RegisterPushNotificationToken("0AFF"), 6);
    EXPECT_EQ(LastError(), "Can not connect to Tarvex web service");
}

TEST_F(WebServiceTest, EndSessionPostsTheSessionOnceAndOnlyAfterAReply) {
    ::setenv(CWebService::kSessionEnvironmentVariable, "ab+c", 1);
    // Status 5: no request has been made yet.
    EXPECT_EQ(m_service->EndSession(), 5);
    EXPECT_TRUE(m_server->Requests().empty());

    m_handler = [](const SLoopbackRequest&) { return SLoopbackResponse::Text("token"); };
    char token[64];
    ASSERT_EQ(m_service->GetGoogleCloudAccessToken(token, sizeof token), 2);
    EXPECT_EQ(m_service->EndSession(), 3);
    EXPECT_EQ(m_service->EndSession(), 3);
    auto requests = m_server->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].target, "/service");
    EXPECT_EQ(requests[1].body, "action=EndSession&sessionId=ab%2Bc");
}

TEST_F(WebServiceTest, EndSessionSendsNothingWithoutConnectionOrToAPlainRemoteAddress) {
    ::setenv(CWebService::kSessionEnvironmentVariable, "secret", 1);
    m_handler = [](const SLoopbackRequest&) { return SLoopbackResponse::Text("token"); };
    char token[64];
    ASSERT_EQ(m_service->GetGoogleCloudAccessToken(token, sizeof token), 2);
    const size_t before = m_server->Requests().size();

    // Plain http to a host that is not this machine: the session id would travel readable.
    m_service->SetEndpoints("http://192.0.2.1/service", "");
    EXPECT_EQ(m_service->EndSession(), 2);

    // A failed end leaves the status, and a later try still sends.
    m_service->SetEndpoints("http://127.0.0.1:1/service", "");
    EXPECT_EQ(m_service->EndSession(), 2);
    EXPECT_EQ(LastError(), "");

    // Status 0: the last request found no connection.
    m_service->SetEndpoints("http://127.0.0.1:1/service", "");
    m_service->PingServer(2);
    ASSERT_EQ(m_service->GetResultCode(), 0);
    m_service->SetEndpoints(m_server->Url("/service").c_str(), "");
    EXPECT_EQ(m_service->EndSession(), 0);
    EXPECT_EQ(m_server->Requests().size(), before);
}

TEST_F(WebServiceTest, DestructionEndsTheSessionAndWritesTheCrashReportList) {
    ::setenv(CWebService::kSessionEnvironmentVariable, "s1", 1);
    m_handler = [](const SLoopbackRequest&) { return SLoopbackResponse::Text("token"); };
    char token[64];
    ASSERT_EQ(m_service->GetGoogleCloudAccessToken(token, sizeof token), 2);
    m_service.reset();
    auto requests = m_server->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].body, "action=EndSession&sessionId=s1");
    EXPECT_EQ(ReadWhole(AppGroup("SentCrashLogs.txt")), "");
}

TEST_F(WebServiceTest, SentCrashLogsAreWrittenBackLineByLine) {
    const std::string path = AppGroup("SentCrashLogs.txt");
    { std::ofstream(path) << ""; }
    m_service = std::make_unique<CWebService>(nullptr);
    m_service->SaveSentCrashLogs();
    EXPECT_EQ(ReadWhole(path), "");

    { std::ofstream(path) << "crash-1.log\ncrash-2.log\n"; }
    m_service = std::make_unique<CWebService>(nullptr);
    { std::ofstream(path) << "replaced"; }
    m_service->SaveSentCrashLogs();
    EXPECT_EQ(ReadWhole(path), "crash-1.log\ncrash-2.log\n");
}

TEST_F(WebServiceTest, ALinkOrAHardLinkAtTheSentCrashLogsNameIsReplacedAndTheFileItNamesKept) {
    // The list is the program's own, written at its own name: a link there is replaced as a name,
    // never written through, and a hard link's other name keeps what it held.
    for (const bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "a hard link" : "a link");
        const std::string path = AppGroup("SentCrashLogs.txt");
        const std::string users = AppGroup("users-notes.txt");
        { std::ofstream(users) << "the user's own\n"; }
        { std::ofstream(path) << "crash-1.log\n"; }
        m_service = std::make_unique<CWebService>(nullptr);
        ::unlink(path.c_str());
        ASSERT_EQ(hard ? ::link(users.c_str(), path.c_str()) : ::symlink(users.c_str(), path.c_str()), 0);
        m_service->SaveSentCrashLogs();
        EXPECT_EQ(ReadWhole(users), "the user's own\n");
        struct stat info {};
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode) && info.st_nlink == 1);
        EXPECT_EQ(ReadWhole(path), "crash-1.log\n");
    }
}
