// The desktop window the application loop shows: SDL's video, one window, and the window's own
// pixels that the composed view tree is copied into, only where it changed (on X, the shared memory
// picture of the window); where the video driver has no such pixels, a renderer whose streaming
// texture takes them.
#include "platform/uikit/CSDLWindow.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// With no session bus named, the bus libraries start one of their own through the X display
// (dbus-launch): it outlives the program, and while it comes up the display can refuse the
// window. The bus is taken where the desktop puts the user's: a program that finds none there
// goes on without one.
void PinSessionBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') return;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder =
        runtime != nullptr && *runtime != '\0' ? std::string(runtime) : "/run/user/" + std::to_string(getuid());
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder + "/bus").c_str(), 1);
}

// The drivers this SDL was built with, for an error that says what would have worked.
std::string BuiltInDrivers() {
    std::string names;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        if (!names.empty()) names += ", ";
        names += SDL_GetVideoDriver(i);
    }
    return names.empty() ? "none" : names;
}

}  // namespace

CSDLWindow::~CSDLWindow() { close(); }

bool CSDLWindow::open(const std::string& videoDriver, const std::string& title, int width, int height, bool resizable,
                      std::string& error) {
    if (isOpen()) {
        error = "the window is already open";
        return false;
    }
    // A driver named by the caller wins over SDL_VIDEODRIVER; none leaves SDL its own choice.
    if (videoDriver.empty())
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    else
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, videoDriver.c_str(), SDL_HINT_OVERRIDE);
    SDL_SetMainReady();
    // The window's pixels as the window system has them (on X, a shared memory picture of which
    // a changed part alone is sent), not through a renderer that draws the whole window again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    PinSessionBus();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const std::string which = videoDriver.empty() ? "SDL's video" : "the video driver \"" + videoDriver + "\"";
        error = which + " cannot be opened: " + SDL_GetError() + " (drivers built in: " + BuiltInDrivers() + ")";
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        return false;
    }
    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (resizable) flags |= SDL_WINDOW_RESIZABLE;
    m_pWindow = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (m_pWindow == nullptr) {
        error = "cannot open a window of " + std::to_string(width) + " by " + std::to_string(height) +
                " points on the video driver \"" + SDL_GetCurrentVideoDriver() + "\": " + SDL_GetError();
        close();
        return false;
    }
    SDL_Surface* pixels = SDL_GetWindowSurface(m_pWindow);
    if (pixels != nullptr) {
        m_bWindowPixels = true;
        return true;
    }
    // Any renderer will do, a software one where the driver has no accelerated one.
    m_pRenderer = SDL_CreateRenderer(m_pWindow, -1, 0);
    if (m_pRenderer == nullptr) m_pRenderer = SDL_CreateRenderer(m_pWindow, -1, SDL_RENDERER_SOFTWARE);
    if (m_pRenderer == nullptr) {
        error = std::string("cannot draw into the window: ") + SDL_GetError();
        close();
        return false;
    }
    return true;
}

bool CSDLWindow::setIcon(const std::string& pngPath) {
    if (m_pWindow == nullptr) return false;
    cairo_surface_t* picture = cairo_image_surface_create_from_png(pngPath.c_str());
    bool set = false;
    if (cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_format(picture) == CAIRO_FORMAT_ARGB32) {
        cairo_surface_flush(picture);
        const int width = cairo_image_surface_get_width(picture);
        const int height = cairo_image_surface_get_height(picture);
        const int stride = cairo_image_surface_get_stride(picture);
        const unsigned char* data = cairo_image_surface_get_data(picture);
        // cairo keeps its colours premultiplied by alpha, SDL's icon plain: the icon's soft
        // edges would come out dark.
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int x = 0; x < width; ++x) {
                const uint32_t p = row[x];
                const uint32_t a = p >> 24;
                uint32_t plain = p;
                if (a != 0 && a != 255) {
                    const auto channel = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
                    plain = a << 24 | channel((p >> 16) & 255) << 16 | channel((p >> 8) & 255) << 8 | channel(p & 255);
                }
                pixels[static_cast<size_t>(y) * width + x] = plain;
            }
        }
        SDL_Surface* icon =
            SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (icon != nullptr) {
            SDL_SetWindowIcon(m_pWindow, icon);
            SDL_FreeSurface(icon);
            set = true;
        }
    }
    cairo_surface_destroy(picture);
    return set;
}

void CSDLWindow::close() {
    const bool started = m_pWindow != nullptr || m_pRenderer != nullptr;
    if (m_pTexture != nullptr) SDL_DestroyTexture(m_pTexture);
    if (m_pRenderer != nullptr) SDL_DestroyRenderer(m_pRenderer);
    if (m_pWindow != nullptr) SDL_DestroyWindow(m_pWindow);
    m_pTexture = nullptr;
    m_pRenderer = nullptr;
    m_pWindow = nullptr;
    m_bWindowPixels = false;
    m_nTextureWidth = m_nTextureHeight = 0;
    if (started || SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    }
}

CSDLWindow::SSize CSDLWindow::size() const {
    SSize s;
    if (m_pWindow == nullptr) return s;
    SDL_GetWindowSize(m_pWindow, &s.pointWidth, &s.pointHeight);
    if (m_pRenderer == nullptr || SDL_GetRendererOutputSize(m_pRenderer, &s.pixelWidth, &s.pixelHeight) != 0) {
        SDL_GetWindowSizeInPixels(m_pWindow, &s.pixelWidth, &s.pixelHeight);
    }
    return s;
}

bool CSDLWindow::presentIntoWindowPixels(const CGImageRef& image, int x, int y, int width, int height) {
    // Fetched each time: a resize replaces the window's pixels.
    SDL_Surface* target = SDL_GetWindowSurface(m_pWindow);
    if (target == nullptr) return false;
    cairo_surface_t* surface = image->surface();
    cairo_surface_flush(surface);
    const int w = image->width();
    const int h = image->height();
    // Cairo's ARGB32 is a native-endian 32-bit word per pixel, as SDL's ARGB8888.
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormatFrom(cairo_image_surface_get_data(surface), w, h, 32,
                                           cairo_image_surface_get_stride(surface), SDL_PIXELFORMAT_ARGB8888);
    if (source == nullptr) return false;
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    bool done = false;
    if (target->w != w || target->h != h) {
        // The window's size moved on since the picture was drawn: all of it, stretched.
        done = SDL_BlitScaled(source, nullptr, target, nullptr) == 0 && SDL_UpdateWindowSurface(m_pWindow) == 0;
    } else {
        SDL_Rect region{0, 0, w, h};
        if (width > 0 && height > 0) {
            SDL_Rect part{x, y, width, height};
            if (!SDL_IntersectRect(&part, &region, &region)) region = SDL_Rect{0, 0, 0, 0};
        }
        SDL_Rect to = region;
        done = region.w == 0 || (SDL_BlitSurface(source, &region, target, &to) == 0 &&
                                 SDL_UpdateWindowSurfaceRects(m_pWindow, &region, 1) == 0);
    }
    SDL_FreeSurface(source);
    return done;
}

bool CSDLWindow::present(const CGImageRef& image, int x, int y, int width, int height) {
    if (!image) return false;
    if (m_bWindowPixels) return presentIntoWindowPixels(image, x, y, width, height);
    if (m_pRenderer == nullptr) return false;
    cairo_surface_t* surface = image->surface();
    cairo_surface_flush(surface);
    const int w = image->width();
    const int h = image->height();
    SDL_Rect region{0, 0, w, h};
    if (width > 0 && height > 0) {
        SDL_Rect part{x, y, width, height};
        if (!SDL_IntersectRect(&part, &region, &region)) return true;
    }
    if (m_pTexture == nullptr || w != m_nTextureWidth || h != m_nTextureHeight) {
        region = SDL_Rect{0, 0, w, h};
        if (m_pTexture != nullptr) SDL_DestroyTexture(m_pTexture);
        // Cairo's ARGB32 is a native-endian 32-bit word per pixel, as SDL's ARGB8888.
        m_pTexture = SDL_CreateTexture(m_pRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        m_nTextureWidth = m_pTexture != nullptr ? w : 0;
        m_nTextureHeight = m_pTexture != nullptr ? h : 0;
        if (m_pTexture == nullptr) return false;
        SDL_SetTextureBlendMode(m_pTexture, SDL_BLENDMODE_NONE);
    }
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface) + static_cast<ptrdiff_t>(region.y) * stride +
                                  static_cast<ptrdiff_t>(region.x) * 4;
    if (SDL_UpdateTexture(m_pTexture, &region, pixels, stride) != 0) return false;
    SDL_SetRenderDrawColor(m_pRenderer, 0, 0, 0, 255);
    SDL_RenderClear(m_pRenderer);
    SDL_RenderCopy(m_pRenderer, m_pTexture, nullptr, nullptr);
    SDL_RenderPresent(m_pRenderer);
    return true;
}
