// The art manifest: one image strip a line with its frame count, frame size in points, kind of art
// and caption.
#include "tools/gen/art/CArtManifest.h"

#include <fstream>
#include <sstream>

namespace {

constexpr int kMaximumPixels = 32767;

// Splits at blanks; a quoted word may hold blanks. False for an unterminated quote.
bool SplitWords(const std::string& line, std::vector<std::string>& words) {
    // Words are appended and the vector is not cleared, so the caller passes an empty one.
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos) return false;
            words.push_back(line.substr(i + 1, end - i - 1));
            // A closing quote ends the word even with no blank after it: "a"b gives a and b.
            // Inside a bare word a quote is an ordinary character, and "" gives an empty word.
            i = end + 1;
        } else {
            const size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
            words.push_back(line.substr(start, i - start));
        }
    }
    return true;
}

bool ToCount(const std::string& word, int low, int high, int& value) {
    // Digits only, so signs are refused, and at most five of them, so stoi sees 99999 at the most
    // and cannot throw.
    if (word.empty() || word.size() > 5 || word.find_first_not_of("0123456789") != std::string::npos) return false;
    // The value is stored before the range check and is therefore changed even when the result is
    // false.
    value = std::stoi(word);
    return value >= low && value <= high;
}

}  // namespace

bool CArtManifest::Load(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        // Parse has not run yet, so the strips of an earlier load are still there.
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), error);
}

bool CArtManifest::Parse(const std::string& text, std::string& error) {
    // A failure further down leaves the strips read before the bad line in place; the list is
    // complete only when true is returned.
    m_Strips.clear();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Blank lines and comments are counted too, so the number in an error matches the line in
        // the file.
        ++number;
        // getline leaves the carriage return of a CRLF ending, which would otherwise stick to the
        // last word.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::vector<std::string> w;
        auto fail = [&](const std::string& reason) {
            error = "line " + std::to_string(number) + ": " + reason;
            return false;
        };
        if (!SplitWords(line, w)) return fail("a quote is not closed");
        if (!w.empty() && w[0] == "label") {
            if (m_Strips.empty()) return fail("a label comes after the strip it is painted on");
            // The reference holds because this branch adds nothing to m_Strips.
            SArtStrip& strip = m_Strips.back();
            SArtLabel l;
            // A text of several words has to be quoted, or it counts as more than six.
            if (w.size() != 6) return fail("expected: label x y width height text");
            if (!ToCount(w[1], 0, 4096, l.x) || !ToCount(w[2], 0, 4096, l.y) || !ToCount(w[3], 1, 4096, l.width) ||
                !ToCount(w[4], 1, 4096, l.height) || w[5].empty()) {
                return fail("a label needs a position, a size and a text");
            }
            // Touching the edge is allowed: in a frame 100 wide, x 80 with width 20 passes and x
            // 90 with width 20 does not.
            if (l.x + l.width > strip.width || l.y + l.height > strip.height) {
                return fail("the label reaches past the frame of \"" + strip.name + "\"");
            }
            l.text = w[5];
            strip.labels.push_back(l);
            continue;
        }
        if (w.size() < 5 || w.size() > 6) return fail("expected: name frames width height kind [caption]");
        SArtStrip s;
        s.name = w[0];
        s.line = number;
        if (!ToCount(w[1], 1, 1024, s.frames)) return fail("frames must be 1 to 1024");
        if (!ToCount(w[2], 1, 4096, s.width) || !ToCount(w[3], 1, 4096, s.height)) {
            return fail("width and height must be 1 to 4096 points");
        }
        // Pictures are at most 32767 pixels on a side, and the 2x strip doubles them.
        if (2 * s.width > kMaximumPixels || 2 * s.height * s.frames > kMaximumPixels) {
            // The frames' heights add up: at height 100, 163 frames make 32600 pixels and pass,
            // while 164 make 32800 and fail.
            return fail("the 2x picture would be larger than 32767 pixels");
        }
        s.kind = w[4];
        if (w.size() == 6) s.caption = w[5];
        for (const SArtStrip& other : m_Strips) {
            if (other.name == s.name) return fail("\"" + s.name + "\" is listed twice");
        }
        m_Strips.push_back(s);
    }
    return true;
}
