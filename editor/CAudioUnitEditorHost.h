// The extension's editor host: the Audio Unit the editor's factory made.
#pragma once

#include <memory>

#include "editor/CEditorHost.h"

// Answers the CEditorHost interface from one Audio Unit that it shares ownership of, so the unit
// lives at least as long as this host.
class MirovelAUv3AudioUnit;

class CAudioUnitEditorHost : public CEditorHost {
public:
    explicit CAudioUnitEditorHost(std::shared_ptr<MirovelAUv3AudioUnit> unit) : m_pUnit(std::move(unit)) {}

    CComplexMidiSynthPreset* getPreset() const override;
    CEngineInterface* getEngine() const override;
    CChannelInterface* getSynth() const override;
    SLibraryServices getServices() const override;
    void setParameter(int index, float value) override;
    std::string getMidiLog() override;
    void logMidiMessage(uint32_t status, uint32_t data1, uint32_t data2, uint32_t timeStamp) override;

protected:
    // Whoever keeps this copy keeps the unit alive, even once the host is gone; empty without a
    // unit.
    std::shared_ptr<const void> channelOwner() const override { return m_pUnit; }

private:
    std::shared_ptr<MirovelAUv3AudioUnit> m_pUnit;
};
