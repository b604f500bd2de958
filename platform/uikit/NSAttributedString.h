// A text whose runs carry their own font and colour, drawn and measured like plain text.
#pragma once

#include <string>
#include <vector>

#include "platform/uikit/NSStringDrawing.h"

class NSAttributedString {
public:
    NSAttributedString() = default;
    NSAttributedString(const std::string& text, const NSStringAttributes& attributes);

    // appendAttributedString: the runs of the other text follow these.
    void appendAttributedString(const NSAttributedString& other);
    void append(const std::string& text, const NSStringAttributes& attributes);
    std::string string() const;
    size_t length() const { return string().size(); }

    struct SRun {
        std::string text;
        NSStringAttributes attributes;
    };
    const std::vector<SRun>& runs() const { return m_Runs; }

    // The paragraph style of the first run governs the whole text.
    void drawInRect(CGRect rect) const;
    CGRect boundingRectWithSize(CGSize size, int options) const;
    CGSize size() const;

private:
    std::vector<SRun> m_Runs;
};
