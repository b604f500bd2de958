// A view's readiness to take drops, asking its delegate whether and how to take a session.
#pragma once

#include <memory>

class UIView;
class UIDropSession;

enum UIDropOperation {
    UIDropOperationCancel = 0,
    UIDropOperationForbidden = 1,
    UIDropOperationCopy = 2,
    UIDropOperationMove = 3,
};

// initWithDropOperation:
struct UIDropProposal {
    UIDropOperation operation = UIDropOperationCancel;
};

class UIDropInteractionDelegate {
public:
    virtual ~UIDropInteractionDelegate() = default;
    virtual bool canHandleSession(const std::shared_ptr<UIDropSession>& session) = 0;
    // sessionDidUpdate: the proposal of what a drop would do (a copy by default).
    virtual UIDropProposal sessionDidUpdate(const std::shared_ptr<UIDropSession>&) {
        return UIDropProposal{UIDropOperationCopy};
    }
    virtual void performDrop(const std::shared_ptr<UIDropSession>& session) = 0;
};

class UIDropInteraction {
public:
    // initWithDelegate: the delegate is not kept alive by the interaction.
    explicit UIDropInteraction(UIDropInteractionDelegate* delegate) : m_pDelegate(delegate) {}
    UIDropInteractionDelegate* delegate() const { return m_pDelegate; }
    UIView* view() const { return m_pView; }
    void setView(UIView* view) { m_pView = view; }
    // Asks the delegate; performs the drop when it takes it with copy or move.
    bool offerDrop(const std::shared_ptr<UIDropSession>& session);

private:
    UIDropInteractionDelegate* m_pDelegate;
    UIView* m_pView = nullptr;
};
