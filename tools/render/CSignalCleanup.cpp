// Removes the render's unfinished output file when SIGINT, SIGTERM or SIGHUP ends the process.
#include "tools/render/CSignalCleanup.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Written before the flag is raised and left alone while it is up, so the handler reads a
// whole path.
char g_Path[PATH_MAX];
std::atomic<bool> g_bArmed{false};

// The thread that installed the handler and writes the file; only its mask holds the signals.
pthread_t g_MainThread;

void OnSignal(int signal) {
    // The process's other threads (the engine's workers) pass the signal on, so that it waits
    // while the writer holds it.
    if (!pthread_equal(pthread_self(), g_MainThread)) {
        const int saved = errno;
        pthread_kill(g_MainThread, signal);
        errno = saved;
        return;
    }
    if (g_bArmed.load()) unlink(g_Path);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    // Held until the handler returns, then delivered with the default action.
    raise(signal);
}

sigset_t SignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kSignals) sigaddset(&set, signal);
    return set;
}

}  // namespace

void CSignalCleanup::Install() {
    static_assert(std::atomic<bool>::is_always_lock_free, "the handler reads the flag");
    g_MainThread = pthread_self();
    for (int signal : kSignals) {
        struct sigaction previous {};
        if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = &OnSignal;
        action.sa_mask = SignalSet();
        // The thread that passes a signal on goes on with what it was doing.
        action.sa_flags = SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
}

CSignalCleanup::CHold::CHold() {
    const sigset_t set = SignalSet();
    pthread_sigmask(SIG_BLOCK, &set, &m_Previous);
}

CSignalCleanup::CHold::~CHold() { pthread_sigmask(SIG_SETMASK, &m_Previous, nullptr); }

bool CSignalCleanup::Arm(const char* path) {
    Disarm();
    const size_t length = std::strlen(path);
    if (length >= sizeof g_Path) return false;
    std::memcpy(g_Path, path, length + 1);
    g_bArmed.store(true);
    return true;
}

void CSignalCleanup::Disarm() { g_bArmed.store(false); }
