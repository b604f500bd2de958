// The art manifest: one image strip a line with its frame count, frame size in points, kind of
// art and caption; "label" lines after a strip place captions on it.
#pragma once

#include <string>
#include <vector>

// A caption painted into a strip's frames, centred in its rectangle (points, from the top left).
struct SArtLabel {
    int x = 0, y = 0, width = 0, height = 0;
    std::string text;
};

struct SArtStrip {
    std::string name;
    int frames = 0;
    int width = 0;   // of one frame, in points
    int height = 0;  // of one frame, in points
    std::string kind;
    std::string caption;
    // The captions of a panel whose skin leaves them to its art, where that skin's controls stand.
    std::vector<SArtLabel> labels;
    int line = 0;
};

class CArtManifest {
public:
    // False with the line number and the reason in error when a line is malformed.
    bool Load(const std::string& path, std::string& error);
    bool Parse(const std::string& text, std::string& error);
    const std::vector<SArtStrip>& Strips() const { return m_Strips; }

private:
    std::vector<SArtStrip> m_Strips;
};
