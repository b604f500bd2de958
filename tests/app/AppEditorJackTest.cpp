// The app's editor over its audio host on JACK, started before any server runs: the sound the
// user steps to and edits while the host waits is the one the first server plays, with the edit
// and its undo step.
#include <gtest/gtest.h>
#include <jack/jack.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/CAppEditorHost.h"
#include "editor/EditorController.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/generated/CommandTags.h"
#include "platform/avfoundation/AudioOutputJack.h"
#include "platform/foundation/DispatchGlobalQueue.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "platform/uikit/MediaClock.h"
#include "support/DummyJackServer.h"
#include "tests/app/AppEditorFixture.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIEditorInterface.h"

namespace {

using Clock = std::chrono::steady_clock;

// The JACK library's own lines while the server comes up would bury the test's report.
void QuietJack(const char*) {}

class AppEditorJackTest : public AppEditorFixture {
protected:
    UIEditorInterface& Controller() const { return m_pController->editor(); }
    CAppEditorHost& Host() { return *static_cast<CAppEditorHost*>(m_pController->audioController()); }
    CLivePresetInterface& Preset() const { return *LivePresetInterface(m_pController->getPreset()); }
    // What the loads and the editor's timer left: the worker's jobs, the main queue, and a few of
    // the timer's passes, which show a finished load (and end the undo steps it replaces).
    static void Settle() {
        for (int pass = 0; pass < 4; ++pass) {
            DispatchGlobalQueue::global().waitUntilIdle();
            DispatchQueue::main().drain();
            platform::MediaClock::shared().advance(1.0 / 15.0);
            DispatchQueue::main().drain();
        }
    }
    // A control of the tag as the skin's reports a touch to the editor: a gesture, the value, the
    // gesture's end (one undo step for a parameter's).
    void Send(int tag, float value) {
        auto control =
            UIBaseView::Create<UIBaseControl>(CGRectMake(0, 0, 20, 20), nullptr, nullptr, nullptr, &Controller());
        Controller().removeEditor(control.get(), control->getControlTag());
        control->setControlTag(tag);
        Controller().beginEdit(control.get());
        control->setControlValue(value);
        Controller().onControlValueChanged(control.get());
        Controller().endEdit(control.get());
        Controller().removeEditor(control.get(), tag);
    }
};

TEST_F(AppEditorJackTest, TheSoundSteppedToAndEditedBeforeTheFirstServerIsPlayedWithItsUndoStep) {
    jack_set_error_function(&QuietJack);
    jack_set_info_function(&QuietJack);
    testsupport::DummyJackServer server("mirovel-app-editor-late-test", 48000, 256);
    if (!server.Started()) GTEST_SKIP() << "jackd cannot be started";
    server.Stop();
    InstallAudioOutputBackend(std::make_unique<AudioOutputJack>("MirovelEditorTest"));
    auto& output = static_cast<AudioOutputJack&>(CurrentAudioOutputBackend());
    platform::SetDeviceModel("iPad");
    Start(1024, 768);
    Settle();
    ASSERT_FALSE(Host().audio().running()) << "no server runs yet";
    const std::string first = Preset().GetName();

    // The next preset, and its cutoff turned: one undo step, after which there is nothing to undo.
    Send(CommandTag::kNextPreset, 1.0f);
    Settle();
    const std::string stepped = Preset().GetName();
    ASSERT_NE(stepped, first) << "the next preset did not load";
    const int cutoff = Preset().GetParameterIndex("f1cf");
    ASSERT_GE(cutoff, 0);
    const float before = Preset().GetParameterFloatValue(cutoff);
    const float edited = before > 0.5f ? before - 0.3f : before + 0.3f;
    Send(cutoff, edited);

    // The server comes; the host, told on the main queue, starts its output on it.
    // A guard against a server that stalls, not a measure: a loaded machine takes its time.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(180);
    server.Restart();
    bool running = false;
    while (!(running = Host().audio().running()) && Clock::now() < deadline) {
        server.Revive();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        DispatchQueue::main().drain();
    }
    ASSERT_TRUE(running) << "the host did not start on the server that came";
    while (output.calls() < 8 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(output.calls(), 8u) << "the server's cycles did not reach the host";
    Settle();

    EXPECT_EQ(Preset().GetName(), stepped);
    EXPECT_FLOAT_EQ(Preset().GetParameterFloatValue(cutoff), edited);
    // The undo button as the user presses it: the step is still there, and it was the only one.
    Send(CommandTag::kUndo, 1.0f);
    Settle();
    EXPECT_FLOAT_EQ(Preset().GetParameterFloatValue(cutoff), before) << "the undo step is gone";
    Send(CommandTag::kUndo, 1.0f);
    Settle();
    EXPECT_FLOAT_EQ(Preset().GetParameterFloatValue(cutoff), before);
    EXPECT_EQ(Preset().GetName(), stepped);
    // The output ends before the server: its client leaves while the server still answers.
    m_pController.reset();
    InstallAudioOutputBackend(nullptr);
}

}  // namespace
