// The view-row text format read into rows: one view or registry entry a line, children indented
// below their parent, and blocks of rows defined once and used again with their frames moved,
// their tags renamed and their placeholders filled (VIEW_ROWS.md).
#pragma once

#include <functional>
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
    // The rows an "include NAME" line names, and the file name their errors give; false for a
    // name that has none.
    using IncludeResolver = std::function<bool(const std::string& name, std::string& text, std::string& source)>;
    void SetIncludeResolver(IncludeResolver resolver) { m_Resolver = std::move(resolver); }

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
    // The text's lines into a tree by their indentation.
    static bool ReadLines(const std::string& text, std::vector<SRawLine>& top, std::string& error);
    // The blocks of the named rows and of those they include, each kept unless this file
    // defines it itself.
    bool Include(const std::string& name, int depth, std::string& error);
    struct SScope {
        std::map<std::string, std::string> params;
        std::string origin;
        int depth = 0;
    };
    bool Expand(const std::vector<SRawLine>& lines, const SScope& scope, std::vector<SViewRow>& out,
                std::string& error);
    // An override or remove row below a use: changes or removes the one row of the copy with
    // that view name or tag, else fails with the row's line.
    bool Override(const SRawLine& change, const SScope& scope, std::vector<SViewRow>& copy, std::string& error);
    // The rows of the named block, once or repeated, below a use or repeat row.
    bool ExpandBlock(const SRawLine& use, const std::string& name,
                     const std::vector<std::pair<std::string, std::string>>& args, bool repeat, const SScope& scope,
                     std::vector<SViewRow>& out, std::string& error);

    std::map<std::string, SRawLine> m_Blocks;
    // The blocks that came from included rows, with the file they came from.
    std::map<std::string, std::string> m_IncludedBlocks;
    IncludeResolver m_Resolver;
    std::vector<SViewRow> m_Rows;
};
