// Runs the probe's commands against the running app, one a line, a little each pass of the
// app's loop: tick waits in media time (the system's time in the app), tap and drag take their
// time, mark, frames, audio, waitfor, waitview, pick, wheel, key, drop and quit are the app's
// own, the rest is the probe's. waitview waits until the window shows a view of that name or
// class, as the probe's dump names them (a menu that opened: waitview UIKWMenu).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/ui/CUiProbe.h"

class IEditorController;
class UIWindow;

class CAppScriptRunner {
public:
    // The script's relative file names are taken from its folder.
    CAppScriptRunner(std::shared_ptr<UIWindow> window, IEditorController* controller, const std::string& scriptPath);

    // What the app's own commands reach: the frames its recording kept so far (mark, audio),
    // the frames its window presented (frames) and a frame asked of the window each pass frames
    // waits (a window with nothing new to draw shows none of its own), a file dropped on its
    // window at a point (drop; the point is (-1, -1) when the script names none) and its end
    // (quit). Unset, mark writes 0, frames and audio wait for nothing, drop fails and quit only
    // ends the script.
    struct SHooks {
        std::function<uint64_t()> recordedFrames;
        std::function<long()> presentedFrames;
        std::function<void()> requestFrame;
        std::function<bool(const std::string& path, double x, double y, std::string& error)> drop;
        // The mouse wheel turned by notches at x, y, as the window system reports it.
        std::function<void(double x, double y, double notches)> wheel;
        // A key pressed ("Return", "Escape" or "Backspace"), as the keyboard reports it.
        std::function<void(const std::string& key)> key;
        std::function<void()> quit;
    };
    void setHooks(SHooks hooks) { m_Hooks = std::move(hooks); }

    // False with the reason when the script cannot be read.
    bool load(std::string& error);
    // Before the clock's timers each pass: the lift of a tap that is due, stamped with the time
    // it was due at, so a late pass neither lengthens the tap nor lets a timer go first.
    void input();
    // One pass: the next command, unless one is still under way. Answers false once finished
    // (done or failed).
    bool pass();
    bool failed() const { return m_bFailed; }
    bool finished() const { return m_nNext >= m_Lines.size() && m_Pending == EPending::None; }
    // "LINE: reason" of the failure.
    const std::string& error() const { return m_strError; }

private:
    enum class EPending { None, Wait, TapUp, Drag, Frames, Audio, File, View };
    bool fail(size_t line, const std::string& reason);
    // The app's own commands; false when the line is none of them.
    bool runAppCommand(size_t number, const std::vector<std::string>& w, double now);
    // pick and drop; false when the line is neither.
    bool runFileCommand(size_t number, const std::vector<std::string>& w);
    // True while the window has shown fewer frames than frames waits for, a frame asked of it.
    bool waitingForFrames();

    std::shared_ptr<UIWindow> m_pWindow;
    std::string m_strPath;
    CUiProbe m_Probe;
    std::vector<std::string> m_Lines;
    size_t m_nNext = 0;
    EPending m_Pending = EPending::None;
    double m_dStart = 0.0, m_dUntil = 0.0;
    double m_Drag[4] = {0, 0, 0, 0};
    long m_nFrames = 0;
    uint64_t m_nAudioUntil = 0;
    std::string m_strWaitFile;
    std::string m_strWaitView;
    SHooks m_Hooks;
    bool m_bFailed = false;
    std::string m_strError;
};
