#include "platform/uikit/UIViewController.h"

#include "platform/foundation/DispatchQueue.h"

const UIViewPtr& UIViewController::view() {
    if (!m_pView) {
        loadView();
        if (!m_pView) m_pView = std::make_shared<UIView>();
        viewDidLoad();
    }
    return m_pView;
}

void UIViewController::loadView() { m_pView = std::make_shared<UIView>(); }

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
        m_pPresented->m_pPresenting = nullptr;
        m_pPresented.reset();
    }
    if (completion) DispatchQueue::main().async(std::move(completion));
}
