// Removes the render's unfinished output file when SIGINT, SIGTERM or SIGHUP ends the process.
#pragma once

#include <signal.h>

// The handler removes the one registered path (a file this process created) and ends the
// process by the same signal with its default action, doing nothing that is unsafe inside a
// signal handler. A signal the process was started to ignore stays ignored.
class CSignalCleanup {
public:
    // Installs the handler; the executable's main thread calls it once before it renders,
    // and writes the file.
    static void Install();

    // While one lives (on the thread that installed the handler), the three signals wait, so
    // that a file is created and registered, or renamed or removed and forgotten, as one step.
    class CHold {
    public:
        CHold();
        ~CHold();
        CHold(const CHold&) = delete;
        CHold& operator=(const CHold&) = delete;

    private:
        sigset_t m_Previous;
    };

    // False when the path does not fit the handler's buffer.
    static bool Arm(const char* path);
    static void Disarm();
};
