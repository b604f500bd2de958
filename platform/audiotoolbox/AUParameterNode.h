// A node of a parameter tree: a parameter or a group, with its identifier, display name and key path.
#pragma once

#include <memory>
#include <string>

class AUParameterTree;

class AUParameterNode {
public:
    virtual ~AUParameterNode() = default;
    AUParameterNode(const AUParameterNode&) = delete;
    AUParameterNode& operator=(const AUParameterNode&) = delete;

    const std::string& identifier() const { return m_Identifier; }
    const std::string& displayName() const { return m_DisplayName; }
    // The identifiers from the top of the tree down to this node, joined by '.'.
    const std::string& keyPath() const { return m_KeyPath; }
    virtual bool isGroup() const = 0;

    // The tree that holds the node; null before the tree is made.
    AUParameterTree* tree() const { return m_pTree; }

protected:
    AUParameterNode(std::string identifier, std::string displayName)
        : m_Identifier(std::move(identifier)), m_DisplayName(std::move(displayName)), m_KeyPath(m_Identifier) {}

    friend class AUParameterGroup;
    friend class AUParameterTree;
    // Called when the node is placed under a parent (empty prefix at the top) and in a tree.
    virtual void attach(const std::string& parentKeyPath, AUParameterTree* tree) {
        m_KeyPath = parentKeyPath.empty() ? m_Identifier : parentKeyPath + "." + m_Identifier;
        m_pTree = tree;
    }

    std::string m_Identifier;
    std::string m_DisplayName;
    std::string m_KeyPath;
    AUParameterTree* m_pTree = nullptr;
};
