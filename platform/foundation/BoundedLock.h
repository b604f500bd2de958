// The one way the program waits for a lock on a file or folder that another process may hold: flock for a short while at most.
#pragma once

namespace platform {

enum class ELockWait {
    // The lock is held now.
    Taken,
    // Another process held it the whole while (one stopped in a debugger, by SIGSTOP or in a
    // frozen host while it holds it holds the lock for as long as it stays so).
    HeldElsewhere,
    // The lock cannot be had here (a file system without locks, a descriptor of no file).
    Unavailable,
};

// flock(descriptor, operation) with LOCK_SH or LOCK_EX, tried again every few milliseconds while
// another process holds the lock against it, for at most seconds: nothing of the program waits on
// another process's lock without end. A signal does not end the wait early.
ELockWait LockWithin(int descriptor, int operation, double seconds);

}  // namespace platform
