// One picture cut into equal frames stacked from top to bottom, with the frame a control shows.
#include "ui/framework/UIImageList.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/uikit/UIScreen.h"
#include "ui/framework/UIHelpers.h"

// A picture is kept as equal frames that are cut from a strip only when first requested. The strip
// initialisers record the frame size and reserve empty slots, which imageAt fills through cutFrame
// and keeps for later calls. Lists made from a single image or from another list hold their images
// from the start and have no strip. Reading all images or the selected one also goes through
// imageAt, so empty slots are filled first.
UIImageListPtr UIImageList::initWithImageName(const std::string& name, bool opaque, int numberOfImages) {
    auto list = initWithStrip(UIImage::imageNamed(name), opaque, numberOfImages);
    list->_name = name;
    return list;
}

UIImageListPtr UIImageList::initWithStrip(const UIImagePtr& image, bool opaque, int numberOfImages) {
    auto list = std::make_shared<UIImageList>();
    list->_opaque = opaque;
    // Without a picture or a positive count, the caller still gets a list, with no frames, rather
    // than null.
    if (!image || numberOfImages <= 0) return list;
    // Integer division drops the remainder: a strip 100 high with 3 frames gives 33 each and
    // leaves the last row unused.
    list->_imageHeight = static_cast<int>(image->size().height) / numberOfImages;
    list->_imageWidth = static_cast<int>(image->size().width);
    // Every frame lies inside the strip when a frame has a size: they are cut when first drawn.
    if (list->_imageWidth > 0 && list->_imageHeight > 0 && static_cast<int>(image->scale() * list->_imageHeight) > 0) {
        list->_strip = image;
        list->_images.assign(static_cast<size_t>(numberOfImages), nullptr);
    }
    return list;
}

UIImagePtr UIImageList::imageAt(int index) const {
    if (index < 0 || index >= getNumberOfImages()) return nullptr;
    UIImagePtr& frame = _images[static_cast<size_t>(index)];
    // The slot is a reference, so the cut frame is stored as well as returned. A cut that yields
    // null leaves the slot empty and is tried again next time.
    if (!frame && _strip) frame = cutFrame(_strip, _imageWidth, _imageHeight, index);
    return frame;
}

// Returns the list's own vector, so the reference is valid only while the list exists.
const std::vector<UIImagePtr>& UIImageList::images() const {
    for (int i = 0; i < getNumberOfImages(); ++i) imageAt(i);
    return _images;
}

UIImagePtr UIImageList::cutFrame(const UIImagePtr& image, int frameWidth, int frameHeight, int index) {
    if (!image) return nullptr;
    const double s = image->scale();
    // Cutting works in pixels, while the frame size is in points. Truncating makes frames start on
    // whole rows: at scale 2 and height 33, frame 2 starts at row 132.
    const double rowsPerFrame = static_cast<int>(s * frameHeight);
    CGImageRef frame = CGImageCreateWithImageInRect(
        image->CGImage(), CGRectMake(0, index * rowsPerFrame, s * frameWidth, s * frameHeight));
    return frame ? UIImage::imageWithCGImage(frame, s) : nullptr;
}

UIImageListPtr UIImageList::initWithImageName(const std::string& name, bool opaque) {
    auto list = initWithImage(loadImage(name), opaque);
    list->_name = name;
    return list;
}

UIImageListPtr UIImageList::initWithImage(const UIImagePtr& image, bool opaque) {
    auto list = std::make_shared<UIImageList>();
    list->_opaque = opaque;
    if (image) {
        list->_images.push_back(image);
        list->_imageWidth = static_cast<int>(image->size().width);
        list->_imageHeight = static_cast<int>(image->size().height);
    }
    return list;
}

// Scales every frame at once, which also cuts any still uncut in the source. A null frame stays
// null, so the indices match the source's.
UIImageListPtr UIImageList::initWithImageList(const UIImageList& other, int imageWidth, int imageHeight) {
    auto list = std::make_shared<UIImageList>();
    list->_imageWidth = imageWidth;
    list->_imageHeight = imageHeight;
    for (int i = 0; i < other.getNumberOfImages(); ++i)
        list->_images.push_back(UIHelpers::getScaledImage(other.imageAt(i), CGSizeMake(imageWidth, imageHeight)));
    return list;
}

UIImagePtr UIImageList::loadImage(const std::string& name) {
    const size_t dot = name.rfind('.');
    const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    const std::string folder = UIImage::imageFolder() + "/";
    if (static_cast<int>(UIScreen::mainScreen().scale()) > 1) {
        if (UIImagePtr retina = UIImage::imageWithContentsOfFile(folder + base + "@2x" + extension)) return retina;
    }
    return UIImage::imageWithContentsOfFile(folder + name);
}

UIImagePtr UIImageList::getSelectedImage() const {
    // Must come before the clamp, whose upper bound would be -1 for an empty list.
    if (_images.empty()) return nullptr;
    assert(_selectedIndex >= 0 && _selectedIndex < getNumberOfImages() && "UIImageList: frame index outside the strip");
    // Where asserts are disabled, an index outside the list shows the nearest frame.
    return imageAt(std::clamp(_selectedIndex, 0, getNumberOfImages() - 1));
}
