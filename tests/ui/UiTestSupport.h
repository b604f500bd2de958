// Fixtures of the user-interface tests: a hand-driven clock, an empty main queue, scale 1, and
// a window to put views and fingers in.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/coregraphics/CGContext.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

namespace uitest {

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::MediaClock::shared().setManual(100.0);
        DispatchQueue::main().clear();
        UIScreen::mainScreen().setScale(1.0);
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 200, 200));
    }
    void TearDown() override {
        DispatchQueue::main().clear();
        UIScreen::mainScreen().setScale(0.0);
    }
    void Tick(double seconds) { platform::MediaClock::shared().advance(seconds); }

    std::shared_ptr<UIWindow> window;
};

// Renders the view's hierarchy at the scale, the way the controls take pictures of views.
inline CGImageRef Render(UIView& view, double scale) {
    UIGraphicsBeginImageContextWithOptions(view.bounds().size, false, scale);
    const CGRect b = view.bounds();
    view.drawViewHierarchyInRect(CGRectMake(0, 0, b.size.width, b.size.height), true);
    std::shared_ptr<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image ? image->CGImage() : nullptr;
}

// The picture that draw() puts on a transparent w by h image context at scale 1.
inline CGImageRef DrawPicture(int w, int h, const std::function<void()>& draw) {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(w, h), false, 1.0);
    draw();
    std::shared_ptr<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image ? image->CGImage() : nullptr;
}

inline bool IsColor(const CGPixel& p, uint8_t r, uint8_t g, uint8_t b) {
    return p.r == r && p.g == g && p.b == b && p.a == 255;
}

}  // namespace uitest
