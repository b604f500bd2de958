// The main screen: its bounds in points and its scale in pixels per point (1 or 2).
#include "platform/uikit/UIScreen.h"

#include <cstdlib>
#include <cstring>

#include "platform/foundation/MainScreen.h"

namespace {

// The scale of the thread's scope; 0 outside one.
thread_local double t_dScopeScale = 0.0;

bool IsScale(double scale) { return scale == 1.0 || scale == 2.0; }

}  // namespace

UIScreen& UIScreen::mainScreen() {
    static UIScreen screen;
    return screen;
}

CGRect UIScreen::bounds() const { return platform::GetMainScreenBounds(); }

double UIScreen::environmentScale() {
    const char* value = std::getenv("MIROVEL_SCREEN_SCALE");
    if (value == nullptr) return 0.0;
    if (std::strcmp(value, "1") == 0) return 1.0;
    if (std::strcmp(value, "2") == 0) return 2.0;
    return 0.0;
}

double UIScreen::scale() const {
    if (t_dScopeScale > 0.0) return t_dScopeScale;
    if (m_dScale > 0.0) return m_dScale;
    const double environment = environmentScale();
    return environment > 0.0 ? environment : 2.0;
}

void UIScreen::setScale(double scale) { m_dScale = IsScale(scale) ? scale : 0.0; }

UIScreen::CScaleScope::CScaleScope(double scale) : m_dBefore(t_dScopeScale) {
    if (IsScale(scale)) t_dScopeScale = scale;
}

UIScreen::CScaleScope::~CScaleScope() { t_dScopeScale = m_dBefore; }
