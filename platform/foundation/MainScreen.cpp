// The main screen's bounds in points, settable so that tests and hosts choose the device.
#include "platform/foundation/MainScreen.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/foundation/PlatformEnvironment.h"

namespace platform {
namespace {

struct ScreenOverride {
    std::mutex lock;
    double width = 0.0;
    double height = 0.0;
};

ScreenOverride& State() {
    static ScreenOverride s;
    return s;
}

}  // namespace

CGRect GetMainScreenBounds() {
    {
        ScreenOverride& s = State();
        std::lock_guard<std::mutex> g(s.lock);
        if (s.width > 0.0 && s.height > 0.0) return CGRectMake(0, 0, s.width, s.height);
    }
    if (const char* text = std::getenv("MIROVEL_SCREEN_SIZE")) {
        int w = 0, h = 0;
        if (std::sscanf(text, "%dx%d", &w, &h) == 2 && w > 0 && h > 0) return CGRectMake(0, 0, w, h);
    }
    if (GetDeviceModel().rfind("iPad", 0) == 0) return CGRectMake(0, 0, 1024, 768);
    return CGRectMake(0, 0, 667, 375);
}

void SetMainScreenBounds(double width, double height) {
    ScreenOverride& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.width = width > 0.0 && height > 0.0 ? width : 0.0;
    s.height = width > 0.0 && height > 0.0 ? height : 0.0;
}

}  // namespace platform
