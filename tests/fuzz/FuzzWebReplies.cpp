// Serves arbitrary bytes as the web service's and the bucket's replies on a loopback server and
// makes each of the client's requests: a status byte, then bodies separated by form feeds, the
// first for the service's requests and each further one a page of the bucket's listing.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FuzzEngineFolders.h"
#include "library/CListBucketResult.h"
#include "library/CWebService.h"
#include "tests/support/LoopbackServer.h"

namespace {

using testsupport::LoopbackServer;
using testsupport::SLoopbackRequest;
using testsupport::SLoopbackResponse;

// One reply set, guarded by its lock, links the fuzz entry point, which refills it for each input,
// with the loopback server's handler, which reads it for each request. Both the set and the server
// are created once and kept for the life of the process, while the client is new each time. The
// replies have to be in place before the first request goes out. Text buffers the client fills
// must come back terminated, and a bucket listing it reports as fetched must parse as complete.
struct SReplies {
    std::mutex lock;
    int status = 200;
    std::vector<std::string> bodies;
    size_t nextPage = 1;
};

SReplies& Replies() {
    static SReplies* replies = new SReplies();
    return *replies;
}

LoopbackServer& Server() {
    static LoopbackServer* server = new LoopbackServer(
        [](const SLoopbackRequest& request) {
            SReplies& r = Replies();
            std::lock_guard<std::mutex> guard(r.lock);
            if (request.Path().rfind("/bucket", 0) == 0) {
                // Each bucket request uses up one body: with "a\fb\fc" the first gets b, the
                // second c and the third a 404, whatever status was chosen, so the pages run out
                // even if each one announces another.
                if (r.nextPage >= r.bodies.size()) return SLoopbackResponse::Text("", 404);
                return SLoopbackResponse::Text(r.bodies[r.nextPage++], r.status);
            }
            return SLoopbackResponse::Text(r.bodies.empty() ? std::string() : r.bodies[0], r.status);
        },
        1 << 30, 1 << 30);
    return *server;
}

void CheckText(const char* text, size_t capacity) {
    if (strnlen(text, capacity) == capacity) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    const std::string scratch = SetUpFuzzEngineFolders();
    LoopbackServer& server = Server();
    if (!server.IsRunning()) std::abort();
    {
        SReplies& r = Replies();
        std::lock_guard<std::mutex> guard(r.lock);
        static const int kStatuses[] = {200, 200, 200, 201, 204, 301, 400, 401, 403, 404, 500, 503};
        // The remainder keeps any byte inside the table: 17 % 12 = 5 gives 301, and three of the
        // twelve slots give 200.
        r.status = kStatuses[data[0] % (sizeof kStatuses / sizeof kStatuses[0])];
        r.bodies.clear();
        r.nextPage = 1;
        const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
        size_t start = 0;
        for (size_t end; (end = text.find('\f', start)) != std::string::npos; start = end + 1)
            r.bodies.push_back(text.substr(start, end - start));
        // The text after the last form feed is added even when empty, so a one-byte input still
        // yields one empty body.
        r.bodies.push_back(text.substr(start));
    }
    CWebService service(nullptr);
    service.SetEndpoints(server.Url("/service").c_str(), server.Url("/bucket").c_str());
    service.SetNetworkTimeouts(5, 5);

    (void)service.PingServer(5);
    // Not initialised, so the checks below depend on each session leaving a terminated string
    // here, even when its request fails.
    char reply[4096];
    const char* pairs[] = {"name", "value", nullptr};
    (void)service.ProcessCurlSession("Fuzz", pairs, false, reply, sizeof reply, 5);
    CheckText(reply, sizeof reply);
    (void)service.ProcessCurlSession("Fuzz", pairs, true, reply, sizeof reply, 5);
    CheckText(reply, sizeof reply);
    char token[256] = {};
    (void)service.GetGoogleCloudAccessToken(token, sizeof token);
    CheckText(token, sizeof token);
    (void)service.RegisterPushNotificationToken("0123456789ABCDEF");
    const std::string listing = scratch + "/CloudFilesList.xml";
    if (service.GetGoogleCloudBucketList("token", "Users/u/Mirovel", listing.c_str()) == 2) {
        // Only a whole listing replaces the stored one.
        CListBucketResult result(listing.c_str(), "Users/u/Mirovel");
        if (!result.IsComplete()) std::abort();
    }
    char error[1024];
    service.GetLastErrorMessage(error, sizeof error - 1);
    CheckText(error, sizeof error);
    return 0;
}
