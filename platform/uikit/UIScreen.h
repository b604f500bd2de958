// The main screen: its bounds in points and its scale in pixels per point (1 or 2).
#pragma once

#include "platform/foundation/CGGeometry.h"

class UIScreen {
public:
    static UIScreen& mainScreen();

    CGRect bounds() const;
    // The scale of what the calling thread loads and draws: a CScaleScope's of the thread while
    // one lives, else the one set, else MIROVEL_SCREEN_SCALE's, else 2.
    double scale() const;
    // Tests and the probe pick the scale; 0 drops the choice.
    void setScale(double scale);
    // What MIROVEL_SCREEN_SCALE ("1" or "2") asks for, which tests set to pick the scale of a
    // window they do not make themselves; 0 when it asks for neither.
    static double environmentScale();

    // While it lives, the images and pictures the thread makes take this scale (1 or 2; any other
    // leaves the thread's as it was): a window of a scale of its own in a process whose other
    // windows may have another (a plug-in's editor in a host's process), set around each call
    // into that window's views.
    class CScaleScope {
    public:
        explicit CScaleScope(double scale);
        ~CScaleScope();
        CScaleScope(const CScaleScope&) = delete;
        CScaleScope& operator=(const CScaleScope&) = delete;

    private:
        double m_dBefore;
    };

private:
    double m_dScale = 0.0;
};
