// A view that shows one image stretched over its bounds.
#pragma once

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

class UIImageView : public UIView {
public:
    // initWithImage: the view takes the image's size in points.
    explicit UIImageView(UIImagePtr image);
    explicit UIImageView(CGRect frame) : UIView(frame) {
        setUserInteractionEnabled(false);
        setOpaque(false);
    }
    const char* className() const override { return "UIImageView"; }

    const UIImagePtr& image() const { return m_pImage; }
    void setImage(UIImagePtr image);
    void drawRect(CGRect rect) override;

private:
    UIImagePtr m_pImage;
};
