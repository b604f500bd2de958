// The editor controller's 30 Hz pass (meters, counters, a loaded preset, the engine's queues),
// MIDI between the engine and the views, the global settings, modulation editing, and the help
// menu's links and the use counter.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "editor/BaseViewController.h"
#include "editor/CGlobalSettings.h"
#include "editor/CHelpLinks.h"
#include "editor/CModulationEditor.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineGlobals.h"
#include "engine/CEngineInterface.h"
#include "engine/CScalaTuneDefinition.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CMessageQueue.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/EngineStructures.h"
#include "foundation/eSettingTypes.h"
#include "foundation/generated/CommandTags.h"
#include "library/CWebService.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MainScreen.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDocumentInteractionController.h"
#include "tests/editor/EditorFixture.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIKWMenu.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UIVolumeMeter.h"

namespace {

// A view that keeps the engine MIDI it hears.
class ListeningView : public UIBaseView {
public:
    explicit ListeningView(UIEditorInterface* editor) : UIBaseView(CGRectMake(0, 0, 10, 10), nullptr, editor) {}
    // The fields stand in the order of processMidiMessage's arguments, because push_back fills
    // them by position. All but the last are ints, so swapping two of them would compile and
    // quietly mix up the values the tests read.
    struct Heard {
        int kind, channel, data1, data2, layer, step;
        float position;
    };
    bool processMidiMessage(int16_t message, int16_t channel, int16_t data1, int16_t data2, int16_t layerIndex,
                            int16_t arpStep, float songPosition) override {
        // Returning true does not end the delivery: in the song position test two of these views
        // are listed and both hear the same note.
        heard.push_back({message, channel, data1, data2, layerIndex, arpStep, songPosition});
        return true;
    }
    std::vector<Heard> heard;
};

// The meters and the counters of a skin.
class FeedbackSkin : public UISkin {
public:
    // Name, width and height are the table entry's own, so the controller's choice of a skin by
    // size sees the same figures as it does for the entry itself.
    FeedbackSkin(UIEditorInterface* editor, const SSkinEntry& entry)
        : UISkin(editor, SSkinInfo{entry.name, entry.width, entry.height, false, false, true, ""}) {}
    // The base makes the root first. When it gives none, the null goes back to the caller together
    // with whatever the base wrote into error, and no control is made without a parent.
    std::shared_ptr<UIFrame> createView(std::string& error) override {
        std::shared_ptr<UIFrame> root = UISkin::createView(error);
        if (!root) return root;
        // The names are the link to the rest: the controller and the tests look the meters up by
        // these strings, so a changed spelling makes named() return null.
        for (const char* name : {"_volumeMeterLeft", "_volumeMeterRight"})
            root->addSubview(UIBaseView::Create<UIVolumeMeter>(CGRectMake(0, 0, 10, 40), nullptr, nullptr, nullptr,
                                                               _controller, name));
        root->addSubview(
            UIBaseView::Create<UIMultiview>(CGRectMake(0, 0, 80, 20), "header", _controller, "_multiViewHeader"));
        for (const char* name : {"_cpuLabel", "_voicesLabel"})
            root->addSubview(UIBaseView::Create<UILabelControl>(CGRectMake(0, 0, 80, 20), nullptr, nullptr, "", false,
                                                                _controller, name));
        return root;
    }
};

// The engine figures the timer reads are the test's.
class FeedbackController : public BaseViewController {
public:
    // The skin list is made again now that makeSkin is this class's.
    FeedbackController() { createSkins(); }
    // The peaks are used up by the pass that reads them and must be set again for the next one.
    // The CPU figure, the voices and the waiting files stay as set until a test changes them.
    float peakLeft = 0.0f, peakRight = 0.0f, cpu = 0.0f;
    int voices = 0, filesWaiting = 0;

    // Gives null for an unknown name and also for a view that is not a control, as the cast fails
    // in both cases. The pointer does not own the view, so it is good only while the skin stands.
    UIBaseControl* named(const char* name) const { return dynamic_cast<UIBaseControl*>(getViewWithName(name).get()); }
    // Runs the main queue's waiting tasks before reading, so that a text set by a posted task is
    // already in place. The name must be a label's, since the result of the cast is used
    // unchecked.
    std::string label(const char* name) const {
        DispatchQueue::main().drain();
        return dynamic_cast<UILabelControl*>(getViewWithName(name).get())->getText();
    }

protected:
    // createSkins calls this for the table's entries. A virtual call made while the base is still
    // being constructed ends in the base's own version, so this one takes effect only through the
    // second createSkins call in the constructor above.
    std::unique_ptr<UISkin> makeSkin(const SSkinEntry& entry) override {
        return std::make_unique<FeedbackSkin>(this, entry);
    }
    // Zeroing after the read makes a peak last for exactly one pass. A test that sets 1.0 once and
    // calls onTimer twice shows the meter one loud pass and then one silent one.
    void readOutputPeaks(float& left, float& right) override {
        left = peakLeft;
        right = peakRight;
        peakLeft = peakRight = 0.0f;
    }
    float readAverageCPUPercentage() const override { return cpu; }
    int readNumberOfVoices() const override { return voices; }
    int readNumberOfFilesInTransferQueue() const override { return filesWaiting; }
};

// Brings up a working audio unit and view, then takes the timer away, so that a pass happens only
// where a test calls onTimer and the values between two passes can be checked.
class FeedbackTest : public EditorFixture {
protected:
    // The order matters: unit, drain, view size, drain. The skin is built by a task on the main
    // queue once both unit and view exist, so without the last drain getTopView would still be
    // null here.
    void SetUp() override {
        EditorFixture::SetUp();
        // The opened links and the previewed documents are recorded outside the controller, in
        // objects that outlive a test. Without this, the counts in the help menu test would
        // include those of earlier tests.
        UIApplication::sharedApplication().forgetRequests();
        UIDocumentInteractionController::forgetPreviewedDocuments();
        AudioComponentDescription description;
        description.componentType = kAudioUnitType_MusicDevice;
        ASSERT_TRUE(controller.createAudioUnitWithComponentDescription(description, nullptr));
        DispatchQueue::main().drain();
        // At this size the start-up tests get skin 0 at scale 1, so the views stand at their own
        // coordinates.
        controller.view()->setFrame(CGRectMake(0, 0, 1024, 335));
        DispatchQueue::main().drain();
        ASSERT_NE(controller.getTopView(), nullptr);
        // The passes are driven by hand.
        controller.stopTimer();
        // Borrowed from the controller. It exists only once the unit is made, which is why it is
        // fetched at the end of SetUp and not when the fixture is constructed.
        preset = controller.getPreset();
        ASSERT_NE(preset, nullptr);
    }
    // A control registered for a tag, as a skin's control would be.
    std::shared_ptr<UIBaseControl> Control(int tag) {
        // Registers by hand in three steps. removeEditor is given the tag the control was made
        // with, so it has to run before setControlTag. In the other order the control could stay
        // listed under its old tag as well.
        auto control =
            UIBaseView::Create<UIBaseControl>(CGRectMake(0, 0, 20, 20), nullptr, nullptr, nullptr, &controller);
        controller.removeEditor(control.get(), control->getControlTag());
        control->setControlTag(tag);
        controller.addEditor(control.get(), tag);
        // The editor lists are handed the bare pointer, so the fixture shares ownership and keeps
        // the control alive even when a test drops the returned pointer.
        m_Controls.push_back(control);
        return control;
    }
    // Returns a reference into the live matrix, so a later edit shows through it. A test that
    // needs the value from before an edit has to copy the row, as the full matrix test does.
    const SModulationMatrixRow& Row(int row) const { return preset->GetChunk()->m_ModulationMatrix[row]; }
    // The rows are cleared first and the source data is brought up to date second, so that it is
    // worked out from the empty matrix. After this, the first route added lands in row 0.
    void EmptyMatrix() {
        preset->ResetModulations(false);
        preset->UpdateModulationSources();
    }

    FeedbackController controller;
    CComplexMidiSynthPreset* preset = nullptr;

private:
    // Declared after the controller and therefore destroyed before it, so the controls that are
    // still held here go while the controller they were made with exists.
    std::vector<std::shared_ptr<UIBaseControl>> m_Controls;
};

// ---- The timer pass ----

TEST_F(FeedbackTest, MetersFollowPeaksUpQuicklyAndFallByFourFifthsPerPass) {
    UIBaseControl* left = controller.named("_volumeMeterLeft");
    UIBaseControl* right = controller.named("_volumeMeterRight");
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // Both peaks start at full level, but only the right one is set again before the second pass.
    // This lets one pass show a rise and a fall side by side.
    controller.peakLeft = 1.0f;
    controller.peakRight = 1.0f;
    controller.onTimer();
    // A step up from 0 reaches nine tenths in one pass.
    EXPECT_FLOAT_EQ(left->getControlValue(), 0.9f);
    controller.peakRight = 1.0f;
    controller.onTimer();
    EXPECT_FLOAT_EQ(left->getControlValue(), 0.72f);  // silence: 0.9 x 0.8
    // A rise covers nine tenths of the distance left: from 0.9 the gap to 1.0 is 0.1, and 0.9 +
    // 0.9 x 0.1 = 0.99.
    EXPECT_FLOAT_EQ(right->getControlValue(), 0.99f);
    // From a full level, silence reads 0.8 and then 0.64.
    for (int pass = 0; pass < 400 && left->getControlValue() != 1.0f; ++pass) {
        // Set inside the loop because each pass zeroes it. The gap to 1 shrinks to a tenth per
        // pass, so full level comes after a few rounds. The limit of 400 only ends the loop if it
        // never comes, and the assert after it then fails.
        controller.peakLeft = -1.0f;  // peaks count by size
        controller.onTimer();
    }
    ASSERT_FLOAT_EQ(left->getControlValue(), 1.0f);
    for (float expected : {0.8f, 0.64f}) {
        // No peak is set here. The last pass of the loop above took it, so these two passes read
        // silence.
        controller.onTimer();
        EXPECT_FLOAT_EQ(left->getControlValue(), expected);
    }
}

TEST_F(FeedbackTest, CountersChangeAtMostEveryHalfSecond) {
    controller.cpu = 12.5f;
    controller.voices = 3;
    controller.onTimer();  // no half second has passed since the start
    EXPECT_EQ(controller.label("_cpuLabel"), "");
    // The fixture has stopped the timer, so moving the clock only lets time go by. The pass itself
    // still comes from the onTimer call.
    platform::MediaClock::shared().advance(1.0);
    controller.onTimer();
    EXPECT_EQ(controller.label("_cpuLabel"), "CPU: 12.50 %");
    EXPECT_EQ(controller.label("_voicesLabel"), "Voices: 3");
    controller.cpu = 40.25f;
    controller.voices = 8;
    // The comparison is strict: a gap equal to the half second still counts as too early, and the
    // labels keep their old text although both figures have changed.
    platform::MediaClock::shared().advance(0.5);  // exactly half a second: not yet
    controller.onTimer();
    EXPECT_EQ(controller.label("_cpuLabel"), "CPU: 12.50 %");
    // The refused pass did not start the half second afresh. The gap is counted from the last
    // change of the labels, now 0.5 + 1/1024 s, which is just over the limit. Both steps are
    // powers of two, which a double holds exactly.
    platform::MediaClock::shared().advance(1.0 / 1024.0);
    controller.onTimer();
    EXPECT_EQ(controller.label("_cpuLabel"), "CPU: 40.25 %");
    EXPECT_EQ(controller.label("_voicesLabel"), "Voices: 8");
    // Counts that read as before ask for no redraw: a still window draws nothing.
    const int cpuRedraws = controller.named("_cpuLabel")->redrawCount();
    const int voicesRedraws = controller.named("_voicesLabel")->redrawCount();
    platform::MediaClock::shared().advance(1.0);
    controller.onTimer();
    EXPECT_EQ(controller.label("_cpuLabel"), "CPU: 40.25 %");
    EXPECT_EQ(controller.named("_cpuLabel")->redrawCount(), cpuRedraws);
    EXPECT_EQ(controller.named("_voicesLabel")->redrawCount(), voicesRedraws);
    // Only the voices change here, while the CPU figure stays at 40.25. Each label is compared
    // with its own old text, so one redraws and the other does not.
    controller.voices = 9;
    platform::MediaClock::shared().advance(1.0);
    controller.onTimer();
    EXPECT_EQ(controller.label("_voicesLabel"), "Voices: 9");
    EXPECT_GT(controller.named("_voicesLabel")->redrawCount(), voicesRedraws);
    EXPECT_EQ(controller.named("_cpuLabel")->redrawCount(), cpuRedraws);
}

TEST_F(FeedbackTest, ThePassShowingALoadedPresetLeavesTheQueuesForTheNext) {
    auto control = Control(7);
    // The preset gets 0.25 and the engine's queue 0.75 for the same tag, so the value in the
    // control tells which of the two sources a pass has shown.
    preset->SetParameterFloatValue(7, 0.25f, false);
    // An applied load counts a change of the sound before it tells its notices.
    preset->CountSoundChange();
    controller.getSynth()->GetOutputMessageQueue()->WriteParameterUpdateMessage(7, 0.75f);
    // The two notices come as a pair, and a preset counts as changing only between them. The
    // values themselves are not shown here but by the next pass.
    controller.synthPresetLoading();
    EXPECT_TRUE(controller.isPresetChanging());
    controller.synthPresetLoaded();
    EXPECT_FALSE(controller.isPresetChanging());
    controller.onTimer();
    // The whole preset is shown; the engine's message waits.
    EXPECT_FLOAT_EQ(control->getControlValue(), 0.25f);
    // The pass that shows the preset also clears both flags. Were they left set, the next pass
    // would show the whole preset again instead of turning to the queue.
    EXPECT_FALSE(controller.presetLoaded());
    EXPECT_FALSE(controller.presetLoadingStarted());
    controller.onTimer();
    EXPECT_FLOAT_EQ(control->getControlValue(), 0.75f);
}

// A loaded notice of the sound the controls show already (the app's start tells its own load
// only after the views were built over it) shows nothing again: the edit made since can still
// be undone, the same pass shows the engine's queued value, and no load counts as under way.
TEST_F(FeedbackTest, ANoticeOfTheSoundTheControlsShowAlreadyLeavesTheEditorAsItIs) {
    auto control = Control(7);
    // Makes the controls show the sound as it is now. The test does not call CountSoundChange
    // after this, which is the difference from the test above: the loaded notice then tells of
    // nothing new.
    controller.syncValuesFromPreset();
    // The begin, change and end calls together make the edit that can be undone. Showing a really
    // new preset at the pass below would put that at risk, which is what canUndo watches for.
    controller.beginEdit(control.get());
    control->setControlValue(0.25f);
    controller.onControlValueChanged(control.get());
    controller.endEdit(control.get());
    ASSERT_TRUE(controller.commandManager().canUndo());
    // Queued before the notices, so the same pass has both to deal with. As the notice shows
    // nothing, the queue is not put off to the next pass and 0.75 arrives at once.
    controller.getSynth()->GetOutputMessageQueue()->WriteParameterUpdateMessage(7, 0.75f);
    controller.synthPresetLoading();
    controller.synthPresetLoaded();
    controller.onTimer();
    EXPECT_TRUE(controller.commandManager().canUndo());
    EXPECT_FLOAT_EQ(control->getControlValue(), 0.75f);
    EXPECT_FALSE(controller.presetLoaded());
    EXPECT_FALSE(controller.presetLoadingStarted());
}

TEST_F(FeedbackTest, ParameterNoticesReachTheEditorsAtTheNextPass) {
    auto control = Control(9);
    control->setControlValue(0.0f);
    // The preset is changed directly and the notice is given by hand below, so the control can
    // learn of the 0.5 only through synthParameterChanged.
    preset->SetParameterFloatValue(9, 0.5f, false);
    controller.synthParameterChanged(9);
    controller.synthParameterChanged(-1);  // ignored
    // The notice is only queued at this point. The control keeps its 0 until the pass reads the
    // queue.
    EXPECT_FLOAT_EQ(control->getControlValue(), 0.0f);
    controller.onTimer();
    EXPECT_FLOAT_EQ(control->getControlValue(), 0.5f);
    // The pass has emptied the queue, and the notice for -1 has left nothing behind in it.
    EXPECT_EQ(controller.parameterNoticeQueue().ReadNextMessage(), nullptr);
}

// A value the host sets through the unit's parameter tree shows at the next pass; the editor's own
// change, which passes through the tree on its way to the host, is not sent back to it.
TEST_F(FeedbackTest, TheHostsTreeChangesReachTheEditorsAndTheEditorsOwnDoNotComeBack) {
    CParameterMetadata* metadata = CParameterMetadata::GetInstance();
    // Looks upwards from 1 for the first parameter that the host can see, which is one whose host
    // index is not negative. The loop has no upper end and relies on there being at least one.
    int index = 1;
    while (metadata->GetHostParameterIndex(index) < 0) ++index;
    // The tree is addressed by the host's index, while the control and the preset use the
    // parameter's own index. The two numbers need not be equal, so they must not be exchanged.
    std::shared_ptr<AUParameter> parameter = controller.audioUnit()->parameterTree()->parameterWithAddress(
        static_cast<AUParameterAddress>(metadata->GetHostParameterIndex(index)));
    ASSERT_TRUE(parameter);
    auto control = Control(index);
    control->setControlValue(0.0f);
    parameter->setValue(0.5f);
    EXPECT_FLOAT_EQ(control->getControlValue(), 0.0f);
    controller.onTimer();
    // Compared with what the preset holds and not with 0.5, as the tree's value may be stored as
    // another figure. The check against 0 makes sure that something really arrived.
    EXPECT_FLOAT_EQ(control->getControlValue(), preset->GetParameterFloatValue(index));
    EXPECT_GT(control->getControlValue(), 0.0f);

    // This is the editor's own way to change a value. The pass above has emptied the queue, so a
    // message found now could only be this change coming back to the editor.
    controller.audioUnit()->setParameter(index, 0.25f);
    EXPECT_FLOAT_EQ(preset->GetParameterFloatValue(index), 0.25f);
    EXPECT_EQ(controller.getSynth()->GetOutputMessageQueue()->ReadNextMessage(), nullptr);
}

// The header shows its second page while files wait for transfer or a control is edited (what
// finished transfers do is the cloud tests' business).
TEST_F(FeedbackTest, TheHeaderShowsItsTransferPageWhileFilesWaitOrAControlIsEdited) {
    auto* header = dynamic_cast<UIMultiview*>(controller.getViewWithName("_multiViewHeader").get());
    ASSERT_NE(header, nullptr);
    // Any waiting file brings up page 1, and the page goes back to 0 at the first pass that finds
    // none.
    controller.filesWaiting = 2;
    controller.onTimer();
    EXPECT_EQ(header->getSelectedIndex(), 1);
    controller.filesWaiting = 0;
    controller.onTimer();
    EXPECT_EQ(header->getSelectedIndex(), 0);
    auto control = Control(3);
    // No file waits at this point, so the edit alone must bring up the second page. endEdit has to
    // be given the same control for the page to return.
    controller.beginEdit(control.get());
    controller.onTimer();
    EXPECT_EQ(header->getSelectedIndex(), 1);
    controller.endEdit(control.get());
    controller.onTimer();
    EXPECT_EQ(header->getSelectedIndex(), 0);
}

TEST_F(FeedbackTest, EngineMidiReachesEveryListenerWithItsSongPosition) {
    auto first = std::make_shared<ListeningView>(&controller);
    auto second = std::make_shared<ListeningView>(&controller);
    controller.addMidiListener(first.get());
    controller.addMidiListener(second.get());
    // Fixes the tempo and puts the song at position 0, so that a time stamp counted in samples can
    // be turned into beats with GetSamplesPerBeat.
    controller.getSynth()->SetTempoBPMSongPositionTimeSignature(120.0f, 0.0f, 4, 4);
    const float samplesPerBeat = controller.getSynth()->GetSamplesPerBeat();
    ASSERT_GT(samplesPerBeat, 0.0f);
    // The braces zero the fields that are not set below, so nothing left over in memory reaches
    // the listeners.
    SMidiMessage note{};
    // The status byte holds two figures: the upper half of 0x93 is 9, a note on, and the lower
    // half is channel 3. The views get them apart, as kind and channel.
    note.status = 0x93;
    note.data.data.data1 = 64;
    note.data.data.data2 = 90;
    // Two beats in samples, so position 2.0 is expected. The cast may drop part of a sample, which
    // is at most 1e-4 of a beat once a beat has 10,000 samples or more, hence the tolerance in the
    // check.
    note.timeStamp = static_cast<int64_t>(samplesPerBeat * 2);
    note.arpeggiatorStep = 5;
    controller.getSynth()->GetOutputMessageQueue()->WriteMidiMessage(note);
    controller.getSynth()->GetOutputMessageQueue()->WriteMessage(eUIMessageController1);  // read and dropped
    controller.onTimer();
    for (const ListeningView* view : {first.get(), second.get()}) {
        ASSERT_EQ(view->heard.size(), 1u);
        const ListeningView::Heard& h = view->heard[0];
        EXPECT_EQ(h.kind, 9);
        EXPECT_EQ(h.channel, 3);
        EXPECT_EQ(h.data1, 64);
        EXPECT_EQ(h.data2, 90);
        EXPECT_EQ(h.layer, 0);
        EXPECT_EQ(h.step, 5);
        EXPECT_NEAR(h.position, 2.0f, 1e-4f);
    }
    // One pass reads the queue to its end. The controller message after the note is gone too,
    // although no listener heard it.
    EXPECT_EQ(controller.getSynth()->GetOutputMessageQueue()->ReadNextMessage(), nullptr);
    // The same note goes out once more. The removed view stays at one message and the other goes
    // to two, so removal affects only the view it names.
    controller.removeMidiListener(first.get());
    controller.getSynth()->GetOutputMessageQueue()->WriteMidiMessage(note);
    controller.onTimer();
    EXPECT_EQ(first->heard.size(), 1u);
    EXPECT_EQ(second->heard.size(), 2u);
}

TEST_F(FeedbackTest, AKeyboardNoteIsLoggedAndPlayedAtTheNextBlock) {
    // Starts from an empty output queue, so nothing from the engine's start mixes with the
    // keyboard's note.
    ASSERT_EQ(controller.getSynth()->GetOutputMessageQueue()->ReadNextMessage(), nullptr);
    const uint8_t noteOn[3] = {0x90, 60, 100};
    controller.onMidiMessageReceivedFromUI(noteOn);
    // The log writes the bytes in decimal: 0x90 is 144, followed by key 60 and velocity 100.
    EXPECT_EQ(controller.audioUnit()->getMidiLog(), "0 Midi Note On\ttimestamp:0\t 0 144 60 100\n");
    CChannelInterface* synth = controller.getSynth();
    const int frames = synth->GetBlockSize();
    ASSERT_GT(frames, 0);
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    // The call brings no events of its own, only nulls and a zero, so a note among the packets
    // afterwards must have come from the keyboard through the input queue.
    ASSERT_TRUE(
        synth->ProcessMidiMessagesAndRenderAudio(nullptr, 0, nullptr, nullptr, left.data(), right.data(), frames));
    bool played = false;
    // The packets are searched and no fixed place is expected, so the test does not depend on what
    // else the block holds.
    for (int i = 0; i < synth->GetNumberOfInternalPackets(); ++i) {
        const MidiPacket& packet = synth->GetInternalPacketList()[i];
        played = played || (packet.status == 0x90 && packet.data1 == 60 && packet.data2 == 100);
    }
    EXPECT_TRUE(played);
}

// ---- Global settings ----

class SettingsTest : public FeedbackTest {
protected:
    void SetUp() override {
        FeedbackTest::SetUp();
        // The engine made its folder in the first test's container.
        std::filesystem::create_directories(std::filesystem::path(ConfigFile()).parent_path());
    }
    // The control is the only argument globalParameterChanged gets, and both tag and value are
    // read from it. The value must therefore be set before the call.
    void Change(int tag, float value) {
        auto control = Control(tag);
        control->setControlValue(value);
        controller.globalParameterChanged(control.get());
    }
    // The buffer starts zeroed and only 511 of its 512 bytes are offered, so the path always ends
    // in a zero byte when it is turned into a string.
    static std::string ConfigFile() {
        char path[512] = {};
        CEngineGlobals::GetPath(path, 511, eSettingUserConfigFile);
        return path;
    }
    CEngineInterface& Engine() { return *controller.getEngine(); }
};

TEST_F(SettingsTest, ChangesAreStoredInTheEngineAndSaved) {
    // Removed first, so that finding the file after the change proves that this change wrote it.
    std::filesystem::remove(ConfigFile());
    // The control counts from 420 Hz: 420 + 20 = 440. The failed save test below uses 22, which
    // gives 442.
    Change(CommandTag::kA4Frequency, 20.0f);
    EXPECT_EQ(Engine().GetA4ReferenceFrequency(), 440);
    ASSERT_TRUE(std::filesystem::exists(ConfigFile()));
    // The root note counts from note 24: 24 + 36 = 60. The display test goes the other way and
    // shows note 24 as 0.
    Change(CommandTag::kScaleRootNote, 36.0f);
    EXPECT_EQ(Engine().GetGlobalScaleRootNote(), 60);
    Change(CommandTag::kVelocitySensitive, 0.0f);
    EXPECT_FALSE(Engine().GetKeyboardVelocitySensitivity());
    // A half is enough to switch the MIDI output on, so the value need not be a full 1.
    Change(CommandTag::kMIDIOutput, 0.5f);
    EXPECT_TRUE(Engine().GetMidiOutputEnabled());
    Change(CommandTag::kKeyboardHold, 1.0f);
    EXPECT_TRUE(controller.globalSettings().keyboardHold());
    // These two values are places in a list of choices and not the figures themselves: place 3 is
    // a buffer of 2048 and place 1 is a rate of 48000.
    Change(CommandTag::kHardwareBufferSize, 3.0f);
    Change(CommandTag::kHardwareSampleRate, 1.0f);
    EXPECT_EQ(Engine().GetHardwareBufferSize(), 2048);
    EXPECT_EQ(Engine().GetHardwareSampleRate(), 48000);
    // A tag of the settings' range that stores nothing (the one between the keyboard's octave and
    // hold has no name) still rewrites the file.
    std::filesystem::remove(ConfigFile());
    Change(CommandTag::kKeyboardOctave + 1, 1.0f);
    EXPECT_TRUE(std::filesystem::exists(ConfigFile()));
    // The last change stored nothing of its own, yet the new file holds the sample rate set
    // earlier. So a save writes the stored settings and not just the one that changed.
    const std::string saved = testsupport::ReadTextFile(ConfigFile());
    EXPECT_NE(saved.find("48000"), std::string::npos);
    EXPECT_FALSE(UIAlertController::currentAlert());
}

TEST_F(SettingsTest, TheGlobalScaleLoadsTheChosenScaleFirst) {
    // Value 3 is chosen further down, so the test needs at least three scales.
    ASSERT_GE(Engine().GetNumberOfScales(), 3);
    Change(CommandTag::kGlobalScale, 0.0f);
    EXPECT_EQ(Engine().GetGlobalScaleIndex(), 0);
    Change(CommandTag::kGlobalScale, 3.0f);
    EXPECT_EQ(Engine().GetGlobalScaleIndex(), 3);
    // The choice counts from 1 and the scales from 0, so choice 3 loads scale 2. Choice 0 has no
    // scale behind it. The highest valid choice is therefore the number of scales itself, and one
    // more is refused.
    EXPECT_TRUE(Engine().GetScale(2)->IsLoaded());
    Change(CommandTag::kGlobalScale,
           static_cast<float>(Engine().GetNumberOfScales() + 1));  // not offered: nothing changes
    EXPECT_EQ(Engine().GetGlobalScaleIndex(), 3);
}

TEST_F(SettingsTest, AFailedSaveIsToldToTheUser) {
    std::filesystem::remove(ConfigFile());
    // A file cannot be opened for writing where a folder has its name, which makes the save fail
    // on purpose. The remove before it is needed because no folder can be made over an existing
    // file.
    std::filesystem::create_directories(ConfigFile());  // a folder where the file should go
    Change(CommandTag::kA4Frequency, 22.0f);
    EXPECT_EQ(Engine().GetA4ReferenceFrequency(), 442);  // the change stays in effect
    auto alert = UIAlertController::currentAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Mirovel iOS");
    EXPECT_NE(alert->message().find("could not be saved"), std::string::npos);
    // Takes the folder away again, so that later saves to this path can make their file.
    std::filesystem::remove_all(ConfigFile());
}

TEST_F(SettingsTest, ShowingTheSettingsConvertsAndLimitsWithoutStoring) {
    struct Shown {
        int tag;
        float value;
    };
    // Set in the engine directly, past the controls, so that loadGlobalParameters is the one step
    // that moves values towards the screen.
    Engine().SetA4ReferenceFrequency(442);
    Engine().SetGlobalScaleRootNote(24);
    Engine().SetKeyboardXController(7);
    Engine().SetKeyboardYController(9);
    Engine().SetKeyboardVelocitySensitivity(false);
    // Two rows convert: 442 - 420 = 22 and 24 - 24 = 0. The two keyboard controllers are limited:
    // a stored 7 shows as 3 and a stored 9 as 5.
    const Shown cases[] = {{CommandTag::kA4Frequency, 22.0f},        {CommandTag::kScaleRootNote, 0.0f},
                           {CommandTag::kKeyboardXController, 3.0f}, {CommandTag::kKeyboardYController, 5.0f},
                           {CommandTag::kVelocitySensitive, 0.0f},   {128, 0.5f}};
    std::vector<std::shared_ptr<UIBaseControl>> controls;
    for (const Shown& c : cases) {
        controls.push_back(Control(c.tag));
        // No case expects -7, so a control that loading passes over cannot match by accident.
        controls.back()->setControlValue(-7.0f);
    }
    controller.loadGlobalParameters();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_FLOAT_EQ(controls[i]->getControlValue(), cases[i].value) << cases[i].tag;
    // The limit applies to what is shown only. Writing the shown 3 and 5 back would change the
    // user's settings just by opening the page.
    EXPECT_EQ(Engine().GetKeyboardXController(), 7);
    EXPECT_EQ(Engine().GetKeyboardYController(), 9);
    Engine().SetA4ReferenceFrequency(440);
    Engine().SetKeyboardVelocitySensitivity(true);
}

// ---- Modulation editing ----

constexpr int kSource = 5;
constexpr int kParameter = 329;  // a modulatable parameter

TEST_F(FeedbackTest, DroppingASourceAddsOneRouteAndSelectsIt) {
    EmptyMatrix();
    ASSERT_NE(preset->GetModulateableParameter(kParameter), nullptr);
    auto target = Control(kParameter);
    auto matrixSource = Control(735 + 12);
    controller.onModulationSourceDragged(kSource, kParameter);
    // The matrix stores a source as its index times 128, so source 5 reads 640. The drop fills in
    // type 128 and curve 8192 and leaves the via at 0.
    EXPECT_EQ(Row(0).m_nSource, 640);
    EXPECT_EQ(Row(0).m_nVia, 0);
    EXPECT_EQ(Row(0).m_nType, 128);
    EXPECT_EQ(Row(0).m_nCurve, 8192);
    EXPECT_EQ(Row(0).m_nTarget, kParameter);
    EXPECT_EQ(preset->GetNumberOfUsedModulations(), 1);
    EXPECT_EQ(controller.getModulationSourceIndex(), kSource);
    // The drop also selects its source, and the selected source is marked on the controls it
    // modulates. That is why both the controller and the target control now answer 5.
    EXPECT_EQ(target->getModulationSource(), kSource);
    EXPECT_EQ(controller.modulation().numberOfTargets(), 1);
    // Again: the same row, nothing added.
    controller.onModulationSourceDragged(kSource, kParameter);
    EXPECT_EQ(preset->GetNumberOfUsedModulations(), 1);
    // A target of 0 marks an unused row, so the second drop has found the existing route and has
    // not taken row 1.
    EXPECT_EQ(Row(1).m_nTarget, 0);
    // Selecting none clears the marks.
    controller.setModulationSourceIndex(0);
    EXPECT_EQ(target->getModulationSource(), 0);
    EXPECT_EQ(controller.getModulationSourceIndex(), 0);
}

TEST_F(FeedbackTest, ADropOnAFullMatrixIsRefusedWithAnAlert) {
    EmptyMatrix();
    for (int row = 0; row < CComplexMidiSynthPreset::kMatrixRows; ++row)
        ASSERT_GE(preset->AddModulation(static_cast<int16_t>(row), 356, 128 * (1 + row % 20), 128, 8192, 0, 8192), 0);
    // All 36 rows are taken, with the sources 1 to 20 used in turn (row 20 starts again at 1) and
    // 356 as the target. Source 24 on another parameter matches none of them, so the drop can only
    // ask for a new row.
    ASSERT_EQ(preset->GetNumberOfUsedModulations(), 36);
    // A copy and not a reference, since a reference would change along with the row and the
    // comparison below would always hold.
    const SModulationMatrixRow last = Row(35);
    controller.onModulationSourceDragged(24, kParameter);
    auto alert = UIAlertController::currentAlert();
    ASSERT_TRUE(alert);
    EXPECT_NE(alert->message().find("36"), std::string::npos);
    EXPECT_EQ(Row(35).m_nTarget, last.m_nTarget);
    // A refused drop does not select its source either, so no control is marked for a route that
    // does not exist.
    EXPECT_EQ(controller.getModulationSourceIndex(), 0);
}

TEST_F(FeedbackTest, TheSecondRowOfAPairTakesItsSourceFromTheFirst) {
    EmptyMatrix();
    ASSERT_EQ(preset->AddModulation(11, 0, 0, 128, 8192, 0, 8192), -1);  // rows up to 11 in use, none targeted
    ASSERT_GE(preset->AddModulation(356, 3 * 128, 128, 8192, 2 * 128, 3 * 1024), 0);  // row 12, its pair with 13
    ASSERT_EQ(Row(12).m_nTarget, 356);
    // Row 13 gets a source, via, curve, type and amount that all differ from row 12's. This makes
    // visible which fields are copied and which stay.
    ASSERT_EQ(preset->UpdateModulation(13, 0, 7 * 128, 0, 4000, 9 * 128, 5 * 1024), 1);
    // Giving the second row a target copies source 3 x 128, via 2 x 128 and curve 3 x 1024 from
    // row 12 over its own 7 x 128, 9 x 128 and 5 x 1024.
    controller.onModulationParameterChanged(13, 396);
    EXPECT_EQ(Row(13).m_nTarget, 396);
    EXPECT_EQ(Row(13).m_nSource, 3 * 128);
    EXPECT_EQ(Row(13).m_nVia, 2 * 128);
    EXPECT_EQ(Row(13).m_nCurve, 3 * 1024);
    EXPECT_EQ(Row(13).m_nType, 0);  // type and amount are the row's own
    EXPECT_EQ(Row(13).m_nAmount, 4000);
    // The selection follows the row's source after the copy: 3 x 128 / 128 = 3, and not the 7 that
    // the row held before.
    EXPECT_EQ(controller.getModulationSourceIndex(), 3);
    // Row 12 keeps its own fields.
    controller.onModulationParameterChanged(12, 340);
    EXPECT_EQ(Row(12).m_nTarget, 340);
    EXPECT_EQ(Row(12).m_nSource, 3 * 128);
    // The source and via handlers; row -1 only changes the selection.
    controller.onModulationSourceChanged(12, 6);
    EXPECT_EQ(Row(12).m_nSource, 6 * 128);
    controller.onModulationSourceViaChanged(12, 4);
    EXPECT_EQ(Row(12).m_nVia, 4 * 128);
    controller.onModulationSourceChanged(-1, 2);
    controller.onModulationSourceViaChanged(-1, 2);
    controller.onModulationParameterChanged(-1, 2);
    EXPECT_EQ(controller.getModulationSourceIndex(), 2);
}

TEST_F(FeedbackTest, AmountsAreHeldInsideTheRangeBeforeScaling) {
    // An amount is multiplied by 16384 and cut to a whole number: 0.5 gives 8192 and 0.0001 gives
    // 1.6384, stored as 1. The limit comes first because 2.5 x 16384 = 40960 does not fit in 16
    // bits.
    const struct {
        float amount;
        int16_t stored;
    } cases[] = {{0.5f, 8192}, {-1.0f, -16384}, {1.0f, 16384}, {2.5f, 16384}, {-3.0f, -16384}, {0.0001f, 1}};
    for (const auto& c : cases) EXPECT_EQ(CModulationEditor::amountToStored(c.amount), c.stored) << c.amount;
    // Comparisons with a NaN are all false, so a plain limit can let it through to the cast, where
    // the result is undefined. It is therefore stored as 0.
    EXPECT_EQ(CModulationEditor::amountToStored(std::nanf("")), 0);

    // Written into the row, and shown back in the matrix dialog's amount control.
    EmptyMatrix();
    ASSERT_EQ(preset->AddModulation(11, 0, 0, 128, 8192, 0, 8192), -1);
    // The amount starts at 100, well away from the 8192 expected later. The call above has used up
    // the rows to 11, so this route is row 12.
    ASSERT_GE(preset->AddModulation(356, 3 * 128, 128, 100, 0, 8192), 0);
    // The matrix dialog has one control per row for each field, tagged from a base: 807 + 12 for
    // this row's amount and 771 + 12 for its type.
    auto amount = Control(807 + 12);
    auto type = Control(771 + 12);
    controller.onModulationAmountChanged(12, 0.5f);
    EXPECT_EQ(Row(12).m_nAmount, 8192);
    controller.onModulationTypeChanged(12, 0);
    EXPECT_EQ(Row(12).m_nType, 0);
    // Goes the other way, from the rows to the dialog's controls: 8192 / 16384 = 0.5.
    controller.initializeModulationMatrix();
    EXPECT_FLOAT_EQ(amount->getControlValue(), 0.5f);
    EXPECT_FLOAT_EQ(type->getControlValue(), 0.0f);
}

TEST_F(FeedbackTest, ATypeChangeRedrawsOnlyTheEditorsOfThatRowsTarget) {
    EmptyMatrix();
    // Both rows share one source and differ in target, so both controls belong to the selection
    // and only the row number can tell them apart.
    ASSERT_EQ(preset->AddModulation(kParameter, kSource * 128, 128, 9000, 0, 8192), 0);
    ASSERT_EQ(preset->AddModulation(356, kSource * 128, 128, 9000, 0, 8192), 1);
    // The routes were written straight into the preset, past the controller, so the source data is
    // refreshed before the selection collects its targets.
    preset->UpdateModulationSources();
    auto first = Control(kParameter);
    auto second = Control(356);
    controller.setModulationSourceIndex(kSource);
    ASSERT_EQ(controller.modulation().numberOfTargets(), 2);
    const int firstBefore = first->redrawCount();
    const int secondBefore = second->redrawCount();
    controller.onModulationTypeChanged(1, 0);
    EXPECT_EQ(first->redrawCount(), firstBefore);
    EXPECT_GT(second->redrawCount(), secondBefore);
    // A row of another source redraws nothing.
    controller.setModulationSourceIndex(3);
    // Counted after the new selection and not before it, because losing the mark of the old source
    // may itself redraw the control.
    const int secondAfter = second->redrawCount();
    controller.onModulationAmountChanged(1, 0.25f);
    EXPECT_EQ(second->redrawCount(), secondAfter);
}

// ---- Help and links ----

TEST_F(FeedbackTest, TheHelpMenuOpensItsLinksAndIgnoresOtherValues) {
    EXPECT_TRUE(controller.showHelpPopupMenu());
    auto* menu = dynamic_cast<UIKWMenu*>(controller.getCurrentMenu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->menuTag(), CommandTag::kPageSelector);
    std::vector<int> ids;
    // Items with an id of 0 or less cannot be links, so only the positive ids are compared, in the
    // order of the menu.
    for (const auto& item : menu->menuItems())
        if (item.id > 0) ids.push_back(item.id);
    EXPECT_EQ(ids, (std::vector<int>{10, 12, 14, 15}));

    controller.onMenuSelected(CommandTag::kPageSelector, 14);
    controller.onMenuSelected(CommandTag::kPageSelector, 15);
    // Called without the menu, to show that both ways end in the same list of opened links.
    controller.gotoLink(6);
    const std::vector<std::string>& opened = UIApplication::sharedApplication().openedURLs();
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_NE(opened[0].find("categoryId=3"), std::string::npos);
    EXPECT_NE(opened[1].find("categoryId=8"), std::string::npos);
    EXPECT_NE(opened[2].find("facebook"), std::string::npos);
    // Values outside the list, and other menus, do nothing.
    for (int index : {-1, 11, 1000}) controller.gotoLink(index);
    controller.onMenuSelected(CommandTag::kPageSelector, 30);
    controller.onMenuSelected(CommandTag::kPageSelector, 9);
    // Item 14 is a valid choice, but menu 1 is not the help menu. The tag is checked as well as
    // the item.
    controller.onMenuSelected(1, 14);
    EXPECT_EQ(UIApplication::sharedApplication().openedURLs().size(), 3u);

    // The manual opens in the preview, which is dropped when it ends.
    controller.onMenuSelected(CommandTag::kPageSelector, 10);
    const std::vector<std::string> previewed = UIDocumentInteractionController::previewedDocuments();
    ASSERT_EQ(previewed.size(), 1u);
    EXPECT_NE(previewed[0].find("/MirovelIosUserManual.pdf"), std::string::npos);
    // The helper holds the viewer while the preview is open and lets it go when the preview is
    // dismissed, so a pointer taken here must not be used after that.
    ASSERT_NE(controller.helpLinks().documentViewer(), nullptr);
    controller.helpLinks().documentViewer()->dismissPreviewAnimated(true);
    EXPECT_EQ(controller.helpLinks().documentViewer(), nullptr);
    // Runs whatever the dismissal has posted while the controller still exists.
    DispatchQueue::main().drain();
}

TEST_F(FeedbackTest, TheFirstRatingCallOfARunCountsOneUse) {
    // The note that this run was counted belongs to the class and not to a controller, so an
    // earlier test in the same process could have set it.
    CHelpLinks::forgetCountedUse();
    // In the system clock's seconds, as the count takes them (time() reads a coarser clock, which
    // may still be in the second before).
    const auto seconds = [] {
        return static_cast<int64_t>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
    };
    // The stored time must lie between this reading and one taken after the call. Both are cut to
    // whole seconds, so the ends are included and a call within a single second passes.
    const int64_t before = seconds();
    controller.showRatingView();
    NSUserDefaults defaults = NSUserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults.integerForKey("UseCount"), 1);
    EXPECT_GE(defaults.integerForKey("FirstRunTime"), before);
    EXPECT_LE(defaults.integerForKey("FirstRunTime"), seconds());
    controller.showRatingView();  // the same run
    EXPECT_EQ(NSUserDefaults::standardUserDefaults().integerForKey("UseCount"), 1);
    // Clearing the note stands for a new start of the program. The count itself is in the user
    // defaults and goes on from 1 to 2.
    CHelpLinks::forgetCountedUse();
    controller.showRatingView();
    EXPECT_EQ(NSUserDefaults::standardUserDefaults().integerForKey("UseCount"), 2);
    // Two uses are not enough to ask the user for a review.
    EXPECT_EQ(UIApplication::sharedApplication().reviewRequestCount(), 0);
}

}  // namespace
