// A bitmap of premultiplied 8-bit RGBA pixels, read from and written to PNG files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/CGGeometry.h"

typedef struct _cairo_surface cairo_surface_t;

class CGImage;
using CGImageRef = std::shared_ptr<CGImage>;

// One pixel with straight (not premultiplied) components 0 to 255.
struct CGPixel {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const CGPixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

class CGImage {
public:
    // Takes over one reference of an image surface.
    explicit CGImage(cairo_surface_t* surface);
    ~CGImage();
    CGImage(const CGImage&) = delete;
    CGImage& operator=(const CGImage&) = delete;

    cairo_surface_t* surface() const { return m_pSurface; }
    int width() const;
    int height() const;
    // Transparent black outside the image.
    CGPixel pixelAt(int x, int y) const;

private:
    cairo_surface_t* m_pSurface;
};

inline size_t CGImageGetWidth(const CGImageRef& image) { return image ? static_cast<size_t>(image->width()) : 0; }
inline size_t CGImageGetHeight(const CGImageRef& image) { return image ? static_cast<size_t>(image->height()) : 0; }

// A copy of the part of the image inside rect (in pixels, cut to whole pixels and to the image);
// null when nothing of the image is inside.
CGImageRef CGImageCreateWithImageInRect(const CGImageRef& image, CGRect rect);
// Null when the file is missing or is no PNG picture.
CGImageRef CGImageCreateWithPNGFile(const std::string& path);
// The same for a PNG file's bytes, read by the caller.
CGImageRef CGImageCreateWithPNGData(const void* data, size_t size);
// Written under a temporary name and renamed when complete, never over what is not a regular
// file (CFileReplacement); false on failure, the reason in error when given.
bool CGImageWritePNGFile(const CGImageRef& image, const std::string& path, std::string* error = nullptr);
// A transparent image of the given pixel size (at least 1 by 1).
CGImageRef CGImageCreateBlank(int width, int height);
