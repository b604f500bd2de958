// An image of the registry: a picture cut top to bottom into equal frames.
#pragma once

#include "platform/coregraphics/CGImage.h"
#include "platform/uikit/UIImage.h"

struct UIImageStripLook {
    UIImagePtr image;
    int frames = 1;

    // The frame's size in points (0 by 0 without an image or frames).
    CGSize frameSize() const;
    // Frame i (clamped to the strip) as its own image, at the picture's scale.
    UIImagePtr frameImage(int index) const;
};
