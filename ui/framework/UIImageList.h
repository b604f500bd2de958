// One picture cut into equal frames stacked from top to bottom, with the frame a control shows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIImage.h"

class UIImageList;
using UIImageListPtr = std::shared_ptr<UIImageList>;

class UIImageList {
public:
    // The named image of the installed images cut into n frames of (int)(height / n) points.
    static UIImageListPtr initWithImageName(const std::string& name, bool opaque, int numberOfImages);
    // A picture already read cut the same way; no name.
    static UIImageListPtr initWithStrip(const UIImagePtr& image, bool opaque, int numberOfImages);
    // One frame: the file read by loadImage.
    static UIImageListPtr initWithImageName(const std::string& name, bool opaque);
    static UIImageListPtr initWithImage(const UIImagePtr& image, bool opaque);
    // Every frame of another strip scaled to the size; not opaque, no name.
    static UIImageListPtr initWithImageList(const UIImageList& other, int imageWidth, int imageHeight);
    // Frame `index` of a picture cut top to bottom into frames of frameHeight points: whole
    // pixel rows at the picture's scale, as its own image; null when nothing of it is inside.
    static UIImagePtr cutFrame(const UIImagePtr& image, int frameWidth, int frameHeight, int index);
    // A file of the installed images, its "@2x" form first on a screen of scale 2; null when missing.
    static UIImagePtr loadImage(const std::string& name);

    // The selected frame. An index outside the strip is a caller's fault that stops a debug
    // build; otherwise the nearest frame is shown, since automation, undo or a preset can push a
    // value a control did not expect and a host's process must not stop for it. Null for a strip
    // without frames.
    UIImagePtr getSelectedImage() const;
    int getSelectedIndex() const { return _selectedIndex; }
    void setSelectedIndex(int index) { _selectedIndex = index; }
    int getNumberOfImages() const { return static_cast<int>(_images.size()); }
    // Frame i, cut from the strip the first time it is asked for: a strip of 128 frames costs
    // only the frames that are drawn. Null outside the strip.
    UIImagePtr imageAt(int index) const;
    int getImageWidth() const { return _imageWidth; }
    int getImageHeight() const { return _imageHeight; }
    const std::string& getName() const { return _name; }
    bool opaque() const { return _opaque; }
    void setOpaque(bool opaque) { _opaque = opaque; }
    // Every frame, cut now.
    const std::vector<UIImagePtr>& images() const;

private:
    std::string _name;
    // The strip the frames are cut from while some are still uncut; a frame not cut yet is null.
    UIImagePtr _strip;
    mutable std::vector<UIImagePtr> _images;
    int32_t _selectedIndex = 0;
    int32_t _imageHeight = 0;
    int32_t _imageWidth = 0;
    bool _opaque = false;
};
