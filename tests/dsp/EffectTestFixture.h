// A channel over a test engine with the DSP tables built for 44.1 kHz, for the effect tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/core/CRenderContext.h"
#include "dsp/filters_effects/CEffect.h"
#include "engine/CChannelInterface.h"
#include "tests/dsp/EffectTestSupport.h"
#include "tests/engine/EngineTestFixture.h"

namespace effecttest {

class EffectTest : public enginetest::EngineTest {
protected:
    static void SetUpTestSuite() { BuildTablesForHostRate(); }

    void SetUp() override {
        EngineTest::SetUp();
        LoadWith("");
        m_pChannel = NewChannel(&Engine(), kHostRate, ePluginFormatAudioUnit);
    }

    void TearDown() override {
        m_pChannel.reset();
        EngineTest::TearDown();
    }

    // Oversampling factor 1 to 4 at the host rate; returns the running rate.
    int SetFactor(int factor) {
        m_pChannel->SetPlaybackRate(kHostRate, factor);
        return kHostRate * Channel()->GetOverSampleFactor();
    }

    // What the effects read of the channel.
    CRenderContext* Channel() { return m_pChannel->GetRenderContext(); }

    std::unique_ptr<CChannelInterface> m_pChannel;
};

}  // namespace effecttest
