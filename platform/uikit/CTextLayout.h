// The text layout that drawing and measuring share, so that a text measures as it draws.
#pragma once

#include <vector>

#include "platform/uikit/NSAttributedString.h"

typedef struct _PangoContext PangoContext;

namespace platform {

enum class TextLayoutMode {
    Wrapped,     // lines wrap within the width (word or character wrap from the style)
    SingleLine,  // one line per paragraph; cut or ellipsized per the style
};

// Measures the runs laid out in width by height (a height of 0 or less: unbounded); with
// truncateLast the last line that fits the height ends with an ellipsis.
CGSize MeasureText(const std::vector<NSAttributedString::SRun>& runs, double width, double height, TextLayoutMode mode,
                   bool truncateLast);
// Draws the runs into the current context with the same layout, from the rectangle's top left,
// aligned within its width; clip limits the drawing to the rectangle.
void DrawText(const std::vector<NSAttributedString::SRun>& runs, CGRect rect, TextLayoutMode mode, bool truncateLast,
              bool clip);
// The mode that a paragraph style's line break mode asks for.
TextLayoutMode ModeForRuns(const std::vector<NSAttributedString::SRun>& runs);

}  // namespace platform
