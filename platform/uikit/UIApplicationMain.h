// The standalone app's run loop and window: the view tree shown in a desktop window, mouse,
// touch-screen and keyboard input delivered to it, and the clock, the main queue and redraws
// run from one loop.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/coregraphics/CGGeometryHelpers.h"
#include "platform/coregraphics/CGImage.h"
#include "platform/uikit/CSDLWindow.h"
#include "platform/uikit/CWindowFrames.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

union SDL_Event;

struct SApplicationOptions {
    // SDL's video driver by name ("dummy", "offscreen", "x11", "wayland"); empty: SDL's choice.
    std::string videoDriver;
    // The window's size in points (0: the main screen's bounds).
    int width = 0, height = 0;
    std::string title = "Mirovel";
    // > 0: quit after that many seconds of the loop.
    double seconds = 0;
    // Non-empty: the composed window written as PNG at quit (window pixel size).
    std::string snapshotPath;
    bool resizable = true;
    // Non-empty: the window's icon, a PNG (one that cannot be read leaves the window without).
    std::string iconPath;
};

class UIApplicationLoop {
public:
    // The touch id of the mouse; fingers of a touch screen take 1 and up.
    static constexpr int kMouseTouchId = CWindowFrames::kMouseTouchId;

    UIApplicationLoop();
    ~UIApplicationLoop();
    UIApplicationLoop(const UIApplicationLoop&) = delete;
    UIApplicationLoop& operator=(const UIApplicationLoop&) = delete;

    // Opens SDL's video and the window; false with a readable error when the driver or the
    // window cannot be had, or another loop of the process is open. The main screen's bounds
    // and scale follow the window from here on.
    bool open(const SApplicationOptions& options, std::string& error);
    bool isOpen() const { return m_Window.isOpen(); }
    // The window's view tree root, sized to the window in points.
    UIWindow& window() { return *m_pWindow; }
    // The root view controller's view fills the window; on every size change the view's frame
    // follows and its controller gets viewDidLayoutSubviews() (from the main queue). The
    // controller stays the caller's; the window holds its view.
    void setRootViewController(UIViewController* controller);

    // Runs until quit: each pass pumps SDL's events, runs the media clock's due timers and
    // tick callbacks, drains the main queue and calls the pass hook; then it draws the window
    // only where something changed (at most ~60 times a second): whole after the window was
    // shown or resized or a view moved, came, went or changed its look, else the region of the
    // views that asked for a redraw. A still window is not drawn at all, unless a frame was asked
    // for; between passes the loop sleeps until an event, the next timer or a frame is due. The
    // snapshot of the options is written, then the quit hook runs. Returns the exit status: 0, or
    // 1 when the loop was not open or the snapshot could not be written.
    int run();
    // From any thread: the loop ends after the pass it is in.
    void requestQuit();
    // On the loop's thread: the next frame due draws the whole window, though nothing in it
    // changed, for one who waits on the frames shown (a script); a hidden or minimised window
    // shows it once it is shown again.
    void requestFrame() { m_Frames.setNeedsWhole(); }
    // From any thread: the loop's sleep ends now, for a pass at once.
    void wake();
    // A mouse wheel event of notches (positive: away from the user) at the point, put into the
    // window system's queue as the wheel puts it there: the next pass takes it.
    void postWheel(CGPoint point, double notches);
    // A press of Return, Escape or Backspace, put into the window system's queue as the keyboard
    // puts it there.
    void postKey(CWindowFrames::EKey key);
    // The window comes to the front (out of its icon first), as far as the window manager lets it.
    void raiseWindow();
    void setPassHook(std::function<void()> hook) { m_PassHook = std::move(hook); }
    // Called each pass after the window's events and before the clock's due timers: input of
    // one's own (a script's touches) that happened before those timers goes in here.
    void setInputHook(std::function<void()> hook) { m_InputHook = std::move(hook); }
    // Runs once, when the loop ends.
    void setQuitHook(std::function<void()> hook) { m_QuitHook = std::move(hook); }
    // A file dropped on the window: its path and the pointer's place in the window's points.
    void setDropHook(std::function<void(const std::string&, CGPoint)> hook) { m_DropHook = std::move(hook); }
    // The composed window now, at the window's pixel size.
    bool snapshot(const std::string& pngPath);
    // Pixels per point of the window (HiDPI: drawable size / window size).
    double scale() const { return m_dScale; }

    // The SDL window (null until open), for what the app sets on it itself.
    SDL_Window* sdlWindow() const { return m_Window.sdlWindow(); }
    // Frames put on the window since open, and those of them drawn only in part.
    long presentedFrames() const { return m_nPresentedFrames; }
    long partialFrames() const { return m_nPartialFrames; }
    // The region of the window, in points, that the last frame drew.
    CGRect lastDrawnRegion() const { return m_LastDrawnRegion; }
    // Passes of the loop since open.
    long passCount() const { return m_nPasses; }

private:
    using Clock = std::chrono::steady_clock;

    // Handles one event; true when the whole window is to be drawn again (shown, resized):
    // the views that input changes ask for their own redraws.
    bool handleEvent(const SDL_Event& event);
    void handleMouse(const SDL_Event& event);
    void handleFinger(const SDL_Event& event);
    void handleWheel(const SDL_Event& event);
    void handleKey(const SDL_Event& event);
    void handleText(const char* text);
    // The window's and the root view's frames, the screen and the scale from the window's size.
    void followWindowSize();
    // SDL's text input runs while a text field or text view is the first responder.
    void followFirstResponder();
    // What is due drawn and put on the window.
    bool present();
    void close();

    CSDLWindow m_Window;
    std::shared_ptr<UIWindow> m_pWindow;
    std::weak_ptr<UIView> m_pRootView;
    double m_dScale = 1.0;
    // The composed window and what changed since it was shown.
    CWindowFrames m_Frames;
    SApplicationOptions m_Options;
    std::function<void()> m_PassHook;
    std::function<void()> m_InputHook;
    std::function<void()> m_QuitHook;
    std::function<void(const std::string&, CGPoint)> m_DropHook;
    bool m_bQuitHookRan = false;
    // Set by requestQuit from any thread; the lock keeps its wake-up event off a closing SDL.
    std::atomic<bool> m_bQuitRequested{false};
    std::mutex m_QuitLock;
    bool m_bTextInput = false;
    // A finger of a touch screen (its device and SDL's id for it) and the touch id it got.
    std::map<std::pair<int64_t, int64_t>, int> m_Fingers;
    long m_nPresentedFrames = 0;
    long m_nPartialFrames = 0;
    long m_nPasses = 0;
    CGRect m_LastDrawnRegion{};
};
