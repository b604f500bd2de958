// The share sheet over a list of files, recorded while it is presented.
#include "platform/uikit/UIActivityViewController.h"

namespace {
std::shared_ptr<UIActivityViewController>& Current() {
    static std::shared_ptr<UIActivityViewController> sheet;
    return sheet;
}
}  // namespace

void UIActivityViewController::wasPresented() {
    Current() = std::static_pointer_cast<UIActivityViewController>(shared_from_this());
}

void UIActivityViewController::wasDismissed() {
    if (Current().get() == this) Current().reset();
}

std::shared_ptr<UIActivityViewController> UIActivityViewController::currentSheet() { return Current(); }
