// What the editor's tests see of an X window and send to it as a person's mouse would.
#include "tests/lv2/XWindowProbe.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_set>

// Last: Xlib's macros would rename what the headers above declare.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace lv2test {

namespace {

// A host's window may change or go between the test's look for it and its read: the read fails
// with an error of the server's, which would end the program, and comes back empty instead.
int LetPass(Display*, XErrorEvent*) { return 0; }

// The process's handler before, put back once the test's connection closes.
XErrorHandler g_Before = nullptr;

}  // namespace

// Xlib's error handler is global to the process and g_Before holds just one, so each successful
// open pairs with one CloseDisplay before the next open. A failed open leaves the handler alone,
// which matches CloseDisplay returning early on null.
Display* OpenDisplay(const std::string& name) {
    Display* display = XOpenDisplay(name.c_str());
    if (display != nullptr) g_Before = XSetErrorHandler(LetPass);
    return display;
}

void CloseDisplay(Display* display) {
    if (display == nullptr) return;
    // Closing first keeps LetPass in place for errors that arrive while XCloseDisplay flushes the
    // last requests; the old handler would end the program on them.
    XCloseDisplay(display);
    XSetErrorHandler(g_Before);
}

namespace {

// Maps each host window to the connection that made it. The server destroys a client's windows
// when its connection closes, so the connection has to stay open as long as the window is in use.
std::map<unsigned long, Display*>& HostConnections() {
    static std::map<unsigned long, Display*> connections;
    return connections;
}

}  // namespace

unsigned long OpenHostWindow(const std::string& display, int width, int height) {
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) return 0;
    const Window window = XCreateSimpleWindow(connection, DefaultRootWindow(connection), 0, 0,
                                              static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0, 0);
    XMapWindow(connection, window);
    // Waits until the server has created the window, so that another connection can use the
    // returned id at once.
    XSync(connection, False);
    HostConnections()[window] = connection;
    return window;
}

void CloseHostWindow(unsigned long window) {
    // An id that is not in the map, such as one already closed, is ignored.
    const auto found = HostConnections().find(window);
    if (found == HostConnections().end()) return;
    XDestroyWindow(found->second, window);
    XCloseDisplay(found->second);
    HostConnections().erase(found);
}

// Returns the pixels row by row: the one at (column, row) of the rectangle is at row * width +
// column. The result is empty when XGetImage fails, for instance because the rectangle reaches
// outside the window.
std::vector<unsigned long> WindowPixels(Display* display, unsigned long window, int x, int y, int width, int height) {
    XSync(display, False);
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) pixels.push_back(XGetPixel(image, column, row));
    }
    XDestroyImage(image);
    return pixels;
}

// Counts pixels, not channels: the break stops at the first of the three low bytes that differs by
// more than 2. So 0x102030 against 0x102032 is equal, while 0x102033 counts once. Lists of
// different lengths count as wholly different, so an empty read against 100 pixels gives 100.
size_t DifferingPixels(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        for (int shift = 0; shift < 24; shift += 8) {
            const long x = static_cast<long>((a[i] >> shift) & 255), y = static_cast<long>((b[i] >> shift) & 255);
            if (std::labs(x - y) > 2) {
                ++differing;
                break;
            }
        }
    }
    return differing;
}

// Compares whole pixel values, without the tolerance that DifferingPixels allows.
size_t DistinctColours(const std::vector<unsigned long>& pixels) {
    return std::unordered_set<unsigned long>(pixels.begin(), pixels.end()).size();
}

// Coordinates are relative to the window. The event is synthetic: the real pointer stays where it
// is, and only clients that selected this event mask on the window receive it.
void SendButton(Display* display, unsigned long window, bool press, int x, int y, unsigned button) {
    XEvent e{};
    e.xbutton.type = press ? ButtonPress : ButtonRelease;
    e.xbutton.window = window;
    e.xbutton.button = button;
    e.xbutton.x = x;
    e.xbutton.y = y;
    XSendEvent(display, window, False, press ? ButtonPressMask : ButtonReleaseMask, &e);
    XFlush(display);
}

void SendDrag(Display* display, unsigned long window, int x, int y) {
    XEvent e{};
    e.xmotion.type = MotionNotify;
    e.xmotion.window = window;
    e.xmotion.x = x;
    e.xmotion.y = y;
    // Marks the first button as held, so the motion reads as part of a drag begun with a
    // SendButton press of button 1.
    e.xmotion.state = Button1Mask;
    XSendEvent(display, window, False, ButtonMotionMask, &e);
    XFlush(display);
}

// An event carries a keycode, not a symbol, so a keysym missing from the server's keyboard map is
// first bound to an unused keycode. That binding stays on the server afterwards. When no keycode
// is free, nothing is sent.
void SendKey(Display* display, unsigned long window, unsigned long keysym, bool shift, bool control, bool press,
             bool release) {
    KeyCode code = XKeysymToKeycode(display, keysym);
    if (code == 0) {
        int low = 0, high = 0, perCode = 0;
        XDisplayKeycodes(display, &low, &high);
        KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(low), high - low + 1, &perCode);
        for (int c = high; c >= low && code == 0 && map != nullptr; --c) {
            bool spare = true;
            // The map holds perCode symbols for each keycode, starting at low: with low 8 and
            // perCode 7, keycode 10 has entries 14 to 20. A keycode is spare when all of its
            // entries are NoSymbol.
            for (int i = 0; i < perCode; ++i) spare = spare && map[(c - low) * perCode + i] == NoSymbol;
            if (spare) code = static_cast<KeyCode>(c);
        }
        if (map != nullptr) XFree(map);
        if (code == 0) return;
        // The same symbol with and without Shift, so the shift argument does not change which one
        // the receiver looks up.
        KeySym symbols[2] = {keysym, keysym};
        XChangeKeyboardMapping(display, code, 2, symbols, 1);
        // The new mapping must be in force before the key event that relies on it.
        XSync(display, False);
    }
    XEvent e{};
    e.xkey.type = KeyPress;
    e.xkey.display = display;
    e.xkey.window = window;
    e.xkey.keycode = code;
    e.xkey.state = (shift ? ShiftMask : 0) | (control ? ControlMask : 0);
    e.xkey.same_screen = True;
    if (press) XSendEvent(display, window, False, KeyPressMask, &e);
    e.xkey.type = KeyRelease;
    if (release) XSendEvent(display, window, False, KeyReleaseMask, &e);
    XFlush(display);
}

void SendText(Display* display, unsigned long window, const std::string& text) {
    for (const char c : text) {
        const bool capital = c >= 'A' && c <= 'Z';
        // A capital goes as its lower-case keysym with Shift held, as on a keyboard: 'A' becomes
        // 'a' with shift true.
        SendKey(display, window, static_cast<unsigned long>(capital ? c - 'A' + 'a' : c), capital);
    }
}

bool ScreenPoint(Display* display, unsigned long window, int x, int y, int& screenX, int& screenY) {
    Window child = 0;
    return XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &screenX, &screenY, &child) != 0;
}

namespace {

// Children are searched before the parent itself, so when a window and one nested in it both have
// the size, the inner one is returned. A window that vanishes during the search makes its query
// fail and counts as no match.
Window FindBelow(Display* display, Window parent, int width, int height) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) found = FindBelow(display, children[i], width, height);
    if (children != nullptr) XFree(children);
    if (found != 0) return found;
    XWindowAttributes a;
    if (XGetWindowAttributes(display, parent, &a) != 0 && a.map_state == IsViewable && a.width == width &&
        a.height == height && a.c_class == InputOutput)
        return parent;
    return 0;
}

// The largest viewable leaf window below parent, by area.
void FindLargestLeaf(Display* display, Window parent, Window& found, int& width, int& height) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) return;
    for (unsigned i = 0; i < count; ++i) FindLargestLeaf(display, children[i], found, width, height);
    if (children != nullptr) XFree(children);
    XWindowAttributes a;
    // Only a strictly larger area replaces the find, so the first of equals stays: after 300 by
    // 300 (90000), a leaf of 400 by 300 (120000) takes over and its size becomes the new mark.
    if (count == 0 && XGetWindowAttributes(display, parent, &a) != 0 && a.map_state == IsViewable &&
        a.c_class == InputOutput && a.width * a.height > width * height) {
        found = parent;
        width = a.width;
        height = a.height;
    }
}

}  // namespace

unsigned long FindWindowOfSize(Display* display, int width, int height) {
    return FindBelow(display, DefaultRootWindow(display), width, height);
}

void ResizeWindow(Display* display, unsigned long window, int width, int height) {
    XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // The server has handled the resize on return, but the window's owner may not have redrawn
    // yet.
    XSync(display, False);
}

// Looks only at direct children of the root window, and the name must match exactly.
unsigned long FindTopWindow(Display* display, const char* name) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &up, &children, &count) == 0) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        char* fetched = nullptr;
        if (XFetchName(display, children[i], &fetched) != 0 && fetched != nullptr && std::strcmp(fetched, name) == 0)
            found = children[i];
        // Xlib allocates each name, so it is freed on every pass, matching or not.
        if (fetched != nullptr) XFree(fetched);
    }
    if (children != nullptr) XFree(children);
    return found;
}

unsigned long FindLargestInnerWindow(Display* display, const char* topName, int& width, int& height) {
    Window found = 0;
    // Zero is both the starting mark for the area comparison and the size reported when nothing is
    // found. A top window without children is itself the leaf.
    width = height = 0;
    if (const Window top = FindTopWindow(display, topName); top != 0)
        FindLargestLeaf(display, top, found, width, height);
    return found;
}

}  // namespace lv2test
