// A text whose runs carry their own font and colour, drawn and measured like plain text.
#include "platform/uikit/NSAttributedString.h"

#include "platform/uikit/CTextLayout.h"

// Text is held as a list of runs in drawing order, and drawing and measuring pass that whole list
// to the shared layout functions. Both take the layout mode from ModeForRuns, except that
// measuring falls back to a single line when line fragments are not asked for.
NSAttributedString::NSAttributedString(const std::string& text, const NSStringAttributes& attributes) {
    append(text, attributes);
}

void NSAttributedString::appendAttributedString(const NSAttributedString& other) {
    m_Runs.insert(m_Runs.end(), other.m_Runs.begin(), other.m_Runs.end());
}

void NSAttributedString::append(const std::string& text, const NSStringAttributes& attributes) {
    // Empty text adds no run, so its attributes are dropped with it and a text built only from
    // empty strings has no runs.
    if (!text.empty()) m_Runs.push_back(SRun{text, attributes});
}

std::string NSAttributedString::string() const {
    std::string text;
    for (const SRun& run : m_Runs) text += run.text;
    return text;
}

void NSAttributedString::drawInRect(CGRect rect) const {
    platform::DrawText(m_Runs, rect, platform::ModeForRuns(m_Runs), false, true);
}

CGRect NSAttributedString::boundingRectWithSize(CGSize size, int options) const {
    const bool lines = (options & NSStringDrawingUsesLineFragmentOrigin) != 0;
    const CGSize measured = platform::MeasureText(
        m_Runs, size.width, size.height, lines ? platform::ModeForRuns(m_Runs) : platform::TextLayoutMode::SingleLine,
        (options & NSStringDrawingTruncatesLastVisibleLine) != 0);
    // Only the size is measured; the origin is zero whatever rectangle the text is later drawn in.
    return CGRectMake(0.0, 0.0, measured.width, measured.height);
}

CGSize NSAttributedString::size() const {
    return platform::MeasureText(m_Runs, 0.0, 0.0, platform::TextLayoutMode::SingleLine, false);
}
