// The render block: the default sound's pitch, the direct and the carry path at every host length and rate, events at their offsets, the conversion rules, transport and musical context; a stop, the host's own or its transport's, ends what sounds at its frame, and the keys after it play.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "audiounit/CHostLoop.h"
#include "dsp/core/CRenderContext.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineInterface.h"
#include "support/TestPaths.h"
#include "tests/audiounit/StandInHost.h"

namespace {

using hosttest::Midi;
using hosttest::StandInHost;

const double kRates[] = {44100.0, 48000.0, 88200.0, 96000.0};

TEST(RenderBlockTest, Note69WithTheDefaultSoundHasItsFundamentalAt440Hz) {
    for (double rate : kRates) {
        StandInHost host(false, rate);
        const int64_t second = static_cast<int64_t>(rate);
        ASSERT_EQ(host.Render(second, {512}, {Midi(0, 0x90, 69, 100)}), noErr);
        const size_t from = static_cast<size_t>(rate * 0.3);
        const double peak = hosttest::PeakFrequency(host.left, from, static_cast<size_t>(second), 400.0, 480.0, rate);
        EXPECT_NEAR(peak, 440.0, 0.5) << rate;
        // The fundamental, not an octave: nothing at half the frequency.
        const double at440 = hosttest::MagnitudeAt(host.left, from, static_cast<size_t>(second), 440.0, rate);
        const double at220 = hosttest::MagnitudeAt(host.left, from, static_cast<size_t>(second), 220.0, rate);
        EXPECT_GT(at440, 20.0 * at220) << rate;
        EXPECT_TRUE(hosttest::AllFiniteAndNormal(host.left));
    }
}

// A host buffer equal to the engine block never carries; the worked example of 100 frames with a
// 64-frame sub-block uses blocks of 128, 128, 64, 128, ... and carries 28, 56, 20, 48 frames.
TEST(RenderBlockTest, DirectAndCarryPathCounters) {
    StandInHost host;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(host.Call(256), noErr);
        EXPECT_EQ(host.Unit().getBufferCounter(), 0);
        EXPECT_EQ(host.Unit().getHostBufferSize(), 256);
    }
    const int sub = host.Unit().getInternalBufferSize();
    ASSERT_GT(sub, 0);
    // A host length that is not a whole number of sub-blocks.
    const int F = sub + sub / 2 + 4;
    int carried = 0;
    for (int i = 0; i < 12; ++i) {
        ASSERT_EQ(host.Call(static_cast<uint32_t>(F)), noErr);
        const int needed = F - carried;
        const int block = needed > 0 ? sub * ((needed + sub - 1) / sub) : host.Unit().getHostBufferSize();
        carried = needed > 0 ? carried + block - F : carried - F;
        EXPECT_EQ(host.Unit().getHostBufferSize(), block) << i;
        EXPECT_EQ(host.Unit().getBufferCounter(), carried) << i;
        EXPECT_LT(carried, sub) << i;
    }
}

// A carried count above the host length renders nothing new: events wait at offset 0 and play
// in the next engine block.
TEST(RenderBlockTest, OneFrameCallsWaitForTheCarriedFrames) {
    StandInHost host;
    ASSERT_EQ(host.Call(1), noErr);
    const int sub = host.Unit().getInternalBufferSize();
    EXPECT_EQ(host.Unit().getBufferCounter(), sub - 1);
    ASSERT_EQ(host.Call(1, {Midi(1, 0x90, 60, 100)}), noErr);
    EXPECT_EQ(host.Unit().getNumberOfWaitingEvents(), 1);
    EXPECT_EQ(host.Unit().getBufferCounter(), sub - 2);
    ASSERT_EQ(host.Render(sub - 2, {1}), noErr);
    EXPECT_EQ(host.Unit().getNumberOfWaitingEvents(), 1);
    EXPECT_EQ(host.Unit().getBufferCounter(), 0);
    EXPECT_LT(hosttest::FirstAbove(host.left, 1e-4f), 0);
    ASSERT_EQ(host.Call(1), noErr);
    EXPECT_EQ(host.Unit().getNumberOfWaitingEvents(), 0);
    ASSERT_EQ(host.Render(4 * sub, {1}), noErr);
    EXPECT_GE(hosttest::FirstAbove(host.left, 1e-4f), sub);
}

struct LengthCase {
    double rate;
    std::vector<uint32_t> blocks;
};

class HostLengthTest : public ::testing::TestWithParam<LengthCase> {};

// Whatever the host's lengths, the sound is the one the direct path gives, frame for frame:
// the engine renders the same sub-blocks, only grouped into other blocks, with the same events.
TEST_P(HostLengthTest, TheCarryPathGivesTheDirectPathsSound) {
    const LengthCase c = GetParam();
    const int64_t total = static_cast<int64_t>(c.rate * 0.5);
    // On and off the sub-block grid.
    const std::vector<hosttest::HostEvent> events = {Midi(0, 0x90, 57, 110), Midi(4099, 0x90, 64, 90),
                                                     Midi(total - 9000, 0x80, 57, 0), Midi(total - 6001, 0x80, 64, 0)};
    StandInHost reference(false, c.rate);
    ASSERT_EQ(reference.Render(total, {512}, events), noErr);
    StandInHost host(false, c.rate);
    ASSERT_EQ(host.Render(total, c.blocks, events), noErr);
    ASSERT_EQ(host.left.size(), static_cast<size_t>(total));
    EXPECT_TRUE(hosttest::AllFiniteAndNormal(host.left));
    EXPECT_TRUE(hosttest::AllFiniteAndNormal(host.right));
    EXPECT_GT(hosttest::Rms(host.left, static_cast<size_t>(c.rate * 0.1), static_cast<size_t>(c.rate * 0.3)), 0.01);
    // The notes start and end in the same sub-blocks, so every frame is the same.
    size_t differing = 0;
    for (size_t i = 0; i < host.left.size(); ++i)
        if (host.left[i] != reference.left[i] || host.right[i] != reference.right[i]) ++differing;
    EXPECT_EQ(differing, 0u);
}

INSTANTIATE_TEST_SUITE_P(LengthsAndRates, HostLengthTest,
                         ::testing::Values(LengthCase{44100.0, {1, 17, 137, 4096}}, LengthCase{48000.0, {100}},
                                           LengthCase{88200.0, {17, 4096, 1, 137}},
                                           LengthCase{96000.0, {137, 100, 64, 1, 4095}}, LengthCase{44100.0, {4096}},
                                           LengthCase{48000.0, {333, 2, 1000}}));

TEST(RenderBlockTest, EveryFrameCountUpToTheMaximumRenders) {
    StandInHost host;
    for (uint32_t frames = 1; frames <= 4096; frames += (frames < 300 ? 1 : 97)) {
        ASSERT_EQ(host.Call(frames, {Midi(host.sampleTime, 0x90, static_cast<uint8_t>(36 + frames % 48), 90)}), noErr)
            << frames;
    }
    ASSERT_EQ(host.Call(4096), noErr);
    EXPECT_TRUE(hosttest::AllFiniteAndNormal(host.left));
    EXPECT_GT(hosttest::Rms(host.left, 0, host.left.size()), 1e-3);
}

TEST(RenderBlockTest, CallsAboveTheMaximumOrBeforeAllocationAreRefused) {
    StandInHost host;
    EXPECT_EQ(host.Call(4097), kAudioUnitErr_TooManyFramesToProcess);
    // The unit's own block refuses too, without touching the outputs.
    AUInternalRenderBlock inner = host.Unit().internalRenderBlock();
    AudioTimeStamp ts;
    auto list = AllocateAudioBufferList(2);
    EXPECT_EQ(inner(nullptr, &ts, 5000, 0, list.get(), nullptr, nullptr), kAudioUnitErr_TooManyFramesToProcess);
    host.Unit().deallocateRenderResources();
    EXPECT_FALSE(host.Unit().renderResourcesAllocated());
    EXPECT_EQ(inner(nullptr, &ts, 64, 0, list.get(), nullptr, nullptr), kAudioUnitErr_Uninitialized);
    EXPECT_EQ(host.Call(64), kAudioUnitErr_Uninitialized);
    // A host asking for more than the buffers hold gets the unit's maximum.
    host.Unit().setMaximumFramesToRender(8192);
    ASSERT_TRUE(host.Unit().allocateRenderResourcesAndReturnError(nullptr));
    EXPECT_EQ(host.Unit().maximumFramesToRender(), 4096u);
    EXPECT_EQ(host.Call(4096), noErr);
}

// The channel starts notes on its sub-block grid: a note starts with the first sub-block at or
// after its frame, on the direct and on the carry path, whether or not the host's block boundaries
// fall inside that sub-block.
TEST(RenderBlockTest, EventsTakeEffectAtTheFirstSubBlockFromTheirFrame) {
    const std::vector<std::vector<uint32_t>> blockings = {{512}, {100}, {1}, {64}, {37, 129, 7, 1000, 3}};
    for (const int64_t at : {1280, 1300, 1281, 1343}) {
        for (const std::vector<uint32_t>& blocks : blockings) {
            StandInHost host;
            ASSERT_EQ(host.Render(4000, blocks, {Midi(at, 0x90, 72, 127)}), noErr);
            const int64_t sub = host.Unit().getInternalBufferSize();
            const int64_t start = (at + sub - 1) / sub * sub;
            const int64_t onset = hosttest::FirstAbove(host.left, 1e-4f);
            EXPECT_GE(onset, start) << at << " in blocks of " << blocks[0];
            EXPECT_LT(onset, start + sub) << at << " in blocks of " << blocks[0];
        }
    }
}

int VoicesAfter(std::vector<hosttest::HostEvent> events) {
    StandInHost host;
    EXPECT_EQ(host.Render(8192, {512}, events), noErr);
    return host.Unit().getSynth()->GetNumberOfVoices();
}

TEST(RenderBlockTest, MidiConversionRules) {
    // Status 0 stands for note-on with a velocity, note-off without.
    EXPECT_EQ(VoicesAfter({Midi(0, 0x00, 60, 100)}), 1);
    {
        StandInHost host;
        ASSERT_EQ(host.Render(1024, {512}, {Midi(0, 0x00, 60, 100)}), noErr);
        EXPECT_EQ(host.Unit().getNoteStatus(60), 9);
        ASSERT_EQ(host.Render(1024, {512}, {Midi(1024, 0x00, 60, 0)}), noErr);
        EXPECT_EQ(host.Unit().getNoteStatus(60), 8);
        // Note-on with velocity 0 counts as a note-off.
        ASSERT_EQ(host.Render(1024, {512}, {Midi(2048, 0x90, 61, 100), Midi(2100, 0x90, 61, 0)}), noErr);
        EXPECT_EQ(host.Unit().getNoteStatus(61), 8);
        ASSERT_EQ(host.Render(512, {512}, {Midi(3072, 0xB0, 7, 100)}), noErr);
        EXPECT_EQ(host.Unit().getNoteStatus(7), 0xB);
    }
    // A second note-on for a held key is dropped; after a note-off the key plays again.
    const int repeated = VoicesAfter({Midi(0, 0x90, 64, 100), Midi(600, 0x90, 64, 100)});
    const int again = VoicesAfter({Midi(0, 0x90, 64, 100), Midi(600, 0x80, 64, 0), Midi(700, 0x90, 64, 100)});
    EXPECT_EQ(repeated, 1);
    EXPECT_GE(again, 1);
}

// A key held while the unit lets go of every key (a state restored, a reset, the editor's panic,
// an all-notes-off in the host's MIDI) has no voice left: the host's next note-on for it plays,
// with no note-off between, as it plays in a fresh unit.
TEST(RenderBlockTest, AKeyHeldWhenEveryKeyIsLetGoOfPlaysAtItsNextNoteOn) {
    struct SCase {
        const char* name;
        std::function<void(StandInHost&)> letGo;
    };
    const SCase cases[] = {
        {"a state restored", [](StandInHost& host) { host.Unit().setFullState(host.Unit().fullState()); }},
        {"a reset", [](StandInHost& host) { host.Unit().reset(); }},
        {"the editor's panic", [](StandInHost& host) { host.Unit().getSynth()->TurnOffVoices(false); }},
        {"an all-notes-off",
         [](StandInHost& host) { ASSERT_EQ(host.Call(512, {Midi(host.sampleTime, 0xB0, 123, 0)}), noErr); }},
        {"a MIDI stop",
         [](StandInHost& host) { ASSERT_EQ(host.Call(512, {Midi(host.sampleTime, 0xFC, 0, 0)}), noErr); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        StandInHost host;
        ASSERT_EQ(host.Render(4096, {512}, {Midi(0, 0x90, 60, 100)}), noErr);
        c.letGo(host);
        // Long enough for a released voice to end.
        ASSERT_EQ(host.Render(88200, {512}), noErr);
        const size_t quiet = host.left.size();
        EXPECT_LT(hosttest::Rms(host.left, quiet - 4096, quiet), 1e-4);
        ASSERT_EQ(host.Render(8192, {512}, {Midi(host.sampleTime, 0x90, 60, 100)}), noErr);
        EXPECT_EQ(host.Unit().getNoteStatus(60), 9);
        EXPECT_GT(hosttest::Rms(host.left, quiet + 4096, quiet + 8192), 1e-2);
    }
}

// A sequencer's restart: a stop or an all-notes-off and the held key pressed again after it in
// the same call, with no note-off between, plays at the key's frame.
TEST(RenderBlockTest, AKeyPressedAgainAfterAStopInTheSameCallPlays) {
    for (const uint32_t length : {512u, 256u, 64u}) {
        for (const auto& data : {std::array<uint8_t, 2>{0xFC, 0}, std::array<uint8_t, 2>{0xB0, 123}}) {
            SCOPED_TRACE(testing::Message() << length << "-frame calls, status " << int(data[0]));
            StandInHost host;
            ASSERT_EQ(host.Render(4096, {length}, {Midi(0, 0x90, 60, 100)}), noErr);
            const int64_t at = host.sampleTime;
            ASSERT_EQ(host.Call(length, {Midi(at, data[0], data[1], 0), Midi(at + length / 2, 0x90, 60, 100)}), noErr);
            EXPECT_EQ(host.Unit().getNoteStatus(60), 9);
            const size_t from = host.left.size();
            ASSERT_EQ(host.Render(8192, {length}), noErr);
            EXPECT_GT(hosttest::Rms(host.left, from + 4096, from + 8192), 1e-2);
        }
    }
}

TEST(RenderBlockTest, ATransportThatStopsTurnsTheVoicesOff) {
    StandInHost host;
    AUHostTransportStateFlags flags = AUHostTransportStateMoving;
    int calls = 0;
    host.Unit().setTransportStateBlock([&](AUHostTransportStateFlags* f, double* position, double*, double*) {
        *f = flags;
        *position = static_cast<double>(host.sampleTime);
        ++calls;
        return true;
    });
    ASSERT_EQ(host.Render(4096, {512}, {Midi(0, 0x90, 60, 100)}), noErr);
    EXPECT_EQ(host.Unit().getSynth()->GetNumberOfVoices(), 1);
    flags = 0;
    ASSERT_EQ(host.Render(44100, {512}), noErr);
    EXPECT_EQ(host.Unit().getSynth()->GetNumberOfVoices(), 0);
    EXPECT_GT(calls, 8);
}

// The transport stopping at a call's start ends what sounds there exactly as all notes off at that
// frame does, the keys played before it in the engine's block (the effect's, waiting behind its
// latency) released there, and the key the call plays after it sounds 2 s later as the key alone
// does: for an instrument and an effect, at host lengths on the direct and the carry path.
TEST(RenderBlockTest, ATransportStopEndsWhatSoundsAtTheCallsStartAndTheKeysAfterItPlay) {
    constexpr double kRate = 44100.0;
    constexpr int kStopCall = 20;
    for (const bool effect : {false, true}) {
        for (const uint32_t length : {512u, 256u, 64u, 100u}) {
            SCOPED_TRACE(testing::Message() << (effect ? "effect, " : "instrument, ") << length << "-frame calls");
            const int64_t stopAt = kStopCall * static_cast<int64_t>(length);
            const int64_t total = stopAt + static_cast<int64_t>(2.1 * kRate);
            // The transport stops; it moves on and the host sends all notes off where it stopped;
            // the later key alone.
            enum { kStops, kAllNotesOff, kAlone };
            std::vector<float> left[3], right[3];
            for (const int run : {kStops, kAllNotesOff, kAlone}) {
                StandInHost host(effect, kRate);
                CHostLoop::StartOver(host.Unit(), 1);
                host.input = [](int64_t n) {
                    return 0.5f * static_cast<float>(std::sin(0.047 * static_cast<double>(n)));
                };
                host.Unit().setTransportStateBlock(
                    [&](AUHostTransportStateFlags* f, double* position, double*, double*) {
                        *f = run == kStops && host.sampleTime >= stopAt ? 0 : AUHostTransportStateMoving;
                        *position = static_cast<double>(host.sampleTime);
                        return true;
                    });
                std::vector<hosttest::HostEvent> events;
                if (run != kAlone) {
                    events.push_back(Midi(0, 0x90, 60, 100));
                    events.push_back(Midi(stopAt - 1, 0x90, 64, 100));
                }
                if (run == kAllNotesOff) events.push_back(Midi(stopAt, 0xB0, 123, 0));
                events.push_back(Midi(stopAt + 10, 0x90, 67, 100));
                ASSERT_EQ(host.Render(total, {length}, events), noErr);
                left[run] = host.left;
                right[run] = host.right;
            }
            EXPECT_TRUE(left[kStops] == left[kAllNotesOff] && right[kStops] == right[kAllNotesOff])
                << "the stop renders as all notes off at its frame";
            const size_t from = static_cast<size_t>(total - static_cast<int64_t>(0.1 * kRate));
            const size_t to = static_cast<size_t>(total);
            const double alone = 20.0 * std::log10(hosttest::Rms(left[kAlone], from, to));
            ASSERT_GT(alone, -40.0) << "the key alone sounds";
            EXPECT_NEAR(20.0 * std::log10(hosttest::Rms(left[kStops], from, to)), alone, 0.5) << "dB";
        }
    }
}

// Figures: a factory lead's key 2 s after a MIDI stop in its block, against the key alone, at the
// host lengths a sequencer's restart falls in. Prints; asserts nothing.
TEST(DISABLED_MidiStopFigures, Print) {
    constexpr double kRate = 44100.0;
    const std::string path = testpaths::TestsSourceDir() + "/../resources/Presets/Synth Lead/Soft Sine Lead.tvpr";
    for (const uint32_t length : {512u, 256u, 64u}) {
        double level[2] = {};
        for (const bool stop : {false, true}) {
            StandInHost host(false, kRate);
            ASSERT_EQ(host.Unit().getSynth()->LoadPreset(path.c_str(), -1), 0);
            CHostLoop::StartOver(host.Unit(), 1);
            const int64_t block = 8 * static_cast<int64_t>(length);
            std::vector<hosttest::HostEvent> events;
            if (stop) events.push_back(Midi(block + length / 4, 0xFC, 0, 0));
            events.push_back(Midi(block + length / 2, 0x90, 60, 100));
            const int64_t at = block + length / 2 + static_cast<int64_t>(2.0 * kRate);
            ASSERT_EQ(host.Render(at + static_cast<int64_t>(0.1 * kRate), {length}, events), noErr);
            const double rms =
                std::sqrt((std::pow(hosttest::Rms(host.left, static_cast<size_t>(at), host.left.size()), 2.0) +
                           std::pow(hosttest::Rms(host.right, static_cast<size_t>(at), host.right.size()), 2.0)) /
                          2.0);
            level[stop] = rms > 0.0 ? 20.0 * std::log10(rms) : -999.0;
        }
        std::printf("%u-frame blocks: the key 2 s after a stop in its block %.1f dBFS, the key alone %.1f dBFS\n",
                    length, level[1], level[0]);
    }
}

TEST(RenderBlockTest, TheMusicalContextSetsTempoAndMeter) {
    StandInHost host;
    CChannelInterface* channel = host.Unit().getSynth();
    channel->SetTempoBPMSongPositionTimeSignature(133.0f, -1.0f, 7, 8);
    ASSERT_EQ(host.Call(512), noErr);
    // Without a block the channel keeps its tempo.
    EXPECT_FLOAT_EQ(channel->GetRenderContext()->GetTempoBPM() * 60.0f, 133.0f);
    // A block that fills nothing gives 120 BPM in 4/4.
    host.Unit().setMusicalContextBlock(
        [](double*, double*, NSInteger*, double*, NSInteger*, double*) { return false; });
    ASSERT_EQ(host.Call(512), noErr);
    EXPECT_FLOAT_EQ(channel->GetRenderContext()->GetTempoBPM() * 60.0f, 120.0f);
    EXPECT_EQ(channel->GetTimeSignatureNumerator(), 4);
    EXPECT_EQ(channel->GetTimeSignatureDenominator(), 4);
    host.Unit().setMusicalContextBlock([](double* tempo, double* numerator, NSInteger* denominator, double* beat,
                                          NSInteger* offset, double* downbeat) {
        EXPECT_EQ(beat, nullptr);
        EXPECT_EQ(offset, nullptr);
        EXPECT_EQ(downbeat, nullptr);
        *tempo = 90.0;
        *numerator = 3.0;
        *denominator = 8;
        return true;
    });
    ASSERT_EQ(host.Call(512), noErr);
    EXPECT_FLOAT_EQ(channel->GetRenderContext()->GetTempoBPM() * 60.0f, 90.0f);
    EXPECT_EQ(channel->GetTimeSignatureNumerator(), 3);
    EXPECT_EQ(channel->GetTimeSignatureDenominator(), 8);
    // A tempo that is no number leaves the tempo; a numerator that is none gives 4.
    host.Unit().setMusicalContextBlock([](double* tempo, double* numerator, NSInteger*, double*, NSInteger*, double*) {
        *tempo = std::nan("");
        *numerator = std::nan("");
        return true;
    });
    ASSERT_EQ(host.Call(512), noErr);
    EXPECT_FLOAT_EQ(channel->GetRenderContext()->GetTempoBPM() * 60.0f, 90.0f);
    EXPECT_EQ(channel->GetTimeSignatureNumerator(), 4);
}

}  // namespace

namespace {

// Offline rendering hands the channel the engine's offline block size from the next call on.
TEST(RenderBlockTest, OfflineRenderingUsesTheOfflineBlockSize) {
    StandInHost host;
    CEngineInterface* engine = CEngineInterface::Instance();
    const int online = engine->GetEngineBufferSize();
    const int offline = engine->GetOfflineEngineBufferSize();
    const int subBlocks[4] = {16, 32, 64, 128};
    // The installed settings choose different sizes for the two.
    ASSERT_TRUE(online >= 0 && online < 4 && offline >= 0 && offline < 4 && online != offline);
    ASSERT_EQ(host.Call(100), noErr);
    EXPECT_EQ(host.Unit().getInternalBufferSize(), subBlocks[online]);
    host.Unit().setRenderingOffline(true);
    EXPECT_TRUE(host.Unit().isRenderingOffline());
    EXPECT_TRUE(host.Unit().getSynth()->IsRenderingOffline());
    ASSERT_EQ(host.Call(100), noErr);
    EXPECT_EQ(host.Unit().getInternalBufferSize(), subBlocks[offline]);
    host.Unit().setRenderingOffline(false);
    ASSERT_EQ(host.Call(100), noErr);
    EXPECT_FALSE(host.Unit().getSynth()->IsRenderingOffline());
    EXPECT_EQ(host.Unit().getInternalBufferSize(), subBlocks[online]);
}

}  // namespace

namespace {

// A host that asks for one output channel gets the left one; the right goes nowhere.
TEST(RenderBlockTest, AMonoOutputGetsTheLeftChannel) {
    StandInHost host;
    MirovelAUv3AudioUnit& unit = host.Unit();
    unit.deallocateRenderResources();
    ASSERT_TRUE(unit.outputBus()->setFormat(AVAudioFormat::initStandardFormatWithSampleRate(44100.0, 1), nullptr));
    ASSERT_TRUE(unit.allocateRenderResourcesAndReturnError(nullptr));
    const AURenderBlock render = unit.renderBlock();
    auto list = AllocateAudioBufferList(1);
    std::vector<float> left;
    AURenderEvent note = MakeMIDIRenderEvent(0, 0x90, 60, 100);
    AudioTimeStamp ts;
    for (int call = 0; call < 20; ++call) {
        list->mBuffers[0] = AudioBuffer{};
        ASSERT_EQ(render(nullptr, &ts, 300, 0, list.get(), call == 0 ? &note : nullptr, nullptr), noErr);
        const float* out = static_cast<const float*>(list->mBuffers[0].mData);
        ASSERT_NE(out, nullptr);
        left.insert(left.end(), out, out + 300);
        ts.mSampleTime += 300;
    }
    EXPECT_GT(hosttest::Rms(left, 1000, left.size()), 1e-3);
    EXPECT_TRUE(hosttest::AllFiniteAndNormal(left));
    // A list without buffers is refused.
    list->mNumberBuffers = 0;
    EXPECT_EQ(render(nullptr, &ts, 300, 0, list.get(), nullptr, nullptr), kAudio_ParamError);
}

}  // namespace

namespace {

// The channel counts the frames it rendered since its last rewind.
TEST(RenderBlockTest, TheTransportStartingOrAJumpToZeroRewindsOnce) {
    StandInHost host;
    CChannelInterface* channel = host.Unit().getSynth();
    AUHostTransportStateFlags flags = 0;
    host.Unit().setTransportStateBlock([&](AUHostTransportStateFlags* f, double*, double*, double*) {
        *f = flags;
        return true;
    });
    ASSERT_EQ(host.Render(5 * 512, {512}), noErr);
    EXPECT_EQ(channel->GetRenderContext()->GetRunningCounter(), 5 * 512);
    flags = AUHostTransportStateMoving;
    ASSERT_EQ(host.Call(512), noErr);
    EXPECT_EQ(channel->GetRenderContext()->GetRunningCounter(), 512);  // rewound as the transport started
    ASSERT_EQ(host.Render(3 * 512, {512}), noErr);
    EXPECT_EQ(channel->GetRenderContext()->GetRunningCounter(), 4 * 512);  // moving on: no more rewinds
    flags = AUHostTransportStateMoving | AUHostTransportStateRecording;
    ASSERT_EQ(host.Call(512), noErr);
    EXPECT_EQ(channel->GetRenderContext()->GetRunningCounter(), 512);  // recording started
    // The host's time jumps back to 0.
    host.sampleTime = 0;
    ASSERT_EQ(host.Call(512), noErr);
    EXPECT_EQ(channel->GetRenderContext()->GetRunningCounter(), 512);
    ASSERT_EQ(host.Call(512), noErr);
    EXPECT_EQ(channel->GetRenderContext()->GetRunningCounter(), 1024);
}

}  // namespace
