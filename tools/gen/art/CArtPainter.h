// Paints one frame of a strip of the given kind: knobs, wheels, buttons, keys, icons, panels.
#pragma once

#include "platform/coregraphics/CGContext.h"
#include "tools/gen/art/CArtManifest.h"

class CArtPainter {
public:
    // True when the kind is one this painter knows.
    static bool KnowsKind(const std::string& kind);
    // Paints frame `frame` of the strip into (0, 0, width, height) of the context, in points.
    static void PaintFrame(CGContextRef context, const SArtStrip& strip, int frame);
};
