// The web service against the loopback test bucket: the token, listings followed page by page, objects, and every listing fault.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CCommonHelpers.h"
#include "library/CListBucketResult.h"
#include "library/CUserManager.h"
#include "library/CWebService.h"
#include "library/WebServiceFixture.h"
#include "support/LoopbackBucket.h"
#include "support/TestSupport.h"

using testsupport::EBucketFault;
using testsupport::LoopbackBucket;
using testsupport::ReadTextFile;
using testsupport::WriteTextFile;

namespace {

// Drives CWebService and CUserManager against a bucket served on this machine, and checks both
// what the caller gets and which requests arrived. A test usually gets a token through the session
// variable and passes it to a listing, upload, download or delete. It then reads the result or
// transfer status, the files in the test's folder, and the bucket's own objects and request log.
// The log is cleared right before the calls to be counted, which keeps the token's own request out
// of the count. The session variable belongs to the whole process, so SetUp sets it and TearDown
// removes it.
const char kPrefix[] = "Users/u/Mirovel";

class CloudBucketTest : public testsupport::PlatformTest {
protected:
    // The base class is set up first. The service gets its addresses from the running bucket, so
    // the bucket is checked before the service is made. The small timeouts and deadline let a
    // stalled request fail soon instead of holding up the test.
    void SetUp() override {
        PlatformTest::SetUp();
        ::setenv(CWebService::kSessionEnvironmentVariable, LoopbackBucket::kSessionId, 1);
        ASSERT_TRUE(m_bucket.IsRunning());
        m_service = std::make_unique<CWebService>(nullptr);
        m_service->SetEndpoints(m_bucket.ServiceUrl().c_str(), m_bucket.BucketUrl().c_str());
        m_service->SetNetworkTimeouts(1, 1);
        m_service->SetRequestDeadline(2, 8192);
    }
    // Undoes SetUp in reverse: the service goes first, while the variable, the bucket and the base
    // class's set-up are still there.
    void TearDown() override {
        m_service.reset();
        ::unsetenv(CWebService::kSessionEnvironmentVariable);
        PlatformTest::TearDown();
    }
    std::string Token() {
        char token[256] = {};
        // This is an EXPECT because an ASSERT cannot be used in a function that returns a value.
        // If the request fails and writes nothing, the zeroed buffer gives an empty token.
        EXPECT_EQ(m_service->GetGoogleCloudAccessToken(token, sizeof token), CWebService::kResultSuccess);
        return token;
    }
    std::string File(const std::string& name) const { return m_root.File(name); }

    // Declared before the service, so it is destroyed after it.
    LoopbackBucket m_bucket;
    std::unique_ptr<CWebService> m_service;
};

}  // namespace

TEST_F(CloudBucketTest, TokenAndPingComeFromTheService) {
    EXPECT_EQ(m_service->PingServer(2), CWebService::kResultSuccess);
    // The session the bucket knows, set in SetUp, is what earns this token.
    EXPECT_EQ(Token(), LoopbackBucket::kToken);
    // A session the service knows no account by.
    ::setenv(CWebService::kSessionEnvironmentVariable, "someone-else", 1);
    char token[256] = {};
    EXPECT_EQ(m_service->GetGoogleCloudAccessToken(token, sizeof token), CWebService::kResultNoAccount);
    // A refused request leaves no token text in the caller's buffer.
    EXPECT_STREQ(token, "");
}

TEST_F(CloudBucketTest, ListingIsFollowedToItsLastPage) {
    for (const char* name : {"a.tvpr", "b.tvpr", "c.tvpr", "d.tvpr", "e.tvpr"})
        m_bucket.PutObject(std::string(kPrefix) + "/Presets/" + name, std::string("preset ") + name);
    // This key begins with the same characters as the prefix but lies in a sibling folder. It must
    // not be counted among the five files below.
    m_bucket.PutObject("Users/u/MirovelX/other.tvpr", "not ours");
    // Five objects at two a page make three pages: a and b, c and d, then e.
    m_bucket.SetPageSize(2);
    const std::string token = Token();
    const std::string listing = File("CloudFilesList.xml");
    // The token's request is dropped from the log, so that the three requests counted below are
    // the pages alone.
    m_bucket.Server().ClearRequests();
    ASSERT_EQ(m_service->GetGoogleCloudBucketList(token.c_str(), kPrefix, listing.c_str()),
              CWebService::kResultSuccess);

    // The pages were joined into one file, which reads as a complete listing with nothing left to
    // fetch.
    CListBucketResult result(listing.c_str(), kPrefix);
    ASSERT_TRUE(result.IsComplete());
    ASSERT_EQ(result.GetNumberOfFiles(), 5);
    EXPECT_STREQ(result.GetName(), "mirovel#test");
    EXPECT_STREQ(result.GetFile(4)->GetRelativePath(), "/Presets/e.tvpr");
    EXPECT_EQ(result.GetFile(0)->GetMD5Hash(), LoopbackBucket::MD5("preset a.tvpr"));
    // "preset a.tvpr" is 13 bytes long.
    EXPECT_EQ(result.GetFile(0)->GetSize(), 13);
    EXPECT_EQ(result.GetFile(0)->GetLastModified(), 1556714096);
    const auto requests = m_bucket.Server().Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].target, "/bucket?prefix=Users/u/Mirovel");
    // The marker is the last key of the first page. Its slashes are percent-encoded, while those
    // of the prefix go as they are.
    EXPECT_EQ(requests[1].target, "/bucket?prefix=Users/u/Mirovel&marker=Users%2Fu%2FMirovel%2FPresets%2Fb.tvpr");
    // The token has to go with the later pages too, not just with the first.
    for (const auto& r : requests) EXPECT_EQ(r.Header("Authorization"), std::string("Bearer ") + token);
}

TEST_F(CloudBucketTest, ABucketOfAnySizeListsWholeHoweverItsPagesGoOn) {
    // Past a thousand keys, a page a thousand: buckets that name no next marker mean the page's
    // last key, and those of continuation tokens are asked for the next with the token.
    constexpr int kObjects = 2001;
    char name[64];
    for (int i = 0; i < kObjects; ++i) {
        std::snprintf(name, sizeof name, "/Presets/%05d.tvpr", i);
        m_bucket.PutObject(std::string(kPrefix) + name, "p");
    }
    const std::string token = Token();
    const std::string listing = File("CloudFilesList.xml");
    const struct {
        const char* name;
        testsupport::EListingStyle style;
        // The second page is asked for after key 00999, the last of the first thousand. A
        // continuation token is percent-encoded like a marker, and the request then also carries
        // list-type=2.
        const char* secondPage;  // how the second page is asked for
    } cases[] = {
        {"next marker", testsupport::EListingStyle::NextMarker, "&marker=Users%2Fu%2FMirovel%2FPresets%2F00999.tvpr"},
        {"last key", testsupport::EListingStyle::LastKey, "&marker=Users%2Fu%2FMirovel%2FPresets%2F00999.tvpr"},
        {"continuation token", testsupport::EListingStyle::ContinuationToken,
         "&list-type=2&continuation-token=rpvt.99900%2FsteserP%2FlevoriM%2Fu%2FsresU"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_bucket.SetListingStyle(c.style);
        // Each style starts with an empty log, as requests[1] has to be its own second page.
        m_bucket.Server().ClearRequests();
        ASSERT_EQ(m_service->GetGoogleCloudBucketList(token.c_str(), kPrefix, listing.c_str()),
                  CWebService::kResultSuccess);
        CListBucketResult result(listing.c_str(), kPrefix);
        ASSERT_TRUE(result.IsComplete());
        ASSERT_EQ(result.GetNumberOfFiles(), kObjects);
        EXPECT_STREQ(result.GetFile(kObjects - 1)->GetRelativePath(), "/Presets/02000.tvpr");
        const auto requests = m_bucket.Server().Requests();
        // 2001 objects make pages of 1000, 1000 and 1, so the last page holds a single key.
        ASSERT_EQ(requests.size(), 3u);
        EXPECT_EQ(requests[1].target, std::string("/bucket?prefix=Users/u/Mirovel") + c.secondPage);
    }
}

TEST_F(CloudBucketTest, EveryListingFaultFailsAndKeepsThePreviousListing) {
    m_bucket.PutObject(std::string(kPrefix) + "/a.tvpr", "a");
    m_bucket.PutObject(std::string(kPrefix) + "/b.tvpr", "b");
    m_bucket.PutObject(std::string(kPrefix) + "/c.tvpr", "c");
    // Longer than the service waits under the limits of SetUp, so the stall case ends as a failure
    // and not as a slow success.
    m_bucket.SetStallMilliseconds(4000);
    const std::string token = Token();
    const std::string listing = File("CloudFilesList.xml");
    // Known text stands where the listing goes. Finding it unchanged after a fault shows that the
    // file is replaced only by a whole listing.
    ASSERT_TRUE(WriteTextFile(listing, "previous listing"));
    struct Case {
        const char* name;
        EBucketFault fault;
        // With 1 the first page arrives well and the fault hits the second, when part of the
        // listing has already been fetched.
        int skip;  // pages served well before the fault
    } cases[] = {
        {"401", EBucketFault::Unauthorized, 0},
        {"403", EBucketFault::Forbidden, 0},
        {"404", EBucketFault::NotFound, 0},
        {"500", EBucketFault::ServerError, 0},
        {"stall", EBucketFault::Stall, 0},
        {"dropped connection", EBucketFault::DropConnection, 0},
        {"body cut short", EBucketFault::CutShort, 0},
        {"garbled", EBucketFault::Garbled, 0},
        {"html", EBucketFault::Html, 0},
        {"error document", EBucketFault::ErrorDocument, 0},
        {"wrong prefix", EBucketFault::WrongPrefix, 0},
        {"truncated with nowhere to go on", EBucketFault::TruncatedEmpty, 0},
        {"second page garbled", EBucketFault::Garbled, 1},
        {"second page of another prefix", EBucketFault::WrongPrefix, 1},
        {"second page dropped", EBucketFault::DropConnection, 1},
    };
    // Three objects at two a page give two pages, which the cases that skip one page need.
    m_bucket.SetPageSize(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_bucket.InjectFault(c.fault, 1, "GET", true, c.skip);
        EXPECT_NE(m_service->GetGoogleCloudBucketList(token.c_str(), kPrefix, listing.c_str()),
                  CWebService::kResultSuccess);
        EXPECT_EQ(ReadTextFile(listing), "previous listing");
        // A failed listing also cleans up after itself: neither a temporary file of the listing
        // nor the file of a single page stays in the folder.
        EXPECT_EQ(testsupport::TemporaryFilesOf(listing), std::vector<std::string>{});
        EXPECT_FALSE(testsupport::PathExists(listing + ".tmp.page"));
    }
    // Without a fault the same bucket lists whole.
    m_bucket.InjectFault(EBucketFault::None, 0);
    // The first success after all the faults replaces the old text, so no fault has left the
    // service unable to list.
    EXPECT_EQ(m_service->GetGoogleCloudBucketList(token.c_str(), kPrefix, listing.c_str()),
              CWebService::kResultSuccess);
    EXPECT_EQ(CListBucketResult(listing.c_str(), kPrefix).GetNumberOfFiles(), 3);
    // A wrong token is turned away by the bucket itself.
    EXPECT_NE(m_service->GetGoogleCloudBucketList("wrong", kPrefix, listing.c_str()), CWebService::kResultSuccess);
}

TEST_F(CloudBucketTest, ObjectsGoUpComeDownAndAreDeletedWithTheToken) {
    const std::string token = Token();
    const std::string key = std::string(kPrefix) + "/Presets/Pad.tvpr";
    const std::string url = m_bucket.BucketUrl() + "/" + key;
    const std::string local = File("AppGroup/Presets/Pad.tvpr");
    ASSERT_TRUE(WriteTextFile(local, "pad preset"));
    // The transfer calls are checked through GetTransferStatus, which tells how the latest one
    // ended. The 10 is the length of "pad preset" in bytes.
    m_service->UploadFile(local.c_str(), 10, url.c_str(), token.c_str());
    EXPECT_EQ(m_service->GetTransferStatus(), eTransferStatusFinished);
    EXPECT_EQ(m_bucket.Object(key), "pad preset");

    const std::string copy = File("AppGroup/Copy/Pad.tvpr");
    m_service->DownloadFile(url.c_str(), copy.c_str(), token.c_str());
    // A finished download has a status of its own, unlike uploads and deletions, which both end as
    // Finished.
    EXPECT_EQ(m_service->GetTransferStatus(), eTransferStatusDownloaded);
    EXPECT_EQ(ReadTextFile(copy), "pad preset");

    m_service->DownloadFile(url.c_str(), File("AppGroup/Copy/Refused.tvpr").c_str(), "wrong");
    EXPECT_EQ(m_service->GetTransferStatus(), eTransferStatusFailed);
    // The refused download leaves no file at its target, so the bucket's answer to the wrong token
    // cannot pass for a preset.
    EXPECT_FALSE(testsupport::PathExists(File("AppGroup/Copy/Refused.tvpr")));

    m_service->DeleteRemoteFile(url.c_str(), token.c_str());
    EXPECT_EQ(m_service->GetTransferStatus(), eTransferStatusFinished);
    EXPECT_FALSE(m_bucket.HasObject(key));
}

TEST_F(CloudBucketTest, AKeyOfTheBucketsLengthGoesWholeAndALongerAddressIsRefusedNotCut) {
    const std::string token = Token();
    const std::string local = File("AppGroup/Presets/Pad.tvpr");
    ASSERT_TRUE(WriteTextFile(local, "pad preset"));
    // Every byte of a key of emoji is percent-encoded: 1024 bytes become an address of 3 KB.
    std::string name;
    while (std::string(kPrefix).size() + 1 + name.size() + 4 + 5 <= 1024) name += "\xF0\x9F\x8E\xB9";
    // The loop adds four bytes at a time and stops at 1000 bytes, or 250 emoji. With the 15 bytes
    // of the prefix, the slash and the 5 of ".tvpr" the key has 1021 bytes, just within the 1024
    // of a key.
    const std::string key = std::string(kPrefix) + "/" + name + ".tvpr";
    ASSERT_LE(key.size(), 1024u);
    const std::string url = m_bucket.BucketUrl() + "/" + CCommonHelpers::PercentEncode(key, "/");
    // The 1000 emoji bytes alone become 3000 characters, three for each byte, before the rest of
    // the address is added.
    ASSERT_GT(url.size(), 3000u);
    m_service->UploadFile(local.c_str(), 10, url.c_str(), token.c_str());
    EXPECT_EQ(m_service->GetTransferStatus(), eTransferStatusFinished);
    // The object is found under the unencoded key, so the long address arrived whole and was
    // decoded back to the same bytes.
    EXPECT_EQ(m_bucket.Object(key), "pad preset");
    m_service->DeleteRemoteFile(url.c_str(), token.c_str());
    EXPECT_EQ(m_service->GetTransferStatus(), eTransferStatusFinished);
    EXPECT_FALSE(m_bucket.HasObject(key));
    // Past what an address may hold, nothing is sent: a cut address would name another object.
    const std::string longer = url + std::string(CWebService::kMaxAddressBytes, 'x');
    // From here the log has to stay empty through an upload, a download and a deletion, each of
    // which must fail before it connects.
    m_bucket.Server().ClearRequests();
    m_service->UploadFile(local.c_str(), 10, longer.c_str(), token.c_str());
    EXPECT_EQ(m_service->GetTransferStatus(), eTransferStatusFailed);
    m_service->DownloadFile(longer.c_str(), File("AppGroup/Copy/x.tvpr").c_str(), token.c_str());
    EXPECT_EQ(m_service->GetTransferStatus(), eTransferStatusFailed);
    m_service->DeleteRemoteFile(longer.c_str(), token.c_str());
    EXPECT_EQ(m_service->GetTransferStatus(), eTransferStatusFailed);
    EXPECT_TRUE(m_bucket.Server().Requests().empty());
    // The bucket's one object was deleted above, and the refused upload has not put another there
    // under a shortened name.
    EXPECT_EQ(m_bucket.ObjectCount(), 0u);
}

TEST(CloudTokenTest, TheTokenGoesOnlyToHttpsOrLoopbackAddresses) {
    const std::pair<const char*, bool> cases[] = {
        {"https://storage.example/bucket/k", true},
        {"HTTPS://storage.example/bucket", true},
        {"http://127.0.0.1:8080/bucket/k", true},
        {"http://127.9.8.7/bucket", true},
        {"http://localhost:1/bucket", true},
        {"http://[::1]:1/bucket", true},
        {"http://storage.example/bucket", false},
        {"http://127.0.0.1.example/bucket", false},
        {"http://127.0.0.1@storage.example/bucket", false},
        {"http://0.0.0.0:1/bucket", false},
        {"ftp://127.0.0.1/bucket", false},
        {"127.0.0.1/bucket", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases) EXPECT_EQ(CWebService::MayCarryToken(url), allowed) << url;
    EXPECT_FALSE(CWebService::MayCarryToken(nullptr));
}

TEST_F(CloudBucketTest, ARequestThatWouldCarryTheTokenElsewhereSendsNothing) {
    // 0.0.0.0 reaches this machine, so a request that went out anyway would arrive here.
    const std::string elsewhere = "http://0.0.0.0:" + std::to_string(m_bucket.Server().Port()) + "/bucket";
    const std::string local = File("up.tvpr");
    WriteTextFile(local, "up");
    m_bucket.Server().ClearRequests();
    // The address is plain http to a host that is not loopback, so MayCarryToken turns it down.
    m_service->UploadFile(local.c_str(), 2, (elsewhere + "/" + kPrefix + "/up.tvpr").c_str(), LoopbackBucket::kToken);
    EXPECT_EQ(m_service->GetTransferStatus(), eTransferStatusFailed);
    m_service->DownloadFile((elsewhere + "/" + kPrefix + "/up.tvpr").c_str(), File("down.tvpr").c_str(),
                            LoopbackBucket::kToken);
    EXPECT_EQ(m_service->GetTransferStatus(), eTransferStatusFailed);
    m_service->DeleteRemoteFile((elsewhere + "/" + kPrefix + "/up.tvpr").c_str(), LoopbackBucket::kToken);
    EXPECT_EQ(m_service->GetTransferStatus(), eTransferStatusFailed);
    // The listing takes its address from the endpoints and not from an argument, so the bucket's
    // endpoint is moved elsewhere for this last call.
    m_service->SetEndpoints(m_bucket.ServiceUrl().c_str(), elsewhere.c_str());
    EXPECT_NE(m_service->GetGoogleCloudBucketList(LoopbackBucket::kToken, kPrefix, File("list.xml").c_str()),
              CWebService::kResultSuccess);
    // The first seven characters of the path are compared with "/bucket", so a request to another
    // path on the same server would not count against the test.
    for (const auto& request : m_bucket.Server().Requests()) EXPECT_NE(request.Path().compare(0, 7, "/bucket"), 0);
}

TEST_F(CloudBucketTest, TheUserManagerKeepsATokenForAnHourAndRefusesAnUnsafeAccount) {
    CUserManager user;
    EXPECT_STREQ(user.GetCloudPath(), "");
    // The account's name becomes one folder of the cloud path, so a name that is empty, climbs up
    // or holds a slash is refused.
    for (const char* bad : {"", "..", "a/b", "../../x"}) EXPECT_FALSE(user.SetCloudAccount(bad)) << bad;
    ASSERT_TRUE(user.SetCloudAccount("u"));
    // Account "u" gives "Users/u/Mirovel": the name goes between two fixed folders.
    EXPECT_STREQ(user.GetCloudPath(), kPrefix);
    m_bucket.Server().ClearRequests();
    const char* token = user.GetCloudAccessToken(m_service.get());
    ASSERT_NE(token, nullptr);
    EXPECT_STREQ(token, LoopbackBucket::kToken);
    EXPECT_STREQ(user.GetCloudAccessToken(m_service.get()), LoopbackBucket::kToken);
    // Two calls gave the token but one request went out: the second was answered from the token
    // the manager keeps.
    EXPECT_EQ(m_bucket.Server().RequestCount(), 1u);
    // A token that cannot be had is none, and is asked for again the next time.
    user.ClearCloudAccessToken();
    ::setenv(CWebService::kSessionEnvironmentVariable, "someone-else", 1);
    // The kept token was cleared first; with it still there, the unknown session would not have
    // been noticed.
    EXPECT_EQ(user.GetCloudAccessToken(m_service.get()), nullptr);
    ::setenv(CWebService::kSessionEnvironmentVariable, LoopbackBucket::kSessionId, 1);
    // The failure was not remembered: once the session is good again, the next call gets a token.
    EXPECT_STREQ(user.GetCloudAccessToken(m_service.get()), LoopbackBucket::kToken);
}
