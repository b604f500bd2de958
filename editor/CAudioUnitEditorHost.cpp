#include "editor/CAudioUnitEditorHost.h"

#include "audiounit/MirovelAUv3AudioUnit.h"

CComplexMidiSynthPreset* CAudioUnitEditorHost::getPreset() const { return m_pUnit ? m_pUnit->getPreset() : nullptr; }

CMidiSynthEngine* CAudioUnitEditorHost::getEngine() const { return m_pUnit ? m_pUnit->getEngine() : nullptr; }

CMidiChannel* CAudioUnitEditorHost::getSynth() const { return m_pUnit ? m_pUnit->getSynth() : nullptr; }

void CAudioUnitEditorHost::setParameter(int index, float value) {
    if (m_pUnit) m_pUnit->setParameter(index, value);
}

std::string CAudioUnitEditorHost::getMidiLog() { return m_pUnit ? m_pUnit->getMidiLog() : std::string(); }
