// The extension's editor host: the Audio Unit the editor's factory made.
#include "editor/CAudioUnitEditorHost.h"

#include "audiounit/MirovelAUv3AudioUnit.h"

// Forwards the editor's calls to the Audio Unit the host was made with; without a unit, pointer
// results are null, the log text is empty and the calls that return nothing have no effect.
CComplexMidiSynthPreset* CAudioUnitEditorHost::getPreset() const { return m_pUnit ? m_pUnit->getPreset() : nullptr; }

CEngineInterface* CAudioUnitEditorHost::getEngine() const { return m_pUnit ? m_pUnit->getEngine() : nullptr; }

CChannelInterface* CAudioUnitEditorHost::getSynth() const { return m_pUnit ? m_pUnit->getSynth() : nullptr; }

// The services come back by value, so a missing unit shows as a value-initialised struct and
// callers test its members.
SLibraryServices CAudioUnitEditorHost::getServices() const {
    return m_pUnit ? m_pUnit->getServices() : SLibraryServices{};
}

void CAudioUnitEditorHost::setParameter(int index, float value) {
    if (m_pUnit) m_pUnit->setParameter(index, value);
}

std::string CAudioUnitEditorHost::getMidiLog() { return m_pUnit ? m_pUnit->getMidiLog() : std::string(); }

void CAudioUnitEditorHost::logMidiMessage(uint32_t status, uint32_t data1, uint32_t data2, uint32_t timeStamp) {
    if (m_pUnit) m_pUnit->logMidiMessage(status, data1, data2, timeStamp);
}
