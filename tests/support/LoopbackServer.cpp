// A small HTTP/1.1 server on 127.0.0.1 that plays the web service and the cloud bucket in tests.
#include "support/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>

namespace testsupport {
namespace {

// One background thread accepts a connection, reads and logs a single request, passes it to the
// handler and writes the response with the delays, filler or length mismatch it asks for, then
// closes the socket. The constructor binds the port and starts that thread; Stop raises m_stop,
// which the loops poll between short waits and reads. m_lock guards the request log and the
// handler, because callers on other threads use both while the server runs.
constexpr size_t kMaxHeaderBytes = 64 * 1024;
constexpr size_t kMaxBodyBytes = 64 * 1024 * 1024;
constexpr int kSocketTimeoutMilliseconds = 5000;

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts keep bytes above 127 from reaching tolower as negative values, which is
        // undefined behaviour.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The second loop stops at b, so a text of blanks only gives an empty string.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// Waits until the socket is readable; false on time-out or error.
bool WaitReadable(int socket, int milliseconds) {
    pollfd p{socket, POLLIN, 0};
    // A hang-up also makes poll return a positive count; the recv that follows then reports the
    // close.
    return ::poll(&p, 1, milliseconds) > 0;
}

bool SendAll(int socket, const char* data, size_t length) {
    while (length > 0) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed client into an error instead of a SIGPIPE that would end the test process.
        ssize_t n = ::send(socket, data, length, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool SendAll(int socket, const std::string& s) { return SendAll(socket, s.data(), s.size()); }

const char* Reason(int status) {
    switch (status) {
        case 100: return "Continue";
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 307: return "Temporary Redirect";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

}  // namespace

std::string SLoopbackRequest::Header(const std::string& name) const {
    for (const auto& h : headers)
        if (EqualNoCase(h.first, name)) return h.second;
    return std::string();
}

bool SLoopbackRequest::HasHeader(const std::string& name) const {
    for (const auto& h : headers)
        if (EqualNoCase(h.first, name)) return true;
    return false;
}

std::string SLoopbackRequest::Path() const {
    size_t q = target.find('?');
    return q == std::string::npos ? target : target.substr(0, q);
}

std::string SLoopbackRequest::Query() const {
    size_t q = target.find('?');
    return q == std::string::npos ? std::string() : target.substr(q + 1);
}

SLoopbackResponse SLoopbackResponse::Text(const std::string& body, int status) {
    SLoopbackResponse r;
    r.status = status;
    r.body = body;
    return r;
}

SLoopbackResponse SLoopbackResponse::Redirect(const std::string& location, int status) {
    SLoopbackResponse r;
    r.status = status;
    r.headers.emplace_back("Location", location);
    r.body = "moved";
    return r;
}

LoopbackServer::LoopbackServer(Handler handler, int maxConnections, int lifetimeSeconds)
    : m_handler(std::move(handler)), m_maxConnections(maxConnections), m_lifetimeSeconds(lifetimeSeconds) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // On failure m_listenSocket stays -1, so IsRunning is false and no thread starts.
    if (s < 0) return;
    int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, so servers running side by side do not collide.
    address.sin_port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(s, 16) != 0) {
        ::close(s);
        return;
    }
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    // getsockname has overwritten address with the port really bound.
    m_port = ntohs(address.sin_port);
    // Set before the thread starts, since Serve polls this socket at once.
    m_listenSocket = s;
    m_thread = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() { Stop(); }

std::string LoopbackServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

// Joins before closing, so the thread never polls a closed descriptor. A second call does nothing,
// which lets the destructor follow an explicit Stop. Must not be called from a handler, which runs
// on the thread being joined.
void LoopbackServer::Stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_listenSocket >= 0) {
        ::close(m_listenSocket);
        m_listenSocket = -1;
    }
}

void LoopbackServer::SetHandler(Handler handler) {
    std::lock_guard<std::mutex> g(m_lock);
    m_handler = std::move(handler);
}

std::vector<SLoopbackRequest> LoopbackServer::Requests() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_requests;
}

size_t LoopbackServer::RequestCount() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_requests.size();
}

void LoopbackServer::ClearRequests() {
    std::lock_guard<std::mutex> g(m_lock);
    m_requests.clear();
}

void LoopbackServer::Serve() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(m_lifetimeSeconds);
    int served = 0;
    // The limits are checked between connections only; a connection in progress is not cut off by
    // the deadline.
    while (!m_stop && served < m_maxConnections && std::chrono::steady_clock::now() < deadline) {
        // The 50 ms wait bounds how long an idle server takes to notice m_stop.
        if (!WaitReadable(m_listenSocket, 50)) continue;
        int c = ::accept4(m_listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        // Counts every accepted connection, even one that never sends a complete request.
        ++served;
        HandleConnection(c);
        ::close(c);
    }
}

void LoopbackServer::HandleConnection(int socket) {
    std::string data;
    size_t headerEnd = std::string::npos;
    char chunk[16384];
    while (headerEnd == std::string::npos) {
        if (m_stop || !WaitReadable(socket, kSocketTimeoutMilliseconds)) return;
        ssize_t n = ::recv(socket, chunk, sizeof chunk, 0);
        if (n <= 0) return;
        data.append(chunk, static_cast<size_t>(n));
        // Searches all the data so far, because the blank line may be split across two reads.
        headerEnd = data.find("\r\n\r\n");
        if (headerEnd == std::string::npos && data.size() > kMaxHeaderBytes) return;
    }

    SLoopbackRequest request;
    {
        std::string head = data.substr(0, headerEnd);
        size_t lineEnd = head.find("\r\n");
        std::string first = head.substr(0, lineEnd);
        size_t a = first.find(' ');
        // With "GET /a?b HTTP/1.1", a is 3 and b is 8, so the target is the 4 characters from
        // position 4. When the first space is missing, the search from npos also gives npos.
        size_t b = first.find(' ', a == std::string::npos ? a : a + 1);
        if (a == std::string::npos || b == std::string::npos) return;
        request.method = first.substr(0, a);
        request.target = first.substr(a + 1, b - a - 1);
        size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
            size_t e = head.find("\r\n", pos);
            // head excludes the blank line's CRLF, so the last header has no line end of its own.
            if (e == std::string::npos) e = head.size();
            std::string line = head.substr(pos, e - pos);
            // Splits at the first colon only, which keeps a port in a Host value. Lines without a
            // colon are skipped.
            size_t colon = line.find(':');
            if (colon != std::string::npos)
                request.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
            pos = e + 2;
        }
    }
    // What remains is the start of the body that arrived along with the headers.
    data.erase(0, headerEnd + 4);

    size_t contentLength = 0;
    std::string lengthText = request.Header("Content-Length");
    // Without this header the length stays 0 and the body is left empty; text that is not a number
    // also gives 0.
    if (!lengthText.empty()) contentLength = std::strtoull(lengthText.c_str(), nullptr, 10);
    if (contentLength > kMaxBodyBytes) return;
    if (EqualNoCase(request.Header("Expect"), "100-continue")) {
        request.sentContinue = true;
        // Sent before the body is read, since the client may hold the body back until it sees
        // this.
        if (!SendAll(socket, "HTTP/1.1 100 Continue\r\n\r\n")) return;
    }
    while (data.size() < contentLength) {
        // Leaves the loop rather than the function, so a request with a short body is still logged
        // and handled.
        if (m_stop || !WaitReadable(socket, kSocketTimeoutMilliseconds)) break;
        ssize_t n = ::recv(socket, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        data.append(chunk, static_cast<size_t>(n));
    }
    request.body = data.substr(0, std::min(contentLength, data.size()));

    Handler handler;
    {
        // Only the log entry and the copy of the handler are made under the lock. The handler runs
        // without it, so it can call Requests or SetHandler without deadlock.
        std::lock_guard<std::mutex> g(m_lock);
        m_requests.push_back(request);
        handler = m_handler;
    }
    SLoopbackResponse response = handler ? handler(request) : SLoopbackResponse::Text("", 404);
    // The request is already in the log, so dropped ones count too.
    if (response.dropConnection) return;

    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) + "\r\n";
    for (const auto& h : response.headers) out += h.first + ": " + h.second + "\r\n";
    // A 10-byte body with missingBytes 5 announces 15, and the close after 10 leaves the client
    // short.
    if (!response.omitLength)
        out +=
            "Content-Length: " + std::to_string(response.body.size() + response.fillerBytes + response.missingBytes) +
            "\r\n";
    out += "Connection: close\r\n\r\n";
    if (!SendAll(socket, out)) return;
    // Waits in short steps so that Stop stays prompt; false when the client has closed.
    auto wait = [&](int milliseconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!m_stop && std::chrono::steady_clock::now() < until) {
            pollfd p{socket, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                char probe;
                // Peeking leaves any bytes in place; a result of 0 means the client has closed its
                // side.
                if (::recv(socket, &probe, 1, MSG_PEEK | MSG_DONTWAIT) == 0) return false;
            }
        }
        return !m_stop;
    };
    if (response.stallMilliseconds > 0 && !wait(response.stallMilliseconds)) return;
    if (response.trickleMilliseconds > 0) {
        // Waits after each byte, so 10 bytes at 50 ms take about half a second.
        for (char c : response.body)
            if (!SendAll(socket, &c, 1) || !wait(response.trickleMilliseconds)) return;
    } else if (!SendAll(socket, response.body)) {
        return;
    }
    const std::string filler(65536, 'x');
    for (size_t sent = 0; sent < response.fillerBytes && !m_stop;) {
        // The last block is cut to fit: 150000 filler bytes go out as 65536, 65536 and 18928.
        const size_t n = std::min(filler.size(), response.fillerBytes - sent);
        if (!SendAll(socket, filler.data(), n)) return;
        sent += n;
    }
}

}  // namespace testsupport
