// The Audio Unit stand-ins: formats, PCM buffers, buses and their refusals, the parameter tree's look-ups, blocks and observers, and the base unit's render checks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audiotoolbox/AUAudioUnit.h"
#include "platform/audiotoolbox/AVAudioPCMBuffer.h"

namespace {

// A factory answers a request it refuses with null, so the tests check the pointer itself. NAN has
// a case of its own because an ordered comparison with it is false: a check that only asked
// whether the rate is at or below zero would let it through.
TEST(AudioToolboxStandInTest, FormatsAndBuffers) {
    EXPECT_FALSE(AVAudioFormat::initStandardFormatWithSampleRate(0.0, 2));
    EXPECT_FALSE(AVAudioFormat::initStandardFormatWithSampleRate(NAN, 2));
    EXPECT_FALSE(AVAudioFormat::initStandardFormatWithSampleRate(48000.0, 0));
    const auto format = AVAudioFormat::initStandardFormatWithSampleRate(48000.0, 2);
    ASSERT_TRUE(format);
    EXPECT_FALSE(format->isInterleaved());
    EXPECT_FALSE(AVAudioPCMBuffer::initWithPCMFormat(format, 0));
    const auto buffer = AVAudioPCMBuffer::initWithPCMFormat(format, 256);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->audioBufferList()->mNumberBuffers, 2u);
    // The buffer list and the channel pointers are two views of the same samples, so a value
    // written through one is read through the other without a copy.
    EXPECT_EQ(buffer->audioBufferList()->mBuffers[1].mData, buffer->floatChannelData()[1]);
    // A length past the capacity is cut to it, not refused: 1000 asked of a buffer of 256 leaves
    // 256. The byte size in the list follows the length, and as the format is not interleaved a
    // channel's buffer holds 256 frames of 4 bytes, which is 1024.
    buffer->setFrameLength(1000);
    EXPECT_EQ(buffer->frameLength(), 256u);
    EXPECT_EQ(buffer->mutableAudioBufferList()->mBuffers[0].mDataByteSize, 1024u);
    buffer->floatChannelData()[1][255] = 1.0f;  // the whole capacity is there
}

// A small concrete unit for the base class to work on: the overrides hand over its buses and its
// render block, and the block adds up the frames that reach it. A call the base class refuses
// leaves that sum alone, which is how the tests tell a refusal from a render.
class TestUnit : public AUAudioUnit {
public:
    // The buses come before the arrays that take them. Both start at 44100 Hz with two channels,
    // so they agree on a rate until a test changes one of them.
    TestUnit() {
        auto format = AVAudioFormat::initStandardFormatWithSampleRate(44100.0, 2);
        output = AUAudioUnitBus::initWithFormat(format, nullptr);
        output->setMaximumChannelCount(2);
        input = AUAudioUnitBus::initWithFormat(format, nullptr);
        outputs = AUAudioUnitBusArray::initWithAudioUnit(this, AUAudioUnitBusTypeOutput, {output});
        inputs = AUAudioUnitBusArray::initWithAudioUnit(this, AUAudioUnitBusTypeInput, {input});
    }
    std::shared_ptr<AUAudioUnitBusArray> outputBusses() const override { return outputs; }
    std::shared_ptr<AUAudioUnitBusArray> inputBusses() const override { return inputs; }
    // The block holds the bare this pointer, so it may be called only while the unit lives.
    AUInternalRenderBlock internalRenderBlock() override {
        return [this](AudioUnitRenderActionFlags*, const AudioTimeStamp*, AUAudioFrameCount frames, NSInteger,
                      AudioBufferList*, const AURenderEvent*, const AURenderPullInputBlock*) -> AUAudioUnitStatus {
            rendered += frames;
            return noErr;
        };
    }
    std::shared_ptr<AUAudioUnitBus> output, input;
    std::shared_ptr<AUAudioUnitBusArray> outputs, inputs;
    uint32_t rendered = 0;
};

TEST(AudioToolboxStandInTest, TheBaseUnitChecksItsBusesAndRenderCalls) {
    TestUnit unit;
    NSError error;
    // An empty description is refused and the reason put in error; the valid one further down
    // passes no error at all, so both ways of calling are covered.
    EXPECT_FALSE(unit.initWithComponentDescription(AudioComponentDescription{}, &error));
    EXPECT_NE(error.code, 0);
    AudioComponentDescription description;
    description.componentType = kAudioUnitType_MusicDevice;
    EXPECT_TRUE(unit.initWithComponentDescription(description, nullptr));
    EXPECT_EQ(unit.output->ownerAudioUnit(), &unit);
    // Three channels are one more than the maximum of two that the constructor set on the output.
    EXPECT_FALSE(unit.output->setFormat(AVAudioFormat::initStandardFormatWithSampleRate(44100.0, 3), &error));
    EXPECT_FALSE(unit.output->setFormat(nullptr, &error));
    // Inputs and outputs must share a rate.
    ASSERT_TRUE(unit.input->setFormat(AVAudioFormat::initStandardFormatWithSampleRate(48000.0, 2), nullptr));
    EXPECT_FALSE(unit.allocateRenderResourcesAndReturnError(&error));
    EXPECT_EQ(error.code, kAudioUnitErr_FormatNotSupported);
    ASSERT_TRUE(unit.input->setFormat(AVAudioFormat::initStandardFormatWithSampleRate(44100.0, 2), nullptr));

    // The block is fetched once, before anything is allocated, and used to the end of the test.
    // What a call answers must therefore depend on the unit's state at that call and not at the
    // time the block was made.
    const AURenderBlock render = unit.renderBlock();
    AudioTimeStamp ts;
    auto list = AllocateAudioBufferList(2);
    EXPECT_EQ(render(nullptr, &ts, 64, 0, list.get(), nullptr, nullptr), kAudioUnitErr_Uninitialized);
    unit.setMaximumFramesToRender(256);
    ASSERT_TRUE(unit.allocateRenderResourcesAndReturnError(nullptr));
    // Formats and the maximum stay while allocated.
    EXPECT_FALSE(unit.output->setFormat(AVAudioFormat::initStandardFormatWithSampleRate(96000.0, 2), nullptr));
    unit.setMaximumFramesToRender(1024);
    EXPECT_EQ(unit.maximumFramesToRender(), 256u);
    // One frame past the maximum of 256. The sum checked below is exactly 256, so neither the 64
    // frames asked before the allocation nor these 257 came as far as the unit's own block.
    EXPECT_EQ(render(nullptr, &ts, 257, 0, list.get(), nullptr, nullptr), kAudioUnitErr_TooManyFramesToProcess);
    EXPECT_EQ(render(nullptr, &ts, 256, 0, list.get(), nullptr, nullptr), noErr);
    EXPECT_EQ(unit.rendered, 256u);
    unit.deallocateRenderResources();
    EXPECT_TRUE(unit.output->setFormat(AVAudioFormat::initStandardFormatWithSampleRate(96000.0, 2), nullptr));
    EXPECT_EQ(unit.supportedViewConfigurations({{}, {}, {}}), (std::vector<size_t>{0, 1, 2}));
}

TEST(AudioToolboxStandInTest, TheTreeFindsNodesAndCallsItsBlocks) {
    // The addresses, 3 and 7, are neither positions in the tree nor values of a range, so a
    // look-up that mixed these up would miss. Address 4, asked below, is only the upper end of b's
    // range and finds nothing.
    auto a = AUParameterTree::createParameterWithIdentifier("a", "A", 3, 0, 1, kAudioUnitParameterUnit_Generic, "",
                                                            kAudioUnitParameterFlag_IsWritable, {}, {});
    auto b = AUParameterTree::createParameterWithIdentifier("b", "B", 7, 0, 4, kAudioUnitParameterUnit_Indexed, "",
                                                            kAudioUnitParameterFlag_IsWritable, {}, {});
    auto group = AUParameterTree::createGroupWithIdentifier("g", "Group", {b});
    auto tree = AUParameterTree::createTreeWithChildren({a, group});
    EXPECT_EQ(tree->parameterWithAddress(7), b);
    EXPECT_FALSE(tree->parameterWithAddress(4));
    EXPECT_EQ(b->keyPath(), "g.b");
    EXPECT_EQ(tree->valueForKeyPath("g.b"), b);
    EXPECT_EQ(tree->valueForKeyPath("g"), group);
    EXPECT_EQ(tree->allParameters().size(), 2u);

    // Without blocks a parameter keeps its own value.
    b->setValue(2.0f);
    EXPECT_EQ(b->value(), 2.0f);
    // Indexed by parameter address, hence eight places for a highest address of 7. The provider
    // adds 100 to what is stored, so a value read back shows where it came from: 0.5 set on a is
    // stored as 0.5 and read as 100.5.
    float stored[8] = {};
    std::vector<std::pair<AUParameterAddress, AUValue>> heard;
    tree->setImplementorValueObserver([&](AUParameter* p, AUValue v) { stored[p->address()] = v; });
    tree->setImplementorValueProvider([&](AUParameter* p) { return stored[p->address()] + 100.0f; });
    tree->setImplementorStringFromValueCallback([](AUParameter* p, const AUValue*) { return p->identifier() + "!"; });
    const auto token = tree->tokenByAddingParameterObserver(
        [&](AUParameterAddress address, AUValue v) { heard.emplace_back(address, v); });
    const auto other =
        tree->tokenByAddingParameterObserver([&](AUParameterAddress, AUValue) { heard.emplace_back(99, 0); });
    a->setValue(0.5f, other);  // the originator does not hear its own change
    EXPECT_EQ(stored[3], 0.5f);
    EXPECT_EQ(a->value(), 100.5f);
    EXPECT_EQ(a->stringFromValue(nullptr), "a!");
    // One entry, with address 3: had the originator been called as well, its 99 would stand here
    // too.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, 3u);
    tree->removeParameterObserver(token);
    tree->removeParameterObserver(other);
    b->setValue(1.0f);
    EXPECT_EQ(heard.size(), 1u);
}

TEST(AudioToolboxStandInTest, RenderEventsLinkInOrder) {
    AURenderEvent events[3] = {MakeMIDIRenderEvent(5, 0x90, 60, 1), MakeParameterRenderEvent(6, 9, 0.5f, true, 32),
                               MakeMIDIRenderEvent(7, 0xF0, 1, 2, AURenderEventMIDISysEx)};
    // Linking writes the next pointers into the array's own events and returns the first, so the
    // array must outlive the walk over the list. With a count of 0 there is no first event and the
    // result is null.
    const AURenderEvent* head = LinkRenderEvents(events, 3);
    std::vector<int> types;
    for (const AURenderEvent* e = head; e != nullptr; e = e->head.next) types.push_back(e->head.eventType);
    EXPECT_EQ(types, (std::vector<int>{AURenderEventMIDI, AURenderEventParameterRamp, AURenderEventMIDISysEx}));
    EXPECT_EQ(events[1].parameter.rampDurationSampleFrames, 32u);
    EXPECT_EQ(events[1].head.eventSampleTime, 6);
    EXPECT_EQ(LinkRenderEvents(events, 0), nullptr);
}

}  // namespace
