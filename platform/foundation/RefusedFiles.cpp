// The files of the program's own folders that a start found there and would not read, and the
// folders it would not clean: told once a process, by name and in words.
#include "platform/foundation/RefusedFiles.h"

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

std::mutex gLock;
std::vector<std::string> gTold;

void Record(const std::string& text) {
    std::lock_guard<std::mutex> guard(gLock);
    if (std::find(gTold.begin(), gTold.end(), text) == gTold.end()) gTold.push_back(text);
}

}  // namespace

void TellRefusedFile(const std::string& path, const std::string& reason) {
    Record("the file " + path + " was not read: " + reason + "; it is left as it is");
}

void TellKeptFolder(const std::string& sentence) { Record(sentence); }

std::vector<std::string> RefusedFiles() {
    std::lock_guard<std::mutex> guard(gLock);
    return gTold;
}

void ForgetRefusedFiles() {
    std::lock_guard<std::mutex> guard(gLock);
    gTold.clear();
}

}  // namespace platform
