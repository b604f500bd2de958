// One host parameter: address, range, unit and flags; its value goes through the tree's implementor blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audiotoolbox/AUParameterNode.h"
#include "platform/audiotoolbox/AudioToolboxTypes.h"

// A token of a parameter observer (0 is none).
using AUParameterObserverToken = uint64_t;

class AUParameter : public AUParameterNode {
public:
    AUParameter(std::string identifier, std::string name, AUParameterAddress address, AUValue minValue,
                AUValue maxValue, AudioUnitParameterUnit unit, std::string unitName, AudioUnitParameterOptions flags,
                std::vector<std::string> valueStrings, std::vector<AUParameterAddress> dependentParameters)
        : AUParameterNode(std::move(identifier), std::move(name)),
          m_nAddress(address),
          m_fMinValue(minValue),
          m_fMaxValue(maxValue),
          m_Unit(unit),
          m_UnitName(std::move(unitName)),
          m_nFlags(flags),
          m_ValueStrings(std::move(valueStrings)),
          m_DependentParameters(std::move(dependentParameters)) {}

    bool isGroup() const override { return false; }

    AUParameterAddress address() const { return m_nAddress; }
    AUValue minValue() const { return m_fMinValue; }
    AUValue maxValue() const { return m_fMaxValue; }
    AudioUnitParameterUnit unit() const { return m_Unit; }
    const std::string& unitName() const { return m_UnitName; }
    AudioUnitParameterOptions flags() const { return m_nFlags; }
    const std::vector<std::string>& valueStrings() const { return m_ValueStrings; }
    const std::vector<AUParameterAddress>& dependentParameters() const { return m_DependentParameters; }

    // The tree's value provider when it has one, else the last value set.
    AUValue value() const;
    // Stores the value, hands it to the tree's value observer and tells the tree's parameter
    // observers (all but the originator).
    void setValue(AUValue value);
    void setValue(AUValue value, AUParameterObserverToken originator);
    // The tree's string callback for the given value (null: the current value); without one,
    // the value printed with up to six significant digits.
    std::string stringFromValue(const AUValue* value) const;

private:
    AUParameterAddress m_nAddress;
    AUValue m_fMinValue;
    AUValue m_fMaxValue;
    AudioUnitParameterUnit m_Unit;
    std::string m_UnitName;
    AudioUnitParameterOptions m_nFlags;
    std::vector<std::string> m_ValueStrings;
    std::vector<AUParameterAddress> m_DependentParameters;
    AUValue m_fValue = 0.0f;
};
