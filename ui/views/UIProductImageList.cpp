// The catalogue page's product picture: one product of the editor's product list at a time, stepped
// with two arrows or a swipe on the parent view; installed pictures first, else a download through
// the editor, cached per product.
#include "ui/views/UIProductImageList.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/CFileHelpers.h"
#include "foundation/CUserFile.h"
#include "library/CProduct.h"
#include "platform/coregraphics/CGImage.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UISwipeGestureRecognizer.h"
#include "platform/uikit/UITouch.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIHelpers.h"

namespace {

// Shows one product's picture from a list that the caller owns and steps through it in a circle.
// Arrows and swipes both end in step, which sets the control value and then tells the editor.
// Pictures are fetched when drawRect needs them: getImageForProduct tries the cache, the picture
// folders, the related product and last a download. A finished download hands over no picture but
// asks for a redraw, which then looks for the file in the folder. Callbacks that may outlive the
// control hold it weakly.
std::string Lower(const char* text) {
    std::string out = text ? text : "";
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A product code comes from downloaded catalogue text: it names a file only when it is one
// plain component.
bool IsSafeName(const std::string& name) { return CFileHelpers::IsSafeNameComponent(name.c_str(), name.size()); }

// Cuts toward zero, so 12.9 gives 12; the layout below uses it to land on whole points.
int Cut(double value) { return static_cast<int>(value); }

// The most of a product's picture that is read.
constexpr uint64_t kMaxPictureBytes = uint64_t(16) << 20;

// A picture's bytes, read on the main thread: only a regular file, never waited on (a named pipe
// at its name would hold the window). A downloaded one is the app's own, read at its name only,
// a link there not followed; an installed one may be reached through links.
bool ReadPicture(const std::string& path, bool downloaded, std::vector<uint8_t>& bytes) {
    if (downloaded) return CUserFile::ReadOwnName(path.c_str(), kMaxPictureBytes, bytes);
    std::string error;
    return CUserFile::Read(path.c_str(), kMaxPictureBytes, bytes, error);
}

}  // namespace

UIProductImageList::UIProductImageList(CGRect frame, UIImageListPtr backgroundImage, CChunkInstance* group,
                                       const char* tag, UIEditorInterface* editor, std::string viewName,
                                       UIStylePtr backgroundStyle, UIColorPtr arrowBackColor, UIColorPtr arrowForeColor,
                                       int arrowWidth, int arrowHeight, int lineWidth, UIImageListPtr leftArrowImage,
                                       UIImageListPtr rightArrowImage)
    : UIBaseControl(frame, std::move(backgroundImage), group, tag, editor, std::move(viewName)),
      _backgroundStyle(std::move(backgroundStyle)),
      _arrowBackColor(std::move(arrowBackColor)),
      _arrowForeColor(std::move(arrowForeColor)),
      _arrowHeight(arrowHeight),
      _arrowWidth(arrowWidth),
      _lineWidth(lineWidth),
      _leftArrowImage(std::move(leftArrowImage)),
      _rightArrowImage(std::move(rightArrowImage)) {
    setOpaque(false);
    // A left arrow strip overrides the width and height passed in, and its size is used for the
    // right arrow too.
    if (_leftArrowImage) {
        _arrowWidth = _leftArrowImage->getImageWidth();
        _arrowHeight = _leftArrowImage->getImageHeight();
    }
    const double w = frame.size.width, h = frame.size.height;
    const int r = _backgroundStyle ? _backgroundStyle->getRoundedRectRadius() : 5;
    // The largest square that leaves 25 above and below it. With a frame of 300 by 260 and a
    // radius of 5 the side is min(290, 210) = 210, placed at 45, 25; it ends at 235, where the
    // progress line starts.
    const int s = std::min(Cut(w - 2 * r), Cut(h - 50));
    _imageRect = CGRectMake(Cut((w - s) / 2), Cut((h - s) / 2), s, s);
    _progressRect = CGRectMake(r, Cut(h - 25), Cut(w - 2 * r), 25);
    _leftArrowRect = CGRectMake(r, Cut((h - _arrowHeight) / 2), _arrowWidth, _arrowHeight);
    _rightArrowRect = CGRectMake(Cut(w - r - _arrowWidth), Cut((h - _arrowHeight) / 2), _arrowWidth, _arrowHeight);
    if (_backgroundImage && s > 0)
        _backgroundImageScaled = UIHelpers::getScaledImage(_backgroundImage->getSelectedImage(), CGSizeMake(s, s));
}

void UIProductImageList::willMoveToSuperview(UIView* newSuperview) {
    UIBaseControl::willMoveToSuperview(newSuperview);
    // A null parent means removal. The flag keeps a second move from adding the recognisers again,
    // which on the same parent would make one swipe step twice.
    if (newSuperview == nullptr || _swipesAdded) return;
    _swipesAdded = true;
    // The parent keeps the recognisers after this control has gone: they reach it weakly.
    const std::weak_ptr<UIView> weakSelf = weak_from_this();
    const auto add = [&](int direction, void (UIProductImageList::*action)()) {
        auto swipe = std::make_shared<UISwipeGestureRecognizer>([weakSelf, action](UIGestureRecognizer* g) {
            if (g->state() != UIGestureRecognizerStateRecognized) return;
            if (auto self = std::dynamic_pointer_cast<UIProductImageList>(weakSelf.lock())) ((*self).*action)();
        });
        swipe->setDirection(direction);
        newSuperview->addGestureRecognizer(swipe);
    };
    add(UISwipeGestureRecognizerDirectionRight, &UIProductImageList::swipeRightAction);
    add(UISwipeGestureRecognizerDirectionLeft, &UIProductImageList::swipeLeftAction);
}

// Wraps at both ends: with _maxValue 4, one step past 4 gives 0 and one before 0 gives 4. With no
// products _maxValue is 0 and the value stays 0.
void UIProductImageList::step(int by) {
    int value = static_cast<int>(_controlValue) + by;
    if (value < 0) value = _maxValue;
    if (value > _maxValue) value = 0;
    setControlValue(static_cast<float>(value));
    if (_controller != nullptr) _controller->onControlValueChanged(this);
}

void UIProductImageList::swipeRightAction() { step(-1); }

void UIProductImageList::swipeLeftAction() { step(1); }

void UIProductImageList::setControlValue(float value) {
    // 2.7 becomes 2, and NaN or infinity becomes 0, since converting those to an integer is
    // undefined. The value is not held to _maxValue here; drawRect checks the index against the
    // list.
    const float whole = std::isfinite(value) ? std::trunc(value) : 0.0f;
    _productIndex = static_cast<int32_t>(whole);
    _controlValue = static_cast<float>(_productIndex);
    postRedraw();
}

void UIProductImageList::postRedraw() {
    const std::weak_ptr<UIView> weakSelf = weak_from_this();
    // The redraw is queued, so it is marked after the caller has gone on; by then the control may
    // be gone, hence the weak pointer.
    DispatchQueue::main().async([weakSelf] {
        if (auto self = weakSelf.lock()) self->setNeedsDisplay();
    });
}

void UIProductImageList::setDataSource(const std::vector<CProduct*>* source, int index) {
    // The list is kept by pointer and not copied: it must live as long as it is set here.
    // _maxValue is worked out in this call alone, so a list that changes its length has to be set
    // again.
    _dataSource = source;
    _minValue = 0;
    if (source == nullptr || source->empty()) {
        _productIndex = -1;
        _controlValue = 0.0f;
        _maxValue = 0;
    } else {
        _productIndex = index;
        _controlValue = static_cast<float>(index);
        _maxValue = static_cast<int32_t>(source->size()) - 1;
    }
    setNeedsDisplay();
}

void UIProductImageList::setProgressText(const std::string& text) {
    _progressText = text;
    setNeedsDisplay();
}

UIImagePtr UIProductImageList::loadImageForProduct(const std::string& name) {
    if (_controller == nullptr || !IsSafeName(name)) return nullptr;
    // Installed folder first, then the downloaded one. Any failure moves on to the next folder, so
    // an installed picture that cannot be decoded still gives way to a downloaded one.
    for (bool downloaded : {false, true}) {
        const std::string folder = _controller->getProductPictureFolder(downloaded);
        if (folder.empty()) continue;
        const std::string path = folder + "/" + name + ".png";
        if (!CFileHelpers::FileExists(path.c_str())) continue;
        std::vector<uint8_t> bytes;
        if (!ReadPicture(path, downloaded, bytes)) continue;
        // The screen's scale cut to a whole number, at least 1: 1.5 counts as 1. On a scale of 2 a
        // picture 400 pixels wide measures 200 points before it is fitted to the square.
        const int scale = std::max(1, Cut(UIScreen::mainScreen().scale()));
        UIImagePtr image = UIImage::imageWithCGImage(CGImageCreateWithPNGData(bytes.data(), bytes.size()), scale);
        if (!image) continue;
        if (_imageRect.size.width > 0) image = UIHelpers::getScaledImage(image, _imageRect.size);
        if (image) return image;
    }
    return nullptr;
}

UIImagePtr UIProductImageList::getImageWithName(const std::string& name) {
    const std::string key = Lower(name.c_str());
    if (auto it = _images.find(key); it != _images.end()) return it->second;
    UIImagePtr image = loadImageForProduct(key);
    // Failures are not remembered, so the next draw looks on disk again; that is how a picture
    // downloaded meanwhile gets found.
    if (image) _images[key] = image;
    return image;
}

UIImagePtr UIProductImageList::getImageForProduct(CProduct* product) {
    if (product == nullptr) return nullptr;
    // The lower-case code is both the cache key and the file name, so on a case-sensitive file
    // system the picture's name must be in lower case.
    const std::string key = Lower(product->GetProductCode());
    if (auto it = _images.find(key); it != _images.end()) return it->second;
    if (UIImagePtr image = loadImageForProduct(key)) {
        _images[key] = image;
        return image;
    }
    const char* related = product->GetRelatedProductCode();
    if (related != nullptr && *related != 0) {
        // Cached under the related code, not this product's, so the product's own picture is still
        // looked for first at each draw and replaces the related one once it exists.
        if (UIImagePtr image = getImageWithName(related)) return image;
    }
    const char* address = product->GetProductImageURL();
    if (_controller == nullptr || product->IsImageDownloading() || address == nullptr || *address == 0 ||
        !IsSafeName(key))
        return nullptr;
    // The same folder and file name that loadImageForProduct tries second; the two have to agree
    // or the redraw after the download would find nothing.
    const std::string folder = _controller->getProductPictureFolder(true);
    if (folder.empty()) return nullptr;
    CFileHelpers::CreateFolder(folder.c_str());
    const std::weak_ptr<UIView> weakSelf = weak_from_this();
    // Asked once per catalogue object, whether or not the download succeeds.
    product->SetImageDownloading(true);
    _controller->downloadProductPicture(address, folder + "/" + key + ".png", [weakSelf] {
        if (auto self = weakSelf.lock()) self->setNeedsDisplay();
    });
    return nullptr;
}

void UIProductImageList::setArrowIndex(int index) {
    if (_arrowIndex == index) return;
    // 0 is the left arrow, 1 the right one and -1 neither.
    _arrowIndex = index;
    setNeedsDisplay();
}

void UIProductImageList::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    UIBaseControl::touchesBegan(touches, event);
    if (touches.empty()) return;
    const CGPoint p = (*touches.begin())->locationInView(this);
    if (CGRectContainsPoint(_leftArrowRect, p))
        setArrowIndex(0);
    else if (CGRectContainsPoint(_rightArrowRect, p))
        setArrowIndex(1);
}

void UIProductImageList::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    UIBaseControl::touchesEnded(touches, event);
    // The arrow pressed at the start decides, wherever the finger lifts. It is read once, before a
    // step calls the editor. The right arrow acts as a swipe to the left, to the next product.
    const int arrow = _arrowIndex;
    if (arrow == 1) swipeLeftAction();
    if (arrow == 0) swipeRightAction();
    _arrowIndex = -1;
    setNeedsDisplay();
}

void UIProductImageList::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    UIBaseControl::touchesCancelled(touches, event);
    _arrowIndex = -1;
    setNeedsDisplay();
}

void UIProductImageList::drawRect(CGRect) {
    if (_backgroundStyle) _backgroundStyle->drawText("", bounds());
    // The index can be -1 for an empty list or lie past the end after setControlValue, so it is
    // tested against the list's present size at each draw.
    if (_dataSource != nullptr && _productIndex >= 0 && _productIndex < static_cast<int>(_dataSource->size())) {
        UIImagePtr image = getImageForProduct((*_dataSource)[static_cast<size_t>(_productIndex)]);
        // Stands in while a picture is still downloading or could not be had.
        if (!image) image = _backgroundImageScaled;
        if (image) image->drawInRect(_imageRect);
    }
    const auto drawArrow = [](const UIImageListPtr& strip, bool pressed, CGRect rect) {
        if (!strip || strip->getNumberOfImages() == 0) return;
        // A strip with a single image shows it pressed or not; the second image, where there is
        // one, is the pressed look.
        const int frame = pressed && strip->getNumberOfImages() > 1 ? 1 : 0;
        if (const UIImagePtr image = strip->imageAt(frame)) image->drawInRect(rect);
    };
    drawArrow(_leftArrowImage, _arrowIndex == 0, _leftArrowRect);
    drawArrow(_rightArrowImage, _arrowIndex == 1, _rightArrowRect);
    if (!_progressText.empty() && _backgroundStyle) _backgroundStyle->drawText(_progressText, _progressRect, true);
}
