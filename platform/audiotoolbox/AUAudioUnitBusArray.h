// The input or output buses of an Audio Unit.
#pragma once

#include <memory>
#include <vector>

#include "platform/audiotoolbox/AUAudioUnitBus.h"
#include "platform/audiotoolbox/AudioToolboxTypes.h"

// Holds an ordered list of buses, set at construction, with their unit and bus type. Construction
// also writes the unit into each non-null bus, which is how a bus can tell whether render
// resources are allocated.
class AUAudioUnitBusArray {
public:
    // initWithAudioUnit:busType:busses: the buses become the unit's.
    static std::shared_ptr<AUAudioUnitBusArray> initWithAudioUnit(AUAudioUnit* owner, AUAudioUnitBusType busType,
                                                                  std::vector<std::shared_ptr<AUAudioUnitBus>> busses);

    size_t count() const { return m_Busses.size(); }
    // Null outside 0..count - 1.
    std::shared_ptr<AUAudioUnitBus> objectAtIndexedSubscript(size_t index) const {
        // Null can also come from a valid index whose entry is null, so callers test the result
        // either way.
        return index < m_Busses.size() ? m_Busses[index] : nullptr;
    }
    AUAudioUnitBusType busType() const { return m_BusType; }
    AUAudioUnit* ownerAudioUnit() const { return m_pOwner; }

    AUAudioUnitBusArray(AUAudioUnit* owner, AUAudioUnitBusType busType,
                        std::vector<std::shared_ptr<AUAudioUnitBus>> busses);

private:
    // A plain pointer that keeps nothing alive. The buses hold the same one and setFormat follows
    // it, so the unit must outlive such calls.
    AUAudioUnit* m_pOwner;
    AUAudioUnitBusType m_BusType;
    std::vector<std::shared_ptr<AUAudioUnitBus>> m_Busses;
};
