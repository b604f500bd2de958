// Runs the probe's commands against the running app, one a line, a little each pass of the app's
// loop: tick waits in media time (the system's time in the app), tap and drag take their time,
// mark, frames, audio, waitfor, waitview, pick, wheel, key, drop and quit are the app's own, the
// rest is the probe's.
#include "app/CAppScriptRunner.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>
#include <vector>

#include "foundation/CUserFile.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UIDocumentPickerViewController.h"
#include "platform/uikit/UIWindow.h"

namespace {

// A script is a list of commands: a file of more is not one.
constexpr uint64_t kMaxScriptBytes = uint64_t(16) << 20;

// The probe's finger for tap and drag, and how long a tap holds it down.
constexpr int kFinger = 0;
constexpr double kTapSeconds = 0.05;

// Blanks only separate here and quotes mean nothing, so a quoted path with a blank counts as two
// words; the file commands are split by QuotedWords instead. A blank line gives no words, which
// pass relies on to skip it.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Words, a double-quoted one (a path with blanks) taken whole.
std::vector<std::string> QuotedWords(const std::string& line) {
    // A quote opens a word only where a word begins: a"b c" gives a"b and c". A pair with nothing
    // between gives an empty word, which the callers can receive.
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size()) break;
        if (line[i] == '"') {
            // With pick "a b" the quotes stand at 5 and 9, so three characters from 6 are taken
            // and the scan goes on at 10. Where the closing quote is missing, the rest of the line
            // is the word.
            const size_t end = line.find('"', i + 1);
            words.push_back(line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
            i = end == std::string::npos ? line.size() : end + 1;
            continue;
        }
        const size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The word count must match exactly, so a surplus word is refused like a missing one. On failure,
// values before the bad word may already be written.
bool Numbers(const std::vector<std::string>& words, size_t first, size_t count, double* values) {
    if (words.size() != first + count) return false;
    for (size_t i = 0; i < count; ++i) {
        char* end = nullptr;
        values[i] = std::strtod(words[first + i].c_str(), &end);
        // strtod leaves end at the first character it could not use, so 1.5x is refused. An empty
        // word needs its own test, as end then stands on its terminator too. nan and inf do parse,
        // and the last check turns them away.
        if (words[first + i].empty() || *end != '\0' || !std::isfinite(values[i])) return false;
    }
    return true;
}

std::string Folder(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A file the script names: relative names are taken from the script's folder.
std::string Path(const std::string& scriptPath, const std::string& name) {
    // With the script scripts/run.txt, out.txt becomes scripts/out.txt and /tmp/out.txt stays as
    // it is. For a script named without a slash, a relative name is left to the working directory.
    if (!name.empty() && name[0] == '/') return name;
    const std::string folder = Folder(scriptPath);
    return folder.empty() ? name : folder + "/" + name;
}

}  // namespace

CAppScriptRunner::CAppScriptRunner(std::shared_ptr<UIWindow> window, IEditorController* controller,
                                   const std::string& scriptPath)
    : m_pWindow(std::move(window)), m_strPath(scriptPath), m_Probe(nullptr, Folder(scriptPath)) {
    // The member is handed over, not the parameter, which was moved from above and is empty by
    // now.
    m_Probe.attach(m_pWindow, controller);
}

// Must come before the first pass: with no lines held, pass answers false at once and finished is
// already true.
bool CAppScriptRunner::load(std::string& error) {
    // Only a regular file is read: a named pipe or a folder named here is told, never waited on.
    std::vector<uint8_t> bytes;
    if (!CUserFile::Read(m_strPath.c_str(), kMaxScriptBytes, bytes, error)) {
        error = "cannot read the script " + error;
        return false;
    }
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    for (std::string line; std::getline(in, line);) {
        // Words would drop the carriage return as a blank, but the probe is given the raw line, so
        // it has to go here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines and remarks are kept, so that an index plus one is the line's number in the
        // script, as fail reports it.
        m_Lines.push_back(line);
    }
    return true;
}

// Takes the index from zero and tells it from one. Clearing the pending step and moving to the end
// makes finished true as well, and m_bFailed keeps pass from going on. It returns false so that
// pass can return its result directly.
bool CAppScriptRunner::fail(size_t line, const std::string& reason) {
    m_bFailed = true;
    m_strError = std::to_string(line + 1) + ": " + reason;
    m_Pending = EPending::None;
    m_nNext = m_Lines.size();
    return false;
}

// Does nothing unless a tap is held and due, so it may be called at every turn of the loop. The
// tap's point waits in the first two places of m_Drag.
void CAppScriptRunner::input() {
    if (m_bFailed || m_Pending != EPending::TapUp || CACurrentMediaTime() < m_dUntil) return;
    m_pWindow->touchUp(kFinger, CGPointMake(m_Drag[0], m_Drag[1]), m_dUntil);
    m_Pending = EPending::None;
}

// First settles the step under way, then starts at most one line. A wait that ends does not cost a
// pass of its own: the next line starts in the same call. After the last line it still answers
// true once, and false at the next call with nothing pending.
bool CAppScriptRunner::pass() {
    if (m_bFailed) return false;
    const double now = CACurrentMediaTime();
    switch (m_Pending) {
        case EPending::Wait:
            if (now < m_dUntil) return true;
            break;
        case EPending::TapUp:
            if (now < m_dUntil) return true;
            // Lifts the finger if input has not done so since the tap came due, so the next
            // command finds it free.
            input();
            break;
        case EPending::Drag: {
            const double total = m_dUntil - m_dStart;
            // The share of the way gone: a drag of 2 seconds begun at 10 is at 0.25 at 10.5, so X
            // from 100 to 300 stands at 150. A late pass is held at exactly 1, and a drag of no
            // length never divides by zero.
            const double t = now >= m_dUntil || total <= 0 ? 1.0 : (now - m_dStart) / total;
            const CGPoint at =
                CGPointMake(m_Drag[0] + (m_Drag[2] - m_Drag[0]) * t, m_Drag[1] + (m_Drag[3] - m_Drag[1]) * t);
            // The move comes before the lift in the last pass too, so the drag reaches its end
            // point even when a single late pass is all it gets.
            m_pWindow->touchMove(kFinger, at);
            if (t < 1.0) return true;
            m_pWindow->touchUp(kFinger, at);
            break;
        }
        case EPending::Frames:
            if (waitingForFrames()) return true;
            break;
        case EPending::Audio:
            // Without the hook there is nothing to count, and the wait ends at once.
            if (m_Hooks.recordedFrames && m_Hooks.recordedFrames() < m_nAudioUntil) return true;
            break;
        case EPending::File:
            // Asked of the folder, not opened: a named pipe there is a file that exists.
            if (std::error_code none; !std::filesystem::exists(m_strWaitFile, none)) return true;
            break;
        case EPending::View:
            if (!m_Probe.ShowsView(m_strWaitView)) return true;
            break;
        case EPending::None: break;
    }
    m_Pending = EPending::None;
    if (m_nNext >= m_Lines.size()) return false;
    // Moved on before the line runs, so a line is never run twice; number keeps its index for the
    // error.
    const size_t number = m_nNext++;
    const std::vector<std::string> w = Words(m_Lines[number]);
    if (w.empty() || w[0][0] == '#') return true;
    double v[5];
    if (w[0] == "tick") {
        if (!Numbers(w, 1, 1, v) || v[0] < 0 || v[0] > 86400)
            return fail(number, "expected: tick SECONDS (0 to 86400)");
        m_Pending = EPending::Wait;
        m_dUntil = now + v[0];
        return true;
    }
    if (w[0] == "tap") {
        if (!Numbers(w, 1, 2, v)) return fail(number, "expected: tap X Y");
        // The touch is stamped with now and lifted as of m_dUntil, so a tap begun at 10.0 ends at
        // 10.05 for the window even if the next pass comes at 10.2.
        if (!m_pWindow->touchDown(kFinger, CGPointMake(v[0], v[1]), now))
            return fail(number, "finger 0, which tap uses, is down");
        m_Drag[0] = v[0];
        m_Drag[1] = v[1];
        m_Pending = EPending::TapUp;
        m_dUntil = now + kTapSeconds;
        return true;
    }
    if (w[0] == "drag") {
        if (!Numbers(w, 1, 5, v) || v[4] < 0 || v[4] > 3600) return fail(number, "expected: drag X1 Y1 X2 Y2 SECONDS");
        if (!m_pWindow->touchDown(kFinger, CGPointMake(v[0], v[1])))
            return fail(number, "finger 0, which drag uses, is down");
        for (int i = 0; i < 4; ++i) m_Drag[i] = v[i];
        m_Pending = EPending::Drag;
        m_dStart = now;
        m_dUntil = now + v[4];
        return true;
    }
    if (w[0] == "root" || w[0] == "editor" || w[0] == "skin")
        return fail(number, w[0] + " makes a probe root; the app's window is the root here");
    // Both answer true for a line that is theirs, even one that failed, which is why m_bFailed
    // decides the result. Only a line neither takes goes on to the probe, whole and unsplit.
    if (runAppCommand(number, w, now) || runFileCommand(number, QuotedWords(m_Lines[number]))) return !m_bFailed;
    std::string error;
    if (!m_Probe.RunCommand(m_Lines[number], std::cout, error)) return fail(number, error);
    return true;
}

// True means the line was one of these commands, not that it worked; a failure is left in
// m_bFailed.
bool CAppScriptRunner::runAppCommand(size_t number, const std::vector<std::string>& w, double) {
    struct SCommand {
        const char* name;
        const char* usage;
        bool counts;  // its one argument is a count
    };
    static constexpr SCommand kCommands[] = {{"mark", "mark FILE", false},         {"frames", "frames COUNT", true},
                                             {"audio", "audio FRAMES", true},      {"waitfor", "waitfor FILE", false},
                                             {"waitview", "waitview NAME", false}, {"quit", "quit", false}};
    const SCommand* found = nullptr;
    for (const SCommand& command : kCommands)
        if (w[0] == command.name) found = &command;
    if (found == nullptr) return false;
    const size_t words = w[0] == "quit" ? 1 : 2;
    double count = 0;
    // The upper bound keeps the count well inside what the uint64_t below can hold. A fraction is
    // accepted and cut off by the casts, so 2.7 counts as 2.
    if (w.size() != words || (found->counts && (!Numbers(w, 1, 1, &count) || count < 0 || count > 1e12))) {
        fail(number, std::string("expected: ") + found->usage);
        return true;
    }
    const uint64_t recorded = m_Hooks.recordedFrames ? m_Hooks.recordedFrames() : 0;
    if (w[0] == "mark") {
        // Opened to append, so several marks to one file give one line each, after whatever it
        // held before.
        std::ofstream out(Path(m_strPath, w[1]), std::ios::app);
        out << recorded << "\n";
        if (!out) fail(number, "cannot write " + w[1]);
    } else if (w[0] == "frames") {
        // A total, not a number of further frames: frames 100 waits until the window has presented
        // 100 in all, and the same line again waits for nothing.
        m_nFrames = static_cast<long>(count);
        m_Pending = EPending::Frames;
        // The frame is asked for now, so the pass this command runs in may draw it.
        waitingForFrames();
    } else if (w[0] == "audio") {
        // Counted from now, unlike frames: with 48000 recorded, audio 24000 waits for 72000.
        m_nAudioUntil = recorded + static_cast<uint64_t>(count);
        m_Pending = EPending::Audio;
    } else if (w[0] == "waitfor") {
        m_strWaitFile = Path(m_strPath, w[1]);
        m_Pending = EPending::File;
    } else if (w[0] == "waitview") {
        m_strWaitView = w[1];
        m_Pending = EPending::View;
    } else {
        // The lines left are dropped before the hook is called, so finished is already true while
        // it runs.
        m_nNext = m_Lines.size();
        if (m_Hooks.quit) m_Hooks.quit();
    }
    return true;
}

bool CAppScriptRunner::waitingForFrames() {
    if (!m_Hooks.presentedFrames || m_Hooks.presentedFrames() >= m_nFrames) return false;
    if (m_Hooks.requestFrame) m_Hooks.requestFrame();
    return true;
}

// Like runAppCommand, true says the line was taken, failed or not. Its words come from
// QuotedWords, so paths may hold blanks.
bool CAppScriptRunner::runFileCommand(size_t number, const std::vector<std::string>& w) {
    if (w[0] == "pick") {
        const std::shared_ptr<UIDocumentPickerViewController> picker = UIDocumentPickerViewController::currentPicker();
        if (!picker) {
            fail(number, "no document picker is open");
            return true;
        }
        const UIDocumentPickerMode mode = picker->documentPickerMode();
        if (mode == UIDocumentPickerModeExportToService || mode == UIDocumentPickerModeMoveToService) {
            if (w.size() == 1) {
                // An empty list is the answer of a picker that is cancelled, as the chooser's own
                // Cancel gives it. For an opening picker, pick without files reaches the same
                // answer below.
                UIDocumentPickerViewController::pickDocuments({});
                return true;
            }
            if (w.size() > 3) {
                fail(number, "expected for an export: pick FOLDER [NAME]");
                return true;
            }
            std::string error;
            if (!UIDocumentPickerViewController::exportDocuments(Path(m_strPath, w[1]), w.size() == 3 ? w[2] : "",
                                                                 error))
                fail(number, error);
            return true;
        }
        std::vector<std::string> files;
        for (size_t i = 1; i < w.size(); ++i) files.push_back(Path(m_strPath, w[i]));
        // Checked before the picker is answered, so it stays open when the script names too many
        // files.
        if (files.size() > 1 && !picker->allowsMultipleSelection()) {
            fail(number, "the open picker takes one file");
            return true;
        }
        UIDocumentPickerViewController::pickDocuments(files);
        return true;
    }
    if (w[0] == "wheel") {
        double v[3];
        if (w.size() != 4 || !Numbers(w, 1, 3, v)) {
            fail(number, "expected: wheel X Y NOTCHES");
            return true;
        }
        if (!m_Hooks.wheel)
            fail(number, "nothing takes the wheel here");
        else
            m_Hooks.wheel(v[0], v[1], v[2]);
        return true;
    }
    if (w[0] == "key") {
        if (w.size() != 2 || (w[1] != "Return" && w[1] != "Escape" && w[1] != "Backspace")) {
            fail(number, "expected: key Return|Escape|Backspace");
            return true;
        }
        if (!m_Hooks.key)
            fail(number, "nothing takes keys here");
        else
            m_Hooks.key(w[1]);
        return true;
    }
    if (w[0] == "drop") {
        // Stays (-1, -1) when only the file is named. Three words are refused, since a point needs
        // both numbers.
        double v[2] = {-1, -1};
        if ((w.size() != 2 && w.size() != 4) || (w.size() == 4 && !Numbers(w, 2, 2, v))) {
            fail(number, "expected: drop FILE [X Y]");
            return true;
        }
        std::string error;
        if (!m_Hooks.drop)
            fail(number, "nothing takes dropped files here");
        else if (!m_Hooks.drop(Path(m_strPath, w[1]), v[0], v[1], error))
            fail(number, error);
        return true;
    }
    return false;
}
