// The scrollbar of the scrolling views in a scrollbar style: the track in its back colour and
// the handle in its text colour, stronger while the handle is dragged, which also frames it.
#pragma once

#include "platform/coregraphics/CGGeometryHelpers.h"
#include "ui/framework/UIStyle.h"

class UIScrollbarLook {
public:
    static void Draw(CGRect track, CGRect handle, const UIStyle& style, bool moving);
};
