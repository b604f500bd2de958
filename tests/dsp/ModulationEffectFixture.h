// The effect fixture with the waveform manager installed, for the effects that run effect LFOs or read LFO shapes.
#pragma once

#include <memory>

#include "dsp/core/CSynthTables.h"
#include "dsp/filters_effects/IEffectLFO.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "engine/CEngineInterface.h"
#include "foundation/CFileHelpers.h"
#include "tests/dsp/EffectTestFixture.h"

namespace effecttest {

class ModulationEffectTest : public EffectTest {
protected:
    void SetUp() override {
        EffectTest::SetUp();
        CFileHelpers::CreateFolder(Path(eSettingCacheFolder).c_str());
        m_pManager = std::make_unique<CWaveTableManager>(WaveformHost());
        Interface()->SetWaveTables(m_pManager.get());
        // A channel plays the manager its engine holds when it is made.
        m_pChannel = NewChannel(&Engine(), kHostRate, ePluginFormatAudioUnit);
    }

    void TearDown() override {
        m_pChannel.reset();
        Interface()->SetWaveTables(nullptr);
        m_pManager.reset();
        EffectTest::TearDown();
    }

    // An effect's LFO as the layer's effect chain makes it.
    template <typename Lfo>
    std::unique_ptr<IEffectLFO> ChainLFO() {
        return std::make_unique<Lfo>(static_cast<long>(kHostRate), m_pChannel->GetEngine(),
                                     m_pChannel->GetMidiChannel());
    }

    std::unique_ptr<CWaveTableManager> m_pManager;
};

}  // namespace effecttest
