// An image of the registry: a picture cut top to bottom into equal frames.
#pragma once

#include "platform/coregraphics/CGImage.h"
#include "platform/uikit/UIImage.h"
#include "ui/framework/UIImageList.h"

struct UIImageStripLook {
    UIImagePtr image;
    int frames = 1;

    // The frame's size in points (0 by 0 without an image or frames).
    CGSize frameSize() const;
    // Frame i (clamped to the strip) as its own image, at the picture's scale.
    UIImagePtr frameImage(int index) const;

    // The strip of a registry entry that a control draws from; null for none.
    static UIImageListPtr List(const std::shared_ptr<UIImageStripLook>& look, bool opaque = false);
};
