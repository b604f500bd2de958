// A view's readiness to take drops, asking its delegate whether and how to take a session.
#include "platform/uikit/UIDropInteraction.h"

bool UIDropInteraction::offerDrop(const std::shared_ptr<UIDropSession>& session) {
    if (m_pDelegate == nullptr || !m_pDelegate->canHandleSession(session)) return false;
    const UIDropOperation operation = m_pDelegate->sessionDidUpdate(session).operation;
    if (operation != UIDropOperationCopy && operation != UIDropOperationMove) return false;
    m_pDelegate->performDrop(session);
    return true;
}
