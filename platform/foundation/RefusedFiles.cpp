// The files of the program's own folders that a start found there and would not read: told once a
// process, by name and in words.
#include "platform/foundation/RefusedFiles.h"

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

std::mutex gLock;
std::vector<std::string> gTold;

}  // namespace

void TellRefusedFile(const std::string& path, const std::string& reason) {
    const std::string text = "the file " + path + " was not read: " + reason + "; it is left as it is";
    std::lock_guard<std::mutex> guard(gLock);
    if (std::find(gTold.begin(), gTold.end(), text) == gTold.end()) gTold.push_back(text);
}

std::vector<std::string> RefusedFiles() {
    std::lock_guard<std::mutex> guard(gLock);
    return gTold;
}

void ForgetRefusedFiles() {
    std::lock_guard<std::mutex> guard(gLock);
    gTold.clear();
}

}  // namespace platform
