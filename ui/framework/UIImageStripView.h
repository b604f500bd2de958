// A view that shows one frame of an image strip of the registry over its bounds.
#pragma once

#include "platform/uikit/UIImageView.h"
#include "ui/framework/UIImageStripLook.h"
#include "ui/framework/UIInspectable.h"

class UIImageStripView : public UIImageView, public UIInspectable {
public:
    UIImageStripView(CGRect frame, std::shared_ptr<UIImageStripLook> strip, int frameIndex);

    int frameIndex() const { return m_nFrame; }
    void setFrameIndex(int index);
    void drawRect(CGRect rect) override;
    std::optional<int> inspectedImageFrame() const override;

private:
    std::shared_ptr<UIImageStripLook> m_pStrip;
    int m_nFrame;
    int m_nDrawnFrame = -1;
};
