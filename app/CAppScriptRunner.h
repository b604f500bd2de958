// Runs the probe's commands against the running app, one a line, a little each pass of the
// app's loop: tick waits in real time, tap and drag take their time, the rest is the probe's.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tools/ui/CUiProbe.h"

class BaseViewController;
class UIWindow;

class CAppScriptRunner {
public:
    // The script's relative file names are taken from its folder.
    CAppScriptRunner(std::shared_ptr<UIWindow> window, BaseViewController* controller, const std::string& scriptPath);

    // False with the reason when the script cannot be read.
    bool load(std::string& error);
    // One pass: the next command, unless one is still under way. Answers false once finished
    // (done or failed).
    bool pass();
    bool failed() const { return m_bFailed; }
    bool finished() const { return m_nNext >= m_Lines.size() && m_Pending == EPending::None; }
    // "LINE: reason" of the failure.
    const std::string& error() const { return m_strError; }

private:
    enum class EPending { None, Wait, TapUp, Drag };
    using Clock = std::chrono::steady_clock;
    bool fail(size_t line, const std::string& reason);

    std::shared_ptr<UIWindow> m_pWindow;
    std::string m_strPath;
    CUiProbe m_Probe;
    std::vector<std::string> m_Lines;
    size_t m_nNext = 0;
    EPending m_Pending = EPending::None;
    Clock::time_point m_Start, m_Until;
    double m_Drag[4] = {0, 0, 0, 0};
    bool m_bFailed = false;
    std::string m_strError;
};
