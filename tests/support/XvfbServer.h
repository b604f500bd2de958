// An X server of the test's own (Xvfb on the first free display, no TCP), ended by its process id.
#pragma once

#include <string>

#include "support/TestSupport.h"

namespace testsupport {

class XvfbServer {
public:
    // Starts Xvfb with a screen of the given size, its files in the folder. Display() is empty
    // when Xvfb is not installed or did not start.
    XvfbServer(const TempFolder& folder, int width, int height);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    static bool Installed();
    // ":N", or empty.
    const std::string& Display() const { return m_Display; }
    void Stop();

private:
    std::string m_PidFile;
    std::string m_Display;
};

}  // namespace testsupport
