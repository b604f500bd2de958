// A view that shows one frame of an image strip of the registry over its bounds.
#include "ui/framework/UIImageStripView.h"

#include <algorithm>

UIImageStripView::UIImageStripView(CGRect frame, std::shared_ptr<UIImageStripLook> strip, int frameIndex)
    : UIImageView(frame), m_pStrip(std::move(strip)), m_nFrame(0) {
    setFrameIndex(frameIndex);
}

void UIImageStripView::setFrameIndex(int index) {
    m_nFrame = m_pStrip ? std::clamp(index, 0, std::max(0, m_pStrip->frames - 1)) : 0;
    setImage(m_pStrip ? m_pStrip->frameImage(m_nFrame) : nullptr);
}

void UIImageStripView::drawRect(CGRect rect) {
    UIImageView::drawRect(rect);
    if (image()) m_nDrawnFrame = m_nFrame;
}

std::optional<int> UIImageStripView::inspectedImageFrame() const {
    if (m_nDrawnFrame < 0) return std::nullopt;
    return m_nDrawnFrame;
}
