// A host's insert slots on the unit: an effect the host chose before the first block plays from that block however fast the host calls, and one taken out of its slot for a block plays on with its tail.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dsp/core/CSynthTables.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/generated/ParameterNames.h"
#include "support/DecayMeasure.h"
#include "support/RealTimeRenders.h"
#include "tests/audiounit/StandInHost.h"

namespace {

using hosttest::HostEvent;
using hosttest::Midi;
using hosttest::Parameter;
using hosttest::StandInHost;
using testsupport::RealTimeRenders;

constexpr int kReverbMix = ParameterIndex::kReverbFirst + 10;
constexpr int kEnvelopeRelease = ParameterIndex::kEnvelope1First + 7;
constexpr float kReverb = 10.0f;

AUParameterAddress HostAddress(int index) {
    return static_cast<AUParameterAddress>(CParameterMetadata::GetInstance()->GetHostParameterIndex(index));
}

// The reverb all wet at its time control's default, over a sound whose amplifier lets go at once;
// the slots stay empty.
void ShapeForTheReverb(StandInHost& host) {
    CLivePresetInterface* preset = LivePresetInterface(host.Unit().getPreset());
    preset->SetParameterNormalizedFloatValue(kReverbMix, 1.0f, false);
    preset->SetParameterNormalizedFloatValue(kEnvelopeRelease, 0.0f, false);
}

// The host's value of the first slot through its parameter tree, on the host's thread.
void ChooseThroughTheTree(StandInHost& host, float effect) {
    host.Unit().parameterTree()->parameterWithAddress(HostAddress(ParameterIndex::kInsert1))->setValue(effect);
}

// The host chooses the reverb before its first block and plays a 6 ms note in it, calling block
// after block with no pause: through the parameter tree, whose thread makes the reverb's memory
// before the first block asks, on a real-time render; as a render event of the first block, on a
// render the system does not schedule in real time (a batch host's, a test host's), which makes it
// itself. Either way the reverb hears the note from its first frame and dies away in the time its
// control shows, at every rate (where a block of either had waited for the engine's worker to make
// the memory, the note had passed dry before it came).
TEST(HostSlotsTest, AnEffectTheHostChoseBeforeTheFirstBlockPlaysFromItHoweverFastTheHostCalls) {
    for (const bool throughTheTree : {true, false}) {
        for (const double rate : {44100.0, 48000.0, 96000.0}) {
            SCOPED_TRACE(testing::Message() << (throughTheTree ? "the tree, real time" : "an event, no deadline")
                                            << ", " << rate << " Hz");
            StandInHost host(false, rate);
            ShapeForTheReverb(host);
            // The label of the time control's default step (the engine's tables, built by now).
            const double shown = CSynthTables::LFOFrequencyTable[64];
            const auto held = static_cast<int64_t>(rate * 0.006);
            std::vector<HostEvent> first = {Midi(0, 0x90, 60, 127), Midi(held, 0x80, 60, 0)};
            std::unique_ptr<RealTimeRenders> realTime;
            if (throughTheTree) {
                realTime = std::make_unique<RealTimeRenders>();
                ChooseThroughTheTree(host, kReverb);
            } else {
                first.insert(first.begin(), Parameter(0, HostAddress(ParameterIndex::kInsert1), kReverb));
            }
            ASSERT_EQ(host.Render(static_cast<int64_t>(rate), {256}, first), noErr);
            const double t60 = testsupport::SchroederT60(host.left.data(), host.right.data(), host.left.size(), rate);
            EXPECT_NEAR(t60 / shown, 1.0, 0.15) << "measured " << t60 << " s for " << shown << " s";
        }
    }
}

// The reverb's slot emptied for one block and given it back: the reverb kept its lines meanwhile
// and its tail plays on at the level it had, where letting them go at once lost it.
TEST(HostSlotsTest, AnEffectTakenOutOfItsSlotForABlockPlaysOnWithItsTail) {
    const RealTimeRenders realTime;
    double levels[2] = {};
    for (const bool gap : {false, true}) {
        StandInHost host(false, 44100.0);
        ShapeForTheReverb(host);
        ChooseThroughTheTree(host, kReverb);
        ASSERT_EQ(host.Render(44100 / 5, {256}, {Midi(0, 0x90, 60, 127), Midi(2000, 0x80, 60, 0)}), noErr);
        const AUParameterAddress slot = HostAddress(ParameterIndex::kInsert1);
        ASSERT_EQ(host.Call(256, {Parameter(host.sampleTime, slot, gap ? 0.0f : kReverb)}), noErr);
        ASSERT_EQ(host.Call(256, {Parameter(host.sampleTime, slot, kReverb)}), noErr);
        const int64_t from = host.sampleTime;
        ASSERT_EQ(host.Render(44100 * 3 / 10, {256}), noErr);
        levels[gap ? 1 : 0] = hosttest::Decibels(host, from, 44100 * 3 / 10);
    }
    EXPECT_GT(levels[0], -60.0) << "a tail to keep";
    EXPECT_NEAR(levels[1], levels[0], 0.5);
}

}  // namespace
