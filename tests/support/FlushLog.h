// What the file replacement asks of the disk while a test writes: each flush and rename, in order.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// Stands in for the file replacement's system calls while it lives and records them, in order
// and from every thread: the flush of a file (by its inode and the name it had) or of a folder
// (by its path), and each rename (by the name it puts the file under). One at a time.
class FlushLog {
public:
    enum class eCall { File, Folder, Rename };
    struct SCall {
        eCall call;
        ino_t inode;
        std::string path;
    };

    FlushLog();
    ~FlushLog();
    FlushLog(const FlushLog&) = delete;
    FlushLog& operator=(const FlushLog&) = delete;

    std::vector<SCall> Calls() const;
    // How many flushes of the folder there were, and where the first one stands among the calls
    // (the number of calls when none).
    int FolderFlushes(const std::string& folder, size_t* first = nullptr) const;
    // Where the last rename of a file into the folder stands among the calls (0 when none).
    size_t LastRenameInto(const std::string& folder) const;

private:
    static int Sync(int fd);
    static int Rename(const char* from, const char* to);
    void Add(SCall call);

    mutable std::mutex m_lock;
    std::vector<SCall> m_calls;
};

}  // namespace testsupport
