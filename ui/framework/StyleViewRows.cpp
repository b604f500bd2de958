// Styles as registry entries of the view rows: font, size, face, alignment, frame width, corner
// radius and the fill, frame and text colours.
#include <cstdlib>

#include "ui/framework/UIStyle.h"
#include "ui/framework/UIViewRegistry.h"

namespace {

// Reads a style entry's words into a UIStyle and registers that reader as the "style" look. The
// entry has a short form of 9 words and a full form of 16, and the first 9 are read the same way
// in both. ToWhole and ToColor check one word each and report failure by returning false; the
// reader turns a failure into a reason and an empty result. What the short form leaves out is
// derived from its fill, line and line width.
bool ToWhole(const std::string& text, long low, long high, long& value) {
    char* end = nullptr;
    // Written before the checks, so value can hold an out-of-range number when the function
    // returns false; callers must drop it then.
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && end == text.c_str() + text.size() && value >= low && value <= high;
}

// "#RRGGBB" or "#RRGGBBAA"; "-" is none.
bool ToColor(const std::string& text, UIColorPtr& color) {
    // None is a valid colour: the pointer is null but the result is true, and only a malformed
    // text gives false.
    if (text == "-") {
        color = nullptr;
        return true;
    }
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str() + 1, &end, 16);
    if (end != text.c_str() + text.size()) return false;
    const bool alpha = text.size() == 9;
    // With alpha the colour sits one byte higher. "#11223380" reads as 0x11223380; the shift
    // leaves 0x112233, so red is 17/255, and the low byte gives an alpha of 128/255. "#112233"
    // needs no shift and has an alpha of 1.
    const unsigned long rgb = alpha ? v >> 8 : v;
    color = UIColor::colorWithRed(((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0,
                                  alpha ? (v & 255) / 255.0 : 1.0);
    return true;
}

const char kUsage[] =
    "FONT SIZE FACE ALIGN LINEWIDTH RADIUS FILL LINE TEXT [TRANSPARENT FRAME SHADOW SYMBOLWIDTH SHADOWTEXT "
    "GRAPHFILL GRAPHLINE] (face 0 to 3, align 0 left 1 centre 2 right, flags 0 or 1, colours #RRGGBB[AA] or -)";

const char kReason[] = "a style is FONT SIZE FACE ALIGN LINEWIDTH RADIUS FILL LINE TEXT, colours as #RRGGBB[AA] or -";
const char kFullReason[] =
    "a full style is FONT SIZE FACE ALIGN LINEWIDTH RADIUS FILL LINE TEXT TRANSPARENT FRAME SHADOW SYMBOLWIDTH "
    "SHADOWTEXT GRAPHFILL GRAPHLINE, flags 0 or 1, colours as #RRGGBB[AA] or -";

const bool kStyleViewRowsRegistered = UIViewRegistry::shared().registerLook(
    {"style", kUsage, [](const std::vector<std::string>& v, std::string& reason) -> std::any {
         long size = 0, face = 0, align = 0, lineWidth = 0, radius = 0;
         UIColorPtr fill, line, text;
         // Only the word count selects the form. An entry of 12 words is neither, and it fails
         // with the short form's reason.
         const bool full = v.size() == 16;
         // The count comes first so that no index below passes the end of the vector.
         if ((v.size() != 9 && !full) || !ToWhole(v[1], 1, 512, size) || !ToWhole(v[2], 0, 3, face) ||
             !ToWhole(v[3], 0, 2, align) || !ToWhole(v[4], 0, 64, lineWidth) || !ToWhole(v[5], 0, 512, radius) ||
             !ToColor(v[6], fill) || !ToColor(v[7], line) || !ToColor(v[8], text)) {
             reason = full ? kFullReason : kReason;
             return {};
         }
         // The short form: no fill is transparent, a line width draws the frame, the graph takes the
         // fill and line; the full form states every flag and colour, as a skin's own table gives them.
         bool transparent = !fill, frame = lineWidth > 0 && line != nullptr, shadow = false;
         // These defaults hold for the short form: a line width of 2 also gives a symbol width of
         // 2.
         long symbol = lineWidth;
         UIColorPtr shadowText, graphFill = fill, graphLine = line;
         if (full) {
             long t = 0, f = 0, sh = 0;
             // The flags go through ToWhole as numbers limited to 0 and 1, then become bools.
             // Symbol width and graph colours are overwritten directly, so a "-" for a graph
             // colour means none and does not fall back to the fill or line.
             if (!ToWhole(v[9], 0, 1, t) || !ToWhole(v[10], 0, 1, f) || !ToWhole(v[11], 0, 1, sh) ||
                 !ToWhole(v[12], 0, 64, symbol) || !ToColor(v[13], shadowText) || !ToColor(v[14], graphFill) ||
                 !ToColor(v[15], graphLine)) {
                 reason = kFullReason;
                 return {};
             }
             transparent = t != 0;
             frame = f != 0;
             shadow = sh != 0;
         }
         // Applies to both forms: "-" as the text colour ends up black, while a fill or line of
         // "-" stays null.
         if (!text) text = UIColor::blackColor();
         // The constructor takes face before size, the reverse of their order in the entry.
         return std::make_shared<UIStyle>(v[0], static_cast<int>(face), static_cast<int>(size), align,
                                          static_cast<float>(lineWidth), fill, line, text, shadowText, graphFill,
                                          graphLine, static_cast<int>(radius), transparent, frame, shadow,
                                          static_cast<int>(symbol));
     }});

}  // namespace
