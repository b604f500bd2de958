// The owner of a view, which lays it out and presents other controllers (alerts, pickers,
// popovers) over it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/UIView.h"

enum UIModalPresentationStyle { UIModalPresentationFullScreen = 0, UIModalPresentationPopover = 7 };

// Where a controller presented as a popover points.
struct UIPopoverPresentationController {
    UIView* sourceView = nullptr;
    CGRect sourceRect = CGRect{};
    unsigned permittedArrowDirections = 0;
};

class UIViewController : public std::enable_shared_from_this<UIViewController> {
public:
    UIViewController() = default;
    virtual ~UIViewController();
    UIViewController(const UIViewController&) = delete;
    UIViewController& operator=(const UIViewController&) = delete;

    // loadView makes a plain view the first time the view is asked for, then viewDidLoad runs.
    const UIViewPtr& view();
    // The controller's view lays out through viewDidLayoutSubviews: after its bounds change
    // size or a subview is added, one pass runs from the main queue.
    void setView(UIViewPtr view);
    bool isViewLoaded() const { return m_pView != nullptr; }
    // The view if it was made, without making it.
    UIView* viewIfLoaded() const { return m_pView.get(); }
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewDidLayoutSubviews() {}

    // presentViewController:animated:completion: a controller presented over this one; an
    // alert is recorded as open until it is answered (UIAlertController).
    void presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                               std::function<void()> completion);
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion);
    const std::shared_ptr<UIViewController>& presentedViewController() const { return m_pPresented; }
    UIViewController* presentingViewController() const { return m_pPresenting; }

    UIModalPresentationStyle modalPresentationStyle() const { return m_PresentationStyle; }
    void setModalPresentationStyle(UIModalPresentationStyle style) { m_PresentationStyle = style; }
    // Null unless the style is the popover.
    UIPopoverPresentationController* popoverPresentationController();

    // title: what a navigation bar shows over the controller's view.
    const std::string& title() const { return m_Title; }
    void setTitle(std::string title) { m_Title = std::move(title); }

    // Hooks of a presented controller.
    virtual void wasPresented() {}
    virtual void wasDismissed() {}

private:
    void installLayoutHook();

    UIViewPtr m_pView;
    std::shared_ptr<UIViewController> m_pPresented;
    UIViewController* m_pPresenting = nullptr;
    UIModalPresentationStyle m_PresentationStyle = UIModalPresentationFullScreen;
    UIPopoverPresentationController m_Popover;
    std::string m_Title;
};
