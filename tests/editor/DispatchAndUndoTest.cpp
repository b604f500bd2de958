// The editor controller's skin objects, fit and scaling, skin switching, the tag dispatch, edit
// gestures, undo and redo, and panic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audiounit/CHostLoop.h"
#include "audiounit/MirovelAUv3AudioUnit.h"
#include "dsp/filters_effects/CEffect.h"
#include "editor/BaseViewController.h"
#include "editor/CDialogTable.h"
#include "engine/CChannelInterface.h"
#include "engine/CLayerEffectChain.h"
#include "engine/CMIDILayer.h"
#include "engine/MidiPacket.h"
#include "foundation/CLivePresetInterface.h"
#include "foundation/CParameterMetadata.h"
#include "foundation/generated/CommandTags.h"
#include "platform/audiotoolbox/AUParameterTree.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MainScreen.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PlatformEnvironment.h"
#include "platform/uikit/MediaClock.h"
#include "platform/uikit/UIAlertController.h"
#include "support/RealTimeRenders.h"
#include "support/TestPaths.h"
#include "tests/editor/EditorFixture.h"
#include "ui/framework/UIBaseControl.h"
#include "ui/framework/UIGroupButton.h"
#include "ui/framework/UILabelControl.h"
#include "ui/framework/UIMultiview.h"

namespace {

constexpr int kMasterVolume = 0;  // "mvlm", a host parameter
// Slot(n) reads preset index 20 + n with n counted from zero, while the control tags count from
// one. The control "_slot3" carries "i4" and so edits index 23.
constexpr int kInsert1 = 20;
// The number a slot holds when the reverb is chosen for it. A slot value of 0 stands for an empty
// slot in these tests.
constexpr int kReverb = 10;

// Controls of the tags the tests drive, named after them, and the tooltip labels.
class DispatchSkin : public UISkin {
public:
    DispatchSkin(UIEditorInterface* editor, const SSkinEntry& entry)
        : UISkin(editor, SSkinInfo{entry.name, entry.width, entry.height, false, false, true, ""}) {}
    std::shared_ptr<UIFrame> createView(std::string& error) override {
        std::shared_ptr<UIFrame> root = UISkin::createView(error);
        // Several controls carry "mvlm" on purpose, so that a change made through one can be
        // checked on the others. The tests find controls by name, and they give "_spare" other
        // tags where a tag has no control of its own here.
        const std::pair<const char*, const char*> controls[] = {
            {"mvlm", "_knob"},  {"mvlm", "_knobCopy"},   {"i2", "_slot1"},
            {"i4", "_slot3"},   {"UNDO", "_undoButton"}, {"REDO", "_redoButton"},
            {"PANI", "_panic"}, {"MMA3", "_amount3"},    {"mvlm", "_spare"}};
        for (const auto& [tag, name] : controls) {
            root->addSubview(
                UIBaseView::Create<UIBaseControl>(CGRectMake(0, 0, 20, 20), nullptr, nullptr, tag, _controller, name));
        }
        for (const char* name : {"_tooltipParameterName", "_tooltipParameterValue"}) {
            root->addSubview(UIBaseView::Create<UILabelControl>(CGRectMake(0, 40, 100, 20), nullptr, nullptr, "", false,
                                                                _controller, name));
        }
        // The header's two pages, and the routing view on the second page of its switcher.
        for (const char* name : {"_multiViewHeader", "_multiViewRoutingFxArp"}) {
            // The page views must exist before the buttons below are made, because the switcher is
            // then looked up by name and used at once. Both start on index 0, so a gesture that
            // brings page 1 forward can be seen.
            auto pages = UIBaseView::Create<UIMultiview>(CGRectMake(0, 100, 100, 100), name, _controller, name);
            for (int i = 0; i < 2; ++i)
                pages->addChildView(
                    std::make_shared<UIViewContainer>(CGRectMake(0, 0, 100, 100), nullptr, nullptr, 0, 0));
            pages->setSelectedIndex(0);
            root->addSubview(pages);
        }
        // The tab view's page buttons: found by their text in any letter case, and numbered by
        // their place in its list, so the routing button comes second here.
        auto* switcher = dynamic_cast<UIMultiview*>(_controller->getViewWithName("_multiViewRoutingFxArp").get());
        for (const char* text : {"FX", "Routing"}) {
            auto button = UIBaseView::Create<UIGroupButton>(CGRectMake(0, 0, 20, 20), nullptr, nullptr, nullptr,
                                                            _controller, "", 0.0f, nullptr, nullptr, text);
            // The switcher is handed a plain pointer. The shared pointer goes to the root, since
            // the local one ends with each pass of the loop.
            switcher->addButton(button.get(), 0, 0);
            root->addSubview(button);
        }
        // It carries the same tag as the knob, so a gesture on the knob counts as editing this
        // view's parameter and has a reason to turn the switcher to the routing page.
        root->addSubview(UIBaseView::Create<UIBaseControl>(CGRectMake(0, 0, 20, 20), nullptr, nullptr, "mvlm",
                                                           _controller, "_routingView"));
        return root;
    }
};

// Records what reaches the modulation-slot handlers.
class DispatchController : public BaseViewController {
public:
    // A base constructor can't reach an override of a derived class, so skins made there would
    // come from the base makeSkin. Calling createSkins here, where the override below is in force,
    // is what fills the list with DispatchSkin objects.
    DispatchController() { createSkins(); }
    using BaseViewController::registerOpenDialog;
    // Counts skin builds, including the one made by the first layout pass, so it stands at 1 once
    // the view has started.
    int built = 0;
    // One entry per call, in order: a letter for the handler, then the slot and the value. Whole
    // numbers are stored as floats so that one list serves both kinds of handler.
    std::vector<std::pair<std::string, std::pair<int, float>>> slotCalls;

    // These overrides record and do not call the base class, so a slot change seen here has no
    // further effect through its handler. Four of them take an int, which means a fraction is
    // already gone when the value is recorded; only the amount arrives as a float.
    void onModulationParameterChanged(int16_t slot, int value) override { slotCalls.push_back({"P", {slot, value}}); }
    void onModulationSourceChanged(int16_t slot, int value) override { slotCalls.push_back({"S", {slot, value}}); }
    void onModulationTypeChanged(int16_t slot, int value) override { slotCalls.push_back({"T", {slot, value}}); }
    void onModulationSourceViaChanged(int16_t slot, int value) override { slotCalls.push_back({"X", {slot, value}}); }
    void onModulationAmountChanged(int16_t slot, float value) override { slotCalls.push_back({"A", {slot, value}}); }

protected:
    // Every entry gets the same test controls, whatever its size, so the names the tests look up
    // still resolve after a switch to another skin.
    std::unique_ptr<UISkin> makeSkin(const SSkinEntry& entry) override {
        return std::make_unique<DispatchSkin>(this, entry);
    }
    void createCurrentSkin() override {
        // Counted before the base class builds, so a rebuild shows in the counter whatever comes
        // of it.
        ++built;
        BaseViewController::createCurrentSkin();
    }
};

using EditorTestBase = EditorFixture;

// ---- Skin objects, fit and scaling ----

struct ScaleCase {
    const char* model;
    // The first pair is the device's screen, the second the view the host gives the editor. They
    // differ because a host may show the editor in only part of the screen.
    int screenWidth, screenHeight, width, height;
    int index;
    double scale;
    bool aboutDialog = false;  // whether the picked skin builds the about dialog
};

class SkinScaleTest : public EditorTestBase, public ::testing::WithParamInterface<ScaleCase> {};

// The fitting skin is picked, built and scaled.
TEST_P(SkinScaleTest, TheLayoutPassShowsTheFittingSkinScaledIntoTheCorner) {
    const ScaleCase c = GetParam();
    // Model and screen are set before the controller is constructed, because its list of skins is
    // already made by the end of construction.
    platform::SetDeviceModel(c.model);
    platform::SetMainScreenBounds(c.screenWidth, c.screenHeight);
    BaseViewController controller;
    StartUnitThenView(controller, c.width, c.height);
    ASSERT_EQ(controller.getCurrentSkinIndex(), c.index);
    UISkin* skin = controller.getCurrentSkin();
    // Compares addresses: the shown skin must be the very object in the list, not another one made
    // for display.
    ASSERT_EQ(skin, controller.skins()[static_cast<size_t>(c.index)].get());
    EXPECT_NEAR(controller.getScaleFactor(), c.scale, 1e-4);
    UIView* root = controller.getTopView();
    ASSERT_NE(root, nullptr);
    // The bounds keep the skin's own size, and only the frame carries the scale. Child views can
    // therefore keep the skin's coordinates at any scale.
    EXPECT_EQ(root->bounds().size.width, skin->width());
    EXPECT_EQ(root->bounds().size.height, skin->height());
    EXPECT_EQ(root->frame().origin.x, 0.0);
    EXPECT_EQ(root->frame().origin.y, 0.0);
    // The small allowance absorbs rounding in the scaled size; beyond that the root must not stick
    // out of the host's view.
    EXPECT_LE(root->frame().size.width, c.width + 1e-3);
    EXPECT_LE(root->frame().size.height, c.height + 1e-3);
    // Of these, only the 896-point iPhone skin has an about dialog.
    EXPECT_EQ(skin->createDialog("AboutDialog", nullptr, false) != nullptr, c.aboutDialog);
}

// The two rows with skin 5 show the height setting the scale: halving it from 600 to 300 halves
// the scale from 0.9934 to 0.4967, although the width only falls from 1366 to 768. The last row
// fits exactly and stays at 1.0.
INSTANTIATE_TEST_SUITE_P(Figures, SkinScaleTest,
                         ::testing::Values(ScaleCase{"iPad", 1366, 1024, 1366, 600, 5, 0.9934},
                                           ScaleCase{"iPad", 1024, 768, 1024, 300, 2, 0.8475},
                                           ScaleCase{"iPad", 768, 1024, 768, 300, 5, 0.4967},
                                           ScaleCase{"iPhone", 896, 414, 896, 300, 4, 1.0, true}));

TEST_F(EditorTestBase, SkinIndexOneSelectsTheMetallicObjectsOnAnIPad) {
    NSUserDefaults defaults(BaseViewController::kAppGroupSuiteName);
    // Stored and synchronized before the controller exists, so the choice is already there when
    // its constructor makes the skins.
    defaults.setInteger(1, "SkinIndex");
    ASSERT_TRUE(defaults.synchronize());
    BaseViewController controller;
    ASSERT_EQ(controller.skins().size(), 7u);
    EXPECT_EQ(controller.skins()[0]->name(), "MrvIPadAU");
    EXPECT_EQ(controller.skins()[1]->height(), 669);
    EXPECT_EQ(controller.skins()[0]->controller(), &controller);
    EXPECT_EQ(controller.getCurrentSkin(), nullptr);  // no views before a build
}

TEST_F(EditorTestBase, SwitchingClampsRebuildsOnlyOnChangeAndKeepsTheSkinObjects) {
    DispatchController controller;
    StartUnitThenView(controller, 1024, 335);
    ASSERT_EQ(controller.built, 1);
    const UISkin* first = controller.skins()[0].get();
    // The rows build on each other. With seven skins, 99 is clamped to 6 and built; 6 is then
    // already shown, so the count stays at 2; -5 is clamped to 0 and built again.
    const struct { int asked, shown, built; } steps[] = {{99, 6, 2}, {6, 6, 2}, {-5, 0, 3}};
    for (const auto& step : steps) {
        controller.setCurrentSkinIndex(step.asked);
        EXPECT_EQ(controller.getCurrentSkinIndex(), step.shown) << step.asked;
        EXPECT_EQ(controller.built, step.built) << step.asked;
    }
    // The pointer was taken before any switch, so equality shows that going away from a skin and
    // back neither destroys nor replaces its object.
    EXPECT_EQ(controller.getCurrentSkin(), first);
    // A second identical layout pass rebuilds nothing and keeps the scale.
    const float scale = controller.getScaleFactor();
    UIView* root = controller.getTopView();
    controller.viewDidLayoutSubviews();
    controller.viewDidLayoutSubviews();
    EXPECT_EQ(controller.built, 3);
    EXPECT_EQ(controller.getTopView(), root);
    EXPECT_FLOAT_EQ(controller.getScaleFactor(), scale);
}

TEST_F(EditorTestBase, ChangeSkinIndexStoresTheChoiceAndSwitches) {
    DispatchController controller;
    StartUnitThenView(controller, 1024, 335);
    NSUserDefaults defaults(BaseViewController::kAppGroupSuiteName);
    // A marker written past the controller. It differs from the shown index 0, so a needless store
    // by the next call would overwrite it and be noticed.
    defaults.setInteger(5, "SkinIndex");
    ASSERT_TRUE(defaults.synchronize());
    controller.changeSkinIndex(0);  // the shown one: nothing stored
    EXPECT_EQ(NSUserDefaults(BaseViewController::kAppGroupSuiteName).integerForKey("SkinIndex"), 5);
    // This index differs from the shown one, so the call must do both things: build a second time
    // and replace the marker 5 with 3.
    controller.changeSkinIndex(3);
    EXPECT_EQ(controller.getCurrentSkinIndex(), 3);
    EXPECT_EQ(controller.built, 2);
    EXPECT_EQ(NSUserDefaults(BaseViewController::kAppGroupSuiteName).integerForKey("SkinIndex"), 3);
}

// A dialog left registered across a switch would be handed out again, off-screen, and never
// shown; the old root must leave the controller's view.
TEST_F(EditorTestBase, SwitchingClosesEveryDialogAndRemovesTheOldRoot) {
    DispatchController controller;
    StartUnitThenView(controller, 1024, 335);
    // Kept alive to see where it went.
    const UIViewPtr oldRoot = controller.getTopView()->shared_from_this();
    // One modal and one ordinary dialog are registered, since the controller tracks the modal one
    // separately and the switch has to clear both records.
    auto modal = std::make_shared<UIDialogContainer>(CGRectMake(0, 0, 200, 100), nullptr, nullptr, SDialogLook{},
                                                     &controller, true);
    modal->setDialogId("FileDialog");
    auto plain = std::make_shared<UIDialogContainer>(CGRectMake(0, 0, 200, 100), nullptr, nullptr, SDialogLook{},
                                                     &controller, false);
    plain->setDialogId("AboutDialog");
    controller.registerOpenDialog(modal, true);
    controller.registerOpenDialog(plain, false);
    modal->showDialogAtPoint(CGPointMake(-1, -1));
    plain->showDialogAtPoint(CGPointMake(10, 10));
    ASSERT_EQ(controller.dialogs().count(), 2u);
    controller.setCurrentSkinIndex(1);
    EXPECT_EQ(controller.dialogs().count(), 0u);
    EXPECT_EQ(controller.modalDialog(), nullptr);
    EXPECT_EQ(oldRoot->superview(), nullptr);
    EXPECT_EQ(controller.getTopView()->superview(), controller.view().get());
    // Exactly one subview means that the new root is there and that neither the old root nor a
    // dialog's view stayed behind.
    ASSERT_EQ(controller.view()->subviews().size(), 1u);
}

// ---- The dispatch ----

class DispatchTest : public EditorTestBase {
protected:
    void SetUp() override {
        EditorTestBase::SetUp();
        // Made once the platform's folders and device model are set.
        m_Controller = std::make_unique<DispatchController>();
        StartUnitThenView(*m_Controller, 1024, 335);
        ASSERT_NE(m_Controller->getTopView(), nullptr);
        const std::shared_ptr<AUParameterTree> tree = m_Controller->audioUnit()->parameterTree();
        ASSERT_TRUE(tree);
        // Records each address and value the host would be told, in order. The lambda captures the
        // fixture, so the token is kept for TearDown to remove the observer while the controller
        // and its audio unit still exist.
        m_Token = tree->tokenByAddingParameterObserver(
            [this](AUParameterAddress address, AUValue value) { m_HostSaw.emplace_back(address, value); });
    }
    void TearDown() override {
        m_Controller->audioUnit()->parameterTree()->removeParameterObserver(m_Token);
        // The controller goes before the base TearDown, the reverse of the order in SetUp, so it
        // never outlives the platform setup it was made under.
        m_Controller.reset();
        EditorTestBase::TearDown();
    }
    UIBaseControl* Control(const char* name) {
        // The plain pointer outlives the temporary shared one only because the view tree owns the
        // control. It must not be used after a skin switch has replaced those views. The check
        // reports a wrong name but does not stop the test.
        auto* control = dynamic_cast<UIBaseControl*>(m_Controller->getViewWithName(name).get());
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // The control changes to each value in turn, as a finger moving it would.
    void Change(UIBaseControl* control, std::initializer_list<float> values) {
        for (float value : values) {
            // The value goes into the control first, because the controller is passed nothing but
            // the control and has to read the value from it.
            control->setControlValue(value);
            m_Controller->onControlValueChanged(control);
        }
    }
    void Gesture(UIBaseControl* control, std::initializer_list<float> values) {
        // Everything between beginEdit and endEdit belongs to one undo step, however many values
        // the list holds. An empty list is a touch without movement.
        control->beginEdit();
        Change(control, values);
        control->endEdit();
    }
    // Taps a command button: its own gesture, which opens no undo step.
    void Tap(const char* name) { Gesture(Control(name), {1.0f}); }
    // Fetched from the controller on each call rather than kept, so a test reads whatever preset
    // the controller holds at that moment.
    CLivePresetInterface& Preset() { return *LivePresetInterface(m_Controller->getPreset()); }
    float Slot(int slot) { return Preset().GetParameterFloatValue(kInsert1 + slot); }

    std::unique_ptr<DispatchController> m_Controller;
    AUParameterObserverToken m_Token = 0;
    std::vector<std::pair<AUParameterAddress, AUValue>> m_HostSaw;
};

TEST_F(DispatchTest, ADragIsOneUndoStepThatEveryEditorAndTheHostFollow) {
    // The host numbers its parameters separately from the preset. The observer reports the host's
    // index, so the preset index has to be translated before addresses are compared.
    const int host = CParameterMetadata::GetInstance()->GetHostParameterIndex(kMasterVolume);
    ASSERT_GE(host, 0);
    UIBaseControl* knob = Control("_knob");
    UIBaseControl* copy = Control("_knobCopy");
    UIBaseControl* spare = Control("_spare");
    // This gesture only sets a known starting value. The next one moves through 0.5 to 0.7 and
    // must be stored as a single change from 0.2 to 0.7, with 0.5 nowhere in it.
    Gesture(knob, {0.2f});
    const size_t before = m_Controller->commandManager().size();
    Gesture(knob, {0.5f, 0.7f});
    ASSERT_EQ(m_Controller->commandManager().size(), before + 1);
    const auto* step = dynamic_cast<const ParameterUpdateCommand*>(m_Controller->commandManager().getCurrentCommand());
    ASSERT_NE(step, nullptr);
    ASSERT_EQ(step->changes().size(), 1u);
    EXPECT_EQ(step->changes()[0].index, kMasterVolume);
    EXPECT_NEAR(step->changes()[0].oldValue, 0.2f, 1e-3f);
    EXPECT_FLOAT_EQ(step->changes()[0].newValue, 0.7f);
    EXPECT_FLOAT_EQ(copy->getControlValue(), 0.7f);
    // The two command buttons show availability through their value: 1 when there is something to
    // undo or redo, 0 when there is not.
    EXPECT_EQ(Control("_redoButton")->getControlValue(), 0.0f);
    EXPECT_EQ(Control("_undoButton")->getControlValue(), 1.0f);

    // Cleared so that only the undo and the redo are counted. The size of 2 further down then also
    // shows that refreshing three editors does not report the value to the host again.
    m_HostSaw.clear();
    Tap("_undoButton");
    for (UIBaseControl* editor : {knob, copy, spare}) EXPECT_NEAR(editor->getControlValue(), 0.2f, 1e-3f);
    EXPECT_NEAR(Preset().GetParameterFloatValue(kMasterVolume), 0.2f, 1e-3f);
    EXPECT_EQ(Control("_redoButton")->getControlValue(), 1.0f);
    Tap("_redoButton");
    for (UIBaseControl* editor : {knob, copy, spare}) EXPECT_FLOAT_EQ(editor->getControlValue(), 0.7f);
    EXPECT_NEAR(Preset().GetParameterFloatValue(kMasterVolume), 0.7f, 1e-3f);
    // The host heard the undo and the redo as it hears the user's own changes.
    ASSERT_EQ(m_HostSaw.size(), 2u);
    EXPECT_EQ(m_HostSaw[0].first, static_cast<AUParameterAddress>(host));
    EXPECT_NEAR(m_HostSaw[0].second, 0.2f, 1e-3f);
    EXPECT_FLOAT_EQ(m_HostSaw[1].second, 0.7f);
}

TEST_F(DispatchTest, AReverbChosenInAnotherSlotMovesAndUndoPutsItBack) {
    UIBaseControl* slot1 = Control("_slot1");
    UIBaseControl* slot3 = Control("_slot3");
    Gesture(slot1, {static_cast<float>(kReverb)});
    ASSERT_EQ(Slot(1), kReverb);
    m_HostSaw.clear();
    // An effect may sit in only one slot of the chain, so choosing it for slot 3 empties slot 1.
    // Both changes belong to one step, which is why a single undo restores both slots.
    Gesture(slot3, {static_cast<float>(kReverb)});
    EXPECT_EQ(Slot(1), 0.0f);
    EXPECT_EQ(Slot(3), kReverb);
    EXPECT_EQ(slot1->getControlValue(), 0.0f);  // the emptied slot's editor shows it
    m_Controller->undoLastEdit();
    EXPECT_EQ(Slot(1), kReverb);
    EXPECT_EQ(Slot(3), 0.0f);
    EXPECT_EQ(slot1->getControlValue(), kReverb);
    EXPECT_EQ(slot3->getControlValue(), 0.0f);
    m_Controller->redoLastEdit();
    EXPECT_EQ(Slot(1), 0.0f);
    EXPECT_EQ(Slot(3), kReverb);
    // The chain is not a host parameter.
    EXPECT_TRUE(m_HostSaw.empty());
    // The effect the slot holds already leaves the chain as it was.
    Change(slot3, {static_cast<float>(kReverb)});
    EXPECT_EQ(Slot(3), kReverb);
}

// The editor's choice of a slot makes what it selects on the editor's own thread: the next block,
// on a real-time render thread that makes nothing itself, plays the ensemble with its memory.
TEST_F(DispatchTest, AnEffectTheEditorChoosesHasItsMemoryAtTheNextBlock) {
    const testsupport::RealTimeRenders realTime;
    CChannelInterface* synth = m_Controller->getSynth();
    ASSERT_NE(synth, nullptr);
    CEffect* ensemble = synth->GetLayer()->GetEffectChain()->GetEffect(CLayerEffectChain::eEnsemble);
    ASSERT_EQ(ensemble->GetMemoryFloats(), 0) << "no slot selects it yet";
    Gesture(Control("_slot3"), {static_cast<float>(CLayerEffectChain::eEnsemble)});
    int block = 0, sub = 0;
    // The engine works out its own block and sub-block sizes from the requested 256 frames. The
    // output buffers below are sized from that result, not from the request.
    synth->CalculateBufferSize(256, &block, &sub);
    ASSERT_TRUE(synth->SetEngineBufferSize(static_cast<short>(block), static_cast<short>(sub)));
    std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    EXPECT_TRUE(
        synth->ProcessMidiMessagesAndRenderAudio(nullptr, 0, nullptr, nullptr, left.data(), right.data(), block));
    // The amount was 0 before the choice. A positive amount together with HasMemory shows that the
    // effect is selected and that its buffers really exist.
    EXPECT_GT(ensemble->GetMemoryFloats(), 0);
    EXPECT_TRUE(ensemble->HasMemory());
}

TEST_F(DispatchTest, AfterTwoUndosANewGestureTurnsRedoOff) {
    UIBaseControl* knob = Control("_knob");
    // Read rather than assumed, since the starting volume comes from the preset. After both undos
    // the knob is back here, so this is also the old value that the 0.9 gesture records.
    const float start = knob->getControlValue();
    Gesture(knob, {0.1f});
    Gesture(knob, {0.3f});
    m_Controller->undoLastEdit();
    m_Controller->undoLastEdit();
    EXPECT_EQ(Control("_redoButton")->getControlValue(), 1.0f);
    Gesture(knob, {0.9f});
    EXPECT_FALSE(m_Controller->commandManager().canRedo());
    EXPECT_EQ(Control("_redoButton")->getControlValue(), 0.0f);
    m_Controller->undoLastEdit();
    EXPECT_NEAR(knob->getControlValue(), start, 1e-3f);      // the new gesture's old value
    EXPECT_FALSE(m_Controller->commandManager().canUndo());  // the two undone steps are gone
}

TEST_F(DispatchTest, EmptyAndCancelledGesturesAndCommandTapsAddNoStep) {
    UIBaseControl* knob = Control("_knob");
    const size_t before = m_Controller->commandManager().size();
    // The history size is compared with its value at the start, so all three cases together must
    // add nothing: a touch without a change, a command, and a cancelled drag.
    Gesture(knob, {});  // touched, not moved
    Tap("_panic");
    knob->beginEdit();
    Change(knob, {0.4f});
    knob->cancelEdit();
    EXPECT_EQ(m_Controller->commandManager().size(), before);
    EXPECT_NEAR(Preset().GetParameterFloatValue(kMasterVolume), 0.4f, 1e-3f);  // a cancel keeps what it set
    EXPECT_EQ(m_Controller->getEditControl(), nullptr);
}

TEST_F(DispatchTest, AParameterGestureShowsTheTooltipPageAndBringsTheRoutingViewForward) {
    auto* header = dynamic_cast<UIMultiview*>(m_Controller->getViewWithName("_multiViewHeader").get());
    auto* routing = dynamic_cast<UIMultiview*>(m_Controller->getViewWithName("_multiViewRoutingFxArp").get());
    ASSERT_TRUE(header && routing);
    UIBaseControl* undo = Control("_undoButton");
    undo->beginEdit();  // a command opens no step and leaves the header alone
    EXPECT_EQ(header->getSelectedIndex(), 0);
    undo->endEdit();
    UIBaseControl* knob = Control("_knob");
    knob->beginEdit();
    EXPECT_EQ(header->getSelectedIndex(), 1);
    EXPECT_EQ(routing->getSelectedIndex(), 1);  // the routing view edits the knob's parameter
    Change(knob, {0.25f});
    knob->endEdit();
    // Ending the gesture returns the header to its first page, but the routing switcher stays
    // where the gesture moved it.
    EXPECT_EQ(header->getSelectedIndex(), 0);
    EXPECT_EQ(routing->getSelectedIndex(), 1);
}

TEST_F(DispatchTest, AControlThatLeavesDuringItsGestureEndsIt) {
    // Not added to any parent view, so this pointer is what keeps the control alive and the reset
    // below destroys it in the middle of its gesture.
    auto control =
        UIBaseView::Create<UIBaseControl>(CGRectMake(0, 0, 20, 20), nullptr, nullptr, "mvlm", m_Controller.get(), "");
    const size_t before = m_Controller->commandManager().size();
    control->beginEdit();
    Change(control.get(), {0.6f});
    ASSERT_EQ(m_Controller->getEditControl(), control.get());
    // No endEdit is called. The controller has to forget the control by itself, or it would keep a
    // pointer to a destroyed object. The open step is dropped, not stored, as the unchanged
    // history size shows.
    control.reset();
    EXPECT_EQ(m_Controller->getEditControl(), nullptr);
    Change(Control("_knob"), {0.1f});  // no step is open to take it
    EXPECT_EQ(m_Controller->commandManager().size(), before);
}

TEST_F(DispatchTest, TheHistoryKeepsTheLastTwoHundredSteps) {
    UIBaseControl* knob = Control("_knob");
    // That makes 251 gestures with the values 0.000 to 0.250. The last 200 steps are those for i =
    // 51 to 250, and the oldest of them started from the value of i = 50, which is 0.050.
    for (int i = 0; i <= 250; ++i) Gesture(knob, {static_cast<float>(i) / 1000.0f});
    EXPECT_EQ(m_Controller->commandManager().size(), CommandManager::kMaximumCommands);
    int undone = 0;
    while (m_Controller->commandManager().canUndo()) {
        m_Controller->undoLastEdit();
        ++undone;
    }
    EXPECT_EQ(undone, 200);
    EXPECT_NEAR(knob->getControlValue(), 0.050f, 1e-4f);  // the old value of the oldest kept step
}

TEST_F(DispatchTest, AMatrixFieldIsRestoredIntoThePreset) {
    constexpr int kAmountOfSlot3 = 807 + 3;
    UIBaseControl* amount = Control("_amount3");
    // Makes sure that the text tag "MMA3" resolves to index 810 before anything is concluded from
    // that index.
    ASSERT_EQ(amount->getControlTag(), kAmountOfSlot3);
    const float before = Preset().GetParameterFloatValue(kAmountOfSlot3);
    Gesture(amount, {0.5f});
    // The amount handler only records in this controller, so the preset is read after an undo and
    // a redo: the 0.5 found there has been taken out and put back by the history itself.
    m_Controller->undoLastEdit();
    m_Controller->redoLastEdit();
    EXPECT_NEAR(Preset().GetParameterFloatValue(kAmountOfSlot3), 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(amount->getControlValue(), Preset().GetParameterFloatValue(kAmountOfSlot3));
    m_Controller->undoLastEdit();
    EXPECT_NEAR(Preset().GetParameterFloatValue(kAmountOfSlot3), before, 1e-3f);
}

TEST_F(DispatchTest, SlotFieldsArriveAsWholeNumbersTowardZeroAndAmountsUnchanged) {
    UIBaseControl* knob = Control("_spare");
    // The five fields lie in runs of 36 tags, one per slot: 771 + 35 = 806 is the last tag before
    // the amounts begin at 807. The values tell truncation from its alternatives: -2.9 becomes -2,
    // where rounding down would give -3, and 1.99 becomes 1, where rounding to nearest would give
    // 2.
    const struct {
        int tag;
        float value;
        const char* handler;
        int slot;
        float arrives;
    } cases[] = {{699 + 4, 2.9f, "P", 4, 2.0f},
                 {735 + 0, -2.9f, "S", 0, -2.0f},
                 {771 + 35, 1.99f, "T", 35, 1.0f},
                 {807 + 7, -0.75f, "A", 7, -0.75f},
                 {843 + 12, 7.5f, "X", 12, 7.0f}};
    for (const auto& c : cases) {
        // Emptied for each row, so a size of 1 proves that the tag reached one handler and no
        // second one.
        m_Controller->slotCalls.clear();
        knob->setControlTag(c.tag);
        knob->setControlValue(c.value);
        m_Controller->onControlValueChanged(knob);
        ASSERT_EQ(m_Controller->slotCalls.size(), 1u) << c.tag;
        EXPECT_EQ(m_Controller->slotCalls[0].first, c.handler);
        EXPECT_EQ(m_Controller->slotCalls[0].second.first, c.slot);
        EXPECT_FLOAT_EQ(m_Controller->slotCalls[0].second.second, c.arrives);
    }
}

TEST_F(DispatchTest, ANegativeTagChangesNothing) {
    UIBaseControl* knob = Control("_knob");
    UIBaseControl* copy = Control("_knobCopy");
    knob->beginEdit();
    Change(knob, {0.3f});
    // The tooltip text is set through the main queue. Without draining it here, the text saved for
    // comparison could still be the one from before the gesture.
    DispatchQueue::main().drain();
    const float preset = Preset().GetParameterFloatValue(kMasterVolume);
    const std::string tooltip =
        dynamic_cast<UILabelControl*>(m_Controller->getViewWithName("_tooltipParameterName").get())->getText();
    // The control loses its tag in the middle of a gesture and then reports 0.9. With no parameter
    // behind it, that value must not reach the copy, the preset, the host or the open undo step.
    knob->setControlTag(-1);
    knob->setControlValue(0.9f);
    m_HostSaw.clear();
    m_Controller->onControlValueChanged(knob);
    // The tag is put back before the gesture ends, so the step closes normally. It holds 0.3, the
    // last value sent under the real tag.
    knob->setControlTag(kMasterVolume);
    knob->endEdit();
    EXPECT_FLOAT_EQ(copy->getControlValue(), 0.3f);
    EXPECT_FLOAT_EQ(Preset().GetParameterFloatValue(kMasterVolume), preset);
    EXPECT_TRUE(m_HostSaw.empty());
    const auto* step = dynamic_cast<const ParameterUpdateCommand*>(m_Controller->commandManager().getCurrentCommand());
    ASSERT_NE(step, nullptr);
    ASSERT_EQ(step->changes().size(), 1u);
    EXPECT_FLOAT_EQ(step->changes()[0].newValue, 0.3f);
    // Drained again, so that a tooltip update wrongly queued by the untagged change would have run
    // before the texts are compared.
    DispatchQueue::main().drain();
    EXPECT_EQ(dynamic_cast<UILabelControl*>(m_Controller->getViewWithName("_tooltipParameterName").get())->getText(),
              tooltip);
}

TEST_F(DispatchTest, TheTooltipShowsTheEditedParameter) {
    UIBaseControl* knob = Control("_knob");
    knob->beginEdit();
    Change(knob, {0.5f});
    DispatchQueue::main().drain();
    auto* name = dynamic_cast<UILabelControl*>(m_Controller->getViewWithName("_tooltipParameterName").get());
    auto* value = dynamic_cast<UILabelControl*>(m_Controller->getViewWithName("_tooltipParameterValue").get());
    EXPECT_EQ(name->getText(), Preset().GetParameterName(kMasterVolume));
    char text[64] = {};
    // The limit of 63 leaves the last byte of the zeroed buffer untouched, so the text is
    // terminated even at full length.
    Preset().GetParameterText(kMasterVolume, text, 63, false);
    EXPECT_EQ(value->getText(), text);
    knob->endEdit();
}

// The panic button ends every sound with four keys held through MIDI as letting go of them would:
// a mono sound (whose voice would hand each note-off to the next held key), the pedal down, the
// arpeggiator running. 2 s of frames after the press the sound is no louder than 2 s after the keys'
// own note-offs (and the pedal's release) from the same start, or below -90 dBFS; the keys' late
// note-offs and the pedal's release bring nothing back, and the next key plays.
TEST_F(DispatchTest, ThePanicButtonEndsEverySoundWithKeysHeldAndTheNextKeyPlays) {
    const struct {
        const char* sound;
        bool pedal;
    } cases[] = {
        {"Synth Lead/Soft Sine Lead", false}, {"Orchestral/Wooden Recorder", false},
        {"Orchestral/Wooden Recorder", true}, {"Keys/Digital Grand", true},
        {"Arpeggios/ARP Multisaw", false},
    };
    // At 44.1 kHz these are 1 s with the keys held, 2 s after the ending, and a window of 50 ms in
    // which the level is measured.
    constexpr int kFramesHeld = 44100, kFramesAfter = 88200, kFramesMeasured = 2205;
    const uint8_t keys[] = {48, 55, 60, 64};
    CChannelInterface* synth = m_Controller->getSynth();
    const int frames = synth->GetBlockSize();
    ASSERT_GT(frames, 0);
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    // One block with the packets; its RMS over both sides in dBFS.
    auto block = [&](std::vector<MidiPacket> packets) {
        EXPECT_TRUE(synth->ProcessMidiMessagesAndRenderAudio(packets.empty() ? nullptr : packets.data(),
                                                             static_cast<int>(packets.size()), nullptr, nullptr,
                                                             left.data(), right.data(), frames));
        double squares = 0.0;
        for (int i = 0; i < frames; ++i) squares += double(left[i]) * left[i] + double(right[i]) * right[i];
        // Divided by twice the frames because both sides are summed, so a constant 1.0 on both
        // gives 0 dBFS. Silence gets -999, since the logarithm of zero is not finite and would
        // spoil the comparisons.
        return squares > 0.0 ? 10.0 * std::log10(squares / (2.0 * frames)) : -999.0;
    };
    // Empty blocks for the frames; the loudest of the last measured frames' blocks.
    auto play = [&](int total) {
        double loudest = -999.0;
        for (int played = 0; played < total; played += frames) {
            const double level = block({});
            // Only blocks that end inside the last 2205 frames count. For 88200 frames, those are
            // the blocks ending at frame 85995 or later, so the earlier decay does not enter the
            // result.
            if (played + frames >= total - kFramesMeasured) loudest = std::max(loudest, level);
        }
        return loudest;
    };
    auto packet = [](uint8_t status, uint8_t data1, uint8_t data2) {
        MidiPacket p{};
        p.status = status;
        p.data1 = data1;
        p.data2 = data2;
        return p;
    };
    std::vector<MidiPacket> press, release;
    for (uint8_t key : keys) {
        press.push_back(packet(0x90, key, 100));
        release.push_back(packet(0x80, key, 0));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sound) + (c.pedal ? ", the pedal down" : ""));
        const std::string path = testpaths::TestsSourceDir() + "/../resources/Presets/" + c.sound + ".tvpr";
        double after[2] = {};
        // The order matters: the pass with ordinary note-offs runs first and fills after[0], the
        // reference that the panic pass is measured against.
        for (const bool panic : {false, true}) {
            ASSERT_EQ(synth->LoadPreset(path.c_str(), -1), 0);
            // Both endings from one start: the same drifts, noise and notes' seed.
            CHostLoop::StartOver(*m_Controller->audioUnit(), 1);
            std::vector<MidiPacket> down = press;
            // Controller 64 is the sustain pedal. It goes in front of the note-ons, so it is
            // already down when the keys sound.
            if (c.pedal) down.insert(down.begin(), packet(0xB0, 64, 127));
            block(down);
            // Guards against a hollow pass: a preset that made no sound would satisfy every later
            // check for silence.
            ASSERT_GT(play(kFramesHeld), -50.0) << "the keys sound";
            std::vector<MidiPacket> up = release;
            // The pedal comes up after the note-offs in the same block, so the notes are first
            // held by the pedal and then let go by it.
            if (c.pedal) up.push_back(packet(0xB0, 64, 0));
            if (panic) {
                Tap("_panic");
                // An empty block stands in for the block of note-offs in the other pass, so both
                // endings have rendered the same number of frames when they are measured.
                block({});
            } else {
                block(up);
            }
            after[panic] = play(kFramesAfter);
            if (!panic) continue;
            // The louder of two limits applies. A reference of -60 dBFS allows -59.5, while one of
            // -120 allows -90, so differences far below hearing don't fail the test.
            EXPECT_LE(after[1], std::max(after[0] + 0.5, -90.0)) << "sounds on after the panic button";
            block(up);
            EXPECT_LE(play(kFramesMeasured * 4), std::max(after[0] + 0.5, -90.0)) << "the keys' late note-offs";
            // Key 62 is not among the held ones, so the sound has to come from a fresh note and
            // not from something left over.
            block({packet(0x90, 62, 100)});
            EXPECT_GT(play(kFramesHeld / 4), -50.0) << "a key played after the panic";
        }
        std::printf("%-36s %-16s 2 s after: the keys' note-offs %6.1f dBFS, the panic button %6.1f dBFS\n", c.sound,
                    c.pedal ? "the pedal down" : "", after[0], after[1]);
    }
}

TEST_F(DispatchTest, TheSkinCommandSwitchesOnceTheControlIsDone) {
    UIBaseControl* knob = Control("_spare");
    knob->setControlTag(CommandTag::kSkin);
    knob->setControlValue(2.0f);
    const int built = m_Controller->built;
    // The switch is only queued here. Building at once would replace the views while the control
    // that sent the command is still in its own call.
    m_Controller->onControlValueChanged(knob);
    EXPECT_EQ(m_Controller->built, built);  // the sender's views still stand
    DispatchQueue::main().drain();
    // Skin 2 is built and stored; the extension's next layout pass fits the host's view again.
    EXPECT_GT(m_Controller->built, built);
    EXPECT_EQ(NSUserDefaults(BaseViewController::kAppGroupSuiteName).integerForKey("SkinIndex"), 2);
}

}  // namespace
