// The view-row text format read into rows: one view or registry entry a line, children indented
// below their parent, and blocks of rows defined once and used again with their frames moved,
// their tags renamed and their placeholders filled (VIEW_ROWS.md).
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/CGGeometry.h"

struct SViewRow {
    int line = 0;
    // For rows that come from a block: where the block was used ("block knob used at line 12").
    std::string origin;
    // The class name, or the kind of a registry entry.
    std::string word;
    // The words that are no key=value, in order (a view's frame; a registry entry's values).
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> args;
    std::vector<SViewRow> children;

    // "line 12", or "line 3 (block knob used at line 12)".
    std::string where() const;
    // The value of a key, or null.
    const std::string* arg(const std::string& key) const;
};

class CViewRows {
public:
    // False with "line N: reason" in error for the first malformed line.
    bool Parse(const std::string& text, std::string& error);
    const std::vector<SViewRow>& Rows() const { return m_Rows; }

    // "x,y,width,height" in points; widths and heights not negative.
    static bool ParseFrame(const std::string& text, CGRect& frame);
    static std::string FormatFrame(const CGRect& frame);

    struct SRawLine {
        int line = 0;
        int indent = 0;
        std::string text;
        std::vector<SRawLine> children;
    };

private:
    struct SScope {
        std::map<std::string, std::string> params;
        std::string origin;
        int depth = 0;
    };
    bool Expand(const std::vector<SRawLine>& lines, const SScope& scope, std::vector<SViewRow>& out, std::string& error);
    bool ExpandBlock(const SRawLine& use, const std::vector<std::pair<std::string, std::string>>& args, bool repeat,
                     const SScope& scope, std::vector<SViewRow>& out, std::string& error);

    std::map<std::string, SRawLine> m_Blocks;
    std::vector<SViewRow> m_Rows;
};
