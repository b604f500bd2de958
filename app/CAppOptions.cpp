// The command line of mirovel-app: audio and MIDI back ends, the video driver, the window's size,
// how long to run, the snapshot, the probe script, a notification to deliver and the files to open.
#include "app/CAppOptions.h"

#include <cmath>
#include <cstdlib>

#include "engine/CEngineGlobals.h"

namespace {

// Turns the command line into SAppOptions in one pass from left to right. An option that needs a
// value takes the next argument too, and whatever doesn't start with a dash is kept as a file to
// open. Numbers go through ParseDecimal, which is stricter than the C library. The first faulty
// argument ends the pass with a message. Files and drivers are only named here: nothing is opened
// or looked up.
const char kHelp[] =
    "usage: mirovel-app [options] [PRESET_FILE...]\n"
    "The synthesizer in a window: the app's editor at the window's size, played with the mouse,\n"
    "a touch screen, MIDI devices and the on-screen keyboard. Preset and bank files named are\n"
    "opened as if handed to the app. While the app runs on the same user folders, a new start\n"
    "hands its files to it, brings its window to the front and ends.\n"
    "\n"
    "  --audio jack|pulse|alsa|wav:FILE|null\n"
    "                      the audio output (default: the first of jack, pulse and alsa that\n"
    "                      opens); wav:FILE records what the app plays into FILE, in real time\n"
    "  --midi alsa|jack|none\n"
    "                      the MIDI back end (default: the ALSA sequencer when it opens, else none)\n"
    "  --video DRIVER      SDL's video driver (dummy or offscreen run without a display)\n"
    "  --size WxH          the window in points (default: the device's screen)\n"
    "  --seconds N         quit after N seconds\n"
    "  --snapshot FILE.png the composed window, written when the app quits\n"
    "  --script FILE       the probe's commands against the running app, one a line (tick waits,\n"
    "                      tap and drag take their time; mirovel-ui --help lists the commands),\n"
    "                      and the app's own: mark FILE (appends the frames the recording kept\n"
    "                      so far), frames N (waits until the window has shown N frames since\n"
    "                      the start, drawing it again meanwhile), audio N (waits until the\n"
    "                      recording has kept N frames more), waitfor FILE (waits until FILE\n"
    "                      exists), waitview NAME (waits until the window shows a view of that\n"
    "                      name or class, as dump names them), pick FILE... (answers the open\n"
    "                      import picker), pick FOLDER [NAME] (answers an export), pick\n"
    "                      (cancels it), drop FILE [X Y] (drops a file on the window; a path\n"
    "                      with blanks in double quotes), wheel X Y N (the mouse wheel turned N\n"
    "                      notches away from the user at X,Y), key Return|Escape|Backspace (a\n"
    "                      key pressed) and quit\n"
    "  --notify FILE.json  delivers a push notification: {\"title\": ..., \"body\": ...,\n"
    "                      \"link\": {\"type\": ..., \"data\": ...}, \"tapped\": true|false}\n"
    "  --help              this text\n"
    "\n"
    "MIROVEL_DEVICE_MODEL (iPad or iPhone) picks the device and its skins.\n"
    "MIROVEL_FILE_CHOOSER=window keeps the pickers in the window's own chooser; =portal asks the\n"
    "desktop's chooser (through its portal) also without a display.\n";

// Whole digits, a point and more digits after it when fraction is true: no sign, blank, exponent
// or other base, which a number of the C library's would take and the option never means.
bool ParseDecimal(const std::string& text, bool fraction, double& value) {
    size_t digits = 0, points = 0;
    // The point needs a digit before it and may come once: \".5\" and \"1.2.3\" are refused here,
    // while \"5.\" gets through the loop and is refused below.
    for (char c : text) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.' && fraction && points == 0 && digits > 0)
            ++points;
        else
            return false;
    }
    // The test for no digits comes first because back() must not be called on an empty text. The
    // limit counts digits on both sides of the point, so the value stays below 10 to the 12th.
    if (digits == 0 || text.back() == '.' || digits > 12) return false;
    value = std::strtod(text.c_str(), nullptr);
    return std::isfinite(value);
}

bool ParseSize(const std::string& text, int& width, int& height) {
    // Splits at the first x: \"800x600\" gives 800 and 600, while \"800x600x2\" leaves \"600x2\"
    // for the height, which ParseDecimal refuses.
    const size_t x = text.find('x');
    double w = 0, h = 0;
    if (x == std::string::npos || !ParseDecimal(text.substr(0, x), false, w) ||
        !ParseDecimal(text.substr(x + 1), false, h))
        return false;
    // Checked while still doubles: twelve digits such as 999999999999 don't fit an int, and
    // casting them would be undefined. The caller's width and height are written only after both
    // have passed.
    if (w < 1 || h < 1 || w > 8192 || h > 8192) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

}  // namespace

// The help text already ends its last line, so the added line break leaves a blank line before the
// folders.
std::string AppHelpText() { return std::string(kHelp) + "\n" + CEngineGlobals::DescribeUserFolders(); }

// The arguments must come without the program's name, which would be taken as a file. On false,
// options keeps what was read before the fault; on true, error is left untouched. An option given
// twice takes its last value, while files add up.
bool ParseAppOptions(const std::vector<std::string>& arguments, SAppOptions& options, std::string& error) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Moves the loop's own index on, so the value isn't read again as an argument. It is taken
        // whatever it looks like: in \"--video --midi\" the driver is \"--midi\".
        auto value = [&](std::string& into) {
            if (i + 1 >= arguments.size()) {
                error = argument + " needs a value";
                return false;
            }
            into = arguments[++i];
            if (!into.empty()) return true;
            // argument is still bound to the option's own entry although the index has moved on,
            // so the message names the option and not its value.
            error = argument + " needs a value, not an empty text";
            return false;
        };
        std::string text;
        if (argument == "--help" || argument == "-h") {
            // Doesn't end the pass: a faulty argument after --help still makes the whole call
            // return false.
            options.help = true;
        } else if (argument == "--audio") {
            if (!value(text)) return false;
            // The prefix counts only at the start and needs a name after it: \"wav:out.wav\" gives
            // audio \"wav\" and audioFile \"out.wav\", while \"wav:\" alone ends in the error
            // below.
            if (text.rfind("wav:", 0) == 0 && text.size() > 4) {
                options.audio = "wav";
                options.audioFile = text.substr(4);
            } else if (text == "jack" || text == "pulse" || text == "alsa" || text == "null") {
                // An audioFile from an earlier wav: value stays set, so it has a meaning only
                // while audio is \"wav\".
                options.audio = text;
            } else {
                error = "--audio takes jack, pulse, alsa, wav:FILE or null, not \"" + text + "\"";
                return false;
            }
        } else if (argument == "--midi") {
            if (!value(text)) return false;
            if (text != "alsa" && text != "jack" && text != "none") {
                error = "--midi takes alsa, jack or none, not \"" + text + "\"";
                return false;
            }
            options.midi = text;
        } else if (argument == "--video") {
            if (!value(options.video)) return false;
        } else if (argument == "--size") {
            if (!value(text)) return false;
            if (!ParseSize(text, options.width, options.height)) {
                error = "--size takes WxH in whole points from 1 to 8192, not \"" + text + "\"";
                return false;
            }
        } else if (argument == "--seconds") {
            if (!value(text)) return false;
            // ParseDecimal accepts \"0\" and \"0.0\", so the lower bound is checked here. The
            // value is written to options before the range check and stays there when the call
            // fails.
            if (!ParseDecimal(text, true, options.seconds) || options.seconds <= 0 || options.seconds > 86400) {
                error = "--seconds takes a number of seconds above 0 and at most 86400, not \"" + text + "\"";
                return false;
            }
        } else if (argument == "--snapshot") {
            if (!value(options.snapshot)) return false;
        } else if (argument == "--script") {
            if (!value(options.script)) return false;
        } else if (argument == "--notify") {
            if (!value(options.notify)) return false;
        } else if (!argument.empty() && argument[0] == '-') {
            // Comes after all known options and also catches a lone \"-\". A file whose name
            // starts with a dash has to be given with a path, such as \"./-name\".
            error = "unknown option " + argument + " (mirovel-app --help lists them)";
            return false;
        } else if (argument.empty()) {
            // A launcher's field left empty names no file: nothing can open it.
            error = "an empty argument names no file (give a preset or bank file's path)";
            return false;
        } else {
            // Kept as typed and in the order given, duplicates included.
            options.files.push_back(argument);
        }
    }
    // An empty command line gets here too, with every option at its default.
    return true;
}
