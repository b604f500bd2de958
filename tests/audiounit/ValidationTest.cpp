// What hosts check when they validate a unit: the same tree after reset, step numbers for discrete parameters, waveform references, and clean output under random notes and random automation of every parameter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "dsp/core/CSynthTables.h"
#include "dsp/oscillators/CPeriodicWaveTable.h"
#include "dsp/oscillators/CWaveTableManager.h"
#include "engine/CChannelInterface.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CMasterChunk.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/SParameterDefinition.h"
#include "tests/audiounit/StandInHost.h"

namespace {

using hosttest::Midi;
using hosttest::Parameter;
using hosttest::StandInHost;

struct NodeSummary {
    std::string keyPath;
    AUParameterAddress address;
    AUValue min, max;
    uint32_t unit, flags;
    bool operator==(const NodeSummary&) const = default;
};

std::vector<NodeSummary> Summary(const AUParameterTree& tree) {
    std::vector<NodeSummary> nodes;
    for (const auto& p : tree.allParameters())
        nodes.push_back({p->keyPath(), p->address(), p->minValue(), p->maxValue(), p->unit(), p->flags()});
    return nodes;
}

TEST(ValidationTest, ResetKeepsTheSameParameterTree) {
    StandInHost host;
    const auto before = Summary(*host.Unit().parameterTree());
    ASSERT_EQ(host.Render(2048, {512}, {Midi(0, 0x90, 60, 100)}), noErr);
    host.Unit().reset();
    EXPECT_EQ(Summary(*host.Unit().parameterTree()), before);
    // After reset the unit renders from a cleared channel.
    ASSERT_EQ(host.Call(512), noErr);
    EXPECT_EQ(host.Unit().getSynth()->GetNumberOfVoices(), 0);
    // Deallocating and allocating again gives the same tree and a working unit.
    host.Unit().deallocateRenderResources();
    ASSERT_TRUE(host.Unit().allocateRenderResourcesAndReturnError(nullptr));
    EXPECT_EQ(Summary(*host.Unit().parameterTree()), before);
    EXPECT_EQ(host.Call(100), noErr);
}

int HostIndex(const char* id) {
    CParameterMetadata* metadata = CParameterMetadata::GetInstance();
    return metadata->GetHostParameterIndex(metadata->GetMasterChunk()->GetParameterIndex(id));
}

int InternalIndex(const char* id) { return CParameterMetadata::GetInstance()->GetMasterChunk()->GetParameterIndex(id); }

// A render event for a discrete parameter carries a step number: the preset gets the list
// position itself, held inside the list.
TEST(ValidationTest, DiscreteEventsSetTheListPosition) {
    StandInHost host;
    const int filterType = HostIndex("f1ft");
    ASSERT_GE(filterType, 0);
    const auto node = host.Unit().parameterTree()->parameterWithAddress(filterType);
    ASSERT_TRUE(node);
    ASSERT_GE(node->maxValue(), 5.0f);
    CComplexMidiSynthPreset* preset = host.Unit().getPreset();
    const struct {
        AUValue sent, stored;
    } cases[] = {{5.0f, 5.0f}, {2.0f, 2.0f}, {0.0f, 0.0f}, {node->maxValue() + 7.0f, node->maxValue()}, {-3.0f, 0.0f}};
    for (const auto& c : cases) {
        ASSERT_EQ(host.Call(512, {Parameter(host.sampleTime, filterType, c.sent)}), noErr);
        EXPECT_EQ(preset->GetParameterFloatValue(InternalIndex("f1ft")), c.stored) << c.sent;
        EXPECT_EQ(*preset->GetParameterAddress(InternalIndex("f1ft")), static_cast<int32_t>(c.stored) * 128) << c.sent;
    }
    // Continuous events ramp the stored value towards theirs; NaN changes nothing.
    const int volume = HostIndex("o1vl");
    const int32_t* cell = preset->GetParameterAddress(InternalIndex("o1vl"));
    ASSERT_EQ(host.Call(512, {Parameter(host.sampleTime, volume, 0.25f)}), noErr);
    ASSERT_EQ(host.Render(44100, {512}), noErr);
    EXPECT_NEAR(*cell, 4064, 2);
    ASSERT_EQ(host.Call(512, {Parameter(host.sampleTime, volume, std::nanf(""))}), noErr);
    ASSERT_EQ(host.Render(4096, {512}), noErr);
    EXPECT_NEAR(*cell, 4064, 2);
    // An address without a parameter changes nothing.
    EXPECT_EQ(host.Call(512, {Parameter(host.sampleTime, 1u << 20, 0.5f)}), noErr);
}

// A waveform chosen by the host holds a reference on its table, so that the worker's unload
// pass never frees what a voice plays; the table given up loses its reference.
TEST(ValidationTest, WaveformStepsMoveTheTableReference) {
    StandInHost host;
    CWaveTableManager* manager = host.Unit().getServices().waveforms;
    ASSERT_NE(manager, nullptr);
    ASSERT_GE(manager->GetNumberOfWavetables(), 5);
    const int waveform = HostIndex("o1w1");
    const int waveType = HostIndex("o1t1");
    ASSERT_GE(waveform, 0);
    ASSERT_TRUE(host.Unit().parameterTree()->parameterWithAddress(waveform));
    // Under the manager's lock: the worker's load of a choice adds and drops a reference of its own.
    auto references = [&](int table) {
        manager->Lock();
        const int count = manager->GetWavetable(table)->GetReferenceCount();
        manager->Unlock();
        return count;
    };
    // Wave type 6 plays a single-cycle waveform.
    ASSERT_EQ(host.Call(512, {Parameter(host.sampleTime, waveType, 6.0f)}), noErr);
    const int before0 = references(0), before3 = references(3), before4 = references(4);
    ASSERT_EQ(host.Call(512, {Parameter(host.sampleTime, waveform, 3.0f)}), noErr);
    EXPECT_EQ(host.Unit().getPreset()->GetParameterFloatValue(InternalIndex("o1w1")), 3.0f);
    EXPECT_EQ(references(3), before3 + 1);
    EXPECT_EQ(references(0), before0 > 0 ? before0 - 1 : 0);
    // The same step again changes nothing.
    ASSERT_EQ(host.Call(512, {Parameter(host.sampleTime, waveform, 3.0f)}), noErr);
    EXPECT_EQ(references(3), before3 + 1);
    // Through the tree (the host's own thread) the table is loaded and referenced too.
    host.Unit().parameterTree()->parameterWithAddress(waveform)->setValue(4.0f);
    EXPECT_EQ(references(4), before4 + 1);
    EXPECT_EQ(references(3), before3);
    EXPECT_TRUE(manager->GetWavetable(4)->IsLoaded());
    // An unload pass keeps the chosen table.
    manager->UnloadReleasedWavetables();
    EXPECT_TRUE(manager->GetWavetable(4)->IsLoaded());
    // While the worker frees an unreferenced table, a render event choosing it still takes it: the
    // choice reads nothing of the data, so its reference outlasts the unload pass's claim and
    // keeps the table from the passes after it, and the table is asked of the worker again (an
    // event dropped then was a host's choice lost on the worker's timing). Other units of this
    // process may hold table 3; their references are set aside meanwhile.
    CPeriodicWaveTable* three = manager->GetWavetable(3);
    int others = 0;
    // Readers' references are not the others' to give back: only theirs are set aside.
    for (int count = references(3); count > 0; count = references(3)) {
        three->RemoveReference();
        if (references(3) == count) break;
        ++others;
    }
    auto claim = [&] {
        bool claimed = false;
        for (int i = 0; i < 1000 && !claimed; ++i) claimed = three->BeginUnload();  // the worker may hold it an instant
        return claimed;
    };
    ASSERT_TRUE(claim());
    ASSERT_EQ(host.Call(512, {Parameter(host.sampleTime, waveform, 3.0f)}), noErr);
    EXPECT_EQ(host.Unit().getPreset()->GetParameterFloatValue(InternalIndex("o1w1")), 3.0f);
    EXPECT_EQ(references(4), before4);
    three->EndUnload();
    EXPECT_EQ(references(3), 1);
    // Chosen and given up again while one claim lasts, the table is left with no reference.
    ASSERT_EQ(host.Call(512, {Parameter(host.sampleTime, waveform, 4.0f)}), noErr);
    ASSERT_TRUE(claim());
    ASSERT_EQ(host.Call(512, {Parameter(host.sampleTime, waveform, 3.0f), Parameter(host.sampleTime, waveform, 4.0f)}),
              noErr);
    three->EndUnload();
    EXPECT_EQ(host.Unit().getPreset()->GetParameterFloatValue(InternalIndex("o1w1")), 4.0f);
    EXPECT_EQ(references(3), 0);
    EXPECT_EQ(references(4), before4 + 1);
    for (int i = 0; i < others; ++i) three->AddReference();
}

// Random notes and random automation of every parameter of the tree, waveform ones included,
// in random host lengths: never a NaN, an infinity or a denormal.
TEST(ValidationTest, RandomNotesAndAutomationStayFinite) {
    std::mt19937 random(20201);
    StandInHost host;
    const auto parameters = host.Unit().parameterTree()->allParameters();
    ASSERT_FALSE(parameters.empty());
    std::uniform_int_distribution<int> lengths(1, 1024);
    for (int call = 0; call < 240; ++call) {
        const uint32_t frames = static_cast<uint32_t>(call % 40 == 0 ? 4096 : lengths(random));
        std::vector<hosttest::HostEvent> events;
        for (int k = 0; k < 12; ++k) {
            const auto& p = parameters[random() % parameters.size()];
            float value = std::uniform_real_distribution<float>(p->minValue(), p->maxValue())(random);
            if (p->unit() == kAudioUnitParameterUnit_Indexed) value = std::floor(value + 0.5f);
            events.push_back(Parameter(host.sampleTime + random() % frames, p->address(), value));
        }
        if (random() % 3 == 0)
            events.push_back(Midi(host.sampleTime + random() % frames, random() % 2 ? 0x90 : 0x80,
                                  static_cast<uint8_t>(24 + random() % 84), static_cast<uint8_t>(random() % 128)));
        std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
        ASSERT_EQ(host.Call(frames, events), noErr) << call;
    }
    EXPECT_TRUE(hosttest::AllFiniteAndNormal(host.left));
    EXPECT_TRUE(hosttest::AllFiniteAndNormal(host.right));
}

}  // namespace
