// A group node of a parameter tree: an ordered list of parameters and groups.
#include "platform/audiotoolbox/AUParameterGroup.h"

// Walks the nodes below a group recursively, either to flatten them into a list of parameters or
// to hand down key paths and the tree pointer, and skips null children.
std::vector<std::shared_ptr<AUParameter>> AUParameterGroup::allParameters() const {
    std::vector<std::shared_ptr<AUParameter>> result;
    for (const auto& child : m_Children) {
        if (!child) continue;
        // The casts below rely on isGroup() alone, so a node that answers true must be an
        // AUParameterGroup.
        if (child->isGroup()) {
            auto inner = static_cast<const AUParameterGroup&>(*child).allParameters();
            result.insert(result.end(), inner.begin(), inner.end());
        } else {
            result.push_back(std::static_pointer_cast<AUParameter>(child));
        }
    }
    return result;
}

void AUParameterGroup::attach(const std::string& parentKeyPath, AUParameterTree* tree) {
    // This must come first, since it sets the m_KeyPath that the children take as prefix: group b
    // under a becomes a.b, and its child c becomes a.b.c.
    AUParameterNode::attach(parentKeyPath, tree);
    for (const auto& child : m_Children)
        if (child) child->attach(m_KeyPath, tree);
}
