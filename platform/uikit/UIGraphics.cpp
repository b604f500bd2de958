// The current drawing context of the main thread and image contexts drawn into at a scale.
#include "platform/uikit/UIGraphics.h"

#include <cairo.h>

#include <vector>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"

namespace {

std::vector<CGContextRef>& ContextStack() {
    static std::vector<CGContextRef> stack;
    return stack;
}

// Image contexts own their context; the stack above only points at it.
std::vector<std::unique_ptr<CGContext>>& ImageContexts() {
    static std::vector<std::unique_ptr<CGContext>> contexts;
    return contexts;
}

}  // namespace

CGContextRef UIGraphicsGetCurrentContext() { return ContextStack().empty() ? nullptr : ContextStack().back(); }

void UIGraphicsPushContext(CGContextRef context) { ContextStack().push_back(context); }

void UIGraphicsPopContext() {
    if (!ContextStack().empty()) ContextStack().pop_back();
}

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, double scale) {
    const double s = scale > 0.0 ? scale : UIScreen::mainScreen().scale();
    std::unique_ptr<CGContext> context = CGBitmapContextCreate(size, s);
    if (!context) return;
    if (opaque) {
        cairo_set_source_rgb(context->cairo(), 0.0, 0.0, 0.0);
        cairo_paint(context->cairo());
    }
    UIGraphicsPushContext(context.get());
    ImageContexts().push_back(std::move(context));
}

std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext() {
    if (ImageContexts().empty() || UIGraphicsGetCurrentContext() != ImageContexts().back().get()) return nullptr;
    CGContext* context = ImageContexts().back().get();
    cairo_surface_flush(context->target()->surface());
    // A copy, so that later drawing into the context leaves the picture as it is.
    CGImageRef copy = CGImageCreateWithImageInRect(
        context->target(), CGRectMake(0, 0, context->target()->width(), context->target()->height()));
    return UIImage::imageWithCGImage(copy, context->scale());
}

void UIGraphicsEndImageContext() {
    if (ImageContexts().empty()) return;
    if (UIGraphicsGetCurrentContext() == ImageContexts().back().get()) UIGraphicsPopContext();
    ImageContexts().pop_back();
}
