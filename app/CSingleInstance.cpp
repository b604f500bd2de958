// One app per user's folders: the first start listens on a socket only its user can reach; a later
// start hands it its files and ends.
#include "app/CSingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/foundation/BoundedLock.h"
#include "platform/foundation/DispatchQueue.h"

namespace {

// What a request begins with; the paths follow, each ended by a NUL (no path holds one).
constexpr char kGreeting[] = "MIROVEL-OPEN-1";
constexpr char kAnswer[] = "ok\n";
// The most a request may hold, and how long its sender may take to send it.
constexpr size_t kMaxRequestBytes = size_t(1) << 20;
constexpr int kRequestMilliseconds = 5000;
constexpr const char* kNotTaken = "the running app did not take the files";
// How long a later start waits for the running app's answer (it opens the files first).
constexpr int kAnswerMilliseconds = 30000;
// How long a start waits for the starts' lock, and the quit for it.
constexpr double kLockSeconds = 1.0;
constexpr double kQuitLockSeconds = 0.2;

// A folder of this user's own that nobody else may enter, not a link.
bool IsPrivateFolder(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 077) == 0;
}

// FNV-1a: the same for every build, so two copies of the program find each other.
std::string Hash(const std::string& text) {
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}

bool PeerIsThisUser(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == getuid();
}

bool SendAll(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        const ssize_t sent = send(fd, bytes, length, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

// Reads until the other side ends or the deadline or the limit passes; false unless it ended.
bool ReceiveAll(int fd, std::string& out, size_t limit, int milliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    char buffer[4096];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd wait{fd, POLLIN, 0};
        const int ready = poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (out.size() + static_cast<size_t>(got) > limit) return false;
        out.append(buffer, static_cast<size_t>(got));
    }
}

}  // namespace

std::string CSingleInstance::SocketPath(const std::string& folders, std::string& error) {
    std::string folder;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') folder = runtime;
    if (folder.empty() || !IsPrivateFolder(folder)) {
        folder = "/tmp/mirovel-" + std::to_string(getuid());
        mkdir(folder.c_str(), 0700);
        if (!IsPrivateFolder(folder)) {
            error = folder + " is not a folder of this user's own";
            return "";
        }
    }
    const std::string path = folder + "/mirovel-" + Hash(folders) + ".sock";
    sockaddr_un address{};
    if (!FillAddress(path, address)) {
        error = "the path of the app's socket is too long: " + path;
        return "";
    }
    return path;
}

CSingleInstance::EStart CSingleInstance::start(const std::string& socketPath, const std::vector<std::string>& files,
                                               std::string& error) {
    // An app that was ending as this start connected closes the connection unanswered; by the
    // next try its socket has gone and this start becomes the app.
    EStart started = EStart::kAlone;
    for (int attempt = 0; attempt < 3; ++attempt) {
        started = tryStart(socketPath, files, error);
        if (started != EStart::kAlone || m_nListen >= 0 || error != kNotTaken) break;
    }
    return started;
}

CSingleInstance::EStart CSingleInstance::tryStart(const std::string& socketPath, const std::vector<std::string>& files,
                                                  std::string& error) {
    sockaddr_un address{};
    if (!FillAddress(socketPath, address)) {
        error = "the path of the app's socket is too long: " + socketPath;
        return EStart::kAlone;
    }
    // Starts that race each other take turns: one listens, the others find it. A start holds the
    // lock a moment; one stopped while it holds it (a debugger, SIGSTOP) keeps no other waiting
    // for long, which then runs on its own.
    const int lock = open((socketPath + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    const platform::ELockWait locked =
        lock >= 0 ? platform::LockWithin(lock, LOCK_EX, kLockSeconds) : platform::ELockWait::Unavailable;
    if (locked != platform::ELockWait::Taken) {
        error = "cannot lock " + socketPath + ".lock: " +
                (locked == platform::ELockWait::HeldElsewhere ? std::string("another start holds it")
                                                              : std::string(std::strerror(errno)));
        if (lock >= 0) close(lock);
        return EStart::kAlone;
    }
    const auto unlock = [lock] { close(lock); };

    const int peer = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (peer >= 0 && connect(peer, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        unlock();
        std::string request(kGreeting, sizeof kGreeting);
        for (const std::string& file : files) request.append(file.c_str(), file.size() + 1);
        std::string answer;
        const bool answered = PeerIsThisUser(peer) && SendAll(peer, request.data(), request.size()) &&
                              shutdown(peer, SHUT_WR) == 0 &&
                              ReceiveAll(peer, answer, sizeof kAnswer, kAnswerMilliseconds) && answer == kAnswer;
        close(peer);
        if (answered) return EStart::kHandedOver;
        error = kNotTaken;
        return EStart::kAlone;
    }
    if (peer >= 0) close(peer);
    // Nobody answers: a socket left by an app that ended without taking it goes.
    unlink(socketPath.c_str());
    m_nListen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const mode_t mask = umask(077);
    const bool bound =
        m_nListen >= 0 && bind(m_nListen, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    umask(mask);
    if (!bound || ::listen(m_nListen, 8) != 0) {
        error = "cannot listen on " + socketPath + ": " + std::strerror(errno);
        if (m_nListen >= 0) close(m_nListen);
        m_nListen = -1;
        unlock();
        return EStart::kAlone;
    }
    m_strPath = socketPath;
    unlock();
    return EStart::kFirst;
}

void CSingleInstance::listen(std::function<void(const std::vector<std::string>&)> open, std::function<void()> wake) {
    if (m_nListen < 0 || m_Thread.joinable() || pipe2(m_Stop, O_CLOEXEC) != 0) return;
    m_Open = std::move(open);
    m_Wake = std::move(wake);
    m_Thread = std::thread([this] { serve(); });
}

void CSingleInstance::serve() {
    for (;;) {
        pollfd waits[2] = {{m_nListen, POLLIN, 0}, {m_Stop[0], POLLIN, 0}};
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (waits[1].revents != 0) return;
        const int peer = accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) continue;
        std::string request;
        // Another user's connection, or one that is no start of this app, is closed unanswered.
        if (!PeerIsThisUser(peer) || !ReceiveAll(peer, request, kMaxRequestBytes, kRequestMilliseconds) ||
            request.compare(0, sizeof kGreeting, std::string(kGreeting, sizeof kGreeting)) != 0) {
            close(peer);
            continue;
        }
        std::vector<std::string> files;
        for (size_t at = sizeof kGreeting; at < request.size();) {
            const size_t end = request.find('\0', at);
            if (end == std::string::npos) break;
            if (end > at) files.push_back(request.substr(at, end - at));
            at = end + 1;
        }
        std::weak_ptr<std::atomic<bool>> alive = m_pAlive;
        auto open = m_Open;
        DispatchQueue::main().async([alive, open, files, peer] {
            const auto self = alive.lock();
            if (self && self->load()) {
                open(files);
                SendAll(peer, kAnswer, sizeof kAnswer - 1);
            }
            close(peer);
        });
        if (m_Wake) m_Wake();
    }
}

CSingleInstance::~CSingleInstance() {
    m_pAlive->store(false);
    if (m_Thread.joinable()) {
        const char stop = 1;
        (void)!write(m_Stop[1], &stop, 1);
        m_Thread.join();
    }
    for (int& fd : m_Stop) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    if (m_nListen >= 0) {
        // Gone before the socket closes, under the starts' lock: a start from now on finds no
        // socket and becomes the app, and one that connected before is closed and tries again.
        // As the app quits: a start stopped while it holds the lock is waited for a moment only,
        // and one that connects meanwhile is closed and tries again.
        const int lock = open((m_strPath + ".lock").c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (lock >= 0) platform::LockWithin(lock, LOCK_EX, kQuitLockSeconds);
        unlink(m_strPath.c_str());
        close(m_nListen);
        if (lock >= 0) close(lock);
    }
}
