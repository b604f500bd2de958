// A host's value of a stepped parameter (an insert slot, oscillator 1's waveform, Effects Off) or a continuous one (filter 1's cutoff) set around a program change of the MIDI banks: in the change's own call or in a call while its live load waits, it is in force once the load lands, live and offline; set in the call before the change's, the change's sound replaces it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/CChannelInterface.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CLock.h"
#include "foundation/CMasterChunk.h"
#include "foundation/CMessageQueue.h"
#include "foundation/CModulateableParameter.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/SParameterDefinition.h"
#include "tests/audiounit/StandInHost.h"

namespace hostvaluestest {
namespace {

using hosttest::Midi;
using hosttest::Parameter;
using hosttest::StandInHost;

constexpr uint32_t kCall = 256;
// Longer than a value's glide (ten times the mouse filter's 10 ms steps): the load lands after a
// continuous value has arrived.
constexpr int kCallsWhileLoading = 30;

int InternalIndex(const char* id) { return CParameterMetadata::GetInstance()->GetMasterChunk()->GetParameterIndex(id); }

// The parameter's value, and where it glides (a continuous value) its cell and the cell a value
// set at once of expected would give (the same otherwise), under the preset lock.
struct SValue {
    float value = 0.0f;
    int32_t cell = 0;
    int32_t expectedCell = 0;
};
SValue Read(StandInHost& host, int index, float expected = 0.0f) {
    CChannelInterface& synth = *host.Unit().getSynth();
    const CLockScope<CChannelInterface> lock(&synth);
    const CLivePresetInterface& preset = *LivePresetInterface(host.Unit().getPreset());
    SValue read{preset.GetParameterFloatValue(index), 0, 0};
    if (const CModulateableParameter* parameter = preset.GetModulateableParameter(index)) {
        read.cell = parameter->m_nValue;
        read.expectedCell = synth.GetAutomatedValueEnd(index, expected);
    }
    return read;
}

// The lead's own value of each parameter, from a load of it.
float LeadValue(int index) {
    StandInHost host;
    EXPECT_EQ(host.Unit().getSynth()->LoadPreset(hosttest::FactoryPresetPath("Synth Lead/Soft Sine Lead").c_str(), -1),
              0);
    return Read(host, index).value;
}

enum class EWhen { kCallBefore, kChangesCall, kWhileLoading };

// Church Organ, then the change to program 1 (Soft Sine Lead) with the host's value at `when`; live, the change's
// job waits in a queue the test serves in the worker's place until the calls while it loads are
// done. The parameter's value and cell once the calls after the load have gone.
SValue Play(bool live, int index, float value, EWhen when, float expected) {
    StandInHost host;
    CChannelInterface& synth = *host.Unit().getSynth();
    host.Unit().setRenderingOffline(!live);
    CMessageQueue loads;
    loads.SetServed(true);
    if (live) synth.SetWorkerQueue(&loads);
    EXPECT_EQ(synth.LoadPreset(hosttest::FactoryPresetPath("Keys/Church Organ").c_str(), -1), 0);
    const int address = CParameterMetadata::GetInstance()->GetHostParameterIndex(index);
    const auto set = [&] { return Parameter(host.sampleTime, static_cast<AUParameterAddress>(address), value); };
    EXPECT_EQ(host.Call(kCall), noErr);
    if (when == EWhen::kCallBefore) {
        EXPECT_EQ(host.Call(kCall, {set()}), noErr);
    }
    std::vector<hosttest::HostEvent> change = {Midi(host.sampleTime, 0xB0, 0, 0), Midi(host.sampleTime, 0xC0, 1, 0)};
    if (when == EWhen::kChangesCall) change.push_back(set());
    EXPECT_EQ(host.Call(kCall, change), noErr);
    for (int call = 0; call < kCallsWhileLoading; ++call) {
        const bool now = call == 2 && when == EWhen::kWhileLoading;
        EXPECT_EQ(host.Call(kCall, now ? std::vector{set()} : std::vector<hosttest::HostEvent>{}), noErr);
    }
    // The worker's job, on the blocks' thread: its load applies at once.
    while (SMessageQueueSlot* slot = loads.ReadNextMessage()) {
        if (slot->type == eUIMessageProgramChange)
            synth.LoadPostedProgramChange(slot->payload.programChange.bank, slot->payload.programChange.program,
                                          slot->payload.programChange.change);
        loads.FinishMessage();
    }
    for (int call = 0; call < kCallsWhileLoading; ++call) {
        EXPECT_EQ(host.Call(kCall), noErr);
    }
    EXPECT_EQ(LivePresetInterface(host.Unit().getPreset())->GetName(), std::string("Soft Sine Lead"));
    const SValue heard = Read(host, index, expected);
    synth.SetWorkerQueue(nullptr);
    return heard;
}

TEST(HostValuesBesideAChangeTest, AValueSetInTheChangesCallOrWhileItLoadsIsInForceOnceItLands) {
    hosttest::AssignOrganAndLead();
    const char* ids[] = {"i1", "o1w1", "fxbp", "f1cf"};
    const struct {
        const char* name;
        bool live;
        EWhen when;
    } cases[] = {
        {"live, in the change's own call", true, EWhen::kChangesCall},
        {"live, in a call while the load waits", true, EWhen::kWhileLoading},
        {"live, in the call before the change's", true, EWhen::kCallBefore},
        {"offline, in the change's own call", false, EWhen::kChangesCall},
        {"offline, in the call before the change's", false, EWhen::kCallBefore},
    };
    for (const char* id : ids) {
        const int index = InternalIndex(id);
        ASSERT_GE(index, 0) << id;
        const SParameterDefinition* definition =
            CParameterMetadata::GetInstance()->GetMasterChunk()->GetParameter(index);
        ASSERT_NE(definition, nullptr);
        const float lead = LeadValue(index);
        // A value the lead does not have: the next step of the list, or the other end of the range.
        const float value = definition->isDiscrete
                                ? std::fmod(lead + 1.0f, static_cast<float>(definition->numberOfValues))
                                : (lead < 0.5f ? 0.9f : 0.1f);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(id) + ", " + c.name);
            const float expected = c.when == EWhen::kCallBefore ? lead : value;
            const SValue heard = Play(c.live, index, value, c.when, expected);
            EXPECT_NEAR(heard.value, expected, 1e-6f);
            // The sound's own cell, not only the value the host reads back.
            EXPECT_EQ(heard.cell, heard.expectedCell);
        }
    }
}

}  // namespace
}  // namespace hostvaluestest
