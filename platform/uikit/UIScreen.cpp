// The main screen: its bounds in points and its scale in pixels per point (1 or 2).
#include "platform/uikit/UIScreen.h"

#include <cstdlib>
#include <cstring>

#include "platform/foundation/MainScreen.h"

UIScreen& UIScreen::mainScreen() {
    static UIScreen screen;
    return screen;
}

CGRect UIScreen::bounds() const { return platform::GetMainScreenBounds(); }

double UIScreen::scale() const {
    if (m_dScale > 0.0) return m_dScale;
    const char* value = std::getenv("MIROVEL_SCREEN_SCALE");
    if (value != nullptr && std::strcmp(value, "1") == 0) return 1.0;
    return 2.0;
}

void UIScreen::setScale(double scale) { m_dScale = scale == 1.0 || scale == 2.0 ? scale : 0.0; }
