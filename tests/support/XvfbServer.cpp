#include "support/XvfbServer.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace testsupport {

bool XvfbServer::Installed() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

XvfbServer::XvfbServer(const TempFolder& folder, int width, int height) : m_PidFile(folder.File("xvfb.pid")) {
    if (!Installed()) return;
    const std::string display = folder.File("display.txt");
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    if (std::system(("Xvfb -displayfd 3 -nolisten tcp -screen 0 " + screen + " 3>'" + display +
                     "' >/dev/null 2>&1 & echo $! >'" + m_PidFile + "'")
                        .c_str()) != 0) {
        return;
    }
    // The server's start is real time: a loaded machine may take many seconds to bring it up, so
    // the wait is long and ends early only when the display is there or the server is gone.
    const std::string alive = "kill -0 $(cat '" + m_PidFile + "') 2>/dev/null";
    std::string number;
    for (int i = 0; i < 600 && number.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        number = ReadTextFile(display);
        while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
        if (number.empty() && i % 10 == 9 && std::system(alive.c_str()) != 0) break;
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
