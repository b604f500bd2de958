// The standalone app's run loop and window: the view tree shown in a desktop window, mouse,
// touch-screen and keyboard input delivered to it, and the clock, the main queue and redraws run
// from one loop.
#include "platform/uikit/UIApplicationMain.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MainScreen.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UIScreen.h"

namespace {

// Frames while things keep changing are no closer together than this.
constexpr double kBusyRedrawInterval = 1.0 / 60.0;
// The longest sleep: work another thread posts to the main queue waits at most this long.
constexpr double kLongestSleep = 0.05;

// One loop per process: SDL's video and the main screen are the process's.
std::atomic<bool> g_bLoopOpen{false};

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

UIApplicationLoop::UIApplicationLoop()
    : m_pWindow(std::make_shared<UIWindow>(platform::GetMainScreenBounds())), m_Frames(*m_pWindow) {}

UIApplicationLoop::~UIApplicationLoop() { close(); }

bool UIApplicationLoop::open(const SApplicationOptions& options, std::string& error) {
    if (isOpen() || g_bLoopOpen.exchange(true)) {
        error = "an application loop is already open in this process";
        return false;
    }
    const CGRect screen = platform::GetMainScreenBounds();
    const int width = options.width > 0 ? options.width : static_cast<int>(std::lround(screen.size.width));
    const int height = options.height > 0 ? options.height : static_cast<int>(std::lround(screen.size.height));
    if (width <= 0 || height <= 0 || options.width < 0 || options.height < 0) {
        error = "the window's size must be positive";
        g_bLoopOpen = false;
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(m_QuitLock);
        if (!m_Window.open(options.videoDriver, options.title, width, height, options.resizable, error)) {
            g_bLoopOpen = false;
            return false;
        }
    }
    m_Options = options;
    if (!options.iconPath.empty()) m_Window.setIcon(options.iconPath);
    // SDL starts text input with its video; here it runs only while a text is edited.
    SDL_StopTextInput();
    m_bTextInput = false;
    m_bQuitHookRan = false;
    m_nPresentedFrames = 0;
    m_nPartialFrames = 0;
    m_nPasses = 0;
    // The first frame draws the whole window.
    m_Frames.setNeedsWhole();
    followWindowSize();
    return true;
}

void UIApplicationLoop::close() {
    if (!isOpen()) return;
    {
        std::lock_guard<std::mutex> guard(m_QuitLock);
        m_Window.close();
    }
    m_Fingers.clear();
    g_bLoopOpen = false;
}

void UIApplicationLoop::setRootViewController(UIViewController* controller) {
    if (UIViewPtr old = m_pRootView.lock()) old->removeFromSuperview();
    m_pRootView.reset();
    if (controller == nullptr) return;
    const UIViewPtr& view = controller->view();
    view->setFrame(m_pWindow->bounds());
    m_pWindow->addSubview(view);
    m_pRootView = view;
    // A view that already had the window's size lays out too.
    view->setNeedsLayout();
}

void UIApplicationLoop::followWindowSize() {
    const CSDLWindow::SSize s = m_Window.size();
    if (s.pointWidth <= 0 || s.pointHeight <= 0) return;
    m_dScale = s.pixelWidth > 0 ? static_cast<double>(s.pixelWidth) / s.pointWidth : 1.0;
    m_Frames.setScale(m_dScale);
    platform::SetMainScreenBounds(s.pointWidth, s.pointHeight);
    // The screen's scale picks 1x or @2x pictures; the drawing keeps the window's own.
    UIScreen::mainScreen().setScale(m_dScale >= 1.5 ? 2.0 : 1.0);
    const CGRect bounds = CGRectMake(0, 0, s.pointWidth, s.pointHeight);
    m_pWindow->setFrame(bounds);
    if (UIViewPtr root = m_pRootView.lock()) root->setFrame(bounds);
}

void UIApplicationLoop::followFirstResponder() {
    const bool editing = m_Frames.isEditingText();
    if (editing == m_bTextInput) return;
    if (editing)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
    m_bTextInput = editing;
}

namespace {

// The media time an SDL event happened at, from its stamp in SDL's milliseconds.
double EventTime(Uint32 stamp) {
    const Uint32 ago = SDL_GetTicks() - stamp;
    return CACurrentMediaTime() - (ago < 60000u ? ago / 1000.0 : 0.0);
}

}  // namespace

void UIApplicationLoop::handleMouse(const SDL_Event& event) {
    // The touch screen's own events carry its fingers; SDL's mouse copies of them would be a
    // second touch.
    const Uint32 which = event.type == SDL_MOUSEMOTION ? event.motion.which : event.button.which;
    if (which == SDL_TOUCH_MOUSEID) return;
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button != SDL_BUTTON_LEFT) return;
            m_Frames.mouseDown(CGPointMake(event.button.x, event.button.y), EventTime(event.button.timestamp));
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT) return;
            m_Frames.mouseUp(CGPointMake(event.button.x, event.button.y), EventTime(event.button.timestamp));
            break;
        case SDL_MOUSEMOTION:
            m_Frames.mouseMove(CGPointMake(event.motion.x, event.motion.y), EventTime(event.motion.timestamp));
            break;
        default: break;
    }
}

void UIApplicationLoop::postWheel(CGPoint point, double notches) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.timestamp = SDL_GetTicks();
    event.wheel.windowID = m_Window.sdlWindow() != nullptr ? SDL_GetWindowID(m_Window.sdlWindow()) : 0;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    event.wheel.preciseY = static_cast<float>(notches);
    event.wheel.y = static_cast<Sint32>(notches);
    event.wheel.mouseX = static_cast<Sint32>(point.x);
    event.wheel.mouseY = static_cast<Sint32>(point.y);
    SDL_PushEvent(&event);
}

void UIApplicationLoop::postKey(CWindowFrames::EKey key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.timestamp = SDL_GetTicks();
    event.key.windowID = m_Window.sdlWindow() != nullptr ? SDL_GetWindowID(m_Window.sdlWindow()) : 0;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key == CWindowFrames::EKey::Return   ? SDLK_RETURN
                           : key == CWindowFrames::EKey::Escape ? SDLK_ESCAPE
                                                                : SDLK_BACKSPACE;
    SDL_PushEvent(&event);
}

void UIApplicationLoop::handleWheel(const SDL_Event& event) {
    const SDL_MouseWheelEvent& wheel = event.wheel;
    // A touch pad's two-finger swipe reports itself as a wheel too: the same drag, in fractions.
    double notches = wheel.preciseY;
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    m_Frames.wheel(CGPointMake(wheel.mouseX, wheel.mouseY), notches, EventTime(wheel.timestamp));
}

void UIApplicationLoop::handleFinger(const SDL_Event& event) {
    const SDL_TouchFingerEvent& f = event.tfinger;
    const std::pair<int64_t, int64_t> key{f.touchId, f.fingerId};
    const CGRect b = m_pWindow->bounds();
    const CGPoint point = CGPointMake(f.x * b.size.width, f.y * b.size.height);
    UIWindow& w = *m_pWindow;
    auto found = m_Fingers.find(key);
    if (event.type == SDL_FINGERDOWN) {
        if (found != m_Fingers.end()) {
            w.touchCancel(found->second);
            m_Fingers.erase(found);
        }
        // The smallest id no finger holds: a finger keeps its id until it lifts.
        int id = kMouseTouchId + 1;
        for (bool taken = true; taken;) {
            taken = std::any_of(m_Fingers.begin(), m_Fingers.end(), [id](const auto& e) { return e.second == id; });
            if (taken) ++id;
        }
        m_Fingers.emplace(key, id);
        w.touchDown(id, point, EventTime(f.timestamp));
        return;
    }
    if (found == m_Fingers.end()) return;
    if (event.type == SDL_FINGERMOTION) {
        w.touchMove(found->second, point, EventTime(f.timestamp));
        return;
    }
    const int id = found->second;
    m_Fingers.erase(found);
    w.touchUp(id, point, EventTime(f.timestamp));
}

void UIApplicationLoop::handleText(const char* text) { m_Frames.typeText(text); }

void UIApplicationLoop::handleKey(const SDL_Event& event) {
    const SDL_Keycode key = event.key.keysym.sym;
    const bool repeated = event.key.repeat != 0;
    if (key == SDLK_BACKSPACE)
        m_Frames.pressKey(CWindowFrames::EKey::Backspace, repeated);
    else if (key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_RETURN2)
        m_Frames.pressKey(CWindowFrames::EKey::Return, repeated);
    else if (key == SDLK_ESCAPE)
        m_Frames.pressKey(CWindowFrames::EKey::Escape, repeated);
}

bool UIApplicationLoop::handleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: m_bQuitRequested = true; return false;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE: m_bQuitRequested = true; return false;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_DISPLAY_CHANGED: followWindowSize(); return true;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED: return true;
                default: return false;
            }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION: handleMouse(event); return false;
        case SDL_MOUSEWHEEL: handleWheel(event); return false;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: handleFinger(event); return false;
        case SDL_TEXTINPUT: handleText(event.text.text); return false;
        case SDL_KEYDOWN: handleKey(event); return false;
        case SDL_DROPFILE: {
            const std::string path = event.drop.file != nullptr ? event.drop.file : "";
            SDL_free(event.drop.file);
            // The drop carries no place of its own: it lands where the pointer is.
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            if (m_DropHook && !path.empty()) m_DropHook(path, CGPointMake(x, y));
            return false;
        }
        // Dropped text is no file: nothing takes it, but SDL hands over its copy all the same.
        case SDL_DROPTEXT: SDL_free(event.drop.file); return false;
        default: return false;
    }
}

int UIApplicationLoop::run() {
    if (!isOpen()) {
        std::fprintf(stderr, "the application loop runs only once its window is open\n");
        return 1;
    }
    const Clock::time_point start = Clock::now();
    Clock::time_point lastDraw = start - std::chrono::seconds(1);
    while (!m_bQuitRequested) {
        ++m_nPasses;
        SDL_Event event;
        while (!m_bQuitRequested && SDL_PollEvent(&event) != 0) {
            if (handleEvent(event)) m_Frames.setNeedsWhole();
        }
        if (m_bQuitRequested) break;
        // Input that was due goes before the timers due since, as it happened before them.
        if (m_InputHook) m_InputHook();
        platform::MediaClock& clock = platform::MediaClock::shared();
        clock.runDue();
        DispatchQueue::main().drain();
        followFirstResponder();
        if (m_PassHook) m_PassHook();
        if (m_bQuitRequested) break;
        if (m_Options.seconds > 0 && SecondsSince(start) >= m_Options.seconds) break;

        // What changed since the last frame: views that moved, came or went, or views that
        // only ask for a redraw of themselves.
        bool due = m_Frames.isDue();
        if (due && SecondsSince(lastDraw) >= kBusyRedrawInterval) {
            present();
            lastDraw = Clock::now();
            due = false;
        }
        // Sleep until an event comes, the next frame may be drawn, or the clock has work.
        double sleep = kLongestSleep;
        if (due || clock.hasTickCallbacks() || UIView::runningAnimationCount() != 0)
            sleep = std::min(sleep, kBusyRedrawInterval - SecondsSince(lastDraw));
        sleep = std::min(sleep, clock.nextDueTime() - clock.now());
        if (DispatchQueue::main().pendingCount() != 0) sleep = 0;
        if (m_Options.seconds > 0) sleep = std::min(sleep, m_Options.seconds - SecondsSince(start));
        if (sleep > 0) SDL_WaitEventTimeout(nullptr, std::max(1, static_cast<int>(std::ceil(sleep * 1000.0))));
    }
    int status = 0;
    if (!m_Options.snapshotPath.empty() && !snapshot(m_Options.snapshotPath)) {
        std::fprintf(stderr, "cannot write the window's picture to %s\n", m_Options.snapshotPath.c_str());
        status = 1;
    }
    if (!m_bQuitHookRan) {
        m_bQuitHookRan = true;
        if (m_QuitHook) m_QuitHook();
    }
    m_bQuitRequested = false;
    return status;
}

void UIApplicationLoop::requestQuit() {
    m_bQuitRequested = true;
    wake();
}

void UIApplicationLoop::wake() {
    std::lock_guard<std::mutex> guard(m_QuitLock);
    if (!isOpen()) return;
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
}

void UIApplicationLoop::raiseWindow() {
    if (SDL_Window* window = m_Window.sdlWindow()) {
        SDL_RestoreWindow(window);
        SDL_RaiseWindow(window);
    }
}

bool UIApplicationLoop::present() {
    // Nothing to see: the next exposure redraws.
    if ((SDL_GetWindowFlags(m_Window.sdlWindow()) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0) {
        m_Frames.skipDue();
        return false;
    }
    CWindowFrames::SFrame frame;
    if (!m_Frames.draw(frame)) return false;
    const bool shown = frame.partial ? m_Window.present(frame.image, frame.x, frame.y, frame.width, frame.height)
                                     : m_Window.present(frame.image);
    if (!shown) return false;
    ++m_nPresentedFrames;
    if (frame.partial) ++m_nPartialFrames;
    m_LastDrawnRegion = frame.area;
    return true;
}

bool UIApplicationLoop::snapshot(const std::string& pngPath) {
    CGImageRef image = m_Frames.compose();
    return image && CGImageWritePNGFile(image, pngPath);
}
