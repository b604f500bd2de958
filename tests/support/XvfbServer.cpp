// An X server of the test's own (Xvfb on the first free display, no TCP), ended by its process id.
#include "support/XvfbServer.h"

#include <cstdlib>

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
    std::string number;
    for (int i = 0; i < 100 && number.empty(); ++i) {
        std::system("sleep 0.1");
        number = ReadTextFile(display);
        while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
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
