// The audio session over the output back ends: activation opens the device with the preferred values, the device's own values win, injected failures answer with their description, and the engine runs its source node and tap in each device call.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/avfoundation/AVAudioEngine.h"
#include "platform/avfoundation/AVAudioSession.h"
#include "platform/avfoundation/AudioOutputManual.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace {

// Drives the audio session and engine over a manual output, so no sound hardware is needed and a
// device call happens when a test asks for it. SetUp installs a fresh output and resets the shared
// session; the tests then set preferences, activate the session and compare its answers with the
// output's state. In the engine test one render call carries the input through the tap and the
// source node to the output's two channels. TearDown resets the session before it removes the
// output.
class AudioSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto manual = std::make_unique<AudioOutputManual>();
        // Taken before the move, which empties manual. The installed back end is owned elsewhere,
        // so this pointer is for use only until TearDown replaces it.
        m_pOutput = manual.get();
        InstallAudioOutputBackend(std::move(manual));
        AVAudioSession::sharedInstance().reset();
    }
    void TearDown() override {
        AVAudioSession::sharedInstance().reset();
        InstallAudioOutputBackend(nullptr);
    }
    AudioOutputManual* m_pOutput = nullptr;
};

TEST_F(AudioSessionTest, ActivationOpensTheDeviceWithThePreferredValuesUnlessTheDeviceHoldsItsOwn) {
    AVAudioSession& session = AVAudioSession::sharedInstance();
    ASSERT_TRUE(session.setPreferredSampleRate(48000, nullptr));
    // The duration is in seconds: 256 frames at 48000 Hz are about 5.33 ms, and multiplying by the
    // rate below gives 256 again.
    ASSERT_TRUE(session.setPreferredIOBufferDuration(256.0 / 48000.0, nullptr));
    ASSERT_TRUE(session.setCategory(AVAudioSessionCategoryPlayAndRecord, 37, nullptr));
    ASSERT_TRUE(session.setActive(true, nullptr));
    EXPECT_TRUE(m_pOutput->isOpen());
    EXPECT_TRUE(m_pOutput->openedWithInput());
    EXPECT_EQ(session.sampleRate(), 48000.0);
    EXPECT_NEAR(session.IOBufferDuration() * session.sampleRate(), 256.0, 1e-9);
    // Deactivating closes the device, so the next activation opens it anew with the changed
    // category and device values.
    ASSERT_TRUE(session.setActive(false, nullptr));
    EXPECT_FALSE(m_pOutput->isOpen());

    // A device with its own rate and period: the preferred values are only requests.
    m_pOutput->setDeviceValues(44100, 128);
    ASSERT_TRUE(session.setCategory(AVAudioSessionCategoryPlayback, 1, nullptr));
    ASSERT_TRUE(session.setActive(true, nullptr));
    EXPECT_FALSE(m_pOutput->openedWithInput());
    EXPECT_EQ(session.sampleRate(), 44100.0);
    // 128 frames at 44100 Hz are about 2.9 ms, not the 5.33 ms asked for earlier.
    EXPECT_NEAR(session.IOBufferDuration(), 128.0 / 44100.0, 1e-12);
}

TEST_F(AudioSessionTest, InjectedFailuresAnswerWithTheirDescriptionAndAFailingDeviceFailsActivation) {
    AVAudioSession& session = AVAudioSession::sharedInstance();
    // The last argument limits the failure to one call. Without it, as for the category below, the
    // call goes on failing until clearFailures.
    session.failCall(EAudioSessionCall::SetPreferredSampleRate, "rate refused", 1);
    NSError error;
    EXPECT_FALSE(session.setPreferredSampleRate(22050, &error));
    EXPECT_EQ(error.localizedDescription, "rate refused");
    EXPECT_TRUE(session.setPreferredSampleRate(22050, nullptr)) << "a failure given once fails once";
    // The refused call counts as well as the one that succeeded.
    EXPECT_EQ(session.callCount(EAudioSessionCall::SetPreferredSampleRate), 2);

    session.failCall(EAudioSessionCall::SetCategory, "category refused");
    EXPECT_FALSE(session.setCategory(AVAudioSessionCategoryPlayback, 1, nullptr));
    EXPECT_FALSE(session.setCategory(AVAudioSessionCategoryPlayback, 1, nullptr));
    // A refused change leaves the category the session had after the reset.
    EXPECT_EQ(session.category(), AVAudioSessionCategorySoloAmbient);
    session.clearFailures();

    // The reason starts in the output and reaches the caller through the session's NSError, and
    // the session stays inactive.
    m_pOutput->setOpenFailure("no device");
    NSError activation;
    EXPECT_FALSE(session.setActive(true, &activation));
    EXPECT_EQ(activation.localizedDescription, "no device");
    EXPECT_FALSE(session.isActive());
}

TEST_F(AudioSessionTest, NoticesCarryTheirValueToObserversOnThePostingThread) {
    // A plain vector without a lock is enough because the observers run on the posting thread,
    // before the post returns.
    std::vector<std::string> seen;
    auto& center = NSNotificationCenter::defaultCenter();
    auto a = center.addObserverForName(AVAudioSessionRouteChangeNotification, [&](const NSNotification& n) {
        seen.push_back(n.userInfo.at(AVAudioSessionRouteChangeReasonKey));
    });
    auto b = center.addObserverForName(AVAudioSessionInterruptionNotification, [&](const NSNotification& n) {
        seen.push_back("i" + n.userInfo.at(AVAudioSessionInterruptionTypeKey));
    });
    AVAudioSession::sharedInstance().postRouteChange(3);
    AVAudioSession::sharedInstance().postInterruption(AVAudioSessionInterruptionTypeBegan);
    // The observers hold seen by reference and the default centre outlives this test, so they are
    // removed before seen goes away.
    center.removeObserver(a);
    center.removeObserver(b);
    EXPECT_EQ(seen, (std::vector<std::string>{"3", "i1"}));
}

TEST_F(AudioSessionTest, TheEngineRunsTheTapWithTheDeviceInputThenTheSourceNodeIntoBothOutputs) {
    AVAudioSession& session = AVAudioSession::sharedInstance();
    ASSERT_TRUE(session.setCategory(AVAudioSessionCategoryPlayAndRecord, 45, nullptr));
    ASSERT_TRUE(session.setActive(true, nullptr));
    std::vector<float> input(64);
    // Each sample holds its own index, so the tap's reading of sample 5 must be 5.0.
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<float>(i);
    m_pOutput->setInput(input);

    AVAudioEngine engine;
    // Shows the order within a call: had the source node run before the tap, it would have written
    // -1 to the left and 1 to the right.
    float tapped = -1.0f;
    uint32_t tapFrames = 0;
    engine.inputNode().installTapOnBus(0, 64, engine.inputNode().outputFormatForBus(0), [&](AVAudioPCMBuffer& buffer) {
        tapped = buffer.floatChannelData()[0][5];
        tapFrames = buffer.frameLength();
    });
    auto node = std::make_shared<AVAudioSourceNode>(
        [&](bool*, const AudioTimeStamp*, uint32_t frames, AudioBufferList* list) -> OSStatus {
            auto* left = static_cast<float*>(list->mBuffers[0].mData);
            auto* right = static_cast<float*>(list->mBuffers[1].mData);
            for (uint32_t i = 0; i < frames; ++i) {
                left[i] = tapped;
                right[i] = -tapped;
            }
            return noErr;
        });
    engine.attachNode(node);
    engine.connectToMainMixer(node);
    EXPECT_EQ(engine.mainMixerOutputFormatForBus(0)->sampleRate(), session.sampleRate());
    ASSERT_TRUE(engine.startAndReturnError(nullptr));
    // Fewer frames than the 64 the tap was installed with: the tap gets the 48 of the call.
    ASSERT_TRUE(m_pOutput->render(48));
    EXPECT_EQ(tapFrames, 48u);
    // The last frame on the left and the first on the right show that the node's block reached
    // both ends, with the channels not swapped.
    EXPECT_EQ(m_pOutput->left()[47], 5.0f);
    EXPECT_EQ(m_pOutput->right()[0], -5.0f);
    // Detaching the node stops the engine, after which a device call finds nothing to run and
    // render answers false.
    engine.detachNode(node);
    EXPECT_FALSE(engine.isRunning());
    EXPECT_FALSE(m_pOutput->render(48));
}

}  // namespace
