// A cloud bucket and the web service's token actions on the loopback server, with faults a test can
// inject.
#include "support/LoopbackBucket.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "foundation/CMD5Calculator.h"

namespace testsupport {
namespace {

// Undoes the %XX escapes of a query value.
std::string Unescape(const std::string& text) {
    // A % with fewer than two characters behind it is copied as it stands; with two, they must
    // begin with a hexadecimal digit, or stoi throws. A plus sign stays a plus sign.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Goes through the pairs between the & signs and returns the first whose name matches, so
// "prefix=a%2Fb&marker=c" gives c for marker. The = is part of the comparison, which keeps "mark"
// from matching "marker". A missing name and an empty value both give an empty string. Form bodies
// are read with it as well as queries.
std::string QueryValue(const std::string& query, const std::string& name) {
    size_t pos = 0;
    while (pos <= query.size()) {
        size_t end = query.find('&', pos);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(pos, end - pos);
        if (pair.compare(0, name.size() + 1, name + "=") == 0) return Unescape(pair.substr(name.size() + 1));
        pos = end + 1;
    }
    return std::string();
}

// One pass over the characters, so the ampersand of an entity just written is not escaped again.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Whole seconds since 1970 in UTC, the milliseconds always zero: 0 gives 1970-01-01T00:00:00.000Z,
// 24 characters, which fit the buffer with their end mark.
std::string IsoTime(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &utc);
    return text;
}

SLoopbackResponse Xml(const std::string& body, int status = 200) {
    SLoopbackResponse r = SLoopbackResponse::Text(body, status);
    r.headers.emplace_back("Content-Type", "application/xml");
    return r;
}

}  // namespace

// The server's handler holds this object's address, so the bucket has to stay where it was made
// while the server runs.
LoopbackBucket::LoopbackBucket(int maxConnections, int lifetimeSeconds)
    : m_server([this](const SLoopbackRequest& request) { return Handle(request); }, maxConnections, lifetimeSeconds) {}

std::string LoopbackBucket::MD5(const std::string& text) {
    // fmemopen may refuse a size of zero, so an empty text is read from an empty temporary file.
    // The const_cast is only for the signature, as the stream is opened for reading.
    FILE* file = text.empty() ? std::tmpfile() : ::fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    char digest[33] = {};
    if (file) {
        CMD5Calculator(file).Calculate(digest);
        std::fclose(file);
    }
    return digest;
}

// Replaces the whole object, its edit time included, which becomes empty. The time is stored as
// given: the clock offset applies to PUT requests alone.
void LoopbackBucket::PutObject(const std::string& key, const std::string& contents, int64_t lastModified) {
    std::lock_guard<std::mutex> g(m_lock);
    m_objects[key] = SObject{contents, lastModified, std::string()};
}

bool LoopbackBucket::HasObject(const std::string& key) const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_objects.count(key) != 0;
}

// A missing object and an empty one both give an empty string; HasObject tells them apart.
std::string LoopbackBucket::Object(const std::string& key) const {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_objects.find(key);
    return it == m_objects.end() ? std::string() : it->second.contents;
}

size_t LoopbackBucket::ObjectCount() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_objects.size();
}

void LoopbackBucket::SetPageSize(int objects) {
    std::lock_guard<std::mutex> g(m_lock);
    // With a page of 0 objects a listing would stop at its first key with no last key to go on
    // from, and the client could never get further.
    m_nPageSize = objects < 1 ? 1 : objects;
}

// Replaces the fault set before. An empty method matches every request, and a negative count never
// runs out, since TakeFault only counts down from above zero. The first skip matching requests
// pass unharmed.
void LoopbackBucket::InjectFault(EBucketFault fault, int count, const std::string& method, bool listingsOnly,
                                 int skip) {
    std::lock_guard<std::mutex> g(m_lock);
    m_fault = fault;
    m_nFaultCount = count;
    m_strFaultMethod = method;
    m_bFaultListingsOnly = listingsOnly;
    m_nFaultSkip = skip;
}

void LoopbackBucket::SetListingStyle(EListingStyle style) {
    std::lock_guard<std::mutex> g(m_lock);
    m_listingStyle = style;
}

// 0 stands for a missing object as well as for one stored without an edit time. The text comes
// from the PUT's header as the client sent it and must start with a number, or stoll throws.
int64_t LoopbackBucket::EditTime(const std::string& key) const {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_objects.find(key);
    return it == m_objects.end() || it->second.editTime.empty() ? 0 : std::stoll(it->second.editTime);
}

// The keys come in the order in which Listing gives them, as both walk the same map.
std::vector<std::string> LoopbackBucket::Keys() const {
    std::lock_guard<std::mutex> g(m_lock);
    std::vector<std::string> keys;
    for (const auto& [key, object] : m_objects) keys.push_back(key);
    return keys;
}

int64_t LoopbackBucket::LastModified(const std::string& key) const {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_objects.find(key);
    return it == m_objects.end() ? 0 : it->second.lastModified;
}

// Takes effect on later PUTs, while stored objects keep their times: with 3600, an object put now
// is dated an hour ahead.
void LoopbackBucket::SetClockOffset(int64_t seconds) {
    std::lock_guard<std::mutex> g(m_lock);
    m_nClockOffset = seconds;
}

// Tags are worked out when they are served and not stored, so this changes those of the objects
// already in the bucket too.
void LoopbackBucket::SetComposedETags(bool composed) {
    std::lock_guard<std::mutex> g(m_lock);
    m_bComposedETags = composed;
}

// Raising the generation changes what CurrentToken returns, so requests that carry the earlier
// token get a 401 until the client fetches another. With refuseNew the fetched one does not work
// either, until a later call clears it.
void LoopbackBucket::RevokeToken(bool refuseNew) {
    std::lock_guard<std::mutex> g(m_lock);
    ++m_nTokenGeneration;
    m_bRefuseNewTokens = refuseNew;
}

// The callback runs with m_lock held, just before the object's bytes are copied into the answer.
// It must not call this bucket's locking methods, such as PutObject, or it would wait for itself.
void LoopbackBucket::OnObjectServed(std::function<void(const std::string& key)> served) {
    std::lock_guard<std::mutex> g(m_lock);
    m_served = std::move(served);
}

// Called under m_lock like the one above, once for each page and not once for each whole listing,
// before the page is put together.
void LoopbackBucket::OnListingServed(std::function<void(const std::string& prefix)> served) {
    std::lock_guard<std::mutex> g(m_lock);
    m_listingServed = std::move(served);
}

std::string LoopbackBucket::CurrentToken() const {
    std::lock_guard<std::mutex> g(m_lock);
    std::string token = kToken;
    if (m_nTokenGeneration != 0) token.append("-").append(std::to_string(m_nTokenGeneration));
    return token;
}

// Goes by the method, path and form of the recorded requests, not by how they were answered. Each
// page of a listing counts as one request.
int LoopbackBucket::CountRequests(ERequest kind) const {
    int count = 0;
    for (const SLoopbackRequest& r : m_server.Requests()) {
        const std::string path = r.Path();
        // The prefix is 8 characters long with its closing slash; "/bucket" without it is the
        // listing's path.
        const bool object = path.compare(0, 8, "/bucket/") == 0;
        bool match = false;
        switch (kind) {
            case ERequest::Ping: match = path == "/service" && QueryValue(r.body, "action") == "Ping"; break;
            case ERequest::Token:
                match = path == "/service" && QueryValue(r.body, "action") == "GetGoogleCloudToken";
                break;
            case ERequest::Listing: match = path == "/bucket" && r.method == "GET"; break;
            case ERequest::Get: match = object && r.method == "GET"; break;
            case ERequest::Put: match = object && r.method == "PUT"; break;
            case ERequest::Delete: match = object && r.method == "DELETE"; break;
        }
        count += match ? 1 : 0;
    }
    return count;
}

// Reads m_bComposedETags without locking, because its callers already hold m_lock.
std::string LoopbackBucket::ETagOf(const std::string& key, const SObject& object) const {
    if (!m_bComposedETags) return MD5(object.contents);
    // A composed object's tag changes with its bytes but is no digest of them.
    std::string tag = "CJ";
    // The key goes into the digest, so equal bytes under two keys get different tags. Only 10
    // digits are taken, and the -2 makes it 14 characters in all, which cannot pass for an MD5 of
    // 32.
    tag.append(MD5(key + object.contents), 0, 10).append("-2");
    return tag;
}

void LoopbackBucket::SetStallMilliseconds(int milliseconds) {
    std::lock_guard<std::mutex> g(m_lock);
    m_nStallMilliseconds = milliseconds;
}

// Requests that do not match the method or the listing condition use up neither the skips nor the
// count. With skip 1 and count 2, the first matching request passes, the second and third get the
// fault, and the fourth passes again.
EBucketFault LoopbackBucket::TakeFault(const SLoopbackRequest& request, bool listing) {
    std::lock_guard<std::mutex> g(m_lock);
    if (m_fault == EBucketFault::None || m_nFaultCount == 0) return EBucketFault::None;
    if (!m_strFaultMethod.empty() && m_strFaultMethod != request.method) return EBucketFault::None;
    if (m_bFaultListingsOnly && !listing) return EBucketFault::None;
    if (m_nFaultSkip > 0) {
        --m_nFaultSkip;
        return EBucketFault::None;
    }
    if (m_nFaultCount > 0) --m_nFaultCount;
    return m_fault;
}

// Faults come in two kinds. Those answered in the switch return before the request is carried out,
// so a PUT met by ServerError stores nothing. The others let the request run and spoil its answer
// afterwards, so a PUT met by Stall or CutShort has stored its object all the same.
SLoopbackResponse LoopbackBucket::Handle(const SLoopbackRequest& request) {
    const std::string path = request.Path();
    const bool listing = path == "/bucket" && request.method == "GET";
    const EBucketFault fault = TakeFault(request, listing);
    switch (fault) {
        case EBucketFault::Unauthorized:
            return SLoopbackResponse::Text("<Error><Code>AuthenticationRequired</Code></Error>", 401);
        case EBucketFault::RevokeToken:
            // TakeFault has let go of m_lock by now, so RevokeToken can take it.
            RevokeToken();
            return SLoopbackResponse::Text("<Error><Code>AuthenticationRequired</Code></Error>", 401);
        case EBucketFault::Forbidden: return SLoopbackResponse::Text("<Error><Code>AccessDenied</Code></Error>", 403);
        case EBucketFault::NotFound: return SLoopbackResponse::Text("<Error><Code>NoSuchKey</Code></Error>", 404);
        case EBucketFault::ServerError:
            return SLoopbackResponse::Text("<Error><Code>InternalError</Code></Error>", 500);
        case EBucketFault::DropConnection: {
            SLoopbackResponse r;
            r.dropConnection = true;
            return r;
        }
        case EBucketFault::Html: {
            SLoopbackResponse r = SLoopbackResponse::Text("<!DOCTYPE html><html><body>Sign in</body></html>");
            r.headers.emplace_back("Content-Type", "text/html");
            return r;
        }
        // A well-formed document with status 200 whose root element is not a listing's: neither
        // the status nor the parser gives it away.
        case EBucketFault::ErrorDocument: return Xml("<?xml version=\"1.0\"?><ERROR><Code>Busy</Code></ERROR>");
        // Begins with blanks, has no doctype and names a charset in its type, so a comparison with
        // the start of the other page or with its exact type does not recognise it.
        case EBucketFault::PlainHtml: {
            SLoopbackResponse r =
                SLoopbackResponse::Text("  <html><head><title>Storage</title></head><body>Try again</body></html>");
            r.headers.emplace_back("Content-Type", "text/html; charset=UTF-8");
            return r;
        }
        default: break;
    }
    SLoopbackResponse response;
    // Answered ahead of the token check and the lookup, so it comes even for a key the bucket does
    // not hold.
    if (fault == EBucketFault::OtherBytes && !listing && path.compare(0, 8, "/bucket/") == 0) {
        SLoopbackResponse r = SLoopbackResponse::Text("other bytes than the object's");
        r.headers.emplace_back("Content-Type", "application/octet-stream");
        return r;
    }
    if (path == "/service")
        response = HandleService(request);
    else if (path == "/bucket" || path.compare(0, 8, "/bucket/") == 0)
        response = HandleBucket(request, fault);
    else
        response = SLoopbackResponse::Text("", 404);
    if (fault == EBucketFault::Stall) {
        std::lock_guard<std::mutex> g(m_lock);
        response.stallMilliseconds = m_nStallMilliseconds;
    } else if (fault == EBucketFault::Corrupted && request.method == "GET" && path.compare(0, 8, "/bucket/") == 0 &&
               response.status == 200 && !response.body.empty()) {
        // Turns one bit of the last byte, so that an a becomes a backquote. The length stays
        // right, and only a comparison of the contents shows the damage.
        response.body.back() = static_cast<char>(response.body.back() ^ 0x01);
    } else if (fault == EBucketFault::CutShort) {
        // A body of 101 bytes is cut to its first 50. missingBytes is set even where the body was
        // empty and there was nothing to cut.
        response.body = response.body.substr(0, response.body.size() / 2);
        response.missingBytes = 64;
    }
    return response;
}

SLoopbackResponse LoopbackBucket::HandleService(const SLoopbackRequest& request) {
    const std::string& form = request.body;
    const std::string action = QueryValue(form, "action");
    if (action == "Ping") return SLoopbackResponse::Text("Success");
    if (action == "GetGoogleCloudToken") {
        if (QueryValue(form, "sessionId") != kSessionId) return SLoopbackResponse::Text("Error:unknown session");
        // CurrentToken locks m_lock itself, so it is called before the block below takes the lock.
        std::string issued = CurrentToken();
        {
            std::lock_guard<std::mutex> g(m_lock);
            // With this ending the token never equals the current one: the service seems to grant
            // it, and the bucket then answers 401.
            if (m_bRefuseNewTokens) issued.append("-refused");
        }
        return SLoopbackResponse::Text(issued);
    }
    return SLoopbackResponse::Text("Error:unknown action");
}

SLoopbackResponse LoopbackBucket::HandleBucket(const SLoopbackRequest& request, EBucketFault fault) {
    // Checked ahead of the path and the method, so a stale token gives 401 even for a missing key.
    // It also has to stand before the lock below, which CurrentToken takes for itself.
    if (request.Header("Authorization") != std::string("Bearer ") + CurrentToken())
        return SLoopbackResponse::Text("<Error><Code>AuthenticationRequired</Code></Error>", 401);
    const std::string path = request.Path();
    if (path == "/bucket") {
        if (request.method != "GET") return SLoopbackResponse::Text("", 405);
        // A continuation token is the last key given, reversed: opaque to the client.
        const std::string token = QueryValue(request.Query(), "continuation-token");
        // A last key of Song/b travels as b/gnoS and is turned back here. A continuation token
        // wins over a marker when both are sent.
        const std::string marker =
            token.empty() ? QueryValue(request.Query(), "marker") : std::string(token.rbegin(), token.rend());
        return Listing(QueryValue(request.Query(), "prefix"), marker, fault);
    }
    const std::string key = Unescape(path.substr(8));
    // Held until the answer is made, through the callback and ETagOf. Listing takes the lock
    // itself and is therefore called above this line.
    std::lock_guard<std::mutex> g(m_lock);
    if (request.method == "GET") {
        auto it = m_objects.find(key);
        if (it == m_objects.end()) return SLoopbackResponse::Text("<Error><Code>NoSuchKey</Code></Error>", 404);
        if (m_served) m_served(key);
        SLoopbackResponse r = SLoopbackResponse::Text(it->second.contents);
        r.headers.emplace_back("Content-Type", "application/octet-stream");
        // Sent only for objects whose PUT carried an edit time.
        if (!it->second.editTime.empty()) r.headers.emplace_back("x-goog-meta-edited", it->second.editTime);
        return r;
    }
    if (request.method == "PUT") {
        // The object is dated by this machine's clock plus the offset, whatever the client says.
        // The reference is to the entry in the map, from which the tag is made.
        SObject& stored = m_objects[key] =
            SObject{request.body, static_cast<int64_t>(std::time(nullptr)) + m_nClockOffset,
                    request.Header("x-goog-meta-edited")};
        SLoopbackResponse r = SLoopbackResponse::Text("");
        std::string tag = "\"";
        tag.append(ETagOf(key, stored)).push_back('"');
        r.headers.emplace_back("ETag", tag);
        return r;
    }
    if (request.method == "DELETE") {
        // erase returns how many entries went, so deleting the same key twice gives 204 and then
        // 404.
        if (m_objects.erase(key) == 0) return SLoopbackResponse::Text("<Error><Code>NoSuchKey</Code></Error>", 404);
        return SLoopbackResponse::Text("", 204);
    }
    return SLoopbackResponse::Text("", 405);
}

// Walks the ordered keys from the first one after marker and passes over those without the prefix.
// With the keys a1, b1 and b2, the prefix b and pages of 1, the first page holds b1 and says it is
// truncated; the next starts after b1, holds b2 and says it is whole.
SLoopbackResponse LoopbackBucket::Listing(const std::string& prefix, const std::string& marker, EBucketFault fault) {
    if (fault == EBucketFault::Garbled)
        return Xml("<?xml version=\"1.0\"?><ListBucketResult><Name>b</Name><Prefix>" + Escaped(prefix) +
                   "</Prefix><Contents><Key>");
    std::lock_guard<std::mutex> g(m_lock);
    if (m_listingServed) m_listingServed(prefix);
    // Only the prefix shown is wrong; the keys are still those asked for.
    const std::string shownPrefix = fault == EBucketFault::WrongPrefix ? prefix + "X" : prefix;
    std::string contents, last;
    int count = 0;
    bool truncated = false;
    // A page cut short that says it is whole: the first half of what it would hold.
    int pageSize = m_nPageSize;
    // Counts the matching keys still to come: with 5 of them and pages of 100 the page holds 2,
    // with a single one it holds none.
    if (fault == EBucketFault::HalfListing) {
        int under = 0;
        for (auto it = m_objects.upper_bound(marker); it != m_objects.end(); ++it)
            under += it->first.compare(0, prefix.size(), prefix) == 0;
        pageSize = std::min(under, m_nPageSize) / 2;
    }
    for (auto it = m_objects.upper_bound(marker); it != m_objects.end(); ++it) {
        if (it->first.compare(0, prefix.size(), prefix) != 0) continue;
        // Tested when a further matching key turns up, so a page that is exactly full with nothing
        // behind it does not count as truncated.
        if (count == pageSize) {
            truncated = fault != EBucketFault::HalfListing;
            break;
        }
        const SObject& o = it->second;
        contents += "<Contents><Key>" + Escaped(it->first) +
                    "</Key><Generation>1</Generation>"
                    "<MetaGeneration>1</MetaGeneration><LastModified>" +
                    IsoTime(o.lastModified) + "</LastModified><ETag>\"" + ETagOf(it->first, o) + "\"</ETag><Size>" +
                    std::to_string(o.contents.size()) + "</Size></Contents>";
        // The next page begins after this key, so none is given twice.
        last = it->first;
        ++count;
    }
    // Says that more follows but gives neither keys nor a marker, which leaves the client no place
    // to go on from.
    if (fault == EBucketFault::TruncatedEmpty) {
        truncated = true;
        contents.clear();
    }
    // Looks just like the listing of a prefix that has no objects.
    if (fault == EBucketFault::EmptyListing) {
        truncated = false;
        contents.clear();
    }
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ListBucketResult>"
        "<Name>mirovel$test</Name><Prefix>" +
        Escaped(shownPrefix) + "</Prefix><Marker>" + Escaped(marker) + "</Marker><IsTruncated>" +
        (truncated ? "true" : "false") + "</IsTruncated>";
    // Where the style is neither of these, no marker is written, and the client has to go on from
    // the last key it was given.
    if (truncated && fault != EBucketFault::TruncatedEmpty) {
        if (m_listingStyle == EListingStyle::NextMarker)
            xml += "<NextMarker>" + Escaped(last) + "</NextMarker>";
        else if (m_listingStyle == EListingStyle::ContinuationToken)
            xml += "<NextContinuationToken>" + Escaped(std::string(last.rbegin(), last.rend())) +
                   "</NextContinuationToken>";
    }
    xml += contents + "</ListBucketResult>";
    return Xml(xml);
}

}  // namespace testsupport
