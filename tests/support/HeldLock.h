// A lock another process holds: a child of the test's that holds a folder's or a file's lock exclusively, as the program's clean-up takes it, until the test lets it go.
#pragma once

#include <sys/types.h>

#include <string>

namespace testsupport {

// The child holds the lock from before the constructor returns (Holding) and keeps it, as a
// process stopped inside its clean-up would, until Release or the object goes; it is waited for
// then, so that the lock is free once either returns.
class HeldLock {
public:
    explicit HeldLock(const std::string& path);
    ~HeldLock() { Release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    bool Holding() const { return m_bHolding; }
    void Release();

private:
    pid_t m_Child = -1;
    int m_nRelease = -1;
    bool m_bHolding = false;
};

}  // namespace testsupport
