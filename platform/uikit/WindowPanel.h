// Keeps one panel over the app's window on what is to be shown now (the newest alert, the
// presented popover): the same panel stays and comes to the front, a new one replaces it when
// that changed, none stands while nothing is to be shown.
#pragma once

#include <memory>

#include "platform/uikit/UIWindow.h"

template <typename TPanel, typename TShown, typename TMake>
void FollowOverWindow(UIWindow& window, std::shared_ptr<TPanel>& shown, const std::shared_ptr<TShown>& current,
                      const std::shared_ptr<TShown>& (TPanel::*showing)() const, TMake make) {
    if (shown && ((*shown).*showing)() == current) {
        if (shown->superview() != nullptr) shown->superview()->bringSubviewToFront(shown.get());
        return;
    }
    if (shown) shown->removeFromSuperview();
    shown.reset();
    if (!current) return;
    shown = make();
    window.addSubview(shown);
}
