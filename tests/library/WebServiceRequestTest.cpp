// The web service's short requests: request texts, ping, catalogue download, access token, bucket listing.
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "library/WebServiceFixture.h"

using testsupport::SLoopbackRequest;
using testsupport::SLoopbackResponse;
using testsupport::WebServiceTest;

namespace {

// A 200 reply of 200 MB, with or without its length announced.
SLoopbackResponse Huge(bool announced) {
    SLoopbackResponse reply = SLoopbackResponse::Text("<Catalogue version=\"4\">");
    reply.fillerBytes = 200u << 20;
    reply.omitLength = !announced;
    return reply;
}

std::atomic<int> g_catalogueLoads{0};
void CountCatalogueLoad() { ++g_catalogueLoads; }

}  // namespace

TEST(WebServiceRequestText, GetEncodesValuesAndFormLeavesThemAsTheyAre) {
    const char* pairs[] = {"fileName", "My File.xml", "q", "a?b", nullptr};
    char out[256];
    CWebService::GenerateRequestString(out, "http://h/s", "Ping", pairs, 255);
    EXPECT_STREQ(out, "http://h/s?action=Ping&fileName=My%20File.xml&q=a%3Fb");
    CWebService::GenerateFormString(out, "Ping", pairs, 255);
    EXPECT_STREQ(out, "action=Ping&fileName=My File.xml&q=a?b");

    // The limit counts characters; the text is cut, never overrun.
    char small[11];
    std::memset(small, 'x', sizeof small);
    CWebService::GenerateFormString(small, "Ping", pairs, 10);
    EXPECT_STREQ(small, "action=Pin");
}

TEST_F(WebServiceTest, PingSendsItsFormAndReadsTheReply) {
    EXPECT_TRUE(m_service->IsServerAvailable());  // nothing requested yet

    struct Case {
        SLoopbackResponse reply;
        int result;
        bool available;
    } cases[] = {
        {SLoopbackResponse::Text("Success"), 2, true},
        {SLoopbackResponse::Text("Success\n"), 6, false},
        {SLoopbackResponse::Text("Succ"), 6, false},
        {SLoopbackResponse::Text(""), 6, false},
        {SLoopbackResponse::Text("Success", 500), 0, false},
        {SLoopbackResponse::Text("Error"), 0, false},
        // Answered again after a failure, the service is available again.
        {SLoopbackResponse::Text("Success"), 2, true},
    };
    for (const Case& c : cases) {
        m_server->ClearRequests();
        m_handler = [&](const SLoopbackRequest&) { return c.reply; };
        EXPECT_EQ(m_service->PingServer(3), c.result) << c.reply.body;
        EXPECT_EQ(m_service->IsServerAvailable(), c.available) << c.reply.body;
        auto requests = m_server->Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].target, "/service");
        EXPECT_EQ(requests[0].body, "action=Ping&productCode=TV1&versionNumber=1.5.4");
        EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
        if (c.result == 0) {
            EXPECT_EQ(LastError(), "Internet connection not available");
        }
    }
}

TEST_F(WebServiceTest, PingWithoutPeerReportsNoConnection) {
    const std::string address = m_server->Url("/service");
    m_server->Stop();
    m_server.reset();
    m_service->SetEndpoints(address.c_str(), "");
    EXPECT_EQ(m_service->PingServer(3), 0);
    EXPECT_FALSE(m_service->IsServerAvailable());
    EXPECT_EQ(LastError(), "Internet connection not available");
}

TEST_F(WebServiceTest, BufferedRequestErrorTextStartsAtTheSeventhCharacter) {
    const char* pairs[] = {"k", "v", nullptr};
    struct Case {
        const char* body;
        int result;
        const char* error;
    } cases[] = {
        {"Error:unknown product", 4, "unknown product"},
        {"ErrorXmessage", 4, "message"},
        {"Error!", 4, ""},
        {"Error", 4, ""},
        {"Err", 2, ""},
    };
    for (const Case& c : cases) {
        m_handler = [&](const SLoopbackRequest&) { return SLoopbackResponse::Text(c.body); };
        char reply[64] = "stale";
        EXPECT_EQ(m_service->ProcessCurlSession("Test", pairs, false, reply, 63, 5), 0) << c.body;
        EXPECT_EQ(m_service->GetResultCode(), c.result) << c.body;
        EXPECT_EQ(LastError(), c.error) << c.body;
        EXPECT_STREQ(reply, c.result == 2 ? c.body : "") << c.body;
    }
    // A GET request carries the action and pairs in its query.
    auto requests = m_server->Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().method, "GET");
    EXPECT_EQ(requests.back().target, "/service?action=Test&k=v");
}

TEST_F(WebServiceTest, BufferedReplyIsCutToTheCallersLimitAndLargeRepliesGrowTheBuffer) {
    const std::string big(40000, 'a');
    m_handler = [&](const SLoopbackRequest&) { return SLoopbackResponse::Text(big); };
    char reply[101];
    EXPECT_EQ(m_service->ProcessCurlSession("Test", nullptr, true, reply, 100, 5), 0);
    EXPECT_EQ(m_service->GetResultCode(), 2);
    EXPECT_EQ(std::string(reply), big.substr(0, 100));
}

TEST_F(WebServiceTest, BufferedReplyAboveTheCapFails) {
    const std::string huge(CWebService::kMaxReplyBytes + 10, 'a');
    m_handler = [&](const SLoopbackRequest&) { return SLoopbackResponse::Text(huge); };
    char reply[16];
    EXPECT_NE(m_service->ProcessCurlSession("Test", nullptr, true, reply, 15, 10), 0);
    EXPECT_EQ(m_service->GetResultCode(), 0);
    EXPECT_STREQ(reply, "");
}

class CatalogueDownloadTest : public WebServiceTest {
protected:
    void SetUp() override {
        WebServiceTest::SetUp();
        g_catalogueLoads = 0;
        CWebService::SetProductMetadataLoader(&CountCatalogueLoad);
        m_catalogue = m_root.File("Caches") + "/TarvexProducts.xml";
        ASSERT_TRUE(testsupport::WriteTextFile(m_catalogue, "old catalogue"));
    }
    void TearDown() override {
        CWebService::SetProductMetadataLoader(nullptr);
        WebServiceTest::TearDown();
    }
    std::string m_catalogue;
};

TEST_F(CatalogueDownloadTest, NewCatalogueReplacesTheCachedOneAndIsReloaded) {
    m_handler = [](const SLoopbackRequest&) { return SLoopbackResponse::Text("<Products version=\"4\"/>"); };
    EXPECT_EQ(m_service->GetLatestProductsMetadata(), 2);
    EXPECT_EQ(testsupport::ReadTextFile(m_catalogue), "<Products version=\"4\"/>");
    EXPECT_EQ(testsupport::TemporaryFilesOf(m_catalogue), std::vector<std::string>{});
    EXPECT_EQ(g_catalogueLoads.load(), 1);
    auto requests = m_server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body,
              "action=DownloadResourceFile&fileName=TarvexProducts.xml&productCode=TV1&versionNumber=1.5.4"
              "&distributor=Dravo&platform=iOS");
}

TEST_F(CatalogueDownloadTest, FailedRepliesLeaveTheCachedCatalogue) {
    struct Case {
        SLoopbackResponse reply;
        int result;
        const char* error;
    } cases[] = {
        {SLoopbackResponse::Text("<!DOCTYPE html><html>maintenance</html>"), 4, "Could not download remote file"},
        {SLoopbackResponse::Text("Error:unknown distributor"), 4, "unknown distributor"},
        {SLoopbackResponse::Text("<Products/>", 404), 0, "Error occured while connecting to web service!"},
        {SLoopbackResponse::Text("<Products/>", 500), 0, "Error occured while connecting to web service!"},
        {SLoopbackResponse::Text("<Products/>", 401), 0, "Error occured while connecting to web service!"},
        // Over the catalogue's cap, announced or not.
        {Huge(true), 0, "Error occured while connecting to web service!"},
        {Huge(false), 0, "Error occured while connecting to web service!"},
        // Replies that are no catalogue.
        {SLoopbackResponse::Text("\x89PNG\r\n\x1a\n garbage"), 4, "The web service's reply is damaged"},
        {SLoopbackResponse::Text("<Catalogue version=\"4\"><Products>"), 4, "The web service's reply is damaged"},
        {SLoopbackResponse::Text("<html><body>hello</body></html>"), 4, "Could not download remote file"},
        {SLoopbackResponse::Text("<Catalogue version=\"5\"/>"), 4, "The web service's reply is damaged"},
    };
    for (const Case& c : cases) {
        m_handler = [&](const SLoopbackRequest&) { return c.reply; };
        EXPECT_EQ(m_service->GetLatestProductsMetadata(), c.result) << c.reply.body;
        EXPECT_EQ(LastError(), c.error);
        EXPECT_EQ(testsupport::ReadTextFile(m_catalogue), "old catalogue");
        EXPECT_EQ(testsupport::TemporaryFilesOf(m_catalogue), std::vector<std::string>{});
    }
    EXPECT_EQ(g_catalogueLoads.load(), 0);
}

TEST_F(WebServiceTest, AccessTokenIsFetchedWithTheEscapedSessionIdentifier) {
    ::setenv(CWebService::kSessionEnvironmentVariable, "ab+c/d=", 1);
    m_handler = [](const SLoopbackRequest&) { return SLoopbackResponse::Text("ya29.token-value"); };
    char token[256];
    EXPECT_EQ(m_service->GetGoogleCloudAccessToken(token, sizeof token), 2);
    EXPECT_STREQ(token, "ya29.token-value");
    auto requests = m_server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    // In the body, never in the address that logs keep.
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/service");
    EXPECT_EQ(requests[0].body, "action=GetGoogleCloudToken&sessionId=ab%2Bc%2Fd%3D");
}

TEST_F(WebServiceTest, AccessTokenFailuresNeverYieldAToken) {
    ::setenv(CWebService::kSessionEnvironmentVariable, "session-secret", 1);
    struct Case {
        SLoopbackResponse reply;
        int capacity;
        const char* error;
    } cases[] = {
        {SLoopbackResponse::Text("Error:session expired"), 256, "session expired"},
        {SLoopbackResponse::Text("Error"), 256, ""},
        {SLoopbackResponse::Text("token", 401), 256, ""},
        {SLoopbackResponse::Text("token", 500), 256, ""},
        {SLoopbackResponse::Text(""), 256, ""},
        {SLoopbackResponse::Text("two words"), 256, ""},
        {SLoopbackResponse::Text("line\r\nX-Injected: 1"), 256, ""},
        {SLoopbackResponse::Text("0123456789"), 10, ""},  // does not fit with its end mark
    };
    for (const Case& c : cases) {
        m_handler = [&](const SLoopbackRequest&) { return c.reply; };
        char token[256];
        std::memset(token, 'x', sizeof token);
        EXPECT_EQ(m_service->GetGoogleCloudAccessToken(token, c.capacity), 4) << c.reply.body;
        EXPECT_STREQ(token, "") << c.reply.body;
        EXPECT_EQ(LastError(), c.error) << c.reply.body;
        EXPECT_EQ(LastError().find("session-secret"), std::string::npos);
    }
    // A token that just fits is taken.
    m_handler = [](const SLoopbackRequest&) { return SLoopbackResponse::Text("012345678"); };
    char token[10];
    EXPECT_EQ(m_service->GetGoogleCloudAccessToken(token, sizeof token), 2);
    EXPECT_STREQ(token, "012345678");
}

// No session named on the device asks nothing of the service; one the service knows no account
// by is its answer. Both are no account, not a failed token request.
TEST_F(WebServiceTest, NoSessionOrOneTheServiceDoesNotKnowIsNoAccount) {
    char token[64] = "x";
    EXPECT_EQ(m_service->GetGoogleCloudAccessToken(token, sizeof token), CWebService::kResultNoAccount);
    EXPECT_STREQ(token, "");
    EXPECT_EQ(m_server->RequestCount(), 0u);

    ::setenv(CWebService::kSessionEnvironmentVariable, "no-one's", 1);
    m_handler = [](const SLoopbackRequest&) { return SLoopbackResponse::Text("Error:unknown session"); };
    std::memset(token, 'x', sizeof token - 1);
    EXPECT_EQ(m_service->GetGoogleCloudAccessToken(token, sizeof token), CWebService::kResultNoAccount);
    EXPECT_STREQ(token, "");
    EXPECT_EQ(m_server->RequestCount(), 1u);
}

TEST_F(WebServiceTest, SessionFileIsUsedOnlyWhenNobodyElseCanReadIt) {
    const std::string file = m_root.File("Library") + "/Mirovel/SessionId";
    ASSERT_TRUE(testsupport::WriteTextFile(file, "file-session\n"));
    m_handler = [](const SLoopbackRequest&) { return SLoopbackResponse::Text("tok"); };
    char token[64];

    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    std::string why;
    EXPECT_EQ(m_service->GetGoogleCloudAccessToken(token, sizeof token, &why), 4);
    EXPECT_EQ(m_server->RequestCount(), 0u);
    // Told by its name and why, by the token request and by a listing that finds it so.
    const std::string told = "The session file " + file +
                             " may be opened by other users than its owner (its permissions are 0644): it is left "
                             "as it is, and no session is read from it";
    EXPECT_EQ(why, told);
    EXPECT_NE(m_service->GetGoogleCloudBucketList("t", "p", AppGroup("CloudSync/CloudFilesList.xml").c_str()), 2);
    EXPECT_EQ(m_service->GetLastFailureCause(), told);
    EXPECT_EQ(m_server->RequestCount(), 0u);

    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    EXPECT_EQ(m_service->GetGoogleCloudAccessToken(token, sizeof token), 2);
    auto requests = m_server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, "action=GetGoogleCloudToken&sessionId=file-session");
}

TEST_F(WebServiceTest, BucketListingIsStoredOnlyWhenComplete) {
    ::setenv(CWebService::kSessionEnvironmentVariable, "s", 1);
    const std::string listing = AppGroup("CloudSync/CloudFilesList.xml");
    ASSERT_TRUE(testsupport::WriteTextFile(listing, "previous"));
    const std::string xml =
        "<?xml version=\"1.0\"?><ListBucketResult><Prefix>Users/u1/Mirovel</Prefix><Contents><Key>k</Key></Contents>"
        "</ListBucketResult>";
    m_handler = [&](const SLoopbackRequest&) { return SLoopbackResponse::Text(xml); };
    EXPECT_EQ(m_service->GetGoogleCloudBucketList("tok123", "Users/u1/Mirovel", listing.c_str()), 2);
    EXPECT_EQ(testsupport::ReadTextFile(listing), xml);
    EXPECT_EQ(testsupport::TemporaryFilesOf(listing), std::vector<std::string>{});
    auto requests = m_server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/bucket?prefix=Users/u1/Mirovel");
    EXPECT_EQ(requests[0].Header("Authorization"), "Bearer tok123");

    struct Case {
        SLoopbackResponse reply;
        int result;
        const char* error;
    } failures[] = {
        {SLoopbackResponse::Text("<Error>AccessDenied</Error>", 403), 0,
         "Error occured while getting file list from cloud!"},
        {SLoopbackResponse::Text("<!DOCTYPE html><p>login</p>"), 4, "Could not download remote file"},
        {SLoopbackResponse::Text("Error:quota"), 4, "quota"},
        {Huge(true), 0, "Error occured while getting file list from cloud!"},
        {Huge(false), 0, "Error occured while getting file list from cloud!"},
        {SLoopbackResponse::Text("{\"kind\": \"storage#objects\"}"), 4, "The web service's reply is damaged"},
        {SLoopbackResponse::Text("<Catalogue version=\"4\"/>"), 4, "The web service's reply is damaged"},
    };
    for (const Case& c : failures) {
        m_handler = [&](const SLoopbackRequest&) { return c.reply; };
        EXPECT_EQ(m_service->GetGoogleCloudBucketList("tok123", "p", listing.c_str()), c.result);
        EXPECT_EQ(LastError(), c.error);
        EXPECT_EQ(testsupport::ReadTextFile(listing), xml);
        EXPECT_EQ(testsupport::TemporaryFilesOf(listing), std::vector<std::string>{});
        EXPECT_EQ(LastError().find("tok123"), std::string::npos);
    }
}

TEST_F(WebServiceTest, BucketListingPagesMustMoveOnAndFitTheCapTogether) {
    ::setenv(CWebService::kSessionEnvironmentVariable, "s", 1);
    const std::string listing = AppGroup("CloudSync/CloudFilesList.xml");
    ASSERT_TRUE(testsupport::WriteTextFile(listing, "previous"));
    auto page = [](const std::string& next, const std::string& padding) {
        return "<ListBucketResult><Prefix>p</Prefix><Name>" + padding + "</Name>" +
               (next.empty() ? std::string() : "<IsTruncated>true</IsTruncated><NextMarker>" + next + "</NextMarker>") +
               "<Contents><Key>p/k</Key></Contents></ListBucketResult>";
    };
    // Every page sends the client on to the same marker: the second one sends it back.
    m_handler = [&](const SLoopbackRequest&) { return SLoopbackResponse::Text(page("m", "")); };
    EXPECT_NE(m_service->GetGoogleCloudBucketList("tok123", "p", listing.c_str()), 2);
    EXPECT_EQ(m_server->RequestCount(), 2u);
    EXPECT_EQ(LastError(), "The web service's reply is damaged");
    EXPECT_EQ(testsupport::ReadTextFile(listing), "previous");

    // Two pages, each within the cap of a reply, that together pass it.
    const std::string padding(static_cast<size_t>(CWebService::kMaxListingBytes / 2) + 1024, 'x');
    m_handler = [&](const SLoopbackRequest& r) {
        return SLoopbackResponse::Text(page(r.Query().find("marker=") == std::string::npos ? "a" : "", padding));
    };
    EXPECT_NE(m_service->GetGoogleCloudBucketList("tok123", "p", listing.c_str()), 2);
    EXPECT_EQ(LastError(), "Error occured while getting file list from cloud!");
    EXPECT_EQ(testsupport::ReadTextFile(listing), "previous");
    // Each of them alone lists whole.
    m_handler = [&](const SLoopbackRequest&) { return SLoopbackResponse::Text(page("", padding)); };
    EXPECT_EQ(m_service->GetGoogleCloudBucketList("tok123", "p", listing.c_str()), 2);
}

TEST_F(WebServiceTest, BucketListingNeedsASession) {
    EXPECT_EQ(m_service->GetGoogleCloudBucketList("t", "p", AppGroup("list.xml").c_str()), 4);
    EXPECT_EQ(m_server->RequestCount(), 0u);
}
