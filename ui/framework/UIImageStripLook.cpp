// An image of the registry: a picture cut top to bottom into equal frames.
#include "ui/framework/UIImageStripLook.h"

#include <algorithm>

#include "ui/framework/UIImageList.h"

// Cuts a picture of the registry by its frame count, giving a frame's size, one frame, or a strip
// for controls.
CGSize UIImageStripLook::frameSize() const {
    if (!image || frames <= 0) return CGSizeMake(0, 0);
    const CGSize s = image->size();
    // The cast drops the fraction: 100 points in 3 frames give 33, and the last point belongs to
    // no frame.
    return CGSizeMake(s.width, static_cast<int>(s.height / frames));
}

UIImagePtr UIImageStripLook::frameImage(int index) const {
    if (!image || frames <= 0) return nullptr;
    const CGSize size = frameSize();
    return UIImageList::cutFrame(image, static_cast<int>(size.width), static_cast<int>(size.height),
                                 std::clamp(index, 0, frames - 1));
}

UIImageListPtr UIImageStripLook::List(const std::shared_ptr<UIImageStripLook>& look, bool opaque) {
    return look ? UIImageList::initWithStrip(look->image, opaque, look->frames) : nullptr;
}
