// The art manifest: one image strip a line with its frame count, frame size in points, kind of
// art and caption.
#pragma once

#include <string>
#include <vector>

struct SArtStrip {
    std::string name;
    int frames = 0;
    int width = 0;   // of one frame, in points
    int height = 0;  // of one frame, in points
    std::string kind;
    std::string caption;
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
