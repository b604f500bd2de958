// The main screen: its bounds in points and its scale in pixels per point (1 or 2).
#pragma once

#include "platform/foundation/CGGeometry.h"

class UIScreen {
public:
    static UIScreen& mainScreen();

    CGRect bounds() const;
    // MIROVEL_SCREEN_SCALE ("1" or "2") or 2 until set.
    double scale() const;
    // Tests and the probe pick the scale; 0 drops the choice.
    void setScale(double scale);

private:
    double m_dScale = 0.0;
};
