// What the editor's tests see of an X window and send to it as a person's mouse would: its pixels,
// the buttons pressed over it (the wheel's among them), the pointer's moves, and the window of a
// host's that holds the editor.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace lv2test {

// A connection of the test's own to the display (null: none), closed with CloseDisplay. Until
// then the process lets the server's errors pass (a read of a window that changed or went comes
// back empty): for a test of a host in another process only.
Display* OpenDisplay(const std::string& name);
void CloseDisplay(Display* display);

// A host's window for an editor on the display, over a connection of the host's own (whose errors
// end the program as usual): a plain window of that size at the screen's top left, shown and
// known to the server (0: the display cannot be opened). CloseHostWindow ends both.
unsigned long OpenHostWindow(const std::string& display, int width, int height);
void CloseHostWindow(unsigned long window);

// The pixels the window shows in a rectangle of its own coordinates (empty when it cannot be read).
std::vector<unsigned long> WindowPixels(Display* display, unsigned long window, int x, int y, int width, int height);
// The pixels of two pictures of one rectangle that differ by more than a shade in a colour (a row
// redrawn over a different picture may come out a level apart).
size_t DifferingPixels(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b);
size_t DistinctColours(const std::vector<unsigned long>& pixels);

// A button pressed or released at the window's point, as X delivers it to the window's client;
// the wheel is buttons 4 (away from the user) and 5, sideways 6 and 7.
void SendButton(Display* display, unsigned long window, bool press, int x, int y, unsigned button = 1);
// The pointer moved to the point with the left button held.
void SendDrag(Display* display, unsigned long window, int x, int y);

// A key pressed and released (or only one of the two) over the window, as the keyboard's keysym
// (X's code of what the key shows) with Shift or Control held; a keysym no key has is put on a
// spare key of the test's server first.
void SendKey(Display* display, unsigned long window, unsigned long keysym, bool shift = false, bool control = false,
             bool press = true, bool release = true);
// Plain text of letters, digits and spaces typed key by key (capitals with Shift).
void SendText(Display* display, unsigned long window, const std::string& text);

// Where a point of the window is on the screen (false when the window cannot be read).
bool ScreenPoint(Display* display, unsigned long window, int x, int y, int& screenX, int& screenY);

// The innermost viewable window of that size below the screen's root (0: none).
unsigned long FindWindowOfSize(Display* display, int width, int height);

// The window asked to take that size, as a window manager asks it.
void ResizeWindow(Display* display, unsigned long window, int width, int height);
// The screen's top-level window of that name (0: none).
unsigned long FindTopWindow(Display* display, const char* name);
// The largest viewable window without children below the top-level window of that name (a
// host's window and the plug-in's editor inside it), with its size (0: none).
unsigned long FindLargestInnerWindow(Display* display, const char* topName, int& width, int& height);

}  // namespace lv2test
