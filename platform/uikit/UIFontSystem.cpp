// The pango font map over the project's font configuration of the resources in use, with
// hinting off, and the measuring context that text layout shares with drawing.
#include "platform/uikit/UIFontSystem.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/foundation/PlatformEnvironment.h"

namespace platform {

namespace {

bool FileExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Outlines unhinted and metrics unrounded, greyscale antialiasing: a text is laid out and
// drawn the same on every machine that has the fonts.
cairo_font_options_t* FontOptions() {
    static cairo_font_options_t* options = [] {
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_subpixel_order(o, CAIRO_SUBPIXEL_ORDER_DEFAULT);
        return o;
    }();
    return options;
}

}  // namespace

std::string FontConfigurationFile() {
    if (const char* file = std::getenv("MIROVEL_FONTCONFIG_FILE"); file != nullptr && FileExists(file)) return file;
    const std::string root = FindBundleFolder(ResourceBundleIdentifier());
    if (!root.empty() && FileExists(root + "/Fonts/fonts.conf")) return root + "/Fonts/fonts.conf";
    return std::string();
}

namespace {

// A font map over one configuration file and the measuring context over it.
struct SFontMap {
    PangoFontMap* map = nullptr;
    PangoContext* measuring = nullptr;
};

PangoFontMap* CreateFontMap(const std::string& file) {
    PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (map != nullptr && !file.empty()) {
        FcConfig* config = FcConfigCreate();
        if (FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(file.c_str()), FcTrue) &&
            FcConfigBuildFonts(config)) {
            pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
        }
        FcConfigDestroy(config);
    }
    return map != nullptr ? map : pango_cairo_font_map_get_default();
}

// The map of the configuration file in use now. The file follows the resources, which may be
// named after the first text was measured (a plug-in finds them from its bundle, a test points
// at its own), so a map is kept per file rather than once for the process: fonts chosen under
// one set of resources never stand in for another's. Maps live to the end of the process, as
// the fonts and layouts made over them may.
const SFontMap& CurrentFontMap() {
    static std::mutex lock;
    static std::map<std::string, SFontMap> maps;
    const std::string file = FontConfigurationFile();
    std::lock_guard<std::mutex> guard(lock);
    SFontMap& entry = maps[file];
    if (entry.map == nullptr) {
        entry.map = CreateFontMap(file);
        entry.measuring = pango_font_map_create_context(entry.map);
        pango_cairo_context_set_font_options(entry.measuring, FontOptions());
        pango_context_set_round_glyph_positions(entry.measuring, FALSE);
    }
    return entry;
}

}  // namespace

PangoFontMap* SharedFontMap() { return CurrentFontMap().map; }

PangoContext* MeasuringContext() { return CurrentFontMap().measuring; }

PangoContext* CreateDrawingContext(cairo_t* cairo) {
    PangoContext* c = pango_font_map_create_context(SharedFontMap());
    pango_cairo_context_set_font_options(c, FontOptions());
    pango_context_set_round_glyph_positions(c, FALSE);
    pango_cairo_update_context(cairo, c);
    return c;
}

}  // namespace platform

// The font and drawing libraries keep their caches (the font configuration, glyph and layout
// caches, type registrations) until the process ends, unreachable from here: a leak check of a
// program that draws text is told to leave them out.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libpango\n"
           "leak:libharfbuzz.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libcairo.so\n"
           "leak:libfreetype.so\n";
}
