// What the file replacement asks of the disk while a test writes: each flush and rename, in order.
#include "support/FlushLog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/foundation/CFileReplacement.h"

namespace testsupport {

namespace {

// A FlushLog puts two static functions in place of the replacement's system calls, and they find
// the living object through this pointer, as a plain function pointer carries none. Each records
// its call and then makes the real fsync or rename, so a call that fails is recorded too. The
// queries work on a copy of the list, taken under the lock.
FlushLog* g_log = nullptr;

}  // namespace

FlushLog::FlushLog() {
    // Sync and Rename use the pointer unchecked, so it is set before they are installed and
    // cleared after they are withdrawn.
    g_log = this;
    static const CFileReplacement::SSystemCalls calls{&FlushLog::Sync, &FlushLog::Rename};
    CFileReplacement::SetSystemCalls(&calls);
}

FlushLog::~FlushLog() {
    CFileReplacement::SetSystemCalls(nullptr);
    g_log = nullptr;
}

std::vector<FlushLog::SCall> FlushLog::Calls() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_calls;
}

int FlushLog::FolderFlushes(const std::string& folder, size_t* first) const {
    const std::vector<SCall> calls = Calls();
    int count = 0;
    if (first != nullptr) *first = calls.size();
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].call != eCall::Folder || calls[i].path != folder) continue;
        if (count++ == 0 && first != nullptr) *first = i;
    }
    return count;
}

size_t FlushLog::LastRenameInto(const std::string& folder) const {
    const std::vector<SCall> calls = Calls();
    size_t last = 0;
    // The resolved parent is compared with folder as text, so folder must come already resolved.
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].call == eCall::Rename && std::filesystem::weakly_canonical(calls[i].path).parent_path() == folder)
            last = i;
    return last;
}

int FlushLog::Sync(int fd) {
    struct stat info {};
    ::fstat(fd, &info);
    std::error_code error;
    // The link gives the name the open file has at this moment: a flush before the rename shows
    // the temporary one.
    const std::string path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
    g_log->Add({S_ISDIR(info.st_mode) ? eCall::Folder : eCall::File, info.st_ino, path});
    return ::fsync(fd);
}

int FlushLog::Rename(const char* from, const char* to) {
    g_log->Add({eCall::Rename, 0, to});
    return std::rename(from, to);
}

void FlushLog::Add(SCall call) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.push_back(std::move(call));
}

}  // namespace testsupport
