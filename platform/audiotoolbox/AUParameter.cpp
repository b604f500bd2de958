// One host parameter: address, range, unit and flags; its value goes through the tree's implementor
// blocks.
#include "platform/audiotoolbox/AUParameter.h"

#include <cstdio>

#include "platform/audiotoolbox/AUParameterTree.h"

// Reads and writes a parameter through its tree's blocks, or through its own stored value when
// there is no tree or block. A provider takes precedence, so value() returns the number just set
// only if the provider reports it.
AUValue AUParameter::value() const {
    if (m_pTree != nullptr && m_pTree->implementorValueProvider())
        return m_pTree->implementorValueProvider()(const_cast<AUParameter*>(this));
    return m_fValue;
}

void AUParameter::setValue(AUValue value) { setValue(value, 0); }

void AUParameter::setValue(AUValue value, AUParameterObserverToken originator) {
    // The value is not clamped to the range. It is stored before the blocks run, so without a
    // provider they already read the new one.
    m_fValue = value;
    if (m_pTree == nullptr) return;
    if (m_pTree->implementorValueObserver()) m_pTree->implementorValueObserver()(this, value);
    m_pTree->notifyObservers(m_nAddress, value, originator);
}

std::string AUParameter::stringFromValue(const AUValue* value) const {
    if (m_pTree != nullptr && m_pTree->implementorStringFromValueCallback())
        return m_pTree->implementorStringFromValueCallback()(const_cast<AUParameter*>(this), value);
    // For example, 0.5 prints as 0.5 and 1234567 as 1.23457e+06.
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value != nullptr ? *value : this->value()));
    return text;
}
