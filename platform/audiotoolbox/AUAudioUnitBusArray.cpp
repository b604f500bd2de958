// The input or output buses of an Audio Unit.
#include "platform/audiotoolbox/AUAudioUnitBusArray.h"

// Builds the array and makes the given unit the owner of its buses.
std::shared_ptr<AUAudioUnitBusArray> AUAudioUnitBusArray::initWithAudioUnit(
    AUAudioUnit* owner, AUAudioUnitBusType busType, std::vector<std::shared_ptr<AUAudioUnitBus>> busses) {
    return std::make_shared<AUAudioUnitBusArray>(owner, busType, std::move(busses));
}

AUAudioUnitBusArray::AUAudioUnitBusArray(AUAudioUnit* owner, AUAudioUnitBusType busType,
                                         std::vector<std::shared_ptr<AUAudioUnitBus>> busses)
    : m_pOwner(owner), m_BusType(busType), m_Busses(std::move(busses)) {
    // Null entries keep their position, and allocation then fails on them. A bus has a single
    // owner pointer, so a later array with another unit replaces it.
    for (const auto& bus : m_Busses)
        if (bus) bus->setOwnerAudioUnit(owner);
}
