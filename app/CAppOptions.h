// The command line of mirovel-app: audio and MIDI back ends, the video driver, the window's
// size, how long to run, the snapshot, the probe script, a notification to deliver and the
// files to open.
#pragma once

#include <string>
#include <vector>

struct SAppOptions {
    // "jack", "pulse", "alsa", "wav" (with audioFile), "null"; empty: the first that works.
    std::string audio;
    std::string audioFile;
    // "alsa", "jack" or "none"; empty: the ALSA sequencer when it opens, else none.
    std::string midi;
    std::string video;
    // The window in points; 0: the device's screen.
    int width = 0, height = 0;
    double seconds = 0;
    std::string snapshot;
    std::string script;
    std::string notify;
    std::vector<std::string> files;
    bool help = false;
};

// False with a message naming the faulty argument.
bool ParseAppOptions(const std::vector<std::string>& arguments, SAppOptions& options, std::string& error);
// The options, then the user folders and the scale setting.
std::string AppHelpText();
