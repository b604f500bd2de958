// A picture with its scale: loaded by name from the installed images (with @2x files for a screen
// of scale 2), cached, and drawn into the current context.
#include "platform/uikit/UIImage.h"

#include <cairo.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <tuple>

#include "platform/foundation/PlatformEnvironment.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"

namespace {

// Images are kept by the folder they were read from as well as by name and screen scale: the
// installed images' folder follows the resources, which may be named after the first image was
// loaded, and a picture of one folder must not stand in for a name in another.
struct ImageCache {
    std::mutex lock;
    std::string folder;
    std::map<std::tuple<std::string, std::string, double>, UIImagePtr> images;
};

ImageCache& Cache() {
    static ImageCache cache;
    return cache;
}

bool FileExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

UIImage::UIImage(CGImageRef image, double scale) : m_pImage(std::move(image)), m_dScale(scale > 0.0 ? scale : 1.0) {}

void UIImage::setImageFolder(const std::string& folder) {
    std::lock_guard<std::mutex> guard(Cache().lock);
    Cache().folder = folder;
    Cache().images.clear();
}

std::string UIImage::imageFolder() {
    {
        std::lock_guard<std::mutex> guard(Cache().lock);
        if (!Cache().folder.empty()) return Cache().folder;
    }
    const std::string root = platform::FindBundleFolder(platform::ResourceBundleIdentifier());
    return root.empty() ? std::string() : root + "/Images";
}

void UIImage::clearCache() {
    std::lock_guard<std::mutex> guard(Cache().lock);
    Cache().images.clear();
}

UIImagePtr UIImage::imageWithCGImage(const CGImageRef& image, double scale) {
    if (!image) return nullptr;
    return std::make_shared<UIImage>(image, scale);
}

UIImagePtr UIImage::imageWithContentsOfFile(const std::string& path) {
    CGImageRef image = CGImageCreateWithPNGFile(path);
    if (!image) return nullptr;
    return imageWithCGImage(image, EndsWith(path, "@2x.png") ? 2.0 : 1.0);
}

UIImagePtr UIImage::imageNamed(const std::string& name) {
    if (name.empty()) return nullptr;
    const double screenScale = UIScreen::mainScreen().scale();
    const std::string folder = imageFolder();
    {
        std::lock_guard<std::mutex> guard(Cache().lock);
        auto it = Cache().images.find({folder, name, screenScale});
        if (it != Cache().images.end()) return it->second;
    }
    const std::string stem = EndsWith(name, ".png") ? name.substr(0, name.size() - 4) : name;
    const std::string plain = folder + "/" + stem + ".png";
    const std::string doubled = folder + "/" + stem + "@2x.png";
    const std::string first = screenScale >= 2.0 ? doubled : plain;
    const std::string second = screenScale >= 2.0 ? plain : doubled;
    UIImagePtr image;
    if (!folder.empty()) {
        if (FileExists(first)) image = imageWithContentsOfFile(first);
        if (!image && FileExists(second)) image = imageWithContentsOfFile(second);
    }
    if (image) {
        std::lock_guard<std::mutex> guard(Cache().lock);
        Cache().images[{folder, name, screenScale}] = image;
    }
    return image;
}

CGSize UIImage::size() const { return CGSizeMake(m_pImage->width() / m_dScale, m_pImage->height() / m_dScale); }

void UIImage::drawInRect(CGRect rect, CGBlendMode mode, double alpha) const {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr) return;
    if (mode == kCGBlendModeCopy) {
        cairo_save(c->cairo());
        cairo_set_operator(c->cairo(), CAIRO_OPERATOR_SOURCE);
        CGContextDrawImageWithAlpha(c, rect, m_pImage, alpha);
        cairo_restore(c->cairo());
        return;
    }
    CGContextDrawImageWithAlpha(c, rect, m_pImage, alpha);
}

void UIImage::drawInRect(CGRect rect) const { drawInRect(rect, kCGBlendModeNormal, 1.0); }

void UIImage::drawAtPoint(CGPoint point) const {
    const CGSize s = size();
    drawInRect(CGRectMake(point.x, point.y, s.width, s.height));
}
