// The routing view: its boxes follow the filter routing and the bypass switches, a tap switches a
// module, a long press drags two of its parameters, an edit elsewhere shows the module large
// with its own values and the name of its wave, and the oblique view stacks its layers from
// back to front.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/ui/PresetUiTest.h"
#include "ui/views/CDSPDisplayHelpers.h"
#include "ui/views/UIRoutingView.h"

namespace {

// Names a few noise models, waveforms and wavetables, and keeps the numbers it was asked for.
class NamedWaves : public CDisplayWaveformSource {
public:
    const char* GetName(int waveType, int index) const override {
        asked.emplace_back(waveType, index);
        if (waveType == 5 && index == 2) return "Hiss";
        if (waveType == 6 && index == 417) return "Pulse 25";
        if (waveType == 8 && index == 3) return "Vowel Cycle";
        return nullptr;
    }
    mutable std::vector<std::pair<int, int>> asked;
};

class RoutingViewTest : public uitest::PresetUiTest {
protected:
    void SetUp() override {
        PresetUiTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 500, 300));
        look.backgroundStyle = look.moduleOnStyle = uitest::GreyStyle(0.2);
        look.moduleOffStyle = uitest::GreyStyle(0.6);
        look.moduleHeight = 60;
        look.moduleWidth = 60;
        look.moduleSpacing = 10;
        look.lineColor = UIColor::whiteColor();
        view = UIBaseView::Create<UIRoutingView>(CGRectMake(0, 0, 480, 200), nullptr, editor.get(), "", look);
        window->addSubview(view);
    }
    int Position(const char* tag) const {
        for (int i = 0; i < UIRoutingView::kNumberOfTags; ++i) {
            if (std::string(UIRoutingView::kTags[i]) == tag) return i;
        }
        return -1;
    }
    void Set(const char* tag, float value) {
        view->setControlTag(view->getControlTags()[static_cast<size_t>(Position(tag))]);
        view->setControlValue(value);
    }
    float Value(const char* tag) const { return view->getControlValues()[static_cast<size_t>(Position(tag))]; }
    // A long press at the middle of the box, dragged half the view's height right and a quarter
    // up; the display shown while the press edits.
    UIRoutingView::eDisplay LongPressDrag(CGRect box) {
        const CGPoint down = CGPointMake(CGRectGetMidX(box), CGRectGetMidY(box));
        const CGPoint to = CGPointMake(down.x + 100, down.y - 50);
        EXPECT_TRUE(window->touchDown(1, down));
        Tick(0.2);
        const UIRoutingView::eDisplay shown = view->getDisplay();
        EXPECT_TRUE(window->touchMove(1, to));
        EXPECT_TRUE(window->touchUp(1, to));
        return shown;
    }
    std::vector<std::string> Boxes() {
        uitest::DrawPicture(480, 200, [&] { view->drawRect(view->bounds()); });
        return view->getDrawnBoxes();
    }

    SRoutingLook look;
    std::shared_ptr<UIRoutingView> view;
};

TEST_F(RoutingViewTest, SideBySideFiltersShowOneAmplitudeBoxThatFollowsFilterTwo) {
    Set("vfst", 2);
    Set("f2bp", 0);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Sub1", "Osc1", "Sub2", "Osc2", "Filt1", "Filt2", "Amp2"}));
    EXPECT_EQ(view->getFilterRect(1).origin.y, view->getFilterRect(2).origin.y);
    Set("f2bp", 1);
    EXPECT_EQ(Boxes().back(), "Amp1");
    Set("vfst", 0);
    const std::vector<std::string> both = Boxes();
    EXPECT_EQ(std::vector<std::string>(both.end() - 2, both.end()), (std::vector<std::string>{"Amp1", "Amp2"}));
    EXPECT_LT(view->getFilterRect(1).origin.y, view->getFilterRect(2).origin.y);
}

TEST_F(RoutingViewTest, ATapSwitchesTheModuleUnderItAsOneEdit) {
    Set("o2bp", 0);
    view->calculateRects();
    const CGRect osc2 = view->getOscRect(2);
    const CGPoint at = CGPointMake(CGRectGetMidX(osc2), CGRectGetMidY(osc2));
    Tap(at);
    Tick(0.5);
    EXPECT_EQ(Value("o2bp"), 1.0f);
    const auto& log = editor->log();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[log.size() - 3], "beginEdit: UIRoutingView");
    EXPECT_EQ(log.back(), "endEdit: UIRoutingView");
    Tap(at);
    Tick(0.5);
    EXPECT_EQ(Value("o2bp"), 0.0f);
}

TEST_F(RoutingViewTest, ALongPressOnAFilterDragsItsCutoffAndResonance) {
    Set("vfst", 0);
    Set("f1cf", 0.25f);
    Set("f1re", 0.25f);
    view->calculateRects();
    // While its cutoff is edited the view shows filter 1 large.
    EXPECT_EQ(LongPressDrag(view->getFilterRect(1)), UIRoutingView::kFilter1);
    EXPECT_FLOAT_EQ(Value("f1cf"), 0.5f);
    EXPECT_FLOAT_EQ(Value("f1re"), 0.375f);
    EXPECT_EQ(editor->log().back(), "endEdit: UIRoutingView");
    EXPECT_EQ(view->getDisplay(), UIRoutingView::kDiagram);
}

// Each oscillator's and sub-oscillator's large display reads its own type and number, a long
// press on an oscillator's box drags its own phase and its tone (its wave index for a
// wavetable), and the caption names the wave.
TEST_F(RoutingViewTest, AnOscillatorsDisplayAndDragUseItsOwnValues) {
    NamedWaves names;
    SDisplayTables tables;
    tables.waveforms = &names;
    CDSPDisplayHelpers::SetTables(tables);
    for (const auto& [tag, value] : std::vector<std::pair<const char*, float>>{
             {"o1t1", 6}, {"o1w1", 417}, {"o1st", 5}, {"o1sw", 2}, {"o2t1", 8}, {"o2w1", 3}, {"vfst", 0}, {"f1bp", 0}})
        Set(tag, value);
    const struct {
        const char* edited;
        UIRoutingView::eDisplay display;
        std::pair<int, int> wave;
        const char* caption;
    } shown[] = {{"o1w1", UIRoutingView::kOsc1, {6, 417}, "Osc1: Waveforms\\Pulse 25\\"},
                 {"o1st", UIRoutingView::kSub1, {5, 2}, "Sub1: Noise\\Hiss"},
                 {"o2w1", UIRoutingView::kOsc2, {8, 3}, "Osc2: Wavetables\\Vowel Cycle\\"}};
    for (const auto& c : shown) {
        SCOPED_TRACE(c.edited);
        view->setControlTag(view->getControlTags()[static_cast<size_t>(Position(c.edited))]);
        view->beginEdit();
        EXPECT_EQ(view->getDisplay(), c.display);
        names.asked.clear();
        Boxes();
        EXPECT_EQ(names.asked, (std::vector<std::pair<int, int>>{c.wave}));
        view->endEdit();
        const std::string text = c.caption;
        EXPECT_EQ(UIRoutingView::getOscText(text.substr(0, 4), c.wave.first, c.wave.second), text);
    }
    EXPECT_EQ(UIRoutingView::getOscText("Osc1", 6, 418), "Osc1: Waveforms\\");
    CDSPDisplayHelpers::SetTables(SDisplayTables());

    for (const float type : {6.0f, 8.0f}) {
        SCOPED_TRACE(type);
        Set("o1t1", type);
        for (const char* tag : {"o1p1", "o1n1", "o1id"}) Set(tag, 0.25f);
        view->calculateRects();
        EXPECT_EQ(LongPressDrag(view->getOscRect(1)), UIRoutingView::kOsc1Phase);
        EXPECT_FLOAT_EQ(Value("o1p1"), 0.5f);
        EXPECT_FLOAT_EQ(Value(type == 8.0f ? "o1id" : "o1n1"), 0.375f);
        EXPECT_FLOAT_EQ(Value(type == 8.0f ? "o1n1" : "o1id"), 0.25f);
        EXPECT_EQ(Value("vfst"), 0.0f);
        EXPECT_EQ(Value("f1bp"), 0.0f);
        EXPECT_EQ(Value("o1t1"), type);
    }
}

TEST_F(RoutingViewTest, AnObliqueViewStacksLayersEveryEightPointsOfDepth) {
    // Square to the screen (no angles): the inset frame 92 points high less yMax 52 leaves a
    // depth of 40.
    look.waveform3DXAngle = 0;
    look.waveform3DZAngle = 90;
    look.waveform3DYMax = 52;
    auto oblique = UIBaseView::Create<UIRoutingView>(CGRectMake(0, 0, 200, 100), nullptr, editor.get(), "", look);
    EXPECT_FLOAT_EQ(oblique->getObliqueTransform(oblique->bounds()).f6, 40.0f);
    int layers = 0;
    uitest::DrawPicture(200, 100, [&] {
        layers = oblique->drawOsc3D(1, oblique->bounds(), look.backgroundStyle, "Osc1", 0, 0.5f, 0.25f, 0, 0, 2, 0);
    });
    ASSERT_EQ(layers, 6);
    const float depths[6] = {40, 32, 24, 16, 8, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(oblique->getObliqueLayers()[static_cast<size_t>(i)].first, depths[i]);
        EXPECT_NEAR(oblique->getObliqueLayers()[static_cast<size_t>(i)].second, 0.4f + 0.1f * i, 1e-5);
    }
    EXPECT_FLOAT_EQ(oblique->getFrontDepth(), 10.0f);
    EXPECT_EQ(UIRoutingView::getOscText("Osc1", 2, 0), "Osc1: Square");
    EXPECT_EQ(UIRoutingView::getOscText("Osc1", 6, 417), "Osc1: Waveforms\\");
}

}  // namespace
