#include "ui/framework/UIImageStripLook.h"

#include <algorithm>

CGSize UIImageStripLook::frameSize() const {
    if (!image || frames <= 0) return CGSizeMake(0, 0);
    const CGSize s = image->size();
    return CGSizeMake(s.width, static_cast<int>(s.height / frames));
}

UIImagePtr UIImageStripLook::frameImage(int index) const {
    if (!image || frames <= 0) return nullptr;
    const int i = std::clamp(index, 0, frames - 1);
    const double pixelHeight = static_cast<double>(frameSize().height) * image->scale();
    CGImageRef part = CGImageCreateWithImageInRect(
        image->CGImage(), CGRectMake(0, i * pixelHeight, image->CGImage()->width(), pixelHeight));
    return UIImage::imageWithCGImage(part, image->scale());
}
