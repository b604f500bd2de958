// The parameter tree of an Audio Unit: its top-level nodes, the look-up by address and the
// implementor and observer blocks.
#include "platform/audiotoolbox/AUParameterTree.h"

#include <utility>

// Indexes a finished set of nodes once, in the constructor, and then answers look-ups from two
// maps instead of walking the nodes. Construction attaches the children first and then collects
// them into the key-path and address maps, which nothing here changes later. Observers live apart
// in a map ordered by token, under their own lock. A notification copies them out and calls the
// copies after the lock is released.
std::shared_ptr<AUParameter> AUParameterTree::createParameterWithIdentifier(
    const std::string& identifier, const std::string& name, AUParameterAddress address, AUValue min, AUValue max,
    AudioUnitParameterUnit unit, const std::string& unitName, AudioUnitParameterOptions flags,
    std::vector<std::string> valueStrings, std::vector<AUParameterAddress> dependentParameters) {
    auto parameter = std::make_shared<AUParameter>(identifier, name, address, min, max, unit, unitName, flags,
                                                   std::move(valueStrings), std::move(dependentParameters));
    return parameter;
}

std::shared_ptr<AUParameterGroup> AUParameterTree::createGroupWithIdentifier(
    const std::string& identifier, const std::string& name, std::vector<std::shared_ptr<AUParameterNode>> children) {
    return std::make_shared<AUParameterGroup>(identifier, name, std::move(children));
}

std::shared_ptr<AUParameterTree> AUParameterTree::createTreeWithChildren(
    std::vector<std::shared_ptr<AUParameterNode>> children) {
    return std::make_shared<AUParameterTree>(std::move(children));
}

AUParameterTree::AUParameterTree(std::vector<std::shared_ptr<AUParameterNode>> children)
    : AUParameterGroup("", "", std::move(children)) {
    // No shared_ptr owns the tree yet while its constructor runs, so the plain this pointer is
    // what the tree and its children are given.
    m_pTree = this;
    m_KeyPath.clear();
    for (const auto& child : m_Children)
        if (child) child->attach("", this);
    // A second pass after attaching, because collect reads each node's keyPath() and a map entry
    // stays under the key it was filed with.
    for (const auto& child : m_Children) collect(child);
}

// Walks depth first, a group before its children. emplace keeps an existing entry, so with two
// parameters at address 7 the one met first answers parameterWithAddress(7). The other can still
// be found by its own key path.
void AUParameterTree::collect(const std::shared_ptr<AUParameterNode>& node) {
    if (!node) return;
    m_ByKeyPath.emplace(node->keyPath(), node);
    // isGroup() alone decides both static casts, so a node that answers false must really be an
    // AUParameter.
    if (node->isGroup()) {
        for (const auto& child : static_cast<const AUParameterGroup&>(*node).children()) collect(child);
    } else {
        auto parameter = std::static_pointer_cast<AUParameter>(node);
        m_ByAddress.emplace(parameter->address(), parameter);
    }
}

std::shared_ptr<AUParameter> AUParameterTree::parameterWithAddress(AUParameterAddress address) const {
    auto it = m_ByAddress.find(address);
    return it != m_ByAddress.end() ? it->second : nullptr;
}

std::shared_ptr<AUParameterNode> AUParameterTree::valueForKeyPath(const std::string& keyPath) const {
    auto it = m_ByKeyPath.find(keyPath);
    return it != m_ByKeyPath.end() ? it->second : nullptr;
}

AUParameterObserverToken AUParameterTree::tokenByAddingParameterObserver(AUParameterObserver observer) {
    std::lock_guard<std::mutex> guard(m_ObserverLock);
    const AUParameterObserverToken token = m_nNextToken++;
    m_Observers.emplace(token, std::move(observer));
    return token;
}

void AUParameterTree::removeParameterObserver(AUParameterObserverToken token) {
    std::lock_guard<std::mutex> guard(m_ObserverLock);
    // Erasing an unknown or already removed token does nothing.
    m_Observers.erase(token);
}

void AUParameterTree::notifyObservers(AUParameterAddress address, AUValue value,
                                      AUParameterObserverToken originator) const {
    // Calling copies outside the lock lets an observer add or remove observers without a deadlock.
    // In return, an observer removed during a notification may still get that one call.
    std::vector<AUParameterObserver> observers;
    {
        std::lock_guard<std::mutex> guard(m_ObserverLock);
        // Goes in token order and skips empty functions. With tokens 1, 2 and 3 and originator 2,
        // observers 1 and 3 are called.
        for (const auto& entry : m_Observers)
            if (entry.first != originator && entry.second) observers.push_back(entry.second);
    }
    for (const auto& observer : observers) observer(address, value);
}
