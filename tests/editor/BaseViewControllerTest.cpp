// The editor controller as far as the unit needs it: the factory, engine access, the skin lists and the fit rule, and switching.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audiounit/MirovelAUv3AudioUnit.h"
#include "editor/BaseViewController.h"
#include "platform/foundation/MainScreen.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "tests/support/TestSupport.h"
#include "ui/views/CDSPDisplayHelpers.h"

namespace {

// Counts the skin switch's hooks.
class CountingController : public BaseViewController {
public:
    // Both counters start at zero and only grow, so a test compares totals since construction, not
    // the calls of one switch.
    int removed = 0;
    int created = 0;

protected:
    // The overrides do not call the base class, so a test sees when a switch would tear down or
    // build a skin while no skin view is made or removed by the hooks.
    void removeCurrentSkin() override { ++removed; }
    void createCurrentSkin() override { ++created; }
};

class ControllerTest : public testsupport::PlatformTest {
protected:
    void TearDown() override {
        // The screen bounds are set through a free platform function and outlive the controller
        // under test. Going back to 0 by 0 keeps a size given by one fit case from reaching the
        // next test.
        platform::SetMainScreenBounds(0, 0);
        PlatformTest::TearDown();
    }
    // Stores the index in the app group's defaults, not the standard ones. Call it before making
    // the controller that should see it. A failed ASSERT here returns from this helper alone; the
    // calling test goes on.
    static void SetSkinIndex(int64_t value) {
        NSUserDefaults defaults(BaseViewController::kAppGroupSuiteName);
        defaults.setInteger(value, "SkinIndex");
        ASSERT_TRUE(defaults.synchronize());
    }
    // Keeps the order of skins(), because a position in that list is the skin index that the fit
    // rule and the switch work with.
    static std::vector<std::string> Names(const BaseViewController& c) {
        std::vector<std::string> names;
        for (const auto& skin : c.skins()) names.push_back(skin->name());
        return names;
    }
};

TEST_F(ControllerTest, TheDevicesSkinListIsChosenByModelAndSkinIndex) {
    // The model is set before the controller is made, and a fresh controller follows each change
    // of model or index, so no check depends on a live controller noticing the change.
    platform::SetDeviceModel("iPad Pro");
    BaseViewController blue;
    EXPECT_EQ(Names(blue),
              (std::vector<std::string>{"MrvIPadBlueAU", "MrvIPadBlueAU2", "MrvIPadBlueProAU6", "MrvIPadBlueProAU7",
                                        "MrvIPadBlueProAU4", "MrvIPadBlueProAU5", "MrvIPadBlueProAU3"}));
    EXPECT_EQ(blue.skins()[1]->height(), 670);
    // -1 means that no skin is shown yet: making the controller builds the list but picks nothing
    // from it.
    EXPECT_EQ(blue.getCurrentSkinIndex(), -1);
    SetSkinIndex(1);
    BaseViewController metallic;
    EXPECT_EQ(Names(metallic), (std::vector<std::string>{"MrvIPadAU", "MrvIPadAU2", "MrvIPadProAU6", "MrvIPadProAU7",
                                                         "MrvIPadProAU4", "MrvIPadProAU5", "MrvIPadProAU3"}));
    // The second skin is 669 high here and 670 in the blue list, so the height shows that the
    // sizes change with the list and not just the names.
    EXPECT_EQ(metallic.skins()[1]->height(), 669);
    // Every device that is not an iPad gets the iPhone list, whatever "SkinIndex" holds.
    platform::SetDeviceModel("iPhone");
    BaseViewController phone;
    EXPECT_EQ(Names(phone), (std::vector<std::string>{"MrvIPhone678AU", "MrvIPhone678AU2", "MrvIPhone678PlusAU",
                                                      "MrvIPhone678PlusAU2", "MrvIPhone11XRAU", "MrvIPhone11XRAU2"}));
    EXPECT_EQ(phone.skins()[0]->width(), 667);
    EXPECT_EQ(phone.skins()[0]->height(), 202);
}

// One row of the fit rule: the device and its screen bounds, then the size offered to the view,
// then the index expected in that device's skin list.
struct FitCase {
    const char* model;
    int screenWidth, screenHeight, width, height;
    int expected;
};

// Building on ControllerTest gives each row its TearDown, which clears the bounds the row has set.
class FitRuleTest : public ControllerTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FitRuleTest, PicksTheLargestSkinThatFitsOrTheClosestAspect) {
    const FitCase c = GetParam();
    platform::SetDeviceModel(c.model);
    platform::SetMainScreenBounds(c.screenWidth, c.screenHeight);
    BaseViewController controller;
    EXPECT_EQ(controller.findSkinIndexForWidth(c.width, c.height), c.expected);
}

// Nine tenths of 670 is 603, so a height of 603 takes skin 1 while 600 stays with skin 0. On the
// phone, 100 by 1000 has an aspect of 0.1 against 667 / 202, about 3.3, for the first skin:
// nothing is close enough and the answer is 0. An empty size gives 0 as well, so the result can be
// used as an index.
INSTANTIATE_TEST_SUITE_P(Sizes, FitRuleTest,
                         ::testing::Values(FitCase{"iPad", 1366, 1024, 1366, 600, 5},  // the height limits
                                           FitCase{"iPad", 1024, 768, 1024, 335, 0},
                                           FitCase{"iPad", 1024, 768, 1024, 600, 0},
                                           FitCase{"iPad", 1024, 768, 1024, 603, 1},  // nine tenths of 670
                                           FitCase{"iPad", 1024, 768, 1024, 300, 2},  // aspect fallback
                                           FitCase{"iPad", 768, 1024, 768, 300, 5},   // portrait: aspect fallback
                                           FitCase{"iPad", 1366, 1024, 1366, 1024, 6},
                                           FitCase{"iPhone", 812, 375, 812, 300, 2},
                                           FitCase{"iPhone", 667, 375, 667, 375, 1},
                                           FitCase{"iPhone", 667, 375, 100, 1000, 0},  // nothing within an aspect of 1
                                           FitCase{"iPhone", 667, 375, 0, 0, 0}));

TEST_F(ControllerTest, SwitchingClampsIgnoresTheShownIndexAndRunsTheHooks) {
    platform::SetDeviceModel("iPad");
    CountingController controller;
    // 99 is past the end of the seven iPad skins and becomes the last index, 6.
    controller.setCurrentSkinIndex(99);
    EXPECT_EQ(controller.getCurrentSkinIndex(), 6);
    EXPECT_EQ(controller.created, 1);
    EXPECT_EQ(controller.removed, 0);  // nothing was shown before
    // Asking for the index already shown runs neither hook: created stays at 1.
    controller.setCurrentSkinIndex(6);
    EXPECT_EQ(controller.created, 1);
    // -5 becomes 0, which differs from the 6 shown, so this switch runs each hook once: created
    // goes from 1 to 2 and removed from 0 to 1.
    controller.setCurrentSkinIndex(-5);
    EXPECT_EQ(controller.getCurrentSkinIndex(), 0);
    EXPECT_EQ(controller.created, 2);
    EXPECT_EQ(controller.removed, 1);
    controller.setSkinSize(CGSizeMake(1024, 335));
    EXPECT_EQ(controller.skinSize().width, 1024.0);
    EXPECT_EQ(controller.skinSize().height, 335.0);
}

TEST_F(ControllerTest, TheFactoryMakesTheEffectOnlyForMusicEffects) {
    const struct {
        uint32_t type;
        bool effect;
    } cases[] = {
        {kAudioUnitType_MusicEffect, true}, {kAudioUnitType_MusicDevice, false}, {kAudioUnitType_Effect, false}};
    for (const auto& c : cases) {
        // A new controller for each type, so that the null synth checked next is the state before
        // any unit exists and not a leftover of the previous case.
        BaseViewController controller;
        EXPECT_EQ(controller.getSynth(), nullptr);
        AudioComponentDescription description;
        description.componentType = c.type;
        const auto unit = controller.createAudioUnitWithComponentDescription(description, nullptr);
        ASSERT_TRUE(unit);
        EXPECT_EQ(unit->isEffect(), c.effect);
        EXPECT_EQ(controller.audioUnit(), unit);
        // The link goes both ways: the controller holds the unit, and the unit points back at the
        // controller. The three getters below must hand out the unit's own objects, not copies.
        EXPECT_EQ(unit->viewController(), &controller);
        EXPECT_EQ(controller.getSynth(), unit->getSynth());
        EXPECT_EQ(controller.getPreset(), unit->getPreset());
        EXPECT_EQ(controller.getEngine(), unit->getEngine());
    }
}

TEST_F(ControllerTest, AUnitThatOutlivesItsControllerForgetsIt) {
    // Declared outside the block so that this reference keeps the unit alive after the controller
    // is destroyed.
    std::shared_ptr<MirovelAUv3AudioUnit> unit;
    {
        BaseViewController controller;
        AudioComponentDescription description;
        description.componentType = kAudioUnitType_MusicDevice;
        unit = controller.createAudioUnitWithComponentDescription(description, nullptr);
        ASSERT_TRUE(unit);
        EXPECT_EQ(unit->viewController(), &controller);
    }
    // The controller's end has to clear the unit's plain pointer to it; otherwise the unit would
    // go on using a destroyed object.
    EXPECT_EQ(unit->viewController(), nullptr);
    // Without a controller every view configuration is supported.
    EXPECT_EQ(unit->supportedViewConfigurations({AUAudioUnitViewConfiguration(10, 10, false)}), std::vector<size_t>{0});
}

// The views' curves and shapes read the running engine's tables and waveforms while a unit is
// set, and nothing once the controller is gone.
TEST_F(ControllerTest, TheViewsDrawFromTheEnginesTablesWhileAUnitIsSet) {
    // Two floats for each of the 64 points the calls below ask for; a smaller buffer would be
    // written past its end.
    std::vector<float> out(2 * 64);
    {
        // The block ends the controller before the last two checks, which need its tables to be
        // gone.
        BaseViewController controller;
        AudioComponentDescription description;
        description.componentType = kAudioUnitType_MusicDevice;
        ASSERT_TRUE(controller.createAudioUnitWithComponentDescription(description, nullptr));
        EXPECT_TRUE(CDSPDisplayHelpers::RenderFilterResponse(out.data(), 64, 0.5f, 0.3f, 0.5f, 0, 0));
        EXPECT_TRUE(
            CDSPDisplayHelpers::RenderADSREnvelope(out.data(), 64, 0, 0.2f, 0.5f, 0.2f, 0.5f, 0.5f, 0.2f, 0.5f));
        // The built-in waveforms are always loaded: a period of the first swings both ways.
        ASSERT_TRUE(CDSPDisplayHelpers::RenderOscWaveform(out.data(), 64, 0.0f, 0.0f, 0.0f, 0, 0, 0));
        // The range is taken over the whole buffer. Passing both -0.5 and 0.5 shows a real swing
        // instead of a flat line, and the limit of 1.5 catches values that are out of scale.
        const auto [lo, hi] = std::minmax_element(out.begin(), out.end());
        EXPECT_LT(*lo, -0.5f);
        EXPECT_GT(*hi, 0.5f);
        EXPECT_LT(*hi, 1.5f);
        ASSERT_TRUE(CDSPDisplayHelpers::RenderLFOResponse(out.data(), 64, 0, true, 1.0f, 0.0f, 0.0f, 0.0f));
        // A noise recording the engine does not have is not drawn.
        EXPECT_FALSE(CDSPDisplayHelpers::RenderOscWaveform(out.data(), 64, 0.0f, 0.0f, 0.0f, 0, 5, 100000));
    }
    // With the table pointers null, the same waveform call that succeeded above must report false
    // instead of reading the engine's data.
    EXPECT_EQ(CDSPDisplayHelpers::GetTables().waveforms, nullptr);
    EXPECT_FALSE(CDSPDisplayHelpers::RenderOscWaveform(out.data(), 64, 0.0f, 0.0f, 0.0f, 0, 0, 0));
}

}  // namespace
