// Fonts by family, face name and size, the system font by weight, and their metrics, over pango
// with the project's own font configuration.
#include "platform/uikit/UIFont.h"

#include <pango/pangocairo.h>

#include <algorithm>

#include "platform/uikit/UIFontSystem.h"

namespace {

// One face of a family that fontWithName: knows. The pango family is the name the font
// configuration maps to an installed font.
struct SFace {
    const char* family;
    const char* name;
    const char* pangoFamily;
    // Weight on pango's numeric scale (400 regular, 700 bold), cast unchanged to PangoWeight by
    // the UIFont constructor.
    int weight;
    bool italic;
};

// The families the styles name, each listed with its faces in the order the platform lists
// them. The configuration file maps every pango family here to an installed font.
constexpr SFace kFaces[] = {
    {"Arial", "Arial", "Arial", 400, false},
    {"Arial", "Arial-Bold", "Arial", 700, false},
    {"Arial", "Arial-Italic", "Arial", 400, true},
    {"Arial", "Arial-BoldItalic", "Arial", 700, true},
    {"Helvetica", "Helvetica", "Helvetica", 400, false},
    {"Helvetica", "Helvetica-Bold", "Helvetica", 700, false},
    {"Helvetica", "Helvetica-Oblique", "Helvetica", 400, true},
    {"Helvetica", "Helvetica-BoldOblique", "Helvetica", 700, true},
    {"Verdana", "Verdana", "Verdana", 400, false},
    {"Verdana", "Verdana-Bold", "Verdana", 700, false},
    {"Verdana", "Verdana-Italic", "Verdana", 400, true},
    {"Verdana", "Verdana-BoldItalic", "Verdana", 700, true},
    {"Tahoma", "Tahoma", "Tahoma", 400, false},
    {"Tahoma", "Tahoma-Bold", "Tahoma", 700, false},
    {"Open Sans", "OpenSans-Regular", "Open Sans", 400, false},
    {"Open Sans", "OpenSans-Bold", "Open Sans", 700, false},
    {"Open Sans", "OpenSans-Italic", "Open Sans", 400, true},
    {"Open Sans", "OpenSans-BoldItalic", "Open Sans", 700, true},
    {"Open Sans Semibold", "OpenSans-Semibold", "Open Sans Semibold", 600, false},
    {"Open Sans Semibold", "OpenSans-SemiboldItalic", "Open Sans Semibold", 600, true},
};

// The system font's family in the configuration file.
constexpr const char* kSystemFamily = "SF UI Display";

// Turns a UIFontWeight value into a pango weight by taking the first step whose upper bound is not
// below it, so the steps must stay in ascending order. The bounds lie between the named constants:
// 0.3 (semibold) passes 0.26, stops at 0.35 and gives 600.
int PangoWeightFor(double weight) {
    struct Step {
        double upTo;
        int pango;
        const char* suffix;
    };
    static constexpr Step kSteps[] = {
        {-0.7, 200, "Ultralight"}, {-0.5, 250, "Thin"},     {-0.2, 300, "Light"}, {0.1, 400, "Regular"},
        {0.26, 500, "Medium"},     {0.35, 600, "Semibold"}, {0.5, 700, "Bold"},   {0.6, 800, "Heavy"},
    };
    for (const Step& s : kSteps) {
        if (weight <= s.upTo) return s.pango;
    }
    // Above the last bound, as for UIFontWeightBlack at 0.62. A NaN also ends here, since every
    // comparison with it is false.
    return 900;
}

// Matches exact values only, so it has to know each weight PangoWeightFor can return. A new step
// there without a case here would be named "Black", as 900 is.
const char* WeightSuffix(int pangoWeight) {
    switch (pangoWeight) {
        case 200: return "Ultralight";
        case 250: return "Thin";
        case 300: return "Light";
        case 400: return "Regular";
        case 500: return "Medium";
        case 600: return "Semibold";
        case 700: return "Bold";
        case 800: return "Heavy";
        default: return "Black";
    }
}

// Builds the face name from the weight: 600 gives "SFUIDisplay-Semibold", and 400 italic gives
// "SFUIDisplay-RegularItalic". These names are not in kFaces, so fontWithName returns null for
// them; fontWithSize is the way to another size of a system font.
UIFontPtr SystemFont(double size, int pangoWeight, bool italic) {
    std::string name = std::string("SFUIDisplay-") + WeightSuffix(pangoWeight);
    if (italic) name += "Italic";
    return std::make_shared<UIFont>(name, kSystemFamily, kSystemFamily, pangoWeight, italic, size);
}

}  // namespace

// A size of zero or less becomes 12 points. The font owns its pango description, which is why
// copying is deleted in the class.
UIFont::UIFont(std::string fontName, std::string familyName, const std::string& pangoFamily, int weight, bool italic,
               double size)
    : m_strFontName(std::move(fontName)),
      m_strFamilyName(std::move(familyName)),
      m_strPangoFamily(pangoFamily),
      m_nWeight(weight),
      m_bItalic(italic),
      m_dSize(size > 0.0 ? size : 12.0),
      m_pDescription(pango_font_description_new()) {
    pango_font_description_set_family(m_pDescription, pangoFamily.c_str());
    pango_font_description_set_weight(m_pDescription, static_cast<PangoWeight>(weight));
    pango_font_description_set_style(m_pDescription, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // One point is one user unit of the drawing contexts.
    pango_font_description_set_absolute_size(m_pDescription, m_dSize * PANGO_SCALE);
}

// A pointer obtained from description() is valid only as long as this font.
UIFont::~UIFont() { pango_font_description_free(m_pDescription); }

// Looks for an exact, case-sensitive face name first and for a family second. "Arial" is both and
// is found in the first pass; "Open Sans" is only a family and reaches the second, which gives
// OpenSans-Regular.
UIFontPtr UIFont::fontWithName(const std::string& name, double size) {
    for (const SFace& face : kFaces) {
        if (name == face.name) {
            return std::make_shared<UIFont>(face.name, face.family, face.pangoFamily, face.weight, face.italic, size);
        }
    }
    for (const SFace& face : kFaces) {
        // The limit is 600 and not 400 so that "Open Sans Semibold", whose upright face weighs
        // 600, can be found by family. Bold faces stay out, and the first upright row listed wins.
        if (name == face.family && !face.italic && face.weight <= 600) {
            return std::make_shared<UIFont>(face.name, face.family, face.pangoFamily, face.weight, face.italic, size);
        }
    }
    return nullptr;
}

UIFontPtr UIFont::systemFontOfSize(double size) { return SystemFont(size, 400, false); }
UIFontPtr UIFont::systemFontOfSize(double size, double weight) {
    return SystemFont(size, PangoWeightFor(weight), false);
}
// 700 is also what PangoWeightFor gives for UIFontWeightBold, so both ways lead to the same face.
UIFontPtr UIFont::boldSystemFontOfSize(double size) { return SystemFont(size, 700, false); }
UIFontPtr UIFont::italicSystemFontOfSize(double size) { return SystemFont(size, 400, true); }

std::vector<std::string> UIFont::familyNames() {
    std::vector<std::string> names;
    for (const SFace& face : kFaces) {
        // A family spans several rows and is added at its first one, which keeps the table's
        // order. The system family has no row and is not listed.
        if (std::find(names.begin(), names.end(), face.family) == names.end()) names.push_back(face.family);
    }
    return names;
}

std::vector<std::string> UIFont::fontNamesForFamilyName(const std::string& family) {
    std::vector<std::string> names;
    for (const SFace& face : kFaces) {
        if (family == face.family) names.push_back(face.name);
    }
    return names;
}

// Makes a new font and leaves this one unchanged. The new one starts unmeasured, so its metrics
// are taken at its own size.
UIFontPtr UIFont::fontWithSize(double size) const {
    return std::make_shared<UIFont>(m_strFontName, m_strFamilyName, m_strPangoFamily, m_nWeight, m_bItalic, size);
}

// Runs on the first request for a metric and keeps the results for the life of the font, even if
// MeasuringContext() later returns a context over another configuration file.
void UIFont::measure() const {
    if (m_bMeasured) return;
    // Naming the language keeps the metrics from depending on the language of the context.
    PangoFontMetrics* metrics =
        pango_context_get_metrics(platform::MeasuringContext(), m_pDescription, pango_language_from_string("en"));
    m_dAscender = pango_font_metrics_get_ascent(metrics) / static_cast<double>(PANGO_SCALE);
    // Pango gives the descent as a positive distance below the baseline; the sign is turned to
    // match descender().
    m_dDescender = -pango_font_metrics_get_descent(metrics) / static_cast<double>(PANGO_SCALE);
    const int height = pango_font_metrics_get_height(metrics);
    // Pango returns 0 when the font states no line height. The descender is negative, so
    // subtracting it adds: 11 and -3 give 14.
    m_dLineHeight = height > 0 ? height / static_cast<double>(PANGO_SCALE) : m_dAscender - m_dDescender;
    // pango_context_get_metrics hands over a reference that must be released here.
    pango_font_metrics_unref(metrics);
    m_bMeasured = true;
}

double UIFont::ascender() const {
    measure();
    return m_dAscender;
}
double UIFont::descender() const {
    measure();
    return m_dDescender;
}
double UIFont::lineHeight() const {
    measure();
    return m_dLineHeight;
}
