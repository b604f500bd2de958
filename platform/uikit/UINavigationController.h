// A controller that shows another under a bar with a done item; a test or the app's window taps
// the item, which sends its action.
#pragma once

#include <functional>
#include <memory>

#include "platform/uikit/UIViewController.h"

class UINavigationController : public UIViewController {
public:
    // initWithRootViewController:
    explicit UINavigationController(std::shared_ptr<UIViewController> root) : m_pRoot(std::move(root)) {}

    const std::shared_ptr<UIViewController>& topViewController() const { return m_pRoot; }
    // The system's done item on the right of the bar, and what it sends.
    void setDoneItemAction(std::function<void()> action) { m_Done = std::move(action); }
    bool hasDoneItem() const { return static_cast<bool>(m_Done); }
    // A tap on the done item; false when the bar has none.
    bool tapDoneItem() {
        if (!m_Done) return false;
        const std::function<void()> action = m_Done;
        action();
        return true;
    }

    // preferredContentSize, in points.
    void setPreferredContentSize(CGSize size) { m_PreferredSize = size; }
    CGSize preferredContentSize() const { return m_PreferredSize; }

private:
    std::shared_ptr<UIViewController> m_pRoot;
    std::function<void()> m_Done;
    CGSize m_PreferredSize{};
};
