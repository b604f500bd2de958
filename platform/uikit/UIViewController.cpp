// The owner of a view, which lays it out and presents other controllers (alerts, pickers, popovers)
// over it.
#include "platform/uikit/UIViewController.h"

#include "platform/foundation/DispatchQueue.h"

UIViewController::~UIViewController() {
    // The view may outlive its controller: it must not call back into it.
    if (m_pView) m_pView->setLayoutHook(nullptr);
    // An alert still open over a controller that goes can be answered without it.
    if (m_pPresented) m_pPresented->m_pPresenting = nullptr;
}

const UIViewPtr& UIViewController::view() {
    if (!m_pView) {
        loadView();
        if (!m_pView) m_pView = std::make_shared<UIView>();
        installLayoutHook();
        viewDidLoad();
    }
    return m_pView;
}

void UIViewController::setView(UIViewPtr view) {
    if (m_pView && m_pView != view) m_pView->setLayoutHook(nullptr);
    m_pView = std::move(view);
    installLayoutHook();
}

void UIViewController::installLayoutHook() {
    if (m_pView) m_pView->setLayoutHook([this]() { viewDidLayoutSubviews(); });
}

void UIViewController::loadView() { m_pView = std::make_shared<UIView>(); }

UIPopoverPresentationController* UIViewController::popoverPresentationController() {
    return m_PresentationStyle == UIModalPresentationPopover ? &m_Popover : nullptr;
}

void UIViewController::presentViewController(const std::shared_ptr<UIViewController>& controller, bool,
                                             std::function<void()> completion) {
    if (!controller || m_pPresented) return;  // one presented controller at a time, as on the device
    m_pPresented = controller;
    controller->m_pPresenting = this;
    controller->wasPresented();
    if (completion) DispatchQueue::main().async(std::move(completion));
}

void UIViewController::dismissViewControllerAnimated(bool, std::function<void()> completion) {
    // Asked of the presented controller, the presenting one dismisses it.
    if (!m_pPresented && m_pPresenting != nullptr) {
        m_pPresenting->dismissViewControllerAnimated(false, std::move(completion));
        return;
    }
    if (m_pPresented) {
        std::shared_ptr<UIViewController> presented = std::move(m_pPresented);
        presented->m_pPresenting = nullptr;
        presented->wasDismissed();
    }
    if (completion) DispatchQueue::main().async(std::move(completion));
}
