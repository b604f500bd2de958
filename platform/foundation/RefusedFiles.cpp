// The files of the program's own folders that a start found there and would not read, the
// folders it would not clean and those it could not make: told once a process, by name and in
// words.
#include "platform/foundation/RefusedFiles.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <tuple>
#include <utility>

namespace platform {

namespace {

std::mutex gLock;
std::vector<std::string> gTold;
// The files kept unread: device, inode, size and modification time (a file emptied or rewritten
// in place since is no longer the one refused).
using SIdentity = std::tuple<dev_t, ino_t, off_t, time_t, long>;
std::set<SIdentity> gKept;
// The folders told as not made, by path, with their sentences.
std::vector<std::pair<std::string, std::string>> gUnmade;

SIdentity IdentityOf(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

void Record(const std::string& text) {
    std::lock_guard<std::mutex> guard(gLock);
    if (std::find(gTold.begin(), gTold.end(), text) == gTold.end()) gTold.push_back(text);
}

}  // namespace

void TellRefusedFile(const std::string& path, const std::string& reason) { TellRefusedFile(path, reason, kLeftAsItIs); }

void TellRefusedFile(const std::string& path, const std::string& reason, const char* fate) {
    Record("the file " + path + " was not read: " + reason + "; " + fate);
}

void TellKeptFolder(const std::string& sentence) { Record(sentence); }

void TellUnmadeFolder(const std::string& path, const std::string& sentence) {
    Record(sentence);
    std::lock_guard<std::mutex> guard(gLock);
    if (std::none_of(gUnmade.begin(), gUnmade.end(), [&path](const auto& told) { return told.first == path; }))
        gUnmade.emplace_back(path, sentence);
}

void TellHeldFolder(const std::string& folder) {
    Record("another process holds the folder " + folder +
           " locked (as the program's clean-up of it does): what the program writes there is not written while it "
           "is held, and a later start writes its caches");
}

std::vector<std::string> UnmadeFolders() {
    std::lock_guard<std::mutex> guard(gLock);
    std::vector<std::string> sentences;
    for (const auto& told : gUnmade) sentences.push_back(told.second);
    return sentences;
}

bool IsToldUnmade(const std::string& path) {
    std::lock_guard<std::mutex> guard(gLock);
    return std::any_of(gUnmade.begin(), gUnmade.end(), [&path](const auto& told) { return told.first == path; });
}

std::vector<std::string> RefusedFiles() {
    std::lock_guard<std::mutex> guard(gLock);
    return gTold;
}

void ForgetRefusedFiles() {
    std::lock_guard<std::mutex> guard(gLock);
    gTold.clear();
    gKept.clear();
    gUnmade.clear();
}

void KeepUnread(const struct stat& info) {
    if (!S_ISREG(info.st_mode)) return;
    std::lock_guard<std::mutex> guard(gLock);
    gKept.insert(IdentityOf(info));
}

bool IsKeptUnread(const struct stat& info) {
    if (!S_ISREG(info.st_mode)) return false;
    std::lock_guard<std::mutex> guard(gLock);
    return gKept.count(IdentityOf(info)) > 0;
}

}  // namespace platform
