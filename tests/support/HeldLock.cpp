// A lock another process holds: a child of the test's that holds a folder's or a file's lock
// exclusively until the test lets it go.
#include "support/HeldLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace testsupport {

HeldLock::HeldLock(const std::string& path) {
    int ready[2], release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    if (::pipe2(release, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    m_Child = ::fork();
    if (m_Child == 0) {
        // Only calls a forked child of a process with threads may make.
        ::close(ready[0]);
        ::close(release[1]);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const char held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
        if (::write(ready[1], &held, 1) != 1) ::_exit(1);
        char any = 0;
        while (::read(release[0], &any, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    m_nRelease = release[1];
    char held = 0;
    ssize_t got;
    while ((got = ::read(ready[0], &held, 1)) < 0 && errno == EINTR) {
    }
    ::close(ready[0]);
    m_bHolding = m_Child > 0 && got == 1 && held == 1;
}

void HeldLock::Release() {
    if (m_nRelease >= 0) ::close(m_nRelease);
    m_nRelease = -1;
    if (m_Child > 0) {
        int status = 0;
        while (::waitpid(m_Child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    m_Child = -1;
    m_bHolding = false;
}

}  // namespace testsupport
