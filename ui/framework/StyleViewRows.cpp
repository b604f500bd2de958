// Styles in view rows: a font, alignment, line width, the text, fill and frame colours and the
// corner radius. A fill of "none" leaves the background clear and a frame of "none" draws none.
#include <cstdlib>

#include "ui/framework/UIStyle.h"
#include "ui/framework/UIViewRegistry.h"

namespace {

bool ToWhole(const std::string& text, long low, long high, long& value) {
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && end == text.c_str() + text.size() && value >= low && value <= high;
}

// #RRGGBBAA, or "none" for no colour.
bool ToColour(const std::string& text, UIColorPtr& colour) {
    colour = nullptr;
    if (text == "none") return true;
    if (text.size() != 9 || text[0] != '#') return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str() + 1, &end, 16);
    if (end != text.c_str() + text.size()) return false;
    colour = UIColor::colorWithRed(static_cast<double>((v >> 24) & 255) / 255.0,
                                   static_cast<double>((v >> 16) & 255) / 255.0,
                                   static_cast<double>((v >> 8) & 255) / 255.0, static_cast<double>(v & 255) / 255.0);
    return true;
}

const bool kRegistered = [] {
    UIViewRegistry::shared().registerLook(
        {"style", "FONT FONTSTYLE SIZE ALIGN LINEWIDTH TEXT FILL FRAME RADIUS",
         [](const std::vector<std::string>& v, std::string& reason) -> std::any {
             long fontStyle = 0, size = 0, align = 0, lineWidth = 0, radius = 0;
             UIColorPtr text, fill, frame;
             if (v.size() != 9 || !ToWhole(v[1], 0, 3, fontStyle) || !ToWhole(v[2], 1, 200, size) ||
                 !ToWhole(v[3], 0, 2, align) || !ToWhole(v[4], 0, 20, lineWidth) || !ToColour(v[5], text) || !text ||
                 !ToColour(v[6], fill) || !ToColour(v[7], frame) || !ToWhole(v[8], 0, 100, radius)) {
                 reason =
                     "a style is a font, a font style 0 to 3, a size, an alignment 0 to 2, a line width, text, fill "
                     "and frame colours as #RRGGBBAA (fill and frame may be none) and a corner radius";
                 return {};
             }
             return std::make_shared<UIStyle>(v[0], static_cast<int>(fontStyle), static_cast<int>(size), align,
                                              static_cast<float>(lineWidth), fill, frame, text, nullptr, nullptr,
                                              nullptr, static_cast<int>(radius), !fill, frame != nullptr, false,
                                              static_cast<int>(lineWidth));
         }});
    return true;
}();

}  // namespace
