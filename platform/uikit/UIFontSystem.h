// The pango font map over the project's font configuration of the resources in use, with
// hinting off, and the measuring context that text layout shares with drawing.
#pragma once

#include <string>

typedef struct _PangoFontMap PangoFontMap;
typedef struct _PangoContext PangoContext;
typedef struct _cairo cairo_t;

namespace platform {

// The configuration file: MIROVEL_FONTCONFIG_FILE, else "Fonts/fonts.conf" of the installed
// resources; the system's configuration when neither exists.
std::string FontConfigurationFile();
// The map over the configuration file of the moment, made the first time that file is asked for.
PangoFontMap* SharedFontMap();
// A context for measuring, with the same font options as drawing.
PangoContext* MeasuringContext();
// A context that draws into the cairo context with the font options of measuring.
PangoContext* CreateDrawingContext(cairo_t* cairo);

}  // namespace platform
