// The one way the program waits for a lock on a file or folder that another process may hold:
// flock for a short while at most.
#include "platform/foundation/BoundedLock.h"

#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace platform {

ELockWait LockWithin(int descriptor, int operation, double seconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double>(std::max(seconds, 0.0)));
    // Short at first, since a lock another writer or clean-up holds goes within a millisecond or
    // two; then at most 20 ms, so that a wait ends close to its bound.
    std::chrono::microseconds pause(500);
    for (;;) {
        if (::flock(descriptor, operation | LOCK_NB) == 0) return ELockWait::Taken;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return ELockWait::Unavailable;
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return ELockWait::HeldElsewhere;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
}

}  // namespace platform
