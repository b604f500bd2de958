// The scrollbar of the scrolling views in a scrollbar style: the track in its back colour and the
// handle in its text colour, stronger while the handle is dragged, which also frames it.
#include "ui/framework/UIScrollbarLook.h"

#include "ui/framework/UIHelpers.h"

void UIScrollbarLook::Draw(CGRect track, CGRect handle, const UIStyle& style, bool moving) {
    const float alpha = moving ? 0.8f : 0.4f;
    UIHelpers::drawScrollbar(track, handle, UIHelpers::GetColor(style.getBackColor(), 1.0f, alpha),
                             UIHelpers::GetColor(style.getTextColor(), 1.0f, alpha),
                             moving ? style.getLineColor() : nullptr, 1, 4);
}
