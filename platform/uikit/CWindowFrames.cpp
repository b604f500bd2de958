// What a desktop window of the view tree shares: the tree drawn into one picture kept from frame to
// frame, only where something changed, the mouse as one touch and the keys.
#include "platform/uikit/CWindowFrames.h"

#include <memory>

#include "platform/coregraphics/CGContext.h"
#include "platform/uikit/CAlertPanel.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

CGRect CWindowFrames::dueRegion() const {
    const CGRect bounds = m_Window.bounds();
    if (m_bDrawWhole || UIView::layoutGeneration() != m_nDrawnGeneration) return bounds;
    return CGRectIntersection(CGRectIntegral(m_Window.rectNeedingDisplay()), bounds);
}

CGImageRef CWindowFrames::compose(CGRect region) {
    const CGRect b = m_Window.bounds();
    if (b.size.width < 1 || b.size.height < 1) return nullptr;
    // One picture for the window's size, drawn over every frame: a new one each frame costs
    // more in fresh pages than the drawing.
    if (!m_pFrame || m_FrameSize.width != b.size.width || m_FrameSize.height != b.size.height ||
        m_dFrameScale != m_dScale) {
        std::unique_ptr<CGContext> made = CGBitmapContextCreate(b.size, m_dScale);
        m_pFrame = made ? made->target() : nullptr;
        m_FrameSize = b.size;
        m_dFrameScale = m_dScale;
        region = CGRectZero;
        if (!m_pFrame) return nullptr;
    }
    const CGRect whole = CGRectMake(0, 0, b.size.width, b.size.height);
    const CGRect area = CGRectIsEmpty(region) ? whole : region;
    CGContext context(m_pFrame, m_dScale);
    // Outside the area the picture keeps the frame before; inside it is drawn anew from the back.
    CGContextClipToRect(&context, area);
    CGContextSetRGBFillColor(&context, 0.0, 0.0, 0.0, 1.0);
    CGContextFillRect(&context, area);
    UIGraphicsPushContext(&context);
    m_Window.drawViewHierarchyInRect(whole, true);
    UIGraphicsPopContext();
    return m_pFrame;
}

bool CWindowFrames::draw(SFrame& frame) {
    const CGRect bounds = m_Window.bounds();
    const bool whole = m_bDrawWhole || UIView::layoutGeneration() != m_nDrawnGeneration;
    const CGRect region = whole ? CGRectZero : dueRegion();
    skipDue();
    const CGSize size = bounds.size;
    // Only over a picture of the window as it is may a part be drawn.
    const bool partial = !CGRectIsEmpty(region) && m_pFrame && m_FrameSize.width == size.width &&
                         m_FrameSize.height == size.height && m_dFrameScale == m_dScale;
    // The region on whole pixels, so that its edges take nothing of the frame before.
    const CGRect pixels = CGRectIntegral(CGRectMake(region.origin.x * m_dScale, region.origin.y * m_dScale,
                                                    region.size.width * m_dScale, region.size.height * m_dScale));
    const CGRect area = CGRectMake(pixels.origin.x / m_dScale, pixels.origin.y / m_dScale, pixels.size.width / m_dScale,
                                   pixels.size.height / m_dScale);
    frame = SFrame{};
    frame.image = compose(partial ? area : CGRectZero);
    if (!frame.image) return false;
    frame.partial = partial;
    if (partial) {
        frame.x = static_cast<int>(pixels.origin.x);
        frame.y = static_cast<int>(pixels.origin.y);
        frame.width = static_cast<int>(pixels.size.width);
        frame.height = static_cast<int>(pixels.size.height);
        frame.area = area;
    } else {
        frame.width = frame.image->width();
        frame.height = frame.image->height();
        frame.area = CGRectMake(0, 0, size.width, size.height);
    }
    return true;
}

void CWindowFrames::skipDue() {
    m_bDrawWhole = false;
    m_nDrawnGeneration = UIView::layoutGeneration();
}

void CWindowFrames::mouseDown(CGPoint point, double time) {
    // A lift lost to another window must not keep the mouse's touch down for good.
    if (m_Window.isTouchDown(kMouseTouchId)) m_Window.touchCancel(kMouseTouchId);
    m_Window.touchDown(kMouseTouchId, point, time);
}

void CWindowFrames::mouseMove(CGPoint point, double time) {
    if (m_Window.isTouchDown(kMouseTouchId)) m_Window.touchMove(kMouseTouchId, point, time);
}

void CWindowFrames::mouseUp(CGPoint point, double time) { m_Window.touchUp(kMouseTouchId, point, time); }

void CWindowFrames::wheel(CGPoint point, double notches, double time) { m_Window.scrollWheel(point, notches, time); }

UIView* CWindowFrames::responder() const {
    // One responder for the process: a second window of it (another plug-in's editor) types into
    // its own texts only.
    UIView* responder = UIView::currentFirstResponder();
    return responder != nullptr && responder->isDescendantOfView(&m_Window) ? responder : nullptr;
}

bool CWindowFrames::isEditingText() const {
    UIView* edited = responder();
    if (dynamic_cast<UITextField*>(edited) != nullptr) return true;
    auto* textView = dynamic_cast<UITextView*>(edited);
    return textView != nullptr && textView->isEditable();
}

void CWindowFrames::typeText(const std::string& text) {
    UIView* responder = this->responder();
    if (auto* field = dynamic_cast<UITextField*>(responder))
        field->insertText(text);
    else if (auto* textView = dynamic_cast<UITextView*>(responder))
        textView->insertText(text);
}

void CWindowFrames::pressKey(EKey key, bool repeated) {
    if (key != EKey::Backspace) {
        if (CAlertPanel* alert = CAlertPanel::Shown(m_Window)) {
            // The alert's own text field included: Return there answers as its default button.
            if (!repeated) key == EKey::Return ? alert->answerDefault() : alert->answerCancel();
            return;
        }
    }
    // Escape has nothing to do in a text.
    if (key == EKey::Escape) return;
    UIView* responder = this->responder();
    if (auto* field = dynamic_cast<UITextField*>(responder)) {
        if (key == EKey::Backspace)
            field->deleteBackward();
        else
            field->returnKey();
    } else if (auto* textView = dynamic_cast<UITextView*>(responder)) {
        if (key == EKey::Return) textView->insertText("\n");
    }
}
