// A group node of a parameter tree: an ordered list of parameters and groups.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audiotoolbox/AUParameter.h"
#include "platform/audiotoolbox/AUParameterNode.h"

class AUParameterGroup : public AUParameterNode {
public:
    AUParameterGroup(std::string identifier, std::string name, std::vector<std::shared_ptr<AUParameterNode>> children)
        : AUParameterNode(std::move(identifier), std::move(name)), m_Children(std::move(children)) {}

    bool isGroup() const override { return true; }
    const std::vector<std::shared_ptr<AUParameterNode>>& children() const { return m_Children; }
    // Every parameter below the group, depth first in child order.
    std::vector<std::shared_ptr<AUParameter>> allParameters() const;

protected:
    void attach(const std::string& parentKeyPath, AUParameterTree* tree) override;

    std::vector<std::shared_ptr<AUParameterNode>> m_Children;
};
