// The text looks of the panels the app draws over its window (alerts, popovers and the screens
// in them): the system font at a size, bold or not, in a colour, aligned.
#pragma once

#include <memory>

#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UIFont.h"

inline NSStringAttributes PanelText(double size, bool bold, UIColorPtr colour, NSTextAlignment alignment) {
    NSStringAttributes attributes;
    attributes.font = bold ? UIFont::boldSystemFontOfSize(size) : UIFont::systemFontOfSize(size);
    attributes.foregroundColor = std::move(colour);
    auto paragraph = std::make_shared<NSParagraphStyle>();
    paragraph->alignment = alignment;
    attributes.paragraphStyle = paragraph;
    return attributes;
}
