// The desktop window the application loop shows: SDL's video, one window, and the window's own
// pixels that the composed view tree is copied into, only where it changed (on X, the shared
// memory picture of the window); where the video driver has no such pixels, a renderer whose
// streaming texture takes them.
#pragma once

#include <string>

#include "platform/coregraphics/CGImage.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

class CSDLWindow {
public:
    CSDLWindow() = default;
    ~CSDLWindow();
    CSDLWindow(const CSDLWindow&) = delete;
    CSDLWindow& operator=(const CSDLWindow&) = delete;

    // Starts SDL's video on the named driver (empty: SDL's choice) and opens a window of the
    // size in points; false with a readable error, leaving SDL's video stopped.
    bool open(const std::string& videoDriver, const std::string& title, int width, int height, bool resizable,
              std::string& error);
    // Closes the window and stops SDL's video; harmless when not open.
    void close();
    // The window's icon from a PNG (the desktop shows it in its task bar and switcher); false
    // when the file cannot be read as one or no window is open.
    bool setIcon(const std::string& pngPath);
    bool isOpen() const { return m_pWindow != nullptr; }
    SDL_Window* sdlWindow() const { return m_pWindow; }

    struct SSize {
        int pointWidth = 0, pointHeight = 0;
        int pixelWidth = 0, pixelHeight = 0;
    };
    // The window's size now, in points (SDL's window coordinates) and in pixels.
    SSize size() const;

    // Shows the picture, stretched to the window's pixels if their sizes differ; of a picture
    // shown before at this size only the pixels of the region are taken (x, y, width, height in
    // the picture's pixels; a width of 0: all).
    bool present(const CGImageRef& image, int x = 0, int y = 0, int width = 0, int height = 0);

    // True when the window's own pixels are drawn into (no renderer).
    bool drawsIntoWindowPixels() const { return m_bWindowPixels; }

private:
    bool presentIntoWindowPixels(const CGImageRef& image, int x, int y, int width, int height);

    SDL_Window* m_pWindow = nullptr;
    bool m_bWindowPixels = false;
    SDL_Renderer* m_pRenderer = nullptr;
    SDL_Texture* m_pTexture = nullptr;
    int m_nTextureWidth = 0;
    int m_nTextureHeight = 0;
};
