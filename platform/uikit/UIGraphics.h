// The current drawing context of the main thread and image contexts drawn into at a scale.
#pragma once

#include <memory>

#include "platform/coregraphics/CGContext.h"

class UIImage;

// The context that drawRect: and the drawing helpers draw into; null outside drawing.
CGContextRef UIGraphicsGetCurrentContext();
void UIGraphicsPushContext(CGContextRef context);
void UIGraphicsPopContext();

// A new image context of size points at scale pixels per point (0: the screen's scale),
// made current until UIGraphicsEndImageContext.
void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, double scale);
// The picture drawn so far in the current image context; null when none is open.
std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext();
void UIGraphicsEndImageContext();
