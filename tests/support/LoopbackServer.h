// A small HTTP/1.1 server on 127.0.0.1 that plays the web service and the cloud bucket in tests.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

// One request as the server read it.
struct SLoopbackRequest {
    std::string method;
    std::string target;  // path and query, as sent
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool sentContinue = false;  // the client asked "Expect: 100-continue" and was answered

    // The value of the first header of that name (compared without case); empty when absent.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
    std::string Path() const;   // the target before "?"
    std::string Query() const;  // the target after "?", empty when none
};

// What the server sends back.
struct SLoopbackResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Sends the headers and then waits this long before the body (to exercise time-outs).
    int stallMilliseconds = 0;
    // Closes the connection without answering.
    bool dropConnection = false;
    // Sends the body one byte at a time, this long apart (a server that trickles).
    int trickleMilliseconds = 0;
    // Sends this many filler bytes ('x') after the body, without holding them in memory.
    size_t fillerBytes = 0;
    // Leaves out the Content-Length header: the body ends when the connection closes.
    bool omitLength = false;
    // Announces this many bytes more than it sends, then closes (a body cut short).
    size_t missingBytes = 0;

    static SLoopbackResponse Text(const std::string& body, int status = 200);
    static SLoopbackResponse Redirect(const std::string& location, int status = 302);
};

// Serves one connection at a time on its own thread. Every connection is answered with
// "Connection: close". The server stops itself after maxConnections connections or after its
// lifetime has run out, whichever comes first, and always on destruction.
class LoopbackServer {
public:
    using Handler = std::function<SLoopbackResponse(const SLoopbackRequest&)>;

    explicit LoopbackServer(Handler handler, int maxConnections = 256, int lifetimeSeconds = 60);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool IsRunning() const { return m_listenSocket >= 0; }
    int Port() const { return m_port; }
    // "http://127.0.0.1:PORT" followed by path.
    std::string Url(const std::string& path = "") const;

    void Stop();
    // Replaces the handler; the next connection uses the new one.
    void SetHandler(Handler handler);

    std::vector<SLoopbackRequest> Requests() const;
    size_t RequestCount() const;
    void ClearRequests();

private:
    void Serve();
    void HandleConnection(int socket);

    Handler m_handler;
    mutable std::mutex m_lock;
    std::vector<SLoopbackRequest> m_requests;
    std::atomic<bool> m_stop{false};
    int m_listenSocket = -1;
    int m_port = 0;
    int m_maxConnections;
    int m_lifetimeSeconds;
    std::thread m_thread;
};

// What a fixture's tests assign their handler to, in the body or as it tears down, while the
// server's thread takes requests; the server's handler is Serve(). A request calls the handler set
// when it came, a 404 when none is; the slot outlives the servers that call it.
class LoopbackHandlerSlot {
public:
    LoopbackHandlerSlot& operator=(LoopbackServer::Handler handler) {
        std::lock_guard<std::mutex> g(m_lock);
        m_handler = std::move(handler);
        return *this;
    }
    LoopbackServer::Handler Serve() {
        return [this](const SLoopbackRequest& request) {
            LoopbackServer::Handler handler;
            {
                std::lock_guard<std::mutex> g(m_lock);
                handler = m_handler;
            }
            return handler ? handler(request) : SLoopbackResponse::Text("", 404);
        };
    }

private:
    std::mutex m_lock;
    LoopbackServer::Handler m_handler;
};

}  // namespace testsupport
