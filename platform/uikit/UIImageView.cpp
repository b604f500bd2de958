// A view that shows one image stretched over its bounds.
#include "platform/uikit/UIImageView.h"

UIImageView::UIImageView(UIImagePtr image)
    : UIView(image ? CGRectMake(0, 0, image->size().width, image->size().height) : CGRect{}),
      m_pImage(std::move(image)) {
    setUserInteractionEnabled(false);
    setOpaque(false);
}

void UIImageView::setImage(UIImagePtr image) {
    m_pImage = std::move(image);
    setNeedsDisplay();
}

void UIImageView::drawRect(CGRect) {
    if (m_pImage) m_pImage->drawInRect(bounds());
}
