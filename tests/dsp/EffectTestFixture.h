// A channel over a test engine with the DSP tables built for 44.1 kHz, for the effect tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/filters_effects/CEffect.h"
#include "engine/CMidiChannel.h"
#include "engine/CMidiSynthEngine.h"
#include "tests/dsp/EffectTestSupport.h"
#include "tests/engine/EngineTestFixture.h"

namespace effecttest {

class EffectTest : public enginetest::EngineTest {
protected:
    static void SetUpTestSuite() { BuildTablesForHostRate(); }

    void SetUp() override {
        EngineTest::SetUp();
        LoadWith("");
        m_pChannel = std::make_unique<CMidiChannel>(&Engine(), kHostRate, ePluginFormatAudioUnit);
    }

    void TearDown() override {
        m_pChannel.reset();
        EngineTest::TearDown();
    }

    // Oversampling factor 1 to 4 at the host rate; returns the running rate.
    int SetFactor(int factor) {
        m_pChannel->SetPlaybackRate(kHostRate, factor);
        return kHostRate * m_pChannel->GetOverSampleFactor();
    }

    CMidiChannel* Channel() { return m_pChannel.get(); }

    std::unique_ptr<CMidiChannel> m_pChannel;
};

}  // namespace effecttest
