// The parameter tree of an Audio Unit: its top-level nodes, the look-up by address and the implementor and observer blocks.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audiotoolbox/AUParameter.h"
#include "platform/audiotoolbox/AUParameterGroup.h"

using AUImplementorValueObserver = std::function<void(AUParameter* parameter, AUValue value)>;
using AUImplementorValueProvider = std::function<AUValue(AUParameter* parameter)>;
using AUImplementorStringFromValueCallback = std::function<std::string(AUParameter* parameter, const AUValue* value)>;
using AUParameterObserver = std::function<void(AUParameterAddress address, AUValue value)>;

// A group that acts as the root of its nodes and adds three things: look-up maps, the
// implementor's blocks and the list of observers. The maps are filled during construction and only
// read afterwards, so look-ups take no lock. The observers can change at any time and are guarded
// by a mutex. The implementor blocks are merely stored here for others to fetch and call.
class AUParameterTree : public AUParameterGroup {
public:
    // createParameterWithIdentifier:name:address:min:max:unit:unitName:flags:valueStrings:dependentParameters:
    static std::shared_ptr<AUParameter> createParameterWithIdentifier(
        const std::string& identifier, const std::string& name, AUParameterAddress address, AUValue min, AUValue max,
        AudioUnitParameterUnit unit, const std::string& unitName, AudioUnitParameterOptions flags,
        std::vector<std::string> valueStrings, std::vector<AUParameterAddress> dependentParameters);
    // createGroupWithIdentifier:name:children:
    static std::shared_ptr<AUParameterGroup> createGroupWithIdentifier(
        const std::string& identifier, const std::string& name, std::vector<std::shared_ptr<AUParameterNode>> children);
    // createTreeWithChildren:
    static std::shared_ptr<AUParameterTree> createTreeWithChildren(
        std::vector<std::shared_ptr<AUParameterNode>> children);

    // Null children are tolerated and left out of the maps. The children are handed this tree's
    // address, so the tree must stay where it was built; the mutex member already rules out
    // copying and moving.
    explicit AUParameterTree(std::vector<std::shared_ptr<AUParameterNode>> children);

    // The first parameter of the tree with that address; null when none.
    std::shared_ptr<AUParameter> parameterWithAddress(AUParameterAddress address) const;
    // Null when no node has that key path.
    std::shared_ptr<AUParameterNode> valueForKeyPath(const std::string& keyPath) const;

    // Replaces the earlier block; an empty function clears it. The observer lock does not cover
    // the three implementor blocks, so set them before other threads start to read them.
    void setImplementorValueObserver(AUImplementorValueObserver block) { m_ValueObserver = std::move(block); }
    void setImplementorValueProvider(AUImplementorValueProvider block) { m_ValueProvider = std::move(block); }
    void setImplementorStringFromValueCallback(AUImplementorStringFromValueCallback block) {
        m_StringFromValue = std::move(block);
    }
    // Gives a reference to the stored block, which is empty until one is set. Test it before the
    // call, since calling an empty std::function throws.
    const AUImplementorValueObserver& implementorValueObserver() const { return m_ValueObserver; }
    const AUImplementorValueProvider& implementorValueProvider() const { return m_ValueProvider; }
    const AUImplementorStringFromValueCallback& implementorStringFromValueCallback() const { return m_StringFromValue; }

    // tokenByAddingParameterObserver: the observer hears every setValue of the tree's
    // parameters (the host's view of automation and edits).
    AUParameterObserverToken tokenByAddingParameterObserver(AUParameterObserver observer);
    // Does not wait for a notification already under way, so whatever the observer captured must
    // outlive a call that may still be running.
    void removeParameterObserver(AUParameterObserverToken token);
    // Tells every observer but the originator.
    void notifyObservers(AUParameterAddress address, AUValue value, AUParameterObserverToken originator) const;

private:
    void collect(const std::shared_ptr<AUParameterNode>& node);

    AUImplementorValueObserver m_ValueObserver;
    AUImplementorValueProvider m_ValueProvider;
    AUImplementorStringFromValueCallback m_StringFromValue;
    // Holds parameters only, while m_ByKeyPath holds groups as well. Both maps share ownership, so
    // the nodes live at least as long as the tree.
    std::map<AUParameterAddress, std::shared_ptr<AUParameter>> m_ByAddress;
    std::map<std::string, std::shared_ptr<AUParameterNode>> m_ByKeyPath;
    // Mutable because notifyObservers is const and still has to lock.
    mutable std::mutex m_ObserverLock;
    std::map<AUParameterObserverToken, AUParameterObserver> m_Observers;
    // Counts up from 1 and is not turned back on removal, so an old token does not come to name a
    // newer observer.
    AUParameterObserverToken m_nNextToken = 1;
};
