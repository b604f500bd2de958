// The unit object: names, buses, limits and the parameter tree as the definitions give them, the tree's value blocks and the editor's parameter route.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "editor/EditorController.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineInterface.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CMasterChunk.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/SParameterDefinition.h"
#include "foundation/SParameterGroup.h"
#include "foundation/generated/ParameterNames.h"
#include "tests/audiounit/StandInHost.h"

namespace {

using hosttest::StandInHost;

// One row of the parameterised test. The flag picks the kind of host to build, and the two strings
// are what a unit of that kind must report.
struct KindCase {
    bool effect;
    const char* name;
    const char* component;
};

// Has no members: it only gives TEST_P its parameter type. Each case builds its own host, so
// nothing carries over from one kind to the other.
class UnitKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(UnitKindTest, NamesBusesAndLimits) {
    const KindCase c = GetParam();
    StandInHost host(c.effect);
    MirovelAUv3AudioUnit& unit = host.Unit();
    EXPECT_EQ(unit.isEffect(), c.effect);
    EXPECT_EQ(unit.audioUnitName(), c.name);
    EXPECT_EQ(unit.componentName(), c.component);
    EXPECT_EQ(unit.manufacturerName(), "Dravo Audio");
    EXPECT_EQ(unit.maximumFramesToRender(), 4096u);
    EXPECT_FALSE(unit.canProcessInPlace());
    // ASSERT rather than EXPECT, because the following lines dereference the bus array.
    ASSERT_TRUE(unit.outputBusses());
    EXPECT_EQ(unit.outputBusses()->count(), 1u);
    EXPECT_EQ(unit.outputBusses()->busType(), AUAudioUnitBusTypeOutput);
    EXPECT_EQ(unit.outputBus()->format()->channelCount(), 2u);
    EXPECT_EQ(unit.outputBus()->maximumChannelCount(), 2u);
    if (c.effect) {
        ASSERT_TRUE(unit.inputBusses());
        EXPECT_EQ(unit.inputBusses()->count(), 1u);
        EXPECT_EQ(unit.inputBusses()->busType(), AUAudioUnitBusTypeInput);
        EXPECT_EQ(unit.inputBusses()->objectAtIndexedSubscript(0)->format()->channelCount(), 2u);
    } else {
        // An instrument returns a null array here, not an array with a count of zero, so callers
        // must test the pointer before asking for buses.
        EXPECT_FALSE(unit.inputBusses());
    }
    // The input bus exists in both kinds; only the effect publishes it.
    EXPECT_TRUE(unit.inputBus());
    // The controller and the unit must refer to the same synth and preset, so an edit made through
    // one is seen by the other.
    EXPECT_EQ(host.Controller().getSynth(), unit.getSynth());
    EXPECT_EQ(host.Controller().getPreset(), unit.getPreset());
    EXPECT_EQ(host.Controller().getEngine(), CEngineInterface::Instance());
    EXPECT_EQ(unit.viewController(), &host.Controller().skinFitter());
}

// The rows become cases /0 and /1: the instrument first, then the effect.
INSTANTIATE_TEST_SUITE_P(Kinds, UnitKindTest,
                         ::testing::Values(KindCase{false, "Mirovel", "Dravo Audio:Mirovel"},
                                           KindCase{true, "Mirovel FX", "Dravo Audio:Mirovel FX"}));

// A unit's channel goes with the unit, even with a program change it asked the worker for; the
// other units' channels stay, in their order, and play on.
TEST(AudioUnitObjectTest, ARemovedUnitTakesItsChannelWithIt) {
    hosttest::PrepareProcess();
    CEngineInterface* engine = CEngineInterface::Instance();
    ASSERT_NE(engine, nullptr);
    // The engine is one per process and may already hold channels, so every count and index below
    // is relative to this number.
    const int before = engine->GetNumberOfChannels();
    auto first = std::make_unique<StandInHost>();
    auto second = std::make_unique<StandInHost>();
    auto third = std::make_unique<StandInHost>();
    ASSERT_EQ(engine->GetNumberOfChannels(), before + 3);
    // Both pointers are taken before the removal. With no earlier channels the three units sit at
    // 0, 1 and 2; after the second goes, the third must be found at 1 with the same address.
    CMidiChannel* firsts = first->Unit().getSynth()->GetMidiChannel();
    CMidiChannel* thirds = third->Unit().getSynth()->GetMidiChannel();
    // Status 0xC0 is a MIDI program change. The unit is destroyed straight after this call, with
    // no wait for the worker, so the request may still be pending when the channel goes.
    ASSERT_EQ(second->Call(64, {hosttest::Midi(0, 0xC0, 1, 0)}), noErr);
    second.reset();
    ASSERT_EQ(engine->GetNumberOfChannels(), before + 2);
    EXPECT_EQ(engine->GetChannel(before), firsts);
    EXPECT_EQ(engine->GetChannel(before + 1), thirds);
    // A note-on (0x90) for note 69 goes to the first unit. The level measured in its left output
    // shows that the channel still sounds after its neighbour was removed.
    ASSERT_EQ(first->Render(22050, {512}, {hosttest::Midi(0, 0x90, 69, 100)}), noErr);
    EXPECT_GT(hosttest::Rms(first->left, 4410, 22050), 0.01);
    first.reset();
    third.reset();
    EXPECT_EQ(engine->GetNumberOfChannels(), before);
}

TEST(AudioUnitObjectTest, AFailingPlatformInitialiserGivesNoUnit) {
    hosttest::PrepareProcess();
    // Taken before the attempt, so the last check can show that a failed creation leaves no
    // channel behind in the engine.
    const int channels = CEngineInterface::Instance()->GetNumberOfChannels();
    const std::unique_ptr<IEditorController> controller = MakeEditorController();
    NSError error;
    AudioComponentDescription none;  // no component type
    // Failure is reported twice, by a null unit and by a nonzero code in the error. The controller
    // must also stay without a unit and a synth.
    EXPECT_FALSE(controller->createAudioUnitWithComponentDescription(none, &error));
    EXPECT_NE(error.code, 0);
    EXPECT_FALSE(controller->audioUnit());
    EXPECT_EQ(controller->getSynth(), nullptr);
    EXPECT_EQ(CEngineInterface::Instance()->GetNumberOfChannels(), channels);
}

// Parameters have two numberings: the host number, which is also the tree address, and the
// internal index used by the preset and the master chunk. This takes a host number and translates
// it before the lookup.
const SParameterDefinition* Definition(int host) {
    CParameterMetadata* metadata = CParameterMetadata::GetInstance();
    return metadata->GetMasterChunk()->GetParameter(metadata->GetInternalParameterIndex(host));
}

// Every host number as the definitions publish it, and the grouping of consecutive numbers.
TEST(AudioUnitObjectTest, TheTreeFollowsTheDefinitionsInHostOrder) {
    StandInHost host;
    const auto tree = host.Unit().parameterTree();
    ASSERT_TRUE(tree);
    CParameterMetadata* metadata = CParameterMetadata::GetInstance();
    const int count = metadata->GetNumberOfHostParameters();
    // A lower bound on the table size, so the loop below cannot pass by visiting few or no
    // parameters.
    ASSERT_GT(count, 600);
    int discrete = 0, continuous = 0, absent = 0;
    for (int h = 0; h < count; ++h) {
        const SParameterDefinition* d = Definition(h);
        ASSERT_NE(d, nullptr);
        const auto p = tree->parameterWithAddress(static_cast<AUParameterAddress>(h));
        // Discrete is tested first, so a discrete definition is expected in the tree even if it is
        // also marked as waveform or short. Those two marks keep only continuous parameters out.
        if (d->isDiscrete) {
            ASSERT_TRUE(p) << d->id;
            EXPECT_EQ(p->unit(), kAudioUnitParameterUnit_Indexed) << d->id;
            EXPECT_EQ(p->minValue(), 0.0f);
            // The value is a step index counted from zero: five values give a range of 0 to 4.
            // With one value or none the maximum is 0, never negative.
            EXPECT_EQ(p->maxValue(), static_cast<float>(d->numberOfValues > 1 ? d->numberOfValues - 1 : 0)) << d->id;
            EXPECT_EQ(p->flags(), kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable);
            ++discrete;
        } else if (!d->isWaveform && !d->isShort) {
            ASSERT_TRUE(p) << d->id;
            EXPECT_EQ(p->unit(), kAudioUnitParameterUnit_Generic);
            EXPECT_EQ(p->minValue(), 0.0f);
            EXPECT_EQ(p->maxValue(), 1.0f);
            // Only continuous parameters may ramp; the stepped ones above carry just the read and
            // write flags.
            EXPECT_EQ(p->flags(), kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable |
                                      kAudioUnitParameterFlag_CanRamp);
            ++continuous;
        } else {
            EXPECT_FALSE(p) << d->id;
            ++absent;
            // There is no node to inspect, and the name checks below would dereference a null
            // pointer.
            continue;
        }
        EXPECT_EQ(p->identifier(), d->id);
        EXPECT_EQ(p->displayName(), d->name);
        EXPECT_TRUE(p->unitName().empty());
        EXPECT_TRUE(p->valueStrings().empty());
        // A parameter sits in a group node named after its group, or at the top level.
        const std::string expected = d->pGroup != nullptr ? std::string(d->pGroup->id) + "." + d->id : d->id;
        // For example, a parameter "cut" in a group "flt" has the path "flt.cut", and without a
        // group just "cut".
        EXPECT_EQ(p->keyPath(), expected);
    }
    EXPECT_GT(discrete, 0);
    EXPECT_GT(continuous, 0);

    // Group nodes: one per run of consecutive host numbers of one group, in host order.
    std::vector<std::string> runs;
    // A run starts where the group changes to a non-null one. The sequence A, A, none, A, B gives
    // A, A, B, because the ungrouped parameter resets this pointer. Parameters missing from the
    // tree count here too, so their groups are still expected as nodes.
    const SParameterGroup* previous = nullptr;
    for (int h = 0; h < count; ++h) {
        const SParameterGroup* g = Definition(h)->pGroup;
        if (g != previous && g != nullptr) runs.push_back(g->id);
        previous = g;
    }
    // Only the top level of the tree is read, so a group nested inside another would be missing
    // from this list and fail the comparison.
    std::vector<std::string> groups;
    for (const auto& node : tree->children())
        if (node->isGroup()) groups.push_back(node->identifier());
    EXPECT_EQ(groups, runs);
    ASSERT_FALSE(groups.empty());
    // The last group of the host order is in the tree like every other.
    EXPECT_TRUE(tree->valueForKeyPath(runs.back()));
    const auto& last = static_cast<const AUParameterGroup&>(*tree->valueForKeyPath(runs.back()));
    EXPECT_FALSE(last.children().empty());
}

TEST(AudioUnitObjectTest, TheTreeReadsAndWritesThePresetWithoutConversion) {
    StandInHost host;
    MirovelAUv3AudioUnit& unit = host.Unit();
    CLivePresetInterface* preset = LivePresetInterface(unit.getPreset());
    const auto tree = unit.parameterTree();
    CParameterMetadata* metadata = CParameterMetadata::GetInstance();
    int checkedDiscrete = 0, checkedContinuous = 0;
    for (const auto& p : tree->allParameters()) {
        // The tree is addressed by host number but the preset by internal index, so the preset
        // checks below need this translation.
        const int internal = metadata->GetInternalParameterIndex(static_cast<int>(p->address()));
        const SParameterDefinition* d = Definition(static_cast<int>(p->address()));
        if (d->isWaveform) continue;
        // A maximum of at least 2 means step 2 exists. It also lies outside 0 to 1, so a value
        // normalised on the way to the preset would not match.
        if (d->isDiscrete && p->maxValue() >= 2.0f && checkedDiscrete < 3) {
            p->setValue(2.0f);
            EXPECT_EQ(preset->GetParameterFloatValue(internal), 2.0f) << d->id;  // the step, as given
            EXPECT_EQ(p->value(), 2.0f);
            ++checkedDiscrete;
        } else if (!d->isDiscrete && checkedContinuous < 3) {
            p->setValue(0.25f);
            EXPECT_FLOAT_EQ(preset->GetParameterFloatValue(internal), 0.25f) << d->id;
            // Writes past the tree, with a value different from the 0.25 just set through it. A
            // node that kept its own copy would still answer 0.25.
            preset->SetParameterFloatValue(internal, 0.75f, false);
            EXPECT_FLOAT_EQ(p->value(), 0.75f);  // the provider reads the preset
            ++checkedContinuous;
        }
    }
    // The loop stops testing after three of each sort. Requiring exactly three shows that it
    // really found them.
    EXPECT_EQ(checkedDiscrete, 3);
    EXPECT_EQ(checkedContinuous, 3);
    // The text always describes the preset's current value.
    const auto volume = tree->parameterWithAddress(0);
    ASSERT_TRUE(volume);
    // The buffer starts zeroed and the limit passed is one less than its size, so the last byte
    // remains a terminator.
    char expected[32] = {};
    preset->GetParameterText(metadata->GetInternalParameterIndex(0), expected, 31, false);
    // This value is never stored in the preset. Passing it shows that the argument does not
    // influence the text.
    const AUValue other = 0.123f;
    EXPECT_EQ(volume->stringFromValue(&other), expected);
    EXPECT_FALSE(std::string(expected).empty());
}

TEST(AudioUnitObjectTest, EditorChangesReachTheHostOnlyForHostParameters) {
    StandInHost host;
    MirovelAUv3AudioUnit& unit = host.Unit();
    CParameterMetadata* metadata = CParameterMetadata::GetInstance();
    // The observer captures this list by reference, and the list is destroyed before the host.
    // That is why the observer is removed at the end of the test.
    std::vector<std::pair<AUParameterAddress, AUValue>> heard;
    const auto token = unit.parameterTree()->tokenByAddingParameterObserver(
        [&](AUParameterAddress address, AUValue value) { heard.emplace_back(address, value); });
    // A host-visible continuous parameter.
    int visible = -1;
    for (int h = 0; h < metadata->GetNumberOfHostParameters() && visible < 0; ++h)
        if (unit.parameterTree()->parameterWithAddress(h) && !Definition(h)->isDiscrete) visible = h;
    ASSERT_GE(visible, 0);
    const int internal = metadata->GetInternalParameterIndex(visible);
    // The editor's route takes an internal index, while the observer receives the host address.
    // One call must both store the value and notify once.
    unit.setParameter(internal, 0.5f);
    EXPECT_FLOAT_EQ(LivePresetInterface(unit.getPreset())->GetParameterFloatValue(internal), 0.5f);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, static_cast<AUParameterAddress>(visible));
    EXPECT_FLOAT_EQ(heard[0].second, 0.5f);
    // An internal parameter the host does not see.
    int hidden = -1;
    // A negative host index marks a parameter the host does not see. The definition is checked for
    // null before its flags are read, and discrete and waveform ones are passed over so that 0.25
    // is a plain continuous value.
    for (int i = 0; i < LivePresetInterface(unit.getPreset())->GetNumberOfParameters() && hidden < 0; ++i)
        if (metadata->GetHostParameterIndex(i) < 0 && metadata->GetMasterChunk()->GetParameter(i) != nullptr &&
            !metadata->GetMasterChunk()->GetParameter(i)->isDiscrete &&
            !metadata->GetMasterChunk()->GetParameter(i)->isWaveform)
            hidden = i;
    ASSERT_GE(hidden, 0);
    unit.setParameter(hidden, 0.25f);
    EXPECT_FLOAT_EQ(LivePresetInterface(unit.getPreset())->GetParameterFloatValue(hidden), 0.25f);
    // Still one entry, the one from the visible parameter: the hidden change reached the preset
    // without any notification.
    EXPECT_EQ(heard.size(), 1u);
    unit.parameterTree()->removeParameterObserver(token);
}

// The texts of a unit's times (envelope stages, glides, delays), each at the middle of its range.
std::vector<std::string> TimeTexts(MirovelAUv3AudioUnit& unit) {
    std::vector<std::string> texts;
    for (const auto& p : unit.parameterTree()->allParameters()) {
        const SParameterDefinition* d = Definition(static_cast<int>(p->address()));
        if (d->isDiscrete || d->isWaveform) continue;
        const int type = d->textType;
        if (type != eTextTypeEnvelopeTime && type != eTextTypeEnvelopeTime2 && type != eTextTypeEnvelopeTime3 &&
            type != eTextTypeDelayTime)
            continue;
        // Must come before the text is read, since the text describes the preset's current value
        // and the call below passes none.
        p->setValue(0.5f);
        texts.push_back(std::string(d->id) + " " + p->stringFromValue(nullptr));
    }
    return texts;
}

// What a unit shows of its times is its own: a unit made while another unit's host runs the
// engine at 48 kHz, before its own host has run it, shows them as a unit beside hosts at its own
// rate does (the engine's tables follow the host that ran last).
TEST(AudioUnitObjectTest, AUnitShowsItsTimesAtItsOwnRateWhateverRateAnotherUnitsHostRuns) {
    std::vector<std::string> alone;
    {
        // The reference list is taken in its own scope, so this host is gone before the 48 kHz one
        // is made.
        StandInHost host;
        alone = TimeTexts(host.Unit());
    }
    // Two empty lists would also compare equal, so a minimum number of texts is required.
    ASSERT_GE(alone.size(), 10u);
    // The later tests' units start where the process's engine started.
    struct SRestoreRate {
        // Runs on every exit, including a failed ASSERT. Being declared before the other host and
        // the unit, it is destroyed after them, so this rate is the last one set.
        ~SRestoreRate() { CEngineInterface::Instance()->SetPlaybackRate(44100); }
    } restore;
    StandInHost other(false, 48000.0);
    const std::unique_ptr<IEditorController> controller = MakeEditorController();
    AudioComponentDescription description;
    description.componentType = kAudioUnitType_MusicDevice;
    NSError error;
    const std::shared_ptr<MirovelAUv3AudioUnit> unit =
        controller->createAudioUnitWithComponentDescription(description, &error);
    ASSERT_TRUE(unit) << error.localizedDescription;
    // A text worked out at the wrong rate would differ: 4410 samples last 100 ms at 44.1 kHz but
    // about 91.9 ms at 48 kHz.
    EXPECT_EQ(TimeTexts(*unit), alone);
}

TEST(AudioUnitObjectTest, BinaryRepresentationGroupsFourBits) {
    // Eight groups of four digits, each followed by a space, the last one included: 40 characters
    // in all.
    EXPECT_EQ(MirovelAUv3AudioUnit::binaryRepresentation(0), "0000 0000 0000 0000 0000 0000 0000 0000 ");
    EXPECT_EQ(MirovelAUv3AudioUnit::binaryRepresentation(-1), "1111 1111 1111 1111 1111 1111 1111 1111 ");
    // Shows the order, highest bit first: the leading 8 gives 1000 and the final 5 gives 0101.
    EXPECT_EQ(MirovelAUv3AudioUnit::binaryRepresentation(0x80000005), "1000 0000 0000 0000 0000 0000 0000 0101 ");
}

}  // namespace
