#include "ui/framework/UIImageList.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/uikit/UIScreen.h"
#include "ui/framework/UIHelpers.h"

UIImageListPtr UIImageList::initWithImageName(const std::string& name, bool opaque, int numberOfImages) {
    auto list = initWithStrip(UIImage::imageNamed(name), opaque, numberOfImages);
    list->_name = name;
    return list;
}

UIImageListPtr UIImageList::initWithStrip(const UIImagePtr& image, bool opaque, int numberOfImages) {
    auto list = std::make_shared<UIImageList>();
    list->_opaque = opaque;
    if (!image || numberOfImages <= 0) return list;
    list->_imageHeight = static_cast<int>(image->size().height) / numberOfImages;
    list->_imageWidth = static_cast<int>(image->size().width);
    for (int i = 0; i < numberOfImages; ++i) {
        if (UIImagePtr frame = cutFrame(image, list->_imageWidth, list->_imageHeight, i))
            list->_images.push_back(frame);
    }
    return list;
}

UIImagePtr UIImageList::cutFrame(const UIImagePtr& image, int frameWidth, int frameHeight, int index) {
    if (!image) return nullptr;
    const double s = image->scale();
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

UIImageListPtr UIImageList::initWithImageList(const UIImageList& other, int imageWidth, int imageHeight) {
    auto list = std::make_shared<UIImageList>();
    list->_imageWidth = imageWidth;
    list->_imageHeight = imageHeight;
    for (const UIImagePtr& image : other._images) {
        list->_images.push_back(UIHelpers::getScaledImage(image, CGSizeMake(imageWidth, imageHeight)));
    }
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
    if (_images.empty()) return nullptr;
    assert(_selectedIndex >= 0 && _selectedIndex < getNumberOfImages() && "UIImageList: frame index outside the strip");
    return _images[static_cast<size_t>(std::clamp(_selectedIndex, 0, getNumberOfImages() - 1))];
}
