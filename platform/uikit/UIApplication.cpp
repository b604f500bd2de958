// The application object's outward requests: addresses to open and rating requests, recorded; on a
// desktop whose opener is switched on, web addresses go on to the system's opener.
#include "platform/uikit/UIApplication.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <thread>

extern char** environ;

namespace {

// Starts the opener and reaps it from a thread of its own, so that no child is left behind.
bool SpawnOpener(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    std::thread([child] {
        int status = 0;
        ::waitpid(child, &status, 0);
    }).detach();
    return true;
}

bool OnDesktop() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x != nullptr && *x != 0) || (wayland != nullptr && *wayland != 0);
}

}  // namespace

UIApplication& UIApplication::sharedApplication() {
    static UIApplication application;
    return application;
}

bool UIApplication::isWebAddress(const std::string& url) {
    const bool scheme = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    if (!scheme) return false;
    // One argument of printable characters: nothing an opener could read as an option or a
    // second address.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

bool UIApplication::openURL(const std::string& url) {
    if (url.empty()) return false;
    m_Opened.push_back(url);
    if (m_bSystemOpener && isWebAddress(url) && (m_Spawner || OnDesktop())) {
        const std::vector<std::string> arguments = {"xdg-open", url};
        return m_Spawner ? m_Spawner(arguments) : SpawnOpener(arguments);
    }
    return true;
}

void UIApplication::forgetRequests() {
    m_Opened.clear();
    m_nReviewRequests = 0;
}
