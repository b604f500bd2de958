// Factory and user presets, the full state and the view configurations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "editor/EditorController.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineGlobals.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CMasterChunk.h"
#include "foundation/CParameterMetadata.h"
#include "library/CPresetManager.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MainScreen.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "platform/uikit/UIViewController.h"
#include "support/LibraryServicesFixture.h"
#include "tests/audiounit/StandInHost.h"
#include "tests/support/TestSupport.h"

namespace {

using hosttest::StandInHost;

// Turns a parameter's short id into its position in the master chunk, the index the preset's
// getters and setters take, so the tests hold no fixed numbers.
int Index(const char* id) { return CParameterMetadata::GetInstance()->GetMasterChunk()->GetParameterIndex(id); }

// The values stand in index order, so position i in the result is parameter i, and two snapshots
// can be compared element by element.
std::vector<float> AllValues(CComplexMidiSynthPreset* preset) {
    std::vector<float> values;
    for (int i = 0; i < preset->GetNumberOfParameters(); ++i) values.push_back(preset->GetParameterFloatValue(i));
    return values;
}

// Every value equal to the other's within one stored step (1/16256).
void ExpectSameValues(const std::vector<float>& actual, const std::vector<float>& expected) {
    // A size mismatch ends this helper before the loop could read past the shorter vector; the
    // calling test itself goes on.
    ASSERT_EQ(actual.size(), expected.size());
    int differing = 0;
    for (size_t i = 0; i < actual.size(); ++i)
        if (std::fabs(actual[i] - expected[i]) > 1.0f / 16256.0f) {
            // A non-fatal failure, so one run lists several differing parameters; the sixth one
            // ends the loop, which keeps a wholly different sound from flooding the log.
            ADD_FAILURE() << "parameter " << i << ": " << actual[i] << " instead of " << expected[i];
            if (++differing > 5) return;
        }
}

// A few values away from their defaults, continuous and discrete.
void ChangeSound(CComplexMidiSynthPreset* preset, float amount) {
    // Only o1ps and o1vl follow amount: 0.3 gives 0.3 and 0.15. The other two get the same values
    // at every call, so a second call with another amount leaves them as they were.
    preset->SetParameterFloatValue(Index("o1ps"), amount, false);
    preset->SetParameterFloatValue(Index("f1ft"), 2.0f, false);
    preset->SetParameterFloatValue(Index("o1vl"), amount / 2.0f, false);
    preset->SetParameterFloatValue(Index("o1t1"), 1.0f, false);
}

// Saves a changed sound, changes it again, restores it, and then gives the same state to a second
// unit. Values are compared within a stored step, the saved bytes exactly.
TEST(StateTest, TheFullStateRoundTripsExactlyAndRestoresEveryParameter) {
    StandInHost host;
    CComplexMidiSynthPreset* preset = host.Unit().getPreset();
    ChangeSound(preset, 0.3f);
    const std::vector<float> saved = AllValues(preset);
    const NSDictionary state = host.Unit().fullState();
    EXPECT_EQ(state.allKeys(), std::vector<std::string>{"data"});
    const NSData* data = state.dataForKey("data");
    ASSERT_NE(data, nullptr);
    ASSERT_GT(data->size(), 56u);

    ChangeSound(preset, 0.9f);
    // ChangeSound writes 2 here whatever its amount, so this parameter is moved separately;
    // otherwise the restore would have no change of it to undo.
    preset->SetParameterFloatValue(Index("f1ft"), 5.0f, false);
    // Makes sure the sound really differs before the restore, since the comparison after it would
    // otherwise pass even if setFullState did nothing.
    ASSERT_NE(AllValues(preset), saved);
    host.Unit().setFullState(state);
    ExpectSameValues(AllValues(preset), saved);
    // The same bytes again.
    EXPECT_EQ(*host.Unit().fullState().dataForKey("data"), *data);

    // A second unit takes the same sound from the state.
    StandInHost other;
    other.Unit().setFullState(state);
    ExpectSameValues(AllValues(other.Unit().getPreset()), saved);
    EXPECT_EQ(*other.Unit().fullState().dataForKey("data"), *data);
}

// One unit takes all the bad states in turn, so a value altered by one of them shows at that index
// and stays visible in those after it.
TEST(StateTest, AnEmptyOrCorruptStateChangesNothing) {
    StandInHost host;
    CComplexMidiSynthPreset* preset = host.Unit().getPreset();
    ChangeSound(preset, 0.4f);
    // Compared exactly further down, without the tolerance of a stored step: a rejected state must
    // not write a value at all, not even a rounded one.
    const std::vector<float> before = AllValues(preset);
    const NSData good = *host.Unit().fullState().dataForKey("data");

    // Entry 0 stays an empty dictionary without the data key. The others have the key, with a
    // string in place of bytes, too few bytes, half a valid state, one altered byte and random
    // bytes.
    std::vector<NSDictionary> bad(6);
    bad[1].setObject(std::string("text"), "data");
    bad[2].setObject(NSData{1, 2, 3, 4, 5}, "data");
    NSData cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    bad[3].setObject(cut, "data");
    NSData maker = good;
    // Exclusive-or with 0xFF inverts all eight bits, so the byte is sure to differ whatever it
    // held, while the length and the other bytes stay valid.
    maker[8] ^= 0xFF;
    bad[4].setObject(maker, "data");
    // A fixed seed gives the same noise in every run. It is as long as a valid state, so its
    // length alone can't give it away.
    std::mt19937 random(7);
    NSData noise(good.size());
    for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
    bad[5].setObject(noise, "data");
    for (size_t i = 0; i < bad.size(); ++i) {
        host.Unit().setFullState(bad[i]);
        EXPECT_EQ(AllValues(preset), before) << i;
    }
    // After all the rejected states the unit must still render a block without an error.
    ASSERT_EQ(host.Call(512), noErr);
}

TEST(PresetTest, UserPresetsAreRememberedAndNamelessOnesIgnored) {
    StandInHost host;
    MirovelAUv3AudioUnit& unit = host.Unit();
    EXPECT_TRUE(unit.supportsUserPresets());
    EXPECT_FALSE(unit.currentPreset());
    unit.setCurrentPreset(nullptr);
    EXPECT_FALSE(unit.currentPreset());
    const std::vector<float> before = AllValues(unit.getPreset());
    // Audio Units number user presets below zero and factory presets from zero up, so -1 can't be
    // taken for a position in the factory list.
    const AUAudioUnitPreset mine(-1, "Mine");
    unit.setCurrentPreset(&mine);
    ASSERT_TRUE(unit.currentPreset());
    EXPECT_EQ(unit.currentPreset()->name, "Mine");
    EXPECT_EQ(unit.currentPreset()->number, -1);
    EXPECT_EQ(unit.currentFactoryPresetIndex(), -1);
    EXPECT_EQ(AllValues(unit.getPreset()), before);  // nothing loaded
    const AUAudioUnitPreset nameless(-2, "");
    unit.setCurrentPreset(&nameless);
    EXPECT_EQ(unit.currentPreset()->name, "Mine");
}

// A library with three factory presets and a user preset that shares a factory preset's name.
class FactoryPresetTest : public ::testing::Test {
protected:
    // The process is prepared before the library's manager is fetched. If the manager is null, the
    // fatal failure here makes googletest skip the test body, so the tests use the pointer
    // unchecked.
    void SetUp() override {
        hosttest::PrepareProcess();
        m_pManager = testsupport::LibraryServicesOf().presets;
        ASSERT_NE(m_pManager, nullptr);
    }
    // The default preset's name is static and outlives the test. Clearing it here also works when
    // a failed assertion leaves the test body early.
    void TearDown() override { CEngineGlobals::m_strDefaultPreset[0] = '\0'; }

    // Saves the unit's sound under path with the parameter o1ps at value.
    static void SavePreset(CChannelInterface* channel, const std::string& path, float value) {
        // Changes the channel's own preset in place, so files saved one after another hold the
        // same sound but for this value, which later tells which file was loaded.
        channel->GetPreset()->SetParameterFloatValue(Index("o1ps"), value, false);
        ASSERT_TRUE(testsupport::WriteTextFile(path + ".tmp", ""));
        ASSERT_TRUE(channel->SavePreset(path.c_str())) << path;
    }

    CPresetManager* m_pManager = nullptr;
    testsupport::TempFolder m_Folder;
};

TEST_F(FactoryPresetTest, FactoryPresetsComeFromTheLibraryAndLoadByNumber) {
    size_t installed = 0;
    {
        // The installed factory presets, numbered in order; with no default preset none is current.
        StandInHost host;
        const std::vector<AUAudioUnitPreset> presets = host.Unit().factoryPresets();
        // Counted before the test's folder joins the library, so the later check needs no fixed
        // number of installed presets.
        installed = presets.size();
        for (size_t i = 0; i < presets.size(); ++i) EXPECT_EQ(presets[i].number, static_cast<int64_t>(i));
        EXPECT_FALSE(host.Unit().currentPreset());
        EXPECT_EQ(host.Unit().currentFactoryPresetIndex(), -1);
    }
    {
        StandInHost writer;
        CChannelInterface* channel = writer.Unit().getSynth();
        SavePreset(channel, m_Folder.File("Factory Presets/Alpha.tvpr"), 0.1f);
        SavePreset(channel, m_Folder.File("Factory Presets/Beta.tvpr"), 0.2f);
        SavePreset(channel, m_Folder.File("Factory Presets/Gamma.tvpr"), 0.3f);
        // A user preset named like a factory one, found first by name.
        SavePreset(channel, m_Folder.File("A User Bank/Beta.tvpr"), 0.9f);
    }
    m_pManager->AddPresetSearchPath(m_Folder.Path().c_str(), true);
    m_pManager->RebuildPresetMetadata();

    StandInHost host;
    MirovelAUv3AudioUnit& unit = host.Unit();
    const std::vector<AUAudioUnitPreset> presets = unit.factoryPresets();
    // Four files were written but only three are counted: the Beta in the user bank must not
    // appear among the factory presets.
    ASSERT_EQ(presets.size(), installed + 3);
    // Number and position must agree, because the numbers found below are used as indexes into
    // this list.
    for (size_t i = 0; i < presets.size(); ++i) EXPECT_EQ(presets[i].number, static_cast<int64_t>(i));
    // The three written here, in the library's name order among the installed ones.
    auto numberOf = [&](const char* name) {
        for (const AUAudioUnitPreset& p : presets)
            if (p.name == name) return static_cast<size_t>(p.number);
        // The failure is recorded without stopping the test; 0 is returned so that the lambda
        // still yields a number.
        ADD_FAILURE() << name << " is not listed";
        return size_t{0};
    };
    const size_t alpha = numberOf("Alpha"), beta = numberOf("Beta"), gamma = numberOf("Gamma");
    // Only the relative order is checked, as installed presets may fall between these three.
    EXPECT_LT(alpha, beta);
    EXPECT_LT(beta, gamma);

    const int ps = Index("o1ps");
    unit.setCurrentPreset(&presets[beta]);
    EXPECT_NEAR(unit.getPreset()->GetParameterFloatValue(ps), 0.2f, 1e-3f);  // the factory Beta, not the user's
    ASSERT_TRUE(unit.currentPreset());
    EXPECT_EQ(unit.currentPreset()->name, "Beta");
    EXPECT_EQ(unit.currentFactoryPresetIndex(), static_cast<int32_t>(beta));
    unit.setCurrentPreset(&presets[gamma]);
    EXPECT_NEAR(unit.getPreset()->GetParameterFloatValue(ps), 0.3f, 1e-3f);
    // A number beyond the list changes the current preset and loads nothing.
    const int64_t beyond = static_cast<int64_t>(presets.size()) + 4;
    const AUAudioUnitPreset missing(beyond, "Missing");
    unit.setCurrentPreset(&missing);
    EXPECT_NEAR(unit.getPreset()->GetParameterFloatValue(ps), 0.3f, 1e-3f);
    // The index reports the number that was asked for even though no preset has it, while
    // currentPreset gives none; the sound stays Gamma's 0.3.
    EXPECT_EQ(unit.currentFactoryPresetIndex(), beyond);
    EXPECT_FALSE(unit.currentPreset());
    // Then a user preset.
    const AUAudioUnitPreset mine(-1, "Mine");
    unit.setCurrentPreset(&mine);
    EXPECT_EQ(unit.currentPreset()->name, "Mine");

    // The default preset, when it is a factory preset, is the current one at creation.
    std::snprintf(CEngineGlobals::m_strDefaultPreset, sizeof CEngineGlobals::m_strDefaultPreset, "%s", "Gamma");
    // The unit must be created after the name is written, since it is never told to select a
    // preset here: what it reports comes from its creation.
    StandInHost withDefault;
    ASSERT_TRUE(withDefault.Unit().currentPreset());
    EXPECT_EQ(withDefault.Unit().currentPreset()->name, "Gamma");
    EXPECT_EQ(withDefault.Unit().currentFactoryPresetIndex(), static_cast<int32_t>(gamma));
    EXPECT_NEAR(withDefault.Unit().getPreset()->GetParameterFloatValue(ps), 0.3f, 1e-3f);

    // Leave the library as the other tests expect it.
    std::filesystem::remove_all(m_Folder.Path());
    m_pManager->RebuildPresetMetadata();
}

TEST(ViewConfigurationTest, EverySizeIsSupportedAndASelectionSwitchesTheSkinOnTheMainQueue) {
    // The device model and the screen bounds are process-wide and are put back at the end of the
    // test; the skin chosen below is checked against these settings.
    platform::SetDeviceModel("iPad");
    platform::SetMainScreenBounds(1366, 1024);
    StandInHost host;
    MirovelAUv3AudioUnit& unit = host.Unit();
    const std::vector<AUAudioUnitViewConfiguration> sizes = {AUAudioUnitViewConfiguration(1024, 335, false),
                                                             AUAudioUnitViewConfiguration(1366.7, 600.2, false),
                                                             AUAudioUnitViewConfiguration(100, 2000, true)};
    // The result lists positions in the vector passed in, not sizes; even the narrow, tall third
    // entry is accepted.
    EXPECT_EQ(unit.supportedViewConfigurations(sizes), (std::vector<size_t>{0, 1, 2}));
    // The host's view has the size it selects; the layout pass after the build keeps that skin.
    host.Controller().viewController().setView(std::make_shared<UIView>(CGRectMake(0, 0, 1366, 600)));
    unit.selectViewConfiguration(sizes[1]);
    EXPECT_EQ(host.Controller().getCurrentSkinIndex(), -1);  // nothing until the main queue runs
    DispatchQueue::main().drain();
    // The fractions of the selected 1366.7 by 600.2 are dropped, which matches the 1366 by 600
    // view set above.
    EXPECT_EQ(host.Controller().skinSize().width, 1366.0);
    EXPECT_EQ(host.Controller().skinSize().height, 600.0);
    EXPECT_EQ(host.Controller().getCurrentSkinIndex(), 5);
    // Without a controller every position is supported and a selection does nothing.
    unit.setViewController(nullptr);
    EXPECT_EQ(unit.supportedViewConfigurations(sizes), (std::vector<size_t>{0, 1, 2}));
    // This size differs from the one in use, so a selection that still reached the controller
    // would show as another skin once the queue is drained.
    unit.selectViewConfiguration(sizes[0]);
    DispatchQueue::main().drain();
    EXPECT_EQ(host.Controller().getCurrentSkinIndex(), 5);
    platform::SetMainScreenBounds(0, 0);
    platform::SetDeviceModel("");
}

TEST(ViewConfigurationTest, ASelectionForAUnitThatIsGoneDoesNothing) {
    platform::SetDeviceModel("iPad");
    // Created outside the inner scope so that it outlives the unit and its skin index can still be
    // read after the queue has run.
    const std::unique_ptr<IEditorController> controller = MakeEditorController();
    {
        StandInHost host;
        controller->setAudioUnit(std::shared_ptr<MirovelAUv3AudioUnit>());
        host.Unit().setViewController(&controller->skinFitter());
        // The selection only takes effect on the main queue, which is not drained until the scope
        // has ended and the host with its unit is destroyed.
        host.Unit().selectViewConfiguration(AUAudioUnitViewConfiguration(1024, 335, false));
    }
    DispatchQueue::main().drain();
    // Still -1, the value before any skin is chosen: the late selection neither crashed nor
    // reached the controller.
    EXPECT_EQ(controller->getCurrentSkinIndex(), -1);
    platform::SetDeviceModel("");
}

}  // namespace
