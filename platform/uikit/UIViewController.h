// The owner of a view, which presents other controllers (alerts) over it.
#pragma once

#include <functional>
#include <memory>

#include "platform/uikit/UIView.h"

class UIViewController : public std::enable_shared_from_this<UIViewController> {
public:
    UIViewController() = default;
    virtual ~UIViewController() = default;
    UIViewController(const UIViewController&) = delete;
    UIViewController& operator=(const UIViewController&) = delete;

    // loadView makes a plain view the first time the view is asked for.
    const UIViewPtr& view();
    void setView(UIViewPtr view) { m_pView = std::move(view); }
    bool isViewLoaded() const { return m_pView != nullptr; }
    virtual void loadView();
    virtual void viewDidLoad() {}

    // presentViewController:animated:completion: a controller presented over this one; an
    // alert is recorded as open until it is answered (UIAlertController).
    void presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                               std::function<void()> completion);
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion);
    const std::shared_ptr<UIViewController>& presentedViewController() const { return m_pPresented; }
    UIViewController* presentingViewController() const { return m_pPresenting; }

    // Hooks of a presented controller.
    virtual void wasPresented() {}

private:
    UIViewPtr m_pView;
    std::shared_ptr<UIViewController> m_pPresented;
    UIViewController* m_pPresenting = nullptr;
};
