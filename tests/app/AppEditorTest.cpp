// The app's build of the editor controller over the real audio host (manual output, in-memory
// MIDI devices): its skin lists and fit rule, the rating schedule, the inter-app state, the
// audio and MIDI settings, tempo from the box, Link and beat clock, and connectivity.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/ABLLinkSettingsViewController.h"
#include "app/AppNotifications.h"
#include "app/AudioIOMidiBuffer.h"
#include "app/AudioIOv2.h"
#include "app/CAppEditorHost.h"
#include "app/CBluetoothMidiView.h"
#include "app/CLinkSettingsView.h"
#include "app/CPopoverPanel.h"
#include "app/QXMidi.h"
#include "app/SynthData.h"
#include "editor/BaseViewController.h"
#include "editor/CAppTempo.h"
#include "engine/CChannelInterface.h"
#include "engine/CEngineInterface.h"
#include "foundation/CComplexMidiSynthPreset.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CLock.h"
#include "foundation/CParameterValueList.h"
#include "foundation/generated/CommandTags.h"
#include "library/CProductMetadata.h"
#include "library/CSkinTable.h"
#include "platform/avfoundation/AVAudioSession.h"
#include "platform/avfoundation/AudioOutputManual.h"
#include "platform/coremidi/MIDIFakeDevices.h"
#include "platform/foundation/DispatchGlobalQueue.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MainScreen.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/NetworkReachability.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "platform/uikit/CAlertPanel.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIApplicationMain.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "support/LibraryServicesFixture.h"
#include "support/TestSupport.h"
#include "tests/app/AppEditorFixture.h"
#include "tests/skins/SkinTestSupport.h"
#include "tools/ui/CUiProbe.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIKWMenu.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIListbox.h"
#include "ui/framework/UIMultiview.h"
#include "ui/framework/UITempoTextboxControl.h"

namespace fake = platform::coremidi::fake;

namespace {

class AppEditorTest : public AppEditorFixture {
protected:
    // The app's controller, whose own branches these tests reach.
    BaseViewController& Controller() const { return static_cast<BaseViewController&>(*m_pController); }
    BaseViewController& Start(double width, double height) {
        return static_cast<BaseViewController&>(AppEditorFixture::Start(width, height));
    }
    void releaseViews() override {
        m_Watched.clear();
        m_pTempoBox.reset();
        m_pTempoLabel.reset();
    }
    std::string SkinName() const {
        return Controller().getCurrentSkin() ? Controller().getCurrentSkin()->name() : std::string("(none)");
    }
    // A picture of the skin's design size that shows more than one colour.
    static void ExpectDrawn(const CGImageRef& picture, const SSkinEntry& skin) {
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width(), skin.width);
        EXPECT_EQ(picture->height(), skin.height);
        std::set<std::tuple<int, int, int>> colours;
        for (int y = 0; y < picture->height(); y += 7) {
            for (int x = 0; x < picture->width(); x += 7) {
                const CGPixel p = picture->pixelAt(x, y);
                colours.insert({p.r, p.g, p.b});
            }
        }
        EXPECT_GT(colours.size(), 16u);
    }
    CAppEditorHost& Host() { return *static_cast<CAppEditorHost*>(Controller().audioController()); }
    // A control of the tag reports the value, as the skin's control would.
    void SendTag(int tag, float value) {
        auto control =
            UIBaseView::Create<UIBaseControl>(CGRectMake(0, 0, 20, 20), nullptr, nullptr, nullptr, &Controller());
        Controller().removeEditor(control.get(), control->getControlTag());
        control->setControlTag(tag);
        control->setControlValue(value);
        Controller().onControlValueChanged(control.get());
        Controller().removeEditor(control.get(), tag);
    }
    // A control of the tag that stays, to see what the controller shows on the tag.
    UIBaseControl& Watch(int tag) {
        auto control =
            UIBaseView::Create<UIBaseControl>(CGRectMake(0, 0, 20, 20), nullptr, nullptr, nullptr, &Controller());
        Controller().removeEditor(control.get(), control->getControlTag());
        control->setControlTag(tag);
        control->setControlValue(-1.0f);
        Controller().addEditor(control.get(), tag);
        m_Watched.push_back(control);
        return *control;
    }
    // The tempo box and label, as the app's skins name them.
    void AddTempoViews() {
        m_pTempoBox = UIBaseView::Create<UITempoTextboxControl>(CGRectMake(0, 0, 60, 20), &Controller(), "TEMP",
                                                                "_tempoTextbox", nullptr, nullptr);
        m_pTempoLabel = UIBaseView::Create<UILabelControl>(CGRectMake(0, 0, 60, 20), nullptr, nullptr, "", false,
                                                           &Controller(), "_tempoLabel");
        Controller().addView(m_pTempoBox, "_tempoTextbox");
        Controller().addView(m_pTempoLabel, "_tempoLabel");
        Controller().updateTempoTextbox();
    }

    std::vector<std::shared_ptr<UIBaseControl>> m_Watched;
    std::shared_ptr<UITempoTextboxControl> m_pTempoBox;
    std::shared_ptr<UILabelControl> m_pTempoLabel;
};

// ---- Skins ----

TEST_F(AppEditorTest, TheViewSizePicksTheAppsSkinAndScalesItToFitTheView) {
    struct SCase {
        const char* device;
        int width, height;
        int storedSkinIndex;  // -1: none stored
        const char* skin;
    };
    const SCase cases[] = {
        {"iPhone", 812, 375, -1, "MrvIPhoneX"},  // exact size, after MrvIPhone678 was built at load
        {"iPhone", 667, 375, -1, "MrvIPhone678"},
        {"iPhone", 736, 414, -1, "MrvIPhone678Plus"},
        {"iPhone", 844, 390, -1, "MrvIPhone11XR"},  // nearest aspect ratio
        {"iPhone", 896, 414, -1, "MrvIPhone11XR"},  // exact size, at scale 1
        {"iPhone", 852, 393, -1, "MrvIPhoneX"},
        {"iPad", 1024, 768, 1, "MrvIPadApp"},  // the stored choice wins over the exact size
        {"iPad", 1024, 768, -1, "MrvIPadBlue"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        platform::SetDeviceModel(c.device);
        NSUserDefaults defaults(BaseViewController::kAppGroupSuiteName);
        if (c.storedSkinIndex >= 0)
            defaults.setInteger(c.storedSkinIndex, "SkinIndex");
        else
            defaults.removeObjectForKey("SkinIndex");
        ASSERT_TRUE(defaults.synchronize());
        BaseViewController& controller = Start(c.width, c.height);
        EXPECT_EQ(SkinName(), c.skin);
        const UISkin* skin = controller.getCurrentSkin();
        EXPECT_FLOAT_EQ(controller.getScaleFactor(),
                        std::min(static_cast<float>(c.width) / static_cast<float>(skin->width()),
                                 static_cast<float>(c.height) / static_cast<float>(skin->height())));
        m_pController.reset();
        DispatchQueue::main().clear();
    }
}

// A window of another shape than the skin's shows the whole editor: scaled to fit both sides,
// centred, the rest left black; the skin is still the one the fit rule picks.
TEST_F(AppEditorTest, AWindowOfAnyShapeShowsTheWholeEditorCentred) {
    struct SCase {
        const char* device;
        double width, height;
        const char* skin;
        double scale;
    };
    const SCase cases[] = {
        {"iPad", 1300, 700, "MrvIPadBlue", 700.0 / 768.0},    // wide: the height fits
        {"iPad", 1920, 1080, "MrvIPadBlue", 1080.0 / 768.0},  // maximised on a full-HD screen
        {"iPad", 1100, 800, "MrvIPadBlue", 800.0 / 768.0},    // between two sizes: the height fits
        {"iPad", 1024, 1000, "MrvIPadBlue", 1.0},             // tall: the width fits
        {"iPhone", 736, 600, "MrvIPhone678Plus", 1.0},        // the nearest shape, the width fits
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        platform::SetDeviceModel(c.device);
        NSUserDefaults(BaseViewController::kAppGroupSuiteName).removeObjectForKey("SkinIndex");
        BaseViewController& controller = Start(c.width, c.height);
        EXPECT_EQ(SkinName(), c.skin);
        EXPECT_NEAR(controller.getScaleFactor(), c.scale, 1e-5);
        const CGRect frame = controller.getTopView()->frame();
        EXPECT_GE(frame.origin.x, -1e-6);
        EXPECT_GE(frame.origin.y, -1e-6);
        EXPECT_LE(frame.origin.x + frame.size.width, c.width + 0.5);
        EXPECT_LE(frame.origin.y + frame.size.height, c.height + 0.5);
        EXPECT_NEAR(frame.origin.x, c.width - frame.origin.x - frame.size.width, 1.0) << "centred across";
        EXPECT_NEAR(frame.origin.y, c.height - frame.origin.y - frame.size.height, 1.0) << "centred down";
        EXPECT_TRUE(std::abs(frame.size.width - c.width) < 0.5 || std::abs(frame.size.height - c.height) < 0.5)
            << "one side fills the window";
        m_pController.reset();
        DispatchQueue::main().clear();
    }
}

// In the app's window the still editor draws no frame over a second of its clock (its timer
// firing thirty times); a meter that moves draws its own region, not the window.
TEST_F(AppEditorTest, AStillEditorDrawsNothingAndAMovingMeterOnlyItsRegion) {
    platform::SetDeviceModel("iPad");
    NSUserDefaults(BaseViewController::kAppGroupSuiteName).removeObjectForKey("SkinIndex");
    UIApplicationLoop loop;
    SApplicationOptions options;
    options.videoDriver = "dummy";
    options.width = 1024;
    options.height = 768;
    std::string error;
    ASSERT_TRUE(loop.open(options, error)) << error;
    m_pController = std::make_unique<BaseViewController>(CAppEditorHost::Factory());
    loop.setRootViewController(&Controller());
    // Passes of a sixtieth of a second of the clock each, the step run before the pass draws.
    auto run = [&](int passes, const std::function<void(int)>& step) {
        int pass = 0;
        loop.setPassHook([&]() {
            if (step) step(pass);
            platform::MediaClock::shared().advance(1.0 / 60.0);
            loop.wake();
            if (++pass == passes) loop.requestQuit();
        });
        loop.run();
        loop.setPassHook(nullptr);
    };
    // Two seconds: the skin, the preset, the first frames and the counters' first texts; then
    // what the start left to the worker and a second for the frames it brings.
    run(120, nullptr);
    DispatchGlobalQueue::global().waitUntilIdle();
    run(60, nullptr);
    ASSERT_EQ(SkinName(), "MrvIPadBlue");
    ASSERT_GE(loop.presentedFrames(), 1);
    const long settled = loop.presentedFrames();
    run(60, nullptr);
    EXPECT_EQ(loop.presentedFrames(), settled) << "a still second draws nothing";

    auto* meter = dynamic_cast<UIBaseControl*>(Controller().getViewWithName("_volumeMeterLeft").get());
    ASSERT_NE(meter, nullptr);
    const CGRect place = meter->convertRect(meter->bounds(), nullptr);
    const long partial = loop.partialFrames();
    bool withinMeter = true;
    // The level the timer's follower takes the meter from, as a sound would.
    run(20, [&](int pass) {
        if (pass == 0) meter->setControlValue(0.9f);
        const CGRect drawn = loop.lastDrawnRegion();
        if (loop.presentedFrames() > settled &&
            (drawn.origin.x < place.origin.x - 1 || drawn.origin.y < place.origin.y - 1 ||
             drawn.origin.x + drawn.size.width > place.origin.x + place.size.width + 1 ||
             drawn.origin.y + drawn.size.height > place.origin.y + place.size.height + 1)) {
            withinMeter = false;
        }
    });
    EXPECT_GT(loop.partialFrames(), partial);
    EXPECT_EQ(loop.presentedFrames() - settled, loop.partialFrames() - partial) << "every frame drew a part";
    EXPECT_TRUE(withinMeter) << "the meter's region alone";

    // A screen over the editor, kept in front by every pass as the app's loop keeps its panels,
    // draws once and then nothing while it waits for the user: a popover, then an alert.
    std::shared_ptr<CPopoverPanel> popover;
    std::shared_ptr<CAlertPanel> alert;
    const auto follow = [&](int) {
        CPopoverPanel::Follow(loop.window(), Controller(), popover);
        CAlertPanel::Follow(loop.window(), alert);
    };
    for (int tag : {int(CommandTag::kBluetoothMIDI), 982}) {
        SCOPED_TRACE(tag);
        SendTag(tag, 1.0f);
        DispatchQueue::main().drain();
        run(10, follow);
        ASSERT_TRUE(popover || alert) << "the screen is shown";
        const long shown = loop.presentedFrames();
        run(60, follow);
        EXPECT_EQ(loop.presentedFrames(), shown) << "a still second under the screen draws nothing";
        if (alert) {
            EXPECT_TRUE(UIAlertController::answerCurrentAlert("OK"));
        }
        if (popover) popover->navigation()->tapDoneItem();
        run(10, follow);
        EXPECT_FALSE(popover || alert);
    }
    loop.setRootViewController(nullptr);
}

// On an iPhone of 667 by 375 the skin shown is the written one, not a stand-in of its size: its
// keyboard strip, bottom bar and named page area are there, at scale 1.
TEST_F(AppEditorTest, TheSmallIPhoneShowsItsWrittenSkin) {
    BaseViewController& controller = Start(667, 375);
    ASSERT_EQ(SkinName(), "MrvIPhone678");
    EXPECT_FLOAT_EQ(controller.getScaleFactor(), 1.0f);
    ASSERT_NE(controller.getTopView(), nullptr);
    EXPECT_EQ(controller.getTopView()->subviews().size(), 22u);
    for (const char* name : {"_pianoKeys", "_multiViewMVMAIN", "_multiViewScale", "_tempoTextbox",
                             "_midiInputDevicesListbox", "_volumeMeterLeft"}) {
        EXPECT_NE(controller.getViewWithName(name), nullptr) << name;
    }
}

// On an iPhone of 896 by 414 the third skin of the list is shown, the written one with its
// keyboard strip, page bar and settings, at scale 1.
TEST_F(AppEditorTest, TheLargeIPhoneShowsItsWrittenSkin) {
    BaseViewController& controller = Start(896, 414);
    ASSERT_EQ(SkinName(), "MrvIPhone11XR");
    EXPECT_EQ(controller.getCurrentSkinIndex(), 2);
    EXPECT_FLOAT_EQ(controller.getScaleFactor(), 1.0f);
    ASSERT_NE(controller.getTopView(), nullptr);
    EXPECT_EQ(controller.getTopView()->subviews().size(), 44u);
    for (const char* name : {"_pianoKeys", "_multiViewMVMAIN", "_multiViewScale", "_tempoTextbox",
                             "_midiInputDevicesListbox", "_volumeMeterLeft", "_shadow_saveButton"}) {
        EXPECT_NE(controller.getViewWithName(name), nullptr) << name;
    }
}

// On an iPhone of 736 by 414 the written skin shows at scale 1: its keyboard with the larger
// wheels, its keyboard's settings and the app's settings it names.
TEST_F(AppEditorTest, The736PointIPhoneShowsItsWrittenSkin) {
    BaseViewController& controller = Start(736, 414);
    ASSERT_EQ(SkinName(), "MrvIPhone678Plus");
    EXPECT_FLOAT_EQ(controller.getScaleFactor(), 1.0f);
    ASSERT_NE(controller.getTopView(), nullptr);
    EXPECT_EQ(controller.getTopView()->subviews().size(), 35u);
    for (const char* name : {"_pianoKeys", "_multiViewMVMAIN", "_multiViewScale", "_tempoTextbox",
                             "_midiInputDevicesListbox", "_volumeMeterLeft", "_routingView"}) {
        EXPECT_NE(controller.getViewWithName(name), nullptr) << name;
    }
}

TEST_F(AppEditorTest, TheSkinBuiltAtLoadLeavesWhenTheLayoutChoosesAnother) {
    BaseViewController& controller = Start(812, 375);
    EXPECT_EQ(SkinName(), "MrvIPhoneX");
    EXPECT_FLOAT_EQ(controller.getScaleFactor(), 1.0f);
    // MrvIPhone678 was built at load; its tree goes, so nothing of it draws or takes touches.
    ASSERT_EQ(controller.view()->subviews().size(), 1u);
    EXPECT_EQ(controller.view()->subviews().back().get(), controller.getTopView());
}

TEST_F(AppEditorTest, ChoosingTheOtherArtStoresItAndTheShownOneStoresNothing) {
    platform::SetDeviceModel("iPad");
    NSUserDefaults(BaseViewController::kAppGroupSuiteName).removeObjectForKey("SkinIndex");
    Start(1024, 768);
    SendTag(CommandTag::kSkin, 0.0f);  // the shown entry
    DispatchQueue::main().drain();
    EXPECT_FALSE(NSUserDefaults(BaseViewController::kAppGroupSuiteName).hasValueForKey("SkinIndex"));
    SendTag(CommandTag::kSkin, 1.0f);
    DispatchQueue::main().drain();
    EXPECT_EQ(NSUserDefaults(BaseViewController::kAppGroupSuiteName).integerForKey("SkinIndex"), 1);
    EXPECT_EQ(SkinName(), "MrvIPadApp");
}

// ---- The first taps ----

// The app's start loads its sound before the window shows the editor, and the notices of that
// load reach the editor after its views show the sound: the first tap of each control, put down
// before the editor's timer has passed once, keeps what it did once the timer has run (the menu
// it opened stays open, the page it turned stays turned, its edit can be undone).
TEST_F(AppEditorTest, TheFirstTapOfEachControlKeepsWhatItDidOnceTheStartsLoadIsTold) {
    platform::SetDeviceModel("iPad");
    platform::MediaClock& clock = platform::MediaClock::shared();
    // The first shown control of the class that takes a parameter.
    const std::function<UIBaseControl*(UIView&, const char*)> find = [&](UIView& view,
                                                                         const char* kind) -> UIBaseControl* {
        if (view.isHidden()) return nullptr;
        auto* control = dynamic_cast<UIBaseControl*>(&view);
        if (control != nullptr && std::string(view.className()) == kind && control->getControlTag() >= 0 &&
            control->getControlTag() < CommandTag::kFirst)
            return control;
        for (const UIViewPtr& child : view.subviews())
            if (UIBaseControl* found = find(*child, kind)) return found;
        return nullptr;
    };
    const auto centre = [](const UIView& view) {
        const CGRect frame = view.convertRect(view.bounds(), nullptr);
        return CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame));
    };
    const auto menuOf = [](BaseViewController& controller, const char* name) {
        const auto* menu = dynamic_cast<UIKWMenu*>(controller.getCurrentMenu());
        return menu != nullptr && menu->isVisible() && menu->control() == controller.getViewWithName(name).get();
    };
    struct SCase {
        const char* what;
        // The touch of the first tap; true when it did what it does.
        std::function<bool(BaseViewController&, UIWindow&)> touch;
        // What it did still stands.
        std::function<bool(BaseViewController&)> stands;
    };
    const auto tap = [&](const char* name) {
        return [&, name](BaseViewController& controller, UIWindow& window) {
            const UIViewPtr view = controller.getViewWithName(name);
            if (!view) return false;
            const CGPoint at = centre(*view);
            window.touchDown(0, at);
            clock.advance(0.01);
            window.touchUp(0, at);
            return true;
        };
    };
    const auto browserPage = [](BaseViewController& controller) {
        const auto* pages = dynamic_cast<UIMultiview*>(controller.getViewWithName("_multiViewBrowser").get());
        return pages != nullptr ? pages->getSelectedIndex() : -1;
    };
    const SCase cases[] = {
        {"the preset menu", tap("_presetNameDropdown"),
         [&](BaseViewController& controller) { return menuOf(controller, "_presetNameDropdown"); }},
        {"the save menu", tap("_saveButton"),
         [&](BaseViewController& controller) { return menuOf(controller, "_saveButton"); }},
        {"the browser", tap("_browseButton"),
         [&](BaseViewController& controller) { return browserPage(controller) == 1; }},
        {"a knob's drag",
         [&](BaseViewController& controller, UIWindow& window) {
             UIBaseControl* knob = find(*controller.view(), "UIKnobControl");
             if (knob == nullptr) return false;
             const float before = knob->getControlValue();
             const CGPoint at = centre(*knob);
             window.touchDown(0, at);
             for (int step = 1; step <= 4; ++step) {
                 clock.advance(0.005);
                 window.touchMove(0, CGPointMake(at.x, at.y + (before > 0.5f ? 10 : -10) * step));
             }
             window.touchUp(0, CGPointMake(at.x, at.y + (before > 0.5f ? 40 : -40)));
             return knob->getControlValue() != before && controller.commandManager().canUndo();
         },
         [](BaseViewController& controller) { return controller.commandManager().canUndo(); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        BaseViewController& controller = Start(1024, 768);
        auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 1024, 768));
        window->addSubview(controller.view());
        ASSERT_TRUE(c.touch(controller, *window));
        EXPECT_TRUE(c.stands(controller)) << "the tap did nothing";
        // The timer's passes, as the app's loop runs them.
        for (int i = 0; i < 10; ++i) {
            clock.advance(0.05);
            DispatchQueue::main().drain();
        }
        EXPECT_TRUE(c.stands(controller)) << "the start's load undid the first tap";
        window->cancelAllTouches();
        controller.view()->removeFromSuperview();
        m_pController.reset();
        DispatchQueue::main().clear();
    }
}

// ---- Every skin ----

// Each skin of the installed table, in the editor that offers its list (the unit's for the
// extension's lists, the app's for its own), on its device at its design size: the fit rule picks
// it, it builds its written tree, every tag its rows bind names a parameter or
// a command, and it draws: the picture is of the design size and not of one colour.
TEST_F(AppEditorTest, EverySkinOfTheTableIsPickedAtItsDesignSizeAndBindsAndDraws) {
    CSkinTable table;
    std::string error;
    ASSERT_TRUE(table.Load(CSkinTable::GetInstalledPath(), error)) << error;
    ASSERT_EQ(table.GetRows().size(), 26u);
    for (const SSkinTableRow& row : table.GetRows()) {
        const SSkinEntry& entry = row.skin;
        SCOPED_TRACE(row.device + " " + row.list + " " + entry.name);
        // The unit's editor as a host shows it, or the app's in its window, through the probe.
        testsupport::TempFolder pictures;
        std::string json;
        {
            CUiProbe probe(nullptr, pictures.Path());
            std::ostringstream out;
            const std::vector<std::string> commands = {"png skin.png", "dump tree.json"};
            ASSERT_TRUE(ShowSkin(table, row, probe, error)) << error;
            for (const std::string& command : commands) {
                ASSERT_TRUE(probe.RunCommand(command, out, error)) << command << ": " << error;
            }
            IEditorController* controller = probe.controller();
            ASSERT_NE(controller, nullptr);
            ASSERT_NE(controller->getCurrentSkin(), nullptr);
            EXPECT_EQ(controller->getCurrentSkin()->name(), entry.name);
            const char* rows = controller->getCurrentSkin()->rowsText();
            EXPECT_NE(rows, nullptr) << "a skin without rows of its own";
            // The 1024-point metallic unit editor's arpeggiator dialog keeps its swing and duration
            // knobs on short tags that name nothing in the whole preset it is opened with.
            const std::set<std::string> inert =
                entry.name == "MrvIPadAU" ? std::set<std::string>{"sw", "dr"} : std::set<std::string>{};
            if (rows != nullptr) {
                EXPECT_GT(skintest::ExpectEveryTagResolves(rows, *LivePresetInterface(controller->getPreset()), inert),
                          100);
            }
            std::ifstream file(pictures.File("tree.json"));
            json.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        // The written tree, not an empty root of the design size.
        EXPECT_GT(std::count(json.begin(), json.end(), '{'), 300);
        ExpectDrawn(CGImageCreateWithPNGFile(pictures.File("skin.png")), entry);
        m_pController.reset();
        DispatchQueue::main().clear();
    }
}

// ---- Rating prompt ----

TEST_F(AppEditorTest, TheRatingPromptFollowsItsSchedule) {
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const int64_t day = 86400;
    struct SCase {
        int64_t useCount, firstRunDaysAgo, ratings, lastRatingDaysAgo;  // ratings -1: none stored
        int64_t expectedRatings;
        int expectedRequests;
    };
    const SCase cases[] = {
        {9, 8, -1, 0, 1, 1},   // the tenth use after a week asks
        {8, 8, -1, 0, -1, 0},  // the ninth does not
        {9, 6, -1, 0, -1, 0},  // nor a tenth within the week
        {19, 30, 1, 8, 2, 1}, {19, 30, 1, 6, 1, 0},
        {29, 60, 2, 8, 3, 1}, {99, 900, 3, 100, 3, 0},  // three asked: never again
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE("uses " + std::to_string(c.useCount) + ", ratings " + std::to_string(c.ratings));
        NSUserDefaults stored = NSUserDefaults::standardUserDefaults();
        for (const char* key : {"NumberOfRatings", "Rating1Time", "Rating2Time", "Rating3Time"})
            stored.removeObjectForKey(key);
        stored.setInteger(c.useCount, "UseCount");
        stored.setInteger(now - c.firstRunDaysAgo * day, "FirstRunTime");
        if (c.ratings >= 0) {
            stored.setInteger(c.ratings, "NumberOfRatings");
            stored.setInteger(now - c.lastRatingDaysAgo * day, "Rating" + std::to_string(c.ratings) + "Time");
        }
        ASSERT_TRUE(stored.synchronize());
        BaseViewController::forgetRatingPrompt();
        UIApplication::sharedApplication().forgetRequests();
        BaseViewController& controller = Start(667, 375);
        NSUserDefaults defaults = NSUserDefaults::standardUserDefaults();
        EXPECT_EQ(defaults.integerForKey("UseCount"), c.useCount + 1);
        EXPECT_EQ(UIApplication::sharedApplication().reviewRequestCount(), c.expectedRequests);
        if (c.expectedRatings < 0)
            EXPECT_FALSE(defaults.hasValueForKey("NumberOfRatings"));
        else
            EXPECT_EQ(defaults.integerForKey("NumberOfRatings"), c.expectedRatings);
        // A second call in the same run counts and asks nothing.
        controller.showRatingView();
        EXPECT_EQ(NSUserDefaults::standardUserDefaults().integerForKey("UseCount"), c.useCount + 1);
        EXPECT_EQ(UIApplication::sharedApplication().reviewRequestCount(), c.expectedRequests);
        m_pController.reset();
        DispatchQueue::main().clear();
    }
}

// ---- Inter-app state ----

TEST_F(AppEditorTest, TheInterAppStateLoadsAPresetChunkAndRefusesAnythingElse) {
    BaseViewController& controller = Start(667, 375);
    const auto state = controller.audiobusStateDictionaryForCurrentState();
    ASSERT_EQ(state.count("Preset Settings"), 1u);
    ASSERT_FALSE(state.at("Preset Settings").empty());
    std::string response = "unset";
    controller.loadStateFromAudiobusStateDictionary(state, response);
    EXPECT_EQ(response, "");

    std::mt19937 random(7);
    std::vector<uint8_t> noise(4096);
    for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
    for (const auto& bad : {std::map<std::string, std::vector<uint8_t>>{{"Preset Settings", noise}},
                            std::map<std::string, std::vector<uint8_t>>{{"Other", state.at("Preset Settings")}}}) {
        response.clear();
        controller.loadStateFromAudiobusStateDictionary(bad, response);
        EXPECT_EQ(response, "Could not load preset settings");
    }
    EXPECT_EQ(controller.busyIndicator(), nullptr) << "the indicator is hidden again";
}

// ---- Audio and MIDI settings ----

TEST_F(AppEditorTest, TheHardwareSettingsShowTheirIndexAndReachTheHost) {
    CEngineInterface* engine = nullptr;
    {
        BaseViewController& controller = Start(667, 375);
        engine = controller.getEngine();
        ASSERT_NE(engine, nullptr);
        engine->SetHardwareBufferSize(768);
        UIBaseControl& buffer = Watch(CommandTag::kHardwareBufferSize);
        controller.loadGlobalParameters();
        EXPECT_EQ(buffer.getControlValue(), 1.0f) << "a size not in the table shows 512's index";
        SendTag(CommandTag::kHardwareBufferSize, 3.0f);
        EXPECT_EQ(engine->GetHardwareBufferSize(), 2048);
        EXPECT_EQ(Host().audio().getPreferredBufferSize(), 2048);
        SendTag(CommandTag::kHardwareSampleRate, 1.0f);
        EXPECT_EQ(engine->GetHardwareSampleRate(), 48000);
        EXPECT_EQ(engine->GetHardwareBufferSize(), 2048) << "the rate leaves the buffer alone";
        EXPECT_EQ(Host().audio().getPreferredSampleRate(), 48000);
        UIBaseControl& rate = Watch(CommandTag::kHardwareSampleRate);
        controller.loadGlobalParameters();
        EXPECT_EQ(rate.getControlValue(), 1.0f);
        EXPECT_EQ(buffer.getControlValue(), 3.0f);

        // The menu's entries are the sizes they store.
        CParameterValueList* sizes =
            LivePresetInterface(controller.getPreset())->GetParameterValueList(CommandTag::kHardwareBufferSize);
        ASSERT_NE(sizes, nullptr);
        ASSERT_EQ(sizes->GetNumberOfElements(), 4);
        for (int i = 0; i < 4; ++i) {
            SendTag(CommandTag::kHardwareBufferSize, static_cast<float>(i));
            EXPECT_EQ(std::to_string(engine->GetHardwareBufferSize()), sizes->GetElement(i)->displayText) << i;
        }
        // With no output running, the stored size shows.
        Host().audio().stop();
        engine->SetHardwareBufferSize(512);
        controller.loadGlobalParameters();
        EXPECT_STREQ(sizes->GetElement(static_cast<int>(buffer.getControlValue()))->displayText, "512")
            << "a new install's size shows as itself";
    }
}

// A server that runs at its own rate: the settings show that rate, whatever was asked for.
// The wheel over a knob: notches within a short pause of media time are one drag, so one undo
// step takes them all back; after a pause the next notches are a step of their own, and a
// finger coming down ends the wheel's drag at once.
TEST_F(AppEditorTest, WheelNotchesWithinAPauseAreOneUndoStep) {
    platform::SetDeviceModel("iPad");
    BaseViewController& controller = Start(1024, 768);
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 1024, 768));
    window->addSubview(controller.view());
    DispatchQueue::main().drain();
    // The first shown control that the wheel moves as a value.
    const std::function<UIBaseControl*(UIView&)> find = [&](UIView& view) -> UIBaseControl* {
        if (view.isHidden()) return nullptr;
        auto* control = dynamic_cast<UIBaseControl*>(&view);
        if (control != nullptr && view.wheelResponse() == UIView::WheelResponse::ValueDrag &&
            control->getControlTag() >= 0 && control->getControlTag() < CommandTag::kFirst)
            return control;
        for (const UIViewPtr& child : view.subviews())
            if (UIBaseControl* found = find(*child)) return found;
        return nullptr;
    };
    UIBaseControl* knob = find(*window);
    ASSERT_NE(knob, nullptr);
    const CGRect frame = knob->convertRect(knob->bounds(), nullptr);
    const CGPoint at = CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame));
    CLivePresetInterface* preset = LivePresetInterface(controller.getPreset());
    const int index = knob->getControlTag();
    const float start = preset->GetParameterFloatValue(index);
    platform::MediaClock& clock = platform::MediaClock::shared();
    const auto turn = [&](int notches, double apart) {
        for (int i = 0; i < notches; ++i) {
            EXPECT_TRUE(window->scrollWheel(at, start > 0.5f ? -1 : 1));
            clock.advance(apart);
        }
    };
    const size_t before = controller.commandManager().size();

    turn(5, 0.2);
    const float turned = preset->GetParameterFloatValue(index);
    EXPECT_NE(turned, start);
    EXPECT_EQ(controller.commandManager().size(), before) << "the drag is still open";
    clock.advance(UIWindow::kWheelGesturePause);
    EXPECT_EQ(controller.commandManager().size(), before + 1) << "five notches, one step";
    controller.undoLastEdit();
    EXPECT_FLOAT_EQ(preset->GetParameterFloatValue(index), start);
    controller.redoLastEdit();
    EXPECT_FLOAT_EQ(preset->GetParameterFloatValue(index), turned);

    // Two notches, a rest, two more: two steps, each undone on its own.
    controller.undoLastEdit();
    turn(2, 0.1);
    clock.advance(UIWindow::kWheelGesturePause + 0.1);
    const float first = preset->GetParameterFloatValue(index);
    turn(2, 0.1);
    clock.advance(UIWindow::kWheelGesturePause + 0.1);
    EXPECT_EQ(controller.commandManager().size(), before + 2);
    controller.undoLastEdit();
    EXPECT_FLOAT_EQ(preset->GetParameterFloatValue(index), first);
    controller.undoLastEdit();
    EXPECT_FLOAT_EQ(preset->GetParameterFloatValue(index), start);

    // A finger put down ends the wheel's drag before it touches anything.
    turn(1, 0.0);
    EXPECT_TRUE(window->touchDown(1, CGPointMake(2, 2)));
    EXPECT_TRUE(window->touchUp(1, CGPointMake(2, 2)));
    EXPECT_TRUE(controller.commandManager().canUndo());
    controller.undoLastEdit();
    EXPECT_FLOAT_EQ(preset->GetParameterFloatValue(index), start);
    window->cancelAllTouches();
    controller.view()->removeFromSuperview();
}

// The stored choices are 44100 Hz and 512 frames; the output plays at 48000 Hz in 256 frames (a
// server's own), which the settings show, and a buffer the list lacks shows as its nearest.
TEST_F(AppEditorTest, TheSettingsShowTheRateAndBufferTheOutputPlaysIn) {
    auto manual = std::make_unique<AudioOutputManual>();
    AudioOutputManual* output = manual.get();
    manual->setDeviceValues(48000, 256);
    InstallAudioOutputBackend(std::move(manual));
    BaseViewController& controller = Start(667, 375);
    ASSERT_EQ(controller.getEngine()->GetHardwareSampleRate(), 44100);
    ASSERT_EQ(controller.getEngine()->GetHardwareBufferSize(), 512);
    UIBaseControl& rate = Watch(CommandTag::kHardwareSampleRate);
    UIBaseControl& buffer = Watch(CommandTag::kHardwareBufferSize);
    controller.loadGlobalParameters();
    EXPECT_EQ(rate.getControlValue(), 1.0f) << "48000 Hz in use";
    EXPECT_EQ(buffer.getControlValue(), 0.0f) << "256 frames in use";
    for (const auto& [frames, shown] : {std::pair{1024, 2.0f}, {128, 0.0f}, {4096, 3.0f}, {600, 1.0f}}) {
        output->setDeviceValues(0, static_cast<uint32_t>(frames));
        AVAudioSession::sharedInstance().postRouteChange(AVAudioSessionRouteChangeReasonRouteConfigurationChange);
        DispatchQueue::main().drain();
        controller.loadGlobalParameters();
        EXPECT_EQ(buffer.getControlValue(), shown) << frames;
    }
}

// Which listed sources play, by name.
std::vector<std::string> PlayingSources(QXMidi& midi) {
    std::vector<std::string> names;
    for (QXMidiSource* source : midi.sources())
        if (source->isEnabled()) names.push_back(source->name());
    return names;
}

// The preset's notices to the app's editor, set on another thread as the render sets a value,
// each parameter twice between two passes of the editor's timer (more than the engine's queue of
// 1,023 holds): at the next pass every control shows its parameter's latest value; so it does
// after a pass that showed a load, whose whole preset the notices taken with it came before.
TEST_F(AppEditorTest, TheAppsParameterNoticesPastTheEnginesQueueAllShowAtTheNextPass) {
    BaseViewController& controller = Start(667, 375);
    CComplexMidiSynthPreset* preset = controller.getPreset();
    CChannelInterface* channel = controller.getSynth();
    ASSERT_NE(preset, nullptr);
    // The start's load shown first.
    for (int i = 0; i < 10; ++i) {
        DispatchQueue::main().drain();
        controller.onTimer();
    }
    // Each parameter set to the values in turn, under the preset lock on a thread of its own.
    const auto set = [&](const std::vector<int>& tags, std::initializer_list<float> values) {
        std::thread([&] {
            const CLockScope<CChannelInterface> lock(channel);
            for (const float value : values)
                for (const int tag : tags) preset->SetParameterNormalizedFloatValue(tag, value, true);
        }).join();
    };
    std::vector<int> all;
    for (int index = 0; index < preset->GetNumberOfParameters(); ++index) {
        Watch(index);
        all.push_back(index);
    }
    const auto shows = [&](int tag) {
        return m_Watched[static_cast<size_t>(tag)]->getControlValue() == preset->GetParameterFloatValue(tag);
    };
    // The parameters a notice shows on their control, a few hundred at a time, and the whole
    // preset's sync too (a matrix row's fields show through the matrix), whose values a quarter
    // and three quarters of the range read apart: the bursts end at one or the other, so that a
    // notice lost leaves the value before on its control.
    std::vector<int> tags;
    for (size_t from = 0; from < all.size(); from += 400) {
        const std::vector<int> some(all.begin() + static_cast<long>(from),
                                    all.begin() + static_cast<long>(std::min(all.size(), from + 400)));
        set(some, {0.25f});
        controller.onTimer();
        std::vector<float> low;
        for (const int tag : some) low.push_back(shows(tag) ? preset->GetParameterFloatValue(tag) : -1.0f);
        set(some, {0.75f});
        controller.onTimer();
        for (size_t i = 0; i < some.size(); ++i)
            if (low[i] >= 0.0f && shows(some[i]) && preset->GetParameterFloatValue(some[i]) != low[i])
                tags.push_back(some[i]);
    }
    preset->CountSoundChange();
    controller.synthPresetLoaded();
    controller.onTimer();
    std::erase_if(tags, [&](int tag) { return !shows(tag); });
    ASSERT_GT(tags.size(), 600u) << "a burst and the one after a load's pass take more than the queue holds";
    const auto expectShown = [&](const char* when) {
        size_t wrong = 0;
        for (const int tag : tags) wrong += shows(tag) ? 0 : 1;
        EXPECT_EQ(wrong, 0u) << when << ": controls of " << tags.size() << " not showing their value";
    };
    set(tags, {0.25f, 0.75f});
    controller.onTimer();
    expectShown("a burst");
    set(tags, {0.75f, 0.25f});
    // A load's notice that came with it: the pass shows the whole preset.
    preset->CountSoundChange();
    controller.synthPresetLoaded();
    controller.onTimer();
    expectShown("a burst with a load");
    set(tags, {0.25f, 0.75f});
    controller.onTimer();
    expectShown("a burst after the load's pass");
}

// A key played on the editor goes into the app's MIDI log beside the input's messages, as it goes
// into the unit's.
TEST_F(AppEditorTest, TheEditorsKeysGoIntoTheAppsMidiLog) {
    BaseViewController& controller = Start(667, 375);
    Host().getMidiLog();
    Host().audio().midiBuffer().addMidiPacket(0x90, 60, 100, 0);
    const uint8_t key[3] = {0x90, 64, 90};
    controller.onMidiMessageReceivedFromUI(key);
    EXPECT_EQ(Host().getMidiLog(),
              "0 Midi Note On\ttimestamp:0\t 0 144 60 100\n1 Midi Note On\ttimestamp:0\t 0 144 64 90\n");
}

// A key held on the editor, then a slider drawn and the key let go while the output renders no
// block, more messages than the channel's input queue and the editor's room for them hold: the
// oldest slider values go, and once blocks come again each timer pass hands on what waits, in
// order, and the key ends.
TEST_F(AppEditorTest, WhatTheEditorPlaysWhileNoBlockRendersWaitsInOrderAndTheKeyEnds) {
    auto manual = std::make_unique<AudioOutputManual>();
    AudioOutputManual* output = manual.get();
    InstallAudioOutputBackend(std::move(manual));
    BaseViewController& controller = Start(667, 375);
    CChannelInterface* channel = controller.getSynth();
    ASSERT_NE(channel, nullptr);
    const auto play = [&](uint8_t status, uint8_t data1, uint8_t data2) {
        const uint8_t message[3] = {status, data1, data2};
        controller.onMidiMessageReceivedFromUI(message);
    };
    // Calls of 512 frames for the seconds, a timer pass before each.
    const auto run = [&](double seconds) {
        for (int call = 0; call < static_cast<int>(seconds * 44100.0 / 512.0); ++call) {
            controller.onTimer();
            if (!output->render(512)) return false;
        }
        return true;
    };
    play(0x90, 60, 100);
    ASSERT_TRUE(run(0.2));
    ASSERT_GT(channel->GetNumberOfVoices(), 0);
    for (int i = 0; i < 6000; ++i) play(0xB0, 1, static_cast<uint8_t>(i % 128));
    play(0x80, 60, 0);
    EXPECT_EQ(controller.playedMidiWaiting(), BaseViewController::kPlayedMidiRoom);
    ASSERT_TRUE(run(2.5));
    EXPECT_EQ(controller.playedMidiWaiting(), 0u);
    EXPECT_EQ(channel->GetNumberOfVoices(), 0) << "voices 2 s after the key's note-off";
}

// The settings page's MIDI input channel changed while the app's MIDI input holds keys on
// channels 1, 2 and 16 and on the page's channel, with that channel's pedal down (channel 2's
// where the page listens to all), from each kind of value to every other (channels 1, 2 and 16,
// omni, MPE), with a key on that channel that the filter passed as the change came and the
// channel plays after it: once their note-offs and the pedal's release come, on their own
// channels, no voice sounds 2 s later; then a key on the page's new channel sounds and ends with
// its note-off.
TEST_F(AppEditorTest, AChangeOfTheInputChannelLeavesNoKeySoundingAfterItsNoteOff) {
    auto manual = std::make_unique<AudioOutputManual>();
    AudioOutputManual* output = manual.get();
    InstallAudioOutputBackend(std::move(manual));
    Start(667, 375);
    AudioIOMidiBuffer& midi = Host().audio().midiBuffer();
    CChannelInterface* channel = ChannelInterface(Host().audio().synthData()->midiChannel);
    ASSERT_NE(channel, nullptr);
    // Calls for seconds at 44.1 kHz in 512 frames; false when a call fails.
    auto play = [output](double seconds) {
        for (int call = 0; call < static_cast<int>(seconds * 44100.0 / 512.0); ++call)
            if (!output->render(512)) return false;
        return true;
    };
    auto voicesWithin = [&](double seconds) {
        for (int call = 0; call < static_cast<int>(seconds * 44100.0 / 512.0) && channel->GetNumberOfVoices() > 0;
             ++call)
            if (!output->render(512)) break;
        return channel->GetNumberOfVoices();
    };
    const int values[] = {0, 1, 15, 16, 17};
    for (const int from : values) {
        for (const int to : values) {
            if (from == to) continue;
            SCOPED_TRACE(testing::Message() << "MIDI input channel " << from << " to " << to);
            // The page's channel before (channel 2 where it listens to all).
            const uint32_t own = static_cast<uint32_t>(from < 16 ? from : 1);
            const uint32_t held[] = {0, 1, 15, own};
            SendTag(CommandTag::kMIDIInputChannel, static_cast<float>(from));
            ASSERT_EQ(voicesWithin(3.0), 0);
            for (const uint32_t c : held) midi.addMidiPacket(0x90 | c, 60, 100, 0);
            midi.addMidiPacket(0xB0 | own, 64, 127, 0);
            ASSERT_TRUE(play(0.2));
            EXPECT_GT(channel->GetNumberOfVoices(), 0) << "the keys the filter passes sound";
            midi.addMidiPacket(0x90 | own, 64, 100, 0);
            SendTag(CommandTag::kMIDIInputChannel, static_cast<float>(to));
            ASSERT_TRUE(play(0.2));
            for (const uint32_t c : held) midi.addMidiPacket(0x80 | c, 60, 0, 0);
            midi.addMidiPacket(0x80 | own, 64, 0, 0);
            midi.addMidiPacket(0xB0 | own, 64, 0, 0);
            EXPECT_EQ(voicesWithin(2.0), 0) << "voices 2 s after the note-offs";
            const uint32_t later = static_cast<uint32_t>(to < 16 ? to : 1);
            midi.addMidiPacket(0x90 | later, 67, 100, 0);
            ASSERT_TRUE(play(0.2));
            EXPECT_GT(channel->GetNumberOfVoices(), 0) << "a key on the new channel sounds";
            midi.addMidiPacket(0x80 | later, 67, 0, 0);
            EXPECT_EQ(voicesWithin(2.0), 0) << "voices 2 s after its note-off";
        }
    }
}

TEST_F(AppEditorTest, SelectedMidiInputsAreStoredAndPassedOnAndTheChannelFilterHoldsFromTheStart) {
    fake::AddSource("A");
    fake::AddSource("B");
    MIDIEndpointRef c = fake::AddSource("C");
    BaseViewController& controller = Start(667, 375);
    EXPECT_EQ(PlayingSources(*Host().audio().midiController()), (std::vector<std::string>{"A", "B", "C"}))
        << "on a new install every source plays";
    EXPECT_TRUE(Host().audio().midiController()->virtualDestinationSource()->isEnabled())
        << "and so does the app's own input";
    EXPECT_EQ(controller.getEngine()->GetMidiInputDevicesOff(), nullptr);
    EXPECT_EQ(Host().audio().midiController()->inputChannelNumber(),
              static_cast<uint64_t>(controller.getEngine()->GetMidiInputChannel()))
        << "the stored channel reaches the filter at start";
    auto list = UIBaseView::Create<UIListbox>(CGRectMake(0, 0, 200, 100), nullptr, nullptr, nullptr, &controller,
                                              "_midiInputDevicesListbox", nullptr, nullptr, nullptr, nullptr, 18, 2, 8,
                                              2, true, false);
    controller.addView(list, "_midiInputDevicesListbox");
    controller.loadMidiInputDevices();
    ASSERT_EQ(list->numberOfItems(), 3);
    list->setItemSelectedAtIndex(0, true);
    list->setItemSelectedAtIndex(1, true);
    list->setItemSelectedAtIndex(2, false);
    SendTag(CommandTag::kMIDIInputDevices, 0.0f);
    EXPECT_STREQ(controller.getEngine()->GetMidiInputDevices(), "A%B%");
    EXPECT_EQ(Host().audio().midiController()->enabledSourceNames(), "A%B%");
    EXPECT_STREQ(controller.getEngine()->GetMidiInputDevicesOff(), "C%");
    EXPECT_EQ(PlayingSources(*Host().audio().midiController()), (std::vector<std::string>{"A", "B"}));
    SendTag(CommandTag::kMIDIInputChannel, 16.0f);
    EXPECT_EQ(Host().audio().midiController()->inputChannelNumber(), 16u);
    // A source that comes plays and is listed at the next timer pass.
    fake::AddSource("D");
    Host().audio().midiController()->scanExistingDevices();
    controller.onTimer();
    ASSERT_EQ(list->numberOfItems(), 4);
    EXPECT_TRUE(list->isItemSelectedAtIndex(3));
    EXPECT_EQ(PlayingSources(*Host().audio().midiController()), (std::vector<std::string>{"A", "B", "D"}));

    // Unplugged, C stays off when another choice is made; after a restart too.
    fake::Remove(c);
    DispatchQueue::main().drain();
    controller.loadMidiInputDevices();
    ASSERT_EQ(list->numberOfItems(), 3);
    list->setItemSelectedAtIndex(1, false);
    SendTag(CommandTag::kMIDIInputDevices, 0.0f);
    EXPECT_STREQ(controller.getEngine()->GetMidiInputDevicesOff(), "B%C%");
    list.reset();
    m_Watched.clear();
    Controller().isAboutToTerminate();
    m_pController.reset();
    fake::AddSource("C");
    Start(667, 375);
    EXPECT_EQ(PlayingSources(*Host().audio().midiController()), (std::vector<std::string>{"A", "D"}));
    EXPECT_TRUE(Host().audio().midiController()->virtualDestinationSource()->isEnabled());
}

// ---- Tempo ----

TEST_F(AppEditorTest, SessionTempoIsTakenOverOnlyWhenItDiffersByMoreThanATenth) {
    BaseViewController& controller = Start(667, 375);
    AddTempoViews();
    m_pTempoBox->setTempo(120.0);
    Controller().tempoTextboxChanged();
    ASSERT_DOUBLE_EQ(controller.appTempo().tempo(), 120.0);
    controller.appTempo().updateSessionTempo(120.05);
    DispatchQueue::main().drain();
    EXPECT_DOUBLE_EQ(controller.appTempo().tempo(), 120.0);
    EXPECT_EQ(m_pTempoLabel->getText(), "120.0");
    controller.appTempo().updateSessionTempo(120.2);
    DispatchQueue::main().drain();
    EXPECT_DOUBLE_EQ(controller.appTempo().tempo(), 120.2);
    EXPECT_DOUBLE_EQ(m_pTempoBox->getTempo(), 120.2);
    EXPECT_EQ(m_pTempoLabel->getText(), "120.2");
    EXPECT_DOUBLE_EQ(Host().audio().proposedBpm(), 120.2);
}

TEST_F(AppEditorTest, BeatClockTempoAbove240OrUnchangedIsIgnoredAndTheRestTakenOverOnTheMainThread) {
    BaseViewController& controller = Start(667, 375);
    AddTempoViews();
    const double start = controller.appTempo().tempo();
    controller.tempoChanged(250.0);
    DispatchQueue::main().drain();
    EXPECT_DOUBLE_EQ(controller.appTempo().tempo(), start);
    controller.tempoChanged(97.5);
    EXPECT_DOUBLE_EQ(controller.appTempo().tempo(), start) << "taken over on the main queue";
    DispatchQueue::main().drain();
    EXPECT_DOUBLE_EQ(controller.appTempo().tempo(), 97.5);
    EXPECT_EQ(m_pTempoLabel->getText(), "97.5");
}

TEST_F(AppEditorTest, TheLinkScreenIsAPopoverWhoseDoneItemShowsTheSwitchAndEnablesTheBox) {
    BaseViewController& controller = Start(667, 375);
    AddTempoViews();
    EXPECT_FALSE(m_pTempoBox->getDisabled());
    SendTag(CommandTag::kLink, 1.0f);
    auto* navigation = dynamic_cast<UINavigationController*>(controller.presentedViewController().get());
    ASSERT_NE(navigation, nullptr);
    EXPECT_EQ(navigation->modalPresentationStyle(), UIModalPresentationPopover);
    EXPECT_EQ(navigation->preferredContentSize().width, 320);
    auto* link = dynamic_cast<ABLLinkSettingsViewController*>(navigation->topViewController().get());
    ASSERT_NE(link, nullptr);
    // Switched off on Link's screen, then done: 929 shows 0 and the box is enabled.
    UIBaseControl& shown = Watch(CommandTag::kLink);
    link->setLinkEnabled(false);
    EXPECT_TRUE(navigation->tapDoneItem());
    EXPECT_EQ(controller.presentedViewController(), nullptr);
    EXPECT_EQ(shown.getControlValue(), 0.0f);
    EXPECT_FALSE(m_pTempoBox->getDisabled());
}

// The app's window with the editor in it and the popover panel that the window follows, as the
// app's loop keeps them.
struct SPopoverWindow {
    explicit SPopoverWindow(BaseViewController& c)
        : controller(c), window(std::make_shared<UIWindow>(CGRectMake(0, 0, 667, 375))) {
        window->addSubview(controller.view());
    }
    ~SPopoverWindow() { controller.view()->removeFromSuperview(); }
    void follow() { CPopoverPanel::Follow(*window, controller, panel); }
    void tap(CGPoint at) {
        window->touchDown(1, at);
        window->touchUp(1, at);
    }
    BaseViewController& controller;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<CPopoverPanel> panel;
};

// The popovers drawn in the app's window: Link's screen with its switch, peers and tempo, the
// Bluetooth MIDI screen with where devices are paired; Done, or a tap beside the box, closes.
TEST_F(AppEditorTest, TheLinkAndBluetoothScreensAreDrawnInTheWindowAndCloseByDone) {
    BaseViewController& controller = Start(667, 375);
    SPopoverWindow w(controller);
    UIBaseControl& shown = Watch(CommandTag::kLink);
    SendTag(CommandTag::kLink, 1.0f);
    w.follow();
    ASSERT_TRUE(w.panel);
    EXPECT_EQ(w.panel->superview(), w.window.get());
    EXPECT_EQ(w.panel->box().size.width, 320);
    ASSERT_EQ(w.panel->subviews().size(), 1u);
    auto* link = dynamic_cast<CLinkSettingsView*>(w.panel->subviews()[0].get());
    ASSERT_NE(link, nullptr) << "the screen's own view is in the box";
    EXPECT_EQ(link->rowTexts(), (std::vector<std::string>{"Link", "Off", "Peers", "0", "Tempo", "120.0 BPM"}));
    EXPECT_NE(std::string(link->note()).find("sends nothing"), std::string::npos);
    EXPECT_GE(link->frame().origin.y, w.panel->box().origin.y);
    // Drawn over the editor: the box is the screen's white where the editor has its art.
    UIGraphicsBeginImageContextWithOptions(w.window->bounds().size, true, 1.0);
    w.window->drawViewHierarchyInRect(w.window->bounds(), true);
    const CGImageRef picture = UIGraphicsGetImageFromCurrentImageContext()->CGImage();
    UIGraphicsEndImageContext();
    ASSERT_TRUE(picture);
    const CGRect box = w.panel->box();
    const CGPixel inside = picture->pixelAt(static_cast<int>(box.origin.x + 8), static_cast<int>(box.origin.y + 300));
    EXPECT_EQ(std::make_tuple(inside.r, inside.g, inside.b), std::make_tuple(255, 255, 255));

    const CGRect done = w.panel->doneItem();
    w.tap(CGPointMake(done.origin.x + done.size.width / 2, done.origin.y + done.size.height / 2));
    EXPECT_EQ(controller.presentedViewController(), nullptr);
    EXPECT_EQ(shown.getControlValue(), 0.0f);
    w.follow();
    EXPECT_FALSE(w.panel);
    EXPECT_EQ(link->superview(), nullptr) << "the screen's view is only lent to the panel";

    SendTag(CommandTag::kBluetoothMIDI, 1.0f);
    w.follow();
    ASSERT_TRUE(w.panel);
    ASSERT_EQ(w.panel->subviews().size(), 1u);
    EXPECT_NE(dynamic_cast<CBluetoothMidiView*>(w.panel->subviews()[0].get()), nullptr);
    const std::string message = CBluetoothMidiView::kMessage;
    EXPECT_NE(message.find("paired in the desktop"), std::string::npos);
    EXPECT_NE(message.find("appears among the MIDI inputs"), std::string::npos);
    w.tap(CGPointMake(4, 4));
    EXPECT_EQ(controller.presentedViewController(), nullptr) << "a tap beside the box closes it";
    w.follow();
    EXPECT_FALSE(w.panel);
}

// Run under `unshare -rn` with the loopback up (anywhere else it skips): the switch on Link's
// screen turns Link on, the screen shows it, and Done shows it on the button and disables the box.
TEST_F(AppEditorTest, LinkPrivateNetworkTheScreensSwitchTurnsLinkOn) {
    if (!testsupport::OnlyLoopbackNetwork()) GTEST_SKIP() << "Link is enabled only inside a private network namespace";
    BaseViewController& controller = Start(667, 375);
    AddTempoViews();
    SPopoverWindow w(controller);
    UIBaseControl& shown = Watch(CommandTag::kLink);
    SendTag(CommandTag::kLink, 1.0f);
    w.follow();
    ASSERT_TRUE(w.panel);
    auto* link = dynamic_cast<CLinkSettingsView*>(w.panel->subviews()[0].get());
    ASSERT_NE(link, nullptr);
    const CGRect row = link->convertRect(link->switchRow(), nullptr);
    w.tap(CGPointMake(row.origin.x + row.size.width - 30, row.origin.y + row.size.height / 2));
    EXPECT_TRUE(Host().isLinkEnabled());
    EXPECT_EQ(link->rowTexts()[1], "On");
    EXPECT_NE(std::string(link->note()).find("Link is on"), std::string::npos) << "the note follows the switch";
    const CGRect done = w.panel->doneItem();
    w.tap(CGPointMake(done.origin.x + 10, done.origin.y + 10));
    EXPECT_EQ(shown.getControlValue(), 1.0f);
    EXPECT_TRUE(m_pTempoBox->getDisabled());
    if (ABLLinkRef ref = Host().audio().linkRef()) ABLLinkSetEnabled(ref, false);
}

TEST_F(AppEditorTest, TheInterAppRowsTellThatInterAppAudioIsNotAvailable) {
    Start(667, 375);
    for (int tag : {CommandTag::kHost, CommandTag::kRewind, CommandTag::kPlay, CommandTag::kRecord}) {
        SCOPED_TRACE(tag);
        SendTag(tag, 1.0f);
        DispatchQueue::main().drain();
        ASSERT_EQ(UIAlertController::openAlerts().size(), 1u);
        EXPECT_EQ(UIAlertController::openAlerts().front()->message(), BaseViewController::kInterAppUnavailable);
        EXPECT_TRUE(UIAlertController::answerCurrentAlert("OK"));
    }
}

// ---- News ----

TEST_F(AppEditorTest, TheNewsListShowsReceivedNotificationsThenTheCataloguesCurrentNewsOnce) {
    BaseViewController& controller = Start(667, 375);
    AppNotifications::Receive(UNNotificationContent{"Sale", "All sounds half price", {}}, nullptr);
    testsupport::TempFolder folder;
    testsupport::WriteTextFile(folder.File("installed.xml"),
                               "<?xml version=\"1.0\"?><Catalogue version=\"4\" updateDate=\"2024-03-10\"><Products/>"
                               "<News><N id=\"7\" title=\"Running\" startDate=\"2001-01-01\" endDate=\"2099-12-31\"/>"
                               "<N id=\"8\" title=\"Long gone\" endDate=\"2001-01-31\"/></News></Catalogue>");
    CProductMetadata catalogue(folder.File("installed.xml").c_str(), folder.File("downloaded.xml").c_str(),
                               folder.File("NKSProducts.txt").c_str(), "");
    CProductMetadata* const previous = testsupport::LibraryServicesOf().catalogue;
    testsupport::LibraryServicesOf().catalogue = &catalogue;
    auto list =
        UIBaseView::Create<UIListbox>(CGRectMake(0, 0, 150, 200), nullptr, nullptr, nullptr, &controller,
                                      "_newsListbox", nullptr, nullptr, nullptr, nullptr, 18, 2, 8, 2, false, false);
    controller.addView(list, "_newsListbox");
    // Opened twice: the second fill replaces the first.
    controller.loadNews();
    controller.loadNews();
    testsupport::LibraryServicesOf().catalogue = previous;
    ASSERT_EQ(list->numberOfItems(), 2) << (list->numberOfItems() ? list->getItemTextAtIndex(0) : "");
    EXPECT_STREQ(list->getItemTextAtIndex(0), "Sale. All sounds half price");
    EXPECT_EQ(list->getItemValueAtIndex(0), 0);
    EXPECT_STREQ(list->getItemTextAtIndex(1), "Running");
    EXPECT_EQ(list->getItemValueAtIndex(1), 7);
}

// ---- Connectivity ----

TEST_F(AppEditorTest, TheInternetFlagFollowsTheMonitor) {
    NetworkReachability::setStatusForTesting(eNetworkReachability::None);
    BaseViewController& controller = Start(667, 375);
    EXPECT_FALSE(controller.isInternetReachable());
    NetworkReachability::setStatusForTesting(eNetworkReachability::Cellular);
    DispatchQueue::main().drain();
    EXPECT_TRUE(controller.isInternetReachable());
    NetworkReachability::setStatusForTesting(eNetworkReachability::None);
    DispatchQueue::main().drain();
    EXPECT_FALSE(controller.isInternetReachable());
}

}  // namespace
