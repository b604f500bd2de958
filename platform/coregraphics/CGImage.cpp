// A bitmap of premultiplied 8-bit RGBA pixels, read from and written to PNG files.
#include "platform/coregraphics/CGImage.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>

#include "platform/foundation/CFileReplacement.h"

// Wraps a cairo image surface in a shared object and makes such objects from a blank size, a
// cut-out or a PNG. The makers pass their surface reference to CGImage, whose destructor releases
// it. Both PNG readers end in FromPNGSurface, which converts other formats to ARGB32 because
// pixelAt reads four bytes per pixel. Writing streams the PNG into a replacement file that is
// committed after the whole picture has gone through.
CGImage::CGImage(cairo_surface_t* surface) : m_pSurface(surface) {}

CGImage::~CGImage() { cairo_surface_destroy(m_pSurface); }

int CGImage::width() const { return cairo_image_surface_get_width(m_pSurface); }
int CGImage::height() const { return cairo_image_surface_get_height(m_pSurface); }

CGPixel CGImage::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return CGPixel{};
    // Cairo may still hold pending drawing; the flush brings the memory up to date before it is
    // read directly.
    cairo_surface_flush(m_pSurface);
    // Rows are found by the stride, which may be larger than 4 * width.
    const unsigned char* row =
        cairo_image_surface_get_data(m_pSurface) + y * cairo_image_surface_get_stride(m_pSurface);
    uint32_t value;
    __builtin_memcpy(&value, row + 4 * x, 4);
    // A pixel is one 32-bit word in native byte order with alpha in the top byte, then red, green
    // and blue.
    const unsigned a = value >> 24;
    // Undoes the premultiplication, rounding to nearest: a stored 64 at alpha 128 gives (16320 +
    // 64) / 128 = 128. Alpha 0 has no colour to recover and would divide by zero.
    auto straight = [a](unsigned c) { return static_cast<uint8_t>(a == 0 ? 0 : (c * 255 + a / 2) / a); };
    return CGPixel{straight((value >> 16) & 0xff), straight((value >> 8) & 0xff), straight(value & 0xff),
                   static_cast<uint8_t>(a)};
}

CGImageRef CGImageCreateBlank(int width, int height) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width < 1 ? 1 : width, height < 1 ? 1 : height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // Cairo reports failure through an error surface, not a null pointer, so the status is
        // tested and the surface is still released.
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::make_shared<CGImage>(surface);
}

CGImageRef CGImageCreateWithImageInRect(const CGImageRef& image, CGRect rect) {
    if (!image) return nullptr;
    // Partly covered pixels are included: x = 1.5 with width 2 runs from floor(1.5) = 1 to
    // ceil(3.5) = 4, three pixels. The clamps then keep the range inside the image.
    const int x0 = std::max(0, static_cast<int>(std::floor(rect.origin.x)));
    const int y0 = std::max(0, static_cast<int>(std::floor(rect.origin.y)));
    const int x1 = std::min(image->width(), static_cast<int>(std::ceil(rect.origin.x + rect.size.width)));
    const int y1 = std::min(image->height(), static_cast<int>(std::ceil(rect.origin.y + rect.size.height)));
    if (x1 <= x0 || y1 <= y0) return nullptr;
    CGImageRef part = CGImageCreateBlank(x1 - x0, y1 - y0);
    if (!part) return nullptr;
    cairo_t* cr = cairo_create(part->surface());
    // Copies pixels with their alpha instead of blending them over what is there.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // The negative offset brings pixel (x0, y0) of the image to (0, 0) of the part.
    cairo_set_source_surface(cr, image->surface(), -x0, -y0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return part;
}

namespace {

// The picture a PNG reader made, in the one pixel format every image has; null when it read none.
CGImageRef FromPNGSurface(cairo_surface_t* surface) {
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
        // Opaque and grey pictures are drawn into the one pixel format every image has.
        cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(surface),
                                                           cairo_image_surface_get_height(surface));
        cairo_t* cr = cairo_create(argb);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        // The reader's surface is released once the copy is drawn, so a single reference is left
        // to hand on.
        cairo_surface_destroy(surface);
        surface = argb;
    }
    return std::make_shared<CGImage>(surface);
}

// What a PNG stream has left to read.
struct SPNGBytes {
    // Moves forward with each read; the bytes stay the caller's.
    const unsigned char* at;
    size_t left;
};

}  // namespace

CGImageRef CGImageCreateWithPNGFile(const std::string& path) {
    return FromPNGSurface(cairo_image_surface_create_from_png(path.c_str()));
}

CGImageRef CGImageCreateWithPNGData(const void* data, size_t size) {
    // Null data counts as zero bytes, so the first read fails and the result is null.
    SPNGBytes bytes{static_cast<const unsigned char*>(data), data != nullptr ? size : 0};
    const auto read = [](void* closure, unsigned char* out, unsigned int length) {
        auto* from = static_cast<SPNGBytes*>(closure);
        // A request beyond the remaining bytes is an error, not a short read, so a truncated file
        // yields no picture.
        if (length > from->left) return CAIRO_STATUS_READ_ERROR;
        __builtin_memcpy(out, from->at, length);
        from->at += length;
        from->left -= length;
        return CAIRO_STATUS_SUCCESS;
    };
    // The local bytes can serve as closure because cairo finishes reading before this call
    // returns.
    return FromPNGSurface(cairo_image_surface_create_from_png_stream(read, &bytes));
}

bool CGImageWritePNGFile(const CGImageRef& image, const std::string& path, std::string* error) {
    // The starting text is the reason reported for a null image, for which the test below opens no
    // file.
    std::string reason = "no picture to write";
    CFileReplacement file;
    bool ok = image && file.Open(path, CFileReplacement::eOthers::Refuse, reason);
    if (ok) {
        cairo_surface_flush(image->surface());
        const auto write = [](void* closure, const unsigned char* data, unsigned int length) {
            // A short write, as on a full disk, becomes a cairo error and stops the stream.
            return std::fwrite(data, 1, length, static_cast<FILE*>(closure)) == length ? CAIRO_STATUS_SUCCESS
                                                                                       : CAIRO_STATUS_WRITE_ERROR;
        };
        ok = cairo_surface_write_to_png_stream(image->surface(), write, file.File()) == CAIRO_STATUS_SUCCESS;
        if (!ok) reason = path + ": the picture could not be written";
    }
    // Commit runs only after every earlier step succeeded, and its own failure also makes the
    // result false.
    ok = ok && file.Commit(reason);
    if (!ok && error != nullptr) *error = reason;
    return ok;
}
