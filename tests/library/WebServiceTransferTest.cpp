// The web service's transfers: downloads, uploads, deletes and the queued jobs of its worker.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "library/CCurlLibrary.h"
#include "library/CCurlRequest.h"
#include "library/WebServiceFixture.h"

using testsupport::PathExists;
using testsupport::ReadTextFile;
using testsupport::SLoopbackRequest;
using testsupport::SLoopbackResponse;
using testsupport::WebServiceTest;
using testsupport::WriteTextFile;

namespace {

// The messages are compared as whole strings, so this text and the service's must stay the same
// letter for letter, the blank after the colon included. The cause, such as "not found (HTTP
// 404)", is appended to it.
const char kDownloadError[] = "Error occured while downloading file: ";

// A download of the service, to its destination, and the bytes it takes there.
struct SDownload {
    // Shown in the trace of a failing round, where the loops join it to the name of the obstacle
    // they set up.
    const char* name;
    // The path the tests read back after run. For the catalogue it is the place where the service
    // is expected to write, since that call takes no path.
    std::string destination;
    // Used twice: the test's handler serves it as the body, and the destination must then hold the
    // same bytes.
    std::string answer;
    // True when the service's call returned 2, the result of a transfer that succeeded.
    std::function<bool()> run;
};

// Every kind of download the service makes of an object at address: with a token and without
// (to the first two destinations), an object fetched (to the third), a listing and the catalogue
// (to its cache at catalogue).
std::vector<SDownload> EveryDownload(CWebService& service, const std::string& address,
                                     const std::array<std::string, 3>& objects, const std::string& listing,
                                     const std::string& catalogue) {
    // The lambdas keep the address and paths as copies, so they may run long after the arguments
    // are gone. The service is held by reference and has to outlive the returned vector. The
    // listing and the catalogue ignore the address; they use the service's own endpoints and, for
    // the listing, the prefix "Users/u".
    return {
        {"a download with a token", objects[0], "preset bytes",
         [&service, address, to = objects[0]] { return service.DownloadFile(address.c_str(), to.c_str(), "t") == 2; }},
        {"a download without", objects[1], "preset bytes",
         [&service, address, to = objects[1]] {
             return service.DownloadFile(address.c_str(), to.c_str(), nullptr) == 2;
         }},
        {"an object fetched", objects[2], "preset bytes",
         [&service, address, to = objects[2]] {
             // The call needs somewhere to put the object's time. These tests don't look at it, so
             // it ends with the lambda.
             int64_t edited = 0;
             return service.FetchBucketObject("t", address.c_str(), to.c_str(), edited) == 2;
         }},
        {"a listing", listing, "<ListBucketResult><Prefix>Users/u</Prefix></ListBucketResult>",
         [&service, listing] { return service.GetGoogleCloudBucketList("t", "Users/u", listing.c_str()) == 2; }},
        {"the catalogue", catalogue, "<Products version=\"4\"/>",
         [&service] { return service.DownloadLatestProductsMetadata() == 2; }},
    };
}

}  // namespace

// Two downloads go to the same destination, the first with a token and the second with a null one.
// The server's record of both requests then shows that the Authorization header depends on the
// token argument and does not linger from the call before.
TEST_F(WebServiceTest, DownloadWritesTheFileAndSendsTheTokenOnlyWhenGiven) {
    m_handler = [](const SLoopbackRequest&) { return SLoopbackResponse::Text("preset bytes"); };
    const std::string destination = AppGroup("Presets/Sub Folder/a.tvpr");

    EXPECT_EQ(m_service->DownloadFile(m_server->Url("/bucket/Users/u/a.tvpr").c_str(), destination.c_str(), "tok"), 2);
    EXPECT_EQ(m_service->GetTransferStatus(), eTransferStatusDownloaded);
    EXPECT_EQ(m_service->GetTransferType(), eTransferTypeDownload);
    EXPECT_STREQ(m_service->GetTransferFilePath().c_str(), destination.c_str());
    EXPECT_EQ(ReadTextFile(destination), "preset bytes");
    // The bytes arrive under another name first, so a finished download must also have left no
    // such file beside its destination.
    EXPECT_EQ(testsupport::TemporaryFilesOf(destination), std::vector<std::string>{});
    int done = 0, total = 0;
    m_service->GetTransferProgress(&done, &total);
    // "preset bytes" is 12 characters long, so at the end both the bytes done and the total stand
    // at 12.
    EXPECT_EQ(done, 12);
    EXPECT_EQ(total, 12);

    EXPECT_EQ(m_service->DownloadFile(m_server->Url("/pictures/x.png").c_str(), destination.c_str(), nullptr), 2);
    auto requests = m_server->Requests();
    // An ASSERT, because the lines below index into the list; with fewer than two requests they
    // would read past its end.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/bucket/Users/u/a.tvpr");
    EXPECT_EQ(requests[0].Header("Authorization"), "Bearer tok");
    EXPECT_FALSE(requests[1].HasHeader("Authorization"));
}

// A raw space would end the target in HTTP's request line. The service must therefore turn
// "/bucket/My Preset.tvpr" into "/bucket/My%20Preset.tvpr" itself, as the caller passes the
// address unescaped.
TEST_F(WebServiceTest, DownloadAddressSpacesAreEncoded) {
    m_handler = [](const SLoopbackRequest&) { return SLoopbackResponse::Text("x"); };
    EXPECT_EQ(m_service->DownloadFile(m_server->Url("/bucket/My Preset.tvpr").c_str(), AppGroup("Presets/p").c_str(),
                                      nullptr),
              2);
    ASSERT_EQ(m_server->RequestCount(), 1u);
    EXPECT_EQ(m_server->Requests()[0].target, "/bucket/My%20Preset.tvpr");
}

TEST_F(WebServiceTest, FailedDownloadsNeverReplaceTheDestination) {
    // Two kinds of failure are covered. A status of 404, 401 or 500 is put in words behind the
    // common prefix. A body that arrives without an error status fails by what it says: an HTML
    // page gets a fixed sentence, "Error:object missing" gives the text after the colon, and a
    // bare "Error" leaves an empty message.
    struct Case {
        SLoopbackResponse reply;
        std::string error;
    } cases[] = {
        {SLoopbackResponse::Text("not found", 404), std::string(kDownloadError) + "not found (HTTP 404)"},
        {SLoopbackResponse::Text("denied", 401), std::string(kDownloadError) + "not authorised (HTTP 401)"},
        {SLoopbackResponse::Text("boom", 500), std::string(kDownloadError) + "server error (HTTP 500)"},
        {SLoopbackResponse::Text("<!DOCTYPE html><html><body>sign in</body></html>"), "Could not download remote file"},
        {SLoopbackResponse::Text("Error:object missing"), "object missing"},
        {SLoopbackResponse::Text("Error"), ""},
    };
    const std::string destination = AppGroup("Presets/keep.tvpr");
    // Known bytes stand at the destination before the first case, so a failure that truncated or
    // replaced the file would show in any round.
    ASSERT_TRUE(WriteTextFile(destination, "original"));
    for (const Case& c : cases) {
        // The reply is captured by reference. That holds because the download finishes within the
        // round, and the next round sets a new handler before it sends anything.
        m_handler = [&](const SLoopbackRequest&) { return c.reply; };
        m_service->DownloadFile(m_server->Url("/bucket/keep.tvpr").c_str(), destination.c_str(), "tok");
        EXPECT_EQ(m_service->GetTransferStatus(), eTransferStatusFailed) << c.reply.body;
        EXPECT_EQ(LastError(), c.error) << c.reply.body;
        EXPECT_EQ(ReadTextFile(destination), "original") << c.reply.body;
        EXPECT_EQ(testsupport::TemporaryFilesOf(destination), std::vector<std::string>{});
        // The message may reach the user or a log, so the bearer token must not appear anywhere in
        // it.
        EXPECT_EQ(LastError().find("tok"), std::string::npos);
    }
    // Text that merely resembles the marks is ordinary content.
    m_handler = [](const SLoopbackRequest&) { return SLoopbackResponse::Text("<!DOCTYPE htm"); };
    // "<!DOCTYPE htm" stops one letter short of the mark of a page. It must be stored, which shows
    // that the mark is matched whole and that a short body is not taken for a page by its first
    // letters.
    m_service->DownloadFile(m_server->Url("/bucket/keep.tvpr").c_str(), destination.c_str(), "tok");
    EXPECT_EQ(m_service->GetTransferStatus(), eTransferStatusDownloaded);
    EXPECT_EQ(ReadTextFile(destination), "<!DOCTYPE htm");
}

// Pages are told by their beginning, whatever the case of the letters and whatever blanks or
// byte-order mark come first. The last case concerns the length instead: an answer that ends
// before its announced size is a failure even though its bytes look like content.
TEST_F(WebServiceTest, ErrorPagesOfAnySpellingAndLengthsThatLieNeverReplaceTheDestination) {
    // Builds an answer with the text/html type and no error status, so these cases have to be
    // refused without the help of a status.
    const auto page = [](const std::string& body) {
        SLoopbackResponse r = SLoopbackResponse::Text(body);
        r.headers.emplace_back("Content-Type", "text/html");
        return r;
    };
    SLoopbackResponse longer = SLoopbackResponse::Text("0123456789");
    // curl reports a body shorter than its Content-Length as code 18, the number in the message
    // expected below.
    longer.missingBytes = 6;  // announces more than comes
    struct Case {
        const char* name;
        SLoopbackResponse reply;
        std::string error;
    } cases[] = {
        {"lower case", page("<html><body>busy</body></html>"), "Could not download remote file"},
        {"doctype in lower case", page("<!doctype html><p>x"), "Could not download remote file"},
        {"after blanks", page(" \r\n\t<HTML lang=\"en\">"), "Could not download remote file"},
        {"after a byte-order mark", page("\xEF\xBB\xBF<html>"), "Could not download remote file"},
        {"head first", page("<head><title>x</title></head>"), "Could not download remote file"},
        {"body first", page("<BODY>"), "Could not download remote file"},
        {"xhtml", page("<?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"),
         "Could not download remote file"},
        {"cut short", longer, std::string(kDownloadError) + "the answer was cut short (curl error code=18)"},
    };
    const std::string destination = AppGroup("Presets/keep.tvpr");
    ASSERT_TRUE(WriteTextFile(destination, "original"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_handler = [&](const SLoopbackRequest&) { return c.reply; };
        m_service->DownloadFile(m_server->Url("/bucket/keep.tvpr").c_str(), destination.c_str(), "tok");
        EXPECT_EQ(m_service->GetTransferStatus(), eTransferStatusFailed);
        EXPECT_EQ(LastError(), c.error);
        // Checked in each round against the bytes written before the loop, so a single case that
        // got through would also be seen by the rounds after it.
        EXPECT_EQ(ReadTextFile(destination), "original");
        EXPECT_EQ(testsupport::TemporaryFilesOf(destination), std::vector<std::string>{});
    }
    // Markup that is no page is content: an XML file, a name that only begins like one.
    for (const char* body : {"<?xml version=\"1.0\"?><MidiPrograms/>", "<htmlish>", "<header>"}) {
        // An XML declaration alone decides nothing: before an html element it was a page above,
        // before MidiPrograms it is content. "<htmlish>" and "<header>" begin with the letters of
        // "<html" and "<head", so a tag's name has to be compared to its end.
        m_handler = [body](const SLoopbackRequest&) { return SLoopbackResponse::Text(body); };
        m_service->DownloadFile(m_server->Url("/bucket/keep.tvpr").c_str(), destination.c_str(), "tok");
        EXPECT_EQ(m_service->GetTransferStatus(), eTransferStatusDownloaded) << body;
        EXPECT_EQ(ReadTextFile(destination), body);
    }
}

// The session, the access token and the push token are tried in turn over plain http to a host
// that is not loopback by name. The same token call is then repeated against the loopback address,
// which shows that the address was the reason for the refusals.
TEST_F(WebServiceTest, TheSessionAndTheTokensTravelOnlyWhereATokenMay) {
    ::setenv(CWebService::kSessionEnvironmentVariable, "secret-session", 1);
    m_handler = [](const SLoopbackRequest&) { return SLoopbackResponse::Text("token"); };
    // Plain http to an address that is no loopback address by its name, yet reaches this
    // machine: every request that would carry the session, a token or the push token is
    // refused before anything is sent (one that went out would reach the test server).
    std::string plain = m_server->Url("");
    plain.replace(plain.find("127.0.0.1"), 9, "0.0.0.0");
    m_service->SetEndpoints((plain + "/service").c_str(), (plain + "/bucket").c_str());
    m_service->SetNetworkTimeouts(30, 30);
    // Filled beforehand, so that the empty string expected after the refusal must come from the
    // call itself. A caller that ignores the result then finds no stale token in its buffer.
    char token[64] = "unchanged";
    EXPECT_EQ(m_service->GetGoogleCloudAccessToken(token, sizeof token), CWebService::kResultError);
    EXPECT_STREQ(token, "");
    EXPECT_EQ(LastError(), "The web service's address is not secure");
    EXPECT_EQ(m_service->RegisterPushNotificationToken("0AFF"), 6);
    EXPECT_EQ(m_service->GetGoogleCloudBucketList("tok", "Users/u/Mirovel", AppGroup("list.xml").c_str()),
              CWebService::kResultNoConnection);
    // The refusal comes before the destination is touched, so no empty listing is left for a
    // reader to take as an empty bucket.
    EXPECT_FALSE(PathExists(AppGroup("list.xml")));
    const std::string file = AppGroup("Presets/up.tvpr");
    ASSERT_TRUE(WriteTextFile(file, "up"));
    m_service->DownloadFile((plain + "/bucket/a").c_str(), AppGroup("Presets/down.tvpr").c_str(), "tok");
    // Code 1 is curl's "unsupported protocol". The service tells it in words as an address that is
    // not secure, and the three transfers below differ just in the first part of the message.
    EXPECT_EQ(LastError(), std::string(kDownloadError) + "the address is not secure (curl error code=1)");
    m_service->UploadFile(file.c_str(), 2, (plain + "/bucket/a").c_str(), "tok");
    EXPECT_EQ(LastError(), "Error occured while uploading file: the address is not secure (curl error code=1)");
    m_service->DeleteRemoteFile((plain + "/bucket/a").c_str(), "tok");
    EXPECT_EQ(LastError(), "Error occured while deleting file: the address is not secure (curl error code=1)");
    EXPECT_TRUE(m_server->Requests().empty());
    // The same requests to this machine go out.
    m_service->SetEndpoints(m_server->Url("/service").c_str(), m_server->Url("/bucket").c_str());
    EXPECT_EQ(m_service->GetGoogleCloudAccessToken(token, sizeof token), CWebService::kResultSuccess);
    EXPECT_STREQ(token, "token");
}

// The first address answers with a redirect to the second, which holds the content. The request
// carries no token, the condition under which the service goes after a redirect.
TEST_F(WebServiceTest, DownloadWithoutTokenFollowsOneRedirect) {
    m_handler = [&](const SLoopbackRequest& r) {
        if (r.Path() == "/first") return SLoopbackResponse::Redirect(m_server->Url("/second"));
        if (r.Path() == "/second") return SLoopbackResponse::Text("final body");
        // A request to any other path gets 404, so a wrongly built follow-up address fails the
        // download and cannot pass unnoticed.
        return SLoopbackResponse::Text("", 404);
    };
    const std::string destination = AppGroup("Samples/s.wav");
    EXPECT_EQ(m_service->DownloadFile(m_server->Url("/first").c_str(), destination.c_str(), nullptr), 2);
    EXPECT_EQ(m_service->GetTransferStatus(), eTransferStatusDownloaded);
    EXPECT_EQ(ReadTextFile(destination), "final body");  // the redirect's own body is dropped
    auto requests = m_server->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].target, "/second");
}

// Three redirects that must end in failure: one met by a request with a token, one that leaves
// http for a file address, and one met after the single redirect that is allowed.
TEST_F(WebServiceTest, RedirectsThatAreNotFollowed) {
    struct Case {
        const char* name;
        std::string location;
        const char* token;
        // How many requests the server should see. In the loop case "/first" redirects to itself:
        // the first request is answered, the one permitted redirect makes the second, and its
        // answer is not followed, which gives 2. The other two cases stop after 1.
        size_t requests;
    } cases[] = {
        {"with a token", m_server->Url("/second"), "tok", 1},
        {"to a file address", "file:///etc/passwd", nullptr, 1},
        {"a second time", m_server->Url("/first"), nullptr, 2},
    };
    const std::string destination = AppGroup("Samples/r.wav");
    ASSERT_TRUE(WriteTextFile(destination, "original"));
    for (const Case& c : cases) {
        // The counts are per case; without this the second case would start with the first one's
        // request already in the list.
        m_server->ClearRequests();
        m_handler = [&](const SLoopbackRequest& r) {
            // Reached only if a redirect to "/second" were followed. The body would then show in
            // the destination, and the path in the list of requests.
            if (r.Path() == "/second") return SLoopbackResponse::Text("leaked");
            return SLoopbackResponse::Redirect(c.location);
        };
        m_service->DownloadFile(m_server->Url("/first").c_str(), destination.c_str(), c.token);
        EXPECT_EQ(m_service->GetTransferStatus(), eTransferStatusFailed) << c.name;
        EXPECT_EQ(m_server->RequestCount(), c.requests) << c.name;
        for (const auto& r : m_server->Requests()) {
            EXPECT_NE(r.Path(), "/second") << c.name;
        }
        EXPECT_EQ(ReadTextFile(destination), "original") << c.name;
    }
}

// What a failed request tells says what happened in words: a redirect that is not followed, an
// answer larger than the request takes (announced or not), which is no failure to write a file.
TEST_F(WebServiceTest, FailuresAreToldInWords) {
    const std::string destination = AppGroup("Samples/told.wav");
    // The download carries a token, so the redirect stays unfollowed and its status, 301, is the
    // one the message must name.
    m_handler = [&](const SLoopbackRequest&) { return SLoopbackResponse::Redirect(m_server->Url("/second"), 301); };
    m_service->DownloadFile(m_server->Url("/first").c_str(), destination.c_str(), "tok");
    EXPECT_EQ(LastError(), std::string(kDownloadError) + "the server sent the request to another address (HTTP 301)");
    // The cause can be asked for directly from its three inputs: curl's code, the HTTP status and
    // an errno value. The call with ENOSPC at the end of the test uses the third.
    EXPECT_EQ(CWebService::FailureCause(CURLE_HTTP_RETURNED_ERROR, 101, 0),
              "the server's answer was no answer to the request (HTTP 101)");

    // Listings past their cap, with and without the length announced.
    ::setenv(CWebService::kSessionEnvironmentVariable, "s", 1);
    const std::string listing = AppGroup("list.xml");
    ASSERT_TRUE(WriteTextFile(listing, "previous"));
    // With the length announced, the size can be refused from the header. Without it, the excess
    // shows only as the bytes are counted on arrival. Both ways must end with the same words and
    // leave the old listing alone.
    for (bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "announced" : "not announced");
        m_handler = [announced](const SLoopbackRequest&) {
            SLoopbackResponse r = SLoopbackResponse::Text("<?xml version=\"1.0\"?><ListBucketResult>");
            // The filler alone is 4096 bytes larger than the cap, so the answer is too large
            // whatever the length of the text before it.
            r.fillerBytes = static_cast<size_t>(CWebService::kMaxListingBytes) + 4096;
            r.omitLength = !announced;
            return r;
        };
        EXPECT_NE(m_service->GetGoogleCloudBucketList("tok", "p", listing.c_str()), CWebService::kResultSuccess);
        EXPECT_EQ(m_service->GetLastFailureCause(), "the answer is larger than the app takes");
        // A listing cut off at the cap could read as a bucket with fewer files, so the previous
        // one must remain in its place.
        EXPECT_EQ(ReadTextFile(listing), "previous");
    }
    // A reply held in memory past its cap.
    m_handler = [](const SLoopbackRequest&) {
        SLoopbackResponse r = SLoopbackResponse::Text("a");
        // Ten bytes over the cap and with no length announced, so the limit has to be noticed
        // while the reply is being collected.
        r.fillerBytes = static_cast<size_t>(CWebService::kMaxReplyBytes) + 10;
        r.omitLength = true;
        return r;
    };
    char reply[16];
    // 15 leaves one byte of the buffer of 16 over. The expected code is curl's own for an answer
    // that is too large, so this limit is not reported as a write error.
    EXPECT_EQ(m_service->ProcessCurlSession("Test", nullptr, true, reply, 15, 10), CURLE_FILESIZE_EXCEEDED);
    // A full disk still says so.
    EXPECT_EQ(CWebService::FailureCause(CURLE_WRITE_ERROR, 0, ENOSPC), "disk full");
}

// The progress line names the file as the user knows it: a download into a staging file by the
// object it fetches, a remote delete by the object's name unescaped.
TEST_F(WebServiceTest, TheTransferIsNamedAsTheUserKnowsIt) {
    m_handler = [](const SLoopbackRequest&) { return SLoopbackResponse::Text("bytes"); };
    // The first row is the staging case: the file is "2.part", so the name is taken from the
    // address, its last segment without "?alt=media" and with %20 turned into a space. In the last
    // row the object is "x" but the file has a name of its own, "kick.wav", and that one is shown.
    const struct {
        const char* url;
        std::string destination;
        const char* name;
    } cases[] = {
        {"/bucket/Users/u/Presets/Deep%20Bass.tvpr?alt=media", AppGroup("CloudSync/Incoming/2.part"), "Deep Bass.tvpr"},
        {"/bucket/Users/u/Presets/Pad.tvpr", AppGroup("Presets/Pad.tvpr"), "Pad.tvpr"},
        {"/bucket/x", AppGroup("Samples/kick.wav"), "kick.wav"},
    };
    for (const auto& c : cases) {
        m_service->DownloadFile(m_server->Url(c.url).c_str(), c.destination.c_str(), "tok");
        EXPECT_EQ(m_service->GetTransferStatus(), eTransferStatusDownloaded) << c.url;
        EXPECT_EQ(m_service->GetTransferName(), c.name);
        EXPECT_EQ(m_service->GetTransferFilePath(), c.destination) << "the path stays the file written";
    }
    m_service->DeleteRemoteFile(m_server->Url("/bucket/Users/u/Presets/Warm%20Pad%2B.tvpr").c_str(), "tok");
    // %20 becomes a space and %2B a plus sign. There is no local file in a remote delete, so the
    // address is the sole source of the name.
    EXPECT_EQ(m_service->GetTransferName(), "Warm Pad+.tvpr");
}

TEST_F(WebServiceTest, StalledDownloadIsGivenUp) {
    // Limits far below the stall of a minute set next; with larger ones the bound on the elapsed
    // time further down would not hold.
    m_service->SetNetworkTimeouts(2, 1);
    SLoopbackResponse stalled = SLoopbackResponse::Text("late body");
    // Far past the time-outs, so that only they can end the download in time on a loaded machine.
    stalled.stallMilliseconds = 60000;
    m_handler = [&](const SLoopbackRequest&) { return stalled; };
    // The steady clock is used because a change of the system's time during the wait would spoil a
    // measurement by the wall clock.
    const auto start = std::chrono::steady_clock::now();
    m_service->DownloadFile(m_server->Url("/slow").c_str(), AppGroup("Samples/slow").c_str(), nullptr);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(m_service->GetTransferStatus(), eTransferStatusFailed);
    EXPECT_EQ(LastError(), std::string(kDownloadError) + "the server did not answer in time (curl error code=28)");
    // Thirty seconds is a bound between two cases: it leaves a slow machine ample time beyond the
    // short limits, yet is half of the 60 s stall, so a download that waited for the body would
    // exceed it.
    EXPECT_LT(elapsed, std::chrono::seconds(30));
    EXPECT_FALSE(PathExists(AppGroup("Samples/slow")));
}

TEST_F(WebServiceTest, EveryRequestGivesUpATricklingServerByItsDeadline) {
    // Two bytes a second pass the low-speed limit; only the overall deadline ends these, long
    // before the 30 s the whole body would take.
    m_service->SetRequestDeadline(1, 1024);
    ::setenv(CWebService::kSessionEnvironmentVariable, "s", 1);
    // 60 bytes at one per 500 ms take 30 s. The server never falls silent for long, so a limit on
    // silence does not end such a request.
    SLoopbackResponse trickle = SLoopbackResponse::Text(std::string(60, 'a'));
    trickle.trickleMilliseconds = 500;
    m_handler = [&](const SLoopbackRequest&) { return trickle; };
    ASSERT_TRUE(WriteTextFile(AppGroup("Presets/up.tvpr"), "preset"));
    // The listing starts with known bytes, while "Samples/o" does not exist. The checks after the
    // loop thus cover both a file that must be kept and one that must not appear.
    ASSERT_TRUE(WriteTextFile(AppGroup("list.xml"), "previous"));
    struct SCase {
        const char* what;
        std::function<int()> run;
    };
    // Each kind of request is run through the same handler, because each has to carry the
    // deadline; one that lacked it would run for the full 30 s. The results are brought to int, so
    // that one comparison with 2 serves for them all.
    const SCase cases[] = {
        {"token",
         [&] {
             char token[128];
             return m_service->GetGoogleCloudAccessToken(token, sizeof token);
         }},
        {"listing", [&] { return m_service->GetGoogleCloudBucketList("t", "p", AppGroup("list.xml").c_str()); }},
        {"catalogue", [&] { return m_service->GetLatestProductsMetadata(); }},
        {"download",
         [&] { return m_service->DownloadFile(m_server->Url("/o").c_str(), AppGroup("Samples/o").c_str(), nullptr); }},
        {"upload",
         [&] {
             return m_service->UploadFile(AppGroup("Presets/up.tvpr").c_str(), 6, m_server->Url("/u").c_str(), "t");
         }},
        {"delete", [&] { return m_service->DeleteRemoteFile(m_server->Url("/bucket/d").c_str(), "t"); }},
    };
    for (const SCase& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_NE(c.run(), 2) << c.what;
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // Below the 30 s of the whole body, so passing it means that the request was ended early,
        // and well above the deadline, so a loaded machine does not fail it.
        EXPECT_LT(elapsed, std::chrono::seconds(20)) << c.what;
    }
    EXPECT_EQ(ReadTextFile(AppGroup("list.xml")), "previous");
    EXPECT_FALSE(PathExists(AppGroup("Samples/o")));
}

TEST_F(WebServiceTest, UploadSendsTheFileByPut) {
    m_handler = [](const SLoopbackRequest&) { return SLoopbackResponse::Text("<ok/>"); };
    const std::string source = AppGroup("Presets/up.tvpr");
    ASSERT_TRUE(WriteTextFile(source, "upload body"));
    // The caller states the size: "upload body" has 11 characters, and the same 11 must come back
    // as the Content-Length below.
    EXPECT_EQ(m_service->UploadFile(source.c_str(), 11, m_server->Url("/bucket/Users/u/up.tvpr").c_str(), "tok"), 2);
    EXPECT_EQ(m_service->GetTransferStatus(), eTransferStatusFinished);
    EXPECT_EQ(m_service->GetTransferType(), eTransferTypeUpload);
    // For an upload the path kept is the local source, where a download keeps its destination.
    EXPECT_STREQ(m_service->GetTransferFilePath().c_str(), source.c_str());
    auto requests = m_server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "PUT");
    EXPECT_EQ(requests[0].target, "/bucket/Users/u/up.tvpr");
    EXPECT_EQ(requests[0].Header("Content-Length"), "11");
    EXPECT_EQ(requests[0].body, "upload body");
    EXPECT_EQ(requests[0].Header("Authorization"), "Bearer tok");
}

// A body of more than three megabytes is large enough for curl to ask with "Expect: 100-continue"
// and to hold the body back until the server agrees. The upload must carry on correctly after that
// interim answer, which is not the final one.
TEST_F(WebServiceTest, LargeUploadWaitsForContinue) {
    m_handler = [](const SLoopbackRequest&) { return SLoopbackResponse::Text(""); };
    // 3 MiB and 17 bytes, 3145745 in all. The odd remainder makes the last piece read from the
    // file a short one.
    std::string body(3 * 1024 * 1024 + 17, '\0');
    // The first term repeats after 256 bytes; the second adds one for each 512. Byte 0 is
    // therefore 0 and byte 512 is 1, so neighbouring blocks differ, and one that was lost, doubled
    // or swapped with the next would break the comparison.
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 + (i >> 9));
    const std::string source = AppGroup("Samples/big.wav");
    ASSERT_TRUE(WriteTextFile(source, body));
    EXPECT_EQ(m_service->UploadFile(source.c_str(), static_cast<long long>(body.size()),
                                    m_server->Url("/bucket/big.wav").c_str(), "tok"),
              2);
    auto requests = m_server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].sentContinue);
    EXPECT_EQ(requests[0].Header("Content-Length"), std::to_string(body.size()));
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both bodies, some six megabytes,
    // on a mismatch.
    EXPECT_TRUE(requests[0].body == body);
    int done = 0, total = 0;
    m_service->GetTransferProgress(&done, &total);
    EXPECT_EQ(done, static_cast<int>(body.size()));
    EXPECT_EQ(total, static_cast<int>(body.size()));
}

// The causes are taken in turn: no source at all, a refusal by the server, a source that is not a
// regular file, and again no source, this time after a success. The last one guards against a
// result left over from the call before.
TEST_F(WebServiceTest, UploadFailures) {
    // A missing source is refused before any traffic, as an error of its own, whatever the call
    // before it left.
    EXPECT_EQ(m_service->UploadFile(AppGroup("Presets/none.tvpr").c_str(), 5, m_server->Url("/bucket/x").c_str(), "t"),
              CWebService::kResultError);
    EXPECT_EQ(m_service->GetTransferStatus(), eTransferStatusFailed);
    // With no source there is no path to show, so this fixed text stands in the place of one.
    EXPECT_STREQ(m_service->GetTransferFilePath().c_str(), "Invalid file");
    EXPECT_EQ(m_server->RequestCount(), 0u);

    const std::string source = AppGroup("Presets/up.tvpr");
    ASSERT_TRUE(WriteTextFile(source, "body"));
    m_handler = [](const SLoopbackRequest&) { return SLoopbackResponse::Text("<Error>AccessDenied</Error>", 403); };
    EXPECT_EQ(m_service->UploadFile(source.c_str(), 4, m_server->Url("/bucket/x").c_str(), "t"), 0);
    EXPECT_EQ(m_service->GetTransferStatus(), eTransferStatusFailed);
    // The words come from the status 403. The server's own "<Error>" body does not appear in the
    // message.
    EXPECT_EQ(LastError(), "Error occured while uploading file: access denied (HTTP 403)");

    // What came to the file's name that is no file its reader opens is named, never waited on (a
    // pipe with no writer) and never sent.
    m_server->ClearRequests();
    const std::string other = AppGroup("Presets/other.tvpr");
    const struct {
        const char* kind;
        // Creates the node at the one path used for all the shapes and tells whether that worked,
        // so that a round does not go on without its obstacle.
        std::function<bool()> make;
    } shapes[] = {
        {"a named pipe", [&] { return ::mkfifo(other.c_str(), 0600) == 0; }},
        {"a folder", [&] { return std::filesystem::create_directory(other); }},
        {"a socket", [&] { return testsupport::MakeSocketNode(other); }},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.kind);
        // The shapes share one name. The node of the round before has to go, or mkfifo would fail
        // on an existing name and create_directory would return false. On the first round there is
        // nothing to remove, which remove_all accepts.
        std::filesystem::remove_all(other);
        ASSERT_TRUE(shape.make());
        EXPECT_EQ(m_service->UploadFile(other.c_str(), 4, m_server->Url("/bucket/x").c_str(), "t"), 0);
        EXPECT_EQ(m_service->GetTransferStatus(), eTransferStatusFailed);
        EXPECT_EQ(LastError(), "Error occured while uploading file: " + other + ": it is " + shape.kind +
                                   ", not a regular file; it is left as it is and not sent");
        // The list was cleared before this loop, so the upload answered with 403 is not counted,
        // and zero holds over the shapes tried so far.
        EXPECT_EQ(m_server->RequestCount(), 0u);
    }

    // After an upload that went, a missing source is still an error, not the upload before it.
    m_handler = [](const SLoopbackRequest&) { return SLoopbackResponse::Text(""); };
    // An ASSERT, because the check after it means something only when a success really came before
    // it.
    ASSERT_EQ(m_service->UploadFile(source.c_str(), 4, m_server->Url("/bucket/x").c_str(), "t"),
              CWebService::kResultSuccess);
    EXPECT_EQ(m_service->UploadFile(AppGroup("Presets/none.tvpr").c_str(), 5, m_server->Url("/bucket/x").c_str(), "t"),
              CWebService::kResultError);
}

TEST_F(WebServiceTest, RemoteDeleteSendsDelete) {
    // 204 has no body, and a delete must count it as success just as a download counts 200.
    m_handler = [](const SLoopbackRequest&) { return SLoopbackResponse::Text("", 204); };
    EXPECT_EQ(m_service->DeleteRemoteFile(m_server->Url("/bucket/Users/u/gone.tvpr").c_str(), "tok"), 2);
    EXPECT_EQ(m_service->GetTransferStatus(), eTransferStatusFinished);
    EXPECT_EQ(m_service->GetTransferType(), eTransferTypeDeleteRemote);
    // The path of a remote delete is the last segment of the address with its slash, not the whole
    // address.
    EXPECT_STREQ(m_service->GetTransferFilePath().c_str(), "/gone.tvpr");
    auto requests = m_server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "DELETE");
    EXPECT_EQ(requests[0].target, "/bucket/Users/u/gone.tvpr");
    EXPECT_EQ(requests[0].Header("Authorization"), "Bearer tok");

    m_handler = [](const SLoopbackRequest&) { return SLoopbackResponse::Text("<Error>NoSuchKey</Error>", 404); };
    EXPECT_EQ(m_service->DeleteRemoteFile(m_server->Url("/bucket/x").c_str(), "tok"), 0);
    EXPECT_EQ(m_service->GetTransferStatus(), eTransferStatusFailed);
    EXPECT_EQ(LastError(), "Error occured while deleting file: not found (HTTP 404)");

    // A signed address shows without its query, which holds the signature.
    m_handler = [](const SLoopbackRequest&) { return SLoopbackResponse::Text("", 204); };
    // The query contains a slash of its own. Cutting at the last slash of the whole address would
    // show "/part&X-Key=k#frag", a piece of the signature. The query and fragment must go first;
    // then the last slash gives "/a.tvpr".
    const std::string signed_ = m_server->Url("/bucket/u/a.tvpr?X-Signature=secret/part&X-Key=k#frag");
    EXPECT_EQ(m_service->DeleteRemoteFile(signed_.c_str(), "tok"), 2);
    EXPECT_STREQ(m_service->GetTransferFilePath().c_str(), "/a.tvpr");
}

// DeleteRemoteFile given a path and no token deletes a local file. The cases go through the places
// where that is allowed and the ways a path can seem to lie there: "..", ".", links to files and
// folders, and a folder whose name merely begins like an allowed one.
TEST_F(WebServiceTest, LocalDeleteStaysInsideTheSynchronisedSet) {
    const std::string outside = m_root.File("outside.txt");
    ASSERT_TRUE(WriteTextFile(outside, "keep"));
    ASSERT_TRUE(WriteTextFile(AppGroup("Config/MirovelIosConfig.txt"), "keep"));
    ASSERT_TRUE(WriteTextFile(AppGroup("Presets/link-target-keeper"), "x"));
    ASSERT_EQ(::symlink(outside.c_str(), AppGroup("Presets/link.tvpr").c_str()), 0);
    // Links inside the set: to a sibling folder and to a file. Each name they give is no file's
    // own: deleting it would unlink the file its own name still shows.
    ASSERT_TRUE(WriteTextFile(AppGroup("Presets/Pads/x.tvpr"), "keep"));
    // The targets are relative, so they are resolved from the folder of the link: "PadsToo" leads
    // to "Presets/Pads", and "alias.tvpr" to the file in it that must survive.
    ASSERT_EQ(::symlink("Pads", AppGroup("Presets/PadsToo").c_str()), 0);
    ASSERT_EQ(::symlink("Pads/x.tvpr", AppGroup("Presets/alias.tvpr").c_str()), 0);

    // "PresetsX/a.tvpr" shows that folders are compared by whole names, since a comparison of text
    // would find "Presets" at its start. "Presets/./Pads/x.tvpr" does name a file in the set, but
    // not by its plain path, and is refused as well.
    struct Case {
        std::string path;
        // True where the loop writes the file first. It is false for the files and links prepared
        // above, which writing would change, and for the one that has to be missing.
        bool create;
        bool deleted;
    } cases[] = {
        {AppGroup("Presets/Bank/a.tvpr"), true, true},
        {AppGroup("Samples/s.wav"), true, true},
        {AppGroup("Waveforms/w.wav"), true, true},
        {AppGroup("Scales/x.scl"), true, true},
        {AppGroup("FavouritePresets.txt"), true, true},
        {AppGroup("MidiPrograms.xml"), true, true},
        {AppGroup("OnlineLibrary/Presets/p.tvpr"), true, true},
        {AppGroup("Presets/missing.tvpr"), false, false},
        {AppGroup("Config/MirovelIosConfig.txt"), false, false},
        {AppGroup("Presets/../Config/MirovelIosConfig.txt"), false, false},
        {AppGroup("Presets/link.tvpr"), false, false},
        {AppGroup("Presets/PadsToo/x.tvpr"), false, false},
        {AppGroup("Presets/alias.tvpr"), false, false},
        {AppGroup("Presets/./Pads/x.tvpr"), false, false},
        {AppGroup("PresetsX/a.tvpr"), true, false},
        {outside, false, false},
    };
    for (const Case& c : cases) {
        if (c.create) {
            ASSERT_TRUE(WriteTextFile(c.path, "data"));
        }
        // Taken before the call, because what is expected afterwards depends on it. The missing
        // file gives false and must still be absent; the configuration file gives true, is not
        // deleted and must still exist; a deleted preset gives true and must be gone.
        const bool existed = PathExists(c.path);
        EXPECT_EQ(m_service->DeleteRemoteFile(c.path.c_str(), nullptr),
                  c.deleted ? CWebService::kResultSuccess : CWebService::kResultError)
            << c.path;
        EXPECT_EQ(m_service->GetTransferType(), eTransferTypeDeleteLocal) << c.path;
        EXPECT_EQ(m_service->GetTransferStatus(), c.deleted ? eTransferStatusFinished : eTransferStatusFailed)
            << c.path;
        EXPECT_EQ(PathExists(c.path), existed && !c.deleted) << c.path;
    }
    EXPECT_EQ(ReadTextFile(outside), "keep");
    EXPECT_EQ(ReadTextFile(AppGroup("Config/MirovelIosConfig.txt")), "keep");
    EXPECT_EQ(ReadTextFile(AppGroup("Presets/Pads/x.tvpr")), "keep");
    // Reading the target above does not show whether the alias itself was removed, so the link is
    // checked without following it.
    EXPECT_TRUE(std::filesystem::is_symlink(AppGroup("Presets/alias.tvpr")));
    EXPECT_EQ(m_server->RequestCount(), 0u);
}

namespace {

// What the callbacks note for the test. The vectors are written during the callbacks and read by
// the test's thread, so both sides take the lock. The counter is atomic so that it can be polled
// without it. A probe has to outlive the jobs that were given its address.
struct QueueProbe {
    CWebService* service = nullptr;
    std::mutex lock;
    // The length of the queue as each callback found it, in the order of the callbacks.
    std::vector<int> countsSeen;
    std::vector<int> statusesSeen;
    std::atomic<int> calls{0};
};

// Matches the callback type of the queued calls: the context handed over with the job comes back
// as the untyped pointer. It asks the service from inside the callback, so the service must not
// hold a lock there that these two getters need.
void OnTransferDone(void* context) {
    QueueProbe* probe = static_cast<QueueProbe*>(context);
    std::lock_guard<std::mutex> guard(probe->lock);
    probe->countsSeen.push_back(probe->service->GetNumberOfFilesInTransferQueue());
    probe->statusesSeen.push_back(probe->service->GetTransferStatus());
    // Raised last and still under the lock. A test that sees the count and then takes the lock
    // finds the entries of that call complete.
    ++probe->calls;
}

// Polls up to 400 times, 10 ms apart, so it gives up after about four seconds at the earliest. It
// returns as soon as the condition holds and looks once more after the last sleep. The condition
// is called many times and should change nothing.
bool WaitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 400; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

}  // namespace

// Five jobs of four kinds are queued and four of them report to the probe. The handler answers a
// GET with the path asked for, so each downloaded file shows which request filled it.
TEST_F(WebServiceTest, QueuedTransfersRunOnTheWorkerAndCountDown) {
    m_handler = [](const SLoopbackRequest& r) {
        if (r.method == "GET") return SLoopbackResponse::Text("body of " + r.Path());
        return SLoopbackResponse::Text("");
    };
    QueueProbe probe;
    probe.service = m_service.get();
    const std::string source = AppGroup("Presets/up.tvpr");
    ASSERT_TRUE(WriteTextFile(source, "12345"));
    const std::string local = AppGroup("Presets/old.tvpr");
    ASSERT_TRUE(WriteTextFile(local, "old"));

    m_service->DownloadFileQueued(m_server->Url("/bucket/a").c_str(), AppGroup("Presets/a.tvpr").c_str(), "t", &probe,
                                  &OnTransferDone);
    m_service->UploadFileQueued(source.c_str(), 5, m_server->Url("/bucket/up").c_str(), "t", &probe, &OnTransferDone);
    m_service->DeleteRemoteFileQueued(m_server->Url("/bucket/b").c_str(), "t", &probe, &OnTransferDone);
    m_service->DeleteLocalFileQueued(local.c_str(), &probe, &OnTransferDone);
    // Without a context the callback is not called, but the job still counts down.
    m_service->DownloadFileQueued(m_server->Url("/bucket/c").c_str(), AppGroup("Presets/c.tvpr").c_str(), "t", nullptr,
                                  &OnTransferDone);

    ASSERT_TRUE(WaitFor([&] { return m_service->GetNumberOfFilesInTransferQueue() == 0; }));
    // An empty queue is not enough to go on: a job is counted off before its callback runs, so the
    // last callback may still be on its way when the count reaches zero.
    ASSERT_TRUE(WaitFor([&] { return probe.calls.load() == 4; }));
    std::lock_guard<std::mutex> guard(probe.lock);
    // The order of the statuses is the order of queuing: the download ends as Downloaded, and the
    // upload and the two deletes as Finished. Jobs that changed places would show here.
    EXPECT_EQ(probe.statusesSeen, (std::vector<int>{eTransferStatusDownloaded, eTransferStatusFinished,
                                                    eTransferStatusFinished, eTransferStatusFinished}));
    // Each callback runs after its own job was counted off.
    ASSERT_EQ(probe.countsSeen.size(), 4u);
    for (size_t i = 0; i < probe.countsSeen.size(); ++i) {
        // When callback i runs, i + 1 of the five jobs are counted off, so at most 5 - (i + 1) = 4
        // - i are left: 4 at the first callback, 1 at the fourth. It can be fewer, because the
        // worker may run before the later jobs are queued.
        EXPECT_LE(probe.countsSeen[i], static_cast<int>(4 - i));
    }
    EXPECT_EQ(ReadTextFile(AppGroup("Presets/a.tvpr")), "body of /bucket/a");
    EXPECT_EQ(ReadTextFile(AppGroup("Presets/c.tvpr")), "body of /bucket/c");
    EXPECT_FALSE(PathExists(local));
    // Two downloads, one upload and one remote delete make 4. The local delete sends nothing.
    EXPECT_EQ(m_server->RequestCount(), 4u);
}

// A callback may use an empty queue as the sign that all transfers are over. A job still counted
// during its own callback would make the last one report 1, and that sign would never come.
TEST_F(WebServiceTest, LastQueuedJobSeesAnEmptyQueueInItsCallback) {
    m_handler = [](const SLoopbackRequest&) { return SLoopbackResponse::Text("x"); };
    QueueProbe probe;
    probe.service = m_service.get();
    m_service->DownloadFileQueued(m_server->Url("/bucket/a").c_str(), AppGroup("Presets/a.tvpr").c_str(), nullptr,
                                  &probe, &OnTransferDone);
    ASSERT_TRUE(WaitFor([&] { return probe.calls.load() == 1; }));
    std::lock_guard<std::mutex> guard(probe.lock);
    // An exact value, unlike the upper bounds of the test before: a single job was queued, so
    // nothing else can be waiting.
    EXPECT_EQ(probe.countsSeen, std::vector<int>{0});
}

TEST_F(WebServiceTest, QueuingFromSeveralThreadsLosesNoJob) {
    m_handler = [](const SLoopbackRequest&) { return SLoopbackResponse::Text("", 204); };
    QueueProbe probe;
    probe.service = m_service.get();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread's number is captured by value, since the loop changes it while the threads
        // run. The rest is captured by reference, which holds because the threads are joined
        // within the test.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i)
                m_service->DeleteRemoteFileQueued(
                    m_server->Url("/bucket/" + std::to_string(t) + "-" + std::to_string(i)).c_str(), "t", &probe,
                    &OnTransferDone);
        });
    }
    for (auto& th : threads) th.join();
    // Four threads with ten deletes each make 40 callbacks. A job lost when two threads queue at
    // once would leave the count short, and the wait would end in failure.
    ASSERT_TRUE(WaitFor([&] { return probe.calls.load() == 40; }));
    EXPECT_EQ(m_service->GetNumberOfFilesInTransferQueue(), 0);
    // Counted at the server too, so a job that called back without sending its request, or sent it
    // twice, is noticed.
    EXPECT_EQ(m_server->RequestCount(), 40u);
}

// What a queued transfer's worker reads of its job's outcome when it ends.
struct SOutcomeSeen {
    CWebService* service = nullptr;
    long status = 0;
    std::string error, etag;
    // Can be fulfilled once; a second set_value would throw. A probe of this type therefore serves
    // a single job.
    std::promise<void> seen;
};

// The three getters are called here, inside the callback, because the outcome belongs to the
// thread that made the call. Asked from the test's thread they would tell of that thread's own
// last call.
void OnOutcomeSeen(void* context) {
    SOutcomeSeen* probe = static_cast<SOutcomeSeen*>(context);
    // Zeroed, and passed as one byte shorter than it is, so the text ends with a null character
    // whatever its length.
    char error[1024] = {};
    probe->service->GetLastErrorMessage(error, sizeof error - 1);
    probe->status = probe->service->GetLastHttpStatus();
    probe->error = error;
    probe->etag = probe->service->GetLastUploadETag();
    // Comes last: the test reads the fields once its wait on this promise returns, and what was
    // written before set_value is visible to it then.
    probe->seen.set_value();
}

// A call's error text and status are read by the thread that made it, whatever a call on another
// thread left in between: a fetch refused on a cloud run's thread keeps its words while an upload
// on the worker succeeds beside it, and the worker reads its upload's status and tag, not the fetch's.
TEST_F(WebServiceTest, ACallsOutcomeIsReadOnItsOwnThreadWhateverACallBesideItLeft) {
    m_handler = [](const SLoopbackRequest& r) {
        if (r.method == "GET") return SLoopbackResponse::Text("<Error><Code>NoSuchKey</Code></Error>", 404);
        SLoopbackResponse ok = SLoopbackResponse::Text("");
        ok.headers.emplace_back("ETag", "\"0123456789abcdef0123456789abcdef\"");
        return ok;
    };
    const std::string gone = m_server->Url("/bucket/gone"), to = AppGroup("Presets/gone.tvpr");
    const std::string source = AppGroup("Presets/up.tvpr");
    ASSERT_TRUE(WriteTextFile(source, "12345"));
    int64_t edited = 0;
    // What the fetch leaves, made alone.
    ASSERT_NE(m_service->FetchBucketObject("t", gone.c_str(), to.c_str(), edited), CWebService::kResultSuccess);
    // The words and the status of the same fetch with nothing beside it. They are the measure for
    // the fetch on the other thread, so the test does not depend on the exact wording.
    const std::string alone = LastError();
    const long aloneStatus = m_service->GetLastHttpStatus();
    ASSERT_FALSE(alone.empty());
    ASSERT_EQ(aloneStatus, 404) << alone;
    // The two promises force the order: the fetch fails on its thread, then the upload runs on the
    // worker, and only then does the first thread read its outcome. Without them the reading could
    // come before the upload and prove nothing.
    std::promise<void> fetched, uploaded;
    std::string fetchError;
    long fetchStatus = 0;
    std::thread run([&] {
        int64_t time = 0;
        m_service->FetchBucketObject("t", gone.c_str(), to.c_str(), time);
        fetched.set_value();
        // Keeps the thread alive with its outcome unread until the upload has ended, the moment at
        // which an outcome shared between threads would have been overwritten.
        uploaded.get_future().wait();
        char error[1024] = {};
        m_service->GetLastErrorMessage(error, sizeof error - 1);
        fetchError = error;
        fetchStatus = m_service->GetLastHttpStatus();
    });
    fetched.get_future().wait();
    SOutcomeSeen probe;
    probe.service = m_service.get();
    ASSERT_TRUE(m_service->UploadFileQueued(source.c_str(), 5, m_server->Url("/bucket/up").c_str(), "t", &probe,
                                            &OnOutcomeSeen));
    probe.seen.get_future().wait();
    uploaded.set_value();
    run.join();
    EXPECT_EQ(fetchError, alone);
    EXPECT_EQ(fetchStatus, aloneStatus);
    EXPECT_EQ(probe.status, 200);
    EXPECT_EQ(probe.error, "");
    // The header carries the tag in double quotes, as HTTP has it; the service gives it without
    // them.
    EXPECT_EQ(probe.etag, "0123456789abcdef0123456789abcdef");
    // This thread's own last call, the fetch made alone, is what it still reads.
    EXPECT_EQ(LastError(), alone);
}

// Every operation is run against the same table of busy answers. One wait and one retry are made
// when Retry-After gives an acceptable number of seconds; otherwise the request fails at once. The
// message then names the status met last.
TEST_F(WebServiceTest, ABusyBucketIsWaitedOnceAsItAsksAndEveryFailureNamesItsCause) {
    const std::string source = AppGroup("Presets/up.tvpr");
    ASSERT_TRUE(WriteTextFile(source, "body"));
    const std::string destination = AppGroup("Presets/down.tvpr");
    std::vector<int> waits;
    // Takes the place of the real wait, so the test notes the seconds asked for and loses no time.
    // True tells the service that the wait ran its course and the retry may go out.
    m_service->SetRetryWaiter([&waits](int seconds) {
        waits.push_back(seconds);
        return true;
    });
    const auto busy = [](int status, const char* retryAfter) {
        SLoopbackResponse r = SLoopbackResponse::Text("<Error><Code>SlowDown</Code></Error>", status);
        if (retryAfter != nullptr) r.headers.emplace_back("Retry-After", retryAfter);
        return r;
    };
    struct SCase {
        const char* name;
        int status;
        const char* retryAfter;  // null: none
        int busyAnswers;         // answers before the bucket takes the request
        // The waits expected, in order. Their number also gives the requests: one for the first
        // attempt and one more for each wait.
        std::vector<int> waits;
        const char* cause;  // empty: the retry succeeds
    };
    // The third row is busy twice: it waits 2 s, meets 429 again and gives up without a second
    // wait. A Retry-After of 0 is still a wait and reaches the waiter as 0, unlike a missing
    // header, 120 s or a date, where the waiter is not called.
    const SCase cases[] = {
        {"waited and taken", 429, "3", 1, {3}, ""},
        {"unavailable, waited and taken", 503, "0", 1, {0}, ""},
        {"still busy after the wait", 429, "2", 2, {2}, "too many requests (HTTP 429)"},
        {"a wait beyond reason", 503, "120", 1, {}, "server unavailable (HTTP 503)"},
        {"no time given", 503, nullptr, 1, {}, "server unavailable (HTTP 503)"},
        {"a date is not believed", 429, "Wed, 21 Oct 2026 07:28:00 GMT", 1, {}, "too many requests (HTTP 429)"},
    };
    const struct {
        const char* name;
        const char* doing;
        std::function<int()> run;
    } operations[] = {
        {"download", "Error occured while downloading file: ",
         [&] { return m_service->DownloadFile(m_server->Url("/bucket/d").c_str(), destination.c_str(), "t"); }},
        {"upload", "Error occured while uploading file: ",
         [&] { return m_service->UploadFile(source.c_str(), 4, m_server->Url("/bucket/u").c_str(), "t"); }},
        {"delete", "Error occured while deleting file: ",
         [&] { return m_service->DeleteRemoteFile(m_server->Url("/bucket/x").c_str(), "t"); }},
    };
    for (const auto& operation : operations) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(std::string(operation.name) + ": " + c.name);
            waits.clear();
            std::atomic<int> answered{0};
            m_handler = [&](const SLoopbackRequest&) {
                // The counter is read before it is raised. With one busy answer the first request
                // compares 0 < 1 and is refused, and the second compares 1 < 1 and gets "ok".
                return answered++ < c.busyAnswers ? busy(c.status, c.retryAfter) : SLoopbackResponse::Text("ok");
            };
            const int result = operation.run();
            EXPECT_EQ(waits, c.waits);
            // With {3} expected, two requests must have come; with no wait, one. This catches a
            // retry made without waiting, which the list of waits would not show.
            EXPECT_EQ(answered.load(), 1 + static_cast<int>(c.waits.size()));
            if (*c.cause == 0) {
                EXPECT_EQ(result, CWebService::kResultSuccess);
            } else {
                EXPECT_NE(result, CWebService::kResultSuccess);
                EXPECT_EQ(LastError(), std::string(operation.doing) + c.cause);
            }
        }
    }
    // A listing page is asked for again the same way.
    waits.clear();
    std::atomic<int> answered{0};
    m_handler = [&](const SLoopbackRequest&) {
        return answered++ == 0
                   ? busy(503, "5")
                   : SLoopbackResponse::Text("<ListBucketResult><Prefix>Users/u</Prefix></ListBucketResult>");
    };
    ::setenv(CWebService::kSessionEnvironmentVariable, "session", 1);
    EXPECT_EQ(m_service->GetGoogleCloudBucketList("t", "Users/u", AppGroup("CloudFilesList.xml").c_str()),
              CWebService::kResultSuccess);
    ::unsetenv(CWebService::kSessionEnvironmentVariable);
    // One element with the value 5, not five elements: the page was refused once, and the header's
    // "5" was passed on as it stood.
    EXPECT_EQ(waits, std::vector<int>{5});
}

TEST_F(WebServiceTest, AFullDiskIsToldAndLeavesTheFileAsItWas) {
    const std::string destination = AppGroup("Presets/full.tvpr");
    ASSERT_TRUE(WriteTextFile(destination, "kept"));
    // Whatever is written where the download goes first meets a full disk.
    CCurlRequest::SetFileWrite([](const void*, size_t, size_t, FILE*) -> size_t {
        // Behaves as fwrite does on a full disk: nothing written and errno saying why. The cause
        // in the message can come only from this errno, because curl itself just reports a failed
        // write.
        errno = ENOSPC;
        return 0;
    });
    m_handler = [](const SLoopbackRequest&) { return SLoopbackResponse::Text(std::string(100000, 'x')); };
    const int result = m_service->DownloadFile(m_server->Url("/bucket/d").c_str(), destination.c_str(), "t");
    // The hook belongs to the class and not to this service, so it is taken off before the checks.
    // Left in place, it would fail the downloads of the tests that follow.
    CCurlRequest::SetFileWrite(nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(m_service->GetTransferStatus(), eTransferStatusFailed);
    EXPECT_EQ(LastError(), "Error occured while downloading file: disk full");
    EXPECT_EQ(ReadTextFile(destination), "kept");
    EXPECT_EQ(testsupport::TemporaryFilesOf(destination), std::vector<std::string>{});
}

// A download's temporary name is made afresh for it, a name of the program's own: whatever stands
// beside its destination beforehand, at the name an older version downloaded under too (a file
// left over, a second name of the user's file, a link to it or to nowhere, a named pipe, a
// folder), is neither written, followed, waited on nor removed, and the download goes in whole,
// leaving nothing of its own beside the destination.
TEST_F(WebServiceTest, ADownloadIsWrittenOnlyAsItsOwnFileAtANameMadeForIt) {
    namespace fs = std::filesystem;
    ::setenv(CWebService::kSessionEnvironmentVariable, "session", 1);
    // Lies outside the app's folders and is what the links and the second name lead to. Its bytes
    // are the evidence that no download was written through one of them.
    const std::string mine = m_root.File("notes.txt");
    const std::string nowhere = m_root.File("nowhere.txt");
    const std::string object = AppGroup("Presets/p.tvpr");
    const std::string listing = AppGroup("CloudFilesList.xml");
    const std::string catalogue = m_root.File("Caches") + "/TarvexProducts.xml";
    const std::string bucketObject = m_server->Url("/bucket/Users/u/p.tvpr");
    const std::vector<SDownload> downloads =
        EveryDownload(*m_service, bucketObject, {object, object, object}, listing, catalogue);
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
    } others[] = {
        {"a file left over", [](const std::string& at) { ASSERT_TRUE(WriteTextFile(at, std::string(200000, 'o'))); }},
        {"a second name of a file", [&](const std::string& at) { fs::create_hard_link(mine, at); }},
        {"a link to the user's file", [&](const std::string& at) { fs::create_symlink(mine, at); }},
        {"a link that leads nowhere", [&](const std::string& at) { fs::create_symlink(nowhere, at); }},
        {"a named pipe", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"a folder", [](const std::string& at) { ASSERT_TRUE(WriteTextFile(at + "/inside.txt", "the user's")); }},
    };
    const std::string notes = "My own notes, not a download.\n";
    ASSERT_TRUE(WriteTextFile(mine, notes));
    for (const auto& download : downloads) {
        // The fixed name made from the destination, where each obstacle is put. The download has
        // to do without it.
        const std::string older = download.destination + ".tmp";
        fs::create_directories(fs::path(older).parent_path());
        for (const auto& other : others) {
            SCOPED_TRACE(std::string(download.name) + " beside " + other.name);
            // Written anew in each round, so the answer found there afterwards comes from this
            // round's download and not from the one before.
            ASSERT_TRUE(WriteTextFile(download.destination, "stored"));
            other.make(older);
            // symlink_status looks at the name itself. With status a link would appear as the file
            // it leads to, and one put in its place could not be told from it.
            const fs::file_type kind = fs::symlink_status(older).type();
            // Read only when it is a regular file, since opening a pipe that has no writer would
            // block the test.
            const std::string held = kind == fs::file_type::regular ? ReadTextFile(older) : std::string();
            m_handler = [&](const SLoopbackRequest&) { return SLoopbackResponse::Text(download.answer); };
            EXPECT_TRUE(download.run()) << LastError();
            EXPECT_EQ(ReadTextFile(download.destination), download.answer);
            EXPECT_EQ(fs::symlink_status(older).type(), kind);
            if (kind == fs::file_type::regular) {
                EXPECT_EQ(ReadTextFile(older), held);
            }
            if (kind == fs::file_type::directory) {
                EXPECT_EQ(ReadTextFile(older + "/inside.txt"), "the user's");
            }
            EXPECT_EQ(ReadTextFile(mine), notes);
            EXPECT_FALSE(PathExists(nowhere));
            EXPECT_EQ(testsupport::TemporaryFilesOf(download.destination), std::vector<std::string>{});
            // Clears the name for the next obstacle. A link is removed as a link, so the user's
            // file behind it stays for the later rounds.
            fs::remove_all(older);
        }
    }
}

// A download's final name is the app's own as well: a link there, wherever it leads or nowhere,
// is replaced by the download as a name, also one that comes to it while the bytes arrive, and
// the file it led to keeps its bytes; a named pipe or a folder there is the user's, left as it is,
// and the failure says what is where.
TEST_F(WebServiceTest, ADownloadTakesItsOwnFinalNameAndNeverTheFileALinkThereLeadsTo) {
    namespace fs = std::filesystem;
    ::setenv(CWebService::kSessionEnvironmentVariable, "session", 1);
    const std::string mine = m_root.File("notes.txt");
    const std::string nowhere = m_root.File("nowhere.txt");
    // The names the app downloads to: a sync's staging name, a product's picture, a conflict's
    // copy, a listing, the catalogue's cache.
    const std::vector<SDownload> downloads =
        EveryDownload(*m_service, m_server->Url("/bucket/Users/u/p.tvpr"),
                      {AppGroup("CloudSync/Incoming/0.part"), AppGroup("Downloads/Products/p.png"),
                       AppGroup("CloudSync/Incoming/conflict-0.part")},
                      AppGroup("CloudSync/CloudFilesList.xml.new"), m_root.File("Caches") + "/TarvexProducts.xml");
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* told;  // nullptr: the download takes the name
        bool whileServed;  // made while the server answers, the download's bytes on their way
    } shapes[] = {
        {"a link to the user's file", [&](const std::string& at) { fs::create_symlink(mine, at); }, nullptr, false},
        {"a link that leads nowhere", [&](const std::string& at) { fs::create_symlink(nowhere, at); }, nullptr, false},
        {"a link to the user's file made during the download",
         [&](const std::string& at) { fs::create_symlink(mine, at); }, nullptr, true},
        {"a named pipe", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
         ": a named pipe is there, not a regular file; it is left as it is", false},
        {"a folder", [](const std::string& at) { fs::create_directory(at); },
         ": a folder is there, not a regular file; it is left as it is", false},
    };
    const std::string notes = "My own notes, not a download.\n";
    ASSERT_TRUE(WriteTextFile(mine, notes));
    for (const auto& download : downloads) {
        fs::create_directories(fs::path(download.destination).parent_path());
        for (const auto& shape : shapes) {
            SCOPED_TRACE(std::string(download.name) + " at " + shape.name);
            // Takes away what the round before left. It removes an empty folder and a link itself,
            // and does nothing where no name exists.
            fs::remove(download.destination);
            if (!shape.whileServed) shape.make(download.destination);
            const fs::file_type kind = fs::symlink_status(download.destination).type();
            m_handler = [&](const SLoopbackRequest&) {
                // The request has arrived but the answer has not been sent, so the link appears
                // after any check made before the download. It can be caught only when the
                // finished file is put in its place.
                if (shape.whileServed) shape.make(download.destination);
                return SLoopbackResponse::Text(download.answer);
            };
            // The one flag covers both outcomes: links must not stop the download, while a pipe or
            // a folder must.
            EXPECT_EQ(download.run(), shape.told == nullptr);
            EXPECT_EQ(ReadTextFile(mine), notes);
            EXPECT_FALSE(PathExists(nowhere));
            EXPECT_EQ(testsupport::TemporaryFilesOf(download.destination), std::vector<std::string>{});
            if (shape.told == nullptr) {
                // The name must now be a file itself. If the link were still there, reading it
                // could show the right bytes although they had been written to the user's file.
                EXPECT_EQ(fs::symlink_status(download.destination).type(), fs::file_type::regular);
                EXPECT_EQ(ReadTextFile(download.destination), download.answer);
            } else {
                EXPECT_EQ(fs::symlink_status(download.destination).type(), kind);
                // The kinds of download tell their failure in different places, some in the error
                // message and some in the last cause. The two are joined by a line break, so that
                // the text sought cannot be found across their border.
                const std::string told = LastError() + "\n" + m_service->GetLastFailureCause();
                EXPECT_NE(told.find(download.destination + shape.told), std::string::npos) << told;
            }
        }
        fs::remove(download.destination);
    }
}

// Here the service waits by itself, as no waiter is set. The test has no bound on time of its own:
// if the wait were not ended, the reset below would last for the rest of the minute.
TEST_F(WebServiceTest, AWaitForABusyBucketEndsWithTheClient) {
    m_handler = [](const SLoopbackRequest&) {
        SLoopbackResponse r = SLoopbackResponse::Text("", 503);
        r.headers.emplace_back("Retry-After", "60");
        return r;
    };
    ASSERT_TRUE(m_service->DownloadFileQueued(m_server->Url("/bucket/d").c_str(), AppGroup("Presets/d.tvpr").c_str(),
                                              "t", nullptr, nullptr));
    while (m_server->RequestCount() == 0) std::this_thread::yield();
    // The worker waits out the bucket's minute; the client going ends the wait, and no second
    // request is sent.
    m_service.reset();
    // A retry sent when the wait was broken off would make this 2.
    EXPECT_EQ(m_server->RequestCount(), 1u);
}
