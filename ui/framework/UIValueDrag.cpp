// What the knobs and the slider share of their geometry and gestures: the view twice the size of
// the control it draws, the filmstrip frame of a value, the vertical drag that gets finer as the
// finger moves away sideways, and the tap that opens or closes the control menu.
#include "ui/framework/UIValueDrag.h"

#include <cmath>

#include "platform/coregraphics/CGContext.h"
#include "platform/uikit/UIGraphics.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIEditorInterface.h"
#include "ui/framework/UIHelpers.h"

// Helpers without state of their own: they turn rectangles, finger positions and values into one
// another, settle the edit when a touch ends, and draw marks on the current context. Clamp serves
// both the frame choice and the drag; its negated comparison catches NaN, for which every ordering
// comparison is false.
float UIValueDrag::Clamp(float value) {
    if (!(value > 0.0f)) return 0.0f;
    return value < 1.0f ? value : 1.0f;
}

int UIValueDrag::FrameIndex(float value, int frames) {
    if (frames <= 1) return 0;
    // Truncated, not rounded: with 64 frames, 0.5 gives 31.5 and so frame 31.
    return static_cast<int>(static_cast<float>(frames - 1) * Clamp(value));
}

CGRect UIValueDrag::DoubledFrame(CGRect rect) {
    const double w = rect.size.width, h = rect.size.height;
    // A control at 10,20 of 41 by 30 gives a view at -10,5 of 82 by 60; InnerFrame places it at
    // 20,15 in there, which is 10,20 again.
    return CGRectMake(std::trunc(rect.origin.x - std::trunc(w / 2)), std::trunc(rect.origin.y - std::trunc(h / 2)),
                      std::trunc(2 * w), std::trunc(2 * h));
}

CGRect UIValueDrag::InnerFrame(CGRect rect) {
    const double w = rect.size.width, h = rect.size.height;
    return CGRectMake(std::trunc(w / 2), std::trunc(h / 2), w, h);
}

bool UIValueDrag::IsInside(CGRect controlRect, CGPoint point) {
    const float x = static_cast<float>(point.x), y = static_cast<float>(point.y);
    const float left = static_cast<float>(controlRect.origin.x) - 4.0f;
    const float top = static_cast<float>(controlRect.origin.y) - 4.0f;
    // The left and top already lie 4 points out, so 8 more reach 4 points past the far edge: a
    // control 40 wide at 20 takes x from 16 to 64.
    return x >= left && y >= top && x <= static_cast<float>(controlRect.size.width) + left + 8.0f &&
           y <= static_cast<float>(controlRect.size.height) + top + 8.0f;
}

float UIValueDrag::ValueForPosition(float startValue, CGPoint start, CGPoint p, float centreX, float width,
                                    float scale) {
    const float d = std::fabs(static_cast<float>(p.x) - centreX);
    float sensitivity = 1.0f;
    // At two widths the factor is 0.6. A width of 0 divides to infinity or NaN, and fmax turns
    // both into 0.1.
    if (!(d < width)) sensitivity = std::fmax(0.1f, 1.0f - 0.2f * d / width);
    // y grows downwards, so a rise is positive. The factor applies to the whole distance from the
    // start: a rise of 50 at scale 0.01 adds 0.5 near the centre but 0.3 at two widths.
    const float rise = static_cast<float>(start.y - p.y) * sensitivity;
    return Clamp(std::fmaf(rise, scale, startValue));
}

void UIValueDrag::EndTouch(UIBaseControl& control, double duration, CGPoint start, CGPoint end, bool valueDrag,
                           float initialValue) {
    if (!UIHelpers::IsClick(duration, start, end)) {
        if (!valueDrag) return;
        if (control.getControlValue() == initialValue) {
            control.cancelEdit();
        } else {
            control.endEdit();
        }
        return;
    }
    // Settled before the menu is touched, so the menu does not open inside this edit.
    control.cancelEdit();
    UIEditorInterface* editor = control.getEditor();
    if (control.getPopupMenuShown()) {
        if (editor != nullptr) editor->hidePopupMenuForControl(&control);
        control.setPopupMenuShown(false);
    } else {
        // Keeps the editor's answer: if no menu came up, the next click tries to open one again.
        control.setPopupMenuShown(editor != nullptr && editor->showPopupMenuForControl(&control));
    }
}

void UIValueDrag::DrawControllerMark(CGRect rect, const UIColorPtr& color, bool ellipse) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr || !color) return;
    CGContextSetLineWidth(c, 4);
    CGContextSetStrokeColorWithColor(c, color->CGColor());
    if (ellipse) {
        CGContextStrokeEllipseInRect(c, rect);
    } else {
        CGContextStrokeRect(c, rect);
    }
}

UIColorPtr UIValueDrag::NamedColor(UIEditorInterface* editor, const char* name) {
    return editor != nullptr ? editor->getColorLook(name) : nullptr;
}

void UIValueDrag::LiveDotColors(UIEditorInterface* editor, UIColorPtr& fill, UIColorPtr& frame) {
    const UIColorPtr modulation = UIHelpers::GetColor(NamedColor(editor, "ModulatorColor"), 1.0f, 0.7f);
    fill = UIHelpers::GetColor(modulation, 1.1f, 0.75f);
    frame = UIHelpers::GetColor(modulation, 0.9f, 0.5f);
}

void UIValueDrag::DrawDot(CGRect dot, const UIColorPtr& fill, const UIColorPtr& frame) {
    CGContextRef c = UIGraphicsGetCurrentContext();
    if (c == nullptr || !fill || !frame) return;
    CGContextSetLineWidth(c, 1);
    CGContextSetFillColorWithColor(c, fill->CGColor());
    CGContextSetStrokeColorWithColor(c, frame->CGColor());
    // Filled first, so that the outline stays whole on top.
    CGContextFillEllipseInRect(c, dot);
    CGContextStrokeEllipseInRect(c, dot);
}
