// The plug-ins' identities and port layout, shared by the adapter and the generator of their
// descriptions.
#include "lv2/LV2Ports.h"

#include <cctype>

#include "platform/audiotoolbox/AUParameterTree.h"

namespace lv2ports {

namespace {

// Appends to one shared list through the recursion, so a group's parameters land where the group
// stood among its siblings: A, group(B, C), D gives A, B, C, D, the group itself taking no slot.
void Collect(const AUParameterGroup& group, std::vector<std::shared_ptr<AUParameter>>& into) {
    for (const std::shared_ptr<AUParameterNode>& node : group.children()) {
        if (node->isGroup())
            Collect(static_cast<const AUParameterGroup&>(*node), into);
        else
            into.push_back(std::static_pointer_cast<AUParameter>(node));
    }
}

}  // namespace

// A parameter's index here plus FirstParameterPort is its port number, so reordering the tree
// moves ports: index 2 is port 8 on the instrument, 10 on the effect.
std::vector<std::shared_ptr<AUParameter>> ParametersInPortOrder(const AUParameterTree& tree) {
    std::vector<std::shared_ptr<AUParameter>> parameters;
    Collect(tree, parameters);
    return parameters;
}

std::string PortSymbol(const std::string& identifier) {
    // An empty identifier counts as starting with a digit, so its symbol is "_" and not empty;
    // "2nd-osc" becomes "_2nd_osc".
    const bool digitFirst = identifier.empty() || std::isdigit(static_cast<unsigned char>(identifier[0])) != 0;
    std::string symbol(digitFirst ? 1 : 0, '_');
    // The cast matters because isalnum is undefined for negative char values other than EOF.
    for (const char c : identifier) symbol.push_back(std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_');
    return symbol;
}

// Exact comparison: a rate of 44100.5 is refused, not rounded.
bool IsSupportedRate(double rate) { return rate == 44100.0 || rate == 48000.0 || rate == 88200.0 || rate == 96000.0; }

}  // namespace lv2ports
