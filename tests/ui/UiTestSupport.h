// Fixtures of the user-interface tests: a hand-driven clock, an empty main queue, scale 1, and
// a window to put views and fingers in.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/coregraphics/CGContext.h"
#include "platform/foundation/CUIHelpers.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDocumentInteractionController.h"
#include "platform/uikit/UIDocumentPickerViewController.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "ui/framework/UIStyle.h"

namespace uitest {

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::MediaClock::shared().setManual(100.0);
        DispatchQueue::main().clear();
        UIScreen::mainScreen().setScale(1.0);
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 200, 200));
    }
    // What a test leaves in the process goes with it, whether it ended early or not: the
    // animations it left running, the alerts, pickers, previews, addresses and messages it
    // opened, and pictures of its own that it pointed the named images at.
    void TearDown() override {
        DispatchQueue::main().clear();
        UIView::forgetRunningAnimations();
        UIAlertController::forgetOpenAlerts();
        UIDocumentPickerViewController::forgetOpenPickers();
        UIDocumentInteractionController::forgetPreviewedDocuments();
        UIApplication::sharedApplication().forgetRequests();
        CUIHelpers::ClearMessages();
        UIScreen::mainScreen().setScale(0.0);
        UIImage::setImageFolder("");
    }
    void Tick(double seconds) { platform::MediaClock::shared().advance(seconds); }
    // A quick touch in place, 0.05 s down: a tap for the recognisers and a click for the views.
    void Tap(CGPoint at) {
        ASSERT_TRUE(window->touchDown(1, at));
        Tick(0.05);
        ASSERT_TRUE(window->touchUp(1, at));
    }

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

// The installed parameter definitions, which a live preset needs; CParameterMetadata's Clear
// undoes it.
void LoadInstalledParameterMetadata();

// A 10-point left-aligned style filled with a grey, its text in the opposite grey, no frame.
inline UIStylePtr GreyStyle(double grey) {
    return std::make_shared<UIStyle>("DejaVu Sans", 0, 10, 0, 1.0f, UIColor::colorWithWhite(grey, 1),
                                     UIColor::colorWithWhite(0.5, 1), UIColor::colorWithWhite(1 - grey, 1), nullptr,
                                     nullptr, nullptr, 0, false, false, false, 1);
}

// Two pictures of one size, pixel for pixel.
inline bool SamePicture(const CGImageRef& a, const CGImageRef& b) {
    if (a->width() != b->width() || a->height() != b->height()) return false;
    for (int y = 0; y < a->height(); ++y)
        for (int x = 0; x < a->width(); ++x)
            if (!(a->pixelAt(x, y) == b->pixelAt(x, y))) return false;
    return true;
}

inline bool IsColor(const CGPixel& p, uint8_t r, uint8_t g, uint8_t b) {
    return p.r == r && p.g == g && p.b == b && p.a == 255;
}

}  // namespace uitest
