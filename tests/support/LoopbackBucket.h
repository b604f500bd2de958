// A cloud bucket and the web service's token actions on the loopback server, with faults a test can inject.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/LoopbackServer.h"

namespace testsupport {

// What the bucket does to the requests it is told to spoil.
enum class EBucketFault {
    None,
    Unauthorized,    // 401
    Forbidden,       // 403
    NotFound,        // 404
    ServerError,     // 500
    Stall,           // headers, then nothing for longer than the client waits
    DropConnection,  // closes without an answer
    CutShort,        // announces more bytes than it sends
    Garbled,         // a listing that does not parse
    Html,            // an HTML login page
    PlainHtml,       // a page of another spelling, "<html>" first, with status 200
    OtherBytes,      // other bytes than the object's, of another length, with status 200
    Corrupted,       // the object's bytes with the last one changed: its length, another digest
    RevokeToken,     // the token in force stops being accepted from this request on (401)
    ErrorDocument,   // an XML "Error" document with status 200
    WrongPrefix,     // a listing of another prefix
    TruncatedEmpty,  // a page marked truncated that holds no key and names nowhere to go on
    EmptyListing,    // a well-formed listing of the prefix, marked complete, that holds no object
    HalfListing      // the first half of the page's objects (rounded down), marked complete
};

// How a listing tells where its next page starts.
enum class EListingStyle {
    NextMarker,        // "NextMarker", the last key of the page
    LastKey,           // nothing: the client goes on after the page's last key
    ContinuationToken  // "NextContinuationToken", asked for again as "continuation-token"
};

// Serves, on 127.0.0.1:
//   GET  /bucket?prefix=P[&marker=M | &continuation-token=T]  the objects under P as a
//        listing, pageSize a page
//   GET, PUT, DELETE /bucket/KEY      one object
//   POST /service action=Ping                 "Success"
//   POST /service action=GetGoogleCloudToken  the token (for the known session identifier)
// Bucket requests need "Authorization: Bearer " + the current token; others get 401. An upload
// is answered with the object's ETag, as the listing shows it.
class LoopbackBucket {
public:
    static constexpr const char* kSessionId = "loopback-session";
    static constexpr const char* kToken = "loopback-token";

    // The server stops after that many connections or seconds.
    explicit LoopbackBucket(int maxConnections = 4096, int lifetimeSeconds = 240);
    bool IsRunning() const { return m_server.IsRunning(); }
    std::string ServiceUrl() const { return m_server.Url("/service"); }
    std::string BucketUrl() const { return m_server.Url("/bucket"); }
    LoopbackServer& Server() { return m_server; }

    void PutObject(const std::string& key, const std::string& contents, int64_t lastModified = 1556714096);
    bool HasObject(const std::string& key) const;
    std::string Object(const std::string& key) const;
    size_t ObjectCount() const;
    std::vector<std::string> Keys() const;
    // Objects a listing page holds (at least 1).
    void SetPageSize(int objects);
    void SetListingStyle(EListingStyle style);
    // The edit time an upload carried with the object (0 when none), and the time the bucket
    // shows for it.
    int64_t EditTime(const std::string& key) const;
    int64_t LastModified(const std::string& key) const;
    // How far the bucket's clock, which stamps uploads, is off this machine's.
    void SetClockOffset(int64_t seconds);
    // The next count requests matching method (empty: any) and, when set, only listings, once
    // skip of them have been served as usual.
    void InjectFault(EBucketFault fault, int count = 1, const std::string& method = "", bool listingsOnly = false,
                     int skip = 0);
    // How long a stall lasts.
    void SetStallMilliseconds(int milliseconds);
    // ETags of composed objects ("CJ" and a count, then "-2"), which are no MD5 digest.
    void SetComposedETags(bool composed);
    // The token in force stops being accepted; the token action hands out a new one, or, with
    // refuseNew, only tokens the bucket refuses too.
    void RevokeToken(bool refuseNew = false);
    std::string CurrentToken() const;
    // Runs with the key of each object a GET is answered with, before the answer is sent: what
    // the device's other processes do while a download waits for its bytes.
    void OnObjectServed(std::function<void(const std::string& key)> served);
    // The same for each page of a listing, with the prefix it lists: what the device's other
    // processes do while a listing waits for its bytes.
    void OnListingServed(std::function<void(const std::string& prefix)> served);

    // The requests the server received, counted by kind.
    enum class ERequest { Ping, Token, Listing, Get, Put, Delete };
    int CountRequests(ERequest kind) const;

    // The MD5 digest of the text in hexadecimal.
    static std::string MD5(const std::string& text);

private:
    struct SObject {
        std::string contents;
        int64_t lastModified;
        std::string editTime;  // the upload's edit-time header, given back with the object
    };
    SLoopbackResponse Handle(const SLoopbackRequest& request);
    SLoopbackResponse HandleService(const SLoopbackRequest& request);
    SLoopbackResponse HandleBucket(const SLoopbackRequest& request, EBucketFault fault);
    SLoopbackResponse Listing(const std::string& prefix, const std::string& marker, EBucketFault fault);
    EBucketFault TakeFault(const SLoopbackRequest& request, bool listing);
    std::string ETagOf(const std::string& key, const SObject& object) const;

    mutable std::mutex m_lock;
    std::map<std::string, SObject> m_objects;
    int m_nPageSize = 1000;
    int64_t m_nClockOffset = 0;
    EListingStyle m_listingStyle = EListingStyle::NextMarker;
    EBucketFault m_fault = EBucketFault::None;
    int m_nFaultCount = 0;
    std::string m_strFaultMethod;
    bool m_bFaultListingsOnly = false;
    int m_nFaultSkip = 0;
    int m_nStallMilliseconds = 3000;
    bool m_bComposedETags = false;
    int m_nTokenGeneration = 0;
    bool m_bRefuseNewTokens = false;
    std::function<void(const std::string& key)> m_served;
    std::function<void(const std::string& prefix)> m_listingServed;
    LoopbackServer m_server;
};

}  // namespace testsupport
