// The view-row text format read into rows: one view or registry entry a line, children indented
// below their parent, and blocks of rows defined once and used again with their frames moved, their
// tags renamed and their placeholders filled (VIEW_ROWS.md).
#include "ui/framework/CViewRows.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/coregraphics/CGGeometryHelpers.h"

namespace {

// Blocks used inside blocks: deep enough for pages of sections of knobs, short of a loop.
constexpr int kMaximumBlockDepth = 16;

// One word of a row after quotes and backslashes are taken away. The quoted flag outlives the
// quote marks because a quoted word is never read as a keyword such as use or define, so a view
// can still carry such a word as plain text.
struct SToken {
    std::string text;
    bool quoted = false;
    // Where in the text the first quoted part begins: an equals sign after it is text.
    size_t quoteAt = std::string::npos;
};

// Cuts a row into words at blanks and tabs. Quoted and plain stretches that touch are joined, so
// ab"c d"e gives the single word abc de, and "" gives an empty word that still counts. On false,
// tokens may already hold the words read before the fault, and reason carries no line number; the
// callers put that in front.
bool Tokenize(const std::string& text, std::vector<SToken>& tokens, std::string& reason) {
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    size_t i = 0;
    while (i < text.size()) {
        if (isBlank(text[i])) {
            ++i;
            continue;
        }
        SToken token;
        // A word, in which a quoted part may hold blanks: key="a text" is one word.
        while (i < text.size() && !isBlank(text[i])) {
            if (text[i] == '"') {
                if (!token.quoted) token.quoteAt = token.text.size();
                token.quoted = true;
                ++i;
                bool closed = false;
                while (i < text.size()) {
                    if (text[i] == '\\') {
                        // The escaped character is looked at before the quote test below, so \"
                        // adds a quote to the text instead of ending it. A backslash outside
                        // quotes is ordinary text.
                        if (i + 1 >= text.size() || (text[i + 1] != '"' && text[i + 1] != '\\')) {
                            reason = "only \\\" and \\\\ may follow a backslash";
                            return false;
                        }
                        token.text += text[i + 1];
                        i += 2;
                    } else if (text[i] == '"') {
                        ++i;
                        closed = true;
                        break;
                    } else {
                        // The quoted text up to the next quote or backslash, at once.
                        const size_t end = std::min(text.find_first_of("\"\\", i), text.size());
                        token.text.append(text, i, end - i);
                        i = end;
                    }
                }
                if (!closed) {
                    reason = "a quote is not closed";
                    return false;
                }
            } else {
                // The plain text up to the next blank or quote, at once.
                const size_t end = std::min(text.find_first_of(" \t\"", i), text.size());
                token.text.append(text, i, end - i);
                i = end;
            }
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

// "line 12: ", or "line 3 (block knob used at line 12): ", before a reason.
std::string At(int line, const std::string& origin) {
    return "line " + std::to_string(line) + (origin.empty() ? "" : " (" + origin + ")") + ": ";
}

// Decides whether the text before an equals sign is a key. In Expand a word such as a-b=c fails
// this and stays a positional word. The cast to unsigned char is needed because isalnum is
// undefined for negative char values.
bool IsKey(const std::string& key) {
    if (key.empty()) return false;
    for (char c : key) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    }
    return true;
}

// Fills $name placeholders ("$$" is a dollar sign).
bool Substitute(const std::string& text, const std::map<std::string, std::string>& params, std::string& out,
                std::string& reason) {
    if (text.find('$') == std::string::npos) {
        out = text;
        return true;
    }
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '$') {
            out += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '$') {
            out += '$';
            ++i;
            continue;
        }
        // The name runs as far as letters, digits and underscores go, so $knob2 asks for knob2 and
        // not for knob followed by a 2. A value that must touch further letters has to include
        // them itself.
        size_t end = i + 1;
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
        const std::string name = text.substr(i + 1, end - i - 1);
        auto it = params.find(name);
        // A dollar sign with no name behind it fails just as an unknown name does; a literal one
        // is written twice.
        if (name.empty() || it == params.end()) {
            reason = "no value for $" + name;
            return false;
        }
        // The value goes straight to the output and is not scanned again, so a dollar sign inside
        // a value stays as it is.
        out += it->second;
        // Steps back by one because the loop's own increment then lands on the first character
        // after the name.
        i = end - 1;
    }
    return true;
}

std::vector<std::string> SplitList(const std::string& text, char separator) {
    // Empty parts count, a separator at the end too: "a,,b," is four parts, "" none.
    std::vector<std::string> parts;
    if (text.empty()) return parts;
    size_t from = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, from)) {
        parts.emplace_back(text, from, at - from);
        from = at + 1;
    }
    parts.emplace_back(text, from);
    return parts;
}

// Accepts the text when strtod consumes all of it and the result is finite: "12px", "nan" and
// "inf" are refused. value may have been overwritten even when false is returned.
bool ParseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(value);
}

// Replaces prefixes of the comma-separated tags in a row and all rows below it. With the rename
// osc1:osc2 the value "osc1_pitch,lfo" becomes "osc2_pitch,lfo".
void RenameTags(SViewRow& row, const std::vector<std::pair<std::string, std::string>>& renames) {
    for (auto& arg : row.args) {
        // A page repeated for another module names that module's parameters and its group.
        if (arg.first != "tag" && arg.first != "tags" && arg.first != "group") continue;
        std::vector<std::string> tags = SplitList(arg.second, ',');
        for (std::string& tag : tags) {
            for (const auto& r : renames) {
                if (!r.first.empty() && tag.compare(0, r.first.size(), r.first) == 0) {
                    tag = r.second + tag.substr(r.first.size());
                    // The first rename that matches wins and ends the search, so swapping works:
                    // with a:b and b:a, a tag a1 becomes b1 and is not turned back. If one prefix
                    // begins another, the longer one has to be listed first.
                    break;
                }
            }
        }
        std::string joined;
        for (size_t i = 0; i < tags.size(); ++i) joined += (i > 0 ? "," : "") + tags[i];
        arg.second = joined;
    }
    for (SViewRow& child : row.children) RenameTags(child, renames);
}

// A drop shadow laid under every control that draws a strip: made just before the control in
// the same parent, at the control's origin moved by dx, dy, of its own size.
struct SShadowRule {
    std::string image, shadow, opacity;
    double dx = 0, dy = 0, width = 0, height = 0;
};

// Reads IMAGE/SHADOW/OPACITY/DX/DY/WIDTH/HEIGHT, for example knob/knob_shadow/0.5/2/3/40/40. The
// seven parts must be there, and as the slash separates them, image names in a rule cannot contain
// one. The opacity is checked as a number but kept as text, since it goes into a row argument as
// written.
bool ParseShadowRule(const std::string& text, SShadowRule& rule) {
    const std::vector<std::string> parts = SplitList(text, '/');
    if (parts.size() != 7 || parts[0].empty() || parts[1].empty()) return false;
    double opacity = 0;
    if (!ParseNumber(parts[2], opacity)) return false;
    rule.image = parts[0];
    rule.shadow = parts[1];
    rule.opacity = parts[2];
    return ParseNumber(parts[3], rule.dx) && ParseNumber(parts[4], rule.dy) && ParseNumber(parts[5], rule.width) &&
           ParseNumber(parts[6], rule.height) && rule.width >= 0 && rule.height >= 0;
}

// Rebuilds the list, putting a shadow row directly in front of each row whose image matches a
// rule. The children are done first, while the row is still in place. Shadow rows go into the new
// list and are not examined themselves, so a shadow image that has a rule of its own does not get
// a further shadow.
void AddShadows(std::vector<SViewRow>& rows, const std::vector<SShadowRule>& rules) {
    std::vector<SViewRow> shadowed;
    for (SViewRow& row : rows) {
        AddShadows(row.children, rules);
        const std::string* image = row.arg("image");
        CGRect frame;
        // A row without an image or a readable frame gets no shadow but is still carried over
        // below.
        if (image != nullptr && !row.positional.empty() && CViewRows::ParseFrame(row.positional[0], frame)) {
            for (const SShadowRule& rule : rules) {
                if (rule.image != *image) continue;
                SViewRow shadow;
                shadow.line = row.line;
                shadow.origin = row.origin;
                shadow.word = "UILabelControl";
                // The position is taken from the row's current frame, so moves and overrides must
                // already be done. A frame of 10,20,50,50 with dx 2, dy 3 and size 40 by 40 gives
                // 12,23,40,40.
                shadow.positional.push_back(CViewRows::FormatFrame(
                    CGRectMake(frame.origin.x + rule.dx, frame.origin.y + rule.dy, rule.width, rule.height)));
                shadow.args = {{"image", rule.shadow}, {"opacity", rule.opacity}};
                shadowed.push_back(std::move(shadow));
                // One shadow a row: the first rule that names the image is used.
                break;
            }
        }
        shadowed.push_back(std::move(row));
    }
    rows = std::move(shadowed);
}

}  // namespace

std::string SViewRow::where() const {
    return "line " + std::to_string(line) + (origin.empty() ? "" : " (" + origin + ")");
}

// Returns null when the key is absent. The pointer leads into args, so it holds until args is
// changed or the row is moved away. Expand refuses a key given twice, so the first match in a
// parsed row is the one there is.
const std::string* SViewRow::arg(const std::string& key) const {
    for (const auto& a : args) {
        if (a.first == key) return &a.second;
    }
    return nullptr;
}

// Reads "x,y,width,height". Negative origins are allowed and negative sizes are not. frame is
// written on success only, so a caller may use false to mean that the first word of a row is not a
// frame.
bool CViewRows::ParseFrame(const std::string& text, CGRect& frame) {
    const std::vector<std::string> parts = SplitList(text, ',');
    if (parts.size() != 4) return false;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        if (!ParseNumber(parts[static_cast<size_t>(i)], v[i])) return false;
    }
    if (v[2] < 0 || v[3] < 0) return false;
    frame = CGRectMake(v[0], v[1], v[2], v[3]);
    return true;
}

// The counterpart of ParseFrame. A frame sent through both keeps six significant digits a number,
// so 1234.567 comes back as 1234.57.
std::string CViewRows::FormatFrame(const CGRect& f) {
    // As a stream writes a number by default, six significant digits ("%g"), in any locale.
    std::string text;
    char number[32];
    for (double v : {f.origin.x, f.origin.y, f.size.width, f.size.height}) {
        if (!text.empty()) text += ',';
        // Six significant digits with sign, point and exponent fit well within the 32 characters,
        // so the result's error code needs no check. to_chars writes no terminating zero, hence
        // the append up to written.ptr.
        const auto written = std::to_chars(number, number + sizeof number, v, std::chars_format::general, 6);
        text.append(number, written.ptr);
    }
    return text;
}

// Builds the tree of raw lines from indentation alone, two blanks a level; words and placeholders
// are left for later. Line numbers count blank and comment lines too, so they match the source
// text.
bool CViewRows::ReadLines(const std::string& text, std::vector<SRawLine>& top, std::string& error) {
    // Entry k is the list that takes rows of level k; the last entry is the child list of the row
    // read last.
    std::vector<std::vector<SRawLine>*> stack{&top};
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Text with CRLF line ends leaves the carriage return on the line after getline.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        // Blank and comment lines are passed over before the indentation checks, so they may stand
        // at any depth without ending the rows above them.
        if (first == std::string::npos || line[first] == '#') continue;
        if (line.find('\t') < first) {
            error = "line " + std::to_string(number) + ": indent with blanks, not tabs";
            return false;
        }
        const int indent = static_cast<int>(first);
        // A row may go at most one level below the one before it. After a row at level 0 the stack
        // holds two entries, so 0 or 2 blanks are accepted, while 4 blanks, or an odd number,
        // fail.
        if (indent % 2 != 0 || indent / 2 > static_cast<int>(stack.size()) - 1) {
            error = "line " + std::to_string(number) + ": an indentation of " + std::to_string(indent) +
                    " blanks does not follow the row above";
            return false;
        }
        // Cutting the stack must come before the push: adding a row can move its siblings in
        // memory, and the pointers to their child lists would then dangle. The check above ensures
        // this never lengthens the stack, so no null entry appears.
        stack.resize(static_cast<size_t>(indent / 2) + 1);
        stack.back()->push_back(SRawLine{number, indent / 2, line.substr(first), {}});
        stack.push_back(&stack.back()->back().children);
    }
    return true;
}

bool CViewRows::Include(const std::string& name, int depth, std::string& error) {
    std::string text, source;
    // Ends includes that lead back to themselves, which would otherwise recurse without end.
    if (depth >= kMaximumBlockDepth) {
        error = "includes go more than 16 deep";
        return false;
    }
    if (!m_Resolver || !m_Resolver(name, text, source)) {
        error = "no rows named \"" + name + "\" to include";
        return false;
    }
    std::vector<SRawLine> top;
    std::string reason;
    if (!ReadLines(text, top, reason)) {
        error = source + ": " + reason;
        return false;
    }
    for (const SRawLine& raw : top) {
        std::vector<SToken> tokens;
        if (!Tokenize(raw.text, tokens, reason)) {
            error = source + ": line " + std::to_string(raw.line) + ": " + reason;
            return false;
        }
        if (tokens.size() == 2 && tokens[0].text == "include" && !tokens[0].quoted) {
            if (!Include(tokens[1].text, depth + 1, error)) return false;
        } else if (tokens.size() == 2 && tokens[0].text == "define" && !tokens[0].quoted) {
            // A later include of the same block replaces an earlier one.
            m_Blocks[tokens[1].text] = raw;
            // Remembered so that a definition in the file itself may replace this block, and so
            // that messages can say which source a block's line numbers belong to.
            m_IncludedBlocks[tokens[1].text] = source;
        }
    }
    return true;
}

bool CViewRows::Parse(const std::string& text, std::string& error) {
    // State of an earlier parse is dropped first, so one object can be used for several texts.
    m_Rows.clear();
    m_Blocks.clear();
    m_IncludedBlocks.clear();
    std::vector<SRawLine> top;
    if (!ReadLines(text, top, error)) return false;
    // Includes first, wherever they stand: their blocks serve the whole file.
    for (const SRawLine& raw : top) {
        std::vector<SToken> tokens;
        std::string reason;
        if (!Tokenize(raw.text, tokens, reason) || tokens.empty() || tokens[0].text != "include" || tokens[0].quoted) {
            // A line that cannot be read is passed over here without a message; Expand meets it
            // again and reports it.
            continue;
        }
        if (!raw.children.empty() || tokens.size() != 2) {
            error = "line " + std::to_string(raw.line) + ": expected: include NAME, with no rows below it";
            return false;
        }
        if (!Include(tokens[1].text, 0, reason)) {
            error = "line " + std::to_string(raw.line) + ": " + reason;
            return false;
        }
    }
    // The outermost scope has no parameters, so a $name outside a block fails. Expansion writes
    // straight into m_Rows: after a failure the rows finished before it are still there, and the
    // return value has to be checked.
    SScope scope;
    return Expand(top, scope, m_Rows, error);
}

// Turns raw lines into view rows in order, calling itself for children and ExpandBlock for use and
// repeat. Blocks of the file are registered as their define line is reached, so such a block must
// stand above its first use; included ones are known from the start.
bool CViewRows::Expand(const std::vector<SRawLine>& lines, const SScope& scope, std::vector<SViewRow>& out,
                       std::string& error) {
    for (const SRawLine& raw : lines) {
        auto fail = [&](const std::string& reason) {
            error = At(raw.line, scope.origin) + reason;
            return false;
        };
        // Most lines have no placeholder: they are read as they stand.
        std::string filled, reason;
        const bool placeholders = raw.text.find('$') != std::string::npos;
        if (placeholders && !Substitute(raw.text, scope.params, filled, reason)) return fail(reason);
        std::vector<SToken> tokens;
        // Placeholders are filled before the words are cut. A value of Low Pass in text=$label
        // therefore gives text=Low and a stray word Pass, unless the row has text="$label".
        if (!Tokenize(placeholders ? filled : raw.text, tokens, reason)) return fail(reason);
        // A row that consists of a placeholder with an empty value vanishes here, together with
        // the rows below it.
        if (tokens.empty()) continue;
        const std::string& word = tokens[0].text;

        if (word == "include" && !tokens[0].quoted) continue;
        if (word == "define" && !tokens[0].quoted) {
            if (tokens.size() != 2) return fail("expected: define NAME");
            if (raw.children.empty()) return fail("the block \"" + tokens[1].text + "\" has no rows");
            // The file's own block stands in for an included one of that name, once.
            if (m_IncludedBlocks.erase(tokens[1].text) != 0) m_Blocks.erase(tokens[1].text);
            if (!m_Blocks.emplace(tokens[1].text, raw).second)
                return fail("the block \"" + tokens[1].text + "\" is defined twice");
            continue;
        }
        SViewRow row;
        row.line = raw.line;
        row.origin = scope.origin;
        row.word = word;
        for (size_t i = 1; i < tokens.size(); ++i) {
            const size_t eq = tokens[i].text.find('=');
            // key=value, the value perhaps quoted: the token is quoted only after the equals sign.
            if (eq != std::string::npos && eq < tokens[i].quoteAt && IsKey(tokens[i].text.substr(0, eq))) {
                const std::string key = tokens[i].text.substr(0, eq);
                if (row.arg(key) != nullptr) return fail(key + "= is given twice");
                row.args.emplace_back(key, tokens[i].text.substr(eq + 1));
            } else {
                row.positional.push_back(tokens[i].text);
            }
        }
        if ((word == "use" || word == "repeat") && !tokens[0].quoted) {
            if (row.positional.size() != 1) return fail("expected: " + word + " BLOCK key=value...");
            // The rows below a use are passed along with raw as changes to the copies, not
            // expanded as children.
            if (!ExpandBlock(raw, tokens[1].text, row.args, word == "repeat", scope, out, error)) return false;
            continue;
        }
        // Children get the same scope, so a block's parameters reach rows at any depth, including
        // the arguments of uses inside it.
        if (!Expand(raw.children, scope, row.children, error)) return false;
        out.push_back(std::move(row));
    }
    return true;
}

namespace {

// The rows of a copy, at any depth, that an override names: by view name, or by tag.
void FindRows(std::vector<SViewRow>& rows, const std::string& key, const std::string& value,
              std::vector<std::pair<std::vector<SViewRow>*, size_t>>& found) {
    // Records the list and the index of a match, so that the caller can erase the row as well as
    // change it. These stay valid while no list in the tree is altered. A match does not end the
    // search, since the caller must notice duplicates.
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string* given = rows[i].arg(key);
        if (given != nullptr && *given == value) found.emplace_back(&rows, i);
        FindRows(rows[i].children, key, value, found);
    }
}

}  // namespace

// Applies one override or remove row to the finished copies of a block. They are already moved and
// renamed, so a frame given here is the final position within this use, and a tag must be given in
// its renamed form.
bool CViewRows::Override(const SRawLine& change, const SScope& scope, std::vector<SViewRow>& copy, std::string& error) {
    auto fail = [&](const std::string& reason) {
        error = At(change.line, scope.origin) + reason;
        return false;
    };
    std::string text, reason;
    // Filled from the scope around the use, not from the block's own: the arguments of this use
    // and its $index are unknown here.
    if (!Substitute(change.text, scope.params, text, reason)) return fail(reason);
    std::vector<SToken> tokens;
    if (!Tokenize(text, tokens, reason)) return fail(reason);
    const std::string word = tokens.empty() ? "" : tokens[0].text;
    const bool remove = word == "remove";
    // With no words at all, word is empty and the first test already fails, so tokens[0] is not
    // touched.
    if ((word != "override" && !remove) || tokens[0].quoted || !change.children.empty())
        return fail("below a use stand only override and remove rows, with nothing below them");
    const std::string usage = remove ? "expected: remove NAME or remove tag=TAG"
                                     : "expected: override NAME or override tag=TAG, then frame=x,y,width,height, "
                                       "image=, style=, text= or hidden=";
    if (tokens.size() < 2) return fail(usage);
    // The row is named by the first word: a view name, or tag=TAG.
    std::string key = "name", value = tokens[1].text;
    // The quote position tells tag="a b", a tag, from "tag=a", which is a view name that happens
    // to contain an equals sign.
    if (value.rfind("tag=", 0) == 0 && tokens[1].quoteAt >= 4) {
        key = "tag";
        value = value.substr(4);
    }
    if (value.empty()) return fail(usage);
    std::vector<std::pair<std::string, std::string>> changes;
    for (size_t i = 2; i < tokens.size(); ++i) {
        const size_t eq = tokens[i].text.find('=');
        if (remove || eq == std::string::npos || eq > tokens[i].quoteAt) return fail(usage);
        const std::string changed = tokens[i].text.substr(0, eq);
        if (changed != "frame" && changed != "image" && changed != "style" && changed != "text" &&
            changed != "hidden") {
            return fail("an override changes frame, image, style, text or hidden, not " + changed);
        }
        changes.emplace_back(changed, tokens[i].text.substr(eq + 1));
        CGRect frame;
        if (changed == "frame" && !ParseFrame(changes.back().second, frame))
            return fail("malformed frame \"" + changes.back().second + "\": expected x,y,width,height");
    }
    if (!remove && changes.empty()) return fail(usage);
    std::vector<std::pair<std::vector<SViewRow>*, size_t>> found;
    FindRows(copy, key, value, found);
    const std::string what = (key == "tag" ? "tag " : "view name ") + value;
    if (found.empty()) return fail("no row of the block has the " + what);
    // A repeat searches all its copies together, so a fixed name in the block is found once a copy
    // and refused. With name=knob$index in the block, override knob1 reaches the second copy
    // alone.
    if (found.size() > 1)
        return fail(std::to_string(found.size()) + " rows of the block have the " + what + ": name one");
    std::vector<SViewRow>& rows = *found[0].first;
    SViewRow& row = rows[found[0].second];
    if (remove) {
        // The row goes with all its children. The reference taken above is no longer usable after
        // this, hence the return at once.
        rows.erase(rows.begin() + static_cast<long>(found[0].second));
        return true;
    }
    for (const auto& [changed, to] : changes) {
        if (changed == "frame") {
            if (row.positional.empty()) return fail("the row with the " + what + " has no frame");
            row.positional[0] = to;
            continue;
        }
        bool replaced = false;
        for (auto& arg : row.args) {
            if (arg.first == changed) {
                arg.second = to;
                replaced = true;
            }
        }
        // An argument the block's row did not give is added, so hidden= can be set on a row that
        // never mentioned it.
        if (!replaced) row.args.emplace_back(changed, to);
    }
    return true;
}

// Expands a block once for use, or once for each list value for repeat. Arguments are sorted into
// placement, renames, shadows and parameters; then each copy is expanded, moved and renamed; then
// the changes below the use and the shadows are applied to all copies together. Rows reach out
// only when everything has succeeded.
bool CViewRows::ExpandBlock(const SRawLine& use, const std::string& name,
                            const std::vector<std::pair<std::string, std::string>>& args, bool repeat,
                            const SScope& scope, std::vector<SViewRow>& out, std::string& error) {
    auto fail = [&](const std::string& reason) {
        error = At(use.line, scope.origin) + reason;
        return false;
    };
    auto block = m_Blocks.find(name);
    if (block == m_Blocks.end()) return fail("no block named \"" + name + "\"");
    // A block that uses itself ends here with a message; each nested use adds one to the depth.
    if (scope.depth >= kMaximumBlockDepth) return fail("blocks are used more than 16 deep");

    CGRect at = CGRectMake(0, 0, 0, 0), step = CGRectMake(0, 0, 0, 0);
    bool hasStep = false;
    std::vector<std::pair<std::string, std::string>> renames;
    std::vector<std::pair<double, double>> shifts;  // rows from y Y down move a further DY
    std::vector<SShadowRule> shadowRules;
    std::vector<std::pair<std::string, std::vector<std::string>>> lists;
    for (const auto& a : args) {
        if (a.first == "at" || a.first == "step") {
            const std::vector<std::string> xy = SplitList(a.second, ',');
            double x = 0, y = 0;
            if (xy.size() != 2 || !ParseNumber(xy[0], x) || !ParseNumber(xy[1], y)) {
                return fail("malformed " + a.first + "=\"" + a.second + "\": expected x,y");
            }
            (a.first == "at" ? at : step).origin = CGPointMake(x, y);
            hasStep = hasStep || a.first == "step";
        } else if (a.first == "shift") {
            for (const std::string& pair : SplitList(a.second, ',')) {
                const std::vector<std::string> fromBy = SplitList(pair, ':');
                double from = 0, by = 0;
                if (fromBy.size() != 2 || !ParseNumber(fromBy[0], from) || !ParseNumber(fromBy[1], by)) {
                    return fail("malformed shift \"" + pair + "\": expected Y:DY");
                }
                shifts.emplace_back(from, by);
            }
        } else if (a.first == "shadows") {
            for (const std::string& text : SplitList(a.second, ',')) {
                SShadowRule rule;
                if (!ParseShadowRule(text, rule)) {
                    return fail("malformed shadow \"" + text + "\": expected IMAGE/SHADOW/OPACITY/DX/DY/WIDTH/HEIGHT");
                }
                shadowRules.push_back(rule);
            }
        } else if (a.first == "rename") {
            for (const std::string& pair : SplitList(a.second, ',')) {
                const std::vector<std::string> fromTo = SplitList(pair, ':');
                if (fromTo.size() != 2 || fromTo[0].empty())
                    return fail("malformed rename \"" + pair + "\": expected FROM:TO");
                renames.emplace_back(fromTo[0], fromTo[1]);
            }
        } else {
            // Any other argument is a parameter of the block. A use takes it whole, commas
            // included, so tags=a,b is one value; a repeat cuts it into one value a copy. The
            // argument names handled above are thus not available as placeholders.
            lists.emplace_back(a.first, repeat ? SplitList(a.second, ',') : std::vector<std::string>{a.second});
        }
    }
    if (repeat && !hasStep) return fail("repeat needs step=dx,dy");
    size_t count = 1;
    if (repeat) {
        if (lists.empty()) return fail("repeat needs a list of values, as tag=a,b,c");
        // An empty list, as in tag=, has no parts and so gives no copies at all.
        count = lists[0].second.size();
        for (const auto& l : lists) {
            if (l.second.size() != count) return fail("the lists of a repeat must be equally long");
        }
    }
    std::vector<SViewRow> copies;
    SScope inner;
    // The parameters around the use are visible inside the block too, and arguments of the same
    // name replace them for this use.
    inner.params = scope.params;
    auto included = m_IncludedBlocks.find(name);
    inner.origin = "block " + name + (included != m_IncludedBlocks.end() ? " of " + included->second : "") +
                   " used at line " + std::to_string(use.line);
    inner.depth = scope.depth + 1;
    for (size_t i = 0; i < count; ++i) {
        for (const auto& l : lists) inner.params[l.first] = l.second[i];
        // Set after the arguments, so it wins over one named index, and over the index of a
        // surrounding repeat. It counts from 0 and is 0 in a plain use.
        inner.params["index"] = std::to_string(i);
        std::vector<SViewRow> rows;
        if (!Expand(block->second.children, inner, rows, error)) return false;
        // With at=10,5 and step=60,0 three copies are moved by 10,5, then 70,5, then 130,5. In a
        // plain use i stays 0, so a step has no effect.
        const double dx = at.origin.x + step.origin.x * static_cast<double>(i);
        const double dy = at.origin.y + step.origin.y * static_cast<double>(i);
        // The top rows of the copy are moved and their children keep the frames they have. Rows
        // from nested blocks have had their inner move by now, so the moves add up.
        for (SViewRow& row : rows) {
            CGRect frame;
            // When nothing moves, the frame text is left as written and is not rounded by
            // FormatFrame.
            if ((dx != 0 || dy != 0 || !shifts.empty()) && !row.positional.empty() &&
                ParseFrame(row.positional[0], frame)) {
                double further = 0;
                for (const auto& shift : shifts) {
                    // Compared with the y the row has before this move. Shifts do not add up: the
                    // last one that applies decides, so they are listed with rising Y. With
                    // 100:10,200:25 a row at 150 moves by 10 and one at 250 by 25.
                    if (frame.origin.y >= shift.first) further = shift.second;
                }
                frame.origin.x += dx;
                frame.origin.y += dy + further;
                row.positional[0] = FormatFrame(frame);
            }
            if (!renames.empty()) RenameTags(row, renames);
        }
        for (SViewRow& row : rows) copies.push_back(std::move(row));
    }
    // The rows below the use change or remove single rows of the copies, before shadows are laid
    // under the strips the rows then name.
    for (const SRawLine& change : use.children) {
        if (!Override(change, scope, copies, error)) return false;
    }
    if (!shadowRules.empty()) AddShadows(copies, shadowRules);
    for (SViewRow& row : copies) out.push_back(std::move(row));
    return true;
}
