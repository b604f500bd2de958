// Fonts by family, face name and size, the system font by weight, and their metrics, over pango
// with the project's own font configuration.
#pragma once

#include <memory>
#include <string>
#include <vector>

typedef struct _PangoFontDescription PangoFontDescription;

class UIFont;
using UIFontPtr = std::shared_ptr<UIFont>;

// Weights of the system font, from ultra-light to black.
inline constexpr double UIFontWeightUltraLight = -0.8;
inline constexpr double UIFontWeightThin = -0.6;
inline constexpr double UIFontWeightLight = -0.4;
inline constexpr double UIFontWeightRegular = 0.0;
inline constexpr double UIFontWeightMedium = 0.23;
inline constexpr double UIFontWeightSemibold = 0.3;
inline constexpr double UIFontWeightBold = 0.4;
inline constexpr double UIFontWeightHeavy = 0.56;
inline constexpr double UIFontWeightBlack = 0.62;

class UIFont {
public:
    // A face by its name ("Arial-Bold") or a family by its name ("Arial", its regular face);
    // null when neither is known.
    static UIFontPtr fontWithName(const std::string& name, double size);
    static UIFontPtr systemFontOfSize(double size);
    static UIFontPtr systemFontOfSize(double size, double weight);
    static UIFontPtr boldSystemFontOfSize(double size);
    static UIFontPtr italicSystemFontOfSize(double size);
    // The families that fontWithName: knows, and the face names of one, in listing order
    // (empty for an unknown family).
    static std::vector<std::string> familyNames();
    static std::vector<std::string> fontNamesForFamilyName(const std::string& family);

    UIFont(std::string fontName, std::string familyName, const std::string& pangoFamily, int weight, bool italic,
           double size);
    ~UIFont();
    UIFont(const UIFont&) = delete;
    UIFont& operator=(const UIFont&) = delete;

    UIFontPtr fontWithSize(double size) const;
    const std::string& fontName() const { return m_strFontName; }
    const std::string& familyName() const { return m_strFamilyName; }
    double pointSize() const { return m_dSize; }
    // In points, measured from the installed font at this size.
    double ascender() const;
    double descender() const;  // negative: below the baseline
    double lineHeight() const;

    const PangoFontDescription* description() const { return m_pDescription; }

private:
    void measure() const;

    std::string m_strFontName;
    std::string m_strFamilyName;
    std::string m_strPangoFamily;
    int m_nWeight;
    bool m_bItalic;
    double m_dSize;
    PangoFontDescription* m_pDescription;
    mutable bool m_bMeasured = false;
    mutable double m_dAscender = 0.0;
    mutable double m_dDescender = 0.0;
    mutable double m_dLineHeight = 0.0;
};
