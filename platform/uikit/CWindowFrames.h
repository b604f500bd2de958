// What a desktop window of the view tree shares, whatever puts its pixels on the screen (the
// app's SDL window, a plug-in's X window in a host): the tree drawn into one picture kept from
// frame to frame, only where something changed, the mouse as one touch, its wheel as the window's
// scroll and the keyboard's typing into the text being edited (or its answer to an open alert).
#pragma once

#include <string>

#include "platform/coregraphics/CGGeometryHelpers.h"
#include "platform/coregraphics/CGImage.h"

class UIView;
class UIWindow;

class CWindowFrames {
public:
    // The touch id of the mouse; fingers of a touch screen take 1 and up.
    static constexpr int kMouseTouchId = 0;

    explicit CWindowFrames(UIWindow& window) : m_Window(window) {}

    // Pixels per point the picture is drawn at.
    void setScale(double scale) { m_dScale = scale; }
    double scale() const { return m_dScale; }
    // The next frame draws the whole window (it was shown, exposed or resized).
    void setNeedsWhole() { m_bDrawWhole = true; }

    // The region of the window (in points) the next frame draws: all of it after a view moved,
    // came, went or changed its look, else the region of the views that asked for a redraw;
    // empty when nothing changed.
    CGRect dueRegion() const;
    bool isDue() const { return !CGRectIsEmpty(dueRegion()); }

    struct SFrame {
        CGImageRef image;
        // Drawn only in part: the part in the picture's pixels, and in points.
        bool partial = false;
        int x = 0, y = 0, width = 0, height = 0;
        CGRect area{};
    };
    // Draws what is due over the picture of the frame before (all of it when the size or the
    // scale moved since); false when there is nothing to draw into. The changes count as drawn.
    bool draw(SFrame& frame);
    // Nothing to see (a hidden window): the changes count as drawn, the next exposure redraws.
    void skipDue();
    // The whole window drawn now (a snapshot); the changes still count as due.
    CGImageRef compose(CGRect region = CGRectZero);

    // The mouse's left button and its moves as the one touch of kMouseTouchId.
    void mouseDown(CGPoint point, double time);
    void mouseMove(CGPoint point, double time);
    void mouseUp(CGPoint point, double time);
    // The mouse wheel turned by notches (positive: away from the user; a touch pad's fractions)
    // with the pointer at point, as the window's scroll: the nearest view under it that takes a
    // wheel scrolls or moves its value.
    void wheel(CGPoint point, double notches, double time);

    // The keyboard: what a person types goes to the text being edited in the window (the first
    // responder, a text field or an editable text view), nowhere while none is. While the window
    // shows an alert, Return and Escape answer it by its default and its cancel button (a key held
    // down and repeating answers none, so that it cannot go on to answer the next question too).
    enum class EKey { Backspace, Return, Escape };
    bool isEditingText() const;
    void typeText(const std::string& text);
    void pressKey(EKey key, bool repeated = false);

private:
    // The first responder when it is a view of the window.
    UIView* responder() const;

    UIWindow& m_Window;
    double m_dScale = 1.0;
    // The composed window, kept from frame to frame while its size and scale stay.
    CGImageRef m_pFrame;
    CGSize m_FrameSize{};
    double m_dFrameScale = 0.0;
    // The next frame draws the whole window; the views' layout count that the last one drew.
    bool m_bDrawWhole = true;
    uint64_t m_nDrawnGeneration = 0;
};
