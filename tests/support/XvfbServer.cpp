// An X server of the test's own (Xvfb on the first free display, no TCP), ended by its process id.
#include "support/XvfbServer.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace testsupport {

bool XvfbServer::Installed() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

namespace {

// Whether the process the file names still runs (a server that died unreaped is a zombie).
bool Running(const std::string& pidFile) {
    const std::string pid = ReadTextFile(pidFile);
    const size_t digits = pid.find_first_not_of("0123456789");
    if (pid.empty() || digits == 0) return false;
    const std::string stat = ReadTextFile("/proc/" + pid.substr(0, digits) + "/stat");
    const size_t state = stat.rfind(") ");
    return state != std::string::npos && state + 2 < stat.size() && stat[state + 2] != 'Z';
}

}  // namespace

XvfbServer::XvfbServer(const TempFolder& folder, int width, int height) : m_PidFile(folder.File("xvfb.pid")) {
    if (!Installed()) return;
    const std::string display = folder.File("display.txt");
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // The server's start is real time: a loaded machine may take many seconds to bring it up, so
    // the wait is long and ends early only when the display is there or the server is gone. Servers
    // that other tests start at the same moment may take the display it tried, so a server that
    // went away is started again.
    std::string number;
    for (int attempt = 0; attempt < 3 && number.empty(); ++attempt) {
        if (std::system(("Xvfb -displayfd 3 -nolisten tcp -screen 0 " + screen + " 3>'" + display +
                         "' >/dev/null 2>&1 & echo $! >'" + m_PidFile + "'")
                            .c_str()) != 0) {
            return;
        }
        for (int i = 0; i < 600 && number.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            number = ReadTextFile(display);
            while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
            if (number.empty() && i % 5 == 4 && !Running(m_PidFile)) break;
        }
    }
    if (number.empty()) {
        Stop();
        return;
    }
    m_Display = ":" + number;
}

XvfbServer::~XvfbServer() { Stop(); }

void XvfbServer::Stop() {
    if (m_PidFile.empty()) return;
    std::system(("kill $(cat '" + m_PidFile + "') 2>/dev/null").c_str());
    m_PidFile.clear();
    m_Display.clear();
}

}  // namespace testsupport
